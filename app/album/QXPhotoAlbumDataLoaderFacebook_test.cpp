// The Facebook loader against a loopback stand-in of the Graph API.
#include "app/album/QXFacebookAnswer.h"
#include "app/album/QXPhotoAlbumDataLoaderFacebook.h"
#include "app/album/QXPhotoCachePaths.h"
#include "app/album/testing/QXWebLoaderTest.h"

namespace {

using namespace loadertest;

// The tests compare whole queries, so the loader must send this text character for character,
// order included. The token stands last because it is added once the other parameters are in
// place.
constexpr const char* kAlbumQuery =
    "fields=id,name,created_time,updated_time,count,cover_photo,link&locale=ja_JP&access_token=at-1";
// Photos ask for images where the album list asks for count and cover_photo; the rest of the text
// is the same.
constexpr const char* kPhotoQuery =
    "fields=id,name,created_time,updated_time,images,link&locale=ja_JP&access_token=at-1";

class QXFacebookLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        StartApi(L"facebookGraph");
    }
    // Builds a route below the versioned root that the loader puts before every path. The query
    // names only the parameters a request must carry, not all of them: {"after", "NA"} fits a
    // request that also has fields, limit and the token.
    static Route Graph(const std::string& path, const std::string& file,
                       std::map<std::string, std::string> query = {}, int status = 200) {
        Route route("GET", "/v2.4/" + path, file, status, "", "at-1");
        route.query = std::move(query);
        return route;
    }
    static std::string FileText(const LQXPath& path) { return Read(path.GetPath()); }
};

// Unreadable text marks the test as failed and names the text, but the function still returns,
// with a time that was not filled in. The caller's comparison then runs on that value, so look at
// the first failure.
QXDateTime Time(const char* text) {
    QXDateTime time;
    EXPECT_TRUE(ParseDateTime(ToWide(text), time)) << text;
    return time;
}

// Follows the album list from the request to the stored page, then reads the stored page a second
// time with covers in the cache. The first half must run first, because the second half downloads
// nothing and depends on the page file it left behind.
TEST_F(QXFacebookLoaderTest, TheAlbumListWithItsCovers) {
    SetRoutes({Graph("account/albums", Fixture("facebook/albums.json").string()),
               Graph("C1", Fixture("facebook/cover-c1.json").string()),
               Graph("CBAD", Fixture("facebook/cover-bad.json").string())});
    auto account = Account(L"Facebook");
    QXPhotoAlbumDataLoaderFacebook loader;
    Loaded loaded = LoadFirst(loader, account, L"");
    ASSERT_EQ(loaded.download, QXResult::Ok);
    ASSERT_EQ(loaded.parse, QXResult::Ok);
    EXPECT_EQ(loaded.next, L"") << "the album list is one page";

    // The expected fields of one listed album, in the order of the answer. An empty thumbnail
    // stands for an album without a cover, which is listed all the same.
    struct Album {
        std::wstring id, title, thumbnail;
        int count;
    };
    // A3 has no link and A4 an unreadable date; A5's cover cannot be
    // looked up, so it waits for a later load.
    const Album albums[] = {
        {L"A1", L"Summer", L"https://scontent.example/p75x225/C1_a.jpg", 12},
        {L"A2", L"Empty", L"", 0},
        {L"A6", L"Odd counts \"</script>\x07", L"", 0},
    };
    // This has to stop the test on a mismatch, since the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(loaded.albums.size(), std::size(albums));
    for (std::size_t i = 0; i < std::size(albums); ++i) {
        IQXPhotoAlbum& album = *loaded.albums[i];
        SCOPED_TRACE(ToUTF8(albums[i].id));
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetId), albums[i].id);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetTitle), albums[i].title);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetThumbnailUrl), albums[i].thumbnail);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetLinkUrl),
                  L"https://www.facebook.example/album.php?fbid=" + albums[i].id);
        // Starting from -1 shows that GetItemCount wrote the value: A2 and A6 expect 0, which an
        // untouched zero would match by accident.
        int count = -1;
        EXPECT_EQ(album.GetItemCount(count), QXResult::Ok);
        EXPECT_EQ(count, albums[i].count);
    }
    QXDateTime time;
    EXPECT_EQ(loaded.albums[0]->GetCreatedTime(time), QXResult::Ok);
    EXPECT_EQ(time, Time("2015-07-01 10:00:00"));
    EXPECT_EQ(loaded.albums[0]->GetUpdatedTime(time), QXResult::Ok);
    EXPECT_EQ(time, Time("2015-07-02 11:00:00"));

    // The album list, then one look-up per cover not yet cached.
    const auto requests = Requests();
    // One request for the list and one each for C1 and CBAD. The failed look-up of CBAD is not
    // tried again within the load, and it does not turn the result of the parse into a failure.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/v2.4/account/albums");
    EXPECT_EQ(requests[0].query, kAlbumQuery);
    EXPECT_EQ(requests[1].path, "/v2.4/C1");
    EXPECT_EQ(requests[1].query, "fields=picture,images&locale=ja_JP&access_token=at-1");
    EXPECT_EQ(requests[2].path, "/v2.4/CBAD");

    // The stored page keeps no token, not even in the links it was given.
    const std::string stored = FileText(PagePath(*account, L""));
    // Both the token's value and the parameter's name are searched for, so a link that kept an
    // emptied access_token parameter would be noticed too.
    EXPECT_EQ(stored.find("at-1"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("access_token"), std::string::npos) << stored;
    EXPECT_NE(stored.find("after=ZZ"), std::string::npos) << "the rest of the link stays";

    // Once the covers are in the cache, the stored list is read again
    // without a single request, and A5, whose cover is cached now, is listed.
    for (const char* id : {"A1", "A5"}) {
        // Bucket and file name come from the cache's own functions, so the files land exactly
        // where the loader looks for them. Their content is plain text and no picture: that the
        // file is there is enough for the cover to count as cached.
        std::wstring bucket;
        ASSERT_TRUE(CacheBucketName(ToWide(id), bucket));
        const fs::path folder = CacheFolder(L"Facebook") / "Thumbnail" / ToUTF8(bucket);
        fs::create_directories(folder);
        std::ofstream(folder / (ToUTF8(CacheFileName(ToWide(id))) + ".jpg")) << "cover";
    }
    // Taking the routes away also starts the request log afresh; the three earlier requests would
    // otherwise still be in it when it is checked for being empty.
    SetRoutes({});
    Loaded again;
    // ParsePage is called without a download, so all it has to go on is the page file of the first
    // load and the cached covers.
    ASSERT_EQ(loader.ParsePage(PagePath(*account, L""), L"", account, again.albums, again.items, again.next,
                               again.done),
              QXResult::Ok);
    EXPECT_TRUE(Requests().empty()) << "no cover is asked for twice";
    std::vector<std::wstring> ids;
    for (const auto& album : again.albums)
        ids.push_back(Text(*album, &IQXPhotoBase::GetId));
    // A5 appears between A2 and A6, its place in the answer, and not at the end as a late arrival.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"A1", L"A2", L"A5", L"A6"}));
}

