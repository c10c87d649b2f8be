#include "shell/win/FrameColor.h"

#include "framework/view/IQXThemeService.h"

FrameRgb GetFrameColor(int role, const wchar_t* key) {
    std::uint8_t opacity = 255, red = 0, green = 0, blue = 0;
    if (GetThemeBoolean(L"frame.readColorFromSetting")) {
        std::shared_ptr<IQXThemeService> theme;
        if (GetThemeService(theme) == QXResult::Ok && theme)
            (void)theme->GetColorForRole(role, opacity, red, green, blue); // always Ok
    } else {
        const std::uint32_t rgb = GetThemeColor(key);
        red = (rgb >> 16) & 0xff;
        green = (rgb >> 8) & 0xff;
        blue = rgb & 0xff;
    }
    return {red / 255.0, green / 255.0, blue / 255.0};
}
