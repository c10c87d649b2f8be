// The still a gdk-pixbuf loader makes of a picture read from the caller's
// descriptor (platform/PixbufDecoder.h).
//
// What gdk-pixbuf's loaders say of damaged files, and what is checked here
// besides (gdk-pixbuf 2.42):
// - The PNG loader (libpng's reader fed block by block) silences libpng's
//   warnings and turns its errors into a GError; the BMP loader reports in
//   GErrors only. Neither logs through GLib for bad input. (Checked by
//   feeding both some 180,000 damaged files, cut and with bytes changed, in
//   blocks of every size: stderr stayed empty.)
// - But both take a file that ends early for a whole one: the PNG loader
//   reports no error once it has allocated the picture, whatever rows are
//   missing (a cut file, or image data that ends or breaks before the last
//   row, which libpng's reader only warns of), and the BMP loader neither.
//   The rows the loader announces as done ("area-updated") are counted, so a
//   still whose rows are not all there is refused, and a PNG must also reach
//   its IEND chunk (PngWalk; for an interlaced one, whose passes the loader
//   announces alike, PngWalk counts the image data itself).
// - Other loaders do log for damaged input: the GIF loader, for one, sets
//   off a GLib critical ("gdk_pixbuf_calculate_rowstride: assertion
//   'width > 0' failed") for a frame of no width. So what gdk-pixbuf logs
//   (its log domain, "GdkPixbuf", which its loaders share) on the thread of
//   a decode while it runs a loader's code is dropped (QuietLoaderLog); the
//   same domain's messages from anywhere else go on to GLib's default
//   handler as before, and other domains are left alone.
// - A picture's size is checked when the loader announces it
//   ("size-prepared"), before the PNG and BMP loaders allocate it; a
//   refused size sets the loader's size to 0 x 0, on which every loader
//   stops. (A loader that announces no size before allocating gets its size
//   checked after all the same.)

#include "framework/core/QXImageSize.h"
#include "platform/PixbufDecoderParts.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace platform::pixbufdecoder {

namespace {

// How many QuietLoaderLog scopes the thread is in.
thread_local int t_quietLoaderLogs = 0;

void DropLoaderLogWhileQuiet(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // A fatal message still tells why the process ends.
    if (t_quietLoaderLogs > 0 && !(level & G_LOG_FLAG_FATAL))
        return;
    g_log_default_handler(domain, level, message, nullptr);
}

// While it lives, the messages gdk-pixbuf logs on this thread do not reach
// stderr; a handler of its domain that lets the rest through is installed
// on first use, for the life of the process.
class QuietLoaderLog {
public:
    QuietLoaderLog() {
        static const guint handler [[maybe_unused]] = g_log_set_handler(
            "GdkPixbuf", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            DropLoaderLogWhileQuiet, nullptr);
        ++t_quietLoaderLogs;
    }
    ~QuietLoaderLog() { --t_quietLoaderLogs; }
    QuietLoaderLog(const QuietLoaderLog&) = delete;
    QuietLoaderLog& operator=(const QuietLoaderLog&) = delete;
};

// What the loader's signals told.
struct LoaderReport {
    bool refused = false; // a size beyond the bound, or memory ran short here
    int height = 0;       // of the picture allocated, from "area-prepared"
    std::vector<std::uint8_t> rowDone;
    int rowsDone = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto& report = *static_cast<LoaderReport*>(data);
    if (width <= 0 || height <= 0 ||
        !IsDecodablePictureSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
        report.refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

void OnAreaPrepared(GdkPixbufLoader* loader, gpointer data) {
    auto& report = *static_cast<LoaderReport*>(data);
    const GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!picture || report.refused || report.height > 0)
        return;
    const int height = gdk_pixbuf_get_height(picture);
    if (height <= 0 || !IsDecodablePictureSize(static_cast<std::uint64_t>(gdk_pixbuf_get_width(picture)),
                                               static_cast<std::uint64_t>(height))) {
        report.refused = true;
        return;
    }
    try {
        report.rowDone.assign(std::size_t(height), 0);
        report.height = height;
    } catch (const std::bad_alloc&) {
        report.refused = true; // nothing may leave a signal handler
    }
}

void OnAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
    auto& report = *static_cast<LoaderReport*>(data);
    const int top = std::max(0, y), bottom = std::min(report.height, y + std::max(0, height));
    for (int row = top; row < bottom; ++row) {
        if (!report.rowDone[std::size_t(row)]) {
            report.rowDone[std::size_t(row)] = 1;
            ++report.rowsDone;
        }
    }
}

// A loader, closed (whatever it then says) and let go with its holder.
class Loader {
public:
    explicit Loader(GdkPixbufLoader* loader) : m_loader(loader) {}
    ~Loader() {
        if (m_loader) {
            const QuietLoaderLog quiet;
            (void)gdk_pixbuf_loader_close(m_loader, nullptr); // nothing when closed already
            g_object_unref(m_loader);
        }
    }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    GdkPixbufLoader* Get() const { return m_loader; }

private:
    GdkPixbufLoader* m_loader;
};

// The loader of the kind, or (for a kind unknown here) one that tells the
// kind from the first bytes itself.
GdkPixbufLoader* NewLoader(QXImageType kind) {
    const char* name = kind == QXImageType::PNG    ? "png"
                       : kind == QXImageType::BMP  ? "bmp"
                       : kind == QXImageType::JPEG ? "jpeg"
                       : kind == QXImageType::GIF  ? "gif"
                                                   : nullptr;
    if (!name)
        return gdk_pixbuf_loader_new();
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name, &error);
    g_clear_error(&error);
    return loader;
}

