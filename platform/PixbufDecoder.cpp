#include "platform/PixbufDecoder.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXImageSize.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// An open file descriptor, closed with its holder.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0)
            (void)::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// An open file read through a buffer of its own: giflib asks for a byte or a
// block of at most 255 at a time, a system call each without it.
struct BufferedFile {
    int fd = -1;
    std::size_t next = 0, end = 0;
    std::array<GifByteType, 64 * 1024> buffer;
};

// giflib's reader: as many bytes as are there, up to `count`.
int ReadFromHandle(GifFileType* gif, GifByteType* out, int count) {
    auto& file = *static_cast<BufferedFile*>(gif->UserData);
    int done = 0;
    while (done < count) {
        if (file.next == file.end) {
            const ssize_t got = ::read(file.fd, file.buffer.data(), file.buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            file.next = 0;
            file.end = static_cast<std::size_t>(got);
        }
        const std::size_t part = std::min(file.end - file.next, static_cast<std::size_t>(count - done));
        std::memcpy(out + done, file.buffer.data() + file.next, part);
        file.next += part;
        done += static_cast<int>(part);
    }
    return done;
}

// Whether the decode should stop: a QXAbortScope of the calling thread is
// asked once every 64 steps (rows, records or blocks), which `steps` counts.
bool DecodeAborted(unsigned& steps) {
    return (++steps & 63) == 0 && QXAbortScope::IsAbortRequested();
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        (void)DGifCloseFile(gif, &error);
    }
};
using GifReader = std::unique_ptr<GifFileType, GifCloser>;

