#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

// Toolbar icons are PNG strips of four equal frames side by side: normal,
// hot, pressed and disabled. A theme may also hold a strip of twice the
// pixel size under the same name with "@2x" before ".png", which screens
// above 96 DPI use.

// The state flags of a drawn button.
inline constexpr unsigned kStripItemSelected = 0x0001; // held down
inline constexpr unsigned kStripItemDisabled = 0x0004;
inline constexpr unsigned kStripItemHot = 0x0040; // under the pointer

// The frame (0 to 3) a button in `itemState` is drawn from: 1 when the state
// is exactly hot, 3 when it is exactly disabled, otherwise 2 when the button
// is pressed, else 0. So hot together with another flag falls through to the
// pressed test.
int SelectStripFrame(unsigned itemState, bool pressed);

struct LQXIconBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LQXIconBox&) const = default;
};

// Where a frame of `frameWidth` x `frameHeight` strip pixels lands in a
// button: its size is each side scaled from 96 DPI to `dpi` (halves away
// from zero), after halving it for a double-size strip; centred in `item`
// (halves of the difference truncated toward zero).
LQXIconBox PlaceStripFrame(const LQXIconBox& item, int frameWidth, int frameHeight, bool doubleSize,
                           float dpi);

// "a/b.png" gives "a/b@2x.png"; a path without the extension ".png" gets
// "@2x" appended.
std::wstring DoubleSizeName(const std::wstring& path);

// Decoded strips, scaled to the size they are drawn at and tinted, so a
// paint is a plain copy. Keyed by file, drawn frame size and tint; emptied
// when the theme changes (Invalidate, or a different theme key). UI thread
// only.
class LQXPNGStripCache {
public:
    LQXPNGStripCache() = default;
    LQXPNGStripCache(const LQXPNGStripCache&) = delete;
    LQXPNGStripCache& operator=(const LQXPNGStripCache&) = delete;

    // The process-wide cache the toolbar controls share.
    static LQXPNGStripCache& Shared();

    // Empties the cache when `themeKey` differs from the one it was filled
    // under (the first call only remembers it).
    void UseTheme(const std::wstring& themeKey);
    void Invalidate();

    // The strip of `file` (a PNG) with each of its four frames scaled to
    // `frameWidth` x `frameHeight` and every colour channel multiplied by
    // the tint's (0xRRGGBB; opacity kept). The surface is 4 x frameWidth
    // wide; it stays owned by the cache until the next Invalidate, or the
    // next call with another tint (the icon colour changed: the strips
    // scaled in the old one are dropped, the decoded files kept). Null for
    // a file that cannot be read, an image narrower than four pixels, or a
    // size below 1 (also remembered until then, so a broken file is not read
    // on every paint).
    cairo_surface_t* Get(const std::string& file, int frameWidth, int frameHeight, std::uint32_t tint);

    // The number of files decoded since the cache was made.
    int DecodeCount() const { return m_decodes; }
    // The number of scaled strips held.
    int ScaledCount() const { return static_cast<int>(m_scaled.size()); }
    // The source frame size (width / 4, height) of `file`, decoding it when
    // needed; false for a file that cannot be read.
    bool GetFrameSize(const std::string& file, int& frameWidth, int& frameHeight);

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
    cairo_surface_t* Source(const std::string& file);

    std::wstring m_themeKey;
    bool m_hasThemeKey = false;
    std::map<std::string, Surface> m_sources; // null surface: unreadable
    std::map<std::tuple<std::string, int, int, std::uint32_t>, Surface> m_scaled;
    std::uint32_t m_tint = 0;
    int m_decodes = 0;
};
