// Feeds arbitrary text to the date readers as a web answer's date field or
// a photo's metadata would reach them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/QXDateTime.h"
#include "framework/core/QXUtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::wstring text;
    if (!UTF8ToWideString(std::string(reinterpret_cast<const char*>(data), size), text))
        return 0;
    QXDateTime value;
    std::wstring shown;
    QXDateTime local;
    if (ParseDateTime(text, value)) {
        (void)FormatDateTime(value, shown);
        if (UtcToLocalDateTime(value, local)) // as the album shows it
            (void)FormatDateTime(local, shown);
    }
    if (ParseDateTimeWithOffset(text, value))
        (void)FormatDateTime(value, shown);
    return 0;
}
