#include "app/pages/QXPhotoSliderItems.h"

#include "app/album/QXFallbackPicture.h"
#include "app/album/QXPhotoContentBound.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXPictureBombs.h"
#include "app/album/testing/QXShownPictures.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/pages/QXPhotoAlbumDateGroups.h"
#include "app/pages/testing/QXSliderFakes.h"
#include "framework/core/QXFileIdentity.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/ScopedTimeZone.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXThemeService.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace {

using slidertest::FakePhoto;
using slidertest::PhotoSetup;

std::shared_ptr<FakePhoto> Photo(PhotoSetup setup) {
    return std::make_shared<FakePhoto>(std::move(setup));
}

const std::wstring kThumb = L"\"thumb\":{\"path\":\"file:///photos/a/thumb.jpg\",";
const std::wstring kTexts = L",\"dsc\":\"\",\"ori\":\"\"}";

struct ItemsCase {
    const char* name;
    PhotoSetup setup;
    std::wstring expected; // empty: the photo is left out
};

class SliderItemsTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(SliderItemsTest, OnePhoto) {
    const ItemsCase& c = GetParam();
    std::wstring text;
    EXPECT_EQ(BuildSliderItemsText({{3, Photo(c.setup)}}, text), !c.expected.empty());
    EXPECT_EQ(text, c.expected);
}

