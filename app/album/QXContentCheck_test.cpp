// The check of a photo's picture before its page shows it: an ordinary
// picture is handed over as it is; a JPEG cut short or in the colours of
// print gets the program's own decode in its place, at the size the slider
// shows photos, made once; a file that gives no picture gets none; and a
// check whose work was stopped keeps what was found before.

#include "app/album/QXContentCheck.h"
#include "app/album/QXJpegDecoder.h"
#include "app/album/QXPhotoCachePaths.h"
#include "app/album/QXPhotoContentBound.h"
#include "app/album/QXPhotoItemCache.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXShownPictures.h"
#include "app/album/testing/QXSlowPictures.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/album/testing/QXThreadReads.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXDecodeBudget.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using albumtesting::ShownKind;
using namespace std::chrono_literals;

// What the check finds for a picture file.
enum class Found {
    File,    // Ready: the file itself
    Shown,   // Ready: the program's decode in its place
    Nothing, // NoPicture
};

struct ShownCase {
    const char* name;
    ShownKind kind;
    cv::Size size; // the picture's own
    Found found;
    cv::Size shown;                        // the decode's size, as stored
    int bound = kDefaultPhotoContentBound; // the largest monitor dimension
    std::uint16_t orientation = 0;         // written into the file's EXIF data
};

// Where the photo lies.
enum class Where { Local, Web };

void PrintTo(const ShownCase& c, std::ostream* out) {
    *out << c.name;
}

void PrintTo(Where where, std::ostream* out) {
    *out << (where == Where::Local ? "local" : "web");
}

const char* StateName(QXContentCheck::State state) {
    switch (state) {
    case QXContentCheck::State::Unchecked:
        return "Unchecked";
    case QXContentCheck::State::NotCached:
        return "NotCached";
    case QXContentCheck::State::NoPicture:
        return "NoPicture";
    case QXContentCheck::State::Unknown:
        return "Unknown";
    case QXContentCheck::State::Ready:
        return "Ready";
    case QXContentCheck::State::Unmade:
        return "Unmade";
    }
    return "?";
}

std::string Text(const LQXPath& path) {
    return path.GetPath().string();
}

// The opens an inotify watch has seen since it was last asked.
int Opens(int watch) {
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t read = ::read(watch, events, sizeof events);
        if (read <= 0)
            return opens;
        for (ssize_t at = 0; at < read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// The files of `folder` whose names tell a temporary file.
std::vector<std::string> TemporaryFiles(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().find("___tmp___") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

class ContentCheckTest : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        RegisterAlbumServices(nullptr);
        (void)m_account->SetData(L"RootFolder", ToWide(Root())); // always Ok
        fs::create_directories(Root() + "/trip");
    }
    void TearDown() override {
        SetLargestMonitorDimension(kDefaultPhotoContentBound);
        QXAlbumServicesTest::TearDown();
    }
    std::string Root() const { return m_folder.Root() + "/root"; }

    // A photo whose picture file holds `bytes`: a local file of the
    // account's folder, or a web photo's cached picture. `file` is the
    // picture file, `shown` where its shown picture belongs.
    std::shared_ptr<IQXPhotoItem> Photo(Where where, const std::string& bytes, std::string& file,
                                        std::string& shown) {
        if (where == Where::Local) {
            file = Root() + "/trip/photo.jpg";
            shown = PhotosFolder() + "/site/me/trip/photo.jpg.shown.jpe";
            EXPECT_TRUE(albumtesting::WriteBytes(file, bytes));
            auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(file)));
            (void)photo->SetAccount(m_account); // always Ok
            return photo;
        }
        const std::wstring id = L"photo 1";
        std::wstring bucket;
        EXPECT_TRUE(CacheBucketName(id, bucket));
        const std::string folder = PhotosFolder() + "/site/me/Content/" + ToUTF8(bucket);
        fs::create_directories(folder);
        file = folder + "/" + ToUTF8(CacheFileName(id)) + ".jpg";
        shown = folder + "/" + ToUTF8(CacheFileName(id)) + ".shown.jpe";
        EXPECT_TRUE(albumtesting::WriteBytes(file, bytes));
        auto photo = std::make_shared<QXPhotoItemCache>();
        (void)photo->SetAccount(m_account); // always Ok
        (void)photo->SetId(id);
        return photo;
    }

    static QXContentCheck Checked(IQXPhotoItem& photo, QXShownPictureWork work = QXShownPictureWork::Make) {
        (void)photo.CheckContent(work); // always Ok
        QXContentCheck check;
        EXPECT_EQ(photo.GetCheckedContent(check), QXResult::Ok);
        return check;
    }

    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
};

