// Feeds arbitrary bytes to the INI reader as the update page's answer
// reaches it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/QXIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ReadIniInteger(text, "Update", "NewestRelease", 0);
    (void)ReadIniInteger(text, "", "", -1);
    return 0;
}
