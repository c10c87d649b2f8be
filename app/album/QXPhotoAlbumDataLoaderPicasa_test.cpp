// Picasa Web Albums from a loopback stand-in of its Atom feeds: the album
// feed and photo feed pages with every element the loader reads, paging by
// the feed's next link, the sized picture addresses, the repeat after a
// refused token and hostile feeds.
#include "app/album/QXPhotoAlbumDataLoaderPicasa.h"
#include "app/album/QXPicasaFeed.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/album/testing/QXWebLoaderTest.h"

using namespace loadertest;

namespace {

// The paths that FeedURL builds for the account named "account": the first for an empty album id,
// the second for album 5001. A route set on either path answers the loader just when the two
// spellings agree.
const char* const kAlbumFeed = "/data/feed/api/user/account";
const char* const kPhotoFeed = "/data/feed/api/user/account/albumid/5001";

// The feed element declares the gphoto and media prefixes, so the entry texts below are
// well-formed only inside this wrapper. The links stand before the entries, and an empty entry
// text still gives a valid feed.
std::string Feed(const std::string& entries, const std::string& links = {}) {
    return "<?xml version='1.0' encoding='UTF-8'?>"
           "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:gphoto='http://schemas.google.com/photos/2007' "
           "xmlns:media='http://search.yahoo.com/mrss/'><id>https://picasaweb.test/feed</id>" +
           links + entries + "</feed>";
}

// The entry holds decoys beside the values to be read: a self link ahead of the alternate one, and
// a media:title "t" that must not displace the entry's title. Extra elements go in last, just
// before the closing tag.
std::string AlbumEntry(const std::string& id, const std::string& extra = {}) {
    return "<entry><id>https://picasaweb.test/entry/" + id + "</id><gphoto:id>" + id +
           "</gphoto:id><title>Album " + id + "</title><description>About " + id +
           "</description><published>2016-03-07T21:05:09.000Z</published>"
           "<updated>2016-03-08T21:05:09.000Z</updated><gphoto:numphotos>12</gphoto:numphotos>"
           "<media:group><media:title>t</media:title><media:content url='https://lh3.test/a/b/" +
           id +
           ".jpg' type='image/jpeg'/></media:group>"
           "<link rel='self' href='https://picasaweb.test/self'/>"
           "<link rel='alternate' type='text/html' href='https://picasaweb.test/account/" +
           id + "'/>" + extra + "</entry>";
}

// A photo entry; an empty number leaves its element out.
std::string PhotoEntry(const std::string& id, const std::string& title,
                       const std::string& timestamp = "1457000000123", const std::string& width = "4000",
                       const std::string& height = "3000", const std::string& size = "2345678") {
    // An empty value drops the whole element, while "0" or "abc" is written as it stands, so a
    // test can tell a missing number from an unreadable one.
    auto element = [](const std::string& name, const std::string& value) {
        return value.empty() ? std::string() : "<gphoto:" + name + ">" + value + "</gphoto:" + name + ">";
    };
    // The Atom id "atom-71" differs from the gphoto id "71", so a test that expects "71" also
    // shows which of the two is read. The doubled slash in the picture address has to come back as
    // a single one in the sized addresses.
    return "<entry><id>atom-" + id + "</id><gphoto:id>" + id + "</gphoto:id><title>" + title +
           "</title><summary>Seen " + id +
           "</summary><published>2016-03-07T21:05:09.000Z</published>"
           "<updated>2016-03-08T21:05:09.000Z</updated>"
           "<content type='image/jpeg' src='https://lh3.test/x//y/" +
           id + ".jpg'/>" + element("width", width) + element("height", height) + element("size", size) +
           element("timestamp", timestamp) +
           "<link rel='alternate' type='text/html' href='https://picasaweb.test/account/5001/" + id +
           "'/></entry>";
}

// Gives each test a fresh OAuth account and a loader over the test server. Both members are
// initialised when the fixture is constructed, before SetUp starts the server, so their
// construction must not depend on a running API.
class PicasaLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        // Uses the same service key that FeedURL passes to OAuthHttpsURL; with another key the
        // loader's requests would not come to this server.
        StartApi(L"picasaWeb");
    }
    std::shared_ptr<IQXPhotoAccount> account = Account(L"Picasa");
    std::shared_ptr<IQXPhotoAlbumDataLoader> loader = std::make_shared<QXPhotoAlbumDataLoaderPicasa>();
};

