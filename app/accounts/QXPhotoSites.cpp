#include "app/accounts/QXPhotoSites.h"

#include "app/accounts/QXPhotoAccount.h"
#include "app/accounts/QXPhotoAccountOAuth.h"
#include "app/accounts/QXPhotoService.h"
#include "app/album/QXLocalPaths.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXIdentifiers.h"
#include "framework/core/QXUtf.h"
#include "platform/FolderChooser.h"

#include <mutex>

namespace {

QXResult LocalisedText(const wchar_t* key, std::wstring& text) {
    text.clear();
    std::shared_ptr<IQXLocaleService> locale;
    const wchar_t* found = nullptr;
    if (GetLocaleService(locale) == QXResult::Ok && locale && locale->GetString(key, found) == QXResult::Ok &&
        found)
        text = found;
    return QXResult::Ok;
}

QXResult SetFlag(bool value, bool& out) {
    out = value;
    return QXResult::Ok;
}

std::mutex& ChooserLock() {
    static std::mutex lock;
    return lock;
}

QXPhotoSiteFolder::Chooser& ChooserSlot() {
    static QXPhotoSiteFolder::Chooser chooser;
    return chooser;
}

bool DesktopChooser(const LQXPath& start, LQXPath& chosen) {
    std::string path;
    std::wstring text;
    if (!ChooseExistingFolder(start.GetPath().native(), path) || !UTF8ToWideString(path, text))
        return false;
    chosen = LQXPath(text);
    return true;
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

QXResult QXPhotoSiteWeb::StartAddAccount(std::shared_ptr<IQXBrowser>) {
    return QXResult::NotImplemented;
}

QXResult QXPhotoSiteWeb::UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount>) {
    return QXResult::NotImplemented;
}

QXResult QXPhotoSiteWeb::AllowsMultipleAccounts(bool& allows) {
    return SetFlag(m_traits.allowsMultipleAccounts, allows);
}

QXResult QXPhotoSiteWeb::CanChangeAutoFilterOrder(bool& can) {
    return SetFlag(m_traits.canChangeAutoFilterOrder, can);
}

QXResult QXPhotoSiteWeb::CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) {
    site.reset();
    return m_traits.hasOthersSite ? QXResult::NotImplemented : QXResult::Ok;
}

QXResult QXPhotoSiteWeb::CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>&) {
    return QXResult::NotImplemented;
}

using Kind = QXAccountKind;
using Category = PhotoSiteCategory;

QXPhotoSite500px::QXPhotoSite500px()
    : QXPhotoSiteWeb(
          {L"500px", L"string.QXPhotoSite500px.000000", Category::Sns, Kind::OAuth10, true, true, false}) {}
QXPhotoSiteDropbox::QXPhotoSiteDropbox()
    : QXPhotoSiteWeb({L"Dropbox", L"string.QXPhotoSiteDropbox.000000", Category::Cloud, Kind::OAuth20, true,
                      true, false}) {}
QXPhotoSiteFacebook::QXPhotoSiteFacebook()
    : QXPhotoSiteWeb({L"Facebook", L"string.QXPhotoSiteFacebook.000000", Category::Sns, Kind::Facebook, false,
                      false, true}) {}
QXPhotoSiteFlickr::QXPhotoSiteFlickr()
    : QXPhotoSiteWeb({L"Flickr", L"string.QXPhotoSiteFlickr.000000", Category::Sns, Kind::OAuth10, true,
                      false, false}) {}
QXPhotoSiteMixi::QXPhotoSiteMixi()
    : QXPhotoSiteWeb(
          {L"Mixi", L"string.QXPhotoSiteMixi.000000", Category::Sns, Kind::OAuth20, true, false, true}) {}
QXPhotoSiteOneDrive::QXPhotoSiteOneDrive()
    : QXPhotoSiteWeb({L"OneDrive", L"string.QXPhotoSiteOneDrive.000000", Category::Cloud, Kind::OAuth20, true,
                      true, false}) {}
QXPhotoSitePicasa::QXPhotoSitePicasa()
    : QXPhotoSiteWeb(
          {L"Picasa", L"string.QXPhotoSitePicasa.000000", Category::Sns, Kind::OAuth20, true, true, true}) {}
QXPhotoSiteTumblr::QXPhotoSiteTumblr()
    : QXPhotoSiteWeb({L"Tumblr", L"string.QXPhotoSiteTumblr.000000", Category::Sns, Kind::OAuth10, true,
                      false, false}) {}

