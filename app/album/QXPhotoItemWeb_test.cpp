// Dropbox and OneDrive photos against a loopback HTTPS server standing in
// for their APIs, with the real OAuth services and settings.
#include "app/album/QXPhotoItemDropbox.h"
#include "app/album/QXPhotoItemOneDrive.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/IQXDirectoryService.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// An account holding the token the server expects, with a cache folder.
class TokenAccount : public oauthtest::FakeTokenAccount {
public:
    using FakeTokenAccount::FakeTokenAccount;
    // Adds Web/account to the path it is given; if either part cannot be appended the answer is
    // False.
    QXResult AppendRelativeFolder(LQXPath& path) override {
        return path.Append(L"Web") && path.Append(L"account") ? QXResult::Ok : QXResult::False;
    }
};

// Runs the photo classes against a loopback API server whose log of requests is what the tests
// examine. The host preferences send the Dropbox content and OneDrive calls to it.
class QXWebPhotoTest : public oauthtest::OAuthEnvironment {
protected:
    // The order matters: the provider is started first because the API server is started with its
    // certificate, and the host preferences come last because the port is asked of the running
    // server.
    void SetUp() override {
        OAuthEnvironment::SetUp();
        StartProvider();
        std::shared_ptr<IQXDirectoryService> directories;
        ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
        ASSERT_EQ(directories->AddDirectory(std::make_shared<QXTestPhotosDirectory>(folder.String())),
                  QXResult::Ok);
        const fs::path files = folder.Path() / "files";
        fs::create_directories(files);
        fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", files / "a1.jpg");
        fs::copy_file(albumtesting::ExifSamples("camera") / "Kodak_CX7530.jpg", files / "small.jpg");
        m_log = folder.Path() / "api.log";
        m_server.SetCommand({"python3",
                             std::string(GLIMMERBOX_SOURCE_DIR) + "/app/album/testing/photo_api_server.py",
                             "--log", m_log.string(), "--files", files.string()});
        ASSERT_TRUE(m_server.Start(&provider.Certificate())) << "the loopback API did not start";
        const std::wstring host = L"127.0.0.1:" + std::to_wstring(m_server.Port());
        SetPreference(L"glimmerBox.oauth.host.dropboxContent", host);
        SetPreference(L"glimmerBox.oauth.host.oneDriveApi", host);
    }

