#pragma once

#include "app/pages/QXApplicationActions.h"

// The actions of the home page, the add-account flow and the settings:
// opening pages, picking the slideshow's filter and transition, and adding
// or removing accounts and caches. A removal returns to the home page once
// the page that asked for it has finished with its link.

class QXActionShowNewAccountView final : public QXApplicationAction {
public:
    QXActionShowNewAccountView() : QXApplicationAction(L"ShowNewAccountView") {}
    QXResult Execute(const std::wstring& arguments) override;
};

// The home page in its edit mode.
class QXActionShowEditAccountView final : public QXApplicationAction {
public:
    QXActionShowEditAccountView() : QXApplicationAction(L"ShowEditAccountView") {}
    QXResult Execute(const std::wstring& arguments) override;
};

// The whole argument text is the filter's name (empty: a random one for
// every slide). Checked when it is the current filter's name.
class QXActionSetPhotoSlideshowFilter final : public QXApplicationAction {
public:
    QXActionSetPhotoSlideshowFilter() : QXApplicationAction(L"SetPhotoSlideshowFilter") {}
    QXResult IsChecked(const std::wstring& arguments, bool& checked) override;
    QXResult Execute(const std::wstring& arguments) override;
};

// The whole argument text is the transition's name (empty: a random one for
// every slide). Checked when it is the current transition's name.
class QXActionSetPhotoSlideshowTransition final : public QXApplicationAction {
public:
    QXActionSetPhotoSlideshowTransition() : QXApplicationAction(L"SetPhotoSlideshowTransition") {}
    QXResult IsChecked(const std::wstring& arguments, bool& checked) override;
    QXResult Execute(const std::wstring& arguments) override;
};

// Enabled while no settings page is anywhere on the view stack.
class QXActionShowSettingView final : public QXApplicationAction {
public:
    QXActionShowSettingView() : QXApplicationAction(L"ShowSettingView") {}
    QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override;
    QXResult Execute(const std::wstring& arguments) override;
};

// "All", or site|account: refreshes the profile and clears the cache.
// InvalidArgument for another field count.
class QXActionRemovePhotoCache final : public QXApplicationAction {
public:
    QXActionRemovePhotoCache() : QXApplicationAction(L"RemovePhotoCache") {}
    QXResult Execute(const std::wstring& arguments) override;
};

// site|person|own account: follows another person's public photos through
// the user's own account on the site. On failure the site's message is
// shown to the user and the answer is False.
class QXActionCreatePhotoAccountOthers final : public QXApplicationAction {
public:
    QXActionCreatePhotoAccountOthers() : QXApplicationAction(L"CreatePhotoAccountOthers") {}
    QXResult Execute(const std::wstring& arguments) override;
};

// site|account: removes the account with its cache and the accounts of
// other people that depend on it. InvalidArgument for another field count.
class QXActionRemovePhotoAccount final : public QXApplicationAction {
public:
    QXActionRemovePhotoAccount() : QXApplicationAction(L"RemovePhotoAccount") {}
    QXResult Execute(const std::wstring& arguments) override;
};
