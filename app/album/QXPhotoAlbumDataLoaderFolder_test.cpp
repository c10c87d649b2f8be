/*
 * Runs the folder loader against a real directory tree and checks what it lists, in which order,
 * and which dates and pictures its photos give. The fixture builds the tree anew before each test
 * and points a test account at it, so both the loader and file objects made straight from a path
 * work on the same files. Work handed to the held thread service waits for RunNext, which lets a
 * test step through a load and check its events right after. Later tests add their own files below
 * the root and, where sorting or grouping matters, set preferences before they list. The last one
 * counts the bytes the process reads to tell a remembered date from one read again.
 */
#include "app/album/LQXExif.h"
#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/album/QXPhotoAlbumFile.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/album/testing/QXThreadReads.h"
#include "framework/core/QXDateTime.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::wstring>;

// A text that does not parse fails the test but still returns a time, so a comparison that uses it
// may fail as well; the streamed text shows which literal was wrong.
QXDateTime At(const char* text) {
    QXDateTime time;
    EXPECT_TRUE(ParseDateTime(ToWide(text), time)) << text;
    return time;
}

// Sets the file's last-write time to `time` (UTC).
void SetWritten(const std::string& path, const QXDateTime& time) {
    // Counted from the start of 1970, as the system call wants it: 2010-01-01 00:00:00 becomes
    // 1262304000.
    const auto seconds = (time - QXDateTime(QXDate(1970, 1, 1))).total_seconds();
    // The first entry is the access time, the second the last-write time. With zero nanoseconds
    // the file's time is a whole second, so it can equal a time parsed from text.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    // A fatal failure leaves this helper only; the calling test goes on with the file's old time
    // unless it checks for that itself.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A folder account over a tree the test makes:
//   a.JPG b.png c.txt d.jpeg.bak    pictures and other files
//   旅行/x.jpg                       a Japanese name
//   a|b/y.png                        '|' in a folder name
//   .hidden/                         a dot-folder, listed like any folder
//   loop -> .                        a symbolic link back to the root
//   dangling -> nowhere              a link that leads nowhere
//   locked/ (mode 000)               an unreadable folder
//   "\xff.jpg", "\xfe/"              names that are not UTF-8
class QXFolderLoaderTest : public QXAlbumServicesTest {
protected:
    // The order matters: folders come before the files inside them, the mode of "locked" is taken
    // away last, and the account learns its root once the tree stands.
    void SetUp() override {
        RegisterAlbumServices(m_threads);
        m_root = m_folder.Root() + "/root";
        // The first call also makes the root itself, since missing parents are created. An output
        // stream makes no folders, so these must exist before the files below are written.
        for (const char* folder : {"旅行", "a|b", ".hidden", "locked", "\xfe"})
            fs::create_directories(m_root + "/" + folder);
        // The contents are plain text on purpose: the loader picks pictures by extension and file
        // type, so a listing must accept a.JPG without decoding it.
        for (const char* file :
             {"a.JPG", "b.png", "c.txt", "d.jpeg.bak", "旅行/x.jpg", "a|b/y.png", "\xff.jpg"})
            std::ofstream(m_root + "/" + file) << "not decoded while listing";
        // The target "." is taken relative to the folder that holds the link, so the link leads to
        // the root wherever the tree is made.
        fs::create_directory_symlink(".", m_root + "/loop");
        fs::create_symlink(m_root + "/nowhere", m_root + "/dangling");
        chmod((m_root + "/locked").c_str(), 0);
        // The site gets a factory, not a loader: each call makes a fresh one, so nothing a loader
        // might hold passes from one load to the next.
        m_account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(
            L"Folder", [] { return std::make_shared<QXPhotoAlbumDataLoaderFolder>(); }));
        (void)m_account->SetData(L"RootFolder", ToWide(m_root)); // always Ok
    }
    void TearDown() override {
        // A folder of mode 000 cannot be listed by an ordinary user, and removing a tree has to
        // list its folders, so the mode is given back before the base class cleans up.
        chmod((m_root + "/locked").c_str(), 0700);
        // Drains the work still held, until RunNext reports that there is none, while the services
        // it may use are still registered.
        while (m_threads->RunNext()) {
        }
        QXAlbumServicesTest::TearDown();
    }

    // The folder's photos as its listing gives them.
    QXPhotoItemList ListPhotos(const std::wstring& albumId) {
        QXPhotoAlbumDataLoaderFolder loader;
        QXPhotoAlbumList albums;
        QXPhotoItemList items;
        std::wstring token;
        bool done = false;
        // A check that does not stop the test: the fatal kind needs a function returning void, and
        // this one returns the list. After a failed scan the caller gets an empty list.
        EXPECT_EQ(loader.ParsePage(LQXPath(), albumId, m_account, albums, items, token, done), QXResult::Ok);
        return items;
    }

    // Adds the ids found to the caller's sets and hands back the loader's result unjudged, since
    // refused ids pass through here too. Sets forget the order and merge duplicates; the order has
    // a test of its own.
    QXResult Scan(const std::wstring& albumId, Names& albums, Names& items) {
        QXPhotoAlbumDataLoaderFolder loader;
        QXPhotoAlbumList albumList;
        QXPhotoItemList itemList;
        // A value that must disappear: ParsePage clears the token and sets `done` before it looks
        // at the account or the folder, so both checks below hold for refused ids as well.
        std::wstring token = L"stale";
        bool done = false;
        QXResult result = loader.ParsePage(LQXPath(), albumId, m_account, albumList, itemList, token, done);
        EXPECT_TRUE(done);
        EXPECT_TRUE(token.empty());
        for (const auto& album : albumList) {
            std::wstring id;
            EXPECT_EQ(album->GetId(id), QXResult::Ok);
            albums.insert(id);
        }
        for (const auto& item : itemList) {
            std::wstring id;
            EXPECT_EQ(item->GetId(id), QXResult::Ok);
            items.insert(id);
        }
        return result;
    }

    std::shared_ptr<QXHeldThreadService> m_threads = std::make_shared<QXHeldThreadService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    // The root folder as UTF-8 bytes, without a trailing slash. Ids start with a slash, so root
    // plus id is a full path.
    std::string m_root;
};

