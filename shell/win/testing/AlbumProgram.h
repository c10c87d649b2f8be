#pragma once

#include "app/album/testing/QXSlowPictures.h"
#include "platform/testing/PrivateDBus.h"
#include "shell/win/testing/PhotoFolderProgram.h"
#include "shell/win/testing/ProgramTesting.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shelltest {

long long Milliseconds(std::chrono::steady_clock::duration span);

// What the pages of a folder's album promise: one whose folder has listed
// nothing four seconds after the page came up says that the folder has not
// answered yet. On a loaded machine the note may come this much later.
inline constexpr std::chrono::seconds kFolderNoteAfter{4};
inline constexpr std::chrono::seconds kFolderNoteLateness{5};

// A JPEG of `width` x `height` pixels of one colour.
std::string FlatJpeg(const Rgb& colour, albumtesting::JpegForm form = albumtesting::JpegForm::Baseline,
                     int width = 800, int height = 600);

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

CpuSample SampleCpu(pid_t pid, std::chrono::milliseconds span);
// The same over every thread of `processes`.
CpuSample SampleCpu(const std::vector<pid_t>& processes, std::chrono::milliseconds span);

// The process `root` and every process it started, and they started, that
// still runs (a program and its web engine's processes).
std::vector<pid_t> ProcessTree(pid_t root);

// The real program as a new user meets it, with folders of pictures linked
// as folder accounts (two seconds a slide, the display left to sleep), on an
// X server and desktop bus of the test's own, driven from album to album
// through its request channel. A failing test leaves a screenshot of the
// window.
class AlbumProgram : public ProgramFixture {
protected:
    // `rootPrefix` names the temporary root, `screenshot` the failure's
    // screenshot.
    AlbumProgram(const std::string& rootPrefix, std::string screenshot)
        : ProgramFixture(rootPrefix), m_screenshot(std::move(screenshot)) {}
    void TearDown() override;

    // Links `pictures` as the user would; the new account's unique name
    // (the folder site names each account's folder after it), or empty
    // with the failure added to the test's.
    std::string LinkFolder(const std::filesystem::path& pictures);
    // Starts the program on an X server of `options` and waits for its home
    // page.
    void StartAtHome(const PrivateXServer::Options& options = {},
                     const std::vector<std::pair<std::string, std::string>>& environment = {});

    // Opens an account's album as its tile on the home page does.
    void OpenAlbum(const std::string& account);
    void GoHome();

    // The tile file the program made for the photo `name` of `account`
    // (below the user's folders, under the account's name), or empty.
    std::filesystem::path TileFileOf(const std::string& account, const std::string& name) const;
    // What the middle of the program's window shows, if there is a window.
    std::optional<Rgb> MiddleOfWindow() const;
    // Writes what the window shows to `name`.png in the screenshot folder.
    void SaveWindow(const std::string& name) const;
    // Waits until the active page has painted what it holds: a page shown
    // again shows what it painted before it was hidden until it paints anew.
    // (The UI thread waits for the page's frames meanwhile.)
    void LetThePagePaint() const;
    // Whether the active page shows its element `id`.
    bool PageShows(const std::string& id) const;
    // Waits for the active page's note that its folder has not answered yet
    // (its element "silent") and adds a failure unless it came in its time:
    // no sooner than kFolderNoteAfter after `asked` (when the page was asked
    // for), and at most kFolderNoteLateness later than that counted from
    // `up` (when the page was seen up). False when it never came.
    bool ExpectTheFolderNoteInItsTime(std::chrono::steady_clock::time_point asked,
                                      std::chrono::steady_clock::time_point up, const char* page);

    // Shows a page other than the home page and goes home again: the web
    // engine starts the threads it keeps for more than one page.
    void VisitAnotherPage();
    // The program's threads now: each one's id and name.
    std::map<std::string, std::string> Threads() const;
    // The program's threads watched for `span` (every 50 ms): the most it
    // had at once, and those it had all the while (threads that wait
    // without end), with the names of those of them not in `before` and of
    // the threads of `before` gone since, as "id name" items.
    struct ThreadsWatched {
        std::size_t most = 0;
        std::size_t kept = 0;
        std::vector<std::string> added, gone;
        // How many more threads than `before` were kept.
        long Added(const std::map<std::string, std::string>& before) const {
            return long(kept) - long(before.size());
        }
    };
    ThreadsWatched WatchThreads(const std::map<std::string, std::string>& before,
                                std::chrono::milliseconds span) const;

    platform::testing::PrivateDBus m_bus;
    std::unique_ptr<PrivateXServer> m_x;

private:
    std::string m_screenshot;
};

} // namespace shelltest
