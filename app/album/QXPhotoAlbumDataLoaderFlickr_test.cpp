// Flickr's albums and photos from a loopback stand-in of its REST answers:
// every field the loader maps, the drop rules, paging to the end, hostile
// answers, and the exact signed requests.
#include "app/album/QXFlickrAnswers.h"
#include "app/album/QXPhotoAlbumDataLoaderFlickr.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/album/testing/QXWebLoaderTest.h"
#include "framework/core/QXLocaleService.h"

using namespace loadertest;

namespace {

// All of Flickr's methods share this one path, so the routes below tell requests apart by their
// query.
const char* const kRest = "/services/rest/";

// The account and the loader are created with the fixture object, before SetUp runs; the hosts are
// looked up only when a request or a link is made, so setting them in SetUp is early enough.
class FlickrLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        StartApi(L"flickrApi");
        SetPreference(L"glimmerBox.oauth.host.flickrWeb", L"flickr.test");
        // The title of the album of all photos is a localized string, so a locale service must be
        // registered before an album list is parsed.
        auto locale = std::make_shared<QXLocaleService>();
        ASSERT_EQ(locale->Initialize(), QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXLocaleService>(locale), QXResult::Ok);
    }
    std::shared_ptr<IQXPhotoAccount> account = Account(L"Flickr");
    std::shared_ptr<IQXPhotoAlbumDataLoader> loader = std::make_shared<QXPhotoAlbumDataLoaderFlickr>();
    std::wstring FakeURL(const std::string& path) const { return ToWide(Url(path)); }
};

// A JSON object from members given as raw JSON values, in order; a member
// whose value is empty is left out.
using Members = std::vector<std::pair<std::string, std::string>>;
// The text starts as a lone brace of length 1, so a length above 1 means that a member was already
// written and a comma is due. This also holds when the first members are left out.
std::string Object(const Members& members) {
    std::string json = "{";
    for (const auto& [name, value] : members)
        if (!value.empty())
            json += (json.size() > 1 ? "," : "") + Quoted(name) + ":" + value;
    return json + "}";
}
// Replaces the named members where they stand and appends those not found, on a copy. Together
// with Object an empty value removes a member: With(Set("1"), {{"id", ""}}) gives a set without an
// id.
Members With(Members members, const Members& changes) {
    for (const auto& [name, value] : changes) {
        bool found = false;
        for (auto& member : members)
            if (member.first == name) {
                member.second = value;
                found = true;
            }
        if (!found)
            members.emplace_back(name, value);
    }
    return members;
}

// A set with every member the loader requires, so that a test can spoil one at a time. The dates
// are Unix seconds written as strings, as a set with a bare number for a date is dropped. The
// title is an object holding _content.
Members Set(const std::string& id) {
    return {{"id", Quoted(id)},
            {"title", "{\"_content\":" + Quoted("Set " + id) + "}"},
            {"description", "{\"_content\":\"About " + id + "\"}"},
            {"date_create", "\"1457384709\""},
            {"date_update", "\"1457471109\""},
            {"photos", "3"}};
}

// A complete photo. Unlike a set's, its title is a plain string, while the description is still an
// object. Original and small picture are both landscape, 800 by 600 and 320 by 240, so the
// unchanged photo is not turned.
Members Photo(const std::string& id) {
    return {{"id", Quoted(id)},
            {"title", Quoted("Photo " + id)},
            {"description", "{\"_content\":\"Seen " + id + "\"}"},
            {"dateupload", "\"1457384709\""},
            {"lastupdate", "\"1457471109\""},
            {"datetaken", "\"2016-03-01 10:20:30\""},
            {"url_o", Quoted("https://farm.test/" + id + "_o.jpg")},
            {"width_o", "800"},
            {"height_o", "600"},
            {"url_n", Quoted("https://farm.test/" + id + "_n.jpg")},
            {"width_n", "320"},
            {"height_n", "240"}};
}