class ShownPictureTest : public ContentCheckTest,
                         public ::testing::WithParamInterface<std::tuple<ShownCase, Where>> {};

TEST_P(ShownPictureTest, ReadyAsItIsOrFromTheProgramsOwnDecode) {
    const auto& [c, where] = GetParam();
    SetLargestMonitorDimension(c.bound);
    std::string bytes = albumtesting::ShownKindJpeg(c.kind, c.size.width, c.size.height);
    if (c.orientation != 0)
        bytes = albumtesting::WithOrientation(bytes, c.orientation);
    std::string file, shownFile;
    auto photo = Photo(where, bytes, file, shownFile);
    // The decode is kept as the file stores it: the page turns it by the
    // photo's orientation, as it turns the file itself and its thumbnail.
    const unsigned stored = c.orientation;

    // Opened once for the whole check: its header, its end and its decode
    // all read through one descriptor.
    ForgetPictureFacts();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Its reads and closes too: inotify folds an event into the same one
    // unread just before it.
    ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE), 0);
    const QXContentCheck check = Checked(*photo);
    EXPECT_EQ(Opens(watch), 1) << "the picture file is opened once";
    ::close(watch);
    switch (c.found) {
    case Found::File:
        EXPECT_EQ(StateName(check.state), std::string("Ready"));
        EXPECT_EQ(Text(check.path), file);
        EXPECT_EQ(cv::Size(check.width, check.height), c.size);
        break;
    case Found::Shown: {
        ASSERT_EQ(StateName(check.state), std::string("Ready"));
        EXPECT_EQ(Text(check.path), shownFile) << "the program's decode, not the file";
        EXPECT_EQ(cv::Size(check.width, check.height), c.shown);
        albumtesting::ExpectShownPictureOf(shownFile, file, stored, c.shown);
        if (c.kind != ShownKind::CutShort) {
            // The colours the file means (its top left quarter red, and so
            // on), not the browser's reading of its inks.
            std::vector<std::uint8_t> pixels = albumtesting::TestPictureBgr(c.size.width, c.size.height);
            const cv::Mat meant(c.size.height, c.size.width, CV_8UC3, pixels.data());
            const cv::Mat picture = cv::imread(shownFile, cv::IMREAD_COLOR);
            ASSERT_FALSE(picture.empty());
            albumtesting::ExpectColoursNear(albumtesting::QuarterColours(picture),
                                            albumtesting::QuarterColours(meant));
        }
        break;
    }
    case Found::Nothing:
        EXPECT_EQ(StateName(check.state), std::string("NoPicture"));
        break;
    }
    if (c.found != Found::Shown) {
        EXPECT_FALSE(fs::exists(shownFile)) << "nothing is made for a picture handed over as it is";
    }
    EXPECT_EQ(TemporaryFiles(fs::path(shownFile).parent_path()), std::vector<std::string>{});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pictures, ShownPictureTest, ::testing::Combine(::testing::Values(
    ShownCase{"Ordinary", ShownKind::Ordinary, {640, 480}, Found::File, {}},
    ShownCase{"CutShort", ShownKind::CutShort, {1600, 1200}, Found::Shown, {1600, 1200}},
    ShownCase{"CutShortFittedIntoTheLargestMonitor", ShownKind::CutShort, {1600, 1200}, Found::Shown, {1000, 750},
              1000},
    ShownCase{"CmykWithoutAdobeMarker", ShownKind::PlainCmyk, {640, 480}, Found::Shown, {640, 480}},
    ShownCase{"AdobeCmyk", ShownKind::AdobeCmyk, {640, 480}, Found::Shown, {640, 480}},
    ShownCase{"AdobeYcck", ShownKind::AdobeYcck, {640, 480}, Found::Shown, {640, 480}},
    ShownCase{"CmykTurnedByItsOrientation", ShownKind::PlainCmyk, {640, 480}, Found::Shown, {640, 480},
              kDefaultPhotoContentBound, 6},
    ShownCase{"CutShortMirrored", ShownKind::CutShort, {800, 600}, Found::Shown, {800, 600},
              kDefaultPhotoContentBound, 2},
    ShownCase{"NoPictureAtAll", ShownKind::HeaderOnly, {640, 480}, Found::Nothing, {}}),
    ::testing::Values(Where::Local, Where::Web)),
    [](const ::testing::TestParamInfo<std::tuple<ShownCase, Where>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Where::Local ? "Local" : "Web");
    });
