// Tumblr's blogs and photo posts from a loopback stand-in of its API: the
// blogs as albums, every picture of a post as a photo with the size choice,
// paging by 20 posts from the page file's number, the signed requests and
// hostile answers.
#include "app/album/QXPhotoAlbumDataLoaderTumblr.h"
#include "app/album/QXTumblrAnswers.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/album/testing/QXWebLoaderTest.h"

using namespace loadertest;

namespace {

// Has to agree with the album id "tblog" and with the blog domain that SetUp sets, as the loader
// builds the path from both.
const char* const kPosts = "/v2/blog/tblog.blogs.test/posts/photo";

// The updated member is passed as raw text with its comma, so a case can drop it with "" or give
// it another type or range.
std::string Blog(const std::string& name, const std::string& updated = "\"updated\":1457384709,") {
    return "{\"name\":\"" + name + "\",\"title\":\"Blog " + name + "\",\"url\":\"https://" + name +
           ".blogs.test/\",\"description\":\"About " + name + "\"," + updated + "\"posts\":3}";
}

std::string UserInfo(const std::string& blogs) {
    return "{\"meta\":{\"status\":200},\"response\":{\"user\":{\"name\":\"u\",\"blogs\":[" + blogs + "]}}}";
}

// The height is half the width, rounded down (301 gives 150), and the address carries the width,
// so an expected value shows which entry was chosen.
std::string Sizes(const std::vector<int>& widths) {
    std::string sizes;
    for (int width : widths)
        sizes += (sizes.empty() ? "" : ",") + std::string("{\"width\":") + std::to_string(width) +
                 ",\"height\":" + std::to_string(width / 2) + ",\"url\":\"https://media.test/" +
                 std::to_string(width) + ".jpg\"}";
    return "[" + sizes + "]";
}

// An empty caption leaves the member out altogether. The original size is always 1 by 1 with the
// address "x", so a loader that took it instead of an alternative size would show up in the
// expected addresses.
std::string Picture(const std::string& caption, const std::string& sizes) {
    return "{" + (caption.empty() ? std::string() : "\"caption\":\"" + caption + "\",") +
           "\"alt_sizes\":" + sizes + ",\"original_size\":{\"width\":1,\"height\":1,\"url\":\"x\"}}";
}

// The id goes in unquoted, which lets cases send numbers such as 9223372036854775808 or 1e400 that
// no string would test. The photos are raw JSON too, so they need not be an array.
std::string Post(const std::string& id, const std::string& photos,
                 const std::string& timestamp = "\"timestamp\":1457384709,") {
    return "{\"id\":" + id + ",\"post_url\":\"https://tblog.blogs.test/post/" + id + "\"," + timestamp +
           "\"type\":\"photo\",\"photos\":" + photos + "}";
}

// The total stays at 99 whatever the list holds. The paging test ends after 59 posts all the same,
// so the total does not decide whether another page follows.
std::string Posts(const std::vector<std::string>& posts) {
    std::string list;
    for (const auto& post : posts)
        list += (list.empty() ? "" : ",") + post;
    return "{\"meta\":{\"status\":200},\"response\":{\"posts\":[" + list + "],\"total_posts\":99}}";
}

// Each post has exactly one picture, so the number of items equals the number of posts.
std::vector<std::string> Numbered(int first, int count) {
    std::vector<std::string> posts;
    for (int id = first; id < first + count; ++id)
        posts.push_back(Post(std::to_string(id), "[" + Picture("c", Sizes({500})) + "]"));
    return posts;
}

class TumblrLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        StartApi(L"tumblrApi");
        // The loader looks this host up under the name tumblrBlog and appends it to the blog's
        // name, which turns "tblog" into "tblog.blogs.test".
        SetPreference(L"glimmerBox.oauth.host.tumblrBlog", L"blogs.test");
    }
    // Members are made before SetUp runs, so neither of these can depend on the API server or the
    // preference set there.
    std::shared_ptr<IQXPhotoAccount> account = Account(L"Tumblr");
    std::shared_ptr<IQXPhotoAlbumDataLoader> loader = std::make_shared<QXPhotoAlbumDataLoaderTumblr>();
};

