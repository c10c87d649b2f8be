// The real program, as a new user, with two linked folders: one of files
// that are slow or huge to decode (a case each: progressive JPEGs of
// thousands of bare scans; a cut JPEG and a GIF each followed by a sparse
// tail of zeros), and one of ordinary photos, a CMYK JPEG among them. The
// user opens the first folder's album, goes back and opens the second: the
// second's tiles come within seconds, the CMYK photo's tile is its picture,
// the first album's work stops once it is left, the second's slideshow
// shows its photos, and SIGTERM ends the program at once.

#include "app/album/testing/QXSlowPictures.h"
#include "shell/win/testing/LinkedFolder.h"
#include "shell/win/testing/PhotoFolderProgram.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using albumtesting::JpegForm;
using shelltest::kPhotoColours;
using shelltest::Near;
using shelltest::PrivateXServer;
using shelltest::Rgb;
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

// What the threads of a process asked of the processors over a span: the
// time each ran and the time it waited, ready to run, for a processor
// (/proc/<pid>/task/<tid>/schedstat). Their sum is the processors a thread
// wanted, which a busy machine does not hide the way it hides the time
// run: a thread at work wants a whole core however little it gets.
struct CpuSample {
    double ran = 0;    // cores the threads ran on
    double wanted = 0; // cores they ran on or waited for
    std::string busiest;
};

CpuSample SampleCpu(pid_t pid, std::chrono::milliseconds span) {
    struct Times {
        std::string name;
        double ran = 0, waited = 0;
    };
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    const auto read = [&] {
        std::map<std::string, Times> threads;
        std::error_code error;
        for (fs::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
            Times times;
            std::ifstream(it->path() / "comm") >> times.name;
            unsigned long long ran = 0, waited = 0;
            if (std::ifstream(it->path() / "schedstat") >> ran >> waited)
                threads[it->path().filename().string()] = {times.name, ran / 1e9, waited / 1e9};
        }
        return threads;
    };
    const auto before = read();
    std::this_thread::sleep_for(span);
    const double seconds = std::chrono::duration<double>(span).count();
    CpuSample sample;
    std::vector<std::pair<double, std::string>> wanted;
    for (const auto& [id, times] : read())
        if (const auto was = before.find(id); was != before.end()) {
            const double ran = times.ran - was->second.ran, waited = times.waited - was->second.waited;
            sample.ran += ran / seconds;
            sample.wanted += (ran + waited) / seconds;
            wanted.emplace_back((ran + waited) / seconds, id + " " + times.name);
        }
    std::sort(wanted.rbegin(), wanted.rend());
    std::ostringstream busiest;
    busiest.precision(2);
    for (std::size_t i = 0; i < wanted.size() && i < 6 && wanted[i].first >= 0.01; ++i)
        busiest << " [" << wanted[i].second << " " << wanted[i].first << "]";
    sample.busiest = busiest.str();
    return sample;
}

// Rows of one blue-green-red colour.
std::vector<std::uint8_t> FlatBgr(const Rgb& colour, int width, int height) {
    std::vector<std::uint8_t> bgr;
    bgr.reserve(std::size_t(width) * height * 3);
    for (int i = 0; i < width * height; ++i)
        bgr.insert(bgr.end(),
                   {std::uint8_t(colour.blue), std::uint8_t(colour.green), std::uint8_t(colour.red)});
    return bgr;
}

long long Milliseconds(std::chrono::steady_clock::duration span) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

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