TEST_F(QXFolderLoaderTest, ARealTreeListsOneLevelOfFoldersAndPictures) {
    const bool root = geteuid() == 0; // permissions do not hold the superuser back
    struct Case {
        std::wstring albumId;
        QXResult result;
        Names albums, items;
    };
    // What the root case leaves out shows the filters. The extension runs from the last dot, so
    // d.jpeg.bak counts as ".bak"; "dangling" fails the look that follows links; the two names
    // that are not UTF-8 cannot be converted. "locked" is still listed, because looking at an
    // entry needs no right to read it. Further down, "/missing" does not exist, while "/a.JPG"
    // exists but is no folder.
    const Case cases[] = {
        {L"", QXResult::Ok, {L"/旅行", L"/a|b", L"/.hidden", L"/locked", L"/loop"}, {L"/a.JPG", L"/b.png"}},
        {L"/旅行", QXResult::Ok, {}, {L"/旅行/x.jpg"}},
        {L"/a|b", QXResult::Ok, {}, {L"/a|b/y.png"}},
        {L"/.hidden", QXResult::Ok, {}, {}},
        // The loop is one more folder: each scan is one level, so it never runs away.
        {L"/loop/loop",
         QXResult::Ok,
         {L"/loop/loop/旅行", L"/loop/loop/a|b", L"/loop/loop/.hidden", L"/loop/loop/locked",
          L"/loop/loop/loop"},
         {L"/loop/loop/a.JPG", L"/loop/loop/b.png"}},
        {L"/locked", root ? QXResult::Ok : QXResult::False, {}, {}},
        {L"/missing", QXResult::False, {}, {}},
        {L"/a.JPG", QXResult::False, {}, {}},
        // Ids that would climb out of the root folder are refused before any look at the disk.
        {L"/..", QXResult::False, {}, {}},
        {L"..", QXResult::False, {}, {}},
        {L"/旅行/../..", QXResult::False, {}, {}},
        {L"/./旅行", QXResult::False, {}, {}},
        {L"/旅行/.", QXResult::False, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUTF8(c.albumId));
        Names albums, items;
        EXPECT_EQ(Scan(c.albumId, albums, items), c.result);
        EXPECT_EQ(albums, c.albums);
        EXPECT_EQ(items, c.items);
        // Both start with a leftover text, so an id that cannot be resolved must empty them, not
        // just leave them alone. GetTitle answers Ok either way.
        std::wstring title = L"old", link = L"old";
        QXPhotoAlbumDataLoaderFolder loader;
        EXPECT_EQ(loader.GetTitle(c.albumId, m_account, title, link), QXResult::Ok);
        const bool resolves = c.result == QXResult::Ok || c.albumId == L"/locked";
        // The empty id adds nothing and gives the root itself; "/旅行" gives the root followed by
        // "/旅行".
        EXPECT_EQ(title, resolves ? ToWide(m_root) + c.albumId : L"");
        EXPECT_EQ(link, title);
    }
    QXPhotoAlbumDataLoaderFolder loader;
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
    std::wstring token;
    bool done = false;
    // The account is checked before it is used to find the root, so a null one gives an error code
    // of its own, apart from the False of a folder that cannot be resolved.
    EXPECT_EQ(loader.ParsePage(LQXPath(), L"", nullptr, albums, items, token, done), QXResult::NullArgument);
    EXPECT_EQ(loader.DownloadFirstPage(LQXPath(), L"", m_account), QXResult::Ok);
    EXPECT_EQ(loader.DownloadNextPage(LQXPath(), m_account, L"x"), QXResult::NotImplemented);
    (void)m_account->SetData(L"RootFolder", ToWide(m_root + "/gone")); // always Ok
    // One set can stand for both outputs, because a scan refused at the root adds neither albums
    // nor photos.
    Names none;
    EXPECT_EQ(Scan(L"", none, none), QXResult::False);
}

