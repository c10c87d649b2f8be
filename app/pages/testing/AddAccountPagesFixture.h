#pragma once

#include "app/pages/testing/SettingPagesFixture.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <memory>
#include <string>

class IQXPhotoService;
class QXPhotoService;

namespace pagetest {

// Adds an own account of the site with that name as unique and display
// name, as the site's sign-in would, holding `accessToken` unless it is
// empty.
void AddOwnAccount(IQXPhotoService& photos, const wchar_t* siteName, const wchar_t* accountName,
                   const wchar_t* accessToken = L"");

// The settings pages' world and, over it, what adding an account needs: the
// real photo service and its sites, the program's own "Home", "NewAccount"
// and "Message" builders and view actions, a thread service, the two OAuth
// services with the program's sign-in sites, whose hosts are the loopback
// provider (trusted by the browser and the HTTP clients) and whose
// credentials are those the provider expects.
class AddAccountPagesFixture : public SettingPagesFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    void SetPreference(const std::wstring& key, const std::wstring& value);
    std::int32_t AccountCount();
    // The localised name of the site.
    std::wstring DisplayNameOf(const wchar_t* siteName);
    // The view strings of the stacked views, oldest first.
    std::wstring Stack();
    // Whether the provider was asked for `path`, and how often.
    std::size_t RequestsTo(const std::string& path);

    std::shared_ptr<QXPhotoService> photos;
    qxtesting::TemporaryFolder signIns{"qxsignin"};
    oauthtest::QXOAuthTestProvider provider;
};

} // namespace pagetest
