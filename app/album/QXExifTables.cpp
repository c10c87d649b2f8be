#include "app/album/QXExifTables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Where the reader takes its bytes from: a file or a buffer. ReadAt is true
// only when all `count` bytes were read.
class ExifByteSource {
public:
    virtual ~ExifByteSource() = default;
    virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const = 0;
    // Reads up to `count` bytes; how many there were.
    virtual std::size_t ReadUpTo(std::uint64_t offset, std::uint8_t* out, std::size_t count) const = 0;
};

// Bytes read through a regular file's descriptor, where they lie.
std::size_t ReadFileAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// A regular file of `size` bytes (as its descriptor's look told): its first
// block, which holds the markers, the header and the whole EXIF segment of
// nearly every file, is read in one go on the first ask and the reader's
// small reads are answered from it; only what lies past it is read where it
// lies. Nothing past the size is asked, so a file smaller than the block
// costs one read (a read at the end of a file on a share costs as much as
// any other).
class ExifFileSource : public ExifByteSource {
public:
    ExifFileSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
        return ReadUpTo(offset, out, count) == count;
    }
    std::size_t ReadUpTo(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
        if (offset >= m_size)
            return 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset));
        if (!m_blockRead) {
            m_block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kExifFirstBlockBytes, m_size)));
            m_block.resize(ReadFileAt(m_fd, 0, m_block.data(), m_block.size()));
            m_blockRead = true;
        }
        std::size_t done = 0;
        if (offset < m_block.size()) {
            done = std::min<std::size_t>(count, m_block.size() - offset);
            std::memcpy(out, m_block.data() + offset, done);
        }
        if (done < count && m_block.size() == kExifFirstBlockBytes)
            done += ReadFileAt(m_fd, offset + done, out + done, count - done);
        return done;
    }

private:
    int m_fd;
    std::uint64_t m_size;
    mutable bool m_blockRead = false;
    mutable std::vector<std::uint8_t> m_block;
};

class ExifMemorySource : public ExifByteSource {
public:
    ExifMemorySource(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
        return ReadUpTo(offset, out, count) == count;
    }
    std::size_t ReadUpTo(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
        if (!m_bytes || offset >= m_size)
            return 0;
        std::size_t n = std::min<std::uint64_t>(count, m_size - offset);
        std::memcpy(out, m_bytes + offset, n);
        return n;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
};

std::uint16_t BigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// The APP1 segment of one reading, from its marker on. Offsets inside the
// EXIF data count from the TIFF header, 10 bytes after the marker.
class ExifSegment {
public:
    static constexpr std::uint64_t kTiffBase = 10;

    std::vector<std::uint8_t> bytes;
    // The segment length as stored (it counts its own two bytes).
    std::uint32_t length = 0;
    bool bigEndian = false;

