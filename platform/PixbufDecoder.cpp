#include "platform/PixbufDecoder.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXFileDescriptor.h"
#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoderParts.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace pixbufdecoder {

PictureBlocks::PictureBlocks(int fd, std::uint64_t size)
    : m_fd(fd), m_size(size), m_buffer(std::make_unique<std::array<std::uint8_t, kBlockBytes>>()) {}

PictureBlocks::Step PictureBlocks::Next() {
    m_count = 0;
    if (m_offset >= m_size)
        return AtSize();
    if (QXAbortScope::IsAbortRequested())
        return Step::Stopped;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, m_size - m_offset));
    // A regular file gives fewer bytes than asked only at its end (or when
    // a signal comes between): read on until the block is full.
    while (m_count < wanted) {
        const ssize_t got = ::pread(m_fd, m_buffer->data() + m_count, wanted - m_count,
                                    static_cast<off_t>(m_offset + m_count));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_count = 0;
            return Step::Failed; // unreadable, or shorter than it was
        }
        m_count += static_cast<std::size_t>(got);
    }
    m_offset += m_count;
    return Step::Block;
}

PictureBlocks::Step PictureBlocks::AtSize() {
    if (!m_sizeChecked) {
        struct stat status {};
        m_sizeChecked = true;
        m_atSize = ::fstat(m_fd, &status) == 0 && status.st_size >= 0 &&
                           static_cast<std::uint64_t>(status.st_size) == m_size
                       ? Step::End
                       : Step::Failed;
    }
    return m_atSize;
}

QXImageType KindOfPicture(const std::uint8_t* bytes, std::size_t count) {
    const auto starts = [&](std::initializer_list<std::uint8_t> prefix) {
        return count >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes);
    };
    if (starts({0xFF, 0xD8, 0xFF}))
        return QXImageType::JPEG;
    if (starts({'G', 'I', 'F', '8'}))
        return QXImageType::GIF;
    if (starts({0x89, 'P', 'N', 'G'}))
        return QXImageType::PNG;
    if (starts({'B', 'M'}))
        return QXImageType::BMP;
    return QXImageType::Unknown;
}

} // namespace pixbufdecoder

namespace {

using pixbufdecoder::DecodedPicture;
using pixbufdecoder::PictureBlocks;

enum class Road {
    FirstFrame, // a GIF with giflib, up to its first frame
    GdkPixbuf,  // every kind with a gdk-pixbuf loader
};

QXWorkOutcome Decode(Road road, int fd, std::uint64_t size, int& width, int& height,
                     std::vector<std::uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    // Regular files only, before anything is read or asked: a FIFO would
    // give another's bytes, or wait for a writer.
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || size > kQXMaxPictureFileBytes)
        return QXWorkOutcome::Failed;
    try {
        PictureBlocks blocks(fd, size);
        switch (blocks.Next()) {
        case PictureBlocks::Step::Block:
            break;
        case PictureBlocks::Step::Stopped:
            return QXWorkOutcome::Stopped;
        case PictureBlocks::Step::End:
        case PictureBlocks::Step::Failed:
            return QXWorkOutcome::Failed;
        }
        const QXImageType kind = pixbufdecoder::KindOfPicture(blocks.Data(), blocks.Count());
        DecodedPicture picture;
        const QXWorkOutcome outcome = road == Road::FirstFrame && kind == QXImageType::GIF
                                          ? pixbufdecoder::DecodeGifFirstFrame(blocks, picture)
                                          : pixbufdecoder::DecodeWithLoader(blocks, kind, picture);
        if (outcome == QXWorkOutcome::Done) {
            width = picture.width;
            height = picture.height;
            rgba = std::move(picture.rgba);
        }
        return outcome;
    } catch (const std::bad_alloc&) {
        return QXWorkOutcome::Failed; // no picture
    }
}

// Opens the file once and decodes it through that descriptor, up to the
// size its fstat gave.
bool DecodeFile(Road road, const std::string& fileName, int& width, int& height,
                std::vector<std::uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    QXFileDescriptor file(QXOpenForReading(fileName));
    struct stat status {};
    if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
        return false;
    return Decode(road, file.Get(), static_cast<std::uint64_t>(status.st_size), width, height, rgba) ==
           QXWorkOutcome::Done;
}

} // namespace

QXWorkOutcome DecodeFirstFrame(int fd, std::uint64_t size, int& width, int& height,
                               std::vector<std::uint8_t>& rgba) {
    return Decode(Road::FirstFrame, fd, size, width, height, rgba);
}

QXWorkOutcome DecodeWithGdkPixbuf(int fd, std::uint64_t size, int& width, int& height,
                                  std::vector<std::uint8_t>& rgba) {
    return Decode(Road::GdkPixbuf, fd, size, width, height, rgba);
}

bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    return DecodeFile(Road::FirstFrame, fileName, width, height, rgba);
}

bool DecodeWithGdkPixbuf(const std::string& fileName, int& width, int& height,
                         std::vector<std::uint8_t>& rgba) {
    return DecodeFile(Road::GdkPixbuf, fileName, width, height, rgba);
}

} // namespace platform