// clang-format on

// The shown picture is made once, and only by a check that may make it (the
// pictures' pass): a check of the tiles' passes before it is made finds it
// Unmade at the size it will have and writes nothing; one after takes it.
// A second check takes it as it is. A picture changed since, and a changed
// largest monitor, make it again.
TEST_F(ContentCheckTest, TheShownPictureIsMadeOnceAndAgainForAChangedPictureOrScreen) {
    std::string file, shown;
    auto photo = Photo(Where::Local, albumtesting::ShownKindJpeg(ShownKind::CutShort, 640, 480), file, shown);
    const QXContentCheck tile = Checked(*photo, QXShownPictureWork::TakeOnly);
    EXPECT_EQ(StateName(tile.state), std::string("Unmade"));
    EXPECT_EQ(Text(tile.path), file);
    EXPECT_EQ(cv::Size(tile.width, tile.height), cv::Size(640, 480));
    EXPECT_FALSE(fs::exists(shown)) << "made in a tile's pass";
    ASSERT_EQ(StateName(Checked(*photo).state), std::string("Ready"));
    EXPECT_EQ(Text(Checked(*photo, QXShownPictureWork::TakeOnly).path), shown);
    struct stat first {};
    ASSERT_EQ(::stat(shown.c_str(), &first), 0);
    QXContentCheck again = Checked(*photo);
    EXPECT_EQ(Text(again.path), shown);
    struct stat second {};
    ASSERT_EQ(::stat(shown.c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino) << "taken as it is, not written again";

    // Another picture under the same name, written later.
    ASSERT_TRUE(albumtesting::WriteBytes(file, albumtesting::ShownKindJpeg(ShownKind::PlainCmyk, 800, 600)));
    fs::last_write_time(file, fs::last_write_time(file) + 2s);
    again = Checked(*photo);
    EXPECT_EQ(Text(again.path), shown);
    EXPECT_EQ(cv::Size(again.width, again.height), cv::Size(800, 600));
    albumtesting::ExpectShownPictureOf(shown, file, 0, {800, 600});

    SetLargestMonitorDimension(400);
    again = Checked(*photo);
    EXPECT_EQ(Text(again.path), shown);
    EXPECT_EQ(cv::Size(again.width, again.height), cv::Size(400, 300));
    albumtesting::ExpectShownPictureOf(shown, file, 0, {400, 300});
    EXPECT_EQ(TemporaryFiles(fs::path(shown).parent_path()), std::vector<std::string>{});
}

// A photo written over in place by another picture of its size, its times
// put back (a copy that keeps times, an editor that keeps them, a file
// system of two-second times), is another file: its shown picture is made
// again from it, not the one of the picture it replaced taken for it.
TEST_F(ContentCheckTest, APhotoWrittenOverWithItsTimeKeptGetsAShownPictureOfItsOwn) {
    std::string file, shown;
    auto photo =
        Photo(Where::Local, albumtesting::ShownKindJpeg(ShownKind::PlainCmyk, 640, 480), file, shown);
    ASSERT_EQ(Text(Checked(*photo).path), shown);
    albumtesting::ExpectShownPictureOf(shown, file, 0, {640, 480});
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    // The same picture turned half way round: every quarter another colour.
    std::vector<std::uint8_t> turned = albumtesting::TestPictureBgr(640, 480);
    cv::Mat pixels(480, 640, CV_8UC3, turned.data());
    cv::flip(pixels, pixels, -1);
    const std::string other = albumtesting::PlainCmykJpeg(turned, 640, 480);
    ASSERT_TRUE(albumtesting::WriteBytes(file, other)); // the same file, truncated and written
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    const QXContentCheck again = Checked(*photo);
    ASSERT_EQ(StateName(again.state), std::string("Ready"));
    EXPECT_EQ(Text(again.path), shown);
    EXPECT_EQ(cv::Size(again.width, again.height), cv::Size(640, 480));
    albumtesting::ExpectShownPictureOf(shown, file, 0, {640, 480});
    // A tile's pass after it takes the one made for the new picture.
    EXPECT_EQ(Text(Checked(*photo, QXShownPictureWork::TakeOnly).path), shown);
}

// A shown picture of an earlier version named the picture file's device and
// inode too, which a share is given anew at each mount. It is read by the
// size and times it names: one naming another device and inode (the share
// mounted again) is taken as it is; one naming another size is made again.
TEST_F(ContentCheckTest, AnEarlierVersionsShownPictureIsReadByTheSizeAndTimesItNames) {
    for (const bool sameSize : {true, false}) {
        SCOPED_TRACE(sameSize ? "the file's size" : "another size");
        std::string file, shown;
        auto photo =
            Photo(Where::Local, albumtesting::ShownKindJpeg(ShownKind::CutShort, 640, 480), file, shown);
        (void)LQXPath(ToWide(shown)).RemoveFile(); // none the first time
        ASSERT_EQ(Text(Checked(*photo).path), shown);
        // Its comment as an earlier version wrote it, on another mount.
        std::string bytes = albumtesting::ReadBytes(shown);
        ASSERT_TRUE(bytes.size() > 6 && bytes.compare(0, 4, "\xFF\xD8\xFF\xFE") == 0);
        const std::size_t length = std::size_t(std::uint8_t(bytes[4])) << 8 | std::uint8_t(bytes[5]);
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        const auto time = [](const timespec& t) {
            return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
        };
        const std::string text = "glimmerbox shown picture of " + std::to_string(status.st_dev + 9) + ":" +
                                 std::to_string(status.st_ino + 3) + " " +
                                 std::to_string(status.st_size + (sameSize ? 0 : 1)) + " bytes, written " +
                                 time(status.st_mtim) + ", changed " + time(status.st_ctim);
        const std::string segment = {'\xFF', '\xFE', char((text.size() + 2) >> 8),
                                     char((text.size() + 2) & 0xFF)};
        bytes = bytes.substr(0, 2) + segment + text + bytes.substr(4 + length);
        ASSERT_TRUE(albumtesting::WriteBytes(shown, bytes));
        const ino_t earlier = [&] {
            struct stat made {};
            EXPECT_EQ(::stat(shown.c_str(), &made), 0);
            return made.st_ino;
        }();

        const QXContentCheck tile = Checked(*photo, QXShownPictureWork::TakeOnly);
        EXPECT_EQ(StateName(tile.state), std::string(sameSize ? "Ready" : "Unmade"));
        ASSERT_EQ(Text(Checked(*photo).path), shown);
        struct stat after {};
        ASSERT_EQ(::stat(shown.c_str(), &after), 0);
        if (sameSize)
            EXPECT_EQ(after.st_ino, earlier) << "made again";
        else
            EXPECT_NE(after.st_ino, earlier) << "taken for the picture's";
        albumtesting::ExpectShownPictureOf(shown, file, 0, {640, 480});
    }
}

// A file whose name is as long as a name may be (255 bytes) has its shown
// picture under the cache's name of it, which leaves room for the suffix.
TEST_F(ContentCheckTest, AFileWithTheLongestNameHasItsShownPictureUnderItsCacheName) {
    const std::string name = std::string(251, 'a') + ".jpg";
    const std::string file = Root() + "/trip/" + name;
    ASSERT_TRUE(albumtesting::WriteBytes(file, albumtesting::ShownKindJpeg(ShownKind::AdobeYcck, 320, 240)));
    QXPhotoItemFile photo{LQXPath(ToWide(file))};
    (void)photo.SetAccount(m_account); // always Ok
    const QXContentCheck check = Checked(photo);
    ASSERT_EQ(StateName(check.state), std::string("Ready"));
    const std::string shown =
        PhotosFolder() + "/site/me/trip/" + ToUTF8(CacheFileName(ToWide(name))) + ".shown.jpe";
    EXPECT_EQ(Text(check.path), shown);
    albumtesting::ExpectShownPictureOf(shown, file, 0, {320, 240});
}

// The decode of a shown picture is bounded as every decode of the program:
// a cut JPEG followed by 64 MiB of zeros is shown from what it has, its
// check reading a few MiB of it (the stray bytes' bound, once for the walk
// to its end and once for the decode); a cut JPEG of more scans than the
// bound is refused by its decoder, so it gets no shown picture and is kept
// refused, as the tiles and slides take it; one scan fewer is shown.
TEST_F(ContentCheckTest, TheShownPicturesDecodeKeepsTheDecodersBounds) {
    std::string cut = albumtesting::ShownKindJpeg(ShownKind::CutShort, 640, 480);
    const std::string file = Root() + "/trip/tail.jpg";
    ASSERT_TRUE(albumtesting::WriteWithSparseTail(file, cut, cut.size() + (std::uintmax_t{64} << 20)));
    QXPhotoItemFile tail{LQXPath(ToWide(file))};
    (void)tail.SetAccount(m_account); // always Ok
    const std::uintmax_t before = albumtesting::ThreadBytesRead();
    const QXContentCheck check = Checked(tail);
    const std::uintmax_t read = albumtesting::ThreadBytesRead() - before;
    EXPECT_EQ(StateName(check.state), std::string("Ready"));
    EXPECT_EQ(cv::Size(check.width, check.height), cv::Size(640, 480));
    EXPECT_LT(read, std::uintmax_t{16} << 20) << "of a file of 64 MiB and more";

    struct Case {
        int scans;
        const char* state;
    };
    for (const Case c : {Case{kQXJpegScanBound, "Ready"}, Case{kQXJpegScanBound + 1, "NoPicture"}}) {
        SCOPED_TRACE(std::to_string(c.scans) + " scans");
        std::string scans = albumtesting::ProgressiveBareScans(64, 48, c.scans);
        scans.resize(scans.size() - 2); // no end marker
        const std::string path = Root() + "/trip/scans-" + std::to_string(c.scans) + ".jpg";
        ASSERT_TRUE(albumtesting::WriteBytes(path, scans));
        QXPhotoItemFile photo{LQXPath(ToWide(path))};
        (void)photo.SetAccount(m_account); // always Ok
        EXPECT_EQ(StateName(Checked(photo).state), std::string(c.state));
        LQXPath shown;
        ASSERT_EQ(photo.GetShownPicturePath(shown), QXResult::Ok);
        EXPECT_EQ(shown.Exists(), c.scans == kQXJpegScanBound);
        // Kept as the decode found it: a later check of a tile's pass reads
        // no further than the kept refusal.
        EXPECT_EQ(StateName(Checked(photo, QXShownPictureWork::TakeOnly).state), std::string(c.state));
        std::shared_ptr<LQXCVImage> slide;
        EXPECT_EQ(LoadImageFile(LQXPath(ToWide(path)), slide, false), c.scans == kQXJpegScanBound);
    }
}

// A check stopped at any point of its work (its header read, its walk to
// the end marker, its decode, its wait for the decode budget) records
// nothing: the photo keeps what the check before found, and no shown
// picture is left half made. Every ask of the work's scope from the first
// to the last is tried as the one that stops it.
TEST_F(ContentCheckTest, AStoppedCheckKeepsWhatWasFoundBefore) {
    const std::string whole = albumtesting::ShownKindJpeg(ShownKind::Ordinary, 320, 240);
    const std::string cut = albumtesting::ShownKindJpeg(ShownKind::CutShort, 320, 240);

    // The asks of a whole check of the cut picture, on a photo of its own
    // whose file has answered its first read (as the photo below has when
    // it is checked again): written again under another time.
    int asks = 0;
    {
        const std::string other = Root() + "/trip/other.jpg";
        ASSERT_TRUE(albumtesting::WriteBytes(other, whole));
        auto counted = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(other)));
        (void)counted->SetAccount(m_account); // always Ok
        ASSERT_EQ(StateName(Checked(*counted).state), std::string("Ready"));
        ASSERT_TRUE(albumtesting::WriteBytes(other, cut));
        fs::last_write_time(other, fs::last_write_time(other) + 2s);
        ForgetPictureFacts();
        const QXAbortScope counting([&] {
            ++asks;
            return false;
        });
        // Not fatal: the stopped checks below are what this test is about.
        EXPECT_EQ(StateName(Checked(*counted).state), std::string("Ready"));
    }
    EXPECT_GT(asks, 10) << "the header read, the walk and the decode ask";

    std::string file, shown;
    auto photo = Photo(Where::Local, whole, file, shown);
    const QXContentCheck before = Checked(*photo);
    ASSERT_EQ(StateName(before.state), std::string("Ready"));
    ASSERT_EQ(Text(before.path), file);
    ASSERT_TRUE(albumtesting::WriteBytes(file, cut));
    fs::last_write_time(file, fs::last_write_time(file) + 2s);
    const auto expectKept = [&] {
        QXContentCheck after;
        EXPECT_EQ(photo->GetCheckedContent(after), QXResult::Ok);
        EXPECT_EQ(StateName(after.state), std::string(StateName(before.state)));
        EXPECT_EQ(Text(after.path), Text(before.path));
        EXPECT_EQ(cv::Size(after.width, after.height), cv::Size(before.width, before.height));
        EXPECT_FALSE(fs::exists(shown));
        EXPECT_EQ(TemporaryFiles(fs::path(shown).parent_path()), std::vector<std::string>{});
    };
    // A stop that stays (the page left), and one answered to a single ask
    // (a pause lifted at once): the step asked must end as stopped, and the
    // check with it, whatever later steps would find.
    for (const bool stays : {true, false}) {
        for (int stop = 1; stop <= asks; ++stop) {
            SCOPED_TRACE(std::string(stays ? "stopped from" : "stopped only at") + " ask " +
                         std::to_string(stop) + " of " + std::to_string(asks));
            ForgetPictureFacts(); // every step reads the file again
            int asked = 0;
            {
                const QXAbortScope stopping([&] {
                    ++asked;
                    return stays ? asked >= stop : asked == stop;
                });
                (void)photo->CheckContent(QXShownPictureWork::Make); // always Ok
            }
            expectKept();
            if (HasFailure())
                return;
        }
    }
    // Stopped while its decode waits for its turn: the whole decode budget
    // is held here, so the check gets no further than the wait, whose asks
    // go on until one answers yes (the first after a while: the steps before
    // the wait are long done by then).
    {
        SCOPED_TRACE("stopped in the wait for the decode budget");
        const QXDecodeTicket everything(ProcessDecodeBudget().Capacity());
        ASSERT_TRUE(everything.Held());
        const auto start = std::chrono::steady_clock::now();
        {
            const QXAbortScope stopping([&] { return std::chrono::steady_clock::now() - start > 300ms; });
            (void)photo->CheckContent(QXShownPictureWork::Make); // always Ok
        }
        expectKept();
    }
    // Let run, the check finds the picture that is there now.
    const QXContentCheck now = Checked(*photo);
    EXPECT_EQ(StateName(now.state), std::string("Ready"));
    EXPECT_EQ(Text(now.path), shown);
}

