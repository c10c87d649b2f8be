#include "app/album/QXPictureFile.h"

#include "app/album/QXJpegDecoder.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXFileDescriptor.h"
#include "framework/core/QXImageSize.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

// Reads a file a block at a time through its descriptor, for the walks over
// a picture's structure; asks the calling thread's QXAbortScope at each
// block.
class BlockScanner {
public:
    explicit BlockScanner(const QXReadOnlyFile& file) : m_file(file), m_block(kBlockBytes) {}

    // The next byte, or -1 at the end of the file or once stopped.
    int Next() {
        if (m_at == m_size && !Fill())
            return -1;
        return m_block[m_at++];
    }

    // Passes over the bytes before the next 0xFF (which stays unread), at
    // most `most` of them; how many it passed.
    std::uint64_t PassToMarkerByte(std::uint64_t most) { return PassRun(most, Run::ToMarkerByte); }

    // Passes over the run of 0xFF bytes that comes next (which stays
    // unread), at most `most` of them; how many it passed.
    std::uint64_t PassMarkerBytes(std::uint64_t most) { return PassRun(most, Run::OfMarkerBytes); }

    // Moves on by `count` bytes without reading them; false past the end.
    bool Skip(std::uint64_t count) {
        const std::uint64_t to = Offset() + count;
        if (to > m_file.Size())
            return false;
        if (count <= m_size - m_at) {
            m_at += static_cast<std::size_t>(count);
        } else {
            m_start = to;
            m_at = m_size = 0;
        }
        return true;
    }

    std::uint64_t Offset() const { return m_start + m_at; }
    bool Stopped() const { return m_stopped; }

private:
    enum class Run { ToMarkerByte, OfMarkerBytes };

    // Passes over a run of bytes a block at a time: those before the next
    // 0xFF, or the 0xFF bytes before the next other byte.
    std::uint64_t PassRun(std::uint64_t most, Run run) {
        std::uint64_t passed = 0;
        while (passed < most) {
            if (m_at == m_size && !Fill())
                break;
            const std::size_t window =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_size - m_at, most - passed));
            const unsigned char* from = m_block.data() + m_at;
            const unsigned char* end = from + window;
            const unsigned char* found =
                run == Run::ToMarkerByte
                    ? static_cast<const unsigned char*>(std::memchr(from, 0xFF, window))
                    : std::find_if(from, end, [](unsigned char byte) { return byte != 0xFF; });
            const std::size_t step = static_cast<std::size_t>((found ? found : end) - from);
            m_at += step;
            passed += step;
            if (step < window)
                break;
        }
        return passed;
    }

    bool Fill() {
        if (QXAbortScope::IsAbortRequested()) {
            m_stopped = true;
            return false;
        }
        const std::uint64_t next = m_start + m_size;
        const std::ptrdiff_t read = m_file.ReadAt(next, m_block.data(), m_block.size());
        if (read <= 0)
            return false;
        m_start = next;
        m_size = static_cast<std::size_t>(read);
        m_at = 0;
        return true;
    }

    const QXReadOnlyFile& m_file;
    std::vector<unsigned char> m_block;
    std::uint64_t m_start = 0; // the file offset of the block's first byte
    std::size_t m_size = 0;
    std::size_t m_at = 0;
    bool m_stopped = false;
};

