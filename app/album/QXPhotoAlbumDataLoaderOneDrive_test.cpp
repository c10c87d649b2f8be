// The OneDrive loader against a loopback stand-in of the drive API.
#include "app/album/QXPhotoAlbumDataLoaderOneDrive.h"
#include "app/album/QXPhotoItemOneDrive.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/album/testing/QXWebLoaderTest.h"

namespace {

using namespace loadertest;

// Runs the loader against a local server in place of the OneDrive API.
class QXOneDriveLoaderTest : public QXWebLoaderTest {
protected:
    void SetUp() override {
        QXWebLoaderTest::SetUp();
        StartApi(L"oneDriveApi");
    }
    // A route for one drive item. `item` is the path segment as sent, so ids with special
    // characters must be passed already encoded, such as "F%211" for "F!1".
    static Route Folder(const std::string& item, const std::string& file, int status = 200,
                        const std::string& token = "at-1") {
        return Route("GET", "/v1.0/drive/items/" + item, file, status, token);
    }
};

QXDateTime Time(const char* text) {
    QXDateTime time;
    EXPECT_TRUE(ParseDateTime(ToWide(text), time)) << text;
    return time;
}

// Loads the root and a subfolder, checks each album and photo field by field, then loads the root
// again with sorting switched on.
TEST_F(QXOneDriveLoaderTest, AFolderGivesItsFoldersAndPictures) {
    const std::string folderFile = Fixture("onedrive/folder.json").string();
    SetRoutes({Folder("root", folderFile), Folder("F%211", folderFile)});
    // OneDrive albums are expected to show this common folder picture as their thumbnail.
    std::wstring folderPicture;
    ASSERT_TRUE(GetFolderPictureURL(folderPicture));

    // What one loaded photo must report. The album id is missing here because it depends on the
    // folder that was asked for.
    struct Photo {
        std::wstring id, title, link, content;
        QXDateTime created, updated;
        std::uint64_t size;
        std::pair<int, int> dimensions;
    };
    // Listed in the order expected without a sort preference: "zebra.jpg" stands before
    // "apple.png", so the ascending sort at the end of the test makes a visible difference.
    const Photo photos[] = {
        {L"P!1",
         L"zebra.jpg",
         L"https://onedrive.example/P!1",
         L"https://download.example/P1?x=1",
         Time("2014-12-24 18:30:00"),
         Time("2015-01-02 00:00:00"),
         2048,
         {640, 480}},
        {L"P!2",
         L"apple.png",
         L"https://onedrive.example/P!2",
         L"https://download.example/P2",
         Time("2015-02-01 00:00:00"),
         Time("2015-02-02 00:00:00"),
         100,
         {32, 16}},
    };
    // The root (empty album id) and a folder inside it ask for their own
    // item; both list the same children here.
    const std::pair<std::wstring, std::string> folders[] = {{L"", "/v1.0/drive/items/root"},
                                                            {L"F!1", "/v1.0/drive/items/F%211"}};
    for (const auto& [albumId, path] : folders) {
        SCOPED_TRACE(path);
        QXPhotoAlbumDataLoaderOneDrive loader;
        Loaded loaded = LoadFirst(loader, Account(L"OneDrive"), albumId);
        ASSERT_EQ(loaded.download, QXResult::Ok);
        ASSERT_EQ(loaded.parse, QXResult::Ok);
        EXPECT_TRUE(loaded.done);
        EXPECT_EQ(loaded.next, L"");
        const auto requests = Requests();
        // A folder and its children come with one request; unlike the mixi loader, this one asks
        // for no details per album.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, path);
        EXPECT_EQ(requests[0].query, "expand=children");
        EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer at-1");
        // Clears the log so that the count of one request holds for the second folder too.
        fs::remove(m_log);

        ASSERT_EQ(loaded.albums.size(), 1u);
        IQXPhotoAlbum& album = *loaded.albums[0];
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetId), L"F!1");
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetTitle), L"Pictures");
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetLinkUrl), L"https://onedrive.example/F!1");
        EXPECT_EQ(Text(album, &IQXPhotoBase::GetThumbnailUrl), folderPicture);
        QXDateTime time;
        EXPECT_EQ(album.GetCreatedTime(time), QXResult::Ok);
        EXPECT_EQ(time, Time("2014-03-01 10:00:00"));
        EXPECT_EQ(album.GetUpdatedTime(time), QXResult::Ok);
        // The half second has to survive, so times are not cut to whole seconds.
        EXPECT_EQ(time, Time("2014-03-02 11:00:00.5"));

        ASSERT_EQ(loaded.items.size(), std::size(photos));
        for (std::size_t i = 0; i < std::size(photos); ++i) {
            IQXPhotoItem& item = *loaded.items[i];
            const Photo& p = photos[i];
            SCOPED_TRACE(ToUTF8(p.id));
            // Confirms that the item factory handed to the base class in the constructor is the
            // one used.
            EXPECT_TRUE(dynamic_cast<QXPhotoItemOneDrive*>(&item));
            EXPECT_EQ(Text(item, &IQXPhotoBase::GetId), p.id);
            EXPECT_EQ(Text(item, &IQXPhotoBase::GetTitle), p.title);
            EXPECT_EQ(Text(item, &IQXPhotoBase::GetLinkUrl), p.link);
            // The album id of a photo is the id the caller asked with, so photos in the root have
            // an empty one, not "root".
            EXPECT_EQ(Text(item, &IQXPhotoBase::GetAlbumId), albumId);
            std::wstring content;
            EXPECT_EQ(item.GetContentUrl(content), QXResult::Ok);
            EXPECT_EQ(content, p.content);
            EXPECT_EQ(item.GetCreatedTime(time), QXResult::Ok);
            EXPECT_EQ(time, p.created) << "the date taken lands in the created time";
            EXPECT_EQ(item.GetUpdatedTime(time), QXResult::Ok);
            EXPECT_EQ(time, p.updated);
            EXPECT_EQ(item.GetTakenTime(time), QXResult::Ok);
            // The taken time stays unset for OneDrive photos, so code that wants the date taken
            // has to read the created time.
            EXPECT_TRUE(time.is_not_a_date_time());
            std::uint64_t size = 0;
            EXPECT_EQ(item.GetFileSize(size), QXResult::Ok);
            EXPECT_EQ(size, p.size);
            int width = 0, height = 0;
            EXPECT_EQ(item.GetContentSize(width, height), QXResult::Ok);
            EXPECT_EQ(std::make_pair(width, height), p.dimensions);
        }
    }

    // Sorted by title ascending, "apple.png" comes first.
    ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", 1), QXResult::Ok);
    QXPhotoAlbumDataLoaderOneDrive loader;
    // The preference is set only after the loop, so the loads above ran without it. The first
    // photo is now "P!2", the one titled "apple.png".
    Loaded sorted = LoadFirst(loader, Account(L"OneDrive"), L"");
    ASSERT_EQ(sorted.items.size(), 2u);
    EXPECT_EQ(Text(*sorted.items[0], &IQXPhotoBase::GetId), L"P!2");
}

