/*
 * Forwards four named actions to the theme service: each Execute hands its argument text to one
 * service call through CallService and returns that call's result.
 */
#include "framework/view/QXThemeActions.h"

#include "framework/core/QXServiceManager.h"
#include "framework/view/IQXThemeService.h"

QXResult QXActionSetTheme::Execute(const std::wstring& arguments) {
    return CallService<IQXThemeService>(
        [&](IQXThemeService& theme) { return theme.SetTheme(arguments.c_str()); });
}

QXResult QXActionSetThemeColorSetting::Execute(const std::wstring& arguments) {
    return CallService<IQXThemeService>(
        [&](IQXThemeService& theme) { return theme.SetColorSetting(arguments); });
}

QXResult QXActionSetThemeColorDepthSetting::Execute(const std::wstring& arguments) {
    return CallService<IQXThemeService>(
        [&](IQXThemeService& theme) { return theme.SetColorDepthSetting(arguments); });
}

QXResult QXActionEnableTouchUI::Execute(const std::wstring& arguments) {
    std::wstring lower = arguments;
    // Folds just A to Z, whatever the locale: "TRUE" and "True" turn the touch UI on, while "
    // true" with a leading blank turns it off.
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return CallService<IQXThemeService>(
        [&](IQXThemeService& theme) { return theme.EnableTouchUI(lower == L"true"); });
}