PhotoSetup With(void (*change)(PhotoSetup&)) {
    PhotoSetup setup;
    change(setup);
    return setup;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Photos, SliderItemsTest, ::testing::Values(
    ItemsCase{"ThumbnailAtThePicturesProportions", PhotoSetup{},
              L"{\"index\":3," + kThumb + L"\"width\":3000,\"height\":2000}" + kTexts},
    ItemsCase{"ThumbnailOwnSizeWhenThePictureSizeIsUnknown", With([](PhotoSetup& s) { s.contentSized = false; }),
              L"{\"index\":3," + kThumb + L"\"width\":300,\"height\":200}" + kTexts},
    ItemsCase{"PreviewWhenNoThumbnail",
              With([](PhotoSetup& s) { s.thumbnail = false; s.preview = true; s.contentSized = false; }),
              L"{\"index\":3,\"thumb\":{\"path\":\"file:///photos/a/preview.jpg\",\"width\":160,\"height\":120}" +
                  kTexts},
    ItemsCase{"PictureOnceCached", With([](PhotoSetup& s) { s.content = true; }),
              L"{\"index\":3," + kThumb + L"\"width\":3000,\"height\":2000},\"content\":{\"path\":"
              L"\"file:///photos/a/content.jpg\",\"width\":3000,\"height\":2000}" + kTexts},
    ItemsCase{"NeitherThumbnailNorPreview", With([](PhotoSetup& s) { s.thumbnail = false; }), L""},
    ItemsCase{"CachedPictureOfUnknownSize", With([](PhotoSetup& s) { s.content = true; s.contentSized = false; }),
              L""},
    ItemsCase{"TurnedByItsOrientation", With([](PhotoSetup& s) { s.orientation = 6; }),
              L"{\"index\":3," + kThumb + L"\"width\":3000,\"height\":2000},\"dsc\":\"\",\"ori\":\"rotateZ(90deg)\"}"},
    ItemsCase{"UnknownOrientationIsNotTurned", With([](PhotoSetup& s) { s.orientation = 9; }),
              L"{\"index\":3," + kThumb + L"\"width\":3000,\"height\":2000}" + kTexts},
    // Nothing in a description or a folder name can end the string or the
    // script it lands in.
    ItemsCase{"DescriptionIsAStringLiteral",
              With([](PhotoSetup& s) { s.description = L"a \"b\" 'c' <d> \\e\u2028"; }),
              L"{\"index\":3," + kThumb + L"\"width\":3000,\"height\":2000},\"dsc\":\"a \\\"b\\\" \\u0027c\\u0027 "
              L"\\u003cd\\u003e \\\\e\\u2028\",\"ori\":\"\"}"},
    ItemsCase{"FolderWithQuotesAndBlanks", With([](PhotoSetup& s) { s.folder = L"/photos/it's \"x\" #1"; }),
              L"{\"index\":3,\"thumb\":{\"path\":\"file:///photos/it%27s%20%22x%22%20%231/thumb.jpg\","
              L"\"width\":3000,\"height\":2000}" + kTexts}),
    [](const ::testing::TestParamInfo<ItemsCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(SliderItems, PhotosInIndexOrderSkippingThoseLeftOutWithoutAStrayComma) {
    PhotoSetup bare;
    bare.thumbnail = false;
    std::wstring text;
    EXPECT_TRUE(BuildSliderItemsText({{9, Photo({})}, {2, Photo(bare)}, {5, Photo({})}}, text));
    EXPECT_EQ(text, L"{\"index\":5," + kThumb + L"\"width\":3000,\"height\":2000}" + kTexts + L"," +
                        L"{\"index\":9," + kThumb + L"\"width\":3000,\"height\":2000}" + kTexts);
    EXPECT_FALSE(BuildSliderItemsText({{2, Photo(bare)}}, text));
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(BuildSliderItemsText({}, text));
}

// The photos' picture files are looked at on a worker before their report
// (as the contents loader does); writing their items on this thread then
// opens none of them, as the kernel sees it. A photo, a file of words, an
// empty file and a JPEG header declaring more than the program decodes:
// only the photo's picture is written.
TEST(SliderItems, WritingTheItemsOpensNoFile) {
    qxtesting::TemporaryFolder folder("slideritems");
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", albumtesting::GradientPicture(300, 200), jpeg));
    const std::string photo(jpeg.begin(), jpeg.end());
    const std::vector<std::pair<std::string, std::string>> files = {
        {"photo", photo},
        {"words", "No picture, only words.\n"},
        {"empty", ""},
        {"bomb", albumtesting::JpegHeaderBomb(60000, 60000)}};
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    QXSliderItemQueue queue;
    std::thread worker([&] {
        for (std::uint32_t index = 0; index < files.size(); ++index) {
            const std::filesystem::path at = folder.Path() / files[index].first;
            std::filesystem::create_directories(at);
            albumtesting::WriteBytes(at / "thumb.jpg", photo);
            albumtesting::WriteBytes(at / "content.jpg", files[index].second);
            PhotoSetup setup;
            setup.content = true;
            setup.folder = ToWide(at.string());
            queue[index] = Photo(setup);
        }
    });
    worker.join();
    for (const auto& [name, bytes] : files)
        ASSERT_GE(inotify_add_watch(watch, (folder.Path() / name).c_str(), IN_OPEN | IN_ACCESS), 0);

    std::wstring text;
    EXPECT_TRUE(BuildSliderItemsText(queue, text));

    char events[4096];
    const ssize_t read = ::read(watch, events, sizeof events);
    EXPECT_EQ(read, -1) << "a file was opened or read while the items were written";
    ::close(watch);
    for (std::uint32_t index = 0; index < files.size(); ++index) {
        const std::wstring content = L"\"content\":{\"path\":\"file://" + ToWide(folder.String()) + L"/" +
                                     ToWide(files[index].first) + L"/content.jpg?v=";
        EXPECT_EQ(text.find(content) != std::wstring::npos, index == 0) << files[index].first;
        EXPECT_NE(text.find(L"{\"index\":" + std::to_wstring(index) + L","), std::wstring::npos)
            << files[index].first;
    }
}

// Local files as the contents loader leaves them before their report: the
// thumbnail made (or not) and the picture file looked at. The theme's
// fallback picture stands in for a file that gives no thumbnail.
class SliderItemsOfLocalFiles : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        RegisterAlbumServices(nullptr);
        RegisterThemeService();
        (void)m_account->SetData(L"RootFolder", ToWide(Root())); // always Ok
        std::filesystem::create_directories(Root() + "/trip");
    }
    void TearDown() override {
        SetLargestMonitorDimension(kDefaultPhotoContentBound);
        QXAlbumServicesTest::TearDown();
    }
    std::string Root() const { return m_folder.Root() + "/root"; }

    // The item written for the file at trip/<name> once the worker is done
    // (the pictures' pass, or with TakeOnly a tile's).
    std::wstring ItemOf(const std::string& name, QXShownPictureWork work = QXShownPictureWork::Make) {
        auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(Root() + "/trip/" + name)));
        (void)photo->SetAccount(m_account); // always Ok
        (void)photo->DownloadThumbnail();   // False when it cannot be made: the fallback stands in
        (void)photo->CheckContent(work);    // always Ok
        std::wstring text;
        EXPECT_TRUE(BuildSliderItemsText({{0, photo}}, text)) << name;
        return text;
    }

    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
};

