// The mixi loader against a loopback stand-in of the mixi Graph API.
#include "app/album/QXPhotoAlbumDataLoaderMixi.h"
#include "app/album/testing/QXWebLoaderTest.h"
#include "framework/core/IQXMessageCallbackService.h"

namespace {

using namespace loadertest;

// The paths as the server receives them: "account" is the unique name of the test account, which
// MixiURL puts between the kind and "@self".
constexpr const char* kSelf = "/2/photo/albums/account/@self";
constexpr const char* kPhotos = "/2/photo/mediaItems/account/@self/a.b";

// Runs the loader against a local server in place of the mixi API and holds back the messages that
// ask for a sign-in page, so no test opens one.
class QXMixiLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        StartApi(L"mixiApi");
        // A sign-in page asked for waits here.
        EXPECT_EQ(GetServiceManager().RegisterService<IQXMessageCallbackService>(messages), QXResult::Ok);
    }
    // A route that answers 200 with the file when the request has the token "at-1" in its header.
    // Tests that need the token in the query, or another status, build their Route directly.
    static Route Api(const std::string& path, const std::string& file) {
        return Route("GET", path, file, 200, "at-1");
    }
    // One album list and the details of the four albums it leads to. The last path is written in
    // its encoded form, because the loader sends the id "../../escape" as one segment.
    std::vector<Route> AlbumRoutes() const {
        return {Api(kSelf, Fixture("mixi/albums.json").string()),
                Api(std::string(kSelf) + "/@default", Fixture("mixi/detail-default.json").string()),
                Api(std::string(kSelf) + "/a.b", Fixture("mixi/detail-ab.json").string()),
                Api(std::string(kSelf) + "/a.c", Fixture("mixi/detail-ac.json").string()),
                Api(std::string(kSelf) + "/..%2F..%2Fescape", Fixture("mixi/detail-escape.json").string())};
    }
    // Names of the album detail files in the account's cache folder. The rfind from position 0 is
    // a "starts with" test, which leaves out the page files; sorting is needed because
    // directory_iterator gives no fixed order.
    std::vector<std::string> DetailFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(CacheFolder(L"Mixi")))
            if (entry.path().filename().string().rfind("photos_dt_", 0) == 0)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Created together with the fixture object, so it already exists when SetUp registers it.
    std::shared_ptr<oauthtest::HeldMessages> messages = std::make_shared<oauthtest::HeldMessages>();
};

// Returns a value, so it cannot use ASSERT_TRUE, which needs a void function; a text that does not
// parse is reported with that text and the test goes on.
QXDateTime Time(const char* text) {
    QXDateTime time;
    EXPECT_TRUE(ParseDateTime(ToWide(text), time)) << text;
    return time;
}