// Walks an album of two pages and checks the token at each station: absent from the next address,
// absent from the page file, present once in each request.
TEST_F(QXFacebookLoaderTest, PhotosPageToTheEndAndTheTokenTravelsOnlyInRequests) {
    const std::string first = WithHost("facebook/photos-1.json");
    const std::string last = WithHost("facebook/photos-2.json");
    // The route for after=NA is listed before the one without a query. The second request would
    // fit both, and has to get the last page.
    SetRoutes({Graph("A1/photos", last, {{"after", "NA"}}), Graph("A1/photos", first)});
    auto account = Account(L"Facebook");
    QXPhotoAlbumDataLoaderFacebook loader;
    Loaded loaded = LoadFirst(loader, account, L"A1");
    ASSERT_EQ(loaded.download, QXResult::Ok);
    ASSERT_EQ(loaded.parse, QXResult::Ok);

    // The expected fields of one photo. The sizes are those of the image chosen as thumbnail, so a
    // wrong choice shows up in the numbers as well as in the address.
    struct Photo {
        std::wstring id, description, thumbnail, content;
        std::pair<int, int> thumbnailSize;
    };
    // P1: no "p75x225" image: the narrowest is the thumbnail. P2: the last
    // "p75x225" image is; an image without a source or of a negative width
    // is no candidate. P3 has no link. P4 has no images at all.
    const Photo photos[] = {
        {L"P1",
         L"Sunset \"</script>\x07",
         L"https://scontent.example/P1_75.jpg",
         L"https://scontent.example/P1_960.jpg",
         {75, 56}},
        {L"P2",
         L"",
         L"https://scontent.example/p75x225/P2_b.jpg",
         L"https://scontent.example/P2_720.jpg",
         {100, 75}},
        {L"P4", L"", L"", L"", {0, 0}},
    };
    // P3 is missing from the expected list but P4 is not: a photo needs a link, while one without
    // images is kept with empty addresses and a size of 0 by 0.
    ASSERT_EQ(loaded.items.size(), std::size(photos));
    for (std::size_t i = 0; i < std::size(photos); ++i) {
        IQXPhotoItem& item = *loaded.items[i];
        const Photo& p = photos[i];
        SCOPED_TRACE(ToUTF8(p.id));
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetId), p.id);
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetTitle), L"");
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetDescription), p.description);
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetAlbumId), L"A1");
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetThumbnailUrl), p.thumbnail);
        std::wstring content;
        EXPECT_EQ(item.GetContentUrl(content), QXResult::Ok);
        EXPECT_EQ(content, p.content);
        // With -1 as the start value, the 0 by 0 of P4 proves that the size was written.
        int width = -1, height = -1;
        EXPECT_EQ(item.GetThumbnailSize(width, height), QXResult::Ok);
        EXPECT_EQ(std::make_pair(width, height), p.thumbnailSize);
    }
    QXDateTime time;
    // The answer has one creation time, and the loader fills both the created and the taken time
    // from it.
    EXPECT_EQ(loaded.items[0]->GetTakenTime(time), QXResult::Ok);
    EXPECT_EQ(time, Time("2015-07-01 10:00:00")) << "created is also taken";
    int width = 0, height = 0;
    EXPECT_EQ(loaded.items[0]->GetContentSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(960, 720));

    // The next address comes without the token, in memory and on disk.
    const std::wstring next = loaded.next;
    EXPECT_EQ(next, m_server.WideUrl("/v2.4/A1/photos?fields=id,name&limit=25&after=NA"));
    const std::string stored = FileText(PagePath(*account, L"A1"));
    EXPECT_EQ(stored.find("at-1"), std::string::npos) << stored;

    // Fetching it adds the token once, and the last page ends the album.
    LQXPath second;
    // The second page gets a file of its own, number 2, so the first page stays in the cache.
    ASSERT_TRUE(GetAlbumPageFilePath(*account, L"A1", 2, second));
    ASSERT_EQ(loader.DownloadNextPage(second, account, next), QXResult::Ok);
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
    // The old text and the false flag are there to be overwritten: on the last page ParsePage must
    // clear the address and set done, or a caller that reuses its variables would go on paging.
    std::wstring after = L"old";
    bool done = false;
    ASSERT_EQ(loader.ParsePage(second, L"A1", account, albums, items, after, done), QXResult::Ok);
    EXPECT_TRUE(done);
    EXPECT_EQ(after, L"");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Text(*items[0], &IQXPhotoBase::GetId), L"P6");

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query, kPhotoQuery);
    // The parameters are those of the paging link, not those of kPhotoQuery; the loader adds
    // nothing to a given address but the token.
    EXPECT_EQ(requests[1].query, "fields=id,name&limit=25&after=NA&access_token=at-1");
}

