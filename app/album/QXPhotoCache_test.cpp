/*
 * Checks which names and folders the photo cache gives its files, and what lies in them after a
 * probe or a download. The name functions are tested alone; the rest works on real album and item
 * objects over a temporary photos folder, and the download tests add a loopback HTTP server that
 * serves pictures written by the test. Results are judged from the files on disk as well as from
 * the objects' answers. The fixtures share process-wide state, namely the service manager and the
 * picture bound, so TearDown has to put both back before the next test.
 */
#include "app/album/QXPhotoAlbumCache.h"
#include "app/album/QXPhotoContentBound.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPhotosFolder.h"
#include "app/album/QXWebLoaderSupport.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXImageSize.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/testing/QXTestFolder.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <atomic>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::string Text(const LQXPath& path) {
    return path.GetPath().native();
}

// Reads the dimensions from the file itself, so a test can hold them against what the cache object
// reports.
std::pair<std::uint32_t, std::uint32_t> SizeOf(const LQXPath& path) {
    std::uint32_t width = 0, height = 0;
    (void)GetImageSize(path, width, height); // zeros when unreadable
    return {width, height};
}

// The files left in a folder and its subfolders, by name relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    // The directory iterator throws on a folder that does not exist, and tests that expect no
    // files may run without the photos folder ever being made.
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Directory order is unspecified; sorting makes the list the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own temporary root with the directory services set up on it, and one account
// whose site and account names become the first two folders below the photos folder.
class QXPhotoCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& manager = GetServiceManager();
        auto directories = std::make_shared<QXTestDirectoryService>(
            std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", m_folder.Root());
        EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
        EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
        // Paths of the cache start at this photos directory, so a failure ends the setup here,
        // while the steps before it only record theirs.
        ASSERT_EQ(directories->AddDirectory(std::make_shared<QXTestPhotosDirectory>(m_folder.Root())),
                  QXResult::Ok);
    }
    void TearDown() override {
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        // The bound belongs to the process, not to the fixture: a test that set 300 would
        // otherwise have later tests fit their pictures to 300 as well.
        SetLargestMonitorDimension(kDefaultPhotoContentBound);
    }

    // Makes a new object that knows only its account, album id and id. Two calls with the same ids
    // give objects that name the same cache files but share no fields, which is how tests probe
    // afresh or let two objects race.
    template <class T> std::shared_ptr<T> Make(const std::wstring& albumId, const std::wstring& id) {
        auto object = std::make_shared<T>();
        EXPECT_EQ(object->SetAccount(m_account), QXResult::Ok);
        EXPECT_EQ(object->SetAlbumId(albumId), QXResult::Ok);
        EXPECT_EQ(object->SetId(id), QXResult::Ok);
        return object;
    }

    std::string Photos() const { return m_folder.Root() + "/photos"; }

    QXTestFolder m_folder;
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Flickr", L"12345");
};

} // namespace

TEST(QXPhotoCachePaths, BucketsEqualPythonsCrc32OfTheUtf16Bytes) {
    // The ids cover a path-like name, plain digits, characters of one UTF-16 unit beyond ASCII, an
    // emoji that takes a surrogate pair, and a single letter.
    const std::vector<std::string> ids = {"a/b:c.jpg", "12345", "写真.jpg", "😀 smile", "x"};
    // Python's zlib serves as the independent reference. The "utf-16-le" codec writes no byte
    // order mark, which would change the checksum, and "%02d" supplies the leading zero of the
    // bucket name.
    std::string command =
        "python3 -c \"import sys, zlib; "
        "print(' '.join('%02d' % (zlib.crc32(a.encode('utf-16-le')) % 10) for a in sys.argv[1:]))\"";
    // Each id is one shell argument in single quotes, so an id added to the list must not contain
    // a single quote itself.
    for (const std::string& id : ids)
        command += " '" + id + "'";
    std::string out;
    ASSERT_TRUE(albumtesting::ReadCommandOutput(command, out));
    std::istringstream expected(out);
    // Python prints the buckets in argument order with spaces between, so one extraction per id
    // keeps the two lists in step.
    for (const std::string& id : ids) {
        std::string bucket;
        expected >> bucket;
        std::wstring ours;
        ASSERT_TRUE(CacheBucketName(ToWide(id), ours));
        EXPECT_EQ(ToUTF8(ours), bucket) << id;
    }
    std::wstring bucket;
    ASSERT_TRUE(CacheBucketName(L"a/b:c.jpg", bucket));
    // One value written out by hand, so the result does not rest on Python alone; the folder test
    // below relies on the same "09".
    EXPECT_EQ(bucket, L"09");
}

