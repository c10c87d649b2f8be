#pragma once

#include "framework/core/IQXAction.h"

#include <string>

// The framework's actions over the theme service. Each holds no data, runs
// on the UI thread, gives the theme service's result and NotAvailable
// without one.

// SetTheme(theme folder name).
class QXActionSetTheme final : public QXAction {
public:
    QXActionSetTheme() : QXAction(L"SetTheme", kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// SetThemeColorSetting(hue name).
class QXActionSetThemeColorSetting final : public QXAction {
public:
    QXActionSetThemeColorSetting() : QXAction(L"SetThemeColorSetting", kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// SetThemeColorDepthSetting(depth as text).
class QXActionSetThemeColorDepthSetting final : public QXAction {
public:
    QXActionSetThemeColorDepthSetting() : QXAction(L"SetThemeColorDepthSetting", kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// EnableTouchUI(true) in any case of its letters turns the touch UI on;
// any other text turns it off.
class QXActionEnableTouchUI final : public QXAction {
public:
    QXActionEnableTouchUI() : QXAction(L"EnableTouchUI", kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};
