#include "framework/view/IQXThemeService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetThemeService(std::shared_ptr<IQXThemeService>& service) {
    return GetTypedService(service);
}

namespace {

// The 8-bit channels of a theme colour, all 0 when there is none.
struct Channels {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

Channels ThemeChannels(const wchar_t* key) {
    std::shared_ptr<IQXThemeService> service;
    if (GetThemeService(service) != QXResult::Ok)
        return {};
    std::uint8_t opacity = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    if (service->GetThemeColor(key, opacity, red, green, blue) != QXResult::Ok)
        return {};
    return {red, green, blue};
}

} // namespace

bool GetThemeBoolean(const wchar_t* key) {
    bool flag = false;
    std::shared_ptr<IQXThemeService> service;
    if (GetThemeService(service) == QXResult::Ok)
        (void)service->GetThemeBool(key, flag); // the preset stands for a missing key
    return flag;
}

int GetThemeInteger(const wchar_t* key) {
    int value = 0;
    std::shared_ptr<IQXThemeService> service;
    if (GetThemeService(service) == QXResult::Ok)
        (void)service->GetThemeInt(key, value); // the preset stands for a missing key
    return value;
}

std::uint32_t GetThemeColor(const wchar_t* key) {
    Channels c = ThemeChannels(key);
    return c.red << 16 | c.green << 8 | c.blue;
}

std::uint32_t GetThemeColorRef(const wchar_t* key) {
    Channels c = ThemeChannels(key);
    return c.blue << 16 | c.green << 8 | c.red;
}

bool IsTouchUIEnabled() {
    bool flag = false;
    std::shared_ptr<IQXThemeService> service;
    if (GetThemeService(service) == QXResult::Ok)
        (void)service->IsTouchUIEnabled(flag); // the preset stands for a missing key
    return flag;
}