// Checks the address rewriting alone, without a server or an account.
TEST(QXPicasaFeed, SizedAddressesTakeTheSizeBeforeTheFileName) {
    // A doubled slash inside the path collapses, but the one that opens an address without a
    // scheme stays, since it introduces the host. A text without any slash has no place for the
    // size and comes back unchanged, as does an empty one.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"https://lh3.test/a/b/photo.jpg", L"https://lh3.test/a/b/s300/photo.jpg"},
        {L"https://lh3.test/a//b/photo.jpg", L"https://lh3.test/a/b/s300/photo.jpg"},
        {L"https://lh3.test/photo.jpg", L"https://lh3.test/s300/photo.jpg"},
        {L"//lh3.test/photo.jpg", L"//lh3.test/s300/photo.jpg"},
        {L"photo.jpg", L"photo.jpg"},
        {L"", L""},
    };
    for (const auto& [url, sized] : cases)
        EXPECT_EQ(PicasaSizedPictureURL(url, L"/s300"), sized) << ToUTF8(url);
}

TEST_F(PicasaLoaderTest, TheAlbumFeedGivesEveryEntryWithWhatItHolds) {
    // Escaped markup in a title is plain text once the XML is read: the entities become quotes and
    // angle brackets, and &#9; becomes a tab. The title expected below holds exactly these
    // characters, neither stripped nor escaped again.
    const std::string hostile = "Say &quot;cheese&quot; &lt;/script&gt;&lt;script&gt;x()&lt;/script&gt;&#9;";
    // The second entry has a date that is no date, a negative count and an empty link address. The
    // third has an Atom id but no gphoto id, and a count of 2^32, one more than 32 unsigned bits
    // can hold.
    SetRoutes({Answer(
        kAlbumFeed, {{"kind", "album"}},
        Feed(AlbumEntry("5001") + "<entry><gphoto:id>5002</gphoto:id><title>" + hostile +
             "</title><published>last spring</published>"
             "<gphoto:numphotos>-3</gphoto:numphotos><link rel='alternate' href=''/></entry>" +
             "<entry><id>only-atom-id</id><gphoto:numphotos>4294967296</gphoto:numphotos></entry>"))});
    const LoadedPages loaded = LoadPages(*loader, account, L"");
    EXPECT_EQ(loaded.parses, std::vector<QXResult>{QXResult::Ok});
    // One empty token means one page: the album branch of ParsePage returns before it takes
    // page.next, so the album list is not followed further.
    EXPECT_EQ(loaded.tokens, std::vector<std::wstring>{L""});
    // The third id is empty because the Atom id does not replace a missing gphoto id; the entry
    // still becomes an album.
    ASSERT_EQ(Ids(loaded.albums), (std::vector<std::wstring>{L"5001", L"5002", L""}));
    auto& first = *loaded.albums[0];
    EXPECT_EQ(Text(first, &IQXPhotoBase::GetTitle), L"Album 5001");
    EXPECT_EQ(Text(first, &IQXPhotoBase::GetDescription), L"About 5001");
    EXPECT_EQ(Text(first, &IQXPhotoBase::GetLinkUrl), L"https://picasaweb.test/account/5001");
    EXPECT_EQ(Text(first, &IQXPhotoBase::GetThumbnailUrl), L"https://lh3.test/a/b/s300/5001.jpg");
    EXPECT_EQ(TimeText(first, &IQXPhotoBase::GetCreatedTime), "2016/03/07 21:05:09");
    EXPECT_EQ(TimeText(first, &IQXPhotoBase::GetUpdatedTime), "2016/03/08 21:05:09");
    int count = 0;
    EXPECT_EQ(loaded.albums[0]->GetItemCount(count), QXResult::Ok);
    EXPECT_EQ(count, 12);
    auto& second = *loaded.albums[1];
    EXPECT_EQ(Text(second, &IQXPhotoBase::GetTitle), L"Say \"cheese\" </script><script>x()</script>\t");
    EXPECT_EQ(Text(second, &IQXPhotoBase::GetThumbnailUrl), L"");
    EXPECT_EQ(Text(second, &IQXPhotoBase::GetLinkUrl), L"");
    // "-" is what TimeText gives for a time that is not set, here because "last spring" cannot be
    // read as a date.
    EXPECT_EQ(TimeText(second, &IQXPhotoBase::GetCreatedTime), "-");
    // The variable still holds 12 from the first album, so the 0 has to be written by this call.
    // The counts -3 and 4294967296 both end up as 0, and the call still reports Ok.
    EXPECT_EQ(loaded.albums[1]->GetItemCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(loaded.albums[2]->GetItemCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0);
}

TEST_F(PicasaLoaderTest, PhotoEntriesCarryEveryElementTheyHold) {
    // The second photo has a signed timestamp and a zero width; the third a timestamp below one
    // second, the height "abc" and the file size "x"; the last lacks an id, numbers and a picture
    // address.
    SetRoutes({Answer(kPhotoFeed, {{"kind", "photo"}},
                      Feed(PhotoEntry("71", "First") + PhotoEntry("72", "Second", "-5", "0") +
                           PhotoEntry("73", "Third", "999", "4000", "abc", "x") +
                           "<entry><title>bare</title><content/></entry>"))});
    const LoadedPages loaded = LoadPages(*loader, account, L"5001");
    EXPECT_EQ(loaded.parses, std::vector<QXResult>{QXResult::Ok});
    ASSERT_EQ(Ids(loaded.items), (std::vector<std::wstring>{L"71", L"72", L"73", L""}));
    auto& photo = *loaded.items[0];
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetAlbumId), L"5001");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetTitle), L"First");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetDescription), L"Seen 71");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetLinkUrl), L"https://picasaweb.test/account/5001/71");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetThumbnailUrl), L"https://lh3.test/x/y/s300/71.jpg");
    std::wstring content;
    EXPECT_EQ(loaded.items[0]->GetContentUrl(content), QXResult::Ok);
    // The segment is "/s" followed by GetPhotoContentBound(), which is 1920 here, while the
    // thumbnail address above has the fixed 300.
    EXPECT_EQ(content, L"https://lh3.test/x/y/s1920/71.jpg");
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetCreatedTime), "2016/03/07 21:05:09");
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetUpdatedTime), "2016/03/08 21:05:09");
    // The timestamp counts milliseconds since 1970: 1457000000123 is 1457000000 whole seconds,
    // which is 10:13:20 on 3 March 2016, and the 123 left over are dropped.
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetTakenTime), "2016/03/03 10:13:20");
    std::uint64_t size = 0;
    EXPECT_EQ(loaded.items[0]->GetFileSize(size), QXResult::Ok);
    EXPECT_EQ(size, 2345678u);
    int width = 0, height = 0;
    EXPECT_EQ(photo.GetThumbnailSize(width, height), QXResult::Ok);
    // 4000 x 3000 fitted into 300 gives 300 x 225, as the longer side takes the limit and the
    // ratio 4:3 stays.
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(300, 225));
    EXPECT_EQ(loaded.items[0]->GetContentSize(width, height), QXResult::Ok);
    // ParsePage hands over 4000 x 3000 and the item stores it fitted to the bound: 1920 / 4000 is
    // 0.48, and 3000 x 0.48 is 1440.
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1920, 1440));

    // A timestamp with a sign sets no taken time, one below a second gives
    // the start of 1970; a zero or unreadable side sets no sizes.
    EXPECT_EQ(TimeText(*loaded.items[1], &IQXPhotoBase::GetTakenTime), "-");
    EXPECT_EQ(TimeText(*loaded.items[2], &IQXPhotoBase::GetTakenTime), "1970/01/01 00:00:00");
    // ParsePage stores sizes only when both sides are above 0, so one bad side is enough to leave
    // a photo without any size.
    for (int index : {1, 2, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(loaded.items[index]->GetContentSize(width, height), QXResult::False);
    }
    // Unlike a missing picture size, an unreadable file size is reported as Ok with the value 0.
    EXPECT_EQ(loaded.items[2]->GetFileSize(size), QXResult::Ok);
    EXPECT_EQ(size, 0u);
}

