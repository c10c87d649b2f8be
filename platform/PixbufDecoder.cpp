#include "platform/PixbufDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace platform {

bool DecodeFirstFrame(const std::string& fileName, int& width, int& height, std::vector<std::uint8_t>& rgba) {
    width = height = 0;
    rgba.clear();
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
    bool ok = gdk_pixbuf_get_bits_per_sample(frame) == 8 && gdk_pixbuf_get_n_channels(frame) == 4;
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