bool IsRestartOrTem(int marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Walks a JPEG's markers from its start marker to its end marker, skipping
// segments by their length (so an embedded thumbnail's end marker does not
// count) and passing over the scans' coded data, in which a 0xFF byte is
// always followed by 0x00 or a restart marker. Every byte that no segment's
// length passes over counts, whatever it is: in a scan's coded data (with
// its stuffed bytes, restart markers, fill bytes and the marker that ends
// it) towards `parsedBound`, elsewhere (a gap between segments, fill bytes,
// segments' markers and lengths, an empty segment's too) towards
// kQXJpegStrayByteBound; past either the file is cut short as far as any
// reader goes. Runs of bytes are passed a block at a time. `dataEnd` is set
// just past the end marker.
QXJpegEnd WalkJpegToEnd(const QXReadOnlyFile& file, std::uint64_t parsedBound, std::uint64_t& dataEnd) {
    dataEnd = 0;
    BlockScanner scanner(file);
    const auto cut = [&scanner] { return scanner.Stopped() ? QXJpegEnd::Stopped : QXJpegEnd::CutShort; };
    if (scanner.Next() != 0xFF || scanner.Next() != 0xD8)
        return scanner.Stopped() ? QXJpegEnd::Stopped : QXJpegEnd::Whole; // not a JPEG
    std::uint64_t stray = 0, parsed = 0;
    bool inScan = false;
    // Counts `count` bytes where the walk is; false past either bound.
    const auto count = [&](std::uint64_t bytes) {
        (inScan ? parsed : stray) += bytes;
        return stray <= kQXJpegStrayByteBound && parsed <= parsedBound;
    };
    // No run is passed further than a bound leaves room for.
    const std::uint64_t most = std::max(parsedBound, kQXJpegStrayByteBound) + 1;
    for (;;) {
        const int byte = scanner.Next();
        if (byte < 0)
            return cut();
        if (byte != 0xFF) {
            if (!count(1 + scanner.PassToMarkerByte(most)))
                return cut();
            continue;
        }
        // Fill bytes before the marker, passed a block at a time.
        if (!count(1 + scanner.PassMarkerBytes(most)))
            return cut();
        const int marker = scanner.Next();
        if (marker < 0)
            return cut();
        if (marker == 0xD9) {
            dataEnd = scanner.Offset();
            return QXJpegEnd::Whole;
        }
        if (!count(1)) // the marker's byte
            return cut();
        if (marker == 0x00 || IsRestartOrTem(marker))
            continue; // a stuffed byte of coded data, or stray; a restart
        const int high = scanner.Next();
        const int low = scanner.Next();
        if (low < 0)
            return cut();
        const std::uint64_t length = static_cast<std::uint64_t>(high) << 8 | static_cast<std::uint64_t>(low);
        inScan = false; // a segment's length is no coded data
        if (!count(2) || length < 2 || !scanner.Skip(length - 2))
            return cut();
        inScan = marker == 0xDA; // a scan's coded data follows its header
    }
}

// Where a PNG's data ends: just past its IEND chunk, walked chunk by chunk
// by their lengths; 0 when the file ends first, a length is no PNG's, or the
// chunks pass `bound`. Stopped when the walk was.
QXWorkOutcome FindPngEnd(const QXReadOnlyFile& file, std::uint64_t bound, std::uint64_t& end) {
    end = 0;
    QXReadOnlyFileStream stream(file, file.Size());
    std::uint64_t at = 8; // the signature
    stream.seekg(static_cast<std::streamoff>(at));
    unsigned char chunk[8];
    while (at <= bound && stream.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        const std::uint64_t length = std::uint64_t{chunk[0]} << 24 | std::uint64_t{chunk[1]} << 16 |
                                     std::uint64_t{chunk[2]} << 8 | chunk[3];
        if (length > 0x7FFFFFFF)
            return QXWorkOutcome::Done;
        at += 12 + length; // length, type, data, CRC
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            end = at <= file.Size() ? at : 0;
            return QXWorkOutcome::Done;
        }
        stream.seekg(static_cast<std::streamoff>(at));
    }
    return stream.Stopped() ? QXWorkOutcome::Stopped : QXWorkOutcome::Done;
}

// Where a BMP's data ends, by the file size its header states; 0 when the
// header states none the file holds.
std::uint64_t FindBmpEnd(const QXReadOnlyFile& file) {
    unsigned char header[6];
    if (!file.ReadExactly(0, header, sizeof header))
        return 0;
    const std::uint64_t stated = std::uint64_t{header[5]} << 24 | std::uint64_t{header[4]} << 16 |
                                 std::uint64_t{header[3]} << 8 | header[2];
    return stated >= 26 && stated <= file.Size() ? stated : 0;
}

// The most bytes a picture of that size holds in a PNG: eight bytes a pixel
// (16-bit red, green, blue and alpha, stored without compression) and 4 MiB
// for its other chunks.
std::uint64_t PngByteBound(const QXPictureHeader& header) {
    return std::uint64_t{header.width} * header.height * 8 + (std::uint64_t{4} << 20);
}

} // namespace

bool QXPictureFile::Open(const LQXPath& path) {
    auto file = std::make_shared<QXReadOnlyFile>();
    if (!file->Open(path, kQXMaxPictureFileBytes))
        return false;
    return Adopt(std::move(file));
}

