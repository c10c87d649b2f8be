/*
 * Implements the photo sites a user can add accounts from: web services signed in to through
 * OAuth, and folders on the local disk. A web site is mostly a row of traits given to a shared
 * base, whose methods branch on the account kind and call the reader or maker held in the row; the
 * site classes add the token handler and the album loader. Adding a web account hands a handler to
 * the OAuth service, while adding a folder runs a picker and then fills, registers and saves the
 * account here. The picker and its notice live in process-wide slots behind one mutex.
 * CreatePhotoSites builds the list of sites.
 */
#include "app/accounts/QXPhotoSites.h"

#include "app/accounts/QXPhotoAccount.h"
#include "app/accounts/QXPhotoAccountOAuth.h"
#include "app/accounts/QXPhotoAccountOthers.h"
#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSiteOthers.h"
#include "app/accounts/QXSyncFolderSites.h"
#include "app/accounts/QXTokenHandlers.h"
#include "app/album/QXLocalPaths.h"
#include "app/album/QXPhotoAlbumDataLoader500px.h"
#include "app/album/QXPhotoAlbumDataLoaderDropbox.h"
#include "app/album/QXPhotoAlbumDataLoaderFacebook.h"
#include "app/album/QXPhotoAlbumDataLoaderFlickr.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPhotoAlbumDataLoaderMixi.h"
#include "app/album/QXPhotoAlbumDataLoaderOneDrive.h"
#include "app/album/QXPhotoAlbumDataLoaderPicasa.h"
#include "app/album/QXPhotoAlbumDataLoaderTumblr.h"
#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXIdentifiers.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"
#include "platform/FolderChooser.h"
#include "platform/MessageBox.h"

#include <filesystem>

#include <mutex>

namespace {

QXResult LocalisedText(const wchar_t* key, std::wstring& text) {
    text = GetLocalizedString(key);
    return QXResult::Ok;
}

QXResult SetFlag(bool value, bool& out) {
    out = value;
    return QXResult::Ok;
}

// Guards both ChooserSlot and NoticeSlot. A function-local static is built on first use, so a call
// made during static initialisation still finds a constructed mutex.
std::mutex& ChooserLock() {
    static std::mutex lock;
    return lock;
}

// Read or assign the slot only with ChooserLock held. An empty function means that ChooseFolder
// falls back to DesktopChooser.
QXPhotoSiteFolder::Chooser& ChooserSlot() {
    static QXPhotoSiteFolder::Chooser chooser;
    return chooser;
}

// The dialog speaks UTF-8 and LQXPath is built from wide text, hence the conversion. A path that
// can't be converted gives false, just like a cancelled dialog, and `chosen` is then left as it
// was.
bool DesktopChooser(const LQXPath& start, LQXPath& chosen) {
    std::string path;
    std::wstring text;
    if (!ChooseFolderPath(start.GetPath().native(), path) || !UTF8ToWideString(path, text))
        return false;
    chosen = LQXPath(text);
    return true;
}

// Same rule as ChooserSlot: hold ChooserLock, and an empty function selects DesktopNotice.
QXPhotoSiteFolder::Notice& NoticeSlot() {
    static QXPhotoSiteFolder::Notice notice;
    return notice;
}

// The title is the folder site's display name. If either text fails to convert, no box is shown
// and the caller isn't told.
void DesktopNotice(const std::wstring& text) {
    std::string utf8, title;
    if (WideStringToUTF8(text, utf8) &&
        WideStringToUTF8(GetLocalizedString(L"string.QXPhotoSiteFolder.000000"), title))
        ShowErrorMessage(utf8, title);
}

// The nearest folder that exists at or above `path`; `fallback` when none.
LQXPath NearestFolder(const LQXPath& path, const LQXPath& fallback) {
    // For /pics/a/b.jpg, where only /pics/a is a folder, the first turn rejects the file and the
    // second returns /pics/a. The root itself is never tested, so a path with nothing but the root
    // above it gives `fallback`; a relative path ends the loop when its parent becomes empty. The
    // error_code overload keeps an unreadable path from throwing: it just counts as no folder.
    std::filesystem::path at = path.GetPath();
    std::error_code error;
    while (!at.empty() && at != at.root_path()) {
        std::wstring text;
        if (std::filesystem::is_directory(at, error) && UTF8ToWideString(at.native(), text))
            return LQXPath(text);
        at = at.parent_path();
    }
    return fallback;
}

} // namespace