// Follows one album list from the request to the album objects, then checks the files written, the
// requests sent, and that a second parse works from disk alone.
TEST_F(QXMixiLoaderTest, TheAlbumListIsTheDefaultAlbumThenEveryAlbumFromItsDetailFile) {
    SetRoutes(AlbumRoutes());
    auto account = Account(L"Mixi");
    QXPhotoAlbumDataLoaderMixi loader;
    // Taken before the load, so that WrittenOutside can tell new files from those already there.
    const auto before = Files();
    Loaded loaded = LoadFirst(loader, account, L"");
    ASSERT_EQ(loaded.download, QXResult::Ok);
    ASSERT_EQ(loaded.parse, QXResult::Ok);
    EXPECT_EQ(loaded.next, L"");

    // What one loaded album must report. `created` serves for both times, since the updated time
    // of a mixi album is expected to equal its created time.
    struct Album {
        std::wstring id, title, description;
        int count;
        QXDateTime created;
    };
    // "a.b2" has no description, "a.c0" and "a.c1" counts that are no int.
    const Album albums[] = {
        {L"@default", L"Default album", L"Everything", 3, Time("2013-05-01 00:00:00")},
        {L"a.b", L"Trip \"</script>\x02", L"", 0, Time("2014-01-02 08:04:05")},
        {L"a.c", L"Second", L"d", 2147483647, Time("2014-02-01 18:04:05")},
        {L"../../escape", L"Dots", L"d", 1, Time("2014-03-01 18:04:05")},
    };
    // An ASSERT, because the loop below indexes loaded.albums by the size of the expected table.
    ASSERT_EQ(loaded.albums.size(), std::size(albums));
    for (std::size_t i = 0; i < std::size(albums); ++i) {
        IQXPhotoAlbum& album = *loaded.albums[i];
        const Album& a = albums[i];
        SCOPED_TRACE(ToUTF8(a.id));
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetId), a.id);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetTitle), a.title);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetDescription), a.description);
        EXPECT_NE(Text(album, &IQXPhotoBase::GetLinkUrl), L"");
        EXPECT_NE(Text(album, &IQXPhotoBase::GetThumbnailUrl), L"");
        // Starts at -1, a value no row expects, so the 0 of "a.b" has to come from GetItemCount.
        int count = -1;
        EXPECT_EQ(album.GetItemCount(count), QXResult::Ok);
        EXPECT_EQ(count, a.count);
        QXDateTime time;
        EXPECT_EQ(album.GetCreatedTime(time), QXResult::Ok);
        EXPECT_EQ(time, a.created);
        EXPECT_EQ(album.GetUpdatedTime(time), QXResult::Ok);
        EXPECT_EQ(time, a.created);
    }

    // One detail file per album, each under its own name in the account's
    // cache folder, and nothing anywhere else.
    EXPECT_EQ(DetailFiles(),
              (std::vector<std::string>{"photos_dt_%2E%2E%2F%2E%2E%2Fescape.dat", "photos_dt_@default.dat",
                                        "photos_dt_a%2Eb.dat", "photos_dt_a%2Ec.dat"}));
    EXPECT_EQ(WrittenOutside(before, CacheFolder(L"Mixi")), std::vector<fs::path>());
    auto requests = Requests();
    // One request for the list and one for each of the four albums, the default album first. The
    // ASSERT also guards the index 4 below.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].path, kSelf);
    EXPECT_EQ(requests[1].path, std::string(kSelf) + "/@default");
    EXPECT_EQ(requests[4].path, std::string(kSelf) + "/..%2F..%2Fescape");
    for (const Request& r : requests) {
        EXPECT_EQ(r.headers.at("authorization"), "Bearer at-1");
        // On these requests the token travels in the header alone; only next pages carry it in the
        // query.
        EXPECT_EQ(r.query, "");
    }

    // Detail files are read from then on, even when the album changed.
    fs::remove(m_log);
    // Filled by ParsePage alone, without a download. The page and all four detail files are on
    // disk and the request log was just removed, so any request found afterwards would come from
    // this parse.
    Loaded again;
    ASSERT_EQ(loader.ParsePage(PagePath(*account, L""), L"", account, again.albums, again.items, again.next,
                               again.done),
              QXResult::Ok);
    EXPECT_EQ(again.albums.size(), std::size(albums));
    EXPECT_TRUE(Requests().empty());
}