class ProgramPictureBounds : public shelltest::ProgramFixture,
                             public ::testing::WithParamInterface<SlowFolder> {
protected:
    ProgramPictureBounds() : ProgramFixture("glimmerbox-bounds") {}

    void TearDown() override {
        if (HasFailure() && m_x && m_x->MainWindow()) {
            EXPECT_TRUE(
                shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "program-picture-bounds-failure"));
        }
        ProgramFixture::TearDown();
    }

    fs::path Slow() const { return m_root.Path() / "slow"; }
    fs::path Photos() const { return m_root.Path() / "photos"; }
    std::string Trace() const { return (m_root.Path() / "lifecycle.trace").string(); }

    // Four photos of one colour each (kPhotoColours 0 to 3): a baseline and
    // a progressive JPEG, a PNG, and a CMYK JPEG as print software saves it.
    void WritePhotoFolder() {
        fs::create_directories(Photos());
        const auto encoded = [](int index, JpegForm form) {
            return albumtesting::EncodeTestJpeg(FlatBgr(kPhotoColours[std::size_t(index)], 800, 600), 800,
                                                600, form);
        };
        ASSERT_TRUE(albumtesting::WriteBytes(Photos() / m_photos[0], encoded(0, JpegForm::Baseline)));
        ASSERT_TRUE(albumtesting::WriteBytes(Photos() / m_photos[1], encoded(1, JpegForm::Progressive)));
        const Rgb& png = kPhotoColours[2];
        ASSERT_TRUE(cv::imwrite((Photos() / m_photos[2]).string(),
                                cv::Mat(600, 800, CV_8UC3, cv::Scalar(png.blue, png.green, png.red))));
        ASSERT_TRUE(albumtesting::WriteBytes(Photos() / m_photos[3], encoded(3, JpegForm::Cmyk)));
    }

    // Links both folders, the slow one first, and learns their accounts'
    // names: the folder site names each account's folder after it.
    void LinkBoth() {
        m_slowAccount = shelltest::LinkFolderAsTheUserWould(m_root.Path(), Slow(), 2, false);
        ASSERT_FALSE(m_slowAccount.empty());
        ASSERT_FALSE(shelltest::LinkFolderAsTheUserWould(m_root.Path(), Photos(), 2, false).empty());
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(
                 m_root.Path() / "data/Vantile/Glimmerbox/settings/accounts/Folder", error))
            if (entry.path().filename() != m_slowAccount)
                m_photoAccount = entry.path().filename().string();
        ASSERT_FALSE(m_photoAccount.empty()) << error.message();
    }

    bool WaitForView(const std::string& prefix, std::chrono::seconds limit = 180s) {
        return WaitFor([&] { return (m_view = Ask("view")).rfind("view " + prefix, 0) == 0; }, limit);
    }
    // Opens an account's album as its tile on the home page does.
    void OpenAlbum(const std::string& account) {
        EXPECT_EQ(Ask("run ShowView(PhotoAlbum|Folder|" + account + ")"), "ok 1");
        ASSERT_TRUE(WaitForView("PhotoAlbum(Folder|")) << m_view;
    }

    pid_t Pid() const {
        const char* id = m_program ? g_subprocess_get_identifier(m_program) : nullptr;
        return id ? static_cast<pid_t>(std::atoi(id)) : 0;
    }

    // The tile file the program made for the photo `name` of the photo
    // folder (it mirrors the folder below the account's own), or empty.
    fs::path TileOf(const std::string& name) const {
        std::error_code error;
        for (const char* folder : {"data", "cache"})
            for (fs::recursive_directory_iterator it(m_root.Path() / folder, error), end; !error && it != end;
                 it.increment(error))
                if (it->path().filename() == name &&
                    it->path().string().find(m_photoAccount) != std::string::npos &&
                    it->is_regular_file(error))
                    return it->path();
        return {};
    }
    std::vector<std::string> Untiled() const {
        std::vector<std::string> missing;
        for (const std::string& name : m_photos)
            if (TileOf(name).empty())
                missing.push_back(name);
        return missing;
    }

    // Which of the photos the middle of the program's window shows, or -1.
    int PhotoOnScreen() const {
        const Window window = m_x->MainWindow();
        XWindowAttributes size;
        if (!window || !XGetWindowAttributes(m_x->Connection(), window, &size))
            return -1;
        const Rgb pixel = m_x->Pixel(window, size.width / 2, size.height / 2);
        for (std::size_t i = 0; i < m_photos.size(); ++i)
            if (Near(pixel, kPhotoColours[i], 24))
                return int(i);
        return -1;
    }

    bool Released() const {
        std::ifstream trace(Trace());
        for (std::string line; std::getline(trace, line);)
            if (line.rfind("released ", 0) == 0)
                return true;
        return false;
    }

    const std::vector<std::string> m_photos = {"a-baseline.jpg", "b-progressive.jpg", "c-plain.png",
                                               "d-print-cmyk.jpg"};
    platform::testing::PrivateDBus m_bus;
    std::unique_ptr<PrivateXServer> m_x;
    std::string m_slowAccount, m_photoAccount;
    std::string m_view;
};

TEST_P(ProgramPictureBounds, LeavingAnAlbumOfSlowPicturesFreesTheNextAlbumAndTheEnd) {
    fs::create_directories(Slow());
    ASSERT_NO_FATAL_FAILURE(GetParam().write(Slow()));
    ASSERT_NO_FATAL_FAILURE(WritePhotoFolder());
    ASSERT_NO_FATAL_FAILURE(LinkBoth());
    m_x = std::make_unique<PrivateXServer>();
    ASSERT_TRUE(m_x->Connection());
    Start(*m_x, m_bus, {{"GLIMMERBOX_TRACE_LIFECYCLE", Trace()}});
    ASSERT_TRUE(WaitForView("Home")) << m_view;
    ASSERT_NE(Pid(), 0);

    // The slow album opens and its work starts; the user goes back home and
    // opens the photos.
    ASSERT_NO_FATAL_FAILURE(OpenAlbum(m_slowAccount));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Ask("run ReturnRootView"), "ok 1");
    ASSERT_TRUE(WaitForView("Home")) << m_view;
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
    if (const fs::path tile = TileOf(m_photos[3]); !tile.empty()) {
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
    // the program's).
    const auto term = std::chrono::steady_clock::now();
    g_subprocess_send_signal(m_program, SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return Released(); }, 60s))
        << "SIGTERM did not end the program in 60 s; the threads that want most, in cores:"
        << SampleCpu(Pid(), 1000ms).busiest;
    const auto ending = std::chrono::steady_clock::now() - term;
    EXPECT_LT(ending, kEndBound) << Milliseconds(ending) << " ms";
    ASSERT_TRUE(WaitFor([&] { return g_subprocess_get_identifier(m_program) == nullptr; }, 180s));
    ASSERT_TRUE(g_subprocess_get_if_exited(m_program)) << "ended by a signal";
    EXPECT_EQ(g_subprocess_get_exit_status(m_program), 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, ProgramPictureBounds, ::testing::ValuesIn(kSlowFolders),
                         [](const ::testing::TestParamInfo<SlowFolder>& info) { return info.param.name; });

} // namespace