QXResult QXPhotoSiteWeb::GetUniqueName(std::wstring& name) {
    name = m_traits.uniqueName;
    return QXResult::Ok;
}

QXResult QXPhotoSiteWeb::GetDisplayName(std::wstring& name) {
    return LocalisedText(m_traits.displayNameKey, name);
}

QXResult QXPhotoSiteWeb::GetCategory(std::int32_t& category) {
    category = static_cast<std::int32_t>(m_traits.category);
    return QXResult::Ok;
}

// Only builds the object that matches the account kind. Naming it, registering it with the photo
// service and saving it are left to the caller.
QXResult QXPhotoSiteWeb::CreateAccount(std::shared_ptr<IQXPhotoAccount>& account) {
    switch (m_traits.accountKind) {
    case QXAccountKind::OAuth10:
        account = std::make_shared<QXPhotoAccountOAuth10>();
        break;
    case QXAccountKind::OAuth20:
        account = std::make_shared<QXPhotoAccountOAuth20>();
        break;
    case QXAccountKind::Facebook:
        account = std::make_shared<QXPhotoAccountFacebook>();
        break;
    }
    return account ? QXResult::Ok : QXResult::Failed;
}

QXResult QXPhotoSiteWeb::StartAddAccount(std::shared_ptr<IQXBrowser> browser) {
    if (m_traits.accountKind == QXAccountKind::OAuth10) {
        std::shared_ptr<IQXOAuth10Service> service;
        const QXResult found = GetOAuth10Service(service);
        if (found != QXResult::Ok || !service)
            return QXResult::NotAvailable;
        return service->StartAuthorization(m_traits.uniqueName, std::move(browser), MakeOAuth10Handler());
    }
    std::shared_ptr<IQXOAuth20Service> service;
    const QXResult found = GetOAuth20Service(service);
    if (found != QXResult::Ok || !service)
        return QXResult::NotAvailable;
    return service->StartAuthorization(m_traits.uniqueName, std::move(browser), MakeOAuth20Handler());
}

// Tells the user's own account from another kind by its dynamic type. On an OAuth 2.0 site the
// second cast turns away others accounts, so that they don't reach the reader meant for the
// signed-in user.
bool QXPhotoSiteWeb::IsOwnAccount(IQXPhotoAccount& account) const {
    switch (m_traits.accountKind) {
    case QXAccountKind::OAuth10:
        return dynamic_cast<QXPhotoAccountOAuth10*>(&account) != nullptr;
    case QXAccountKind::OAuth20:
        return dynamic_cast<QXPhotoAccountOAuth20*>(&account) != nullptr &&
               dynamic_cast<QXPhotoAccountOAuth20Others*>(&account) == nullptr;
    case QXAccountKind::Facebook:
        return dynamic_cast<QXPhotoAccountFacebook*>(&account) != nullptr;
    }
    return false;
}

QXResult QXPhotoSiteWeb::UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount> account) {
    if (!account)
        return QXResult::False;
    // Others accounts must be handled before the IsOwnAccount test, which rejects them on an OAuth
    // 2.0 site. The others site only fills in the account; saving it is done here, and only after
    // a successful update.
    if (m_traits.makeOthersSite && dynamic_cast<QXPhotoAccountOAuth20Others*>(account.get())) {
        std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
        if (CreateOthersSite(others) != QXResult::Ok || !others ||
            others->UpdateAccount(account) != QXResult::Ok)
            return QXResult::False;
        return account->Save();
    }
    // A site without a reader answers False and saves nothing, which is why Tumblr, whose row has
    // none, overrides this method.
    if (!IsOwnAccount(*account) || !m_traits.readProfile)
        return QXResult::False;
    // Facebook saves whatever the read gave.
    if (m_traits.readProfile(account) != QXResult::Ok && m_traits.accountKind != QXAccountKind::Facebook)
        return QXResult::False;
    return account->Save();
}

