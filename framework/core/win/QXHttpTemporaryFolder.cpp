/*
 * Empties the caller's path and answers false on every call.
 */
#include "framework/core/win/QXHttpTemporaryFolder.h"

bool GetHttpTemporaryFolder(LQXPath& folder) {
    folder.Clear();
    return false;
}
