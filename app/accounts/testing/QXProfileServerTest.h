#pragma once

// The account tests against the loopback stand-in of the services' profile
// and people answers (profile_fake_server.py, HTTPS with the sign-in
// provider's certificate): the sign-in registry, every API host pointed at
// the stand-in, the photo service and an action service that notes.

#include "app/accounts/testing/QXAccountTestEnvironment.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/QXJson.h"

class QXProfileServerTest : public oauthtest::OAuthEnvironment {
protected:
    void SetUp() override {
        OAuthEnvironment::SetUp();
        StartProvider();
        profiles.SetCommand({oauthtest::SystemPython(), std::string(GLIMMERBOX_SOURCE_DIR) +
                                                            "/app/accounts/testing/profile_fake_server.py"});
        ASSERT_TRUE(profiles.Start(&provider.Certificate()));
        for (const wchar_t* role : {L"500pxApi", L"dropboxApi", L"facebookGraph", L"flickrApi", L"mixiApi",
                                    L"oneDriveApi", L"googleApis", L"tumblrApi"})
            SetPreference(std::wstring(L"glimmerBox.oauth.host.") + role, ProfileHost());
        SetPreference(L"glimmerBox.oauth.host.tumblrBlog", L"blogs.test");
        SetPreference(L"glimmerBox.oauth.host.flickrFarm", L"farm.test");
        SetPreference(L"glimmerBox.oauth.host.facebookDomain", L"facebook.test");
        SetPreference(L"glimmerBox.oauth.host.googlePlus", L"plus.test");
        SetPreference(L"glimmerBox.oauth.host.picasaWeb", ProfileHost());
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXActionService>(actions), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(service), QXResult::Ok);
        ASSERT_EQ(service->OnApplicationStarted(), QXResult::Ok);
    }
    // The requests the stand-in got for `path` so far.
    int RequestsTo(const std::string& path) {
        std::shared_ptr<IQXHttpClientFactoryService> factory;
        std::shared_ptr<IQXHttpClient> client;
        std::vector<std::uint8_t> body;
        auto document = std::make_shared<QXJSONDocument>();
        std::int32_t count = 0;
        if (GetHttpClientFactoryService(factory) != QXResult::Ok ||
            factory->CreateHttpClient(client) != QXResult::Ok || !client->Get(profiles.WideUrl("/stats")) ||
            !client->ReadResponseBody(body) ||
            !ParseJSONUTF8(reinterpret_cast<const char*>(body.data()), body.size(), document))
            return -1;
        (void)GetJSONInteger(*document, ToWide(path), count); // a path never asked for counts 0
        return count;
    }
    std::wstring ProfileHost() const { return L"127.0.0.1:" + std::to_wstring(profiles.Port()); }
    // Runs curl as a separate program; -f turns an HTTP error into a non-zero exit code. A failed
    // assertion here leaves only this function, and the calling test goes on.
    void Variant(const std::string& name) {
        ASSERT_EQ(
            qxtesting::RunProgram({"curl", "-sf", "--cacert", provider.Certificate().certificate.string(),
                                   profiles.Url("/control?variant=" + name)}),
            0);
    }
    std::int32_t AccountCount() {
        std::int32_t count = 0;
        EXPECT_EQ(service->GetAccountCount(count), QXResult::Ok);
        return count;
    }
    // Takes the name as it is on disk, so a caller passes dbid!AAH4f99 for the id dbid:AAH4f99.
    std::filesystem::path AccountFolder(const std::string& site, const std::string& name) const {
        return folder.Path() / "user" / "settings" / "accounts" / site / name;
    }

    qxtesting::QXTestHttpServer profiles;
    std::shared_ptr<accounttesting::NotingActionService> actions =
        std::make_shared<accounttesting::NotingActionService>();
    std::shared_ptr<QXPhotoService> service = std::make_shared<QXPhotoService>();
};