// The next address comes out of an answer, so it decides where the account's token would be sent.
// Only an address on the Graph's own https host may be fetched; others end in False before a
// request is made.
TEST_F(QXFacebookLoaderTest, AddressesFromAnswersGetTheTokenOnlyOnTheGraphsOwnHost) {
    SetRoutes({Graph("A1/photos", WithHost("facebook/photos-2.json"))});
    const std::string host = "127.0.0.1:" + std::to_string(m_server.Port());
    // Each address breaks one rule: plain http, another host, the right host as the mere beginning
    // of a longer name, a user part before the host, the file scheme without and with the host,
    // and no address at all. Comparing only the start of the text would let the third one through.
    const std::string refused[] = {
        "http://" + host + "/v2.4/A1/photos?after=x",
        "https://other.example/v2.4/A1/photos?after=x",
        "https://" + host + ".other.example/v2.4/A1/photos",
        "https://user@" + host + "/v2.4/A1/photos",
        "file:///etc/passwd",
        "file://" + host + "/etc/passwd",
        "",
    };
    auto account = Account(L"Facebook");
    QXPhotoAlbumDataLoaderFacebook loader;
    const LQXPath page = PagePath(*account, L"A1");
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(loader.DownloadNextPage(page, account, ToWide(url)), QXResult::False);
        // The same path is used for every address, so a page file written by one refusal would
        // also fail the later rounds.
        EXPECT_FALSE(page.Exists());
    }
    EXPECT_TRUE(Requests().empty()) << "nothing was sent anywhere";
    // A token that came with the address is replaced by the account's own.
    EXPECT_EQ(
        loader.DownloadNextPage(page, account, m_server.WideUrl("/v2.4/A1/photos?access_token=stale&a=b")),
        QXResult::Ok);
    ASSERT_EQ(Requests().size(), 1u);
    // The stale parameter stood first and the new one stands last: the old token is removed from
    // the text and the account's own is appended, not written over it in place.
    EXPECT_EQ(Requests()[0].query, "a=b&access_token=at-1");

    // A missing account and an account of the wrong kind have different results, so a caller can
    // tell a faulty call from a site account that cannot be used here.
    EXPECT_EQ(loader.DownloadFirstPage(page, L"", nullptr), QXResult::NullArgument);
    EXPECT_EQ(loader.DownloadNextPage(page, nullptr, L"x"), QXResult::NullArgument);
    EXPECT_EQ(
        loader.DownloadFirstPage(page, L"", std::make_shared<OtherKindAccount>(L"Facebook", L"at-1", L"")),
        QXResult::NotAvailable);
}