// Takes the sets as raw JSON text, which lets a test put in elements that are not objects.
std::string SetList(const std::vector<std::string>& sets) {
    std::string list;
    for (const auto& set : sets)
        list += (list.empty() ? "" : ",") + set;
    return "{\"photosets\":{\"page\":1,\"pages\":1,\"photoset\":[" + list + "]},\"stat\":\"ok\"}";
}

// The holder is "photoset" for the photos of a set and "photos" for a search. The page numbers are
// raw JSON as well, so a case can give them as number or string; an empty one leaves its member
// out.
std::string PhotoPage(const std::string& holder, const std::vector<std::string>& photos,
                      const std::string& page, const std::string& pages) {
    std::string list;
    for (const auto& photo : photos)
        list += (list.empty() ? "" : ",") + photo;
    return "{\"" + holder + "\":{" + (page.empty() ? "" : "\"page\":" + page + ",") +
           (pages.empty() ? "" : "\"pages\":" + pages + ",") + "\"photo\":[" + list + "]},\"stat\":\"ok\"}";
}

// Separates what costs one set from what costs the whole answer. The album of all photos heads
// each expected list, even when nothing could be read.
TEST_F(FlickrLoaderTest, TheAlbumListIsAllPhotosThenEverySetThatHasItsMembers) {
    struct Case {
        const char* what;
        std::string body;
        QXResult result;
        std::vector<std::wstring> ids;
    };
    const std::string good = Object(Set("72157"));
    // A set with a missing or unfit member is left out without failing the page, wherever it
    // stands. An element that is no object fails the page only as the last one; an earlier one is
    // passed over and the good set after it is still listed. The number 4294967296 is 2 to the
    // power of 32, the first value that no longer fits 32 unsigned bits. The truncated text ends
    // inside the first set, so not even that one is listed.
    const Case cases[] = {
        {"two sets",
         SetList({good, Object(Set("72158"))}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157", L"72158"}},
        {"no sets", SetList({}), QXResult::Ok, {kFlickrAllPhotosId}},
        {"no id",
         SetList({Object(With(Set("1"), {{"id", ""}})), good}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157"}},
        {"numeric id",
         SetList({Object(With(Set("1"), {{"id", "1"}})), good}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157"}},
        {"title not an object",
         SetList({good, Object(With(Set("1"), {{"title", "\"t\""}}))}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157"}},
        {"no description",
         SetList({Object(With(Set("1"), {{"description", ""}})), good}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157"}},
        {"no date_create",
         SetList({Object(With(Set("1"), {{"date_create", ""}})), good}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157"}},
        {"date_update past 32 bits",
         SetList({Object(With(Set("1"), {{"date_update", "\"4294967296\""}})), good}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157"}},
        {"date_update as number",
         SetList({Object(With(Set("1"), {{"date_update", "1457471109"}})), good}),
         QXResult::Ok,
         {kFlickrAllPhotosId, L"72157"}},
        {"last set not an object", SetList({good, "[]"}), QXResult::False, {kFlickrAllPhotosId, L"72157"}},
        {"an earlier one not an object", SetList({"7", good}), QXResult::Ok, {kFlickrAllPhotosId, L"72157"}},
        {"stat fail",
         "{\"stat\":\"fail\",\"code\":98,\"message\":\"Invalid auth token\"}",
         QXResult::False,
         {kFlickrAllPhotosId}},
        {"stat fail with sets",
         SetList({good}).replace(SetList({good}).find("\"ok\""), 4, "\"fail\""),
         QXResult::False,
         {kFlickrAllPhotosId}},
        {"photoset not an array",
         "{\"photosets\":{\"photoset\":{}},\"stat\":\"ok\"}",
         QXResult::False,
         {kFlickrAllPhotosId}},
        {"truncated", SetList({good}).substr(0, 60), QXResult::False, {kFlickrAllPhotosId}},
        {"not JSON", "<html>Service unavailable</html>", QXResult::False, {kFlickrAllPhotosId}},
        {"1e400",
         "{\"photosets\":{\"x\":1e400,\"photoset\":[" + good + "]}}",
         QXResult::False,
         {kFlickrAllPhotosId}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRoutes({Answer(kRest, {{"method", "flickr.photosets.getList"}}, c.body)});
        const LoadedPages loaded = LoadPages(*loader, account, L"");
        // The download succeeds for every body, including the HTML one: for Flickr the text is
        // stored as it came, and only the parse judges it.
        ASSERT_EQ(loaded.downloads, std::vector<QXResult>{QXResult::Ok});
        EXPECT_EQ(loaded.parses, std::vector<QXResult>{c.result});
        // The empty token ends the loading after one page; the list of sets is not paged.
        EXPECT_EQ(loaded.tokens, std::vector<std::wstring>{L""});
        EXPECT_EQ(Ids(loaded.albums), c.ids);
    }
}

// Loads the list and then one set, and compares each mapped field. The values differ from field to
// field where they could be mixed up, such as created and updated, or original and small size.
TEST_F(FlickrLoaderTest, AlbumsAndPhotosCarryEveryFieldOfTheAnswer) {
    // Quotes, markup and control characters must reach the title unchanged; the loader neither
    // escapes nor strips them.
    const std::string hostile = "Say \"cheese\" </script><script>alert(1)</script>\x01\x1f";
    // The second route also asks for the photoset_id, so it answers only if the opened set's id
    // was put into the request.
    SetRoutes(
        {Answer(kRest, {{"method", "flickr.photosets.getList"}},
                SetList({Object(With(Set("72157"), {{"title", "{\"_content\":" + Quoted(hostile) + "}"}}))})),
         Answer(kRest, {{"method", "flickr.photosets.getPhotos"}, {"photoset_id", "72157"}},
                PhotoPage("photoset", {Object(Photo("901"))}, "1", "1"))});
    const LoadedPages list = LoadPages(*loader, account, L"");
    ASSERT_EQ(list.albums.size(), 2u);
    auto& all = *list.albums[0];
    EXPECT_EQ(Text(all, &IQXPhotoBase::GetTitle), L"All Photos");
    EXPECT_EQ(Text(all, &IQXPhotoBase::GetLinkUrl), L"https://flickr.test/photos/account");
    const std::wstring folderPicture = Text(all, &IQXPhotoBase::GetThumbnailUrl);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the text. The folder before the installed views is left open, as it depends on
    // the machine.
    EXPECT_EQ(folderPicture.rfind(L"file:///", 0), 0u);
    EXPECT_NE(folderPicture.find(L"/Glimmerbox/views/PhotoAlbum/img/Folder.png"), std::wstring::npos);

    auto& set = *list.albums[1];
    // The album must hand back the very account it was loaded for, so the pointers are compared
    // and not the names.
    std::shared_ptr<IQXPhotoAccount> owner;
    EXPECT_EQ(set.GetAccount(owner), QXResult::Ok);
    EXPECT_EQ(owner, account);
    EXPECT_EQ(Text(set, &IQXPhotoBase::GetTitle),
              L"Say \"cheese\" </script><script>alert(1)</script>\u0001\u001f");
    EXPECT_EQ(Text(set, &IQXPhotoBase::GetDescription), L"About 72157");
    EXPECT_EQ(Text(set, &IQXPhotoBase::GetLinkUrl), L"https://flickr.test/photos/account/sets/72157");
    EXPECT_EQ(Text(set, &IQXPhotoBase::GetThumbnailUrl), folderPicture);
    // 1457384709 seconds after the start of 1970 is 21:05:09 UTC on 7 March 2016. The update value
    // is 86400 higher, exactly one day later.
    EXPECT_EQ(TimeText(set, &IQXPhotoBase::GetCreatedTime), "2016/03/07 21:05:09");
    EXPECT_EQ(TimeText(set, &IQXPhotoBase::GetUpdatedTime), "2016/03/08 21:05:09");
    int count = -1;
    EXPECT_EQ(set.GetItemCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0); // the set's photo count is not read

    // The thumbnail address and size come from the members ending in _n, the content from those
    // ending in _o.
    const LoadedPages photos = LoadPages(*loader, account, L"72157");
    ASSERT_EQ(photos.items.size(), 1u);
    auto& photo = *photos.items[0];
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetId), L"901");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetAlbumId), L"72157");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetTitle), L"Photo 901");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetDescription), L"Seen 901");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetLinkUrl), L"https://flickr.test/photos/account/901");
    EXPECT_EQ(Text(photo, &IQXPhotoBase::GetThumbnailUrl), L"https://farm.test/901_n.jpg");
    std::wstring content;
    EXPECT_EQ(photo.GetContentUrl(content), QXResult::Ok);
    EXPECT_EQ(content, L"https://farm.test/901_o.jpg");
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetCreatedTime), "2016/03/07 21:05:09");
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetUpdatedTime), "2016/03/08 21:05:09");
    // The taken time is given as date and time text and comes out with the same digits; no shift
    // between time zones is applied.
    EXPECT_EQ(TimeText(photo, &IQXPhotoBase::GetTakenTime), "2016/03/01 10:20:30");
    int width = 0, height = 0;
    EXPECT_EQ(photo.GetThumbnailSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(320, 240));
    EXPECT_EQ(photo.GetContentSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(800, 600));

    std::wstring title, link;
    EXPECT_EQ(loader->GetTitle(L"", account, title, link), QXResult::Ok);
    EXPECT_EQ(title, L"Flickr - account");
}

// Changes one photo in one way per case and follows it with an untouched one. Photo 6 must come
// through each time, which shows that a dropped photo neither ends the page nor fails it.
TEST_F(FlickrLoaderTest, APhotoThatLacksAMemberOrHoldsAnUnfitNumberIsLeftOut) {
    struct Case {
        const char* what;
        Members changes;
        bool kept;
        std::pair<int, int> content;
    };
    // If one picture is landscape and the other portrait, the original's sides are swapped to
    // match the small one: 800 by 600 with a small 240 by 320 becomes 600 by 800. A square small
    // picture has no direction, so nothing is swapped. Sizes may be numbers or strings of digits,
    // but must be whole, not negative and fit an int: 2147483648 is one more than the largest
    // 32-bit int. A blank before the digits is enough to drop the photo.
    const Case cases[] = {
        {"as given", {}, true, {800, 600}},
        {"turned by the service", {{"width_n", "240"}, {"height_n", "320"}}, true, {600, 800}},
        {"portrait turned", {{"width_o", "600"}, {"height_o", "800"}}, true, {800, 600}},
        {"square small picture never turns", {{"width_n", "240"}, {"height_n", "240"}}, true, {800, 600}},
        {"sizes as strings", {{"width_o", "\"800\""}, {"height_o", "\"600\""}}, true, {800, 600}},
        {"no url_o", {{"url_o", ""}}, false, {}},
        {"no url_n", {{"url_n", ""}}, false, {}},
        {"no title", {{"title", ""}}, false, {}},
        {"title not a string", {{"title", "7"}}, false, {}},
        {"id a number", {{"id", "901"}}, false, {}},
        {"description a string", {{"description", "\"d\""}}, false, {}},
        {"no dateupload", {{"dateupload", ""}}, false, {}},
        {"lastupdate not digits", {{"lastupdate", "\"yesterday\""}}, false, {}},
        {"lastupdate signed", {{"lastupdate", "\"-5\""}}, false, {}},
        {"datetaken unreadable", {{"datetaken", "\"sometime\""}}, false, {}},
        {"width past 32 bits", {{"width_o", "4294967296"}}, false, {}},
        {"width string past int", {{"width_o", "\"2147483648\""}}, false, {}},
        {"negative height", {{"height_n", "-240"}}, false, {}},
        {"fractional width", {{"width_o", "800.5"}}, false, {}},
        {"width null", {{"width_o", "null"}}, false, {}},
        {"width with a blank", {{"width_o", "\" 800\""}}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetRoutes({Answer(
            kRest, {{"method", "flickr.photos.search"}},
            PhotoPage("photos", {Object(With(Photo("5"), c.changes)), Object(Photo("6"))}, "1", "1"))});
        // Opening the album of all photos leads to the search method, hence the route and the
        // holder "photos" above.
        const LoadedPages loaded = LoadPages(*loader, account, kFlickrAllPhotosId);
        EXPECT_EQ(loaded.parses, std::vector<QXResult>{QXResult::Ok});
        const std::vector<std::wstring> expected =
            c.kept ? std::vector<std::wstring>{L"5", L"6"} : std::vector<std::wstring>{L"6"};
        ASSERT_EQ(Ids(loaded.items), expected);
        // The content size is checked only for a kept photo, because item 0 is photo 6 when photo
        // 5 was dropped.
        if (c.kept) {
            int width = 0, height = 0;
            EXPECT_EQ(loaded.items[0]->GetContentSize(width, height), QXResult::Ok);
            EXPECT_EQ(std::make_pair(width, height), c.content);
            EXPECT_EQ(Text(*loaded.items[0], &IQXPhotoBase::GetAlbumId), kFlickrAllPhotosId);
        }
    }
}

// Loads three pages by following the tokens. The later requests must be the first one with another
// page number, each with a valid signature.
TEST_F(FlickrLoaderTest, PhotosArePagedToTheEndWithTheSameSignedRequest) {
    std::vector<Route> answers;
    // Page n holds the photos n*10 and n*10+1, so the final list shows both the order of the pages
    // and that none was read twice. The total is always a string and the number of page 2 is one
    // too, since both forms must be understood.
    for (int page = 1; page <= 3; ++page)
        answers.push_back(Answer(kRest,
                                 {{"method", "flickr.photosets.getPhotos"}, {"page", std::to_string(page)}},
                                 PhotoPage("photoset",
                                           {Object(Photo(std::to_string(page * 10))),
                                            Object(Photo(std::to_string(page * 10 + 1)))},
                                           page == 2 ? "\"2\"" : std::to_string(page), "\"3\"")));
    SetRoutes(answers);
    const LoadedPages loaded = LoadPages(*loader, account, L"72157");
    EXPECT_EQ(loaded.parses, std::vector<QXResult>(3, QXResult::Ok));
    EXPECT_EQ(Ids(loaded.items), (std::vector<std::wstring>{L"10", L"11", L"20", L"21", L"30", L"31"}));
    // The commas between the extras are percent-encoded as %2C, in the token as well as in the
    // request.
    const std::wstring extras = L"&sort=date-taken-desc&extras=description%2Curl_o%2Curl_n%2Cdate_upload%2C"
                                L"last_update%2Cdate_taken";
    // The token is the complete address of the next page without any oauth parameter; the
    // signature is made when that page is fetched.
    EXPECT_EQ(loaded.tokens[0], FakeURL("/services/rest/") +
                                    L"?method=flickr.photosets.getPhotos&format=json&nojsoncallback=1"
                                    L"&user_id=account&photoset_id=72157&page=2" +
                                    extras);
    // Page 3 of 3 has no successor, and its empty token is what ends the loading.
    EXPECT_EQ(loaded.tokens[2], L"");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const auto& request = requests[page - 1];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, kRest);
        // PlainQuery leaves out the oauth parameters, so the rest can be compared as fixed text.
        EXPECT_EQ(request.PlainQuery(), "method=flickr.photosets.getPhotos&format=json&nojsoncallback=1"
                                        "&user_id=account&photoset_id=72157&page=" +
                                            std::to_string(page) + ToUTF8(extras));
        EXPECT_EQ(request.oauth1, "valid");
    }
}