TEST_F(PicasaLoaderTest, APictureAlreadyCachedKeepsItsOwnSize) {
    // A one-pixel PNG, served where the sized thumbnail address points.
    const std::string hex = "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                            "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082";
    std::string png;
    // Two hex digits make one byte. Values such as 0x89 exceed the range of a signed char, hence
    // the explicit cast.
    for (std::size_t at = 0; at < hex.size(); at += 2)
        png += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    // The picture address points at the test server, because DownloadThumbnail below really
    // fetches it.
    const std::string entry =
        "<entry><gphoto:id>81</gphoto:id><content src='" + Url("/pics/81.png") +
        "'/><gphoto:width>4000</gphoto:width><gphoto:height>3000</gphoto:height></entry>";
    // The size segment goes before the file name, so "/pics/81.png" in the feed is requested as
    // "/pics/s300/81.png".
    Route picture("GET", "/pics/s300/81.png", {}, 200, {}, {}, png);
    picture.type = "image/png";
    SetRoutes({Answer(kPhotoFeed, {}, Feed(entry)), picture});
    const LoadedPages first = LoadPages(*loader, account, L"5001");
    ASSERT_EQ(first.items.size(), 1u);
    int width = 0, height = 0;
    EXPECT_EQ(first.items[0]->GetThumbnailSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(300, 225));
    ASSERT_EQ(first.items[0]->DownloadThumbnail(), QXResult::Ok);

    // The same feed is parsed again, but IsThumbnailCached now reports true and ParsePage skips
    // SetThumbnailSize. The size is then that of the one-pixel picture, not the 300 x 225 worked
    // out from the feed.
    const LoadedPages again = LoadPages(*loader, account, L"5001");
    ASSERT_EQ(again.items.size(), 1u);
    EXPECT_EQ(again.items[0]->GetThumbnailSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1, 1));
    EXPECT_EQ(again.items[0]->GetContentSize(width, height), QXResult::Ok); // not cached: from the feed
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1920, 1440));
}

