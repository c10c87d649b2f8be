#pragma once

#include "framework/core/IQXAction.h"

#include <string>

// The framework's actions over the view service and the application bar.
// Each holds no data, runs on the UI thread and gives NotAvailable when the
// service it needs is not registered (ShowApplicationBar excepted).

// ShowView(name) or ShowView(name|arguments): the text after the first '|'
// goes whole to the view's builder. The view service's result.
class QXActionShowView final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"ShowView";
    QXActionShowView() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// Back to the view below the active one. Enabled when there is one;
// NotAvailable at the root.
class QXActionPreviousView final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"PreviousView";
    QXActionPreviousView() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;
};

// Back to the root view; enabled when there is a view above it.
class QXActionReturnRootView final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"ReturnRootView";
    QXActionReturnRootView() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;
};

// RefreshView(arguments) reloads the active view, RefreshView([Name]arguments)
// the newest open view of that name, when the view implements IQXRefreshable.
// NotAvailable when there is no such view; Ok, doing nothing, for a view
// that cannot reload; otherwise the view's result.
class QXActionRefreshView final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"RefreshView";
    QXActionRefreshView() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;
};

// ReplaceActiveView(name|arguments): swaps the active view, the arguments
// split as ShowView's.
class QXActionReplaceActiveView final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"ReplaceActiveView";
    QXActionReplaceActiveView() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// ShowApplicationBar(true), (false) or anything else for a toggle; acts only
// while the main window is full screen. Always Ok.
class QXActionShowApplicationBar final : public QXAction {
public:
    static constexpr const wchar_t* kName = L"ShowApplicationBar";
    QXActionShowApplicationBar() : QXAction(kName, kFrameworkActionOwner) {}
    QXResult Execute(const std::wstring& arguments) override;
};

// The view name and the view arguments of ShowView's and ReplaceActiveView's
// argument text: split at the first '|', or all name without one.
void SplitViewArguments(const std::wstring& arguments, std::wstring& viewName, std::wstring& viewArguments);

// The view name and the refresh arguments of RefreshView's argument text:
// the text between the leftmost '[' and the rightmost ']' when at least one
// character lies between them, and the text after that ']'; otherwise an
// empty name (the active view) and the whole text.
void SplitRefreshArguments(const std::wstring& arguments, std::wstring& viewName,
                           std::wstring& refreshArguments);
