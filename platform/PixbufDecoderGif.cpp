// The first frame of a GIF with giflib, read from the caller's descriptor
// (platform/PixbufDecoder.h).

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoderParts.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace platform::pixbufdecoder {

namespace {

// Where giflib's bytes come from: the blocks, handed out a few at a time
// (giflib asks for a byte or a block of at most 255), and whether the work
// was stopped on the way.
struct GifSource {
    PictureBlocks* blocks = nullptr;
    std::size_t next = 0; // in the current block
    unsigned steps = 0;
    bool stopped = false;

    // Whether the decode should stop: a QXAbortScope of the calling thread
    // is asked once every 64 steps (rows, records or blocks), which `steps`
    // counts (and before each block read, by the blocks themselves).
    bool Aborted() {
        if (!stopped && (++steps & 63) == 0 && QXAbortScope::IsAbortRequested())
            stopped = true;
        return stopped;
    }
};

// giflib's reader: as many bytes as are there, up to `count`.
int ReadFromBlocks(GifFileType* gif, GifByteType* out, int count) {
    auto& source = *static_cast<GifSource*>(gif->UserData);
    int done = 0;
    while (done < count && !source.stopped) {
        if (source.next == source.blocks->Count()) {
            const PictureBlocks::Step step = source.blocks->Next();
            source.stopped = step == PictureBlocks::Step::Stopped;
            if (step != PictureBlocks::Step::Block)
                break;
            source.next = 0;
        }
        const std::size_t part =
            std::min(source.blocks->Count() - source.next, static_cast<std::size_t>(count - done));
        std::memcpy(out + done, source.blocks->Data() + source.next, part);
        source.next += part;
        done += static_cast<int>(part);
    }
    return done;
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
bool SkipExtension(GifFileType* gif, GifByteType* block, GifSource& source) {
    while (block) {
        if (source.Aborted() || DGifGetExtensionNext(gif, &block) == GIF_ERROR)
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
// False when there is no picture, or when the source was stopped.
bool ReadFirstFrame(GifSource& source, DecodedPicture& picture) {
    int error = 0;
    GifReader gif(DGifOpen(&source, ReadFromBlocks, &error));
    if (!gif)
        return false;
    // The screen the frame is drawn on, before anything is decoded or
    // allocated. (The frames after the first are never read, so their
    // sizes cost nothing here.)
    if (!IsDecodablePictureSize(static_cast<std::uint64_t>(std::max(0, gif->SWidth)),
                                static_cast<std::uint64_t>(std::max(0, gif->SHeight))))
        return false;
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (source.Aborted() || DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return false;
            // The graphic control extension: flags, delay, transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 0x01) ? block[4] : NO_TRANSPARENT_COLOR;
            if (!SkipExtension(gif.get(), block, source))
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
            if (source.Aborted() || DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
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
    picture.width = screenWidth;
    picture.height = screenHeight;
    picture.rgba = std::move(canvas);
    return true;
}

} // namespace

QXWorkOutcome DecodeGifFirstFrame(PictureBlocks& blocks, DecodedPicture& picture) {
    GifSource source;
    source.blocks = &blocks;
    if (ReadFirstFrame(source, picture))
        return blocks.Finish() == PictureBlocks::Step::End ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
    return source.stopped ? QXWorkOutcome::Stopped : QXWorkOutcome::Failed;
}

} // namespace platform::pixbufdecoder