// The listing comes in name order, capital and small letters alike,
// whatever order the file system keeps: the album page, the slider and the
// slideshow all show the photos in it.
TEST_F(QXFolderLoaderTest, FoldersAndPhotosComeInNameOrder) {
    const std::string folder = m_root + "/order";
    for (const char* name : {"zeta", "Alpha", "beta"})
        fs::create_directories(folder + "/" + name);
    // The names are chosen to collide: a.JPG and A.jpg differ only in case, so they are two files
    // only on a file system that tells case apart.
    for (const char* name : {"b.jpg", "C.png", "a2.jpg", "B2.gif", "a.JPG", "A.jpg"})
        std::ofstream(folder + "/" + name) << "not decoded while listing";
    QXPhotoAlbumDataLoaderFolder loader;
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
    std::wstring token;
    bool done = false;
    ASSERT_EQ(loader.ParsePage(LQXPath(), L"/order", m_account, albums, items, token, done), QXResult::Ok);
    std::vector<std::wstring> albumIds, itemIds;
    for (const auto& album : albums) {
        // emplace_back returns the new element, so the id is written straight into the list and
        // the listing's order is kept.
        EXPECT_EQ(album->GetId(albumIds.emplace_back()), QXResult::Ok);
    }
    for (const auto& item : items) {
        EXPECT_EQ(item->GetId(itemIds.emplace_back()), QXResult::Ok);
    }
    // Folders and photos go to separate lists, each in name order. Sorting by plain bytes would
    // put "zeta" before "旅行" too, but it would not show here whether case is ignored; the photo
    // names below do.
    EXPECT_EQ(albumIds, (std::vector<std::wstring>{L"/order/Alpha", L"/order/beta", L"/order/zeta"}));
    // A.jpg and a.JPG both fold to "a.jpg", so their own bytes decide, and 'A' (0x41) comes before
    // 'a' (0x61). a2.jpg follows them because '.' (0x2E) is less than '2' (0x32); for the same
    // reason b.jpg comes before B2.gif.
    EXPECT_EQ(itemIds, (std::vector<std::wstring>{L"/order/A.jpg", L"/order/a.JPG", L"/order/a2.jpg",
                                                  L"/order/b.jpg", L"/order/B2.gif", L"/order/C.png"}));
}

