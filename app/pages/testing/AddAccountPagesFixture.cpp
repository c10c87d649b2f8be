/*
 * Builds a world where sign-in requests go to a provider on loopback, and gives tests helpers to
 * read what happened. SetUp starts the provider first because its certificate and host feed later
 * steps, then registers services, writes the sign-in preferences, and only afterwards starts the
 * photo service. The helpers work on that photo service, the provider and the inherited `world`,
 * so they need a SetUp that succeeded. ASSERT ends just the function it stands in, so the caller
 * of a void helper runs on after a failure.
 */
#include "app/pages/testing/AddAccountPagesFixture.h"

#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/pages/QXGlimmerboxDirectory.h"
#include "app/pages/QXViewBuilders.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXOAuthServices.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/testing/QXTrustingHttpClientFactory.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>

namespace pagetest {

// Each ASSERT returns from here at once, so a failed step skips those that build on it; GoogleTest
// then leaves out the test body but still calls TearDown.
void AddAccountPagesFixture::SetUp() {
    SettingPagesFixture::SetUp();
    auto& manager = GetServiceManager();
    ASSERT_TRUE(provider.Start(signIns.Path())) << "the loopback provider did not start";
    ASSERT_EQ(
        manager.RegisterService<IQXHttpClientFactoryService>(
            std::make_shared<qxtesting::QXTrustingHttpClientFactory>(provider.Certificate().certificate)),
        QXResult::Ok);
    // The browser trusts the provider's test certificate on loopback.
    std::string error;
    ASSERT_TRUE(hosttest::TrustCertificateOnLoopback(provider.Certificate().certificate, error)) << error;

    std::shared_ptr<IQXDirectoryService> directories;
    ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
    ASSERT_EQ(directories->AddDirectory(std::make_shared<QXGlimmerboxDirectory>()), QXResult::Ok);
    auto threads = std::make_shared<QXThreadService>();
    ASSERT_EQ(threads->Initialize(), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXThreadService>(threads), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXOAuth10Service>(std::make_shared<QXOAuth10Service>()), QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXOAuth20Service>(std::make_shared<QXOAuth20Service>()), QXResult::Ok);
    ASSERT_EQ(RegisterOAuthSites(), QXResult::Ok);
    const auto write = [this](const std::wstring& key, const std::wstring& value) {
        SetPreference(key, value);
    };
    // Both calls get `write` to store their settings, so these are in the preferences before the
    // photo service makes the sites.
    oauthtest::WriteProviderCredentials(write);
    oauthtest::PointSignInHostsAt(provider, write);
    // The page after a sign-out is on a host of its own, as at the service.
    const std::wstring port = provider.Host().substr(provider.Host().find(L':'));
    SetPreference(L"glimmerBox.oauth.host.msnPortal", L"localhost" + port);

    photos = std::make_shared<QXPhotoService>();
    ASSERT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
    ASSERT_EQ(photos->Initialize(), QXResult::Ok);
    ASSERT_EQ(photos->OnApplicationStarted(), QXResult::Ok); // makes the sites

    // ShowView and PreviousView come with the settings pages' actions.
    std::shared_ptr<IQXActionService> actions;
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionReturnRootView>()), QXResult::Ok);
    for (const std::shared_ptr<IQXViewBuilder>& builder :
         {std::shared_ptr<IQXViewBuilder>(std::make_shared<QXViewBuilderHome>()),
          std::shared_ptr<IQXViewBuilder>(std::make_shared<QXViewBuilderNewAccount>()),
          std::shared_ptr<IQXViewBuilder>(std::make_shared<QXViewBuilderMessage>())})
        ASSERT_EQ(world->views->RegisterViewBuilder(builder), QXResult::Ok);
}

void AddAccountPagesFixture::TearDown() {
    // The chooser is static and would outlive this test, so it is cleared before the world goes.
    QXPhotoSiteFolder::SetChooser({});
    SettingPagesFixture::TearDown();
}

void AddAccountPagesFixture::SetPreference(const std::wstring& key, const std::wstring& value) {
    std::shared_ptr<IQXPreferenceService> preferences;
    ASSERT_EQ(GetPreferenceService(preferences), QXResult::Ok);
    ASSERT_EQ(preferences->SetString(key.c_str(), value.c_str()), QXResult::Ok) << ToUTF8(key);
}

// The names and the token are set before AddAccount, so the service is handed a complete account.
// `accessToken` is dereferenced and must not be null; an empty one leaves the token unset rather
// than setting an empty string.
void AddOwnAccount(IQXPhotoService& photos, const wchar_t* siteName, const wchar_t* accountName,
                   const wchar_t* accessToken) {
    std::shared_ptr<IQXPhotoSite> site;
    ASSERT_EQ(photos.FindSite(siteName, site), QXResult::Ok);
    std::shared_ptr<IQXPhotoAccount> account;
    ASSERT_EQ(site->CreateAccount(account), QXResult::Ok);
    ASSERT_EQ(account->SetPhotoSiteUniqueName(siteName), QXResult::Ok);
    ASSERT_EQ(account->SetUniqueName(accountName), QXResult::Ok);
    ASSERT_EQ(account->SetDisplayName(accountName), QXResult::Ok);
    if (*accessToken) {
        ASSERT_EQ(account->SetAccessToken(accessToken), QXResult::Ok);
    }
    ASSERT_EQ(photos.AddAccount(account), QXResult::Ok);
}

std::int32_t AddAccountPagesFixture::AccountCount() {
    // Starting at -1 keeps a failed call that leaves the value alone from looking like zero
    // accounts.
    std::int32_t count = -1;
    EXPECT_EQ(photos->GetAccountCount(count), QXResult::Ok);
    return count;
}

std::wstring AddAccountPagesFixture::DisplayNameOf(const wchar_t* siteName) {
    std::shared_ptr<IQXPhotoSite> site;
    std::wstring name;
    EXPECT_EQ(photos->FindSite(siteName, site), QXResult::Ok);
    if (site) {
        EXPECT_EQ(site->GetDisplayName(name), QXResult::Ok);
    }
    return name;
}

std::wstring AddAccountPagesFixture::Stack() {
    std::wstring stack;
    std::wstring name;
    std::shared_ptr<IQXView> view;
    // Index 0 is the newest entry and each later one is put in front, so Message, NewAccount, Home
    // become Home > NewAccount > Message. The first index that does not give Ok ends the loop; an
    // empty stack gives an empty string.
    for (std::size_t i = 0; world->views->GetStackEntry(i, name, view) == QXResult::Ok; ++i) {
        std::wstring shown = name;
        if (view)
            (void)view->GetViewString(shown); // the entry's name stays when the view cannot say
        stack = shown + (stack.empty() ? L"" : L" > ") + stack;
    }
    return stack;
}

std::size_t AddAccountPagesFixture::RequestsTo(const std::string& path) {
    std::size_t count = 0;
    // The whole path must match, and each match adds 1: requests for /a, /b and /a give 2 for /a.
    for (const auto& request : provider.Requests())
        count += request.path == path;
    return count;
}

} // namespace pagetest