// A parameter goes only if its whole name is access_token: my_access_token stays. Every occurrence
// is removed, the question mark goes with the last parameter, and the fragment is neither searched
// nor lost.
TEST(QXFacebookAnswer, TokensAreTakenOutOfAddresses) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"https://g/x?access_token=T&after=A", L"https://g/x?after=A"},
        {L"https://g/x?after=A&access_token=T", L"https://g/x?after=A"},
        {L"https://g/x?access_token=T", L"https://g/x"},
        {L"https://g/x?a=1&access_token=T&access_token=U&b=2#f", L"https://g/x?a=1&b=2#f"},
        {L"https://g/x?my_access_token=T", L"https://g/x?my_access_token=T"},
        {L"https://g/x#access_token=T", L"https://g/x#access_token=T"},
        {L"https://g/x", L"https://g/x"},
    };
    for (const auto& [url, stripped] : cases)
        EXPECT_EQ(StripAccessToken(url), stripped) << ToUTF8(url);
}

// Runs bad and oversized answers through download and parse. The two results are expected
// separately, because an answer can be well-formed JSON, and so be stored, and still fail when it
// is read.
TEST_F(QXFacebookLoaderTest, FailuresAndHostileAnswersGiveNothingAndWriteOnlyTheirPage) {
    std::string many = R"({"data": [)";
    // Each element has the id, link and both times a photo needs, so none may be dropped and the
    // count must be exactly 10,000. The comma goes before every element but the first.
    for (int i = 0; i < 10000; ++i)
        many +=
            std::string(i ? "," : "") + R"({"id": ")" + std::to_string(i) +
            R"(", "link": "https://x/", "created_time": "2015-07-06T10:00:00+0000",)"
            R"( "updated_time": "2015-07-06T10:00:00+0000", "images": [{"source": "https://x/", "width": 1, "height": 1}]})";
    many += "]}";
    // The two results are those of the download and the parse, the two counts those of albums and
    // photos. In the third case A2 is kept, the number 5 ends the reading with False and A7 is
    // never reached. In the fourth, photo x has every text it needs but is dropped for images that
    // is not an array, although a photo with no images member is kept.
    std::vector<AnswerCase> cases = {
        {"a server error", "{}", 500, QXResult::False, QXResult::False, 0, 0, L"A1"},
        {"an error answer", R"({"error": {"message": "x", "code": 190}})", 200, QXResult::Ok, QXResult::False,
         0, 0, L"A1"},
        {"an album list element that is not an object ends the list",
         R"({"data": [{"id": "A2", "name": "E", "link": "l", "created_time": "2015-08-01T10:00:00+0000",)"
         R"( "updated_time": "2015-08-01T10:00:00+0000"}, 5, {"id": "A7"}]})",
         200, QXResult::Ok, QXResult::False, 1, 0, L""},
        {"members of the wrong types",
         R"({"data": [{"id": 1, "link": [], "created_time": 5}, {"id": "x", "link": "l",)"
         R"( "created_time": "2015-07-06T10:00:00+0000", "updated_time": "2015-07-06T10:00:00+0000",)"
         R"( "images": {}}], "paging": {"next": 7}})",
         200, QXResult::Ok, QXResult::Ok, 0, 0, L"A1"},
        {"10,000 photos", many, 200, QXResult::Ok, QXResult::Ok, 0, 10000, L"A1"},
    };
    // What is not JSON is not stored.
    AddBrokenAnswers(cases, "facebook/photos-1.json", L"A1", QXResult::False);
    // Both routes serve the same file, so the album id of a case alone decides whether it is read
    // as an album list or as photos.
    CheckAnswers<QXPhotoAlbumDataLoaderFacebook>(L"Facebook", cases, [](const std::string& file, int status) {
        return std::vector<Route>{Graph("A1/photos", file, {}, status), Graph("account/albums", file)};
    });
}

} // namespace
