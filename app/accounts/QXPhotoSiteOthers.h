#pragma once

#include "app/accounts/QXUtf16Order.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Others sites whose person is named by a profile URL or a user id.
class IQXPhotoSiteOthersInputAccountURL : public IQXObject {
public:
    virtual QXResult GetUserIdFromURL(const std::wstring& url, const std::wstring& ownerName,
                                      std::wstring& userId) = 0;
};

// Others sites whose person is one of the user's friends.
class IQXPhotoSiteOthersSelectAccountsList : public IQXObject {
public:
    // Appends (user id, display name) of every friend.
    virtual QXResult GetFriends(const std::wstring& ownerName,
                                std::vector<std::pair<std::wstring, std::wstring>>& friends) = 0;
};

// Adds the public photos of another person on a service where the user has
// an account: finds the person, reads their name, picture and link with the
// user's token, and makes, saves and registers the others account. Every
// request runs on the caller's thread.
class QXPhotoSiteOthersBase : public IQXPhotoSiteOthersAccountDetail,
                              public std::enable_shared_from_this<QXPhotoSiteOthersBase> {
public:
    QXPhotoSiteOthersBase(std::weak_ptr<IQXPhotoSite> site, const wchar_t* labelKey,
                          const wchar_t* descriptionKey);

    QXResult GetOwnAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>& accounts) override;
    QXResult GetUIDTexts(std::wstring& label, std::wstring& description) override;
    // NotAvailable for an owner that is not an OAuth 2.0 account.
    QXResult CreateAccount(const std::wstring& userId, const std::wstring& displayName,
                           const std::wstring& linkURL, std::shared_ptr<IQXPhotoAccount> owner,
                           std::shared_ptr<IQXPhotoAccount>& account) override;
    // NotFound with the first message when a URL leads to no user id; the
    // second message is left for every later failure.
    QXResult AddAccount(const std::wstring& person, const std::wstring& ownerName,
                        std::wstring& message) override;
    QXResult UpdateAccount(std::shared_ptr<IQXPhotoAccount> account) override;

protected:
    // The user's own account of the site named `ownerName`, when it is an
    // OAuth 2.0 account.
    bool FindOwner(const std::wstring& siteName, const std::wstring& ownerName,
                   std::shared_ptr<IQXPhotoAccount>& owner);

private:
    std::weak_ptr<IQXPhotoSite> m_site;
    std::wstring m_label;
    std::wstring m_description;
};

// Facebook: a profile, page or group URL, or a user id. Looked-up people
// are kept for the life of the object, so an add by URL asks the Graph once.
class QXPhotoSiteOthersFacebook final : public QXPhotoSiteOthersBase,
                                        public IQXPhotoSiteOthersInputAccountURL {
public:
    explicit QXPhotoSiteOthersFacebook(std::weak_ptr<IQXPhotoSite> site);
    QXResult LookUpUser(const std::wstring& userId, std::shared_ptr<IQXPhotoAccount> owner,
                        std::wstring& displayName, std::wstring& pictureURL,
                        std::wstring& profileLink) override;
    QXResult GetUserIdFromURL(const std::wstring& url, const std::wstring& ownerName,
                              std::wstring& userId) override;

    // The candidate id or user name of a Facebook URL; false for another form.
    static bool CandidateFromURL(const std::wstring& url, std::wstring& candidate);

private:
    struct Person {
        std::wstring name, picture, link;
    };
    QXResult GraphLookUp(const std::wstring& userId, const std::shared_ptr<IQXPhotoAccount>& owner,
                         std::wstring& answeredId, Person& person);
    std::map<std::wstring, Person, QXUtf16Less> m_lookupCache;
};

// mixi: one of the user's friends.
class QXPhotoSiteOthersMixi final : public QXPhotoSiteOthersBase,
                                    public IQXPhotoSiteOthersSelectAccountsList {
public:
    // Friend pages read at most, whatever the answers say.
    static constexpr int kMaxFriendPages = 250;

    explicit QXPhotoSiteOthersMixi(std::weak_ptr<IQXPhotoSite> site);
    // False also when the service asks for a new sign-in (its page is
    // queued): an account without a name is never made.
    QXResult LookUpUser(const std::wstring& userId, std::shared_ptr<IQXPhotoAccount> owner,
                        std::wstring& displayName, std::wstring& pictureURL,
                        std::wstring& profileLink) override;
    QXResult GetFriends(const std::wstring& ownerName,
                        std::vector<std::pair<std::wstring, std::wstring>>& friends) override;
};

// Picasa: a Google+ profile URL (a number, or '+' and a custom name) or a
// user id.
class QXPhotoSiteOthersPicasa final : public QXPhotoSiteOthersBase, public IQXPhotoSiteOthersInputAccountURL {
public:
    // Result pages of a people search read at most.
    static constexpr int kMaxSearchPages = 50;

    explicit QXPhotoSiteOthersPicasa(std::weak_ptr<IQXPhotoSite> site);
    QXResult LookUpUser(const std::wstring& userId, std::shared_ptr<IQXPhotoAccount> owner,
                        std::wstring& displayName, std::wstring& pictureURL,
                        std::wstring& profileLink) override;
    // InvalidArgument for a URL that is no profile URL.
    QXResult GetUserIdFromURL(const std::wstring& url, const std::wstring& ownerName,
                              std::wstring& userId) override;

private:
    bool SearchPerson(const std::wstring& name, std::wstring& userId);
};
