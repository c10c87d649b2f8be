// 500px's published photos from a loopback stand-in of its API: every field
// the loader maps, the image choice, the drop rules, paging by the answer's
// page numbers with a fresh signature per page and hostile answers.
#include "app/album/QX500pxAnswers.h"
#include "app/album/QXPhotoAlbumDataLoader500px.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/album/testing/QXWebLoaderTest.h"

using namespace loadertest;

namespace {

const char* const kPhotos = "/v1/photos";

using Members = std::vector<std::pair<std::string, std::string>>;

// A photo from members given as raw JSON values; a member whose value is
// empty is left out, one in `changes` replaces the default.
std::string Photo(const std::string& id, const Members& changes = {}) {
    // The defaults make a photo the loader keeps, so a case names only what it changes. The id
    // goes in without quotes: "901" becomes the number 901, and "1e400" a number no double can
    // hold.
    Members members{{"id", id},
                    {"name", "\"Photo " + id + "\""},
                    {"url", "\"/photo/" + id + "\""},
                    {"description", "\"Seen " + id + "\""},
                    {"created_at", "\"2016-03-07T21:05:09-05:00\""},
                    {"taken_at", "\"2016-03-01T10:20:30-05:00\""},
                    {"images", "[{\"size\":20,\"url\":\"https://drscdn.test/" + id +
                                   "_20.jpg\"},{\"size\":2048,\"url\":\"https://drscdn.test/" + id +
                                   "_2048.jpg\"}]"}};
    for (const auto& [name, value] : changes) {
        bool found = false;
        for (auto& member : members)
            if (member.first == name) {
                // An empty value is stored here and skipped when the text is written, so {"url",
                // ""} removes the member while {"taken_at", "null"} writes a JSON null. The cases
                // below rely on the two being different.
                member.second = value;
                found = true;
            }
        if (!found)
            members.emplace_back(name, value);
    }
    std::string json = "{";
    // The size test puts a comma only after something has followed the opening brace, so leaving
    // out the first member gives no stray comma.
    for (const auto& [name, value] : members)
        if (!value.empty())
            json += (json.size() > 1 ? "," : "") + ("\"" + name + "\":") + value;
    return json + "}";
}

// Both page numbers are pasted in raw: an empty string leaves the member out, and "\"3\"" makes it
// text. total_items stays 99 whatever the list holds, so a test that sees paging end also shows
// that this count does not drive it.
std::string Page(const std::vector<std::string>& photos, const std::string& current = "1",
                 const std::string& total = "1") {
    std::string list;
    for (const auto& photo : photos)
        list += (list.empty() ? "" : ",") + photo;
    return "{\"feature\":\"user\"," + (current.empty() ? "" : "\"current_page\":" + current + ",") +
           (total.empty() ? "" : "\"total_pages\":" + total + ",") + "\"total_items\":99,\"photos\":[" +
           list + "]}";
}

class FiveHundredPxLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        StartApi(L"500pxApi");
    }
    std::shared_ptr<IQXPhotoAccount> account = Account(L"500px");
    std::shared_ptr<IQXPhotoAlbumDataLoader> loader = std::make_shared<QXPhotoAlbumDataLoader500px>();
};

TEST_F(FiveHundredPxLoaderTest, APhotoCarriesItsFieldsAndImages) {
    SetRoutes({Answer(kPhotos, {}, Page({Photo("901")}))});
    const LoadedPages loaded = LoadPages(*loader, account, L"");
    EXPECT_TRUE(loaded.albums.empty());
    ASSERT_EQ(Ids(loaded.items), std::vector<std::wstring>{L"901"});
    auto& photo = *loaded.items[0];
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetAlbumId), L"");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetTitle), L"Photo 901");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetDescription), L"Seen 901");
    // The link is the answer's url as it stands, a path with no host put before it.
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetLinkUrl), L"/photo/901");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetThumbnailUrl), L"https://drscdn.test/901_20.jpg");
    std::wstring content;
    EXPECT_EQ(loaded.items[0]->GetContentUrl(content), QXResult::Ok);
    EXPECT_EQ(content, L"https://drscdn.test/901_2048.jpg");
    // The offset is dropped, not applied: 21:05:09-05:00 stays 21:05:09, where a conversion to UTC
    // would give 02:05:09 on the next day.
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetCreatedTime), "2016/03/07 21:05:09");
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetTakenTime), "2016/03/01 10:20:30");
    std::wstring title, link;
    EXPECT_EQ(loader->GetTitle(L"", account, title, link), QXResult::Ok);
    EXPECT_EQ(title, L"500px - account");
}

