// The real program and the pictures of a linked folder, as a new user
// meets them: OpenCV's file codecs are loaded with the first picture the
// program decodes, not at its start; when they cannot be loaded the program
// says so once and its slides show the fallback picture; and GIFs of
// 200,000 frames cost what their first frame costs, beside photos and at
// the program's end.

#include "app/album/testing/QXPictureBombs.h"
#include "shell/win/testing/LinkedFolder.h"
#include "shell/win/testing/ProgramEnd.h"
#include "shell/win/testing/ProgramTesting.h"

#include <gio/gio.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::PrivateXServer;
using shelltest::WaitFor;

// From SIGTERM to the program's end (see the GIF test below).
#ifdef __SANITIZE_ADDRESS__
constexpr auto kEndBound = 8s;
#else
constexpr auto kEndBound = 2s;
#endif

// The setting changed just before the end: seconds per slide.
constexpr const char* kIntervalKey = "glimmerBox.qxPhotoSlideshow.interval";

class ProgramPictures : public shelltest::ProgramFixture {
protected:
    ProgramPictures() : ProgramFixture("glimmerbox-pictures") {}

    void SetUp() override {
        ProgramFixture::SetUp();
        fs::create_directories(Pictures());
    }
    void TearDown() override {
        if (HasFailure() && m_x && m_x->MainWindow()) {
            EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "program-pictures-failure"));
        }
        ProgramFixture::TearDown();
    }

    fs::path Pictures() const { return m_root.Path() / "pictures"; }
    // The program's lifecycle trace, when asked for.
    std::string Trace() const { return (m_root.Path() / "lifecycle.trace").string(); }

    // A photo of one colour (blue-green-red) in the picture folder.
    void WritePhoto(const std::string& name, cv::Scalar colour) {
        ASSERT_TRUE(cv::imwrite((Pictures() / name).string(), cv::Mat(600, 800, CV_8UC3, colour)));
    }

    // Links the folder, starts the program on an X server and bus of the
    // test's own, and waits for its home page.
    void StartAtHome(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        m_account = shelltest::LinkFolderAsTheUserWould(m_root.Path(), Pictures(), 2, false);
        ASSERT_FALSE(m_account.empty());
        m_x = std::make_unique<PrivateXServer>();
        ASSERT_TRUE(m_x->Connection());
        Start(*m_x, m_bus, environment);
        ASSERT_TRUE(WaitForView("Home")) << m_view;
    }
    // Opens the linked folder's album from the home page, as a user does
    // with the keyboard.
    void OpenAlbum() {
        ASSERT_TRUE(WaitFor(
            [&] {
                for (KeySym key : {XK_Return, XK_Tab}) {
                    if (WaitForView("PhotoAlbum", 0s))
                        return true;
                    if (Window window = m_x->MainWindow())
                        m_x->PressKey(window, key);
                    std::this_thread::sleep_for(1s);
                }
                return WaitForView("PhotoAlbum", 0s);
            },
            180s))
            << m_view;
    }
    // The libraries mapped into the program now whose file names hold
    // `part`.
    std::set<std::string> Mapped(const std::string& part) const {
        std::ifstream maps("/proc/" + std::to_string(Pid()) + "/maps");
        std::set<std::string> found;
        std::string line;
        while (std::getline(maps, line)) {
            const auto slash = line.find('/');
            if (slash != std::string::npos && line.find(part, slash) != std::string::npos)
                found.insert(line.substr(slash));
        }
        return found;
    }
    // The names of the pictures whose tiles have a picture: the thumbnail
    // (or preview) the program wrote for them below the user's folders.
    std::set<std::string> Tiled() const {
        std::set<std::string> names;
        std::error_code error;
        for (const char* folder : {"data", "cache"})
            for (fs::recursive_directory_iterator it(m_root.Path() / folder, error), end; !error && it != end;
                 it.increment(error))
                if (it->is_regular_file(error))
                    names.insert(it->path().filename().string());
        return names;
    }
    bool AllTiled(const std::vector<std::string>& names) const {
        const std::set<std::string> tiled = Tiled();
        for (const std::string& name : names)
            if (!tiled.count(name))
                return false;
        return true;
    }

    platform::testing::PrivateDBus m_bus;
    std::unique_ptr<PrivateXServer> m_x;
    std::string m_account;
};

// The codec library is none of the program's start: its home page is up
// without it, and the first picture decoded (a PNG tile) brings it in.
TEST_F(ProgramPictures, TheCodecLibraryIsMappedWithTheFirstPictureDecodedNotAtStart) {
    WritePhoto("photo.png", cv::Scalar(40, 190, 60));
    StartAtHome();
    // Whatever the start does after the home page is shown has had its time.
    std::this_thread::sleep_for(3s);
    ASSERT_NE(Pid(), 0);
    EXPECT_FALSE(Mapped("libopencv_core").empty()) << "the maps are read";
    EXPECT_EQ(Mapped("imgcodecs"), std::set<std::string>{}) << "at the home page";
    OpenAlbum();
    // (The map names the library's file, not its soname.)
    EXPECT_TRUE(WaitFor([&] { return !Mapped("imgcodecs").empty(); }, 180s))
        << "after the album's first picture";
    EXPECT_TRUE(WaitFor([&] { return AllTiled({"photo.png"}); }, 180s));
}