TEST(QXTumblrAnswers, PageNumbersComeFromTheAlbumLoadersFileNames) {
    // The number has to fit 32 bits: 4294967295 is the largest, and one more gives no number
    // instead of wrapping round to 0. A sign, missing digits, a missing extension or another
    // prefix give none either.
    const std::pair<const wchar_t*, std::optional<std::uint32_t>> cases[] = {
        {L"photos_00000.dat", 0u},
        {L"photos_00012.dat", 12u},
        {L"photos_4294967295.dat", 4294967295u},
        {L"photos_4294967296.dat", std::nullopt},
        {L"photos_-1.dat", std::nullopt},
        {L"photos_.dat", std::nullopt},
        {L"photos_00001", std::nullopt},
        {L"page_00001.dat", std::nullopt},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(TumblrPageNumber(name), number) << ToUTF8(name);
}

TEST_F(TumblrLoaderTest, EachBlogWithAllItsMembersIsAnAlbum) {
    struct Case {
        const char* what;
        std::string body;
        QXResult result;
        std::vector<std::wstring> ids;
    };
    // Albums keep the order of the answer, so the three blogs are deliberately not sorted. A blog
    // whose updated member is missing, is text or is past 32 bits (4294967296 is 2 to the power
    // 32) is left out without failing the page, even in last place. A last entry that is not an
    // object does fail it, yet the album read before it stays.
    const Case cases[] = {
        {"three blogs",
         UserInfo(Blog("c") + "," + Blog("a") + "," + Blog("b")),
         QXResult::Ok,
         {L"c", L"a", L"b"}},
        {"no updated", UserInfo(Blog("a", "") + "," + Blog("b")), QXResult::Ok, {L"b"}},
        {"updated as text",
         UserInfo(Blog("a") + "," + Blog("b", "\"updated\":\"1457384709\",")),
         QXResult::Ok,
         {L"a"}},
        {"updated past 32 bits",
         UserInfo(Blog("a", "\"updated\":4294967296,") + "," + Blog("b")),
         QXResult::Ok,
         {L"b"}},
        {"last blog not an object", UserInfo(Blog("a") + ",7"), QXResult::False, {L"a"}},
        {"no blogs", UserInfo(""), QXResult::Ok, {}},
        {"blogs not an array", "{\"response\":{\"user\":{\"blogs\":{}}}}", QXResult::False, {}},
        {"an error answer",
         "{\"meta\":{\"status\":401,\"msg\":\"Not Authorized\"},\"response\":[]}",
         QXResult::False,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRoutes({Answer("/v2/user/info", {}, c.body)});
        const LoadedPages loaded = LoadPages(*loader, account, L"");
        EXPECT_EQ(loaded.parses, std::vector<QXResult>{c.result});
        EXPECT_EQ(Ids(loaded.albums), c.ids);
    }
    // The cases above compare only ids and results; this load looks at the members of one album
    // and at the request behind it.
    SetRoutes({Answer("/v2/user/info", {}, UserInfo(Blog("a")))});
    const LoadedPages loaded = LoadPages(*loader, account, L"");
    ASSERT_EQ(loaded.albums.size(), 1u);
    auto& album = *loaded.albums[0];
    EXPECT_EQ(Text(album, &IQXPhotoBase::GetTitle), L"Blog a");
    EXPECT_EQ(Text(album, &IQXPhotoBase::GetDescription), L"About a");
    EXPECT_EQ(Text(album, &IQXPhotoBase::GetLinkUrl), L"https://a.blogs.test/");
    // 1457384709 seconds are 16867 whole days since 1970, which is 2016/03/07, and 75909 seconds
    // more, which is 21:05:09 in UTC.
    EXPECT_EQ(TimeText(album, &IQXPhotoBase::GetUpdatedTime), "2016/03/07 21:05:09");
    const std::wstring picture = Text(album, &IQXPhotoBase::GetThumbnailUrl);
    // The blog's answer names no picture, so the album shows the local folder picture. Searching
    // backwards from position 0 finds a match only at the very start, which makes this a prefix
    // check.
    EXPECT_EQ(picture.rfind(L"file:///", 0), 0u);
    EXPECT_NE(picture.find(L"/Glimmerbox/views/PhotoAlbum/img/Folder.png"), std::wstring::npos);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v2/user/info");
    // The blog list is asked without an API key; the OAuth signature alone identifies the caller.
    EXPECT_EQ(requests[0].PlainQuery(), "");
    EXPECT_EQ(requests[0].oauth1, "valid");
}

TEST_F(TumblrLoaderTest, EveryPictureOfAPostIsAPhotoWithTheSizesChosen) {
    const std::string hostile = "Say \\\"cheese\\\" </script><b>\\u0007";
    // The posts that must give nothing stand between good ones: a width of 0, a negative width, no
    // timestamp, an id one past the signed 64-bit range, and photos that are an object. Post 130
    // is good and comes last, so the page still ends with Ok.
    SetRoutes({Answer(
        kPosts, {},
        Posts({Post("123", "[" + Picture(hostile, Sizes({1280, 500, 400, 250, 100, 75})) + "," +
                               Picture("second", Sizes({250, 100})) + "]"),
               Post("124", "[" + Picture("", Sizes({500})) + "," + Picture("kept", Sizes({500})) + "]"),
               Post("125", "[" +
                               Picture("walk stops", "[{\"width\":640,\"height\":480,\"url\":\"a\"},"
                                                     "{\"width\":1280,\"height\":960},"
                                                     "{\"width\":2048,\"height\":1536,\"url\":\"b\"}]") +
                               "]"),
               Post("126", "[" + Picture("zero wide", Sizes({0})) + "]"),
               Post("127", "[" + Picture("negative", "[{\"width\":-5,\"height\":4,\"url\":\"n\"}]") + "]"),
               Post("128", "[" + Picture("no time", Sizes({500})) + "]", ""),
               Post("9223372036854775808", "[" + Picture("id past 64 bits", Sizes({500})) + "]"),
               Post("129", "{}"), Post("130", "[" + Picture("last", Sizes({300, 301})) + "]")}))});
    const LoadedPages loaded = LoadPages(*loader, account, L"tblog");
    EXPECT_EQ(loaded.parses, std::vector<QXResult>{QXResult::Ok});
    EXPECT_EQ(loaded.tokens, std::vector<std::wstring>{L""});
    // The id is the post's id and the picture's place in the post. The place counts skipped
    // pictures too: the first picture of 124 has no caption, so the second remains 124_1 and does
    // not become 124_0.
    ASSERT_EQ(Ids(loaded.items),
              (std::vector<std::wstring>{L"123_0", L"123_1", L"124_1", L"125_0", L"130_0"}));
    auto& first = *loaded.items[0];
    EXPECT_EQ(Text(first, &IQXPhotoBase::GetAlbumId), L"tblog");
    EXPECT_EQ(Text(first, &IQXPhotoBase::GetDescription), L"Say \"cheese\" </script><b>\a");
    EXPECT_EQ(Text(first, &IQXPhotoBase::GetLinkUrl), L"https://tblog.blogs.test/post/123");
    EXPECT_EQ(Text(*loaded.items[1], &IQXPhotoBase::GetLinkUrl), L"https://tblog.blogs.test/post/123");
    EXPECT_EQ(TimeText(first, &IQXPhotoBase::GetCreatedTime), "2016/03/07 21:05:09");
    struct Chosen {
        std::wstring content, thumbnail;
        std::pair<int, int> contentSize, thumbnailSize;
    };
    // One row for each id above, in the same order. Of the widths 1280 to 75 the content takes
    // 1280 and the thumbnail 400. When only 250 and 100 exist, both take 250. In post 125 the
    // second size has no address, which ends the walk, so 640 is used although 2048 follows. Of
    // 300 and 301 the wider is the content and the narrower the thumbnail.
    const Chosen chosen[] = {
        {L"https://media.test/1280.jpg", L"https://media.test/400.jpg", {1280, 640}, {400, 200}},
        {L"https://media.test/250.jpg", L"https://media.test/250.jpg", {250, 125}, {250, 125}},
        {L"https://media.test/500.jpg", L"https://media.test/500.jpg", {500, 250}, {500, 250}},
        {L"a", L"a", {640, 480}, {640, 480}},
        {L"https://media.test/301.jpg", L"https://media.test/300.jpg", {301, 150}, {300, 150}},
    };
    for (std::size_t index = 0; index < std::size(chosen); ++index) {
        SCOPED_TRACE(index);
        auto& item = *loaded.items[index];
        std::wstring content;
        EXPECT_EQ(item.GetContentUrl(content), QXResult::Ok);
        EXPECT_EQ(content, chosen[index].content);
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetThumbnailUrl), chosen[index].thumbnail);
        int width = 0, height = 0;
        EXPECT_EQ(item.GetContentSize(width, height), QXResult::Ok);
        EXPECT_EQ(std::make_pair(width, height), chosen[index].contentSize);
        EXPECT_EQ(item.GetThumbnailSize(width, height), QXResult::Ok);
        EXPECT_EQ(std::make_pair(width, height), chosen[index].thumbnailSize);
    }
}