    // Copies `count` bytes at TIFF offset `offset`; false when any of them
    // lies outside the segment.
    bool Read(std::uint64_t offset, std::size_t count, std::uint8_t* out) const {
        std::uint64_t start = kTiffBase + offset;
        if (start > bytes.size() || count > bytes.size() - start)
            return false;
        std::memcpy(out, bytes.data() + start, count);
        return true;
    }
    std::uint16_t U16(const std::uint8_t* p) const {
        return bigEndian ? BigEndian16(p) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t U32(const std::uint8_t* p) const {
        if (bigEndian)
            return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
                   p[3];
        return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
};

std::size_t ElementSize(std::uint16_t type) {
    switch (type) {
    case kExifByte:
    case kExifSByte:
    case kExifAscii:
    case kExifUndefined:
        return 1;
    case kExifShort:
    case kExifSShort:
        return 2;
    case kExifLong:
    case kExifSLong:
        return 4;
    case kExifRational:
    case kExifSRational:
        return 8;
    default:
        return 0;
    }
}

// Converts `count` elements of `size` bytes (1, 2 or 4) at `data`.
void ConvertElements(const ExifSegment& segment, const std::uint8_t* data, std::size_t size,
                     std::size_t count, std::vector<std::uint32_t>& out) {
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + i * size;
        out[i] = size == 1 ? *p : size == 2 ? segment.U16(p) : segment.U32(p);
    }
}

void MarkError(ExifTagNode& node) {
    node.error = 1;
    node.values.clear();
    node.bytes.clear();
}

void ReadTextEntry(const ExifSegment& segment, const std::uint8_t* field, ExifTagNode& node) {
    if (node.count == 0)
        return MarkError(node);
    if (node.count <= 4) {
        node.bytes.assign(field, field + node.count);
        return;
    }
    if (node.count > 8192 && node.count >= segment.length)
        return MarkError(node);
    node.bytes.resize(node.count);
    if (!segment.Read(segment.U32(field), node.count, node.bytes.data()))
        MarkError(node);
}

void ReadRationalEntry(const ExifSegment& segment, const std::uint8_t* field, ExifTagNode& node) {
    std::uint64_t byteCount = 8ull * node.count;
    if (node.count == 0 || byteCount >= segment.length)
        return MarkError(node);
    std::vector<std::uint8_t> raw(byteCount);
    if (!segment.Read(segment.U32(field), raw.size(), raw.data()))
        return MarkError(node);
    ConvertElements(segment, raw.data(), 4, 2ull * node.count, node.values);
}

void ReadIntegerEntry(const ExifSegment& segment, const std::uint8_t* field, std::size_t size,
                      ExifTagNode& node) {
    if (node.count == 0)
        return MarkError(node);
    if (node.count == 1)
        return ConvertElements(segment, field, size, 1, node.values);
    if (4ull * node.count >= segment.length)
        return MarkError(node);
    std::size_t byteCount = size * node.count;
    if (byteCount <= 4)
        return ConvertElements(segment, field, size, node.count, node.values);
    std::vector<std::uint8_t> raw(byteCount);
    if (!segment.Read(segment.U32(field), raw.size(), raw.data()))
        return MarkError(node);
    ConvertElements(segment, raw.data(), size, node.count, node.values);
}

// The first value of the entry `tagId` when it has numeric values, else 0.
std::uint32_t FirstValue(const ExifIfdTable& table, std::uint16_t tagId) {
    const ExifTagNode* tag = table.Find(tagId);
    return tag && !tag->error && !tag->values.empty() ? tag->values[0] : 0;
}

void ReadThumbnail(const ExifSegment& segment, ExifIfdTable& table) {
    std::uint32_t offset = FirstValue(table, kExifTagThumbnailOffset);
    std::uint32_t length = FirstValue(table, kExifTagThumbnailLength);
    if (offset == 0 || length == 0)
        return;
    // The length comes from the file: only bytes inside the segment count.
    std::uint64_t start = ExifSegment::kTiffBase + offset;
    if (start > segment.bytes.size() || length > segment.bytes.size() - start)
        return;
    table.thumbnail.assign(segment.bytes.begin() + start, segment.bytes.begin() + start + length);
}

bool ParseIfd(const ExifSegment& segment, std::uint32_t offset, int kind, ExifIfdTable& table) {
    table = ExifIfdTable{};
    table.kind = kind;
    std::uint8_t buffer[12];
    if (!segment.Read(offset, 2, buffer))
        return false;
    table.tagCount = segment.U16(buffer);
    std::uint64_t entries = std::uint64_t(offset) + 2;
    if (kind == kExifIfd0) {
        if (!segment.Read(entries + 12ull * table.tagCount, 4, buffer))
            return false;
        table.nextIfdOffset = segment.U32(buffer);
    }
    for (std::uint32_t i = 0; i < table.tagCount; ++i) {
        if (!segment.Read(entries + 12ull * i, 12, buffer))
            return false;
        ExifTagNode node;
        node.tagId = segment.U16(buffer);
        node.type = segment.U16(buffer + 2);
        node.count = segment.U32(buffer + 4);
        const std::uint8_t* field = buffer + 8;
        switch (node.type) {
        case kExifAscii:
        case kExifUndefined:
            ReadTextEntry(segment, field, node);
            break;
        case kExifRational:
        case kExifSRational:
            ReadRationalEntry(segment, field, node);
            break;
        case kExifByte:
        case kExifSByte:
        case kExifShort:
        case kExifSShort:
        case kExifLong:
        case kExifSLong:
            ReadIntegerEntry(segment, field, ElementSize(node.type), node);
            break;
        default:
            continue; // FLOAT, DOUBLE and unknown types make no node
        }
        table.tags.push_back(std::move(node));
    }
    if (kind == kExifIfd1)
        ReadThumbnail(segment, table);
    return true;
}

// Walks the APP markers to the APP1 "Exif" segment: its marker's offset in
// `position`; 0 when there is none, or a negative ExifReadError.
int FindExifSegment(const ExifByteSource& source, std::uint64_t& position, std::uint32_t& length) {
    std::uint8_t two[2];
    if (!source.ReadAt(0, two, 2))
        return kExifCannotRead;
    if (BigEndian16(two) != 0xFFD8)
        return kExifNotJpeg;
    std::uint64_t at = 2;
    if (!source.ReadAt(at, two, 2))
        return kExifCannotRead;
    std::uint16_t marker = BigEndian16(two);
    if (marker == 0xFFDB)
        return kExifNoSegment;
    while (marker >= 0xFFE0 && marker <= 0xFFEF) {
        if (!source.ReadAt(at + 2, two, 2))
            return kExifCannotRead;
        std::uint16_t segmentLength = BigEndian16(two);
        if (marker == 0xFFE1) {
            std::uint8_t id[5];
            if (!source.ReadAt(at + 4, id, 5))
                return kExifCannotRead;
            if (std::memcmp(id, "Exif\0", 5) == 0) {
                position = at;
                length = segmentLength;
                return 1;
            }
        }
        // The length counts its own two bytes, so every step moves on.
        at += 2 + segmentLength;
        if (!source.ReadAt(at, two, 2))
            return kExifCannotRead;
        marker = BigEndian16(two);
    }
    return kExifNoSegment;
}

// Parses the IFD a pointer entry of `from` names, when it names one.
// Appends the table; false when the pointer is there but the IFD is damaged.
bool FollowPointer(const ExifSegment& segment, const ExifIfdTable& from, std::uint16_t pointerTag, int kind,
                   ExifTables& tables, bool& parsed) {
    parsed = false;
    std::uint32_t offset = FirstValue(from, pointerTag);
    if (offset == 0)
        return true;
    ExifIfdTable table;
    if (!ParseIfd(segment, offset, kind, table))
        return false;
    tables.push_back(std::move(table));
    parsed = true;
    return true;
}

ExifTables ReadFromSource(const ExifByteSource& source, int& result) {
    std::uint64_t position = 0;
    ExifSegment segment;
    result = FindExifSegment(source, position, segment.length);
    if (result <= 0)
        return {};

    std::uint8_t header[18];
    if (!source.ReadAt(position, header, sizeof header)) {
        result = kExifBadHeader;
        return {};
    }
    if (header[10] == 'I' && header[11] == 'I')
        segment.bigEndian = false;
    else if (header[10] == 'M' && header[11] == 'M')
        segment.bigEndian = true;
    else {
        result = kExifBadHeader;
        return {};
    }
    if (segment.U16(header + 12) != 42) {
        result = kExifBadHeader;
        return {};
    }
    std::uint32_t ifd0Offset = segment.U32(header + 14);

    // The whole segment (at most 64 KiB), or what the file holds of it.
    segment.bytes.resize(2 + std::size_t(segment.length));
    segment.bytes.resize(source.ReadUpTo(position, segment.bytes.data(), segment.bytes.size()));

    ExifTables tables;
    tables.reserve(5);
    ExifIfdTable ifd0;
    if (!ParseIfd(segment, ifd0Offset, kExifIfd0, ifd0)) {
        result = kExifBadIfd;
        return {};
    }
    tables.push_back(std::move(ifd0));
    bool ok = true;
    bool parsed = false;
    ok &= FollowPointer(segment, tables[0], kExifTagExifIfd, kExifIfdExif, tables, parsed);
    if (parsed) {
        ExifIfdTable exif = tables.back();
        ok &= FollowPointer(segment, exif, kExifTagInteropIfd, kExifIfdInterop, tables, parsed);
    }
    ExifIfdTable first = tables[0];
    ok &= FollowPointer(segment, first, kExifTagGpsIfd, kExifIfdGps, tables, parsed);
    if (first.nextIfdOffset != 0) {
        ExifIfdTable ifd1;
        if (ParseIfd(segment, first.nextIfdOffset, kExifIfd1, ifd1))
            tables.push_back(std::move(ifd1));
        else
            ok = false;
    }
    result = ok ? static_cast<int>(tables.size()) : kExifBadIfd;
    return tables;
}

} // namespace

const ExifTagNode* ExifIfdTable::Find(std::uint16_t tagId) const {
    for (const ExifTagNode& tag : tags)
        if (tag.tagId == tagId)
            return &tag;
    return nullptr;
}

ExifTables ReadExifTables(const std::string& fileName, int& result) {
    int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result = kExifCannotRead;
        return {};
    }
    ExifTables tables = ReadExifTablesFromDescriptor(fd, result);
    close(fd);
    return tables;
}