// The codec library replaced by a file of its name that is no library: one
// line on stderr names it and gives the loader's reason, and the slideshow
// still shows the photos, whose PNG and JPEG the program decodes without it
// (only the files it would write through it, a fitted tile, are missing).
TEST_F(ProgramPictures, AnUnloadableCodecLibraryIsSaidOnceAndSlidesStillShowThePhotos) {
    const fs::path standIn = m_root.Path() / "stand-in";
    fs::create_directories(standIn);
    std::ofstream(standIn / GLIMMERBOX_IMAGE_CODECS_LIBRARY) << "not a library\n";
    WritePhoto("a.png", cv::Scalar(220, 40, 40));
    WritePhoto("b.jpg", cv::Scalar(40, 40, 220));
    StartAtHome({{"LD_LIBRARY_PATH", standIn.string()}});
    OpenAlbum();
    // The PNG's fitted tile is the first file written through the library;
    // the slideshow waits for it, since leaving the album stops its tiles.
    const auto namesLibrary = [&] {
        return Log().find(GLIMMERBOX_IMAGE_CODECS_LIBRARY) != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(namesLibrary, 180s)) << Log();
    EXPECT_EQ(Ask("run StartPhotoSlideshow(Folder|" + m_account + "|)"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;

    // A photo fills the middle of the canvas (800 x 600 fitted to it), not
    // the small square of the fallback picture, nor a black slide.
    const Window window = m_x->MainWindow();
    ASSERT_NE(window, 0u);
    cv::Rect lit;
    EXPECT_TRUE(WaitFor(
        [&] {
            const cv::Mat shot = m_x->Grab(window);
            if (shot.empty())
                return false;
            const cv::Rect middle(shot.cols / 4, shot.rows / 4, shot.cols / 2, shot.rows / 2);
            cv::Mat grey;
            cv::cvtColor(shot(middle), grey, cv::COLOR_RGB2GRAY);
            lit = cv::boundingRect(grey > 16);
            return lit.size() == middle.size();
        },
        120s))
        << "lit " << lit;
    EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(window), "program-codecs-missing-photo"));

    std::istringstream log(Log());
    std::vector<std::string> told;
    for (std::string line; std::getline(log, line);)
        if (line.find(GLIMMERBOX_IMAGE_CODECS_LIBRARY) != std::string::npos)
            told.push_back(line);
    ASSERT_EQ(told.size(), 1u) << Log();
    EXPECT_NE(told[0].find("glimmerbox: "), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(standIn.string()), std::string::npos)
        << "the loader's reason names the file: " << told[0];
}

// A folder of five GIFs of 200,000 one-pixel frames beside four photos:
// every tile, the GIFs' and the photos', comes as it would without them;
// and SIGTERM while the slideshow decodes the GIFs ends the program at once.
TEST_F(ProgramPictures, GifsOfTwoHundredThousandFramesCostTheirFirstFrame) {
    const std::string gif = albumtesting::GifOfManyFrames(200000);
    ASSERT_EQ(gif.size(), 4600020u);
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        names.push_back("frames" + std::to_string(i) + ".gif");
        std::ofstream(Pictures() / names.back(), std::ios::binary) << gif;
    }
    for (int i = 0; i < 4; ++i) {
        names.push_back("photo" + std::to_string(i) + ".jpg");
        WritePhoto(names.back(), cv::Scalar(40 + 50 * i, 120, 200 - 40 * i));
    }
    StartAtHome({{"GLIMMERBOX_TRACE_LIFECYCLE", Trace()}});
    OpenAlbum();
    // Each of those GIFs took two to four minutes of a processor before,
    // and held the photos' tiles up for as long.
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return AllTiled(names); }, 180s));
    const auto tiled = std::chrono::steady_clock::now() - opened;
    EXPECT_LT(tiled, 60s) << "every tile " << std::chrono::duration_cast<std::chrono::seconds>(tiled).count()
                          << " s after the album opened";

    // The slideshow of the album decodes one GIF after another; SIGTERM
    // comes while it plays, just after a setting changed. The program has
    // ended its work when its process-wide objects go, after main (the
    // trace's first "released" line; what the sanitizer checks after that
    // is not the program's), or when its bounded end cut the end short and
    // ended it with _exit (a loaded machine can hold the orderly end past
    // its limit): either way it is gone with status 0 and the setting saved.
    EXPECT_EQ(Ask("run StartPhotoSlideshow(Folder|" + m_account + "|)"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoSlideshow(Folder)")) << m_view;
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Ask(std::string("run WritePreferenceInteger(") + kIntervalKey + "|7)"), "ok 1");
    ASSERT_NE(Pid(), 0);
    const auto term = std::chrono::steady_clock::now();
    g_subprocess_send_signal(m_program, SIGTERM);
    const shelltest::ProgramEnd end = shelltest::WaitForProgramEnd(m_program, Trace(), term, 180s);
    ASSERT_TRUE(end.EndedWell()) << end.Describe();
    // The GIFs' decodes held the end for minutes; stopped work now gives
    // them up at once, and the program's own end takes well under 2 s. The
    // sanitizer's build runs the same end some four times slower on a busy
    // machine (1.7 to 4.1 s measured at a load of 14 to 50 on 8 cores).
    EXPECT_LT(end.ended, kEndBound) << end.Describe();
    EXPECT_EQ(shelltest::SavedPreference(shelltest::SettingsFile(m_root.Path()), kIntervalKey), L"7")
        << end.Describe();
    RecordProperty("end", end.Describe());
}

} // namespace