TEST_F(TumblrLoaderTest, PostResultsDecideThePageResult) {
    struct Case {
        const char* what;
        std::vector<std::string> posts;
        QXResult result;
        std::size_t items;
    };
    // An empty photos array in the last post gives False, but the same empty array in a post
    // without an id gives Ok: such a post is passed over before its pictures count. A missing
    // caption on the only picture gives False as well.
    const Case cases[] = {
        {"no posts", {}, QXResult::Ok, 0},
        {"last post without pictures",
         {Post("1", "[" + Picture("a", Sizes({500})) + "]"), Post("2", "[]")},
         QXResult::False,
         1},
        {"last picture without caption",
         {Post("1", "[" + Picture("", Sizes({500})) + "]")},
         QXResult::False,
         0},
        {"last post lacks its id",
         {Post("1", "[" + Picture("a", Sizes({500})) + "]"),
          "{\"post_url\":\"u\",\"timestamp\":1,\"photos\":[]}"},
         QXResult::Ok,
         1},
        {"last post not an object",
         {Post("1", "[" + Picture("a", Sizes({500})) + "]"), "[]"},
         QXResult::False,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRoutes({Answer(kPosts, {}, Posts(c.posts))});
        const LoadedPages loaded = LoadPages(*loader, account, L"tblog");
        EXPECT_EQ(loaded.parses, std::vector<QXResult>{c.result});
        // Photos read before the failing post are kept, so a result of False can come with one
        // item.
        EXPECT_EQ(loaded.items.size(), c.items);
    }
}

TEST_F(TumblrLoaderTest, PagesOfTwentyPostsGoOnByTheirPageFileNumber) {
    // The routes differ only in their offset, so a wrong offset finds no answer. The last page has
    // 19 posts, one short of a full page, and that is what ends the paging: 20 + 20 + 19 = 59
    // items.
    SetRoutes({Answer(kPosts, {{"offset", "0"}}, Posts(Numbered(100, 20))),
               Answer(kPosts, {{"offset", "20"}}, Posts(Numbered(200, 20))),
               Answer(kPosts, {{"offset", "40"}}, Posts(Numbered(300, 19)))});
    const LoadedPages loaded = LoadPages(*loader, account, L"tblog");
    EXPECT_EQ(loaded.parses, std::vector<QXResult>(3, QXResult::Ok));
    EXPECT_EQ(loaded.items.size(), 59u);
    const std::wstring posts = ToWide(Url(kPosts));
    // A token is the complete address of the next page, API key included. Page 0 leads to offset
    // 20 and page 1 to offset 40; page 2 is short and gives an empty token.
    EXPECT_EQ(loaded.tokens, (std::vector<std::wstring>{posts + L"?limit=20&offset=20&api_key=ck",
                                                        posts + L"?limit=20&offset=40&api_key=ck", L""}));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(requests[page].path, kPosts);
        EXPECT_EQ(requests[page].PlainQuery(),
                  "limit=20&offset=" + std::to_string(20 * page) + "&api_key=ck");
        EXPECT_EQ(requests[page].oauth1, "valid");
    }

    // A page file not named by the album loader has no number: no next page.
    const LQXPath other(
        ToWide((PagePath(*account, L"tblog").GetPath().parent_path() / "elsewhere.dat").string()));
    // A full page of 20 posts would lead on to another if the name had a number, so the empty
    // token below can come only from the file name.
    SetRoutes({Answer(kPosts, {}, Posts(Numbered(100, 20)))});
    ASSERT_EQ(loader->DownloadFirstPage(other, L"tblog", account), QXResult::Ok);
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
    // Starts with text to show that ParsePage clears a token left from an earlier page and does
    // not merely leave it alone.
    std::wstring token = L"left over";
    bool done = false;
    EXPECT_EQ(loader->ParsePage(other, L"tblog", account, albums, items, token, done), QXResult::Ok);
    EXPECT_EQ(token, L"");
    EXPECT_EQ(items.size(), 20u);
}

