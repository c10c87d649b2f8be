// The real program, as a new user, with two linked folders: one of files
// that are slow or huge to decode (a case each: progressive JPEGs of
// thousands of bare scans; a cut JPEG and a GIF each followed by a sparse
// tail of zeros), and one of ordinary photos, a CMYK JPEG among them. The
// user opens the first folder's album, goes back and opens the second: the
// second's tiles come within seconds, the CMYK photo's tile is its picture,
// the first album's work stops once it is left, the second's slideshow
// shows its photos, and SIGTERM ends the program at once.

#include "app/album/testing/QXSlowPictures.h"
#include "shell/win/CGlimmerboxApp.h"
#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/ProgramEnd.h"

#include <gio/gio.h>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using albumtesting::JpegForm;
using shelltest::CpuSample;
using shelltest::FlatJpeg;
using shelltest::kPhotoColours;
using shelltest::Milliseconds;
using shelltest::Near;
using shelltest::Rgb;
using shelltest::SampleCpu;
using shelltest::WaitFor;

// The sanitizer's build runs the program some three to four times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr auto kTilesBound = 30s;
constexpr auto kQuietBound = 30s;
constexpr auto kEndBound = 8s;
#else
constexpr auto kTilesBound = 15s;
constexpr auto kQuietBound = 15s;
constexpr auto kEndBound = 2s;
#endif
// Four slides of two seconds each, with their transitions, twice over.
constexpr auto kSlidesBound = 60s;
// What the program may want of the processors (see CpuSample) once the
// album it shows has made its tiles: a fraction of one core.
constexpr double kQuietCores = 0.5;

// What the first linked folder holds: files that cost a decoder minutes of
// a processor, or a reader terabytes of zeros.
struct SlowFolder {
    const char* name;
    void (*write)(const fs::path& folder);
};

void PrintTo(const SlowFolder& folder, std::ostream* out) {
    *out << folder.name;
}

// Five progressive 14000 x 14000 JPEGs of 3000 bare scans each: some 40 KB
// a file, a minute of a processor to decode.
void WriteBareScans(const fs::path& folder) {
    const std::string scans = albumtesting::ProgressiveBareScans(14000, 14000, 3000);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(albumtesting::WriteBytes(folder / ("scans" + std::to_string(i) + ".jpg"), scans));
    }
}

// A real 640 x 480 JPEG cut before its end marker and followed by 1 TiB of
// zeros, and a 4 x 4 GIF followed by 2 GiB of them (sparse: no disk blocks).
void WriteSparseTails(const fs::path& folder) {
    const std::string jpeg =
        albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(640, 480), 640, 480, JpegForm::Baseline);
    ASSERT_GT(jpeg.size(), 4096u);
    ASSERT_TRUE(albumtesting::WriteWithSparseTail(folder / "cut.jpg", jpeg.substr(0, jpeg.size() - 512),
                                                  std::uintmax_t{1} << 40));
    ASSERT_TRUE(albumtesting::WriteWithSparseTail(folder / "tail.gif", albumtesting::GifBomb(4, 4, 4, 4),
                                                  std::uintmax_t{2} << 30));
}

// Both kinds are cases of their own: in one folder the reader of the
// endless JPEG holds a share of the decode budget for ever, and the bare
// scans, each larger than the whole budget, then never start.
const SlowFolder kSlowFolders[] = {{"BareScans", WriteBareScans}, {"SparseTails", WriteSparseTails}};

class ProgramPictureBounds : public shelltest::AlbumProgram,
                             public ::testing::WithParamInterface<SlowFolder> {
protected:
    ProgramPictureBounds() : AlbumProgram("glimmerbox-bounds", "program-picture-bounds-failure") {}

    fs::path Slow() const { return m_root.Path() / "slow"; }
    fs::path Photos() const { return m_root.Path() / "photos"; }
    std::string Trace() const { return (m_root.Path() / "lifecycle.trace").string(); }

    // Four photos of one colour each (kPhotoColours 0 to 3): a baseline and
    // a progressive JPEG, a PNG, and a CMYK JPEG as print software saves it.
    void WritePhotoFolder() {
        fs::create_directories(Photos());
        const auto encoded = [](int index, JpegForm form) {
            return FlatJpeg(kPhotoColours[std::size_t(index)], form);
        };
        ASSERT_TRUE(albumtesting::WriteBytes(Photos() / m_photos[0], encoded(0, JpegForm::Baseline)));
        ASSERT_TRUE(albumtesting::WriteBytes(Photos() / m_photos[1], encoded(1, JpegForm::Progressive)));
        const Rgb& png = kPhotoColours[2];
        ASSERT_TRUE(cv::imwrite((Photos() / m_photos[2]).string(),
                                cv::Mat(600, 800, CV_8UC3, cv::Scalar(png.blue, png.green, png.red))));
        ASSERT_TRUE(albumtesting::WriteBytes(Photos() / m_photos[3], encoded(3, JpegForm::Cmyk)));
    }

    // Links both folders, the slow one first.
    void LinkBoth() {
        m_slowAccount = LinkFolder(Slow());
        ASSERT_FALSE(m_slowAccount.empty());
        m_photoAccount = LinkFolder(Photos());
        ASSERT_FALSE(m_photoAccount.empty());
    }

    // The photos that have no tile file yet.
    std::vector<std::string> Untiled() const {
        std::vector<std::string> missing;
        for (const std::string& name : m_photos)
            if (TileFileOf(m_photoAccount, name).empty())
                missing.push_back(name);
        return missing;
    }

    // Which of the photos the middle of the program's window shows, or -1.
    int PhotoOnScreen() const {
        const std::optional<Rgb> pixel = MiddleOfWindow();
        for (std::size_t i = 0; pixel && i < m_photos.size(); ++i)
            if (Near(*pixel, kPhotoColours[i], 24))
                return int(i);
        return -1;
    }

    const std::vector<std::string> m_photos = {"a-baseline.jpg", "b-progressive.jpg", "c-plain.png",
                                               "d-print-cmyk.jpg"};
    std::string m_slowAccount, m_photoAccount;
};

