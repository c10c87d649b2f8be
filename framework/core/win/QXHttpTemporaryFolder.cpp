#include "framework/core/win/QXHttpTemporaryFolder.h"

bool GetHttpTemporaryFolder(std::filesystem::path& folder) {
    folder.clear();
    return false;
}