bool QXPictureFile::Adopt(std::shared_ptr<const QXReadOnlyFile> file) {
    if (m_file->IsOpen() || !file || !file->IsOpen() || file->Size() > kQXMaxPictureFileBytes)
        return false;
    m_file = std::move(file);
    (void)FindPictureFacts(m_file->Status(), m_facts); // nothing kept: all unknown
    return true;
}

void QXPictureFile::Keep() const {
    KeepPictureFacts(m_file->Status(), m_facts);
}

QXWorkOutcome QXPictureFile::ReadHeader(QXPictureHeader& header) {
    header = {};
    if (!m_file->IsOpen())
        return QXWorkOutcome::Failed;
    if (!m_facts.headerKnown) {
        QXPictureHeader read;
        unsigned char first[4] = {};
        const std::ptrdiff_t count = m_file->ReadAt(0, first, sizeof first);
        if (count < 0)
            return QXWorkOutcome::Failed; // a read error says nothing lasting
        bool found = false;
        if (HasJpegSignature(first, static_cast<std::size_t>(count))) {
            QXJpegDecoder decoder;
            if (decoder.Open(*m_file)) {
                read.type = QXImageType::JPEG;
                read.width = decoder.Info().image_width;
                read.height = decoder.Info().image_height;
                read.heldCoefficientBytes = JpegHeldCoefficientBytes(decoder.Info());
                read.printColours = decoder.Info().jpeg_color_space == JCS_CMYK ||
                                    decoder.Info().jpeg_color_space == JCS_YCCK;
                found = true;
            } else if (decoder.WasAborted()) {
                return QXWorkOutcome::Stopped;
            }
        } else if (count == sizeof first && !(first[0] == 0xFF && first[1] == 0xD8)) {
            // Every other kind's size lies in its first bytes.
            QXReadOnlyFileStream stream(*m_file, kBlockBytes);
            QXImageType type = QXImageType::Unknown;
            found = DetectImageType(stream, type) && type != QXImageType::Unknown &&
                    GetImageSizeFromStream(stream, read.width, read.height);
            if (stream.Stopped())
                return QXWorkOutcome::Stopped;
            read.type = type;
        }
        m_facts.headerKnown = true;
        m_facts.refused = !found;
        m_facts.header = found ? read : QXPictureHeader{};
        Keep();
    }
    if (m_facts.refused)
        return QXWorkOutcome::Failed;
    header = m_facts.header;
    return QXWorkOutcome::Done;
}

QXWorkOutcome QXPictureFile::Probe(QXPictureHeader& header) {
    const QXWorkOutcome read = ReadHeader(header);
    if (read != QXWorkOutcome::Done)
        return read;
    if (!m_facts.decodableKnown) {
        bool decodable = IsDecodablePictureSize(header.width, header.height);
        if (decodable && header.type == QXImageType::GIF) {
            QXReadOnlyFileStream stream(*m_file, m_file->Size());
            std::uint64_t trailerEnd = 0;
            const QXWorkOutcome walked = WalkGifFrames(stream, trailerEnd);
            if (walked == QXWorkOutcome::Stopped || stream.Stopped())
                return QXWorkOutcome::Stopped;
            decodable = walked == QXWorkOutcome::Done;
            // Where the frames end is known either way.
            m_facts.endKnown = true;
            m_facts.dataEnd = trailerEnd;
        }
        m_facts.decodableKnown = true;
        m_facts.decodable = decodable;
        Keep();
    }
    return m_facts.decodable ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
}

QXJpegEnd QXPictureFile::FindJpegEnd() {
    QXPictureHeader header;
    const QXWorkOutcome read = ReadHeader(header);
    if (read == QXWorkOutcome::Stopped)
        return QXJpegEnd::Stopped;
    if (read == QXWorkOutcome::Done && header.type != QXImageType::JPEG)
        return QXJpegEnd::Whole; // another kind: nothing to tell
    if (!m_facts.endKnown) {
        // A file whose header gave no frame is walked within the bounds of
        // a picture without pixels.
        std::uint64_t dataEnd = 0;
        const QXJpegEnd end =
            WalkJpegToEnd(*m_file, JpegParsedByteBound(header.width, header.height), dataEnd);
        if (end == QXJpegEnd::Stopped)
            return end;
        m_facts.endKnown = true;
        m_facts.jpegEnd = end;
        m_facts.dataEnd = dataEnd;
        Keep();
    }
    return m_facts.jpegEnd;
}