// Copies the still into `picture`, red-green-blue-alpha (opaque where it has
// no alpha); false for a layout other than 8-bit RGB or RGBA.
bool CopyStill(const GdkPixbuf* still, DecodedPicture& picture) {
    const int width = gdk_pixbuf_get_width(still), height = gdk_pixbuf_get_height(still);
    const int channels = gdk_pixbuf_get_n_channels(still);
    if (gdk_pixbuf_get_colorspace(still) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(still) != 8 || channels != (gdk_pixbuf_get_has_alpha(still) ? 4 : 3) ||
        !IsDecodablePictureSize(static_cast<std::uint64_t>(std::max(0, width)),
                                static_cast<std::uint64_t>(std::max(0, height))))
        return false;
    const std::size_t stride = std::size_t(gdk_pixbuf_get_rowstride(still));
    const guchar* pixels = gdk_pixbuf_read_pixels(still);
    const std::size_t rowBytes = std::size_t(width) * 4;
    picture.rgba.resize(rowBytes * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const guchar* in = pixels + std::size_t(y) * stride;
        std::uint8_t* out = picture.rgba.data() + std::size_t(y) * rowBytes;
        if (channels == 4) {
            std::memcpy(out, in, rowBytes);
            continue;
        }
        for (int x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
    picture.width = width;
    picture.height = height;
    return true;
}

} // namespace

QXWorkOutcome DecodeWithLoader(PictureBlocks& blocks, QXImageType kind, DecodedPicture& picture) {
    // The report outlives the loader, whose closing may still signal.
    LoaderReport report;
    const Loader loader([kind] {
        const QuietLoaderLog quiet;
        return NewLoader(kind);
    }());
    if (!loader.Get())
        return QXWorkOutcome::Failed;
    g_signal_connect(loader.Get(), "size-prepared", G_CALLBACK(OnSizePrepared), &report);
    g_signal_connect(loader.Get(), "area-prepared", G_CALLBACK(OnAreaPrepared), &report);
    g_signal_connect(loader.Get(), "area-updated", G_CALLBACK(OnAreaUpdated), &report);
    std::unique_ptr<PngWalk> png = kind == QXImageType::PNG ? std::make_unique<PngWalk>() : nullptr;
    GError* error = nullptr;
    // The first block is in already.
    for (bool more = true; more;) {
        std::size_t count = blocks.Count();
        if (png) {
            count = png->Feed(blocks.Data(), count);
            if (png->Broken())
                return QXWorkOutcome::Failed;
            more = !png->Ended(); // nothing after IEND is the PNG's
        }
        if (count > 0) {
            const QuietLoaderLog quiet;
            if (!gdk_pixbuf_loader_write(loader.Get(), blocks.Data(), count, &error)) {
                g_clear_error(&error);
                return QXWorkOutcome::Failed;
            }
        }
        if (report.refused)
            return QXWorkOutcome::Failed;
        if (!more)
            break;
        switch (blocks.Next()) {
        case PictureBlocks::Step::Block:
            break;
        case PictureBlocks::Step::End:
        case PictureBlocks::Step::Limit: // the loader judges what it has
            more = false;
            break;
        case PictureBlocks::Step::Stopped:
            return QXWorkOutcome::Stopped;
        case PictureBlocks::Step::Failed:
            return QXWorkOutcome::Failed;
        }
    }
    if (blocks.Finish() == PictureBlocks::Step::Failed)
        return QXWorkOutcome::Failed;
    // The loader's last work, and the still's checks and copy.
    const QuietLoaderLog quiet;
    if (!gdk_pixbuf_loader_close(loader.Get(), &error)) {
        g_clear_error(&error);
        return QXWorkOutcome::Failed;
    }
    GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader.Get());
    const GdkPixbuf* still = animation ? gdk_pixbuf_animation_get_static_image(animation) : nullptr;
    if (report.refused || !still || (png && !png->Whole()))
        return QXWorkOutcome::Failed;
    // Every row of a still must have been decoded. (A GIF's frames need not
    // cover its screen, and its loader refuses a file cut short itself; the
    // still of another animation is its loader's to judge.)
    if (kind != QXImageType::GIF && gdk_pixbuf_animation_is_static_image(animation) &&
        (report.height != gdk_pixbuf_get_height(still) || report.rowsDone != report.height))
        return QXWorkOutcome::Failed;
    return CopyStill(still, picture) ? QXWorkOutcome::Done : QXWorkOutcome::Failed;
}

} // namespace platform::pixbufdecoder