QXResult QXPhotoSiteWeb::AllowsMultipleAccounts(bool& allows) {
    return SetFlag(m_traits.allowsMultipleAccounts, allows);
}

QXResult QXPhotoSiteWeb::CanChangeAutoFilterOrder(bool& can) {
    return SetFlag(m_traits.canChangeAutoFilterOrder, can);
}

// Ok with an empty `site` means that the service has no others accounts, so callers must test the
// pointer as well as the result, as UpdateAccountProfile does.
QXResult QXPhotoSiteWeb::CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) {
    site.reset();
    if (!m_traits.makeOthersSite)
        return QXResult::Ok;
    // weak_from_this needs the site to be owned by a shared_ptr, otherwise the others site
    // receives an expired pointer. Being weak, the pointer doesn't keep the site alive.
    site = m_traits.makeOthersSite(weak_from_this());
    return site ? QXResult::Ok : QXResult::Failed;
}

// `loader` is assigned only on success; with NotImplemented the caller's pointer keeps its old
// value.
QXResult QXPhotoSiteWeb::CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) {
    std::shared_ptr<IQXPhotoAlbumDataLoader> made = MakeAlbumDataLoader();
    if (!made)
        return QXResult::NotImplemented;
    loader = std::move(made);
    return QXResult::Ok;
}

// Turns a constructor into a plain function, because a constructor's address can't be taken and
// the traits row needs something callable. Each instantiation fits the same slot, as the result is
// converted to the common interface.
template <typename Others>
std::shared_ptr<IQXPhotoSiteOthersAccountDetail> MakeOthers(std::weak_ptr<IQXPhotoSite> site) {
    return std::make_shared<Others>(std::move(site));
}

using Kind = QXAccountKind;
using Category = PhotoSiteCategory;

// The row is positional: unique name, display name key, category, account kind, two flags, maker
// of the others site, profile reader. Null for the maker means no others accounts. Swapping the
// two flags would still compile, so keep to the order of the traits' members.
QXPhotoSite500px::QXPhotoSite500px()
    : QXPhotoSiteWeb({L"500px", L"string.QXPhotoSite500px.000000", Category::Sns, Kind::OAuth10, true, true,
                      nullptr, FetchProfile500px}) {}
QXPhotoSiteDropbox::QXPhotoSiteDropbox()
    : QXPhotoSiteWeb({L"Dropbox", L"string.QXPhotoSiteDropbox.000000", Category::Cloud, Kind::OAuth20, true,
                      true, nullptr, FetchProfileDropbox}) {}
// Both flags are false here: Facebook takes a single account and its auto filter order can't be
// changed.
QXPhotoSiteFacebook::QXPhotoSiteFacebook()
    : QXPhotoSiteWeb({L"Facebook", L"string.QXPhotoSiteFacebook.000000", Category::Sns, Kind::Facebook, false,
                      false, MakeOthers<QXPhotoSiteOthersFacebook>, FetchProfileFacebook}) {}
QXPhotoSiteFlickr::QXPhotoSiteFlickr()
    : QXPhotoSiteWeb({L"Flickr", L"string.QXPhotoSiteFlickr.000000", Category::Sns, Kind::OAuth10, true,
                      false, nullptr, FetchProfileFlickr}) {}
QXPhotoSiteMixi::QXPhotoSiteMixi()
    : QXPhotoSiteWeb({L"Mixi", L"string.QXPhotoSiteMixi.000000", Category::Sns, Kind::OAuth20, true, false,
                      MakeOthers<QXPhotoSiteOthersMixi>, FetchProfileMixi}) {}
QXPhotoSiteOneDrive::QXPhotoSiteOneDrive()
    : QXPhotoSiteWeb({L"OneDrive", L"string.QXPhotoSiteOneDrive.000000", Category::Cloud, Kind::OAuth20, true,
                      true, nullptr, FetchProfileOneDrive}) {}