// {"path":U,"width":W,"height":H} as the page is given it: the file's URL
// naming its identity as it is now.
std::wstring PictureText(const std::string& path, int width, int height) {
    std::wstring url;
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    EXPECT_TRUE(MakePictureURL(LQXPath(ToWide(path)), QXFileIdentity::Of(status).Token(), url)) << path;
    return L"{\"path\":" + ScriptStringLiteral(url) + L",\"width\":" + std::to_wstring(width) +
           L",\"height\":" + std::to_wstring(height) + L"}";
}

// A PNG whose header is whole (its size reads) but whose pixel data is
// damaged: the start of its compressed stream is overwritten, so no decoder
// gets a pixel out of it.
std::string DamagedPng(int width, int height) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".png", albumtesting::GradientPicture(width, height), bytes));
    std::string png(bytes.begin(), bytes.end());
    const std::size_t data = png.find("IDAT") + 4;
    EXPECT_LT(data + 64, png.size());
    png.replace(data, 64, std::string(64, '\xA5'));
    return png;
}

// A 1600 x 1200 PNG whose pixels are damaged gets no thumbnail, while its
// header passes the picture check. It shows the fallback picture at the
// fallback's own size (not blown up to the photo's size) and nothing else,
// beside the same PNG whole, which shows its thumbnail at the photo's size
// and its picture.
TEST_F(SliderItemsOfLocalFiles, APictureWithDamagedPixelsShowsOnlyTheFallbackAtItsOwnSize) {
    ASSERT_TRUE(albumtesting::WritePicture(Root() + "/trip/whole.png", 1600, 1200));
    albumtesting::WriteBytes(Root() + "/trip/damaged.png", DamagedPng(1600, 1200));
    LQXPath fallback;
    ASSERT_TRUE(FindFallbackPicture(fallback));
    const cv::Mat standIn = cv::imread(fallback.GetPath().string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(standIn.empty());
    const std::wstring texts = L",\"dsc\":\"\",\"ori\":\"\"}";

    const std::wstring whole = ItemOf("whole.png");
    EXPECT_EQ(whole, L"{\"index\":0,\"thumb\":" +
                         PictureText(PhotosFolder() + "/site/me/trip/whole.png", 1600, 1200) +
                         L",\"content\":" + PictureText(Root() + "/trip/whole.png", 1600, 1200) + texts);
    // The damaged file itself is never handed to the page, whose browser
    // would try to decode it: the fallback picture stands for it there too.
    const std::wstring damaged = ItemOf("damaged.png");
    EXPECT_EQ(damaged, L"{\"index\":0,\"thumb\":" +
                           PictureText(fallback.GetPath().string(), standIn.cols, standIn.rows) + texts);
}

// The page's name (URL) of the thumb or the picture ("content") of an item.
std::wstring UrlOf(const std::wstring& item, const std::wstring& key) {
    const std::wstring start = L"\"" + key + L"\":{\"path\":\"";
    std::size_t at = item.find(start);
    if (at == std::wstring::npos)
        return {};
    at += start.size();
    return item.substr(at, item.find(L'"', at) - at);
}

// A photo changed after its album was shown is a new picture to the page,
// whose web engine keeps what it decoded by URL for the session: written
// over in place (its time kept, or a new one), or completed after its first
// half was shown. At the next pass its thumb and its picture are named
// anew, each still its own file.
TEST_F(SliderItemsOfLocalFiles, AChangedPhotoIsNamedAnewToThePage) {
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".jpg", albumtesting::GradientPicture(640, 480), bytes));
    const std::string first(bytes.begin(), bytes.end());
    cv::Mat turned = albumtesting::GradientPicture(640, 480);
    cv::flip(turned, turned, -1);
    ASSERT_TRUE(cv::imencode(".jpg", turned, bytes));
    const std::string second(bytes.begin(), bytes.end());
    enum class Change { TimeKept, NewTime, Completed };
    const std::pair<const char*, Change> cases[] = {{"timekept.jpg", Change::TimeKept},
                                                    {"newtime.jpg", Change::NewTime},
                                                    {"completed.jpg", Change::Completed}};
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        const std::string file = Root() + "/trip/" + name;
        ASSERT_TRUE(albumtesting::WriteBytes(
            file, change == Change::Completed ? first.substr(0, first.size() / 2) : first));
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(file)));
        (void)photo->SetAccount(m_account); // always Ok
        // The tiles' and the pictures' passes of the contents loader.
        const auto pass = [&photo] {
            bool cached = false;
            (void)photo->IsThumbnailCached(cached); // always Ok
            if (!cached)
                (void)photo->DownloadThumbnail();                // checked by the item
            (void)photo->CheckContent(QXShownPictureWork::Make); // always Ok
            std::wstring text;
            EXPECT_TRUE(BuildSliderItemsText({{0, photo}}, text));
            return text;
        };
        const std::wstring was = pass();
        if (change == Change::Completed) {
            std::ofstream(file, std::ios::binary | std::ios::app) << first.substr(first.size() / 2);
        } else {
            ASSERT_TRUE(albumtesting::WriteBytes(file, second));
            if (change == Change::TimeKept) {
                const timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
            }
        }
        const std::wstring now = pass();
        for (const wchar_t* key : {L"thumb", L"content"}) {
            SCOPED_TRACE(ToUTF8(key));
            ASSERT_FALSE(UrlOf(was, key).empty()) << ToUTF8(was);
            ASSERT_FALSE(UrlOf(now, key).empty()) << ToUTF8(now);
            EXPECT_NE(UrlOf(was, key), UrlOf(now, key)) << "the page would show what it decoded before";
        }
        std::wstring fileURL;
        ASSERT_TRUE(MakeFileURL(LQXPath(ToWide(file)), fileURL));
        EXPECT_EQ(UrlOf(now, L"content").rfind(fileURL + L"?", 0), 0u) << ToUTF8(now);
    }
}

