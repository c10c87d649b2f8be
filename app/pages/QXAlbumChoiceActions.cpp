/*
 * Turns an action's argument text into a stored album preference, or into a zoom step on the page
 * on top of the view stack. A choice is parsed, held against its upper bound and compared with
 * what its reader gives; a different one is written before the page reloads. Where the site
 * decides, the check mark also depends on the enabled test, which goes from page to account to
 * site. The page and the preference are looked up afresh on each call.
 */
#include "app/pages/QXAlbumChoiceActions.h"

#include "app/album/IQXPhotoAlbumView.h"
#include "app/pages/IQXPhotoAlbumAccountView.h"
#include "app/pages/QXActiveView.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/view/IQXRefreshable.h"

namespace {

// The choice named by the argument text: a decimal number, any other text
// 0. False when it lies outside 0..upper (a negative number included).
bool ReadArgumentChoice(const std::wstring& arguments, std::uint32_t upper, std::uint32_t& choice) {
    std::int32_t value = 0;
    // Set to 0 again so that the result does not depend on what a failed parse leaves in value.
    if (!ParseDecimalInt32(arguments, value))
        value = 0;
    // The cast lets one comparison refuse both ends: with upper 3, "2" passes, "4" fails, and "-1"
    // becomes 4294967295 and fails too.
    choice = static_cast<std::uint32_t>(value);
    return choice <= upper;
}

} // namespace

std::uint32_t ReadAlbumChoice(const QXAlbumChoice& choice) {
    std::uint32_t value = 0;
    choice.read(value);
    return value;
}

QXResult QXAlbumChoiceAction::IsChecked(const std::wstring& arguments, bool& checked) {
    checked = false;
    std::uint32_t choice = 0;
    if (!ReadArgumentChoice(arguments, m_choice.upper, choice))
        return QXResult::False;
    if (ReadAlbumChoice(m_choice) != choice)
        return QXResult::Ok;
    if (!m_siteDecides) {
        checked = true;
        return QXResult::Ok;
    }
    // Starts false because the result code is dropped: with no album page on top the choice reads
    // as unchecked, and the answer is still Ok.
    bool enabled = false;
    // A disabled choice shows no check mark, whatever the reason.
    (void)IsEnabled(arguments, enabled);
    checked = enabled;
    return QXResult::Ok;
}

QXResult QXAlbumChoiceAction::IsEnabled(const std::wstring& arguments, bool& enabled) {
    if (!m_siteDecides)
        return QXApplicationAction::IsEnabled(arguments, enabled);
    enabled = false;
    auto page = GetActiveViewAs<IQXPhotoAlbumAccountView>();
    std::shared_ptr<IQXPhotoAccount> account;
    std::shared_ptr<IQXPhotoSite> site;
    // Each test guards the next call, so the order matters; enabled stays false on this way out.
    if (!page || page->GetShownAccount(account) != QXResult::Ok || !account ||
        account->GetPhotoSite(site) != QXResult::Ok || !site)
        return QXResult::False;
    return site->CanChangeAutoFilterOrder(enabled);
}

QXResult QXAlbumChoiceAction::Execute(const std::wstring& arguments) {
    std::uint32_t choice = 0;
    if (!ReadArgumentChoice(arguments, m_choice.upper, choice) || ReadAlbumChoice(m_choice) == choice)
        return QXResult::False;
    // A refused write still reloads the page, which then shows what is stored.
    (void)SetPreferenceInteger(m_choice.key, static_cast<std::int32_t>(choice));
    auto page = GetActiveViewAs<IQXPhotoAlbumAccountView>();
    // An empty page casts to an empty pointer, so the one test below covers both no page and a
    // page that cannot refresh.
    auto refreshable = std::dynamic_pointer_cast<IQXRefreshable>(page);
    if (!refreshable)
        return QXResult::False;
    (void)refreshable->Refresh(L"Reload"); // the page reports its own trouble
    return QXResult::Ok;
}

QXResult QXActionPhotoAlbumResizeThumbnail::IsEnabled(const std::wstring& arguments, bool& enabled) {
    // Cleared first, so a missing page or an argument other than the two zoom words leaves the
    // action disabled.
    enabled = false;
    auto page = GetActiveViewAs<IQXPhotoAlbumView>();
    if (!page)
        return QXResult::False;
    if (arguments == L"ZoomIn")
        return page->CanZoomIn(enabled);
    if (arguments == L"ZoomOut")
        return page->CanZoomOut(enabled);
    return QXResult::False;
}

QXResult QXActionPhotoAlbumResizeThumbnail::Execute(const std::wstring& arguments) {
    auto page = GetActiveViewAs<IQXPhotoAlbumView>();
    if (!page)
        return QXResult::False;
    if (arguments == L"ZoomIn")
        return page->ZoomIn();
    if (arguments == L"ZoomOut")
        return page->ZoomOut();
    return QXResult::False;
}