// "a.b" and "a.c" once shared one file, and so did "a.b" and "a!b"; ids
// with '/' or ".." reached the file system.
TEST_F(QXMixiLoaderTest, AlbumDetailFilesAreNamedByTheCacheRule) {
    auto account = Account(L"Mixi");
    // Pairs of album id and expected file name. A dot becomes %2E even in a plain id, which keeps
    // ".." from naming a parent folder, while '!' and '@' stay as they are. The last row covers
    // characters that Windows does not allow in file names, and a tab, which becomes %09.
    const std::pair<std::wstring, std::string> names[] = {
        {L"a.b", "photos_dt_a%2Eb.dat"},
        {L"a!b", "photos_dt_a!b.dat"},
        {L"a.c", "photos_dt_a%2Ec.dat"},
        {L"@default", "photos_dt_@default.dat"},
        {L"../x", "photos_dt_%2E%2E%2Fx.dat"},
        {L"x:y*z?\"<>|\t", "photos_dt_x%3Ay%2Az%3F%22%3C%3E%7C%09.dat"},
    };
    for (const auto& [id, name] : names) {
        LQXPath path;
        ASSERT_TRUE(QXPhotoAlbumDataLoaderMixi::GetAlbumDetailPath(*account, id, path));
        EXPECT_EQ(path.GetPath(), CacheFolder(L"Mixi") / name);
    }
    LQXPath path;
    // Without an id there is no album to name a file after, so the call fails even though the
    // cache folder exists.
    EXPECT_FALSE(QXPhotoAlbumDataLoaderMixi::GetAlbumDetailPath(*account, L"", path));
}

// Walks an album of two pages: the first is asked for with the token in the header, the second
// through the address found in the first, with the token in the query.
TEST_F(QXMixiLoaderTest, PhotosPageToTheEndWithTheTokenAddedOnMixisOwnHost) {
    // The header token is left empty and "at-1" is given as the query token instead, the reverse
    // of what Api sets up.
    Route next("GET", kPhotos, Fixture("mixi/photos-2.json").string(), 200, "", "at-1");
    // Both pages share one path, so the start index is what marks the request for the second.
    next.query = {{"startIndex", "4"}};
    // The first page passes through WithHost because its next address must lead back to this local
    // server, whose port is not fixed.
    SetRoutes({next, Api(kPhotos, WithHost("mixi/photos-1.json"))});
    auto account = Account(L"Mixi");
    QXPhotoAlbumDataLoaderMixi loader;
    Loaded loaded = LoadFirst(loader, account, L"a.b");
    ASSERT_EQ(loaded.download, QXResult::Ok);
    ASSERT_EQ(loaded.parse, QXResult::Ok);

    // "m3" has an "exifCreated" that does not read, "m4" no picture.
    ASSERT_EQ(loaded.items.size(), 2u);
    IQXPhotoItem& lake = *loaded.items[0];
    EXPECT_EQ(Text(lake, &IQXPhotoBase::GetId), L"m1");
    // The photo's text is expected in the description, and the title stays empty.
    EXPECT_EQ(Text(lake, &IQXPhotoBase::GetTitle), L"");
    EXPECT_EQ(Text(lake, &IQXPhotoBase::GetDescription), L"Lake");
    EXPECT_EQ(Text(lake, &IQXPhotoBase::GetAlbumId), L"a.b");
    EXPECT_EQ(Text(lake, &IQXPhotoBase::GetLinkUrl), L"https://photo.mixi.example/view_photo.pl?id=m1");
    EXPECT_EQ(Text(lake, &IQXPhotoBase::GetThumbnailUrl), L"https://img.mixi.example/m1_s.jpg");
    std::wstring content;
    EXPECT_EQ(lake.GetContentUrl(content), QXResult::Ok);
    EXPECT_EQ(content, L"https://img.mixi.example/m1_l.jpg");
    QXDateTime time;
    EXPECT_EQ(lake.GetTakenTime(time), QXResult::Ok);
    EXPECT_EQ(time, Time("2013-12-31 14:59:59"));
    EXPECT_EQ(lake.GetCreatedTime(time), QXResult::Ok);
    EXPECT_EQ(time, Time("2014-01-01 18:04:05"));
    EXPECT_EQ(lake.GetUpdatedTime(time), QXResult::Ok);
    EXPECT_EQ(time, Time("2014-01-01 18:04:05"));
    EXPECT_EQ(loaded.items[1]->GetTakenTime(time), QXResult::Ok);
    // A photo without a taken time is still listed; the call succeeds and gives not-a-date-time,
    // so callers have to check the value as well as the result.
    EXPECT_TRUE(time.is_not_a_date_time());
    EXPECT_EQ(Text(*loaded.items[1], &IQXPhotoBase::GetDescription), L"");

    // The address is handed out without a token. DownloadNextPage adds it when sending, as the
    // query of the second request shows further down.
    EXPECT_EQ(loaded.next, m_server.WideUrl("/2/photo/mediaItems/account/@self/a.b?startIndex=4&count=4"));
    LQXPath second;
    // The second page gets a file of its own, so the first one stays as it was saved.
    ASSERT_TRUE(GetAlbumPageFilePath(*account, L"a.b", 2, second));
    ASSERT_EQ(loader.DownloadNextPage(second, account, loaded.next), QXResult::Ok);
    Loaded last;
    ASSERT_EQ(loader.ParsePage(second, L"a.b", account, last.albums, last.items, last.next, last.done),
              QXResult::Ok);
    ASSERT_EQ(last.items.size(), 1u);
    EXPECT_EQ(last.next, L"") << "the last page ends the album";

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, kPhotos);
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer at-1");
    // The token is appended behind the parameters the address already has, and none of them is
    // lost or reordered.
    EXPECT_EQ(requests[1].query, "startIndex=4&count=4&access_token=at-1");
    EXPECT_EQ(requests[1].headers.count("authorization"), 0u);

    // Next addresses elsewhere get no token and are not fetched.
    fs::remove(m_log);
    const std::string host = "127.0.0.1:" + std::to_string(m_server.Port());
    // The first address has the right host and port but plain http, the second is https on a
    // foreign host, the third is no web address. Each must be turned down before anything is sent.
    const std::string refused[] = {"http://" + host + "/2/x", "https://other.example/2/x",
                                   "file:///etc/passwd"};
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(loader.DownloadNextPage(second, account, ToWide(url)), QXResult::False);
    }
    EXPECT_TRUE(Requests().empty());
}