TEST_F(PicasaLoaderTest, PagesFollowTheFirstNextLinkWithTheTokenAndEndWithoutOne) {
    const std::string next2 = Url("/data/feed/api/user/account/albumid/5001?kind=photo&start-index=3");
    const std::string next3 = Url("/data/feed/api/user/account/albumid/5001?kind=photo&start-index=5");
    // A bare ampersand is not allowed in an XML attribute. Replacing the first one is enough, as
    // these addresses hold exactly one.
    auto attribute = [](std::string text) { return text.replace(text.find('&'), 1, "&amp;"); };
    // The routes for start-index 3 and 5 come before the one without a query condition, which
    // would fit their requests too. In the first page a next link without an address is passed
    // over, the second is followed and the third is ignored.
    SetRoutes(
        {Answer(kPhotoFeed, {{"start-index", "3"}},
                Feed(PhotoEntry("3", "c") + PhotoEntry("4", "d"),
                     "<link rel='previous' href='x'/><link rel='next' href='" + attribute(next3) + "'/>")),
         Answer(kPhotoFeed, {{"start-index", "5"}},
                Feed(PhotoEntry("5", "e"), "<link rel='self' href='y'/>")),
         Answer(kPhotoFeed, {},
                Feed(PhotoEntry("1", "a") + PhotoEntry("2", "b"),
                     "<link rel='next'/><link rel='next' href='" + attribute(next2) +
                         "'/><link rel='next' href='https://picasaweb.test/never'/>"))});
    const LoadedPages loaded = LoadPages(*loader, account, L"5001");
    EXPECT_EQ(loaded.parses, std::vector<QXResult>(3, QXResult::Ok));
    // The page token is the whole next address with its ampersand unescaped, and the empty token
    // after the third page ends the loading.
    EXPECT_EQ(loaded.tokens, (std::vector<std::wstring>{ToWide(next2), ToWide(next3), L""}));
    EXPECT_EQ(Ids(loaded.items), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, kPhotoFeed);
    // The access token is appended to whatever query the address already has, on the first page as
    // well as on the followed links.
    EXPECT_EQ(requests[0].query, "kind=photo&access_token=at-1");
    EXPECT_EQ(requests[1].query, "kind=photo&start-index=3&access_token=at-1");
    EXPECT_EQ(requests[2].query, "kind=photo&start-index=5&access_token=at-1");
}

