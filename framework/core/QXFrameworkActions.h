#pragma once

#include "framework/core/IQXAction.h"

#include <string>

// The framework's own actions that need nothing above the core: the empty
// action, the three preference writes a page can make, the popup menu and
// the full-screen toggle. The view layer adds the ones that move between
// views, change the theme or show the application bar (QXViewActions.h).
// Each holds no data and runs on the UI thread.

// Does nothing; never enabled, so a toolbar shows it greyed out.
class QXActionNoAction final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"NoAction";
    QXActionNoAction() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;
};

// WritePreferenceBoolean(key|true) or (key|false), case-sensitive.
// InvalidArgument, writing nothing, for another number of fields or another
// value; otherwise the result of the preference write.
class QXActionWritePreferenceBoolean final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"WritePreferenceBoolean";
    QXActionWritePreferenceBoolean() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// WritePreferenceInteger(key|value), the value a decimal 32-bit integer
// with an optional sign. InvalidArgument, writing nothing, for another
// number of fields or a value that is not such a number.
class QXActionWritePreferenceInteger final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"WritePreferenceInteger";
    QXActionWritePreferenceInteger() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// WritePreferenceString(key|value). InvalidArgument, writing nothing, for
// another number of fields (so the value cannot hold a '|').
class QXActionWritePreferenceString final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"WritePreferenceString";
    QXActionWritePreferenceString() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// ShowMenu(menu name): the menu service's popup menu with its bottom-right
// corner at the mouse cursor, clear of the control that started the action
// (ToolbarButtonAnchorRect) when there is one. Ok whatever became of the menu,
// also without a menu service.
class QXActionShowMenu final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"ShowMenu";
    QXActionShowMenu() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// Toggles the main window's full-screen mode; the arguments are ignored.
// Its toolbar icon sits with the application's, so its owner is the
// application's. NotAvailable without an application client.
class QXActionSetFullScreen final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"SetFullScreen";
    QXActionSetFullScreen() : QXAction(kName, L"Glimmerbox") {}
    QXResult Execute(const std::wstring& arguments) override;
};