// Covers the calls that end without an answer: a token that can be neither used nor renewed, no
// account, and an account of another kind.
TEST_F(QXMixiLoaderTest, ASignInRequiredWritesNothingAndLoadsNothing) {
    std::vector<Route> routes = AlbumRoutes();
    // With the photo route in place too, a request can fail only because of its token, not because
    // the server lacks the path.
    routes.push_back(Api(kPhotos, Fixture("mixi/photos-2.json").string()));
    SetRoutes(routes);
    // Token refused, no refresh token: the user must sign in again.
    auto account = std::make_shared<TokenAccount>(L"Mixi", L"at-9", L"");
    QXPhotoAlbumDataLoaderMixi loader;
    // The empty id takes the album list path through the loader, "a.b" the photo path.
    for (const std::wstring& albumId : {std::wstring(L""), std::wstring(L"a.b")}) {
        SCOPED_TRACE(ToUTF8(albumId));
        Loaded loaded = LoadFirst(loader, account, albumId);
        EXPECT_EQ(loaded.download, QXResult::Ok) << "the sign-in page is on its way";
        EXPECT_FALSE(PagePath(*account, albumId).Exists());
        // No page file was written in either case. An album list reads Ok regardless and merely
        // comes out empty, while a photo page reports that its file could not be read.
        EXPECT_EQ(loaded.parse, albumId.empty() ? QXResult::Ok : QXResult::False);
        EXPECT_TRUE(loaded.albums.empty());
        EXPECT_TRUE(loaded.items.empty());
    }
    EXPECT_TRUE(DetailFiles().empty()) << "a failed detail request is asked again next time";

    // It holds a token the server would accept, so the refusals below come from the kind of
    // account alone.
    auto other = std::make_shared<OtherKindAccount>(L"Mixi", L"at-1", L"");
    const LQXPath page = PagePath(*account, L"");
    EXPECT_EQ(loader.DownloadFirstPage(page, L"", nullptr), QXResult::NullArgument);
    EXPECT_EQ(loader.DownloadFirstPage(page, L"", other), QXResult::False);
    // A foreign address gives False with an OAuth 2.0 account, as the paging test shows.
    // NotAvailable here means that the kind of account is decided before the address is looked at.
    EXPECT_EQ(loader.DownloadNextPage(page, other, L"https://x/"), QXResult::NotAvailable);
}

