// The real program, as a user meets it on the day after: a folder of photos
// taken on 2025/03/10 (their EXIF dates) whose files were written today,
// linked and shown once sorted by title without date groups, so every tile
// was made then. At the program's next start, with every tile kept, the
// slider's caption tells each photo's date taken, not its file's time:
// nothing has read the photos yet, and the album sorted so lists no dates.
// In any time zone the caption tells the time the camera's clock showed, as
// the album's day heading places the photo, also a photo taken near
// midnight, and a photo without a date taken tells its file's time in the
// zone's local time in both. Screenshots go to <build>/screenshots.

#include "app/album/testing/QXExifFileBuilder.h"
#include "shell/win/testing/AlbumProgram.h"
#include "shell/win/testing/ProgramEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::WaitFor;

struct Photo {
    const char* name;
    const char* taken;   // its EXIF DateTimeOriginal
    const char* caption; // what the slider says of it (the program runs in UTC)
};

const Photo kPhotos[] = {
    {"DSC_2000.jpg", "2025:03:10 08:00:00", "2025/03/10 08:00 - DSC_2000.jpg"},
    {"DSC_2001.jpg", "2025:03:10 08:05:00", "2025/03/10 08:05 - DSC_2001.jpg"},
    {"DSC_2002.jpg", "2025:03:10 08:10:00", "2025/03/10 08:10 - DSC_2002.jpg"},
};

// A plain JPEG of `colour` with an EXIF segment holding its date taken.
std::string DatedJpeg(const shelltest::Rgb& colour, const std::string& taken) {
    const std::string jpeg = shelltest::FlatJpeg(colour, albumtesting::JpegForm::Baseline, 640, 480);
    QXExifFileBuilder exif(false);
    exif.exif = {QXExifFileBuilder::Ascii(0x9003, taken)};
    return exif.Into(jpeg);
}

class ProgramSliderCaption : public shelltest::AlbumProgram {
protected:
    ProgramSliderCaption() : AlbumProgram("glimmerbox-slider-caption", "program-slider-caption-failure") {}

    // The program's zone is UTC, so the captions above are what it says.
    void StartInUtc() { ASSERT_NO_FATAL_FAILURE(StartAtHome({}, {{"TZ", "UTC"}})); }

    // Ends the program as the session's end does, and waits until it is gone.
    void EndProgram() {
        ASSERT_TRUE(m_program);
        g_subprocess_send_signal(m_program, SIGTERM);
        EXPECT_TRUE(g_subprocess_wait(m_program, nullptr, nullptr));
        EXPECT_TRUE(g_subprocess_get_if_exited(m_program) && g_subprocess_get_exit_status(m_program) == 0);
        g_object_unref(m_program);
        m_program = nullptr;
    }

    // The caption the navigation bar shows.
    std::string Caption() const {
        const std::string answer = Ask("caption");
        return answer.rfind("caption ", 0) == 0 ? answer.substr(8) : std::string();
    }
};

TEST_F(ProgramSliderCaption, AtTheNextStartWithEveryTileKeptTheSliderTellsTheDatesTaken) {
    const fs::path pictures = m_root.Path() / "pictures";
    fs::create_directories(pictures);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::size(kPhotos); ++i) {
        const shelltest::Rgb colour = shelltest::kPhotoColours[i];
        std::ofstream(pictures / kPhotos[i].name, std::ios::binary) << DatedJpeg(colour, kPhotos[i].taken);
        names.push_back(kPhotos[i].name);
    }
    const std::string account = LinkFolder(pictures);
    ASSERT_FALSE(account.empty());

    // The first day: the album, sorted by title without date groups, gets
    // its tiles; the program ends with the session.
    ASSERT_NO_FATAL_FAILURE(StartInUtc());
    ASSERT_NO_FATAL_FAILURE(OpenAlbum(account));
    EXPECT_EQ(Ask("run SetPhotoAlbumViewAutoFilterKind(0)"), "ok 1");
    EXPECT_EQ(Ask("run SetPhotoAlbumViewSortKind(1)"), "ok 1");
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const std::string& name : names)
                if (TileFileOf(account, name).empty())
                    return false;
            return true;
        },
        180s))
        << "the tiles were not made";
    ASSERT_NO_FATAL_FAILURE(EndProgram());
    const fs::path settings = shelltest::SettingsFile(m_root.Path());
    ASSERT_EQ(shelltest::SavedPreference(settings, "glimmerBox.qxPhotoAlbum.sort.kind"), L"1");
    ASSERT_EQ(shelltest::SavedPreference(settings, "glimmerBox.qxPhotoAlbum.autoFilter.kind"), L"0");

    // The next start: the album with every tile kept, then its slider from
    // the first tile, stepped through every photo.
    ASSERT_NO_FATAL_FAILURE(StartInUtc());
    ASSERT_NO_FATAL_FAILURE(OpenAlbum(account));
    EXPECT_EQ(Ask("run ShowView(PhotoSlider|Folder|" + account + "||0)"), "ok 1");
    for (std::size_t i = 0; i < std::size(kPhotos); ++i) {
        SCOPED_TRACE(kPhotos[i].name);
        ASSERT_TRUE(WaitForView("PhotoSlider(Folder) showing " + std::to_string(i), 60s)) << m_view;
        std::string caption;
        EXPECT_TRUE(WaitFor([&] { return (caption = Caption()) == kPhotos[i].caption; }, 30s))
            << "the caption says \"" << caption << "\"";
        EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()),
                                              "program-slider-caption-" + std::to_string(i)));
        if (i + 1 < std::size(kPhotos)) {
            EXPECT_EQ(Ask("run PhotoSliderNext"), "ok 1");
        }
    }
}

