// Feeds arbitrary bytes to the image size probers.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/core/QXImageSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    std::uint32_t width = 0, height = 0;
    bool ok = GetImageSizeFromStream(stream, width, height);
    if (!ok && (width != 0 || height != 0))
        __builtin_trap(); // a failure must leave zero sizes
    return 0;
}