// Feeds the loader failed, malformed and very large answers and compares results and counts, then
// checks that an unreadable album list still leaves the default album.
TEST_F(QXMixiLoaderTest, FailuresAndHostileAnswersGiveNothingAndWriteOnlyTheirPage) {
    // Builds a page of 10,000 complete photos, with a comma before each one but the first.
    std::string many = R"({"entry": [)";
    for (int i = 0; i < 10000; ++i)
        many += std::string(i ? "," : "") + R"({"id": "m)" + std::to_string(i) +
                R"(", "viewPageUrl": "v", "created": "2014-01-03T03:04:05+09:00", "thumbnailUrl": "t",)"
                R"( "largeImageUrl": "l"})";
    many += "]}";
    // Each row gives a name, the answer and its HTTP status, then the expected download result,
    // parse result, number of albums and number of photos, and last the album id. Download and
    // parse results differ when an answer arrives and is saved but cannot be read in full. Entries
    // with members of the wrong type are merely skipped, so that page still parses Ok with no
    // photos.
    std::vector<AnswerCase> cases = {
        {"a server error", "{}", 500, QXResult::False, QXResult::False, 0, 0, L"a.b"},
        {"no entries", R"({"next": "https://x/"})", 200, QXResult::Ok, QXResult::False, 0, 0, L"a.b"},
        {"an element that is not an object ends the page",
         R"({"entry": [{"id": "m1", "viewPageUrl": "v", "created": "2014-01-03T03:04:05+09:00",)"
         R"( "thumbnailUrl": "t", "largeImageUrl": "l"}, [], {}], "next": "https://x/"})",
         200, QXResult::Ok, QXResult::False, 0, 1, L"a.b"},
        {"members of the wrong types",
         R"({"entry": [{"id": 1, "viewPageUrl": {}, "created": 5}, {"id": "x", "viewPageUrl": "v",)"
         R"( "created": "2014-01-03T03:04:05+09:00", "exifCreated": 5, "thumbnailUrl": "t",)"
         R"( "largeImageUrl": []}], "next": 1e300})",
         200, QXResult::Ok, QXResult::Ok, 0, 0, L"a.b"},
        {"10,000 photos", many, 200, QXResult::Ok, QXResult::Ok, 0, 10000, L"a.b"},
    };
    AddBrokenAnswers(cases, "mixi/photos-1.json", L"a.b", QXResult::Ok);
    CheckAnswers<QXPhotoAlbumDataLoaderMixi>(L"Mixi", cases, [](const std::string& file, int status) {
        return std::vector<Route>{Route("GET", kPhotos, file, status, "at-1")};
    });

    // An album list that is not one still gives the default album.
    std::vector<Route> routes = {
        Route("GET", kSelf, Write("list.json", "<html>"), 200, "at-1"),
        Api(std::string(kSelf) + "/@default", Fixture("mixi/detail-default.json").string())};
    // The list arrives with status 200 and is saved, but "<html>" is not JSON and gives no ids.
    // The default album does not depend on it, since its own detail request goes out first.
    SetRoutes(routes);
    QXPhotoAlbumDataLoaderMixi loader;
    Loaded loaded = LoadFirst(loader, Account(L"Mixi"), L"");
    EXPECT_EQ(loaded.parse, QXResult::Ok);
    ASSERT_EQ(loaded.albums.size(), 1u);
    EXPECT_EQ(Text(*loaded.albums[0], &IQXPhotoBase::GetId), L"@default");
}

} // namespace
