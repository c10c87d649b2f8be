#include "platform/PixbufDecoder.h"

#include "framework/core/QXImageSize.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <fstream>

namespace platform {

bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
    // The size the file declares, before anything is decoded: the decoder
    // allocates the whole canvas at once, whatever the few bytes behind it.
    gint declaredWidth = 0, declaredHeight = 0;
    if (!gdk_pixbuf_get_file_info(fileName.c_str(), &declaredWidth, &declaredHeight) || declaredWidth <= 0 ||
        declaredHeight <= 0 ||
        !IsDecodablePictureSize(static_cast<std::uint64_t>(declaredWidth),
                                static_cast<std::uint64_t>(declaredHeight)))
        return false;
    {
        // A GIF frame larger than its screen is allocated whole as well.
        std::ifstream stream(fileName, std::ios::binary);
        QXImageType type = QXImageType::Unknown;
        if (!stream || !DetectImageType(stream, type) ||
            (type == QXImageType::GIF && !AreGifFramesDecodable(stream)))
            return false;
    }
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

} // namespace platform
