#include "framework/view/QXThemeActions.h"

#include "framework/view/IQXThemeService.h"

#include <memory>

namespace {

// The result of `call` on the registered theme service; NotAvailable without
// one.
template <typename Call> QXResult WithTheme(Call&& call) {
    std::shared_ptr<IQXThemeService> theme;
    if (GetThemeService(theme) != QXResult::Ok)
        return QXResult::NotAvailable;
    return call(*theme);
}

} // namespace

QXResult QXActionSetTheme::Execute(const std::wstring& arguments) {
    return WithTheme([&](IQXThemeService& theme) { return theme.SetTheme(arguments.c_str()); });
}

QXResult QXActionSetThemeColorSetting::Execute(const std::wstring& arguments) {
    return WithTheme([&](IQXThemeService& theme) { return theme.SetColorSetting(arguments); });
}

QXResult QXActionSetThemeColorDepthSetting::Execute(const std::wstring& arguments) {
    return WithTheme([&](IQXThemeService& theme) { return theme.SetColorDepthSetting(arguments); });
}

QXResult QXActionEnableTouchUI::Execute(const std::wstring& arguments) {
    std::wstring lower = arguments;
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return WithTheme([&](IQXThemeService& theme) { return theme.EnableTouchUI(lower == L"true"); });
}