    // Makes a photo of class T whose account holds the access token at-1, which the requests must
    // then carry as "Bearer at-1".
    template <class T>
    std::shared_ptr<T> Photo(const wchar_t* site, const std::wstring& id, const std::wstring& title) {
        auto photo = std::make_shared<T>();
        (void)photo->SetAccount(std::make_shared<TokenAccount>(site, L"at-1", L"rt-1")); // records answer Ok
        (void)photo->SetId(id);
        (void)photo->SetTitle(title);
        return photo;
    }
    // The requests the server logged, as JSON lines.
    std::vector<std::string> Requests() {
        // A log that does not exist reads as no requests: the stream fails to open and the loop
        // never runs. The case that expects 0 requests relies on this.
        std::ifstream in(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static bool Has(const std::string& line, const std::string& part) {
        return line.find(part) != std::string::npos;
    }

    qxtesting::QXTestHttpServer m_server;
    fs::path m_log;
};

// One thumbnail and one content download must log exactly two requests, in that order, so index i
// pairs each request with its path and argument below.
TEST_F(QXWebPhotoTest, DropboxPhotosComeThroughEmptyAuthorisedPosts) {
    auto photo = Photo<QXPhotoItemDropbox>(L"Dropbox", L"id:a1", L"IMG_1.Jpg");
    ASSERT_EQ(photo->DownloadThumbnail(), QXResult::Ok);
    ASSERT_EQ(photo->DownloadContent(), QXResult::Ok);
    bool cached = false;
    EXPECT_EQ(photo->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    EXPECT_EQ(photo->IsContentCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    std::wstring url;
    EXPECT_EQ(photo->GetContentUrl(url), QXResult::Ok);
    LQXPath answer;
    // The content address is a file URL here, turned back into a path to see that the file it
    // names has been removed after the download.
    ASSERT_TRUE(FileURLToPath(url, answer));
    EXPECT_FALSE(answer.Exists()) << "the temporary answer is gone";

    auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The log is itself JSON, so the quotes inside the header's value appear there escaped once
    // more, as \"path\".
    const char* arguments[] = {
        R"("dropbox-api-arg": "{ \"path\": \"id:a1\", \"format\": \"jpeg\", \"size\": \"w640h480\"}")",
        R"("dropbox-api-arg": "{ \"path\": \"id:a1\"}")",
    };
    const char* paths[] = {"/2/files/get_thumbnail", "/2/files/download"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(requests[i]);
        EXPECT_TRUE(Has(requests[i], R"("method": "POST")"));
        EXPECT_TRUE(Has(requests[i], std::string(R"("path": ")") + paths[i] + "\""));
        EXPECT_TRUE(Has(requests[i], arguments[i]));
        // All of the input travels in the dropbox-api-arg header, so the POST has a body of length
        // 0 and must name no content type.
        EXPECT_TRUE(Has(requests[i], R"("content-length": "0")"));
        EXPECT_FALSE(Has(requests[i], R"("content-type")"));
        EXPECT_TRUE(Has(requests[i], R"("authorization": "Bearer at-1")"));
    }
}

TEST_F(QXWebPhotoTest, DropboxFailuresKeepNothing) {
    struct Case {
        const char* name;
        std::wstring id, title;
        bool tokenAccount;
        QXResult thumbnail, content;
        std::size_t requests;
    };
    // The last column tells how far each case gets. A missing file is asked for by both calls (2).
    // For notes.txt the thumbnail is fetched, but the content download stops before sending, as
    // .txt maps to no picture extension (1). Without a token neither call sends anything (0).
    const Case cases[] = {
        {"the file is not there", L"id:missing", L"a.jpg", true, QXResult::False, QXResult::False, 2},
        {"a name that is not a picture's", L"id:a1", L"notes.txt", true, QXResult::Ok, QXResult::False, 1},
        {"an account without a token", L"id:a1", L"a.jpg", false, QXResult::NotAvailable,
         QXResult::NotAvailable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the log makes each case count its own requests from zero.
        fs::remove(m_log);
        auto photo = Photo<QXPhotoItemDropbox>(L"Dropbox", c.id, c.title);
        if (!c.tokenAccount) {
            // Replaces the account that Photo set. NotImplemented from GetAccessToken is how an
            // account says it has no such token, and both downloads must turn it into
            // NotAvailable.
            class NoToken : public TokenAccount {
            public:
                using TokenAccount::TokenAccount;
                QXResult GetAccessToken(std::wstring&) override { return QXResult::NotImplemented; }
            };
            (void)photo->SetAccount(std::make_shared<NoToken>(L"Dropbox", L"", L"")); // always Ok
        }
        EXPECT_EQ(photo->DownloadThumbnail(), c.thumbnail);
        EXPECT_EQ(photo->DownloadContent(), c.content);
        EXPECT_EQ(Requests().size(), c.requests);
    }
}

// Both functions are called without a photo object, so this test needs neither the server nor the
// fixture.
TEST(QXPhotoItemDropbox, ArgumentsAndNamesAsTheApiWantsThem) {
    const std::pair<std::wstring, std::wstring> arguments[] = {
        {L"id:a1", L"{ \"path\": \"id:a1\"}"},
        {L"a\"b\\c", L"{ \"path\": \"a\\\"b\\\\c\"}"},
        {L"/旅行\n", L"{ \"path\": \"/\\u65c5\\u884c\\u000a\"}"},
        {L"/\U0001F600", L"{ \"path\": \"/\\ud83d\\ude00\"}"},
    };
    for (const auto& [id, text] : arguments)
        EXPECT_EQ(QXPhotoItemDropbox::BuildArgument(id, L"\"}"), text);
    // Case is ignored and the long spellings fold into the short ones (.JPEG to .jpg, .TIFF to
    // .tif). A name without a dot, one ending in a dot and an unlisted type such as .heic all give
    // an empty extension.
    const std::pair<const wchar_t*, const wchar_t*> names[] = {
        {L"a.jpg", L".jpg"}, {L"a.JPEG", L".jpg"}, {L"a.Jpg", L".jpg"}, {L"a.TIFF", L".tif"},
        {L"a.png", L".png"}, {L"a.GIF", L".gif"},  {L"a.bmp", L".bmp"}, {L"a.txt", L""},
        {L"jpg", L""},       {L"a.jpg.", L""},     {L"a.heic", L""},
    };
    for (const auto& [name, extension] : names)
        EXPECT_EQ(QXPhotoItemDropbox::MapContentExtension(name), extension) << ToUTF8(name);
}

// The first call must go to the API; once the thumbnail file is there, a further call must answer
// False without a request and leave its argument alone.
TEST_F(QXWebPhotoTest, OneDriveAsksForTheThumbnailUntilItIsCached) {
    auto photo = Photo<QXPhotoItemOneDrive>(L"OneDrive", L"good", L"a.jpg");
    std::wstring url;
    ASSERT_EQ(photo->GetThumbnailUrl(url), QXResult::Ok);
    EXPECT_EQ(url, m_server.WideUrl("/files/small.jpg"));
    int width = 0, height = 0;
    EXPECT_EQ(photo->GetThumbnailSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(64, 48));
    ASSERT_EQ(photo->DownloadThumbnail(), QXResult::Ok);
    // Counted after the download, so that only requests made by the next GetThumbnailUrl could
    // change the number.
    const std::size_t before = Requests().size();
    url = L"unchanged";
    EXPECT_EQ(photo->GetThumbnailUrl(url), QXResult::False) << "cached: no request";
    EXPECT_EQ(url, L"unchanged");
    EXPECT_EQ(Requests().size(), before);
    EXPECT_TRUE(
        Has(Requests().front(), R"("path": "/v1.0/drive/items/good/thumbnails", "query": "select=large")"));

    struct Case {
        std::wstring id;
        bool urlStored;
    };
    // All three ids end in False, but at different steps: nosize fails only after the address was
    // stored, the other two before it.
    for (const Case& c : {Case{L"nosize", true}, Case{L"empty", false}, Case{L"unknown", false}}) {
        SCOPED_TRACE(ToUTF8(c.id));
        auto other = Photo<QXPhotoItemOneDrive>(L"OneDrive", c.id, L"b.jpg");
        // Emptied because it still holds "unchanged"; staying empty shows that a failed call
        // writes nothing to it.
        url.clear();
        EXPECT_EQ(other->GetThumbnailUrl(url), QXResult::False);
        EXPECT_TRUE(url.empty());
        // The qualified call below reads the stored address directly; the override would ask the
        // server again and answer False.
        std::wstring stored;
        (void)other->QXPhotoItemCache::GetThumbnailUrl(stored); // the record answers Ok
        EXPECT_EQ(!stored.empty(), c.urlStored);
    }
    // An id with path and query characters must stay a single path segment: the slash becomes %2F
    // and the question mark %3F, while the dots stay as they are. The request is still sent, so it
    // is the last one in the log.
    auto odd = Photo<QXPhotoItemOneDrive>(L"OneDrive", L"../x?y", L"c.jpg");
    EXPECT_EQ(odd->GetThumbnailUrl(url), QXResult::False);
    EXPECT_TRUE(Has(Requests().back(), "/v1.0/drive/items/..%2Fx%3Fy/thumbnails"));
}

} // namespace