TEST_F(PicasaLoaderTest, EachPageOfPhotosComesInTheAlbumSortOrder) {
    // With this kind the photos come by title: both apples stand before "pear" despite the capital
    // letter, and the two keep their feed order, 2 before 3. The preference has to be set before
    // the load, since sorting happens while a page is parsed.
    ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", 1), QXResult::Ok);
    SetRoutes({Answer(kPhotoFeed, {},
                      Feed(PhotoEntry("1", "pear") + PhotoEntry("2", "Apple") + PhotoEntry("3", "apple")))});
    const LoadedPages loaded = LoadPages(*loader, account, L"5001");
    EXPECT_EQ(Ids(loaded.items), (std::vector<std::wstring>{L"2", L"3", L"1"}));
}

TEST_F(PicasaLoaderTest, ARefusedTokenAnswerIsAskedOnceMoreAndNeverKept) {
    // Has to begin with the text of kPicasaTokenRefused, because ProbeAnswer compares just that
    // many leading characters. It arrives with a success status, so the body alone tells the
    // refusal.
    const std::string refused = "Token invalid - Invalid token: Cannot parse referred token string";
    struct Case {
        const char* what;
        std::vector<Route> routes;
        QXResult download;
        std::size_t requests;
    };
    // Limits a route to one answer, so that the repeated request falls through to the route after
    // it. A refusal without this limit meets both attempts.
    auto once = [](Route route) {
        route.times = 1;
        return route;
    };
    // "Token" is shorter than the refusal text, so it is no refusal and is saved like a feed;
    // judging the content is left to ParsePage. An error status ends the download after one
    // request, as the repeat is meant for refused tokens.
    const Case cases[] = {
        {"refused, then a feed",
         {once(Answer(kAlbumFeed, {}, refused)), Answer(kAlbumFeed, {}, Feed(""))},
         QXResult::Ok,
         2},
        {"refused twice", {Answer(kAlbumFeed, {}, refused)}, QXResult::False, 2},
        {"a feed at once", {Answer(kAlbumFeed, {}, Feed(""))}, QXResult::Ok, 1},
        {"a short answer", {Answer(kAlbumFeed, {}, "Token")}, QXResult::Ok, 1},
        {"an error status", {Answer(kAlbumFeed, {}, Feed(""), 500)}, QXResult::False, 1},
        {"not found", {Answer(kAlbumFeed, {}, Feed(""), 404)}, QXResult::False, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRoutes(c.routes);
        const LQXPath page = PagePath(*account, L"");
        (void)page.RemoveFile(); // left by the case before
        EXPECT_EQ(loader->DownloadFirstPage(page, L"", account), c.download);
        // A page file exists exactly when the download succeeded: DownloadFirstPage saves the body
        // after the probe has passed it, so a refusal leaves no file behind.
        EXPECT_EQ(page.Exists(), c.download == QXResult::Ok);
        const auto requests = Requests();
        ASSERT_EQ(requests.size(), c.requests);
        for (const auto& request : requests)
            EXPECT_EQ(request.query, "kind=album&access_token=at-1");
    }
}

TEST_F(PicasaLoaderTest, RequestsGoOnlyToTheServiceWithItsOwnAddresses) {
    // The id "../x?y" must stay one path segment: its slash becomes %2F and its question mark %3F,
    // so it can neither leave the album path nor start a query.
    SetRoutes({Answer("/data/feed/api/user/account/albumid/..%2Fx%3Fy", {}, Feed(""))});
    const LQXPath page = PagePath(*account, L"x");
    EXPECT_EQ(loader->DownloadFirstPage(page, L"../x?y", account), QXResult::Ok);
    // A next address is turned down for another host, for plain http, for the right host placed as
    // user name before another one, and for a local file. Otherwise the access token would be sent
    // along to that address.
    for (const std::string& next :
         {std::string("https://evil.test/data/feed"), "http://" + ToUTF8(m_host) + "/data/feed",
          "https://" + ToUTF8(m_host) + "@evil.test/data", std::string("file:///etc/passwd")})
        EXPECT_EQ(loader->DownloadNextPage(page, account, ToWide(next)), QXResult::False) << next;
    std::shared_ptr<IQXPhotoAccount> none;
    // A plain test account is no OAuth 2.0 account, so both downloads answer NotAvailable, even
    // for a valid service address.
    auto plain = std::make_shared<QXTestPhotoAccount>(L"Picasa", L"plain");
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", none), QXResult::NullArgument);
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", plain), QXResult::NotAvailable);
    EXPECT_EQ(loader->DownloadNextPage(page, plain, ToWide(Url(kAlbumFeed))), QXResult::NotAvailable);
    const auto requests = Requests();
    // Just the request with the encoded album id reached the server; the calls after it ended
    // before sending anything to it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "kind=photo&access_token=at-1");
}

TEST_F(PicasaLoaderTest, HostileFeedsEndThePageAndWriteOnlyIntoTheCache) {
    std::string many;
    // The titles look like relative paths, so a loader that used them as file names would write
    // outside the cache.
    for (int i = 0; i < 10000; ++i)
        many += PhotoEntry(std::to_string(i), "../../p" + std::to_string(i));
    const std::string big = Feed(many);
    // Nested entities grow with each level: a is 10 letters, b 80, c 800, d 8,000, e 80,000 and f
    // 800,000, so the title would be 4.8 million letters long. The parse is expected to fail
    // instead of expanding it.
    const std::string laughs =
        "<?xml version='1.0'?><!DOCTYPE feed [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
        "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]>"
        "<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>&f;&f;&f;&f;&f;&f;</title></entry></feed>";
    // Each case gives the expected result of the download, that of the parse, and the number of
    // photos. Text that is not a feed still downloads with Ok, because ProbeAnswer looks for the
    // refusal alone, and fails later in ParsePage. Without the Atom namespace the document parses
    // with Ok but yields no photos.
    const std::vector<HostileCase> cases = {
        {"10,000 photos", Answer(kPhotoFeed, {}, big), QXResult::Ok, QXResult::Ok, 10000},
        {"cut off in transfer", Cut(Answer(kPhotoFeed, {}, big), 4000), QXResult::False, QXResult::Ok, 0},
        {"cut off in the text", Answer(kPhotoFeed, {}, big.substr(0, big.size() / 2)), QXResult::Ok,
         QXResult::False, 0},
        {"not XML", Answer(kPhotoFeed, {}, "{\"feed\": []}"), QXResult::Ok, QXResult::False, 0},
        {"an empty answer", Answer(kPhotoFeed, {}, ""), QXResult::Ok, QXResult::False, 0},
        {"another vocabulary", Answer(kPhotoFeed, {}, "<feed><entry><title>t</title></entry></feed>"),
         QXResult::Ok, QXResult::Ok, 0},
        {"entities that explode", Answer(kPhotoFeed, {}, laughs), QXResult::Ok, QXResult::False, 0},
        {"an external entity",
         Answer(kPhotoFeed, {},
                "<?xml version='1.0'?><!DOCTYPE feed [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
                "<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>&x;</title></entry></feed>"),
         QXResult::Ok, QXResult::Ok, 1},
        {"links to local files",
         Answer(kPhotoFeed, {},
                Feed("<entry><gphoto:id>../../../../x</gphoto:id><content src='file:///etc/passwd'/></entry>",
                     "<link rel='next' href='file:///etc/passwd'/>")),
         QXResult::Ok, QXResult::Ok, 1},
    };
    // Album id 5001 sends all these answers through the photo branch of ParsePage.
    CheckHostileAnswers(*loader, account, L"Picasa", L"5001", cases, 2, false);
}

} // namespace
