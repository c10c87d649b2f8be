/*
 * Builds the service registry that account tests run against and offers helpers to make accounts
 * and inspect the files they leave. SetUp registers the supporting services first and the photo
 * service last, because that one is started at once. The photo service gets its sites from
 * TestSites, which takes the application's list and swaps one entry. Tests then create accounts
 * through NewAccount, read back queued actions from the noting service, and compare the user
 * folder by its tree and file bytes.
 */
#pragma once

// The registry of the account tests: directories over a fresh user folder
// (photos in "photos"), an HTTP client factory, an action service that
// notes what it is asked to run, and the photo service with the
// application's sites, except that Picasa shows other people's photos
// through a small stand-in others site.

#include "app/accounts/QXPhotoAccountOthers.h"
#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace accounttesting {

// Notes the action texts it is given; runs nothing.
class NotingActionService final : public IQXActionService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"NotingActionService";
        return QXResult::Ok;
    }
    QXResult RegisterAction(std::shared_ptr<IQXAction>) override { return QXResult::Ok; }
    QXResult FindAction(const wchar_t*, std::shared_ptr<IQXAction>&) override { return QXResult::NotFound; }
    QXResult FindActionAndArguments(const wchar_t*, std::shared_ptr<IQXAction>&, std::wstring&) override {
        return QXResult::NotFound;
    }
    // Reports success without running anything, so a test sees only that an action was asked for.
    // ExecuteAction(L"ReturnRootView", true) is kept as "async:ReturnRootView", and the same call
    // with false as "ReturnRootView". The lock lets calls come from several threads.
    QXResult ExecuteAction(const wchar_t* text, bool async) override {
        std::lock_guard guard(lock);
        texts.push_back(std::wstring(async ? L"async:" : L"") + text);
        return QXResult::Ok;
    }
    // Returns a copy, so the caller can walk through it while further actions are noted.
    std::vector<std::wstring> Texts() {
        std::lock_guard guard(lock);
        return texts;
    }

private:
    std::mutex lock;
    std::vector<std::wstring> texts;
};

// Makes others accounts of its site; nothing else.
class StandInOthersSite final : public IQXPhotoSiteOthersAccountDetail {
public:
    QXResult GetOwnAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>&) override { return QXResult::Ok; }
    QXResult GetUIDTexts(std::wstring&, std::wstring&) override { return QXResult::Ok; }
    // The account is only built here, with the owner's pointer handed on to it; registering and
    // saving it are left to the caller.
    QXResult CreateAccount(const std::wstring& userId, const std::wstring& displayName,
                           const std::wstring& linkURL, std::shared_ptr<IQXPhotoAccount> owner,
                           std::shared_ptr<IQXPhotoAccount>& account) override {
        account =
            std::make_shared<QXPhotoAccountOAuth20Others>(userId, displayName, linkURL, std::move(owner));
        return QXResult::Ok;
    }
    QXResult AddAccount(const std::wstring&, const std::wstring&, std::wstring&) override {
        return QXResult::NotImplemented;
    }
    QXResult UpdateAccount(std::shared_ptr<IQXPhotoAccount>) override { return QXResult::NotImplemented; }
    QXResult LookUpUser(const std::wstring&, std::shared_ptr<IQXPhotoAccount>, std::wstring&, std::wstring&,
                        std::wstring&) override {
        return QXResult::NotImplemented;
    }
};

// Picasa with the stand-in others site; profile updates are counted.
class PicasaWithOthers final : public QXPhotoSiteWeb {
public:
    PicasaWithOthers()
        : QXPhotoSiteWeb({L"Picasa", L"string.QXPhotoSitePicasa.000000", PhotoSiteCategory::Sns,
                          QXAccountKind::OAuth20, true, true, nullptr, nullptr}) {}
    QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) override {
        site = std::make_shared<StandInOthersSite>();
        return QXResult::Ok;
    }
    // Leaves the account as it is and sends no request. Tests tell from the counter whether an
    // update was asked for.
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount>) override {
        ++updates;
        return QXResult::Ok;
    }
    int updates = 0;
};

// Replaces the first site, so it relies on CreatePhotoSites putting Picasa there. If that order
// changes, another site would be lost and Picasa would be listed twice. The result passed on is
// that of CreatePhotoSites.
inline QXResult TestSites(QXPhotoService::SiteList& sites) {
    const QXResult result = CreatePhotoSites(sites);
    sites[0] = std::make_shared<PicasaWithOthers>();
    return result;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares about the difference must check that the file exists.
inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Creates missing parent folders first, since opening a stream does not, and replaces whatever the
// file held.
inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file and folder below `root`, relative, sorted.
inline std::vector<std::string> Tree(const std::filesystem::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        entries.push_back(std::filesystem::relative(entry.path(), root).string());
    // Directory iteration has no fixed order, so the entries are sorted to make lists comparable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace accounttesting

// A test with that registry; StartPhotoService again ends the photo service
// and starts it anew, so it loads what is on disk as at a start of the
// program.
class QXAccountsTest : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXHttpClientFactoryService>(
                      std::make_shared<QXWinMFCHttpClientFactoryService>()),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXActionService>(actions), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXApplicationService>(
                      std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                  QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXPreferenceService>(std::make_shared<QXXMLPreferenceService>()),
                  QXResult::Ok);
        RegisterAlbumServices(nullptr);
        StartPhotoService();
    }

    // The first call creates and registers the service. Later calls end and restart the same
    // object, so the registry entry and pointers held by a test stay valid while the accounts are
    // loaded anew.
    void StartPhotoService() {
        if (service) {
            ASSERT_EQ(service->Terminate(), QXResult::Ok);
        } else {
            service = std::make_shared<QXPhotoService>(accounttesting::TestSites);
            ASSERT_EQ(GetServiceManager().RegisterService<IQXPhotoService>(service), QXResult::Ok);
        }
        ASSERT_EQ(service->OnApplicationStarted(), QXResult::Ok);
    }

    std::filesystem::path User() const { return m_folder.Root(); }
    std::filesystem::path Accounts() const { return User() / "settings" / "accounts"; }
    std::filesystem::path Photos() const { return User() / "photos"; }

    // A new account of the site, named and registered (not saved).
    template <typename Account = IQXPhotoAccount>
    std::shared_ptr<Account> NewAccount(const std::wstring& site, const std::wstring& name) {
        // Uses EXPECT and not ASSERT throughout, because a fatal assertion of GoogleTest can
        // return only from a void function.
        std::shared_ptr<IQXPhotoSite> found;
        std::shared_ptr<IQXPhotoAccount> account;
        EXPECT_EQ(service->FindSite(site, found), QXResult::Ok);
        EXPECT_EQ(found->CreateAccount(account), QXResult::Ok);
        // Site and unique name are set before AddAccount, as these are the two values FindAccount
        // looks an account up by.
        EXPECT_EQ(account->SetPhotoSiteUniqueName(site), QXResult::Ok);
        EXPECT_EQ(account->SetUniqueName(name), QXResult::Ok);
        EXPECT_EQ(account->SetDisplayName(L"Name of " + name), QXResult::Ok);
        EXPECT_EQ(service->AddAccount(account), QXResult::Ok);
        // Gives null when the site's account is not of the class asked for.
        return std::dynamic_pointer_cast<Account>(account);
    }

    std::shared_ptr<accounttesting::NotingActionService> actions =
        std::make_shared<accounttesting::NotingActionService>();
    std::shared_ptr<QXPhotoService> service;
};