TEST(QXPhotoCachePaths, SiteAndAccountFoldersReplaceThirteenCharacters) {
    // Letters stand between the replaced characters, so a character that is dropped or doubled
    // would shift the rest of the name.
    EXPECT_EQ(CacheSafeName(L"a.b\\c/d:e*f?g\"h<i>j|k\tl\rm\nn"), L"a!b!c!d!e!f!g!h!i!j!k!l!m!n");
    // Dots and slash are replaced alike: five characters give five '!', and nothing is left that a
    // path would read as a parent folder.
    EXPECT_EQ(CacheSafeName(L"../.."), L"!!!!!");
    EXPECT_EQ(CacheSafeName(L"写真 #1 ü"), L"写真 #1 ü");
}

// Ids name their cache files one to one: escaped where a character cannot
// stand in a file name, by digest where the name would be too long.
TEST(QXPhotoCachePaths, CacheFileNamesEscapeAndNeverCollide) {
    // 160 characters of one byte each are the longest name still kept as text; one more must
    // switch to the digest.
    const std::wstring longest(kMaxEscapedCacheNameBytes, L'x');
    const std::wstring tooLong(kMaxEscapedCacheNameBytes + 1, L'x');
    // "100%!" shows that '%' is escaped while '!' stays as it is, and the control characters show
    // that small codes keep their leading zero: 0x01 becomes "%01".
    const struct {
        std::wstring id, name;
    } cases[] = {
        {L"a.b\\c/d:e*f?g\"h<i>j|k\tl\rm\nn", L"a%2Eb%5Cc%2Fd%3Ae%2Af%3Fg%22h%3Ci%3Ej%7Ck%09l%0Dm%0An"},
        {L"../..", L"%2E%2E%2F%2E%2E"},
        {L"100%!", L"100%25!"},
        {L"a\x01\x1F\x7F", L"a%01%1F%7F"},
        {L"写真 #1 ü", L"写真 #1 ü"},
        {L"a/b:c.jpg", L"a%2Fb%3Ac%2Ejpg"},
        {longest, longest},
        // "%%" and the SHA-1 of 161 times 'x' (hashlib).
        {tooLong, L"%%48A726D3138677455E2A78801AEBE5E354D4D7B7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CacheFileName(c.id), c.name) << ToUTF8(c.id);

    // Chosen to collide under weaker rules. CacheSafeName would turn each of the first five into
    // "!photos!a!b". "/photos/a%2Eb" looks like the escaped form of "/photos/a.b" and stays apart
    // only because its '%' becomes "%25". The two lone surrogates have no UTF-8 text, so both are
    // named by the digest of their code units.
    std::vector<std::wstring> ids = {L"/photos/a.b",
                                     L"/photos/a/b",
                                     L"/photos/a!b",
                                     L"/photos/a:b",
                                     L"/photos/a?b",
                                     L"/photos/a%2Eb",
                                     L"/photos/a%b",
                                     L"a.b",
                                     L"a!b",
                                     longest,
                                     tooLong,
                                     tooLong + L"x",
                                     L"%%",
                                     L"",
                                     std::wstring(1, L'\xD800'),
                                     std::wstring(1, L'\xDC00')};
    std::set<std::wstring> names;
    for (const std::wstring& id : ids) {
        const std::wstring name = CacheFileName(id);
        names.insert(name);
        std::string utf8;
        // Must hold for ids that are not valid text themselves: their digest names are plain
        // ASCII.
        EXPECT_TRUE(WideStringToUTF8(name, utf8)) << "every name is text";
        // A digest name has 42 characters, two for "%%" and 40 digits, so it is well within the
        // limit.
        EXPECT_LE(utf8.size(), kMaxEscapedCacheNameBytes);
        EXPECT_EQ(name.find_first_of(L"/\\.:*?\"<>|\t\r\n"), std::wstring::npos) << utf8;
    }
    // The set drops duplicates, so one shared name makes it smaller than the list of ids.
    EXPECT_EQ(names.size(), ids.size()) << "no two ids share a name";
}

TEST_F(QXPhotoCacheTest, FilesLieInSiteAccountAlbumKindAndBucketFolders) {
    // Both ids hold characters that cannot stand in a file name, so the album folder and the file
    // name are each seen to be escaped.
    auto item = Make<QXPhotoItemCache>(L"album/1.2", L"a/b:c.jpg");
    LQXPath path;
    ASSERT_EQ(item->GetThumbnailPath(path), QXResult::Ok); // nothing probed yet
    EXPECT_TRUE(Text(path).empty());
    ASSERT_EQ(item->GetCacheFolder(path), QXResult::Ok);
    EXPECT_EQ(Text(path), Photos() + "/Flickr/12345/album%2F1%2E2");

    // An album of the album list keeps its thumbnail in the account's folder.
    auto album = Make<QXPhotoAlbumCache>(L"", L"a/b:c.jpg");
    // The album id is empty, so no album folder comes between the account and the kind; "09" is
    // the bucket of the raw id "a/b:c.jpg".
    std::string thumbnailFolder = Photos() + "/Flickr/12345/Thumbnail/09";
    std::filesystem::create_directories(thumbnailFolder);
    // Three bytes that are no picture are enough, because the probe goes by the file's name. The
    // ".jpg" of the id is escaped to "%2Ejpg", so it cannot be taken for the extension, which is
    // ".png".
    albumtesting::WriteBytes(thumbnailFolder + "/a%2Fb%3Ac%2Ejpg.png", "png");
    bool cached = false;
    ASSERT_EQ(album->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    ASSERT_EQ(album->GetThumbnailPath(path), QXResult::Ok);
    // The path can be given only now: the probe above found the extension and the object kept it.
    EXPECT_EQ(Text(path), thumbnailFolder + "/a%2Fb%3Ac%2Ejpg.png");
}

TEST_F(QXPhotoCacheTest, ProbeTriesJpgGifPngBmpInThatOrder) {
    // One object goes through all the cases, so each probe also has to replace what the one before
    // it found; in the last two cases it must clear the extension again.
    auto item = Make<QXPhotoItemCache>(L"", L"id");
    std::wstring bucket;
    ASSERT_TRUE(CacheBucketName(L"id", bucket));
    const std::string base = Photos() + "/Flickr/12345/Content/" + ToUTF8(bucket) + "/id";
    std::filesystem::create_directories(std::filesystem::path(base).parent_path());
    const struct {
        std::vector<const char*> present;
        const char* found; // nullptr: nothing
    } cases[] = {
        {{"png", "jpg"}, "jpg"}, {{"png", "gif"}, "gif"},    {{"bmp"}, "bmp"},
        {{"bmp", "png"}, "png"}, {{"jpeg", "tif"}, nullptr}, {{}, nullptr},
    };
    for (const auto& c : cases) {
        // Removes the files of the previous case, the two extensions outside the probe list
        // included; removing a file that is not there does no harm.
        for (const char* extension : {"jpg", "gif", "png", "bmp", "jpeg", "tif"})
            std::filesystem::remove(base + "." + extension);
        for (const char* extension : c.present)
            albumtesting::WriteBytes(base + "." + extension, "x");
        // Starts as the opposite of the expected answer, so a probe that leaves the value alone
        // fails the test.
        bool cached = !c.found;
        ASSERT_EQ(item->IsContentCached(cached), QXResult::Ok);
        EXPECT_EQ(cached, c.found != nullptr);
        LQXPath path;
        ASSERT_EQ(item->GetContentPath(path), QXResult::Ok);
        EXPECT_EQ(Text(path), c.found ? base + "." + c.found : "");
    }
}

TEST_F(QXPhotoCacheTest, WithoutAnAccountOrIdNothingIsBuiltOrWritten) {
    auto orphan = std::make_shared<QXPhotoItemCache>();
    ASSERT_EQ(orphan->SetId(L"id"), QXResult::Ok);
    ASSERT_EQ(orphan->SetThumbnailUrl(L"http://127.0.0.1:9/x.jpg"), QXResult::Ok);
    // Filled beforehand to show that GetCacheFolder leaves the out value as it was when it answers
    // False.
    LQXPath path(L"/untouched");
    EXPECT_EQ(orphan->GetCacheFolder(path), QXResult::False);
    EXPECT_EQ(Text(path), "/untouched");
    bool cached = true;
    EXPECT_EQ(orphan->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_FALSE(cached);
    // A thumbnail URL is set, so the answer is False for the missing account and not NotFound.
    EXPECT_EQ(orphan->DownloadThumbnail(), QXResult::False);

    // Here the account is there but the id is empty. The probe still answers Ok and reports that
    // nothing is cached.
    auto noId = Make<QXPhotoItemCache>(L"", L"");
    EXPECT_EQ(noId->IsContentCached(cached), QXResult::Ok);
    EXPECT_FALSE(cached);

    // An account whose folder names would climb out of the photos folder.
    auto climber = std::make_shared<QXTestPhotoAccount>(L"..", L"x");
    auto item = std::make_shared<QXPhotoItemCache>();
    ASSERT_EQ(item->SetAccount(climber), QXResult::Ok);
    ASSERT_EQ(item->SetId(L"id"), QXResult::Ok);
    EXPECT_EQ(item->GetCacheFolder(path), QXResult::False);
    // Looks below the whole temporary root and not only below the photos folder, so a file written
    // beside that folder would be found too.
    EXPECT_TRUE(FilesBelow(m_folder.Root()).empty());
}

TEST_F(QXPhotoCacheTest, FreshObjectsAndWhatWebObjectsDoNotSupport) {
    auto item = std::make_shared<QXPhotoItemCache>();
    auto album = std::make_shared<QXPhotoAlbumCache>();
    // Items and albums are asked through the common interface, so both must give the same answers.
    for (IQXPhotoBase* object :
         {static_cast<IQXPhotoBase*>(item.get()), static_cast<IQXPhotoBase*>(album.get())}) {
        // Out values are filled with something stale first, since a fresh object has to clear them
        // and not merely return Ok.
        std::wstring text = L"stale";
        EXPECT_EQ(object->GetTitle(text), QXResult::Ok);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(object->GetAlbumId(text), QXResult::Ok);
        EXPECT_TRUE(text.empty());
        QXDateTime time(boost::gregorian::date(2020, 1, 1));
        EXPECT_EQ(object->GetTakenTime(time), QXResult::Ok);
        EXPECT_TRUE(time.is_not_a_date_time());
        LQXPath path(L"/stale");
        // The result is NotImplemented and still the path is emptied; the plain record further
        // down leaves it alone.
        EXPECT_EQ(object->GetPreviewPath(path), QXResult::NotImplemented);
        EXPECT_TRUE(Text(path).empty());
        bool cached = true;
        EXPECT_EQ(object->IsPreviewCached(cached), QXResult::Ok);
        EXPECT_FALSE(cached);
        int value = 5;
        EXPECT_EQ(object->GetOrientation(value), QXResult::Ok);
        EXPECT_EQ(value, 0);
        // One variable can stand for both width and height because neither is written.
        EXPECT_EQ(object->GetPreviewSize(value, value), QXResult::NotImplemented);
        EXPECT_EQ(object->CreatePreview(), QXResult::Ok);
    }
    int count = -1;
    EXPECT_EQ(album->GetItemCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0);
    std::uint64_t size = 7;
    EXPECT_EQ(item->GetFileSize(size), QXResult::Ok);
    EXPECT_EQ(size, 0u);

    // The plain record answers none of the file operations.
    QXPhotoBase record;
    LQXPath path(L"/kept");
    EXPECT_EQ(record.GetThumbnailPath(path), QXResult::NotImplemented);
    EXPECT_EQ(Text(path), "/kept");
    EXPECT_EQ(record.DownloadThumbnail(), QXResult::NotImplemented);

    // An object keeps its account alive.
    std::weak_ptr<QXTestPhotoAccount> account = m_account;
    auto holder = Make<QXPhotoItemCache>(L"", L"id");
    // Drops the fixture's own reference, which leaves the object as the last owner; the account
    // must then live exactly until holder is reset.
    m_account.reset();
    EXPECT_FALSE(account.expired());
    holder.reset();
    EXPECT_TRUE(account.expired());
}

TEST_F(QXPhotoCacheTest, SizesSetByTheLoaderOrReadOnceFromTheCachedFile) {
    SetLargestMonitorDimension(1920);
    auto item = Make<QXPhotoItemCache>(L"", L"photo");
    int width = 0, height = 0;
    // With no size set and no extension known there is no file to read one from, so the answer is
    // False.
    EXPECT_EQ(item->GetThumbnailSize(width, height), QXResult::False); // nothing known, nothing cached
    ASSERT_EQ(item->SetThumbnailSize(120, 80), QXResult::Ok);
    EXPECT_EQ(item->GetThumbnailSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(120, 80));
    // A picture's size is reported as it will be after fitting: 4000 x 3000 within 1920 is 1920 x
    // (3000 * 1920 / 4000) = 1440.
    ASSERT_EQ(item->SetContentSize(4000, 3000), QXResult::Ok);
    EXPECT_EQ(item->GetContentSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1920, 1440));
    // The longer side equals the bound, so the size passes unchanged; the limit itself still fits.
    ASSERT_EQ(item->SetContentSize(1920, 1080), QXResult::Ok);
    EXPECT_EQ(item->GetContentSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1920, 1080));

    // Never set, probed: the header is read once, then kept.
    auto other = Make<QXPhotoItemCache>(L"", L"other");
    std::wstring bucket;
    ASSERT_TRUE(CacheBucketName(L"other", bucket));
    const std::string folder = Photos() + "/Flickr/12345/Thumbnail/" + ToUTF8(bucket);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(albumtesting::WritePicture(folder + "/other.png", 64, 48));
    bool cached = false;
    // The probe has to come before the size is asked for, because it finds the extension and with
    // it the file whose header is read.
    ASSERT_EQ(other->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_EQ(other->GetThumbnailSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(64, 48));
    // With the file gone, the second answer can only come from the size the object kept.
    std::filesystem::remove(folder + "/other.png");
    EXPECT_EQ(other->GetThumbnailSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(64, 48));
}

namespace {

// The cache with a loopback server that serves the pictures a test writes.
class QXPhotoDownloadTest : public QXPhotoCacheTest {
protected:
    void SetUp() override {
        // The base setup comes first: it initialises the service manager and gives the temporary
        // root that the served folder lies in.
        QXPhotoCacheTest::SetUp();
        // Keeps a proxy named in the environment from standing between the client and the loopback
        // server.
        setenv("no_proxy", "*", 1);
        EXPECT_EQ(GetServiceManager().RegisterService<IQXHttpClientFactoryService>(
                      std::make_shared<QXWinMFCHttpClientFactoryService>()),
                  QXResult::Ok);
        // The folder must exist before the server starts, as it is the one the server hands files
        // out from.
        std::filesystem::create_directories(Served(""));
        ASSERT_TRUE(m_server.Start(nullptr, Served("")));
        // The account's service is run on this machine, as the server is:
        // its pictures may come from there.
        ASSERT_NO_FATAL_FAILURE(RegisterPreferenceServices(m_preferences));
        // The default for the download tests; a test that wants a public service sets another host
        // while it runs.
        SetApiHost(L"127.0.0.1");
        m_account->SetPhotoSite(std::make_shared<QXTestPhotoSite>(L"Flickr", nullptr));
    }

    // How many requests the server had before this question.
    int ServedCount() {
        std::shared_ptr<IQXHttpClient> client;
        std::vector<std::uint8_t> body;
        // The question is a request to the same server, so it raises the next answer by one. A
        // failed request gives -1, which no real count can be.
        if (CreateHttpClient(client) != QXResult::Ok || !client->Get(m_server.WideUrl("/count")) ||
            !client->ReadResponseBody(body))
            return -1;
        return std::stoi(std::string(body.begin(), body.end()));
    }

    void SetApiHost(const wchar_t* host) {
        ASSERT_EQ(m_preferences->SetString(L"glimmerBox.oauth.host.flickrApi", host), QXResult::Ok);
    }

    // Kept as a member so that SetApiHost can change the host between two downloads of one test.
    std::shared_ptr<QXXMLPreferenceService> m_preferences = std::make_shared<QXXMLPreferenceService>();

    std::string Served(const std::string& name) const { return m_folder.Root() + "/served/" + name; }
    std::wstring Url(const std::string& name) const { return m_server.WideUrl("/files/" + name); }

    // Serves a gradient picture of that size; its URL.
    std::wstring ServePicture(const std::string& name, int width, int height) {
        EXPECT_TRUE(albumtesting::WritePicture(Served(name), width, height));
        return Url(name);
    }

    qxtesting::QXTestHttpServer m_server;
};

} // namespace

TEST_F(QXPhotoDownloadTest, ThumbnailsThatFitAreCopiedAndLargerOnesFitted) {
    // GIFs have no writer here: made with vips, fitted ones come back as PNG.
    std::string ignored;
    // Serves as the source for the GIF: vips converts it, so the vips program has to be installed
    // for this test.
    ASSERT_TRUE(albumtesting::WritePicture(Served("wide.png"), 400, 300));
    ASSERT_TRUE(albumtesting::ReadCommandOutput(
        "vips gifsave '" + Served("wide.png") + "' '" + Served("wide.gif") + "'", ignored));
    // A width of 0 marks a file that is already being served. The fitted sides are rounded down:
    // 301 x 200 gives 200 * 300 / 301 = 199.3, so 199, and 200 x 900 gives 200 * 300 / 900 = 66.7,
    // so 66. The exact case has its longer side at the bound of 300 and is therefore kept.
    const struct {
        const char* name;
        int width, height;
        const char* extension;
        std::pair<std::uint32_t, std::uint32_t> stored;
        bool copied;
    } cases[] = {
        {"exact.png", 300, 200, "png", {300, 200}, true},
        {"odd.jpg", 301, 200, "jpg", {300, 199}, false},
        {"tall.bmp", 200, 900, "bmp", {66, 300}, false},
        {"wide.gif", 0, 0, "png", {300, 225}, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own id, and so its own cache file. With a shared one the probe below
        // would find the picture of the case before.
        auto item = Make<QXPhotoItemCache>(L"album", L"thumb" + std::to_wstring(index++));
        std::wstring url = c.width ? ServePicture(c.name, c.width, c.height) : Url(c.name);
        ASSERT_EQ(item->SetThumbnailUrl(url), QXResult::Ok);
        bool cached = true;
        ASSERT_EQ(item->IsThumbnailCached(cached), QXResult::Ok);
        EXPECT_FALSE(cached);
        ASSERT_EQ(item->DownloadThumbnail(), QXResult::Ok);
        LQXPath path;
        ASSERT_EQ(item->GetThumbnailPath(path), QXResult::Ok);
        EXPECT_EQ(path.GetPath().extension().string(), std::string(".") + c.extension);
        EXPECT_EQ(SizeOf(path), c.stored);
        // Equal bytes mean the download was published as it came; a picture that was decoded and
        // written again differs from the served one.
        EXPECT_EQ(albumtesting::ReadBytes(path.GetPath()) == albumtesting::ReadBytes(Served(c.name)),
                  c.copied);
        // A probe of a fresh object finds the same file.
        auto again = Make<QXPhotoItemCache>(L"album", L"thumb" + std::to_wstring(index - 1));
        // The new object has no extension yet, so this shows that the name on disk alone is enough
        // to find the file. The index was already raised above, hence the minus one.
        ASSERT_EQ(again->IsThumbnailCached(cached), QXResult::Ok);
        EXPECT_TRUE(cached);
        LQXPath probed;
        ASSERT_EQ(again->GetThumbnailPath(probed), QXResult::Ok);
        EXPECT_EQ(Text(probed), Text(path));
    }
    // Only the published files are left: no temporary names.
    for (const std::string& name : FilesBelow(Photos()))
        EXPECT_EQ(name.find("___"), std::string::npos) << name;
}

TEST_F(QXPhotoDownloadTest, PicturesAreFittedToTheLargestMonitorAndTurnedUpright) {
    SetLargestMonitorDimension(1920);
    auto big = Make<QXPhotoItemCache>(L"", L"big");
    ASSERT_EQ(big->SetContentUrl(ServePicture("big.jpg", 4000, 3000)), QXResult::Ok);
    ASSERT_EQ(big->DownloadContent(), QXResult::Ok);
    LQXPath path;
    ASSERT_EQ(big->GetContentPath(path), QXResult::Ok);
    EXPECT_EQ(SizeOf(path), std::make_pair(1920u, 1440u));
    int width = 0, height = 0;
    // The size the object reports must agree with the file it has just made.
    EXPECT_EQ(big->GetContentSize(width, height), QXResult::Ok);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1920, 1440));

    auto screen = Make<QXPhotoItemCache>(L"", L"screen");
    ASSERT_EQ(screen->SetContentUrl(ServePicture("screen.png", 1920, 1080)), QXResult::Ok);
    ASSERT_EQ(screen->DownloadContent(), QXResult::Ok);
    ASSERT_EQ(screen->GetContentPath(path), QXResult::Ok);
    // At 1920 x 1080 the longer side is equal to the bound, so the served bytes are kept.
    EXPECT_EQ(albumtesting::ReadBytes(path.GetPath()), albumtesting::ReadBytes(Served("screen.png")));

    // A sideways portrait larger than the bound is decoded, so it stands up.
    SetLargestMonitorDimension(300);
    std::filesystem::copy_file(albumtesting::ExifSamples("orientation") / "portrait_6.jpg", Served("p6.jpg"));
    // Read with the orientation ignored, to make sure the stored pixels really lie sideways;
    // otherwise the test would pass without any turning.
    cv::Mat stored = cv::imread(Served("p6.jpg"), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_GT(stored.cols, stored.rows);
    auto portrait = Make<QXPhotoItemCache>(L"", L"portrait");
    ASSERT_EQ(portrait->SetContentUrl(Url("p6.jpg")), QXResult::Ok);
    ASSERT_EQ(portrait->DownloadContent(), QXResult::Ok);
    ASSERT_EQ(portrait->GetContentPath(path), QXResult::Ok);
    auto [w, h] = SizeOf(path);
    // The bound of 300 falls on the height only if the picture was turned before it was measured.
    // Left sideways, its width would be 300 and its height less.
    EXPECT_EQ(h, 300u);
    EXPECT_LT(w, h);
}

// The addresses of pictures come from the services' answers. A picture on
// this machine is fetched only for an account whose service is itself run
// on this machine or its network; otherwise nothing is asked of it.
TEST_F(QXPhotoDownloadTest, PicturesOnThisMachineOnlyForAServiceThatIsHereToo) {
    // The picture comes from the loopback server in every case; only the host of the account's
    // service changes, and that alone decides. The case without a site must stay last, because the
    // loop takes the site away and does not give it back.
    const struct {
        const char* what;
        const wchar_t* apiHost; // of the account's service; none for an account without a known site
        bool fetched;
    } cases[] = {
        {"the service's own host is loopback", L"127.0.0.1", true},
        {"named loopback", L"localhost:8443", true},
        {"on the local network", L"192.168.1.20", true},
        {"a public service", L"api.flickr.com", false},
        {"a public address", L"93.184.216.34", false},
        {"an account without a known site", nullptr, false},
    };
    // At 40 x 30 the picture fits the bounds, so a False can only come from the fetch or the
    // publishing and not from fitting.
    const std::wstring url = ServePicture("here.png", 40, 30);
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.apiHost)
            SetApiHost(c.apiHost);
        else
            m_account->SetPhotoSite(nullptr);
        const int before = ServedCount();
        // A new id per case keeps the cache files apart: a file made by an earlier case would not
        // be replaced, and the download would answer False.
        auto item = Make<QXPhotoItemCache>(L"", L"photo" + std::to_wstring(++id));
        ASSERT_EQ(item->SetThumbnailUrl(url), QXResult::Ok);
        ASSERT_EQ(item->SetContentUrl(url), QXResult::Ok);
        EXPECT_EQ(item->DownloadThumbnail(), c.fetched ? QXResult::Ok : QXResult::False);
        EXPECT_EQ(item->DownloadContent(), c.fetched ? QXResult::Ok : QXResult::False);
        auto album = Make<QXPhotoAlbumCache>(L"", L"album" + std::to_wstring(id));
        ASSERT_EQ(album->SetThumbnailUrl(url), QXResult::Ok);
        EXPECT_EQ(album->DownloadThumbnail(), c.fetched ? QXResult::Ok : QXResult::False);
        // With a count of 5 before, a local service gives 5 + 1 + 3 = 9, for the item's thumbnail,
        // its picture and the album's thumbnail. A refused one gives 6, which proves that no
        // request was sent at all.
        EXPECT_EQ(ServedCount(), before + 1 + (c.fetched ? 3 : 0)) << "the count itself, and the pictures";
    }
}

TEST_F(QXPhotoDownloadTest, FailedDownloadsLeaveNothingBehind) {
    albumtesting::WriteBytes(Served("text.jpg"), "this is not a picture");
    // Begins like a JPEG, with the start marker and an application segment, and then breaks off,
    // so its kind can be told but no picture size can be read.
    albumtesting::WriteBytes(Served("broken.jpg"), std::string("\xFF\xD8\xFF\xE0", 4) + "broken");
    const struct {
        const char* name;
        std::wstring url;
    } cases[] = {
        {"missing", Url("missing.jpg")},
        {"not a picture", Url("text.jpg")},
        {"header cut short", Url("broken.jpg")},
        {"nobody listening", L"http://127.0.0.1:9/x.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same id serves all the cases, as none of them may leave a file that the next would
        // meet.
        auto item = Make<QXPhotoItemCache>(L"", L"failing");
        ASSERT_EQ(item->SetThumbnailUrl(c.url), QXResult::Ok);
        ASSERT_EQ(item->SetContentUrl(c.url), QXResult::Ok);
        EXPECT_EQ(item->DownloadThumbnail(), QXResult::False);
        EXPECT_EQ(item->DownloadContent(), QXResult::False);
        LQXPath path;
        ASSERT_EQ(item->GetContentPath(path), QXResult::Ok);
        // The path stays empty because a failed download leaves the object without an extension.
        EXPECT_TRUE(Text(path).empty());
    }
    auto empty = Make<QXPhotoItemCache>(L"", L"empty");
    // Without a URL the thumbnail answers NotFound, while the picture answers plain False.
    EXPECT_EQ(empty->DownloadThumbnail(), QXResult::NotFound);
    EXPECT_EQ(empty->DownloadContent(), QXResult::False);
    // Checked once after all the cases, and it covers temporary files as well as cache files.
    EXPECT_TRUE(FilesBelow(Photos()).empty());
}

TEST_F(QXPhotoDownloadTest, AnAlbumWithoutThumbnailGetsTheNoImagePicture) {
    auto album = Make<QXPhotoAlbumCache>(L"", L"album");
    // No URL is set and the answer is still Ok, where an item would answer NotFound: an album
    // falls back to a picture of the program.
    ASSERT_EQ(album->DownloadThumbnail(), QXResult::Ok);
    bool cached = false;
    ASSERT_EQ(album->IsThumbnailCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    LQXPath path;
    ASSERT_EQ(album->GetThumbnailPath(path), QXResult::Ok);
    EXPECT_EQ(path.GetPath().extension(), ".gif");
    // The bytes are compared with the program's own file, so the fallback is seen to be copied and
    // not decoded and written again.
    EXPECT_EQ(albumtesting::ReadBytes(path.GetPath()),
              albumtesting::ReadBytes(std::string(GLIMMERBOX_SOURCE_DIR) +
                                      "/resources/templates/Glimmerbox/views/PhotoAlbum/img/noimage.gif"));
    EXPECT_EQ(album->DownloadThumbnail(), QXResult::False); // the copy never overwrites

    auto withUrl = Make<QXPhotoAlbumCache>(L"", L"cover");
    ASSERT_EQ(withUrl->SetThumbnailUrl(ServePicture("cover.png", 100, 100)), QXResult::Ok);
    ASSERT_EQ(withUrl->DownloadThumbnail(), QXResult::Ok);
    ASSERT_EQ(withUrl->GetThumbnailPath(path), QXResult::Ok);
    // The extension tells the two roads apart: the downloaded cover is a PNG, the fallback a GIF.
    EXPECT_EQ(path.GetPath().extension(), ".png");

    // The folder picture of web folders is the program's own file: copied.
    // Any other local file is never read.
    std::wstring folderPicture, otherFile;
    ASSERT_TRUE(GetFolderPictureURL(folderPicture));
    auto folder = Make<QXPhotoAlbumCache>(L"", L"folder");
    ASSERT_EQ(folder->SetThumbnailUrl(folderPicture), QXResult::Ok);
    ASSERT_EQ(folder->DownloadThumbnail(), QXResult::Ok);
    ASSERT_EQ(folder->GetThumbnailPath(path), QXResult::Ok);
    EXPECT_EQ(albumtesting::ReadBytes(path.GetPath()),
              albumtesting::ReadBytes(std::string(GLIMMERBOX_SOURCE_DIR) +
                                      "/resources/templates/Glimmerbox/views/PhotoAlbum/img/Folder.png"));
    // Lies in the same folder as the folder picture and differs only in its name, so the refusal
    // shows that being beside an accepted file is not enough.
    otherFile = folderPicture.substr(0, folderPicture.rfind(L'/')) + L"/noimage.gif";
    auto local = Make<QXPhotoAlbumCache>(L"", L"local");
    ASSERT_EQ(local->SetThumbnailUrl(otherFile), QXResult::Ok);
    EXPECT_EQ(local->DownloadThumbnail(), QXResult::False);
}

TEST_F(QXPhotoDownloadTest, OneObjectFetchedFromManyThreadsWhileThePageReadsIt) {
    // Two objects for the same photo (two loaders of one album) and five
    // workers each: one download publishes, the others find the file taken.
    // Meanwhile the UI side reads the fields the workers write.
    SetLargestMonitorDimension(400);
    std::wstring url = ServePicture("shared.jpg", 800, 600);
    // Two objects share no fields, so the rule of one file per photo has to be kept by the cache
    // itself.
    auto first = Make<QXPhotoItemCache>(L"album", L"shared");
    auto second = Make<QXPhotoItemCache>(L"album", L"shared");
    for (const auto& item : {first, second}) {
        ASSERT_EQ(item->SetContentUrl(url), QXResult::Ok);
        ASSERT_EQ(item->SetThumbnailUrl(url), QXResult::Ok);
    }
    std::atomic<int> made{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Runs until the workers are done and ignores the results, which depend on timing; what
        // counts is that reading during a download does no harm.
        while (!done) {
            for (const auto& item : {first, second}) {
                LQXPath path;
                int width = 0, height = 0;
                std::wstring text;
                (void)item->GetContentPath(path);
                (void)item->GetThumbnailPath(path);
                (void)item->GetContentSize(width, height);
                (void)item->GetTitle(text);
            }
        }
    });
    std::vector<std::thread> workers;
    for (int i = 0; i < 10; ++i) {
        workers.emplace_back([&, i] {
            // Odd numbers take the first object and even ones the second, which gives five workers
            // each.
            auto& item = i % 2 ? first : second;
            (void)item->SetTitle(L"worker " + std::to_wstring(i));
            if (item->DownloadContent() == QXResult::Ok)
                ++made;
            (void)item->DownloadThumbnail(); // the thumbnail races the same way
        });
    }
    for (auto& worker : workers)
        worker.join();
    // Set only after the workers have been joined, so the reader overlaps with all of their work.
    done = true;
    reader.join();

    // Publishing never replaces a file, so of ten downloads exactly one can answer Ok, whichever
    // object it ran on.
    EXPECT_EQ(made.load(), 1);
    bool cached = false;
    // Probes first, because the download that succeeded may have belonged to the second object.
    ASSERT_EQ(first->IsContentCached(cached), QXResult::Ok);
    EXPECT_TRUE(cached);
    LQXPath path;
    ASSERT_EQ(first->GetContentPath(path), QXResult::Ok);
    // 800 x 600 within 400 gives 400 x 300.
    EXPECT_EQ(SizeOf(path), std::make_pair(400u, 300u));
    std::vector<std::string> files = FilesBelow(Photos());
    ASSERT_EQ(files.size(), 2u); // one picture, one thumbnail
    for (const std::string& name : files)
        EXPECT_EQ(name.find("___"), std::string::npos) << name;
}