TEST_F(QXFolderLoaderTest, TheAlbumLoaderShowsTheFolderAndEveryReloadScansAgain) {
    auto handler = std::make_shared<QXRecordingHandler>();
    auto loader = std::make_shared<QXPhotoAlbumLoader>(m_account, L"/旅行", nullptr);
    ASSERT_EQ(loader->SetHandler(handler), QXResult::Ok);
    ASSERT_EQ(loader->Load(), QXResult::Ok);
    // Load has only queued the scan; it happens here, so the events can be taken straight
    // afterwards.
    ASSERT_TRUE(m_threads->RunNext());
    const std::wstring folder = ToWide(m_root) + L"/旅行";
    // The folder's path stands twice because the loader gives the same text as title and link.
    EXPECT_EQ(handler->Take(),
              (std::vector<std::wstring>{L"OnTitle(" + folder + L"," + folder + L")", L"OnItemsAdded(0,1)"}));
    std::shared_ptr<IQXPhotoItem> item;
    ASSERT_EQ(loader->GetItem(0, item), QXResult::Ok);
    std::wstring text;
    EXPECT_EQ(item->GetAlbumId(text), QXResult::Ok);
    EXPECT_EQ(text, L"/旅行");
    EXPECT_EQ(item->GetTitle(text), QXResult::Ok);
    EXPECT_EQ(text, L"x.jpg");
    // Starts as true so that the check below passes only if HasNext writes its answer; a folder is
    // one page however many files it has.
    bool hasNext = true;
    EXPECT_EQ(loader->HasNext(hasNext), QXResult::Ok);
    EXPECT_FALSE(hasNext);
    // The folder loader keeps nothing in the page cache.
    const std::string cache = PhotosFolder() + "/Folder/me";
    // Folders may exist below the account's cache folder, but no files. The iterator throws when
    // the folder itself is missing, so the load must have made it.
    for (const auto& entry : fs::recursive_directory_iterator(cache))
        EXPECT_TRUE(entry.is_directory()) << entry.path();

    // Written between the two loads and found only by a new look at the disk: the second loader
    // counts x.jpg and z.gif.
    std::ofstream(m_root + "/旅行/z.gif") << "new";
    auto again = std::make_shared<QXPhotoAlbumLoader>(m_account, L"/旅行", nullptr);
    ASSERT_EQ(again->SetHandler(handler), QXResult::Ok);
    ASSERT_EQ(again->Load(), QXResult::Ok);
    ASSERT_TRUE(m_threads->RunNext());
    int count = 0;
    EXPECT_EQ(again->GetItemCount(count), QXResult::Ok);
    EXPECT_EQ(count, 2);
}

