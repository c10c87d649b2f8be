#include "app/pages/QXAccountActions.h"

#include "app/accounts/QXCacheRemovalThread.h"
#include "app/pages/QXDesktopHandOff.h"
#include "app/pages/QXNewAccountOthersView.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"
#include "app/slideshow/IQXPhotoSlideshowFilterService.h"
#include "app/slideshow/IQXPhotoSlideshowTransitionService.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXActionFields.h"
#include "framework/view/IQXView.h"
#include "framework/view/IQXViewService.h"

#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kReturnRootView = L"ReturnRootView";

// The site and account of a "site|account" argument; false for another
// field count.
bool SiteAndAccount(const std::wstring& arguments, std::wstring& site, std::wstring& account) {
    std::vector<std::wstring> fields = SplitActionFields(arguments);
    if (fields.size() != 2)
        return false;
    site = std::move(fields[0]);
    account = std::move(fields[1]);
    return true;
}

// Back to the home page once the running action and the page's link
// handling have finished.
QXResult QueueReturnToRoot() {
    return ExecuteActionAsync(kReturnRootView);
}

} // namespace

QXResult QXActionShowNewAccountView::Execute(const std::wstring&) {
    (void)ExecuteAction(L"ShowView(NewAccount)"); // the view service reports its own failures
    return QXResult::Ok;
}

QXResult QXActionShowEditAccountView::Execute(const std::wstring&) {
    (void)ExecuteAction(L"ShowView(Home|Edit)"); // the view service reports its own failures
    return QXResult::Ok;
}

QXResult QXActionSetPhotoSlideshowFilter::Execute(const std::wstring& arguments) {
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    if (QXResult found = GetPhotoSlideshowFilterService(filters); found != QXResult::Ok)
        return found;
    return filters->SetCurrentFilterName(arguments);
}

QXResult QXActionSetPhotoSlideshowFilter::IsChecked(const std::wstring& arguments, bool& checked) {
    checked = false;
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    if (QXResult found = GetPhotoSlideshowFilterService(filters); found != QXResult::Ok)
        return found;
    std::wstring current;
    // An absent name reads as empty: the random choice.
    (void)filters->GetCurrentFilterName(current);
    checked = current == arguments;
    return QXResult::Ok;
}

QXResult QXActionSetPhotoSlideshowTransition::IsChecked(const std::wstring& arguments, bool& checked) {
    checked = false;
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    if (QXResult found = GetPhotoSlideshowTransitionService(transitions); found != QXResult::Ok)
        return found;
    std::wstring current;
    // As above.
    (void)transitions->GetCurrentTransitionName(current);
    checked = current == arguments;
    return QXResult::Ok;
}

QXResult QXActionSetPhotoSlideshowTransition::Execute(const std::wstring& arguments) {
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    if (QXResult found = GetPhotoSlideshowTransitionService(transitions); found != QXResult::Ok)
        return found;
    return transitions->SetCurrentTransitionName(arguments);
}

QXResult QXActionShowSettingView::IsEnabled(const std::wstring&, bool& enabled) {
    enabled = true;
    std::shared_ptr<IQXViewService> views;
    std::shared_ptr<IQXView> setting;
    if (GetViewService(views) == QXResult::Ok)
        (void)views->FindView(L"Setting", setting); // always Ok; empty when none is stacked
    enabled = !setting;
    return QXResult::Ok;
}

QXResult QXActionShowSettingView::Execute(const std::wstring&) {
    return ExecuteAction(L"ShowView(Setting)");
}

QXResult QXActionRemovePhotoCache::Execute(const std::wstring& arguments) {
    std::shared_ptr<IQXPhotoService> photos;
    if (QXResult found = GetPhotoService(photos); found != QXResult::Ok)
        return found;
    std::wstring site, account;
    const bool all = arguments == L"All";
    if (!all && !SiteAndAccount(arguments, site, account))
        return QXResult::InvalidArgument;
    std::vector<std::shared_ptr<IQXPhotoAccount>> accounts;
    if (all) {
        std::int32_t count = 0;
        (void)photos->GetAccountCount(count); // always Ok
        for (std::int32_t i = 0; i < count; ++i)
            if (std::shared_ptr<IQXPhotoAccount> each;
                photos->GetAccount(static_cast<unsigned>(i), each) == QXResult::Ok && each)
                accounts.push_back(std::move(each));
    } else if (std::shared_ptr<IQXPhotoAccount> one;
               photos->FindAccount(site, account, one) == QXResult::Ok && one) {
        accounts.push_back(std::move(one));
    }
    // The profiles are refreshed on a worker within one overall bound, so the
    // window goes on painting; each account's trouble is its own, and the
    // home page shows what is left once every cache has gone.
    if (StartRemovingCaches(accounts, kQXCacheRemovalBudget, [](QXResult) { (void)QueueReturnToRoot(); }) ==
        QXResult::Ok)
        return QXResult::Ok;
    // Without worker threads the UI thread does it, under the same bound.
    {
        QXAbortScope bounded(LookUpDeadline(kQXCacheRemovalBudget));
        if (all)
            (void)photos->RemoveAllCaches();
        else
            (void)photos->RemoveCache(site, account); // as above
    }
    (void)QueueReturnToRoot(); // registered with the framework's actions
    return QXResult::Ok;
}

QXResult QXActionCreatePhotoAccountOthers::Execute(const std::wstring& arguments) {
    std::vector<std::wstring> fields = SplitActionFields(arguments);
    if (fields.size() != 3)
        return QXResult::False;
    std::shared_ptr<IQXPhotoService> photos;
    std::shared_ptr<IQXPhotoSite> site;
    std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
    if (GetPhotoService(photos) != QXResult::Ok || photos->FindSite(fields[0], site) != QXResult::Ok ||
        !site || site->CreateOthersSite(others) != QXResult::Ok || !others)
        return QXResult::False;
    std::wstring message;
    // The person is looked up on the UI thread: bounded like the pages' look-ups.
    QXAbortScope bounded(LookUpDeadline(kQXPeopleLookUpBudget));
    if (others->AddAccount(fields[1], fields[2], message) == QXResult::Ok)
        return QueueReturnToRoot();
    ShowMessageOnDesktop(message);
    return QXResult::False;
}

QXResult QXActionRemovePhotoAccount::Execute(const std::wstring& arguments) {
    std::wstring site, account;
    if (!SiteAndAccount(arguments, site, account))
        return QXResult::InvalidArgument;
    std::shared_ptr<IQXPhotoService> photos;
    if (QXResult found = GetPhotoService(photos); found != QXResult::Ok)
        return found;
    (void)photos->RemoveAccount(site, account, true); // the home page shows what is left
    (void)QueueReturnToRoot();                        // registered with the framework's actions
    return QXResult::Ok;
}