// A further page exists only if the answer gives both numbers and the page is below the total.
// Anything less ends the album, so an answer without numbers cannot cause endless paging.
TEST_F(FlickrLoaderTest, PagingStopsAtTheLastPageAndWhereTheAnswerSaysNothing) {
    struct Case {
        const char* what;
        std::string page, pages;
        std::vector<std::string> photos;
        QXResult result;
        bool next;
    };
    // From page 4 of 5 the next address asks for page 5. Neither an empty page nor a dropped last
    // photo stops the paging, as the numbers alone decide. A last element that is no object fails
    // the page, and then no next address is given although 4 is below 5.
    const Case cases[] = {
        {"page 5 of 5", "5", "5", {Object(Photo("1"))}, QXResult::Ok, false},
        {"page 4 of 5", "4", "5", {Object(Photo("1"))}, QXResult::Ok, true},
        {"no pages", "4", "", {Object(Photo("1"))}, QXResult::Ok, false},
        {"no page", "", "5", {Object(Photo("1"))}, QXResult::Ok, false},
        {"pages not a number", "4", "\"many\"", {Object(Photo("1"))}, QXResult::Ok, false},
        {"pages past 32 bits", "4", "1e400", {Object(Photo("1"))}, QXResult::False, false},
        {"last photo dropped",
         "4",
         "5",
         {Object(Photo("1")), Object(With(Photo("2"), {{"url_o", ""}}))},
         QXResult::Ok,
         true},
        {"last photo not an object", "4", "5", {Object(Photo("1")), "null"}, QXResult::False, false},
        {"empty page", "4", "5", {}, QXResult::Ok, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QXWebAnswerPage page;
        auto document = std::make_shared<QXJSONDocument>();
        const std::string body = PhotoPage("photos", c.photos, c.page, c.pages);
        SetRoutes({Answer(kRest, {{"method", "flickr.photos.search"}}, body)});
        const LoadedPages loaded = LoadPages(*loader, account, kFlickrAllPhotosId, 1);
        EXPECT_EQ(loaded.parses, std::vector<QXResult>{c.result});
        ASSERT_EQ(loaded.tokens.size(), 1u);
        EXPECT_EQ(!loaded.tokens[0].empty(), c.next);
        if (c.next) {
            EXPECT_NE(loaded.tokens[0].find(L"&page=5&"), std::wstring::npos);
        }
    }
}

// Compares the three request texts in full: the list of sets, the search over all photos and the
// photos of one set. It then checks which addresses and accounts are turned away without a
// request.
TEST_F(FlickrLoaderTest, RequestsAreTheFixedTextsSignedAndSentOnlyToTheServiceHost) {
    // With no query to match, this one route answers all three kinds of request; only the
    // downloads matter here, and nothing is parsed.
    SetRoutes({Answer(kRest, {}, SetList({}))});
    const LQXPath page = PagePath(*account, L"");
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", account), QXResult::Ok);
    EXPECT_EQ(loader->DownloadFirstPage(page, kFlickrAllPhotosId, account), QXResult::Ok);
    // An album id with an ampersand and an equals sign must stay one value. It is sent as
    // a%26b%3Dc, so it cannot add a parameter to the signed request.
    EXPECT_EQ(loader->DownloadFirstPage(page, L"a&b=c", account), QXResult::Ok);
    // Addresses that are not the service's own https host send nothing.
    for (const std::wstring& next : std::vector<std::wstring>{
             L"https://evil.test/services/rest/?method=x", L"http://" + m_host + L"/services/rest/?method=x",
             L"https://" + m_host + L"@evil.test/?method=x", L"file:///etc/passwd?x=1",
             FakeURL("/services/rest/")})
        EXPECT_EQ(loader->DownloadNextPage(page, account, next), QXResult::False) << ToUTF8(next);
    // Exactly the three first-page downloads were sent, so none of the refused addresses led to a
    // request. The last of those is on the right host and is refused for having no query.
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].PlainQuery(), "method=flickr.photosets.getList&format=json&nojsoncallback=1");
    EXPECT_EQ(requests[1].PlainQuery(),
              "method=flickr.photos.search&format=json&nojsoncallback=1&user_id=account&page=1"
              "&sort=date-taken-desc&extras=description%2Curl_o%2Curl_n%2Cdate_upload%2Clast_update%2C"
              "date_taken");
    EXPECT_EQ(requests[2].PlainQuery(),
              "method=flickr.photosets.getPhotos&format=json&nojsoncallback=1&user_id=account"
              "&photoset_id=a%26b%3Dc&page=1&sort=date-taken-desc&extras=description%2Curl_o%2Curl_n%2C"
              "date_upload%2Clast_update%2Cdate_taken");
    for (const auto& request : requests) {
        EXPECT_EQ(request.path, kRest);
        EXPECT_EQ(request.oauth1, "valid");
        // The oauth parameters travel in the query itself, which is why the comparisons above use
        // PlainQuery.
        EXPECT_NE(request.query.find("oauth_token=at"), std::string::npos);
    }

    // Accounts of another kind, or none.
    SetRoutes({});
    // With the routes cleared the request log starts empty again, so the final check covers these
    // calls alone.
    std::shared_ptr<IQXPhotoAccount> none;
    auto other = std::make_shared<QXTestPhotoAccount>(L"Flickr", L"plain");
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", none), QXResult::NullArgument);
    EXPECT_EQ(loader->DownloadFirstPage(page, L"", other), QXResult::NotAvailable);
    // The address is one the loader would accept, with the right host and a query, so the kind of
    // the account is the only ground for turning it away.
    EXPECT_EQ(loader->DownloadNextPage(page, other, FakeURL("/services/rest/?a=b")), QXResult::NotAvailable);
    EXPECT_TRUE(Requests().empty());
}

