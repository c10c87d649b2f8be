#include "app/photosite/testing/QXOAuthTestProvider.h"

#include "app/photosite/QXOAuthServices.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/testing/QXTrustingHttpClientFactory.h"

#include <fstream>
#include <sstream>

namespace oauthtest {

namespace {

std::filesystem::path Script() {
    return std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "app/photosite/testing/oauth_fake_provider.py";
}

std::string Text(const QXJSONValue& object, const wchar_t* key) {
    std::wstring value;
    GetJSONString(object, key, value);
    return ToUTF8(value);
}

} // namespace

std::string SystemPython() {
    return "/usr/bin/python3";
}

bool QXOAuthTestProvider::Start(const std::filesystem::path& folder) {
    m_log = folder / "requests.log";
    if (!qxtesting::MakeTestCertificate(folder, m_certificate))
        return false;
    std::vector<std::string> command{SystemPython(), Script().string(), "--log", m_log.string()};
    m_provider.SetCommand(command);
    m_redirect.SetCommand(command);
    return m_provider.Start(&m_certificate) && m_redirect.Start();
}

std::wstring QXOAuthTestProvider::Host() const {
    return L"127.0.0.1:" + std::to_wstring(m_provider.Port());
}

std::wstring QXOAuthTestProvider::RedirectHost() const {
    return L"127.0.0.1:" + std::to_wstring(m_redirect.Port());
}

std::vector<LoggedRequest> QXOAuthTestProvider::Requests() const {
    std::vector<LoggedRequest> requests;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line)) {
        auto document = std::make_shared<QXJSONDocument>();
        if (!ParseJSONUTF8(line.data(), line.size(), document))
            continue;
        LoggedRequest request{Text(*document, L"server"),
                              Text(*document, L"method"),
                              Text(*document, L"path"),
                              Text(*document, L"query"),
                              {},
                              Text(*document, L"body")};
        const QXJSONValue* headers = nullptr;
        if (GetJSONObject(*document, L"headers", headers))
            for (auto it = headers->MemberBegin(); it != headers->MemberEnd(); ++it)
                if (it->value.IsString())
                    request.headers[ToUTF8(it->name.GetString())] = ToUTF8(it->value.GetString());
        requests.push_back(std::move(request));
    }
    return requests;
}

bool QXOAuthTestProvider::Control(const std::string& pathAndQuery) {
    return qxtesting::RunProgram({"curl", "-sf", "--cacert", m_certificate.certificate.string(),
                                  m_provider.Url(pathAndQuery)}) == 0;
}

void WriteProviderCredentials(const PreferenceWriter& write) {
    for (const wchar_t* site : {L"500px", L"Flickr", L"Tumblr"}) {
        write(std::wstring(L"glimmerBox.oauth.") + site + L".consumerKey", L"ck");
        write(std::wstring(L"glimmerBox.oauth.") + site + L".consumerSecret", L"cs");
    }
    for (const wchar_t* site : {L"Dropbox", L"Facebook", L"Mixi", L"OneDrive", L"Picasa"}) {
        write(std::wstring(L"glimmerBox.oauth.") + site + L".clientId", L"cid");
        write(std::wstring(L"glimmerBox.oauth.") + site + L".clientSecret", L"csecret");
    }
}

void PointSignInHostsAt(const QXOAuthTestProvider& provider, const PreferenceWriter& write) {
    for (const wchar_t* role :
         {L"500pxApi",      L"500pxWeb",    L"tumblrWeb",      L"tumblrApi",      L"flickrWeb",
          L"flickrApi",     L"dropboxWeb",  L"dropboxApi",     L"dropboxContent", L"facebookWeb",
          L"facebookGraph", L"mixiWeb",     L"mixiSecure",     L"mixiApi",        L"microsoftLogin",
          L"msnPortal",     L"oneDriveApi", L"googleAccounts", L"googleApis",     L"picasaWeb",
          L"redirectSecure"})
        write(std::wstring(L"glimmerBox.oauth.host.") + role, provider.Host());
    write(L"glimmerBox.oauth.host.redirect", provider.RedirectHost());
}

void OAuthRegistry::Start() {
    auto& manager = GetServiceManager();
    auto directories = std::make_shared<QXTestDirectoryService>(
        std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", folder.String() + "/user");
    ASSERT_EQ(directories->Initialize(), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                  std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    auto service = std::make_shared<QXXMLPreferenceService>();
    ASSERT_EQ(service->Initialize(), QXResult::Ok);
    preferences = service;
    EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(service), QXResult::Ok);
    auto o10 = std::make_shared<QXOAuth10Service>();
    auto o20 = std::make_shared<QXOAuth20Service>();
    EXPECT_EQ(manager.RegisterService<IQXOAuth10Service>(o10), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXOAuth20Service>(o20), QXResult::Ok);
    oauth10 = o10;
    oauth20 = o20;
    ASSERT_EQ(RegisterOAuthSites(), QXResult::Ok);
    WriteProviderCredentials(
        [this](const std::wstring& key, const std::wstring& value) { SetPreference(key, value); });
}

void OAuthRegistry::StartProvider() {
    ASSERT_TRUE(provider.Start(folder.Path())) << "the loopback provider did not start";
    EXPECT_EQ(
        GetServiceManager().RegisterService<IQXHttpClientFactoryService>(
            std::make_shared<qxtesting::QXTrustingHttpClientFactory>(provider.Certificate().certificate)),
        QXResult::Ok);
    PointSignInHostsAt(
        provider, [this](const std::wstring& key, const std::wstring& value) { SetPreference(key, value); });
}

void OAuthRegistry::Stop() {
    oauth10.reset();
    oauth20.reset();
    preferences.reset();
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
}

void OAuthRegistry::SetPreference(const std::wstring& key, const std::wstring& value) {
    ASSERT_EQ(preferences->SetString(key.c_str(), value.c_str()), QXResult::Ok) << ToUTF8(key);
}

} // namespace oauthtest
