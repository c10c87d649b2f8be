#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds small JPEG files around a hand-made EXIF segment, for the reader's
// tests and fuzz seeds. Entries are given with their value field or with
// data that the builder places after the IFDs (the field then holds its
// offset). Offsets count from the TIFF header, as in the file.
class QXExifFileBuilder {
public:
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        // Data placed outside the entry (its offset goes in the field); when
        // empty, `field` is written as it stands.
        std::string data;
        std::uint32_t field = 0;
    };

    explicit QXExifFileBuilder(bool bigEndian) : m_bigEndian(bigEndian) {}

    std::vector<Entry> ifd0, exif, ifd1;
    // Bytes of an embedded thumbnail, pointed at from the 1st IFD.
    std::string thumbnail;
    // Added to the thumbnail's length entry (to point past the end).
    std::uint32_t thumbnailLengthExtra = 0;
    // Segments written between SOI and the EXIF segment.
    std::string before;

    // An entry holding a SHORT in its field.
    static Entry Short(std::uint16_t tag, std::uint16_t value) { return {tag, 3, 1, {}, value}; }
    static Entry Long(std::uint16_t tag, std::uint32_t value) { return {tag, 4, 1, {}, value}; }
    // An ASCII entry with its terminating zero.
    static Entry Ascii(std::uint16_t tag, const std::string& text) {
        return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + '\0'};
    }

    // The TIFF data: header, IFD0, the Exif IFD, IFD1, then the entries'
    // data and the thumbnail.
    std::string Tiff() const {
        std::string out = m_bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
        out += U32(8);
        const std::uint32_t ifd0Size = IfdSize(ifd0.size() + (exif.empty() ? 0 : 1));
        const std::uint32_t exifOffset = 8 + ifd0Size;
        const std::uint32_t ifd1Offset = exifOffset + (exif.empty() ? 0 : IfdSize(exif.size()));
        std::uint32_t dataOffset =
            ifd1Offset + (ifd1.empty() && thumbnail.empty() ? 0 : IfdSize(ifd1.size() + 2));
        std::string data;

        auto writeIfd = [&](std::vector<Entry> entries, std::uint32_t next) {
            std::string ifd = U16(static_cast<std::uint16_t>(entries.size()));
            for (const Entry& e : entries) {
                ifd += U16(e.tag) + U16(e.type) + U32(e.count);
                if (e.data.empty()) {
                    ifd += e.type == 3 ? U16(static_cast<std::uint16_t>(e.field)) + std::string(2, '\0')
                                       : U32(e.field);
                } else if (e.data.size() <= 4) {
                    ifd += e.data + std::string(4 - e.data.size(), '\0');
                } else {
                    ifd += U32(dataOffset + static_cast<std::uint32_t>(data.size()));
                    data += e.data;
                }
            }
            return ifd + U32(next);
        };
        std::vector<Entry> first = ifd0;
        if (!exif.empty())
            first.push_back(Long(0x8769, exifOffset));
        bool hasIfd1 = !ifd1.empty() || !thumbnail.empty();
        std::string body = writeIfd(first, hasIfd1 ? ifd1Offset : 0);
        if (!exif.empty())
            body += writeIfd(exif, 0);
        if (hasIfd1) {
            // 1st-IFD entries hold their values in their fields, so the
            // thumbnail's offset is where the data placed so far ends.
            std::vector<Entry> last = ifd1;
            std::uint32_t thumbnailOffset = dataOffset + static_cast<std::uint32_t>(data.size());
            last.push_back(Long(0x0201, thumbnailOffset));
            last.push_back(Long(0x0202, static_cast<std::uint32_t>(thumbnail.size()) + thumbnailLengthExtra));
            body += writeIfd(last, 0);
            data += thumbnail;
        }
        return out + body + data;
    }

    // `jpeg` with the APP1 Exif segment right after its start marker, where
    // a camera writes it.
    std::string Into(const std::string& jpeg) const {
        return jpeg.substr(0, 2) + Segment(0xE1, std::string("Exif\0\0", 6) + Tiff()) + jpeg.substr(2);
    }

    // SOI, `before`, the APP1 Exif segment, then a minimal rest (DQT and
    // EOI) that the reader never looks at.
    std::string File() const {
        std::string payload = std::string("Exif\0\0", 6) + Tiff();
        return std::string("\xFF\xD8", 2) + before + Segment(0xE1, payload) +
               Segment(0xDB, std::string(65, '\0')) + std::string("\xFF\xD9", 2);
    }

    // A marker segment: marker, big-endian length (counting itself), payload.
    static std::string Segment(std::uint16_t marker, const std::string& payload) {
        std::uint16_t length = static_cast<std::uint16_t>(payload.size() + 2);
        std::string out;
        out += static_cast<char>(0xFF);
        out += static_cast<char>(marker & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
        return out + payload;
    }

private:
    static std::uint32_t IfdSize(std::size_t entries) {
        return static_cast<std::uint32_t>(2 + 12 * entries + 4);
    }

    std::string U16(std::uint16_t v) const {
        char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        if (m_bigEndian)
            std::swap(b[0], b[1]);
        return std::string(b, 2);
    }
    std::string U32(std::uint32_t v) const {
        std::string out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[m_bigEndian ? 3 - i : i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }

    bool m_bigEndian;
};