QXPhotoSitePicasa::QXPhotoSitePicasa()
    : QXPhotoSiteWeb({L"Picasa", L"string.QXPhotoSitePicasa.000000", Category::Sns, Kind::OAuth20, true, true,
                      MakeOthers<QXPhotoSiteOthersPicasa>, FetchProfilePicasa}) {}
// The reader is null on purpose: Tumblr's profile is read by its own UpdateAccountProfile below.
QXPhotoSiteTumblr::QXPhotoSiteTumblr()
    : QXPhotoSiteWeb({L"Tumblr", L"string.QXPhotoSiteTumblr.000000", Category::Sns, Kind::OAuth10, true,
                      false, nullptr, nullptr}) {}

// From here on, each site supplies its handler and loader. Every call makes a new object, so two
// sign-ins or two album loads share no handler or loader.
std::shared_ptr<IQXGetOAuth10TokeHandler> QXPhotoSite500px::MakeOAuth10Handler() {
    return std::make_shared<QXGetOAuthTokenHandler500px>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSite500px::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoader500px>();
}
std::shared_ptr<IQXGetOAuth20TokeHandler> QXPhotoSiteDropbox::MakeOAuth20Handler() {
    return std::make_shared<QXGetOAuthTokenHandlerDropbox>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSiteDropbox::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoaderDropbox>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSiteFacebook::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoaderFacebook>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSiteMixi::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoaderMixi>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSiteOneDrive::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoaderOneDrive>();
}
std::shared_ptr<IQXGetOAuth20TokeHandler> QXPhotoSiteFacebook::MakeOAuth20Handler() {
    return std::make_shared<QXGetOAuthTokenHandlerFacebook>();
}
std::shared_ptr<IQXGetOAuth10TokeHandler> QXPhotoSiteFlickr::MakeOAuth10Handler() {
    return std::make_shared<QXGetOAuthTokenHandlerFlickr>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSiteFlickr::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoaderFlickr>();
}
std::shared_ptr<IQXGetOAuth20TokeHandler> QXPhotoSiteMixi::MakeOAuth20Handler() {
    return std::make_shared<QXGetOAuthTokenHandlerMixi>();
}
std::shared_ptr<IQXGetOAuth20TokeHandler> QXPhotoSiteOneDrive::MakeOAuth20Handler() {
    return std::make_shared<QXGetOAuthTokenHandlerOneDrive>();
}
std::shared_ptr<IQXGetOAuth20TokeHandler> QXPhotoSitePicasa::MakeOAuth20Handler() {
    return std::make_shared<QXGetOAuthTokenHandlerPicasa>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSitePicasa::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoaderPicasa>();
}
std::shared_ptr<IQXGetOAuth10TokeHandler> QXPhotoSiteTumblr::MakeOAuth10Handler() {
    return std::make_shared<QXGetOAuthTokenHandlerTumblr>();
}
std::shared_ptr<IQXPhotoAlbumDataLoader> QXPhotoSiteTumblr::MakeAlbumDataLoader() {
    return std::make_shared<QXPhotoAlbumDataLoaderTumblr>();
}

// Takes the place of the base method and calls the token handler's FetchProfile directly. It has
// no branch for others accounts, which this site doesn't offer. A failed read returns before Save,
// so what was stored earlier isn't overwritten.
QXResult QXPhotoSiteTumblr::UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount> account) {
    if (!account || !IsOwnAccount(*account))
        return QXResult::False;
    QXGetOAuthTokenHandlerTumblr reader;
    if (reader.FetchProfile(account) != QXResult::Ok)
        return QXResult::False;
    return account->Save();
}

// A folder needs no sign-in, so the plain account class is enough, without the token handling of
// the OAuth kinds.
QXResult QXPhotoSiteFolderBase::CreateAccount(std::shared_ptr<IQXPhotoAccount>& account) {
    account = std::make_shared<QXPhotoAccount>();
    return account ? QXResult::Ok : QXResult::Failed;
}

