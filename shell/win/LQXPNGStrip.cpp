/*
 * Picks, places, scales and tints the frames of toolbar icon strips, and caches the results. Get
 * looks for a finished strip first; on a miss it takes the decoded file from Source, scales the
 * frames one by one and tints the result, so until the cache is emptied one decode serves every
 * size and tint. Failures are stored as null entries in the same two maps. UseTheme belongs before
 * the lookups of a paint, since a changed theme key destroys the surfaces handed out earlier.
 */
#include "shell/win/LQXPNGStrip.h"

#include "framework/core/QXSystemQueries.h"

namespace {

constexpr int kFrames = 4;

// Multiplies every colour channel of a premultiplied ARGB surface by the
// tint's channel / 255; alpha stays.
void Tint(cairo_surface_t* surface, std::uint32_t tint) {
    // Direct pixel access needs pending drawing flushed first and the surface marked dirty
    // afterwards, or cairo may work from stale contents.
    cairo_surface_flush(surface);
    const unsigned factors[3] = {(tint >> 16) & 0xFF, (tint >> 8) & 0xFF, tint & 0xFF};
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            std::uint32_t out = pixel & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                const unsigned value = (pixel >> shift) & 0xFF;
                // Adding 127 rounds to nearest: 100 times 130 is 13000, which gives 51 where plain
                // division gives 50. A factor is at most 255, so no channel grows and none can
                // exceed its alpha, as premultiplied pixels require.
                out |= ((value * factors[c] + 127) / 255) << shift;
            }
            row[x] = out;
        }
    }
    cairo_surface_mark_dirty(surface);
}

} // namespace

int SelectStripFrame(unsigned itemState, bool pressed) {
    if (itemState == kStripItemHot)
        return 1;
    if (itemState == kStripItemDisabled)
        return 3;
    return pressed ? 2 : 0;
}

LQXIconBox PlaceStripFrame(const LQXIconBox& item, int frameWidth, int frameHeight, bool doubleSize,
                           float dpi) {
    const int logicalWidth = doubleSize ? frameWidth / 2 : frameWidth;
    const int logicalHeight = doubleSize ? frameHeight / 2 : frameHeight;
    LQXIconBox box;
    box.width = ScaleForDPIAt(logicalWidth, dpi);
    box.height = ScaleForDPIAt(logicalHeight, dpi);
    box.x = item.x + (item.width - box.width) / 2;
    box.y = item.y + (item.height - box.height) / 2;
    return box;
}

std::wstring DoubleSizeName(const std::wstring& path) {
    static const std::wstring kPng = L".png";
    // The length test comes first because the unsigned subtraction would wrap for a path shorter
    // than the extension. The comparison is case-sensitive, so "a.PNG" becomes "a.PNG@2x".
    if (path.size() >= kPng.size() && path.compare(path.size() - kPng.size(), kPng.size(), kPng) == 0)
        return path.substr(0, path.size() - kPng.size()) + L"@2x" + kPng;
    return path + L"@2x";
}

LQXPNGStripCache& LQXPNGStripCache::Shared() {
    static LQXPNGStripCache cache;
    return cache;
}

void LQXPNGStripCache::UseTheme(const std::wstring& themeKey) {
    if (m_hasThemeKey && themeKey == m_themeKey)
        return;
    if (m_hasThemeKey)
        Invalidate();
    m_themeKey = themeKey;
    m_hasThemeKey = true;
}

void LQXPNGStripCache::Invalidate() {
    // The theme key, the tint and the decode count survive, so DecodeCount keeps rising across
    // themes.
    m_scaled.clear();
    m_sources.clear();
}

cairo_surface_t* LQXPNGStripCache::Source(const std::string& file) {
    auto it = m_sources.find(file);
    // The test is on the entry, not on its pointer: a null entry is a known failure and is
    // returned without another decode.
    if (it != m_sources.end())
        return it->second.get();
    ++m_decodes;
    Surface surface(cairo_image_surface_create_from_png(file.c_str()));
    // On failure cairo returns an error surface rather than null, hence the status check. The
    // minimum width keeps the frame width at 1 or more, which Get divides by.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(surface.get()) < kFrames ||
        cairo_image_surface_get_height(surface.get()) < 1)
        surface.reset();
    return m_sources.emplace(file, std::move(surface)).first->second.get();
}

bool LQXPNGStripCache::GetFrameSize(const std::string& file, int& frameWidth, int& frameHeight) {
    cairo_surface_t* source = Source(file);
    if (!source)
        return false;
    // Integer division: a strip 98 pixels wide has frames of 24, and its last two columns are not
    // drawn.
    frameWidth = cairo_image_surface_get_width(source) / kFrames;
    frameHeight = cairo_image_surface_get_height(source);
    return true;
}

cairo_surface_t* LQXPNGStripCache::Get(const std::string& file, int frameWidth, int frameHeight,
                                       std::uint32_t tint) {
    if (frameWidth < 1 || frameHeight < 1)
        return nullptr;
    // Masked before the comparison and the key, so 0xFF0080FF and 0x0080FF share one entry.
    tint &= 0xFFFFFFu;
    if (tint != m_tint) {
        m_scaled.clear();
        m_tint = tint;
    }
    const auto key = std::make_tuple(file, frameWidth, frameHeight, tint);
    if (auto it = m_scaled.find(key); it != m_scaled.end())
        return it->second.get();

    // Stays null on any failure below and is stored that way at the end.
    Surface scaled;
    int sourceWidth = 0;
    int sourceHeight = 0;
    // GetFrameSize goes through Source again, but finds the entry just made and does not decode
    // twice.
    if (cairo_surface_t* source = Source(file); source && GetFrameSize(file, sourceWidth, sourceHeight)) {
        scaled.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameWidth * kFrames, frameHeight));
        if (cairo_surface_status(scaled.get()) != CAIRO_STATUS_SUCCESS) {
            scaled.reset();
        } else {
            cairo_t* cr = cairo_create(scaled.get());
            for (int frame = 0; frame < kFrames; ++frame) {
                // Each frame is scaled on its own, so no frame bleeds into
                // its neighbour at the edges.
                cairo_surface_t* part = cairo_surface_create_for_rectangle(source, frame * sourceWidth, 0,
                                                                           sourceWidth, sourceHeight);
                cairo_save(cr);
                // The clip is set in target pixels, before the scale applies. For frames of 8
                // drawn at 24, frame 2 covers x 48 to 71 and is scaled by 3.
                cairo_rectangle(cr, frame * frameWidth, 0, frameWidth, frameHeight);
                cairo_clip(cr);
                cairo_translate(cr, frame * frameWidth, 0);
                cairo_scale(cr, static_cast<double>(frameWidth) / sourceWidth,
                            static_cast<double>(frameHeight) / sourceHeight);
                cairo_set_source_surface(cr, part, 0, 0);
                // Padding repeats the border pixels, so the filter does not blend a frame's edges
                // with transparency.
                cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_paint(cr);
                cairo_restore(cr);
                cairo_surface_destroy(part);
            }
            cairo_destroy(cr);
            Tint(scaled.get(), tint);
        }
    }
    return m_scaled.emplace(key, std::move(scaled)).first->second.get();
}