// Feeds the loader failed, malformed and very large answers and compares the results and counts
// with the expected ones.
TEST_F(QXOneDriveLoaderTest, FailuresAndHostileAnswersGiveNothingAndWriteOnlyTheirPage) {
    // Builds a folder of 10,000 complete JPEG entries, with a comma before each one but the first.
    std::string many = R"({"children": [)";
    for (int i = 0; i < 10000; ++i)
        many +=
            std::string(i ? "," : "") + R"({"id": ")" + std::to_string(i) +
            R"(", "name": "p.jpg", "webUrl": "https://x/", "size": 1,)"
            R"( "createdDateTime": "2015-02-01T00:00:00Z", "lastModifiedDateTime": "2015-02-02T00:00:00Z",)"
            R"( "@content.downloadUrl": "https://x/", "file": {"mimeType": "image/jpeg"},)"
            R"( "image": {"width": 1, "height": 1}})";
    many += "]}";
    // Each row gives a name, the answer and its HTTP status, then the expected download result,
    // parse result, number of albums and number of photos. The rows name no album id, so they load
    // the root. A missing or mistyped "children" makes the whole page fail, whereas a child with
    // bad members is only skipped and the page still parses Ok. The row with quotes expects one
    // album, because such text is kept as it is and not rejected.
    std::vector<AnswerCase> cases = {
        {"a server error", "{}", 503, QXResult::False, QXResult::False, 0, 0},
        {"no children", R"({"id": "root", "folder": {}})", 200, QXResult::Ok, QXResult::False, 0, 0},
        {"children of another type", R"({"children": "none"})", 200, QXResult::Ok, QXResult::False, 0, 0},
        {"members of the wrong types",
         R"({"children": [{"folder": [], "file": {}}, {"folder": {}, "id": 1, "name": null},)"
         R"( {"file": {"mimeType": "image/jpeg"}, "id": "x", "name": "y", "webUrl": "z", "size": 1e300,)"
         R"( "lastModifiedDateTime": "2015-02-02T00:00:00Z", "@content.downloadUrl": "u",)"
         R"( "image": {"width": 1.5, "height": 1}}]})",
         200, QXResult::Ok, QXResult::Ok, 0, 0},
        {"quotes, </script> and control characters pass through as text",
         R"({"children": [{"id": "\"</script>\u0001", "name": "\"</script>\u0001", "webUrl": "javascript:x",)"
         R"( "createdDateTime": "2015-02-01T00:00:00Z", "lastModifiedDateTime": "2015-02-02T00:00:00Z",)"
         R"( "folder": {}}]})",
         200, QXResult::Ok, QXResult::Ok, 1, 0},
        {"10,000 pictures", many, 200, QXResult::Ok, QXResult::Ok, 0, 10000},
    };
    AddBrokenAnswers(cases, "onedrive/folder.json", L"", QXResult::Ok);
    CheckAnswers<QXPhotoAlbumDataLoaderOneDrive>(L"OneDrive", cases, [](const std::string& file, int status) {
        return std::vector<Route>{Folder("root", file, status)};
    });
}