QXWorkOutcome QXPictureFile::FindDataEnd(std::uint64_t& end) {
    end = 0;
    QXPictureHeader header;
    const QXWorkOutcome read = ReadHeader(header);
    if (read != QXWorkOutcome::Done)
        return read;
    if (!m_facts.endKnown) {
        switch (header.type) {
        case QXImageType::JPEG:
            if (FindJpegEnd() == QXJpegEnd::Stopped)
                return QXWorkOutcome::Stopped;
            break;
        case QXImageType::GIF:
            if (Probe(header) == QXWorkOutcome::Stopped)
                return QXWorkOutcome::Stopped;
            break; // a frame larger than the bound walks on to the trailer too
        case QXImageType::PNG: {
            std::uint64_t pngEnd = 0;
            if (FindPngEnd(*m_file, PngByteBound(header), pngEnd) == QXWorkOutcome::Stopped)
                return QXWorkOutcome::Stopped;
            m_facts.endKnown = true;
            m_facts.dataEnd = pngEnd;
            Keep();
            break;
        }
        case QXImageType::BMP:
            m_facts.endKnown = true;
            m_facts.dataEnd = FindBmpEnd(*m_file);
            Keep();
            break;
        case QXImageType::Unknown:
            break;
        }
    }
    end = m_facts.endKnown ? m_facts.dataEnd : 0;
    return QXWorkOutcome::Done;
}

QXWorkOutcome QXPictureFile::KeepsAsItIs(bool& keeps) {
    keeps = false;
    std::uint64_t end = 0;
    const QXWorkOutcome found = FindDataEnd(end);
    if (found != QXWorkOutcome::Done)
        return found;
    const QXPictureHeader& header = m_facts.header;
    const std::uint64_t size = m_file->Size();
    if (size > kQXCacheCopyCeiling || header.printColours)
        return QXWorkOutcome::Done;
    if (end > 0)
        keeps = size <= end + kQXPictureTailSlack;
    else if (header.type != QXImageType::JPEG)
        // A structure that tells no end (a GIF cut short, a PNG whose chunks
        // do not add up, a BMP that states no size): kept while the file is
        // no larger than its pixels could take. A JPEG cut short never is.
        keeps = size <= CacheFileByteBound(header.width, header.height);
    return QXWorkOutcome::Done;
}

void QXPictureFile::KeepRefused() {
    if (!m_file->IsOpen())
        return;
    m_facts.headerKnown = true;
    m_facts.refused = true;
    m_facts.header = {};
    Keep();
}

QXWorkOutcome QXPictureFile::CopyTo(const LQXPath& target, std::uint64_t length) const {
    if (!m_file->IsOpen() || target.GetPath().empty())
        return QXWorkOutcome::Failed;
    length = std::min(length, m_file->Size());
    const std::string& name = target.GetPath().native();
    int fd;
    do {
        // O_EXCL: never over a file that is there, nor through a link.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    QXFileDescriptor out(fd);
    if (!out.Valid())
        return QXWorkOutcome::Failed;
    std::vector<char> block(1 << 20);
    QXWorkOutcome outcome = QXWorkOutcome::Done;
    for (std::uint64_t at = 0; outcome == QXWorkOutcome::Done && at < length;) {
        if (QXAbortScope::IsAbortRequested()) {
            outcome = QXWorkOutcome::Stopped;
            break;
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - at));
        const std::ptrdiff_t read = m_file->ReadAt(at, block.data(), wanted);
        if (read <= 0 || !QXWriteAll(out.Get(), block.data(), static_cast<std::size_t>(read)))
            outcome = QXWorkOutcome::Failed;
        else
            at += static_cast<std::uint64_t>(read);
    }
    if (!out.Close() && outcome == QXWorkOutcome::Done)
        outcome = QXWorkOutcome::Failed;
    if (outcome != QXWorkOutcome::Done)
        ::unlink(name.c_str()); // ours: O_EXCL created it
    return outcome;
}