// Thumbnails mirror the tree in the account's cache folder; previews live in
// a tree of their own, so the preview of A/x.jpg never stands where the
// thumbnail of A/Tiny/x.jpg (or any other user file) does.
TEST_F(QXFolderLoaderTest, ThumbnailsMirrorTheTreeAndPreviewsLieApart) {
    fs::create_directories(m_root + "/A/Tiny");
    // Real camera files, unlike the fixture's text files, since this test has pictures made from
    // them.
    fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", m_root + "/A/x.jpg");
    fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", m_root + "/A/Tiny/x.jpg");
    // Makes an item from a path below the root. The account must be set before the cache paths are
    // asked for, as they contain its site and user names.
    auto Item = [&](const std::string& relative) {
        auto item = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(m_root + relative)));
        (void)item->SetAccount(m_account); // always Ok
        return item;
    };
    auto outer = Item("/A/x.jpg"), inner = Item("/A/Tiny/x.jpg");
    LQXPath thumbnail, preview, innerThumbnail;
    ASSERT_EQ(outer->GetThumbnailPath(thumbnail), QXResult::Ok);
    ASSERT_EQ(outer->GetPreviewPath(preview), QXResult::Ok);
    ASSERT_EQ(inner->GetThumbnailPath(innerThumbnail), QXResult::Ok);
    EXPECT_EQ(thumbnail.GetPath().native(), PhotosFolder() + "/Folder/me/A/x.jpg");
    EXPECT_EQ(preview.GetPath().native(), PhotosFolder() + "/LocalPreviews/Folder/me/A/x.jpg");
    EXPECT_EQ(innerThumbnail.GetPath().native(), PhotosFolder() + "/Folder/me/A/Tiny/x.jpg");

    // The outer photo gets only a preview and the inner one only a thumbnail, so removing the
    // preview tree shows whether the two trees share files.
    EXPECT_EQ(outer->CreatePreview(), QXResult::Ok);
    EXPECT_EQ(inner->DownloadThumbnail(), QXResult::Ok);
    EXPECT_EQ(inner->DownloadThumbnail(), QXResult::False) << "made once";
    EXPECT_EQ(albumtesting::ReadBytes(preview.GetPath()).size(), 1378u) << "the EXIF thumbnail as stored";
    EXPECT_TRUE(fs::exists(innerThumbnail.GetPath()));
    ASSERT_TRUE(LQXPath(ToWide(PhotosFolder() + "/LocalPreviews")).RemoveDirectory());
    EXPECT_TRUE(fs::exists(innerThumbnail.GetPath())) << "removing previews keeps every thumbnail";

    // Paths made from a file outside the root, or climbing out, are refused.
    auto stray = Item("/../outside.jpg");
    // The stray path begins with the root's own text and still leaves it through "..", so
    // comparing beginnings alone would let it in. Such an item gets no place in the cache.
    EXPECT_EQ(stray->GetThumbnailPath(thumbnail), QXResult::False);
    EXPECT_EQ(stray->GetPreviewPath(preview), QXResult::False);
}