// The browser is ignored, since the picker does the work. Both a cancelled picker and a successful
// add give Ok; only a failure in AddFolderAccount is reported.
QXResult QXPhotoSiteFolderBase::StartAddAccount(std::shared_ptr<IQXBrowser>) {
    LQXPath folder;
    // Nothing picked: nothing added.
    const QXResult result = ChooseFolder(folder) == QXResult::Ok ? AddFolderAccount(folder) : QXResult::Ok;
    (void)ExecuteActionAsync(L"ReturnRootView"); // without an action service there is no page to return to
    // The return to the root view is requested whether the add succeeded, failed or was cancelled,
    // and it doesn't change the result.
    return result;
}

// Fills every field first, then registers, then saves. An account that the service turns down is
// therefore not saved here.
QXResult QXPhotoSiteFolderBase::AddFolderAccount(const LQXPath& folder) {
    std::shared_ptr<IQXPhotoAccount> account;
    if (CreateAccount(account) != QXResult::Ok || !account)
        return QXResult::Failed;
    std::wstring site, text, name, display;
    (void)GetUniqueName(site);                      // always Ok
    (void)account->SetPhotoSiteUniqueName(site);    // storing a field always succeeds
    (void)folder.GetString(text);                   // POSIX paths already use '/'
    (void)account->SetData(kQXRootFolderKey, text); // as above
    (void)account->SetLinkURL(text);                // as above
    // From here `result` carries the first failure and each later step is skipped. The names come
    // from the concrete site, so a derived site can choose its own rule for them.
    QXResult result = GetAccountUniqueName(text, name);
    if (result == QXResult::Ok)
        result = account->SetUniqueName(name);
    if (result == QXResult::Ok)
        result = GetAccountDisplayName(text, display);
    if (result == QXResult::Ok)
        result = account->SetDisplayName(display);
    if (result != QXResult::Ok)
        return result;
    // The picture is optional: if any link of this chain fails, the account goes on without this
    // thumbnail and `result` stays Ok.
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath picture;
    std::wstring url;
    auto own = std::dynamic_pointer_cast<QXPhotoAccount>(account);
    if (own && GetDirectoryService(directories) == QXResult::Ok && directories &&
        directories->GetDirectory(kQXDirTemplates, picture, false) == QXResult::Ok &&
        picture.Append(L"Glimmerbox/views/PhotoAlbum/img/Folder.png") && picture.GetFileURL(url))
        own->SetThumbnailURL(url);
    // A lookup that says Ok but gives no service counts as Failed, so the account is never
    // reported as added without being registered.
    std::shared_ptr<IQXPhotoService> service;
    result = GetPhotoService(service);
    if (result == QXResult::Ok)
        result = service ? service->AddAccount(account) : QXResult::Failed;
    if (result == QXResult::Ok)
        result = account->Save();
    return result;
}

// There is no remote profile to read, so this succeeds without touching or saving the account.
QXResult QXPhotoSiteFolderBase::UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount>) {
    return QXResult::Ok;
}
QXResult QXPhotoSiteFolderBase::AllowsMultipleAccounts(bool& allows) {
    return SetFlag(true, allows);
}
QXResult QXPhotoSiteFolderBase::CanChangeAutoFilterOrder(bool& can) {
    return SetFlag(true, can);
}

// Ok with an empty pointer, the same answer as a web site without others accounts.
QXResult QXPhotoSiteFolderBase::CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) {
    site.reset();
    return QXResult::Ok;
}

QXResult QXPhotoSiteFolderBase::CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) {
    loader = std::make_shared<QXPhotoAlbumDataLoaderFolder>();
    return loader ? QXResult::Ok : QXResult::Failed;
}

// An empty function brings the desktop dialog back. A ChooseFolder already running keeps the
// chooser it copied at its start.
void QXPhotoSiteFolder::SetChooser(Chooser chooser) {
    std::lock_guard guard(ChooserLock());
    ChooserSlot() = std::move(chooser);
}

QXResult QXPhotoSiteFolder::GetUniqueName(std::wstring& name) {
    name = L"Folder";
    return QXResult::Ok;
}