ExifTables ReadExifTablesFromDescriptor(int fd, int& result) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return ReadExifTablesFromFile(fd, static_cast<std::uint64_t>(info.st_size), result);
    result = kExifCannotRead;
    return {};
}

ExifTables ReadExifTablesFromFile(int fd, std::uint64_t size, int& result) {
    try {
        return ReadFromSource(ExifFileSource(fd, size), result);
    } catch (const std::bad_alloc&) {
        result = kExifNoMemory;
        return {};
    }
}

ExifTables ReadExifTablesFromBytes(const std::uint8_t* bytes, std::size_t size, int& result) {
    try {
        return ReadFromSource(ExifMemorySource(bytes, size), result);
    } catch (const std::bad_alloc&) {
        result = kExifNoMemory;
        return {};
    }
}

std::unique_ptr<ExifTagNode> CopyExifTag(const ExifTagNode& tag) {
    if (tag.count == 0)
        return nullptr;
    return std::make_unique<ExifTagNode>(tag);
}

bool CopyExifThumbnail(const ExifTables* tables, std::vector<std::uint8_t>& out, int& error) {
    out.clear();
    if (!tables) {
        error = kExifNoThumbnailArgs;
        return false;
    }
    auto ifd1 = std::find_if(tables->begin(), tables->end(),
                             [](const ExifIfdTable& table) { return table.kind == kExifIfd1; });
    if (ifd1 == tables->end() || ifd1->thumbnail.empty() || FirstValue(*ifd1, kExifTagThumbnailLength) == 0) {
        error = kExifNoThumbnail;
        return false;
    }
    try {
        out = ifd1->thumbnail;
    } catch (const std::bad_alloc&) {
        error = kExifNoMemory;
        return false;
    }
    error = 0;
    return true;
}

bool ReadExifTags(ExifTables& tables, const LQXPath& path) {
    int result = 0;
    tables = ReadExifTables(path.GetPath().native(), result);
    return !tables.empty();
}
