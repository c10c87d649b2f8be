#pragma once

#include "framework/core/IQXAction.h"

#include <string>

// The framework's actions over the theme service. Each holds no data, runs
// on the UI thread, gives the theme service's result and NotAvailable
// without one.

// SetTheme(theme folder name).
class QXActionSetTheme final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"SetTheme";
    QXActionSetTheme() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// SetThemeColorSetting(hue name).
class QXActionSetThemeColorSetting final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"SetThemeColorSetting";
    QXActionSetThemeColorSetting() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// SetThemeColorDepthSetting(depth as text).
class QXActionSetThemeColorDepthSetting final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"SetThemeColorDepthSetting";
    QXActionSetThemeColorDepthSetting() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// EnableTouchUI(true) in any case of its letters turns the touch UI on;
// any other text turns it off.
class QXActionEnableTouchUI final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"EnableTouchUI";
    QXActionEnableTouchUI() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};