// Feeds the loader answers that are huge, cut short, malformed or refused by the server. Each must
// end with the stated results, and files may appear only inside the cache.
TEST_F(FlickrLoaderTest, HostileAnswersEndThePageAndWriteOnlyIntoTheCache) {
    // The titles look like relative paths that climb out of a folder. They are only text to the
    // loader and must not influence where anything is written.
    std::vector<std::string> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(
            Object(With(Photo(std::to_string(i)), {{"title", Quoted("../../../x" + std::to_string(i))}})));
    const std::string big = PhotoPage("photos", many, "1", "1");
    // A transfer cut after 5000 bytes fails the download, whereas a complete transfer of half a
    // text is stored and fails in the parse. The zero byte case gives its length of 31 explicitly,
    // 23 for the JSON, 1 for the zero and 7 for the word after it, since a plain C string would
    // end at the zero. Its answer is read as a page without photos.
    const std::vector<HostileCase> cases = {
        {"10,000 photos", Answer(kRest, {}, big), QXResult::Ok, QXResult::Ok, 10000},
        {"cut off in transfer", Cut(Answer(kRest, {}, big), 5000), QXResult::False, QXResult::Ok, 0},
        {"cut off in the text", Answer(kRest, {}, big.substr(0, big.size() / 2)), QXResult::Ok,
         QXResult::False, 0},
        {"server error", Answer(kRest, {}, "{\"stat\":\"fail\"}", 500), QXResult::False, QXResult::Ok, 0},
        {"stat fail", Answer(kRest, {}, "{\"stat\":\"fail\",\"code\":1,\"message\":\"Photoset not found\"}"),
         QXResult::Ok, QXResult::False, 0},
        {"not UTF-8", Answer(kRest, {}, "{\"photos\":{\"photo\":[{\"title\":\"\xff\"}]}}"), QXResult::Ok,
         QXResult::False, 0},
        {"deeply nested", Answer(kRest, {}, std::string(100000, '[')), QXResult::Ok, QXResult::False, 0},
        {"a zero byte", Answer(kRest, {}, std::string("{\"photos\":{\"photo\":[]}}\0garbage", 31)),
         QXResult::Ok, QXResult::Ok, 0},
    };
    CheckHostileAnswers(*loader, account, L"Flickr", kFlickrAllPhotosId, cases);
}

} // namespace