// JPEGs the browser is not handed as they are (cut short, in the colours of
// print) come to the page from the program's own decode, kept beside the
// thumbnail, at the size the slider shows photos (the largest monitor, 1000
// here), in the colours the program reads from them; the thumbnail is laid
// out at that size, also before the decode is made (a tile's pass makes
// none): then the page has the thumbnail alone. An ordinary JPEG is handed
// over as it is, at its own size.
TEST_F(SliderItemsOfLocalFiles, PicturesTheBrowserIsNotHandedAsTheyAreComeFromTheProgramsDecode) {
    using albumtesting::ShownKind;
    SetLargestMonitorDimension(1000);
    struct Case {
        const char* name;
        ShownKind kind;
        cv::Size size;
        bool decoded;   // the page gets the program's decode, not the file
        cv::Size shown; // the size the page gets
    };
    const Case cases[] = {
        {"cut.jpg", ShownKind::CutShort, {1600, 1200}, true, {1000, 750}},
        {"cmyk.jpg", ShownKind::PlainCmyk, {640, 480}, true, {640, 480}},
        {"ycck.jpg", ShownKind::AdobeYcck, {640, 480}, true, {640, 480}},
        {"photo.jpg", ShownKind::Ordinary, {1600, 1200}, false, {1600, 1200}},
    };
    const std::wstring texts = L",\"dsc\":\"\",\"ori\":\"\"}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Root() + "/trip/" + c.name;
        ASSERT_TRUE(
            albumtesting::WriteBytes(file, albumtesting::ShownKindJpeg(c.kind, c.size.width, c.size.height)));
        const std::string thumbnail = PhotosFolder() + "/site/me/trip/" + c.name;
        const std::string picture = c.decoded ? thumbnail + ".shown.jpe" : file;
        if (c.decoded) {
            const std::wstring tile = ItemOf(c.name, QXShownPictureWork::TakeOnly);
            EXPECT_EQ(tile, L"{\"index\":0,\"thumb\":" +
                                PictureText(thumbnail, c.shown.width, c.shown.height) + texts);
        }
        const std::wstring item = ItemOf(c.name);
        EXPECT_EQ(item, L"{\"index\":0,\"thumb\":" + PictureText(thumbnail, c.shown.width, c.shown.height) +
                            L",\"content\":" + PictureText(picture, c.shown.width, c.shown.height) + texts);
        if (c.decoded) {
            albumtesting::ExpectShownPictureOf(picture, file, 0, c.shown);
        }
    }
}