// Covers the renewal of a refused token, the encoding of unusual album ids, and the two account
// checks that come before any request.
TEST_F(QXOneDriveLoaderTest, ARefusedTokenIsRenewedOnceAndAlbumIdsStayOneSegment) {
    // The token of the account is refused: one renewal at the sign-in host,
    // and the repeated request brings the folder.
    SetPreference(L"glimmerBox.oauth.host.microsoftLogin", m_host);
    // The root accepts only "at-2", while the account starts with "at-1", so the folder can be had
    // only after the token route has handed out the new token. The last route keeps the default
    // "at-1".
    SetRoutes({Folder("root", Fixture("onedrive/folder.json").string(), 200, "at-2"),
               Route("POST", "/oauth20_token.srf", "", 200, "", "",
                     R"({"access_token": "at-2", "refresh_token": "rt-2"})"),
               Folder("..%2F..%2Fdrive%3Fx%3D1", Fixture("onedrive/folder.json").string())});
    QXPhotoAlbumDataLoaderOneDrive loader;
    Loaded loaded = LoadFirst(loader, Account(L"OneDrive"), L"");
    EXPECT_EQ(loaded.download, QXResult::Ok);
    EXPECT_EQ(loaded.items.size(), 2u);
    auto requests = Requests();
    // The refused request, the renewal and the repeated request, in this order. A second renewal
    // would raise the count.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].headers["authorization"], "Bearer at-1");
    EXPECT_EQ(requests[1].path, "/oauth20_token.srf");
    EXPECT_EQ(requests[2].headers["authorization"], "Bearer at-2");

    // An id from an answer cannot leave its path segment.
    fs::remove(m_log);
    // Account is called anew and starts again with "at-1", which this route accepts, so a single
    // request is enough.
    loaded = LoadFirst(loader, Account(L"OneDrive"), L"../../drive?x=1");
    EXPECT_EQ(loaded.download, QXResult::Ok);
    requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The slashes, the '?' and the '=' of the id are all encoded; left bare, they would have
    // changed the path and begun a query.
    EXPECT_EQ(requests[0].path, "/v1.0/drive/items/..%2F..%2Fdrive%3Fx%3D1");

    const LQXPath page = PagePath(*Account(L"OneDrive"), L"");
    (void)page.RemoveFile(); // written above
    EXPECT_EQ(loader.DownloadFirstPage(page, L"", nullptr), QXResult::NullArgument);
    EXPECT_EQ(
        loader.DownloadFirstPage(page, L"", std::make_shared<OtherKindAccount>(L"OneDrive", L"at-1", L"")),
        QXResult::NotAvailable);
    // The page file was removed before these two calls, so its absence shows that a refused call
    // writes nothing.
    EXPECT_FALSE(page.Exists());
}

} // namespace
