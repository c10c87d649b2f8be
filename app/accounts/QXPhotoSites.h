#pragma once

#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/LQXPath.h"

#include <functional>

// What kind of account a web site's accounts are.
enum class QXAccountKind { OAuth10, OAuth20, Facebook };

class IQXGetOAuth10TokeHandler;
class IQXGetOAuth20TokeHandler;
using QXProfileReader = QXResult (*)(const std::shared_ptr<IQXPhotoAccount>& account);
// Makes the site's others site for the site that asks.
using QXOthersSiteMaker =
    std::shared_ptr<IQXPhotoSiteOthersAccountDetail> (*)(std::weak_ptr<IQXPhotoSite> site);

// What tells one web service's site from another.
struct QXWebSiteTraits {
    const wchar_t* uniqueName;
    const wchar_t* displayNameKey;
    PhotoSiteCategory category;
    QXAccountKind accountKind;
    bool allowsMultipleAccounts;
    bool canChangeAutoFilterOrder;
    // Shows other people's photos through an account; none for most sites.
    QXOthersSiteMaker makeOthersSite;
    // Reads an account's profile again (none for Tumblr, whose reader
    // belongs to its token handler).
    QXProfileReader readProfile;
};

// A web service the user signs in to. Stateless: every flow starts afresh.
class QXPhotoSiteWeb : public IQXPhotoSite, public std::enable_shared_from_this<QXPhotoSiteWeb> {
public:
    explicit QXPhotoSiteWeb(const QXWebSiteTraits& traits) : m_traits(traits) {}

    QXResult GetUniqueName(std::wstring& name) override;
    QXResult GetDisplayName(std::wstring& name) override;
    QXResult GetCategory(std::int32_t& category) override;
    QXResult CreateAccount(std::shared_ptr<IQXPhotoAccount>& account) override;
    // Starts the sign-in with the site's token handler, which adds the
    // account when the sign-in ends.
    QXResult StartAddAccount(std::shared_ptr<IQXBrowser> browser) override;
    // Reads the profile of an account of the site's class again and saves
    // it; False for another account or a failed read (Facebook saves
    // anyway). Others accounts are updated by the others site.
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult AllowsMultipleAccounts(bool& allows) override;
    QXResult CanChangeAutoFilterOrder(bool& can) override;
    // A new others site, or Ok with none for a site without one.
    QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) override;
    // A new data loader of the site; NotImplemented for a site that has
    // none yet.
    QXResult CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) override;

protected:
    // A new token handler of the site; OAuth 1.0a sites make the first,
    // the others the second.
    virtual std::shared_ptr<IQXGetOAuth10TokeHandler> MakeOAuth10Handler() { return nullptr; }
    virtual std::shared_ptr<IQXGetOAuth20TokeHandler> MakeOAuth20Handler() { return nullptr; }
    // The site's album data loader, made anew for every loader thread.
    virtual std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() { return nullptr; }
    // Whether the account is of the site's own class.
    bool IsOwnAccount(IQXPhotoAccount& account) const;

private:
    const QXWebSiteTraits m_traits;
};

class QXPhotoSite500px final : public QXPhotoSiteWeb {
public:
    QXPhotoSite500px();

protected:
    std::shared_ptr<IQXGetOAuth10TokeHandler> MakeOAuth10Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;
};
class QXPhotoSiteDropbox final : public QXPhotoSiteWeb {
public:
    QXPhotoSiteDropbox();

protected:
    std::shared_ptr<IQXGetOAuth20TokeHandler> MakeOAuth20Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;
};
class QXPhotoSiteFacebook final : public QXPhotoSiteWeb {
public:
    QXPhotoSiteFacebook();

protected:
    std::shared_ptr<IQXGetOAuth20TokeHandler> MakeOAuth20Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;
};
class QXPhotoSiteFlickr final : public QXPhotoSiteWeb {
public:
    QXPhotoSiteFlickr();

protected:
    std::shared_ptr<IQXGetOAuth10TokeHandler> MakeOAuth10Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;
};
class QXPhotoSiteMixi final : public QXPhotoSiteWeb {
public:
    QXPhotoSiteMixi();

protected:
    std::shared_ptr<IQXGetOAuth20TokeHandler> MakeOAuth20Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;
};
class QXPhotoSiteOneDrive final : public QXPhotoSiteWeb {
public:
    QXPhotoSiteOneDrive();

protected:
    std::shared_ptr<IQXGetOAuth20TokeHandler> MakeOAuth20Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;
};
class QXPhotoSitePicasa final : public QXPhotoSiteWeb {
public:
    QXPhotoSitePicasa();

protected:
    std::shared_ptr<IQXGetOAuth20TokeHandler> MakeOAuth20Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;
};
class QXPhotoSiteTumblr final : public QXPhotoSiteWeb {
public:
    QXPhotoSiteTumblr();

protected:
    std::shared_ptr<IQXGetOAuth10TokeHandler> MakeOAuth10Handler() override;
    std::shared_ptr<IQXPhotoAlbumDataLoader> MakeAlbumDataLoader() override;

public:
    // The profile reader keeps the avatar file until the account is saved.
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount> account) override;
};

// Sites whose accounts are folders: adding an account picks a folder.
class QXPhotoSiteFolderBase : public IQXPhotoSite {
public:
    QXResult CreateAccount(std::shared_ptr<IQXPhotoAccount>& account) override;
    // Picks the folder, makes the account, registers and saves it; queues
    // "ReturnRootView" in every case. Ok (nothing added) when no folder was
    // picked. The browser is not used.
    QXResult StartAddAccount(std::shared_ptr<IQXBrowser> browser) override;
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount> account) override;
    QXResult AllowsMultipleAccounts(bool& allows) override;
    QXResult CanChangeAutoFilterOrder(bool& can) override;
    QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) override;
    QXResult CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) override;

    // Ok with the folder of the new account.
    virtual QXResult ChooseFolder(LQXPath& folder) = 0;
    virtual QXResult GetAccountUniqueName(const std::wstring& folder, std::wstring& name) = 0;
    virtual QXResult GetAccountDisplayName(const std::wstring& folder, std::wstring& name) = 0;

protected:
    // Makes the account of `folder`, registers and saves it.
    QXResult AddFolderAccount(const LQXPath& folder);
};

// A local folder the user picks; each pick is a new account named by a new
// UUID and shown under the folder's path.
class QXPhotoSiteFolder final : public QXPhotoSiteFolderBase {
public:
    // Asks the user for a folder, starting in `start`; true with the path
    // the user confirmed (a typed one may name no folder), false when the
    // user cancels.
    using Chooser = std::function<bool(const LQXPath& start, LQXPath& chosen)>;
    // The desktop's folder picker unless a test puts its own; an empty
    // chooser puts the picker back.
    static void SetChooser(Chooser chooser);
    // Tells the user that a confirmed path is no folder: a message box
    // unless a test puts its own notice; an empty notice puts the box back.
    using Notice = std::function<void(const std::wstring& text)>;
    static void SetNotice(Notice notice);

    QXResult GetUniqueName(std::wstring& name) override;
    QXResult GetDisplayName(std::wstring& name) override;
    QXResult GetCategory(std::int32_t& category) override;
    QXResult ChooseFolder(LQXPath& folder) override;
    QXResult GetAccountUniqueName(const std::wstring& folder, std::wstring& name) override;
    QXResult GetAccountDisplayName(const std::wstring& folder, std::wstring& name) override;
};
