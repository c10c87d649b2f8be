// The Dropbox loader against a loopback stand-in of the listing API.
#include "app/album/QXPhotoAlbumDataLoaderDropbox.h"
#include "app/album/QXPhotoAlbumDataLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemDropbox.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/album/testing/QXWebLoaderTest.h"

namespace {

using namespace loadertest;

// Checks the Dropbox loader from request to parsed lists: a fixture file or a JSON text is served
// for the one listing path, the loader downloads and parses it, and the albums, photos and
// recorded requests are compared. Most tests call the loader directly, while the last runs it
// through the album loader's thread to cover the reuse of page files. Answer has to be called
// before a load, since it installs the route the load will hit.
constexpr const char* kListFolder = "/2/files/list_folder";

class QXDropboxLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        StartApi(L"dropboxApi");
    }
    // Takes the path of a file holding the answer, not the JSON itself. The route expects the
    // token "at-1", so an account with another token is refused.
    void Answer(const std::string& file, int status = 200) {
        SetRoutes({{"POST", kListFolder, file, status, "at-1"}});
    }
};

// A text that cannot be parsed fails the test but does not stop it, so the tables that call this
// are still built.
QXDateTime Time(const char* text) {
    QXDateTime time;
    EXPECT_TRUE(ParseDateTime(ToWide(text), time)) << text;
    return time;
}

TEST_F(QXDropboxLoaderTest, AListingGivesItsFoldersAndPhotos) {
    Answer(Fixture("dropbox/listing.json").string());
    auto account = Account(L"Dropbox");
    QXPhotoAlbumDataLoaderDropbox loader;
    // The folder's id is also the album id expected on its photos further down.
    Loaded loaded = LoadFirst(loader, account, L"/travel");
    ASSERT_EQ(loaded.download, QXResult::Ok);
    ASSERT_EQ(loaded.parse, QXResult::Ok);
    EXPECT_TRUE(loaded.done);
    EXPECT_EQ(loaded.next, L"") << "the listing is not continued";

    std::wstring folderPicture;
    ASSERT_TRUE(GetFolderPictureURL(folderPicture));
    // The second folder's name holds a quote, a closing script tag and the control character 1;
    // path and title must come back unchanged, with nothing escaped or removed.
    const std::pair<std::wstring, std::wstring> albums[] = {
        {L"/travel", L"Travel"},
        {L"/q\"uote </script>\x01", L"Q\"uote </script>\x01"},
    };
    ASSERT_EQ(loaded.albums.size(), std::size(albums));
    for (std::size_t i = 0; i < std::size(albums); ++i) {
        IQXPhotoAlbum& album = *loaded.albums[i];
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetId), albums[i].first);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetTitle), albums[i].second);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetThumbnailUrl), folderPicture);
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetLinkUrl), L"");
        // Compares the pointers: the album must give back the very account it was loaded with, not
        // an equal copy.
        std::shared_ptr<IQXPhotoAccount> owner;
        EXPECT_EQ(album.GetAccount(owner), QXResult::Ok);
        EXPECT_EQ(owner, account);
    }
    // The folder picture comes from the templates folder, not the web.
    ASSERT_EQ(loaded.albums[0]->DownloadThumbnail(), QXResult::Ok);
    bool cached = false;
    EXPECT_EQ(loaded.albums[0]->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);

    struct Photo {
        std::wstring id, title;
        QXDateTime created, updated, taken;
        std::uint64_t size;
    };
    // The second photo stands for missing data: its taken time is a default QXDateTime, which is
    // no date, and its size is 0. The getters must still answer Ok for it.
    const Photo photos[] = {
        {L"id:p1", L"beach.jpg", Time("2015-05-12 15:50:38"), Time("2015-05-13 01:02:03"),
         Time("2015-04-01 09:08:07"), 7212},
        {L"id:p2", L"Alps.PNG", Time("2016-01-02 03:04:05"), Time("2016-01-02 03:04:06"), QXDateTime(), 0},
    };
    ASSERT_EQ(loaded.items.size(), std::size(photos));
    for (std::size_t i = 0; i < std::size(photos); ++i) {
        IQXPhotoItem& item = *loaded.items[i];
        SCOPED_TRACE(ToUTF8(photos[i].id));
        EXPECT_TRUE(dynamic_cast<QXPhotoItemDropbox*>(&item));
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetId), photos[i].id);
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetTitle), photos[i].title);
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetAlbumId), L"/travel");
        EXPECT_EQ(Text(item, &IQXPhotoBase::GetThumbnailUrl), L"") << "the photo asks the API itself";
        QXDateTime time;
        EXPECT_EQ(item.GetCreatedTime(time), QXResult::Ok);
        EXPECT_EQ(time, photos[i].created);
        EXPECT_EQ(item.GetUpdatedTime(time), QXResult::Ok);
        EXPECT_EQ(time, photos[i].updated);
        EXPECT_EQ(item.GetTakenTime(time), QXResult::Ok);
        // Whether there is a taken time is compared first, and the times themselves only where one
        // is expected.
        EXPECT_EQ(time.is_not_a_date_time(), photos[i].taken.is_not_a_date_time());
        if (!photos[i].taken.is_not_a_date_time()) {
            EXPECT_EQ(time, photos[i].taken);
        }
        // Starts at 1 so that the 0 expected for the second photo proves that the call wrote a
        // value.
        std::uint64_t size = 1;
        EXPECT_EQ(item.GetFileSize(size), QXResult::Ok);
        EXPECT_EQ(size, photos[i].size);
    }
    int width = 0, height = 0;
    EXPECT_EQ(loaded.items[1]->GetContentSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(640, 480));

    // The request: one POST with the body the API wants, written exactly so.
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kListFolder);
    // The whole body is compared as text, so the order of the members and the spaces between them
    // count as well.
    EXPECT_EQ(requests[0].body, R"({ "path": "/travel", "recursive": false, "include_media_info": true, )"
                                R"("include_deleted": false, "include_has_explicit_shared_members": false})");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer at-1");
}

