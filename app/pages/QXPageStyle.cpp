/*
 * Reads a few values from the current theme and turns them into the colours a page needs.
 * GetCurrentPageStyle starts from the struct's defaults and overwrites just the values the theme
 * service delivers. FormatPageStyle derives the surface and text colours from the background and
 * accent, while SetThemePageBackground sends only the background to a browser. Colours are passed
 * around as 0xRRGGBB integers.
 */
#include "app/pages/QXPageStyle.h"

#include "framework/core/QXTextHelpers.h"
#include "framework/view/IQXBrowser.h"
#include "framework/view/IQXThemeService.h"

namespace {

constexpr int kBorderRole = 3;

std::uint32_t Rgb(int red, int green, int blue) {
    return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
           static_cast<std::uint32_t>(blue);
}

int Channel(std::uint32_t color, int shift) {
    return static_cast<int>((color >> shift) & 0xFF);
}

// Relative luminance in thousandths, by the usual integer weights.
int Luminance(std::uint32_t color) {
    // The weights add up to 1000, so black gives 0 and white gives exactly 1000.
    return (Channel(color, 16) * 299 + Channel(color, 8) * 587 + Channel(color, 0) * 114) / 255;
}

// `from` moved `percent` of the way to `to`.
std::uint32_t Mix(std::uint32_t from, std::uint32_t to, int percent) {
    auto one = [&](int shift) {
        // Channel returns a signed int because the difference is negative when `to` is darker; 7
        // percent of the way from 17 to 241 is 17 + 224 * 7 / 100 = 32.
        return Channel(from, shift) + (Channel(to, shift) - Channel(from, shift)) * percent / 100;
    };
    return Rgb(one(16), one(8), one(0));
}

std::wstring Hex(std::uint32_t color) {
    std::wstring text;
    (void)FormatColorHex(color, text); // always true
    return text;
}

} // namespace

QXPageStyle GetCurrentPageStyle() {
    QXPageStyle style;
    std::shared_ptr<IQXThemeService> theme;
    if (GetThemeService(theme) != QXResult::Ok)
        return style;
    std::uint8_t opacity = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    if (theme->GetThemeColor(L"frame.client.background.color", opacity, red, green, blue) == QXResult::Ok)
        style.background = Rgb(red, green, blue);
    // The frame border colour is asked for only when the role colour fails; if both fail, the
    // default accent stays.
    if (theme->GetColorForRole(kBorderRole, opacity, red, green, blue) == QXResult::Ok)
        style.accent = Rgb(red, green, blue);
    else if (theme->GetThemeColor(L"frame.border.color", opacity, red, green, blue) == QXResult::Ok)
        style.accent = Rgb(red, green, blue);
    bool touch = false;
    if (theme->IsTouchUIEnabled(touch) == QXResult::Ok)
        style.touch = touch;
    return style;
}

QXResult SetThemePageBackground(IQXBrowser& browser) {
    const std::uint32_t colour = GetCurrentPageStyle().background;
    return browser.SetBackgroundColor(static_cast<std::uint8_t>(colour >> 16),
                                      static_cast<std::uint8_t>(colour >> 8),
                                      static_cast<std::uint8_t>(colour));
}

std::wstring FormatPageStyle(const QXPageStyle& style) {
    // The default background 0x111417 has a luminance of 76, so it counts as dark and gets the
    // light text.
    const bool dark = Luminance(style.background) < 500;
    const std::uint32_t text = dark ? 0xF1F3F4 : 0x1B1F23;
    const std::uint32_t onAccent = Luminance(style.accent) < 560 ? 0xFFFFFF : 0x101214;
    return L"{\"background\":\"" + Hex(style.background) + L"\",\"surface\":\"" +
           Hex(Mix(style.background, text, 7)) + L"\",\"text\":\"" + Hex(text) + L"\",\"textMuted\":\"" +
           Hex(Mix(text, style.background, 35)) + L"\",\"accent\":\"" + Hex(style.accent) +
           L"\",\"onAccent\":\"" + Hex(onAccent) + L"\",\"dark\":" + (dark ? L"true" : L"false") +
           L",\"touch\":" + (style.touch ? L"true" : L"false") + L"}";
}