TEST_F(QXFolderLoaderTest, FileObjectsTakeWhatTheyKnowFromTheirPath) {
    fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", m_root + "/旅行/canon.JPG");
    auto item = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(m_root + "/旅行/canon.JPG")));
    auto png = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(m_root + "/b.png")));
    auto album = std::make_shared<QXPhotoAlbumFile>(LQXPath(ToWide(m_root + "/旅行")));
    std::wstring text;
    EXPECT_EQ(item->GetId(text), QXResult::False) << "no account yet";
    // A braced list needs one element type, so the photos and the album are cast to the base they
    // share.
    for (IQXPhotoBase* object :
         {static_cast<IQXPhotoBase*>(item.get()), static_cast<IQXPhotoBase*>(png.get()),
          static_cast<IQXPhotoBase*>(album.get())})
        (void)object->SetAccount(m_account); // always Ok
    EXPECT_EQ(item->GetId(text), QXResult::Ok);
    EXPECT_EQ(text, L"/旅行/canon.JPG");
    EXPECT_EQ(item->SetId(L"x"), QXResult::NotImplemented);
    EXPECT_EQ(item->GetLinkUrl(text), QXResult::Ok);
    EXPECT_EQ(text, ToWide(m_root) + L"/旅行/canon.JPG");
    EXPECT_EQ(album->GetId(text), QXResult::Ok);
    EXPECT_EQ(text, L"/旅行");
    EXPECT_EQ(album->GetTitle(text), QXResult::Ok);
    EXPECT_EQ(text, L"旅行");
    bool cached = false;
    EXPECT_EQ(album->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    LQXPath folderPicture;
    EXPECT_EQ(album->GetThumbnailPath(folderPicture), QXResult::Ok);
    EXPECT_TRUE(folderPicture.Exists());

    QXDateTime taken;
    EXPECT_EQ(item->GetTakenTime(taken), QXResult::Ok);
    EXPECT_EQ(taken, At("2008-05-30 15:56:01")) << "its DateTimeOriginal";
    // Starts at a value neither file gives, so that 1 from the JPEG and 0 from the PNG are both
    // seen to be written.
    int orientation = -1;
    EXPECT_EQ(item->GetOrientation(orientation), QXResult::Ok);
    EXPECT_EQ(orientation, 1);
    EXPECT_EQ(png->GetOrientation(orientation), QXResult::Ok);
    EXPECT_EQ(orientation, 0);
    // Ok does not mean that a preview was made: for a PNG the call succeeds and leaves nothing
    // behind, as the next check shows.
    EXPECT_EQ(png->CreatePreview(), QXResult::Ok);
    EXPECT_EQ(png->IsPreviewCached(cached), QXResult::Ok);
    EXPECT_FALSE(cached) << "only JPEG files carry previews";
    // The file holds no date of its own, so its last-write time has to stand in; setting it makes
    // the expected value known.
    SetWritten(m_root + "/b.png", At("2010-01-01 00:00:00"));
    EXPECT_EQ(png->GetTakenTime(taken), QXResult::Ok);
    EXPECT_EQ(taken, At("2010-01-01 00:00:00")) << "the file's last-write time";

    std::uint64_t size = 0;
    EXPECT_EQ(item->GetFileSize(size), QXResult::Ok);
    EXPECT_EQ(size, 7958u);
    EXPECT_EQ(item->IsContentCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    // The item outlives its file. Its size was read a moment ago, yet the next question fails, so
    // the size comes from the disk and not from the item. Whether the content is there remains a
    // question with a good answer: Ok, with false.
    fs::remove(m_root + "/旅行/canon.JPG");
    EXPECT_EQ(item->GetFileSize(size), QXResult::NotFound);
    EXPECT_EQ(item->IsContentCached(cached), QXResult::Ok);
    EXPECT_FALSE(cached);
    EXPECT_EQ(item->DownloadThumbnail(), QXResult::False);
}

// The photos of a folder follow the album sort preferences, and a photo's
// date is its EXIF date taken: the files' last-write times run the other
// way, so a sort by them (or none) gives another order.
TEST_F(QXFolderLoaderTest, PhotosFollowTheAlbumSortByTheirExifDates) {
    // A fatal failure inside the helper would end only the helper; the wrapper ends the test too,
    // before the preferences are used below.
    ASSERT_NO_FATAL_FAILURE(RegisterPreferenceService());
    const auto& preferences = m_preferences;

    struct Picture {
        const char* name;
        const char* exifDate; // none for the PNG
        int writtenYear;
        const char* taken;
    };
    // Each possible key gives another order. By name it is p, q, r, s; by date taken q (2010), s
    // (2015), p (2016), r (2020); by last-write time p (2001), r (2002), q (2003), s (2015). The
    // PNG has no EXIF date, so its file time must place it among the EXIF dates of the others.
    const Picture pictures[] = {
        {"p.jpg", "2016:05:03 10:20:30", 2001, "2016-05-03 10:20:30"},
        {"q.jpg", "2010:01:01 00:00:00", 2003, "2010-01-01 00:00:00"},
        {"r.jpg", "2020:01:01 00:00:00", 2002, "2020-01-01 00:00:00"},
        {"s.png", nullptr, 2015, "2015-01-01 00:00:00"},
    };
    const std::string folder = m_root + "/dated";
    fs::create_directories(folder);
    for (const Picture& picture : pictures) {
        const std::string path = folder + "/" + picture.name;
        if (picture.exifDate) {
            QXExifFileBuilder builder(false);
            builder.exif = {QXExifFileBuilder::Ascii(0x9003, picture.exifDate)};
            albumtesting::WriteBytes(path, builder.File());
        } else {
            ASSERT_TRUE(albumtesting::WritePicture(path, 8, 6));
        }
        // Comes after the contents are written, because writing sets the last-write time to now.
        SetWritten(path, At((std::to_string(picture.writtenYear) + "-01-01 00:00:00").c_str()));
    }

    struct Case {
        int kind, order;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {0, 0, {L"p.jpg", L"q.jpg", L"r.jpg", L"s.png"}}, // the listing's order
        {1, 1, {L"s.png", L"r.jpg", L"q.jpg", L"p.jpg"}}, // title, descending
        {2, 0, {L"q.jpg", L"s.png", L"p.jpg", L"r.jpg"}}, // date taken, ascending
        {2, 1, {L"r.jpg", L"p.jpg", L"s.png", L"q.jpg"}}, // date taken, descending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", order " << c.order);
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", c.kind), QXResult::Ok);
        ASSERT_EQ(preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.order", c.order), QXResult::Ok);
        // Every case lists with a new loader, so the preferences set just above decide the order
        // of this scan.
        const QXPhotoItemList items = ListPhotos(L"/dated");
        std::vector<std::wstring> names;
        for (const auto& item : items) {
            EXPECT_EQ(item->GetTitle(names.emplace_back()), QXResult::Ok);
            QXDateTime taken;
            EXPECT_EQ(item->GetTakenTime(taken), QXResult::Ok);
            for (const Picture& picture : pictures) {
                // Matched by name and not by position, since the position changes from case to
                // case while the date of a photo must not.
                if (ToWide(picture.name) == names.back()) {
                    EXPECT_EQ(taken, At(picture.taken)) << picture.name;
                }
            }
        }
        EXPECT_EQ(names, c.names);
    }
}

// Local JPEG thumbnails come from the fast writer: libjpeg scales them
// while it decodes and writes them at its own default quality (75: the
// first luminance quantiser is 8), leaving the picture as it is stored
// (pages turn it upright by its orientation). A whole decode would write
// at the image library's quality (95: 2).
TEST_F(QXFolderLoaderTest, LocalJpegThumbnailsComeFromTheFastWriter) {
    const fs::path sideways = albumtesting::ExifSamples("orientation") / "portrait_6.jpg";
    // Two spellings of the extension, to show that the fast writer is chosen for .JPEG in capitals
    // as well as for .jpg.
    for (const char* name : {"sideways.jpg", "SIDEWAYS.JPEG"}) {
        SCOPED_TRACE(name);
        const std::string path = m_root + "/" + name;
        fs::copy_file(sideways, path);
        auto item = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(path)));
        (void)item->SetAccount(m_account); // always Ok
        ASSERT_EQ(item->DownloadThumbnail(), QXResult::Ok);
        LQXPath thumbnail;
        ASSERT_EQ(item->GetThumbnailPath(thumbnail), QXResult::Ok);
        const std::string bytes = albumtesting::ReadBytes(thumbnail.GetPath());
        // Finds the marker that opens a quantisation table in a JPEG file. After its two bytes
        // come two of length and one of precision and table number, so the first quantiser stands
        // five bytes on.
        const std::size_t table = bytes.find("\xFF\xDB");
        ASSERT_NE(table, std::string::npos) << "a JPEG file";
        ASSERT_GT(bytes.size(), table + 5);
        // libjpeg scales its base value of 16 by the quality: at 75 the scale is 50 percent,
        // giving 8; at 95 it is 10 percent, giving 2 after rounding. One byte thus tells the two
        // writers apart.
        EXPECT_EQ(static_cast<unsigned char>(bytes[table + 5]), 8u) << "written at libjpeg's default quality";
        // Without the ignore flag OpenCV turns a picture by an orientation tag it finds, and the
        // size checked below would no longer be the stored one. Upright, this picture would be 225
        // wide and 300 high.
        const cv::Mat made =
            cv::imread(thumbnail.GetPath().string(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        EXPECT_EQ(made.cols, 300);
        EXPECT_EQ(made.rows, 225) << "as stored, lying on its side";
        int orientation = 0;
        EXPECT_EQ(item->GetOrientation(orientation), QXResult::Ok);
        EXPECT_EQ(orientation, 6) << "the page turns it";
    }
}

} // namespace

// Where the page groups by day, a listing learns each photo's EXIF date; the
// next listing of photos whose files stayed as they were reads none of them
// (the picture facts keep the dates), and a photo written over since is read
// again.
TEST_F(QXFolderLoaderTest, APhotosDateIsReadOnceWhileItsFileStaysAsItIs) {
    ASSERT_NO_FATAL_FAILURE(RegisterPreferenceService());
    // Grouping by day makes the loader learn the dates during the listing, which is the reading
    // that this test measures.
    ASSERT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.autoFilter.kind", 1), QXResult::Ok);
    const std::string folder = m_root + "/dated";
    fs::create_directories(folder);
    const auto write = [&](int i, const char* date) {
        QXExifFileBuilder builder(false);
        builder.exif = {QXExifFileBuilder::Ascii(0x9003, date)};
        return albumtesting::WriteBytes(folder + "/p" + std::to_string(i) + ".jpg", builder.File());
    };
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(write(i, "2016:05:03 10:20:30"));
    // Lists the folder and files each date under its photo's title. The map makes the entry and
    // the item writes into it, so the map's size is the number of different titles.
    const auto list = [&](std::map<std::wstring, QXDateTime>& dates) {
        for (const auto& item : ListPhotos(L"/dated")) {
            std::wstring title;
            EXPECT_EQ(item->GetTitle(title), QXResult::Ok);
            EXPECT_EQ(item->GetTakenTime(dates[title]), QXResult::Ok) << ToUTF8(title);
        }
    };
    // The camera's clock read in the machine's zone.
    QXDateTime taken, later;
    ASSERT_TRUE(ExifLocalTimeToUtc(At("2016-05-03 10:20:30"), "", taken));
    ASSERT_TRUE(ExifLocalTimeToUtc(At("2017-06-04 11:00:00"), "", later));
    // Facts kept from earlier reads could answer the first listing without opening a file, and the
    // count of its reads would then fall short.
    ForgetPictureFacts();
    std::map<std::wstring, QXDateTime> first, second, third;
    const std::uintmax_t start = albumtesting::ProcessBytesRead();
    // Two calls in a row differ by the cost of one call. Say a call costs 100 bytes and the photos
    // 6000: the readings are start, +100, +6200 and, if the second listing reads nothing, +6300.
    // That makes firstRead 6100 and secondRead 100, each one call's cost above its listing. Other
    // reads placed between these calls would be counted too.
    const std::uintmax_t asked = albumtesting::ProcessBytesRead() - start; // what asking reads itself
    list(first);
    const std::uintmax_t firstRead = albumtesting::ProcessBytesRead() - start - asked;
    list(second);
    const std::uintmax_t secondRead = albumtesting::ProcessBytesRead() - start - asked - firstRead;
    EXPECT_EQ(first.size(), 12u);
    for (const auto& [title, time] : first) {
        EXPECT_EQ(time, taken) << ToUTF8(title);
        // A title missing from the second listing would be added here with a default time, which
        // fails the comparison.
        EXPECT_EQ(second[title], taken) << ToUTF8(title);
    }
    // One file can stand for the twelve, as they are built alike from the same date.
    const std::uintmax_t photoBytes = fs::file_size(folder + "/p0.jpg");
    EXPECT_GE(firstRead, asked + 12 * photoBytes) << "each photo's EXIF data read";
    // The bound is less than one photo and not zero, which leaves room for small reads of other
    // kinds.
    EXPECT_LT(secondRead, asked + photoBytes) << "a photo read again";

    // The new date is as long as the old one, 19 characters, so a change in size cannot be counted
    // on to show that the file was written over.
    ASSERT_TRUE(write(3, "2017:06:04 11:00:00"));
    list(third);
    EXPECT_EQ(third[L"p3.jpg"], later) << "the photo written over is read again";
    // A neighbour that was not touched keeps its date, so renewing one photo's facts does not
    // disturb another's.
    EXPECT_EQ(third[L"p4.jpg"], taken);
}