// What a stopped check saw is kept nowhere, the facts the program keeps of
// the file included: a check stopped at any ask, the facts not forgotten
// after it, is followed by one that walks the file again and makes its
// shown picture.
TEST_F(ContentCheckTest, AStoppedCheckLeavesNothingKeptOfItsFile) {
    const std::string cut = albumtesting::ShownKindJpeg(ShownKind::CutShort, 320, 240);
    std::string file, shown;
    auto photo = Photo(Where::Local, cut, file, shown);
    // Counted as the checks below run: of a file no check has seen, on a
    // photo whose file has answered its first read.
    ASSERT_EQ(StateName(Checked(*photo).state), std::string("Ready"));
    const auto written = fs::last_write_time(file);
    int asks = 0;
    {
        ASSERT_TRUE(albumtesting::WriteBytes(file, cut));
        fs::last_write_time(file, written - std::chrono::seconds(1));
        std::error_code error;
        fs::remove(shown, error);
        const QXAbortScope counting([&] {
            ++asks;
            return false;
        });
        EXPECT_EQ(StateName(Checked(*photo).state), std::string("Ready"));
    }
    ASSERT_GT(asks, 10) << "the header read, the walk and the decode ask";
    for (int stop = 1; stop <= asks; ++stop) {
        SCOPED_TRACE("stopped from ask " + std::to_string(stop) + " of " + std::to_string(asks));
        // Written again under another time: a file no check has seen.
        ASSERT_TRUE(albumtesting::WriteBytes(file, cut));
        fs::last_write_time(file, written + std::chrono::seconds(stop));
        std::error_code error;
        fs::remove(shown, error);
        int asked = 0;
        {
            const QXAbortScope stopping([&] { return ++asked >= stop; });
            (void)photo->CheckContent(QXShownPictureWork::Make); // always Ok
        }
        EXPECT_FALSE(fs::exists(shown));
        const QXContentCheck check = Checked(*photo);
        EXPECT_EQ(StateName(check.state), std::string("Ready"));
        EXPECT_EQ(Text(check.path), shown);
        EXPECT_TRUE(fs::exists(shown));
        if (HasFailure())
            return;
    }
}

} // namespace