TEST_P(ProgramPictureBounds, LeavingAnAlbumOfSlowPicturesFreesTheNextAlbumAndTheEnd) {
    fs::create_directories(Slow());
    ASSERT_NO_FATAL_FAILURE(GetParam().write(Slow()));
    ASSERT_NO_FATAL_FAILURE(WritePhotoFolder());
    ASSERT_NO_FATAL_FAILURE(LinkBoth());
    ASSERT_NO_FATAL_FAILURE(StartAtHome({}, {{"GLIMMERBOX_TRACE_LIFECYCLE", Trace()}}));

    // The slow album opens and its work starts; the user goes back home and
    // opens the photos.
    ASSERT_NO_FATAL_FAILURE(OpenAlbum(m_slowAccount));
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(GoHome());
    const auto left = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(OpenAlbum(m_photoAccount));

    // Every tile comes within seconds, the CMYK photo's too; what the left
    // album was decoding or reading holds none of them up.
    const auto opened = std::chrono::steady_clock::now();
    std::vector<std::string> untiled;
    EXPECT_TRUE(WaitFor([&] { return (untiled = Untiled()).empty(); }, kTilesBound))
        << untiled.size() << " of 4 tiles missing " << Milliseconds(std::chrono::steady_clock::now() - opened)
        << " ms after the album opened, the first " << (untiled.empty() ? "" : untiled.front());
    // The CMYK photo's tile is its picture in its colour, not the fallback.
    if (const fs::path tile = TileFileOf(m_photoAccount, m_photos[3]); !tile.empty()) {
        const cv::Mat picture = cv::imread(tile.string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(picture.empty()) << tile;
        EXPECT_GE(picture.cols, 32) << tile;
        const cv::Scalar mean = cv::mean(picture);
        EXPECT_TRUE(Near({int(mean[2]), int(mean[1]), int(mean[0])}, kPhotoColours[3], 12))
            << "the tile's colour (blue, green, red) " << mean;
    }

    // The left album's decodes and reads have stopped: once the photos'
    // tiles are made the program wants a fraction of one core, sampled two
    // seconds at a time.
    CpuSample sample;
    std::vector<double> samples;
    EXPECT_TRUE(WaitFor(
        [&] {
            sample = SampleCpu(Pid(), 2000ms);
            samples.push_back(sample.wanted);
            return sample.wanted < kQuietCores;
        },
        kQuietBound))
        << Milliseconds(std::chrono::steady_clock::now() - left)
        << " ms after the slow album was left the program "
        << "still wants " << sample.wanted << " cores (runs on " << sample.ran
        << "); the threads that want most, in cores:" << sample.busiest << "; samples "
        << ::testing::PrintToString(samples);

    // The photos' slideshow shows each of them, never a black window.
    EXPECT_EQ(Ask("run StartPhotoSlideshow(Folder|" + m_photoAccount + "|)"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
    std::set<int> shown;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor(
        [&] {
            if (const int photo = PhotoOnScreen(); photo >= 0)
                shown.insert(photo);
            return shown.size() == m_photos.size();
        },
        kSlidesBound))
        << "the slideshow showed " << shown.size() << " of 4 photos " << ::testing::PrintToString(shown)
        << " in " << Milliseconds(std::chrono::steady_clock::now() - started) << " ms";

    // SIGTERM ends the program at once: its process-wide objects go, after
    // main, within the bound (what the sanitizer checks after that is not
    // the program's). A machine that gives the program little time may have
    // the end cut at its ceiling with the UI thread still at work; a cut
    // for a wait (on a picture's worker) is what this test is for.
    const auto term = std::chrono::steady_clock::now();
    g_subprocess_send_signal(m_program, SIGTERM);
    const pid_t program = Pid();
    const shelltest::ProgramEnd end = shelltest::WaitForProgramEnd(m_program, Trace(), term, 60s);
    ASSERT_TRUE(end.gone) << "SIGTERM did not end the program in 60 s; the threads that want most, in cores:"
                          << SampleCpu(program, 1000ms).busiest;
    ASSERT_TRUE(end.EndedWell()) << end.Describe();
    if (end.cutShort) {
        EXPECT_TRUE(end.CutAtTheCeiling(CGlimmerboxApp::kEndCeiling)) << end.Describe();
    }
    EXPECT_LT(end.ended, kEndBound) << end.Describe();
}

INSTANTIATE_TEST_SUITE_P(Folders, ProgramPictureBounds, ::testing::ValuesIn(kSlowFolders),
                         [](const ::testing::TestParamInfo<SlowFolder>& info) { return info.param.name; });

} // namespace