// Photo 6 is good in every case and follows the photo under test, so a result of just "6" shows
// that one bad photo is dropped without ending the page.
TEST_F(FiveHundredPxLoaderTest, PhotosWithoutWhatTheyNeedAreLeftOut) {
    struct Case {
        const char* what;
        Members changes;
        // Whether photo 5 stays; when false, the two expectations after it are not compared.
        bool kept;
        const char* taken;
        const wchar_t* thumbnail;
    };
    // A null or absent taken_at falls back to created_at, but an unreadable one costs the photo.
    // Of two images of size 20 the later wins, and a broken image entry costs the photo although a
    // good 2048 follows. The id 4294967301 is 2^32 + 5, which would pass for photo 5 if it were
    // cut to 32 bits.
    const Case cases[] = {
        {"as given", {}, true, "2016/03/01 10:20:30", L"https://drscdn.test/5_20.jpg"},
        {"taken_at null",
         {{"taken_at", "null"}},
         true,
         "2016/03/07 21:05:09",
         L"https://drscdn.test/5_20.jpg"},
        {"no taken_at", {{"taken_at", ""}}, true, "2016/03/07 21:05:09", L"https://drscdn.test/5_20.jpg"},
        {"no description",
         {{"description", "null"}},
         true,
         "2016/03/01 10:20:30",
         L"https://drscdn.test/5_20.jpg"},
        {"no small image", {{"images", "[{\"size\":2048,\"url\":\"c\"}]"}}, true, "2016/03/01 10:20:30", L""},
        {"a later image replaces",
         {{"images",
           "[{\"size\":20,\"url\":\"a\"},{\"size\":2048,\"url\":\"c\"},{\"size\":20,\"url\":\"b\"}]"}},
         true,
         "2016/03/01 10:20:30",
         L"b"},
        {"no large image", {{"images", "[{\"size\":20,\"url\":\"a\"}]"}}, false, "", L""},
        {"large image after a broken one",
         {{"images",
           "[{\"size\":20,\"url\":\"a\"},{\"size\":\"big\",\"url\":\"x\"},{\"size\":2048,\"url\":\"c\"}]"}},
         false,
         "",
         L""},
        {"taken_at unreadable", {{"taken_at", "\"soon\""}}, false, "", L""},
        {"no created_at", {{"created_at", ""}}, false, "", L""},
        {"id as text", {{"id", "\"5\""}}, false, "", L""},
        {"id past 32 bits", {{"id", "4294967301"}}, false, "", L""},
        {"name a number", {{"name", "5"}}, false, "", L""},
        {"no url", {{"url", ""}}, false, "", L""},
        {"images an object", {{"images", "{}"}}, false, "", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRoutes({Answer(kPhotos, {}, Page({Photo("5", c.changes), Photo("6")}))});
        const LoadedPages loaded = LoadPages(*loader, account, L"");
        EXPECT_EQ(loaded.parses, std::vector<QXResult>{QXResult::Ok});
        const std::vector<std::wstring> expected =
            c.kept ? std::vector<std::wstring>{L"5", L"6"} : std::vector<std::wstring>{L"6"};
        ASSERT_EQ(Ids(loaded.items), expected);
        // Only when photo 5 was kept is items[0] that photo; otherwise it is photo 6.
        if (c.kept) {
            EXPECT_EQ(TimeText(*loaded.items[0], &IQXPhotoBase::GetTakenTime), c.taken);
            EXPECT_EQ(Text(*loaded.items[0], &IQXPhotoBase::GetThumbnailUrl), c.thumbnail);
        }
    }
}

// First walks three linked pages, then feeds single answers to pin down which of them yield a
// token for a further page.
TEST_F(FiveHundredPxLoaderTest, PagesGoOnWhileTheCurrentPageIsBelowTheTotal) {
    SetRoutes({Answer(kPhotos, {{"page", "1"}}, Page({Photo("1"), Photo("2")}, "1", "3")),
               Answer(kPhotos, {{"page", "2"}}, Page({Photo("3")}, "2", "3")),
               Answer(kPhotos, {{"page", "3"}}, Page({Photo("4")}, "3", "3"))});
    const LoadedPages loaded = LoadPages(*loader, account, L"");
    EXPECT_EQ(loaded.parses, std::vector<QXResult>(3, QXResult::Ok));
    EXPECT_EQ(Ids(loaded.items), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
    const std::wstring photos = ToWide(Url(kPhotos));
    // The token is the whole address of the next page, here page 1 + 1 = 2, without any signature
    // parameters; those are added when the request is sent.
    EXPECT_EQ(loaded.tokens[0], photos +
                                    L"?feature=user&user_id=account&page=2&sort=taken_at&sort_direction=desc"
                                    L"&image_size=20%2C2048");
    EXPECT_EQ(loaded.tokens[2], L"");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    std::set<std::string> nonces;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const auto& request = requests[page - 1];
        EXPECT_EQ(request.path, kPhotos);
        EXPECT_EQ(request.PlainQuery(), "feature=user&user_id=account&page=" + std::to_string(page) +
                                            "&sort=taken_at&sort_direction=desc&image_size=20%2C2048");
        EXPECT_EQ(request.oauth1, "valid");
        // "oauth_nonce=" is 12 characters long, so the 40 taken hold 28 from its value on. A query
        // without a nonce makes find return npos and substr throw, which fails the test too.
        nonces.insert(request.query.substr(request.query.find("oauth_nonce=")).substr(0, 40));
    }
    EXPECT_EQ(nonces.size(), 3u); // each page signed afresh

    struct Case {
        const char* what;
        std::string body;
        QXResult result;
        bool next;
    };
    // A last photo that is merely left out does not stop the paging, whereas a last entry that is
    // no object fails the parse and gives no token. A total that is missing or given as text ends
    // the paging with Ok.
    const Case cases[] = {
        {"page 2 of 3", Page({Photo("1")}, "2", "3"), QXResult::Ok, true},
        {"page 3 of 3", Page({Photo("1")}, "3", "3"), QXResult::Ok, false},
        {"no total", Page({Photo("1")}, "2", ""), QXResult::Ok, false},
        {"total as text", Page({Photo("1")}, "2", "\"3\""), QXResult::Ok, false},
        {"last photo left out", Page({Photo("1"), Photo("2", {{"images", "[]"}})}, "2", "3"), QXResult::Ok,
         true},
        {"last photo not an object", Page({Photo("1"), "\"x\""}, "2", "3"), QXResult::False, false},
        {"no photos", "{\"current_page\":1,\"total_pages\":2}", QXResult::False, false},
        {"an error answer", "{\"status\":401,\"error\":\"Unauthorized\"}", QXResult::False, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRoutes({Answer(kPhotos, {}, c.body)});
        // The final 1 holds the load to one page, so exactly one token comes back even where the
        // answer promises a further page.
        const LoadedPages one = LoadPages(*loader, account, L"", 1);
        EXPECT_EQ(one.parses, std::vector<QXResult>{c.result});
        ASSERT_EQ(one.tokens.size(), 1u);
        EXPECT_EQ(one.tokens[0].empty(), !c.next);
        if (c.next) {
            // Page 2 leads to 2 + 1 = 3; the ampersands on both sides keep a number such as 30
            // from matching.
            EXPECT_NE(one.tokens[0].find(L"&page=3&"), std::wstring::npos);
        }
    }
}

TEST_F(FiveHundredPxLoaderTest, RequestsNeedTheSignInAndGoOnlyToTheServiceHost) {
    SetRoutes({});
    const LQXPath page = PagePath(*account, L"");
    // Refused in turn: a foreign host, the right host over plain http, a file address, and the
    // right address without a page number.
    for (const std::string& next :
         {std::string("https://evil.test/v1/photos?page=2"), "http://" + ToUTF8(m_host) + "/v1/photos?page=2",
          std::string("file:///etc/passwd?page=2"), Url(kPhotos)})
        EXPECT_EQ(loader->DownloadNextPage(page, account, ToWide(next)), QXResult::False) << next;
    std::shared_ptr<IQXPhotoAccount> none;
    auto plain = std::make_shared<QXTestPhotoAccount>(L"500px", L"plain");
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", none), QXResult::NullArgument);
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", plain), QXResult::NotAvailable);
    // This address has the right host and a page number, so NotAvailable can only come from the
    // account.
    EXPECT_EQ(loader->DownloadNextPage(page, plain, ToWide(Url(kPhotos) + "?page=2")),
              QXResult::NotAvailable);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(FiveHundredPxLoaderTest, HostileAnswersEndThePageAndWriteOnlyIntoTheCache) {
    std::vector<std::string> many;
    // The names carry an escaped quote, a closing script tag, a NUL and an escape character, to
    // show that such text passes through parsing without harm to the count.
    for (int i = 0; i < 10000; ++i)
        many.push_back(Photo(std::to_string(i), {{"name", "\"\\\"</script>\\u0000\\u001b\""}}));
    const std::string big = Page(many, "1", "2");
    // The two results are those of the download and the parse, then comes the number of photos.
    // Dropping the last two characters removes the closing "]}": the download succeeds, but the
    // parse fails and none of the 10,000 whole photos before the cut is given. In the page number
    // case, 2147483647 is the largest signed 32-bit number and the total is one more; the page's
    // photo still arrives.
    const std::vector<HostileCase> cases = {
        {"10,000 photos", Answer(kPhotos, {}, big), QXResult::Ok, QXResult::Ok, 10000},
        {"cut off in transfer", Cut(Answer(kPhotos, {}, big), 2000), QXResult::False, QXResult::Ok, 0},
        {"cut off in the text", Answer(kPhotos, {}, big.substr(0, big.size() - 2)), QXResult::Ok,
         QXResult::False, 0},
        {"1e400", Answer(kPhotos, {}, Page({Photo("1e400")})), QXResult::Ok, QXResult::False, 0},
        {"a page number past 32 bits", Answer(kPhotos, {}, Page({Photo("1")}, "2147483647", "2147483648")),
         QXResult::Ok, QXResult::Ok, 1},
        {"unauthorised", Answer(kPhotos, {}, "{}", 401), QXResult::False, QXResult::Ok, 0},
    };
    CheckHostileAnswers(*loader, account, L"500px", L"", cases, 1);
}

} // namespace