QXResult QXPhotoSiteFolderBase::CreateAccount(std::shared_ptr<IQXPhotoAccount>& account) {
    account = std::make_shared<QXPhotoAccount>();
    return account ? QXResult::Ok : QXResult::Failed;
}

QXResult QXPhotoSiteFolderBase::StartAddAccount(std::shared_ptr<IQXBrowser>) {
    QXResult result = QXResult::Ok;
    LQXPath folder;
    std::shared_ptr<IQXPhotoAccount> account;
    if (ChooseFolder(folder) != QXResult::Ok) {
        result = QXResult::Ok; // nothing picked, nothing added
    } else if (CreateAccount(account) != QXResult::Ok || !account) {
        result = QXResult::Failed;
    } else {
        std::wstring site, text, name, display;
        (void)GetUniqueName(site);                      // always Ok
        (void)account->SetPhotoSiteUniqueName(site);    // storing a field always succeeds
        (void)folder.GetString(text);                   // POSIX paths already use '/'
        (void)account->SetData(kQXRootFolderKey, text); // as above
        (void)account->SetLinkURL(text);                // as above
        result = GetAccountUniqueName(text, name);
        if (result == QXResult::Ok)
            result = account->SetUniqueName(name);
        if (result == QXResult::Ok)
            result = GetAccountDisplayName(text, display);
        if (result == QXResult::Ok)
            result = account->SetDisplayName(display);
        if (result == QXResult::Ok) {
            std::shared_ptr<IQXDirectoryService> directories;
            LQXPath picture;
            std::wstring url;
            auto own = std::dynamic_pointer_cast<QXPhotoAccount>(account);
            if (own && GetDirectoryService(directories) == QXResult::Ok && directories &&
                directories->GetDirectory(kQXDirTemplates, picture, false) == QXResult::Ok &&
                picture.Append(L"Glimmerbox/views/PhotoAlbum/img/Folder.png") && picture.GetFileURL(url))
                own->SetThumbnailURL(url);
            std::shared_ptr<IQXPhotoService> service;
            result = GetPhotoService(service);
            if (result == QXResult::Ok)
                result = service ? service->AddAccount(account) : QXResult::Failed;
            if (result == QXResult::Ok)
                result = account->Save();
        }
    }
    (void)ExecuteActionAsync(L"ReturnRootView"); // without an action service there is no page to return to
    return result;
}

QXResult QXPhotoSiteFolderBase::UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount>) {
    return QXResult::Ok;
}
QXResult QXPhotoSiteFolderBase::AllowsMultipleAccounts(bool& allows) {
    return SetFlag(true, allows);
}
QXResult QXPhotoSiteFolderBase::CanChangeAutoFilterOrder(bool& can) {
    return SetFlag(true, can);
}

QXResult QXPhotoSiteFolderBase::CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) {
    site.reset();
    return QXResult::Ok;
}

QXResult QXPhotoSiteFolderBase::CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) {
    loader = std::make_shared<QXPhotoAlbumDataLoaderFolder>();
    return loader ? QXResult::Ok : QXResult::Failed;
}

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
    if (UTF8ToWideString(GetPicturesFolder(), startText))
        start = LQXPath(startText);
    LQXPath chosen;
    if (!chooser(start, chosen) || !chosen.IsDirectory())
        return QXResult::False;
    folder = chosen;
    return QXResult::Ok;
}

QXResult QXPhotoSiteFolder::GetAccountUniqueName(const std::wstring&, std::wstring& name) {
    return CreateUUIDString(name) ? QXResult::Ok : QXResult::Failed;
}

QXResult QXPhotoSiteFolder::GetAccountDisplayName(const std::wstring& folder, std::wstring& name) {
    name = folder;
    return QXResult::Ok;
}

QXResult CreatePhotoSites(QXPhotoService::SiteList& sites) {
    sites = {std::make_shared<QXPhotoSitePicasa>(),   std::make_shared<QXPhotoSiteFacebook>(),
             std::make_shared<QXPhotoSiteFlickr>(),   std::make_shared<QXPhotoSiteTumblr>(),
             std::make_shared<QXPhotoSite500px>(),    std::make_shared<QXPhotoSiteMixi>(),
             std::make_shared<QXPhotoSiteOneDrive>(), std::make_shared<QXPhotoSiteDropbox>(),
             std::make_shared<QXPhotoSiteFolder>()};
    return QXResult::Ok;
}