// A photo taken at 01:30 on 1 June 2020 by a camera's clock (its EXIF date,
// without an offset), and one without a date taken written at 23:30 UTC the
// evening before: in Berlin and in New York, the slider's caption tells the
// first as the camera's clock showed it, and the second in the zone's local
// time, as the album's day headings (seen in the screenshots) place them.
TEST_F(ProgramSliderCaption, TheCaptionTellsTheCamerasClockInEveryTimeZone) {
    struct Zone {
        const char* name;
        const char* written; // the second photo's caption
    };
    const Zone zones[] = {{"Europe/Berlin", "2020/06/01 01:30 - b.jpg"},
                          {"America/New_York", "2020/05/31 19:30 - b.jpg"}};
    constexpr std::int64_t kMay31At2330Utc = 1590967800;
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.name);
        const std::string tag = std::string(zone.name).substr(std::string(zone.name).find('/') + 1);
        const fs::path pictures = m_root.Path() / ("pictures-" + tag);
        fs::create_directories(pictures);
        std::ofstream(pictures / "a.jpg", std::ios::binary)
            << DatedJpeg(shelltest::kPhotoColours[0], "2020:06:01 01:30:00");
        std::ofstream(pictures / "b.jpg", std::ios::binary)
            << shelltest::FlatJpeg(shelltest::kPhotoColours[1], albumtesting::JpegForm::Baseline, 640, 480);
        const timespec written[2] = {{kMay31At2330Utc, 0}, {kMay31At2330Utc, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (pictures / "b.jpg").c_str(), written, 0), 0);
        const std::string account = LinkFolder(pictures);
        ASSERT_FALSE(account.empty());

        ASSERT_NO_FATAL_FAILURE(StartAtHome({}, {{"TZ", zone.name}}));
        ASSERT_NO_FATAL_FAILURE(OpenAlbum(account));
        EXPECT_TRUE(WaitFor([&] { return PageShows("tile-1"); }, 120s)) << "the album did not list";
        EXPECT_TRUE(WaitFor(
            [&] { return !TileFileOf(account, "a.jpg").empty() && !TileFileOf(account, "b.jpg").empty(); },
            60s))
            << "the tiles were not made";
        std::this_thread::sleep_for(500ms); // the pictures fade in
        LetThePagePaint();
        EXPECT_TRUE(shelltest::SaveScreenshot(m_x->Grab(m_x->MainWindow()), "program-album-day-" + tag));
        EXPECT_EQ(Ask("run ShowView(PhotoSlider|Folder|" + account + "||0)"), "ok 1");
        const std::pair<int, std::string> shown[] = {{0, "2020/06/01 01:30 - a.jpg"}, {1, zone.written}};
        for (const auto& [index, expected] : shown) {
            ASSERT_TRUE(WaitForView("PhotoSlider(Folder) showing " + std::to_string(index), 60s)) << m_view;
            std::string caption;
            EXPECT_TRUE(WaitFor([&] { return (caption = Caption()) == expected; }, 30s))
                << "the caption says \"" << caption << "\"";
            EXPECT_TRUE(shelltest::SaveScreenshot(
                m_x->Grab(m_x->MainWindow()), "program-slider-caption-" + tag + "-" + std::to_string(index)));
            if (index == 0) {
                EXPECT_EQ(Ask("run PhotoSliderNext"), "ok 1");
            }
        }
        ASSERT_NO_FATAL_FAILURE(EndProgram());
    }
}

} // namespace
