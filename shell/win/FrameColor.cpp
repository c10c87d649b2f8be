/*
 * Picks the colours of the frame and of what is drawn on it, from the theme service's palette or
 * from the theme's own keyed colours, as a theme switch decides. A foreground from the palette
 * goes through ReadableOn, which shifts it with Towards and measures each candidate with
 * ContrastRatio. Nothing is cached here.
 */
#include "shell/win/FrameColor.h"

#include "framework/view/IQXThemeService.h"

#include <cmath>

namespace {

bool PaletteColour(int role, std::uint32_t& rgb) {
    std::shared_ptr<IQXThemeService> theme;
    if (GetThemeService(theme) != QXResult::Ok || !theme)
        return false;
    std::uint8_t opacity = 255, red = 0, green = 0, blue = 0;
    if (theme->GetColorForRole(role, opacity, red, green, blue) != QXResult::Ok)
        return false;
    // Written only on success, so the caller's starting value survives a failure; the opacity is
    // dropped.
    rgb = (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
    return true;
}

double Channel(std::uint32_t rgb, int shift) {
    return ((rgb >> shift) & 0xff) / 255.0;
}

// The relative luminance of a colour: its linear-light channels weighted as
// the eye sees them.
double Luminance(std::uint32_t rgb) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(Channel(rgb, 16)) + 0.7152 * linear(Channel(rgb, 8)) +
           0.0722 * linear(Channel(rgb, 0));
}

// Each channel moved the fraction `t` of the way towards `target` (0 or 255).
std::uint32_t Towards(std::uint32_t rgb, double target, double t) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double c = (rgb >> shift) & 0xff;
        // With `t` from 0 to 1 the result stays within 0 to 255, so no channel spills into its
        // neighbour.
        out |= static_cast<std::uint32_t>(std::lround(c + (target - c) * t)) << shift;
    }
    return out;
}

} // namespace

FrameRgb GetFrameColor(int role, const wchar_t* key) {
    std::uint32_t rgb = 0;
    if (GetThemeBoolean(L"frame.readColorFromSetting"))
        (void)PaletteColour(role, rgb); // black without a theme service
    else
        rgb = GetThemeColor(key);
    return {Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0)};
}

std::uint32_t GetFrameForegroundColor(int role, const wchar_t* key) {
    std::uint32_t colour = 0, background = 0;
    // Both colours must come from the palette; if either fails, the theme's own colour is used,
    // unadjusted.
    if (GetThemeBoolean(L"frame.readColorFromSetting") && PaletteColour(role, colour) &&
        PaletteColour(2, background))
        return ReadableOn(colour, background);
    return GetThemeColor(key);
}

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The added 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t ReadableOn(std::uint32_t foreground, std::uint32_t background) {
    const double target = Luminance(foreground) <= Luminance(background) ? 0.0 : 255.0;
    constexpr int kSteps = 40;
    // Step 0 tests the colour unchanged, step 40 the target itself. 0x004b54 on 0x00bcd4 stops at
    // step 21 (t = 0.525): 75 and 84 become 36 and 40, giving 0x002428.
    for (int step = 0; step <= kSteps; ++step) {
        const std::uint32_t candidate = Towards(foreground, target, static_cast<double>(step) / kSteps);
        if (ContrastRatio(candidate, background) >= kFrameForegroundContrast)
            return candidate;
    }
    return target == 0.0 ? 0x000000 : 0xffffff;
}
