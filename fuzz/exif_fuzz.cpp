// Feeds arbitrary bytes, as a whole JPEG file, to the EXIF reader and asks
// the three questions the photo objects ask.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/album/LQXExif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    int result = 0;
    ExifTables tables = ReadExifTablesFromBytes(data, size, result);
    if (result != kExifBadIfd && (result > 0) != !tables.empty())
        __builtin_trap(); // tables come with a positive count, or with the damaged-IFD result
    if (tables.size() > 5)
        __builtin_trap();
    std::vector<std::uint8_t> thumbnail;
    int error = 0;
    if (CopyExifThumbnail(&tables, thumbnail, error) && thumbnail.size() > size)
        __builtin_trap(); // the thumbnail lies inside the input
    LQXExif exif(std::move(tables));
    int orientation = 0;
    QXDateTime taken;
    (void)exif.GetOrientation(orientation);
    (void)exif.GetDateTime(taken);
    return 0;
}