// Skips the sub-blocks of the extension whose first block DGifGetExtension
// gave; false when the file ends or breaks inside them.
bool SkipExtension(GifFileType* gif, GifByteType* block, unsigned& steps) {
    while (block) {
        if (DecodeAborted(steps) || DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// The first frame of a GIF as a GIF viewer shows it before the animation
// moves on: the logical screen, transparent where the frame leaves it (or is
// transparent itself), with the frame's pixels at its place (cut at the
// screen's edges) in its local colour table, else the global one. Reads the
// file record by record and stops after the first image, so the frames
// after it cost nothing, however many there are. A frame that is empty or
// whose data ends early gives no picture; an index past the table is black.
// A QXAbortScope of the calling thread that asks to abort ends the decode
// without a picture (asked every 64 rows, records or blocks).
bool DecodeGifFirstFrame(const std::string& fileName, int& width, int& height,
                         std::vector<std::uint8_t>& rgba) {
    // Regular files only: a FIFO would wait for a writer.
    FileHandle handle(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (handle.Get() < 0 || ::fstat(handle.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    auto file = std::make_unique<BufferedFile>();
    file->fd = handle.Get();
    int error = 0;
    GifReader gif(DGifOpen(file.get(), ReadFromHandle, &error));
    if (!gif)
        return false;
    // The screen the frame is drawn on, before anything is decoded or
    // allocated. (The frames after the first are never read, so their
    // sizes cost nothing here.)
    if (!IsDecodablePictureSize(static_cast<std::uint64_t>(std::max(0, gif->SWidth)),
                                static_cast<std::uint64_t>(std::max(0, gif->SHeight))))
        return false;
    unsigned steps = 0;
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DecodeAborted(steps) || DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return false;
            // The graphic control extension: flags, delay, transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 0x01) ? block[4] : NO_TRANSPARENT_COLOR;
            if (!SkipExtension(gif.get(), block, steps))
                return false;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            return false; // the end, or no record: no frame to show
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return false;
        break;
    }
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || frame.Width < 0 || frame.Height < 0 || frame.Left < 0 || frame.Top < 0)
        return false;
    // The frame's own size, before its rows are read: a frame far larger
    // than its screen still costs the decoder every row.
    if (!IsDecodablePictureSize(static_cast<std::uint64_t>(frame.Width),
                                static_cast<std::uint64_t>(frame.Height)))
        return false;
    const int screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    // Each index's pixel, red-green-blue-alpha; the transparent one and
    // those past the table as drawn (nothing, and opaque black).
    std::array<std::array<std::uint8_t, 4>, 256> palette{};
    for (int index = 0; index < 256; ++index) {
        auto& pixel = palette[std::size_t(index)];
        if (index < colours->ColorCount)
            pixel = {colours->Colors[index].Red, colours->Colors[index].Green, colours->Colors[index].Blue,
                     255};
        else
            pixel = {0, 0, 0, 255};
    }
    // The canvas is reserved whole but grows, transparent, only as far down
    // as the rows decoded so far reach: the memory of a frame cut short (or
    // of an empty screen below a small frame) is never touched, and no pass
    // clears the whole canvas before the rows are written over it.
    const std::size_t rowBytes = std::size_t(screenWidth) * 4;
    const std::size_t canvasBytes = rowBytes * std::size_t(screenHeight);
    std::vector<std::uint8_t> canvas;
    canvas.reserve(canvasBytes);
    const auto rowOnCanvas = [&](int y) {
        const std::size_t end = rowBytes * (std::size_t(y) + 1);
        if (canvas.size() < end)
            canvas.resize(end, 0);
        return canvas.data() + rowBytes * std::size_t(y);
    };
    std::vector<GifPixelType> line(std::size_t(frame.Width) + 1);
    // The columns of the frame that land on the screen.
    const int shown = std::max(0, std::min(frame.Width, screenWidth - frame.Left));
    // The rows in the order the file holds them: an interlaced frame in four
    // passes (every 8th from 0, every 8th from 4, every 4th from 2, every 2nd
    // from 1).
    static constexpr int kPassStart[] = {0, 4, 2, 1};
    static constexpr int kPassStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kPassStart[pass] : 0;
        const int step = frame.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            if (DecodeAborted(steps) || DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return false;
            const int y = frame.Top + row;
            if (y >= screenHeight || shown == 0)
                continue;
            std::uint8_t* out = rowOnCanvas(y) + std::size_t(frame.Left) * 4;
            for (int column = 0; column < shown; ++column) {
                const int index = line[std::size_t(column)];
                if (index != transparent)
                    std::memcpy(out + std::size_t(column) * 4, palette[std::size_t(index)].data(), 4);
            }
        }
    }
    canvas.resize(canvasBytes, 0); // the rows below the frame
    width = screenWidth;
    height = screenHeight;
    rgba = std::move(canvas);
    return true;
}

bool ReadWithGdkPixbuf(const std::string& fileName, int& width, int& height,
                       std::vector<std::uint8_t>& rgba) {
    // The size the file declares, before anything is decoded: the decoder
    // allocates the whole canvas at once, whatever the few bytes behind it.
    gint declaredWidth = 0, declaredHeight = 0;
    if (!gdk_pixbuf_get_file_info(fileName.c_str(), &declaredWidth, &declaredHeight) || declaredWidth <= 0 ||
        declaredHeight <= 0 ||
        !IsDecodablePictureSize(static_cast<std::uint64_t>(declaredWidth),
                                static_cast<std::uint64_t>(declaredHeight)))
        return false;
    GError* error = nullptr;
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(fileName.c_str(), &error);
    if (!animation) {
        g_clear_error(&error);
        return false;
    }
    GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(animation);
    GdkPixbuf* frame = still ? gdk_pixbuf_add_alpha(still, FALSE, 0, 0, 0) : nullptr;
    g_object_unref(animation);
    if (!frame)
        return false;
    bool ok = gdk_pixbuf_get_bits_per_sample(frame) == 8 && gdk_pixbuf_get_n_channels(frame) == 4 &&
              IsDecodablePictureSize(static_cast<std::uint64_t>(gdk_pixbuf_get_width(frame)),
                                     static_cast<std::uint64_t>(gdk_pixbuf_get_height(frame)));
    if (ok) {
        width = gdk_pixbuf_get_width(frame);
        height = gdk_pixbuf_get_height(frame);
        int stride = gdk_pixbuf_get_rowstride(frame);
        const guchar* pixels = gdk_pixbuf_read_pixels(frame);
        rgba.resize(std::size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            std::memcpy(rgba.data() + std::size_t(y) * width * 4, pixels + std::size_t(y) * stride,
                        std::size_t(width) * 4);
    }
    g_object_unref(frame);
    return ok;
}

// Runs a decoder on a regular file (a FIFO would wait for a writer); false,
// with the outs emptied, when it is none, the decoder fails or memory runs
// short.
bool Decode(bool (*decoder)(const std::string&, int&, int&, std::vector<std::uint8_t>&),
            const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        return false;
    try {
        if (decoder(fileName, width, height, rgba))
            return true;
    } catch (const std::bad_alloc&) {
        // No picture.
    }
    width = height = 0;
    rgba.clear();
    return false;
}

// A GIF, by its first bytes, read with giflib; any other kind with
// gdk-pixbuf.
bool ReadFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    QXImageType type = QXImageType::Unknown;
    {
        std::ifstream stream(fileName, std::ios::binary);
        if (!stream || !DetectImageType(stream, type))
            return false;
    }
    return type == QXImageType::GIF ? DecodeGifFirstFrame(fileName, width, height, rgba)
                                    : ReadWithGdkPixbuf(fileName, width, height, rgba);
}

} // namespace

bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    return Decode(ReadFirstFrame, fileName, width, height, rgba);
}

bool DecodeWithGdkPixbuf(const std::string& fileName, int& width, int& height,
                         std::vector<std::uint8_t>& rgba) {
    return Decode(ReadWithGdkPixbuf, fileName, width, height, rgba);
}

QXWorkOutcome DecodeFirstFrame(int fd, std::uint64_t, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    return DecodeFirstFrame("/proc/self/fd/" + std::to_string(fd), width, height, rgba) ? QXWorkOutcome::Done
                                                                                         : QXWorkOutcome::Failed;
}

} // namespace platform