TEST(SliderCaption, DateToTheMinuteAndTitle) {
    using boost::posix_time::time_from_string;
    qxtesting::ScopedTimeZone utc("UTC0");
    struct Case {
        const char* taken;
        const char* created;
        const wchar_t* title;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"2015-07-04 10:20:30", "", L"Beach", L"2015/07/04 10:20 - Beach"},
        {"2015-07-04 10:20:30", "", L"", L"2015/07/04 10:20"},
        {"", "2016-01-02 03:04:05", L"Beach", L"2016/01/02 03:04 - Beach"},
        {"", "", L"Beach", L"Beach"},
        {"", "", L"", L""},
    };
    for (const Case& c : cases) {
        auto photo = Photo({});
        if (*c.taken) {
            ASSERT_EQ(photo->SetTakenTime(time_from_string(c.taken)), QXResult::Ok);
        }
        if (*c.created) {
            ASSERT_EQ(photo->SetCreatedTime(time_from_string(c.created)), QXResult::Ok);
        }
        ASSERT_EQ(photo->SetTitle(c.title), QXResult::Ok);
        EXPECT_EQ(FormatSliderCaption(*photo), c.expected) << c.taken << c.created;
    }
}

// On the UI thread the caption of a local photo that no worker has read
// yet opens no file: it tells the time the photo's listing found. Once a
// worker has learnt the photo's date (as its picture's pass does), it
// tells the date taken.
TEST(SliderCaption, ALocalPhotoNothingHasReadTellsItsListedTimeWithoutOpeningItsFile) {
    qxtesting::ScopedTimeZone utc("UTC0");
    qxtesting::TemporaryFolder folder("slidercaption");
    const std::filesystem::path file = folder.Path() / "DSC_2000.jpg";
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", albumtesting::GradientPicture(64, 48), jpeg));
    QXExifFileBuilder exif(false);
    exif.exif = {QXExifFileBuilder::Ascii(0x9003, "2025:03:10 08:00:00"),
                 QXExifFileBuilder::Ascii(0x9011, "+00:00")}; // UTC, the test's zone
    const std::string plain(jpeg.begin(), jpeg.end());
    ASSERT_TRUE(albumtesting::WriteBytes(file, exif.Into(plain)));
    const timespec written[2] = {{1704164645, 0}, {1704164645, 0}}; // 2024-01-02 03:04:05 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), written, 0), 0);
    struct stat listed {};
    ASSERT_EQ(::stat(file.c_str(), &listed), 0);
    auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(file.string())));
    photo->LearnListing(listed);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_ACCESS), 0);

    SetUiThreadToCurrent();
    const std::wstring before = FormatSliderCaption(*photo);
    ForgetUiThread();
    char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the photo was opened on the UI thread";
    ::close(watch);
    EXPECT_EQ(before, L"2024/01/02 03:04 - DSC_2000.jpg");

    std::thread([&] {
        QXDateTime taken;
        EXPECT_EQ(photo->GetTakenTime(taken), QXResult::Ok);
    }).join();
    SetUiThreadToCurrent();
    const std::wstring after = FormatSliderCaption(*photo);
    ForgetUiThread();
    EXPECT_EQ(after, L"2025/03/10 08:00 - DSC_2000.jpg");
}