TEST(QXDropboxListFolderBody, FolderPathsAreJSONStrings) {
    const std::pair<std::wstring, std::string> cases[] = {
        {L"", R"("")"},
        {L"/a\"b\\c", R"("/a\"b\\c")"},
        {L"/旅行", "\"/\xe6\x97\x85\xe8\xa1\x8c\""},
        {L"/x\n\x01", R"("/x\u000a\u0001")"},
        {L"/</script>", R"("/</script>")"},
    };
    for (const auto& [id, path] : cases)
        EXPECT_EQ(QXPhotoAlbumDataLoaderDropbox::BuildListFolderBody(id),
                  "{ \"path\": " + path +
                      ", \"recursive\": false, \"include_media_info\": true, \"include_deleted\": false, "
                      "\"include_has_explicit_shared_members\": false}");
}

// The two photos differ in title and size such that both sort kinds reverse the server's order
// when ascending, and order 1 turns it back again.
TEST_F(QXDropboxLoaderTest, PhotosOfAPageComeInTheAlbumSortOrder) {
    Answer(Fixture("dropbox/listing.json").string());
    struct Case {
        int kind, order;
        std::vector<std::wstring> ids;
    };
    const Case cases[] = {
        {0, 0, {L"id:p1", L"id:p2"}},                               // the server's order
        {1, 0, {L"id:p2", L"id:p1"}},                               // "Alps.PNG" before "beach.jpg"
        {1, 1, {L"id:p1", L"id:p2"}}, {3, 0, {L"id:p2", L"id:p1"}}, // 0 bytes before 7212
        {3, 1, {L"id:p1", L"id:p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " order " << c.order);
        // The preferences are set before the loader is made and the page parsed, so the case does
        // not depend on when they are read.
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", c.kind), QXResult::Ok);
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.order", c.order), QXResult::Ok);
        QXPhotoAlbumDataLoaderDropbox loader;
        auto account = Account(L"Dropbox");
        // Items already in the list stay first and are not sorted with the page.
        Loaded loaded;
        // With the title "zzz" this item would move behind both photos in an ascending title sort
        // if it were sorted along with the page.
        auto earlier = std::make_shared<QXPhotoItemDropbox>();
        (void)earlier->SetTitle(L"zzz"); // always Ok
        loaded.items.push_back(earlier);
        const LQXPath page = PagePath(*account, L"");
        // Downloads and parses in two explicit calls because the item list must already hold the
        // earlier item when the parse appends to it.
        ASSERT_EQ(loader.DownloadFirstPage(page, L"", account), QXResult::Ok);
        ASSERT_EQ(loader.ParsePage(page, L"", account, loaded.albums, loaded.items, loaded.next, loaded.done),
                  QXResult::Ok);
        ASSERT_EQ(loaded.items.size(), 3u);
        EXPECT_EQ(loaded.items[0], earlier);
        std::vector<std::wstring> ids;
        // Starts at 1 to pass over the earlier item, leaving the ids of the page's own photos.
        for (std::size_t i = 1; i < loaded.items.size(); ++i)
            ids.push_back(Text(*loaded.items[i], &IQXPhotoBase::GetId));
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(QXDropboxLoaderTest, FailuresAndHostileAnswersGiveNothingAndWriteOnlyTheirPage) {
    std::string many = R"({"entries": [)";
    // The entries are valid and differ in name and id; the comma goes before each but the first,
    // where i is 0.
    for (int i = 0; i < 10000; ++i)
        many += std::string(i ? "," : "") + R"({".tag": "file", "name": "p)" + std::to_string(i) +
                R"(.jpg", "id": "id:)" + std::to_string(i) +
                R"(", "client_modified": "2016-01-02T03:04:05Z", "server_modified": "2016-01-02T03:04:05Z",)"
                R"( "size": 1, "media_info": {".tag": "metadata", "metadata": {".tag": "photo",)"
                R"( "dimensions": {"width": 1, "height": 1}}}})";
    many += "]}";
    // After the status come the expected results of download and parse, then the counts, photos
    // last. A wrong type for "entries" itself fails the parse, while entries that are themselves
    // malformed are skipped: the page with five of them still parses with Ok and gives nothing.
    std::vector<AnswerCase> cases = {
        {"a server error", "{}", 500, QXResult::False, QXResult::False, 0, 0},
        {"no entries", R"({"cursor": "x"})", 200, QXResult::Ok, QXResult::False, 0, 0},
        {"entries of another type", R"({"entries": {"a": 1}})", 200, QXResult::Ok, QXResult::False, 0, 0},
        {"members of the wrong types",
         R"({"entries": [{".tag": "file", "id": 5, "name": [], "size": "1",)"
         R"( "media_info": {".tag": "metadata", "metadata": {".tag": "photo", "dimensions": []}}},)"
         R"( {".tag": "folder", "name": {}, "path_lower": null}, {".tag": ["folder"]}, 1e300, null]})",
         200, QXResult::Ok, QXResult::Ok, 0, 0},
        {"10,000 photos", many, 200, QXResult::Ok, QXResult::Ok, 0, 10000},
    };
    AddBrokenAnswers(cases, "dropbox/listing.json", L"", QXResult::Ok);
    // The lambda turns a case's answer file and status into the single listing route, so the
    // shared checker needs no knowledge of this API.
    CheckAnswers<QXPhotoAlbumDataLoaderDropbox>(L"Dropbox", cases, [](const std::string& file, int status) {
        return std::vector<Route>{{"POST", kListFolder, file, status, "at-1"}};
    });
}

TEST_F(QXDropboxLoaderTest, TheAccountDecidesWhetherAndWithWhichTokenToAsk) {
    // Dropbox tokens are not renewed: a refused token is a failed page, and
    // nothing is written.
    SetRoutes({{"POST", kListFolder, Fixture("dropbox/listing.json").string(), 200, "at-2"}});
    QXPhotoAlbumDataLoaderDropbox loader;
    auto account = Account(L"Dropbox");
    const LQXPath page = PagePath(*account, L"");
    EXPECT_EQ(loader.DownloadFirstPage(page, L"", account), QXResult::False);
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_FALSE(page.Exists());

    EXPECT_EQ(loader.DownloadFirstPage(page, L"", nullptr), QXResult::NullArgument);
    EXPECT_EQ(
        loader.DownloadFirstPage(page, L"", std::make_shared<OtherKindAccount>(L"Dropbox", L"at-1", L"")),
        QXResult::NotAvailable);
    // An account of another site does not send its token to Dropbox's host.
    EXPECT_EQ(loader.DownloadFirstPage(page, L"", std::make_shared<TokenAccount>(L"OneDrive", L"at-2", L"")),
              QXResult::False);
    // Still just the request of the first call. The OneDrive account carries "at-2", the token
    // this route accepts, so its False result comes from a refusal before sending, not from the
    // server.
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_FALSE(page.Exists());
}

// Folders whose paths differ only in characters a file name cannot hold
// each keep a listing of their own: each is loaded as the album loader's
// thread loads it (a page file that is there is read, not fetched again),
// one after the other, and each shows the photo its own answer names.
TEST_F(QXDropboxLoaderTest, FoldersWhosePathsLookAlikeKeepTheirOwnListings) {
    const std::wstring folders[] = {L"/photos/a.b", L"/photos/a/b", L"/photos/a!b", L"/photos/a:b",
                                    L"/photos/a?b"};
    auto account = Account(L"Dropbox");
    for (std::size_t i = 0; i < std::size(folders); ++i) {
        SCOPED_TRACE(ToUTF8(folders[i]));
        // The title carries the folder's index, so a folder that read another's page file would
        // show the wrong photo, such as photo-0.jpg in the second round.
        const std::string name = "photo-" + std::to_string(i) + ".jpg";
        Answer(Write(
            "listing.json",
            R"({"entries": [{".tag": "file", "id": "id:)" + std::to_string(i) + R"(", "name": ")" + name +
                R"(", "server_modified": "2016-01-02T03:04:05Z", "client_modified": "2016-01-02T03:04:05Z",)"
                R"( "size": 10, "media_info": {".tag": "metadata", "metadata": {".tag": "photo",)"
                R"( "dimensions": {"width": 4, "height": 3}}}}]})"));
        auto loader = std::make_shared<QXPhotoAlbumLoader>(account, folders[i], nullptr);
        auto thread = std::make_shared<QXPhotoAlbumDataLoaderThread>(
            loader, std::weak_ptr<IQXPhotoAlbumLoaderHandler>());
        ASSERT_EQ(thread->Setup(loader, std::make_shared<QXPhotoAlbumDataLoaderDropbox>(), account,
                                folders[i], L"", 0),
                  QXResult::Ok);
        // Runs the load on the test's own thread. OnRunEnd has to follow before the loader is
        // asked for its items.
        thread->LoadPage();
        ASSERT_EQ(thread->OnRunEnd(1), QXResult::Ok);
        // One request in every round, not a running total: a folder that found an earlier folder's
        // page file would be read from there and ask for nothing.
        EXPECT_EQ(Requests().size(), 1u) << "each folder is asked for";
        int count = 0;
        ASSERT_EQ(loader->GetItemCount(count), QXResult::Ok);
        ASSERT_EQ(count, 1);
        std::shared_ptr<IQXPhotoItem> item;
        ASSERT_EQ(loader->GetItem(0, item), QXResult::Ok);
        EXPECT_EQ(Text(*item, &IQXPhotoBase::GetTitle), ToWide(name));
        EXPECT_EQ(Text(*item, &IQXPhotoBase::GetAlbumId), folders[i]);
    }
}

} // namespace