QXResult QXPhotoSiteFolder::GetDisplayName(std::wstring& name) {
    return LocalisedText(L"string.QXPhotoSiteFolder.000000", name);
}

QXResult QXPhotoSiteFolder::GetCategory(std::int32_t& category) {
    category = static_cast<std::int32_t>(PhotoSiteCategory::Local);
    return QXResult::Ok;
}

// The chooser is copied under the lock and called after the lock is released. A dialog can stay
// open for long, and a chooser that called SetChooser while this thread held the non-recursive
// mutex would deadlock.
QXResult QXPhotoSiteFolder::ChooseFolder(LQXPath& folder) {
    Chooser chooser;
    {
        std::lock_guard guard(ChooserLock());
        chooser = ChooserSlot();
    }
    if (!chooser)
        chooser = DesktopChooser;
    std::wstring startText;
    LQXPath start;
    // If the pictures folder can't be converted, `start` stays a default path and the picker is
    // still shown.
    if (UTF8ToWideString(GetPicturesFolder(), startText))
        start = LQXPath(startText);
    // A confirmed path that is no folder is told and the picker asks again,
    // near where the user was, until a folder is picked or the user cancels.
    for (;;) {
        // Declared inside the loop so that a rejected path from the last turn can't be taken for a
        // new choice.
        LQXPath chosen;
        if (!chooser(start, chosen))
            return QXResult::False;
        // Allowed on the UI thread: the chooser's dialog lists the folders
        // here itself, and the one the person has just picked in it is
        // looked at once (and its parents when it is no folder).
        QXAllowUiThreadFileAccess pickedByThePerson;
        if (chosen.IsDirectory()) {
            folder = chosen;
            return QXResult::Ok;
        }
        // Read again on each turn, unlike the chooser, so a notice set while the picker was open
        // is used. It is copied out so that it also runs without the lock.
        Notice notice;
        {
            std::lock_guard guard(ChooserLock());
            notice = NoticeSlot();
        }
        (notice ? notice : DesktopNotice)(GetLocalizedString(L"string.QXWinMFCPhotoSiteFolder.000000"));
        // Picking /pics/a.jpg reopens the picker at /pics. If no folder is found above the choice,
        // the previous start is kept.
        start = NearestFolder(chosen, start);
    }
}

void QXPhotoSiteFolder::SetNotice(Notice notice) {
    std::lock_guard guard(ChooserLock());
    NoticeSlot() = std::move(notice);
}

// The folder is ignored and a new UUID is made, so adding the same folder twice gives two accounts
// with different names.
QXResult QXPhotoSiteFolder::GetAccountUniqueName(const std::wstring&, std::wstring& name) {
    return CreateUUIDString(name) ? QXResult::Ok : QXResult::Failed;
}

// The full path is shown, which tells apart two folders that have the same last name.
QXResult QXPhotoSiteFolder::GetAccountDisplayName(const std::wstring& folder, std::wstring& name) {
    name = folder;
    return QXResult::Ok;
}

// Replaces whatever `sites` held. Every site is made by make_shared, which the web sites need for
// weak_from_this in CreateOthersSite; a new site must be added here to appear in the list.
QXResult CreatePhotoSites(QXPhotoService::SiteList& sites) {
    sites = {std::make_shared<QXPhotoSitePicasa>(),
             std::make_shared<QXPhotoSiteFacebook>(),
             std::make_shared<QXPhotoSiteFlickr>(),
             std::make_shared<QXPhotoSiteTumblr>(),
             std::make_shared<QXPhotoSite500px>(),
             std::make_shared<QXPhotoSiteMixi>(),
             std::make_shared<QXPhotoSiteOneDrive>(),
             std::make_shared<QXPhotoSiteDropbox>(),
             std::make_shared<QXPhotoSiteFolder>(),
             std::make_shared<QXWinMFCPhotoSiteGoogleDrive>(),
             std::make_shared<QXWinMFCPhotoSiteiCloudPhotos>()};
    return QXResult::Ok;
}