// The words of a heading as the page shows them: its markup left out, its
// blanks and tabs made one blank.
std::wstring ShownText(const std::wstring& html) {
    std::wstring text;
    bool inTag = false;
    for (wchar_t c : html) {
        if (c == L'<' || c == L'>')
            inTag = c == L'<';
        else if (!inTag && (c != L' ' && c != L'\t'))
            text += c;
        else if (!inTag && !text.empty() && text.back() != L' ')
            text += L' ';
    }
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

// The caption tells a photo's date as the album's day heading places it: in
// the machine's local time. A camera's clock read without an offset
// ("2020:06:01 01:30:00") is told as it showed, in any zone, however near
// midnight; a photo without a date taken tells its file's time in the same
// local time in both.
TEST(SliderCaption, TellsTheLocalTimeAsTheDayHeadingDoes) {
    struct Case {
        const char* zone;
        const char* name;
        const char* exifTaken; // nullptr: no EXIF date
        const wchar_t* caption;
        const wchar_t* day; // the day heading, as it reads
    };
    // Every file written at 2020-05-31 23:30:00 UTC.
    constexpr std::int64_t kWritten = 1590967800;
    const Case cases[] = {
        {"Europe/Berlin", "a.jpg", "2020:06:01 01:30:00", L"2020/06/01 01:30 - a.jpg", L"2020/06/01 Monday"},
        {"America/New_York", "a.jpg", "2020:06:01 01:30:00", L"2020/06/01 01:30 - a.jpg",
         L"2020/06/01 Monday"},
        {"Europe/Berlin", "b.jpg", nullptr, L"2020/06/01 01:30 - b.jpg", L"2020/06/01 Monday"},
        {"America/New_York", "b.jpg", nullptr, L"2020/05/31 19:30 - b.jpg", L"2020/05/31 Sunday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.name);
        qxtesting::ScopedTimeZone zone(c.zone);
        qxtesting::TemporaryFolder folder("slidercaption");
        const std::filesystem::path file = folder.Path() / c.name;
        std::vector<uchar> jpeg;
        ASSERT_TRUE(cv::imencode(".jpg", albumtesting::GradientPicture(64, 48), jpeg));
        std::string bytes(jpeg.begin(), jpeg.end());
        if (c.exifTaken) {
            QXExifFileBuilder exif(false);
            exif.exif = {QXExifFileBuilder::Ascii(0x9003, c.exifTaken)};
            bytes = exif.Into(bytes);
        }
        ASSERT_TRUE(albumtesting::WriteBytes(file, bytes));
        const timespec written[2] = {{kWritten, 0}, {kWritten, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), written, 0), 0);
        struct stat listed {};
        ASSERT_EQ(::stat(file.c_str(), &listed), 0);
        auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(file.string())));
        photo->LearnListing(listed);
        // A worker reads the photo's date, as the listing's readers do.
        QXDateTime taken;
        std::thread([&] { EXPECT_EQ(photo->GetTakenTime(taken), QXResult::Ok); }).join();

        EXPECT_EQ(FormatSliderCaption(*photo), c.caption);
        QXDate day;
        GetGroupDate(taken, kGroupByDay, day);
        std::wstring heading;
        GetGroupDisplayHTML(day, kGroupByDay, heading);
        EXPECT_EQ(ShownText(heading), c.day);
    }
}

TEST(SliderIndexEvent, OnlyTheExactPrefixAndAPlainNumber) {
    struct Case {
        const wchar_t* url;
        bool recognised;
        bool valid;
        std::uint32_t index;
    };
    const std::wstring prefix = kSliderIndexEventPrefix;
    const Case cases[] = {
        {L"12", true, true, 12},         {L"+7", true, true, 7},
        {L"0", true, true, 0},           {L"4294967295", true, true, 4294967295u},
        {L"4294967296", true, false, 0}, {L"-1", true, false, 0},
        {L"", true, false, 0},           {L"12&x=1", true, false, 0},
        {L"12/", true, false, 0},        {L" 12", true, false, 0},
    };
    for (const Case& c : cases) {
        bool valid = !c.valid;
        std::uint32_t index = 0;
        EXPECT_EQ(IsSliderIndexEvent(prefix + c.url, valid, index), c.recognised) << c.url;
        EXPECT_EQ(valid, c.valid) << c.url;
        if (c.valid) {
            EXPECT_EQ(index, c.index) << c.url;
        }
    }
    bool valid = true;
    std::uint32_t index = 0;
    for (const wchar_t* other :
         {L"http://vantile-event/OnChangePhotoSliderIndex/?currentindex=1",
          L"http://vantile-event/OnChangePhotoSliderIndex?currentIndex=1",
          L"https://example.com/?currentIndex=1", L"http://vantile-action/PhotoSliderNext"}) {
        EXPECT_FALSE(IsSliderIndexEvent(other, valid, index)) << other;
        EXPECT_FALSE(valid);
    }
}

} // namespace