TEST_F(TumblrLoaderTest, RequestsNeedTheSignInAndGoOnlyToTheServiceHost) {
    // The route exists only for the encoded path. Unencoded, the slash would add a segment and the
    // question mark would cut the path off.
    SetRoutes({Answer("/v2/blog/a%2Fb%3Fc.blogs.test/posts/photo", {}, Posts({}))});
    const LQXPath page = PagePath(*account, L"a/b?c");
    EXPECT_EQ(loader->DownloadFirstPage(page, L"a/b?c", account), QXResult::Ok);
    // In turn: another host, the right host over plain http, a file address, and the posts address
    // without any query.
    for (const std::string& next :
         {std::string("https://evil.test/v2/blog/x?limit=20"), "http://" + ToUTF8(m_host) + "/v2/?a=b",
          std::string("file:///etc/passwd?a=b"), Url(kPosts)})
        EXPECT_EQ(loader->DownloadNextPage(page, account, ToWide(next)), QXResult::False) << next;
    std::shared_ptr<IQXPhotoAccount> none;
    auto plain = std::make_shared<QXTestPhotoAccount>(L"Tumblr", L"plain");
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", none), QXResult::NullArgument);
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", plain), QXResult::NotAvailable);
    // The address has the right host and a query, so the refusal comes from the account, which has
    // no OAuth sign-in.
    EXPECT_EQ(loader->DownloadNextPage(page, plain, ToWide(Url(kPosts) + "?a=b")), QXResult::NotAvailable);
    // Only the very first download reached the server; the seven refused calls sent it nothing.
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(TumblrLoaderTest, HostileAnswersEndThePageAndWriteOnlyIntoTheCache) {
    // Far more than the 20 posts asked for. The loader does not cut the answer down, so all 10,000
    // become items.
    const std::string big = Posts(Numbered(1, 10000));
    // The first result is the download's and the second the parse's. An answer cut in transfer
    // fails the download, while a third of the text sent as a complete answer downloads well and
    // fails only as JSON. The id 1e400 is beyond what a double can hold. In the last case the
    // caption and the file address are mere text to the parser, so the picture is still listed.
    const std::vector<HostileCase> cases = {
        {"10,000 posts", Answer(kPosts, {}, big), QXResult::Ok, QXResult::Ok, 10000},
        {"cut off in transfer", Cut(Answer(kPosts, {}, big), 3000), QXResult::False, QXResult::Ok, 0},
        {"cut off in the text", Answer(kPosts, {}, big.substr(0, big.size() / 3)), QXResult::Ok,
         QXResult::False, 0},
        {"1e400", Answer(kPosts, {}, Posts({Post("1e400", "[]")})), QXResult::Ok, QXResult::False, 0},
        {"server error", Answer(kPosts, {}, "{}", 503), QXResult::False, QXResult::Ok, 0},
        {"a picture path",
         Answer(kPosts, {},
                Posts({Post("1", "[" +
                                     Picture("../../x",
                                             "[{\"width\":9,\"height\":9,\"url\":\"file:///etc/passwd\"}]") +
                                     "]")})),
         QXResult::Ok, QXResult::Ok, 1},
    };
    CheckHostileAnswers(*loader, account, L"Tumblr", L"tblog", cases);
}

} // namespace
