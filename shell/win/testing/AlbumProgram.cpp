/*
 * Drives the running program by text requests and checks it from outside, through /proc, the files
 * it writes and the pixels of its window. StartAtHome comes before the steps that open albums or
 * go home, since it creates the X server held in m_x and starts the program on it; those steps
 * then send a request and wait for the view to come up. The processor and thread helpers work by
 * comparison: they read a state, let time pass, read again and match threads by id.
 */
#include "shell/win/testing/AlbumProgram.h"

#include "shell/win/testing/LinkedFolder.h"

#include "platform/ChildProcesses.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace shelltest {

namespace fs = std::filesystem;

// The cast cuts towards zero, so 1999.9 ms counts as 1999.
long long Milliseconds(std::chrono::steady_clock::duration span) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

// The encoder is handed three bytes a pixel in the order blue, green, red, not the order of an RGB
// triple. The default 800 x 600 makes a buffer of 1,440,000 bytes.
std::string FlatJpeg(const Rgb& colour, albumtesting::JpegForm form, int width, int height) {
    std::vector<std::uint8_t> bgr;
    bgr.reserve(std::size_t(width) * std::size_t(height) * 3);
    for (int i = 0; i < width * height; ++i)
        bgr.insert(bgr.end(),
                   {std::uint8_t(colour.blue), std::uint8_t(colour.green), std::uint8_t(colour.red)});
    return albumtesting::EncodeTestJpeg(bgr, width, height, form);
}

CpuSample SampleCpu(pid_t pid, std::chrono::milliseconds span) {
    return SampleCpu(std::vector<pid_t>{pid}, span);
}

// The kernel's counters only grow, so a single reading says nothing about the present load; the
// sample is the difference of two readings taken `span` apart. `span` must be longer than zero, as
// it is the divisor.
CpuSample SampleCpu(const std::vector<pid_t>& processes, std::chrono::milliseconds span) {
    struct Times {
        std::string name;
        double ran = 0, waited = 0;
    };
    const auto read = [&] {
        std::map<std::string, Times> threads;
        for (pid_t pid : processes) {
            const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
            std::error_code error;
            // The error code keeps a process that ends during the walk from throwing: its listing
            // just stops and the threads read so far stay in the map.
            for (fs::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
                Times times;
                std::ifstream(it->path() / "comm") >> times.name;
                unsigned long long ran = 0, waited = 0;
                // schedstat counts in nanoseconds, hence the division by 1e9. A thread that is
                // gone before its file is read is left out.
                if (std::ifstream(it->path() / "schedstat") >> ran >> waited)
                    threads[it->path().filename().string()] = {times.name, ran / 1e9, waited / 1e9};
            }
        }
        return threads;
    };
    const auto before = read();
    std::this_thread::sleep_for(span);
    const double seconds = std::chrono::duration<double>(span).count();
    CpuSample sample;
    std::vector<std::pair<double, std::string>> wanted;
    // Only threads found in both readings count; one that started or ended during the span adds
    // nothing.
    for (const auto& [id, times] : read())
        if (const auto was = before.find(id); was != before.end()) {
            // Over a span of 2 s, a thread that ran 0.5 s and waited 0.3 s adds 0.25 to `ran` and
            // 0.40 to `wanted`.
            const double ran = times.ran - was->second.ran, waited = times.waited - was->second.waited;
            sample.ran += ran / seconds;
            sample.wanted += (ran + waited) / seconds;
            wanted.emplace_back((ran + waited) / seconds, id + " " + times.name);
        }
    // Sorting through reverse iterators puts the greediest thread first, so the loop below can
    // stop at the first one under 0.01 cores, or after six.
    std::sort(wanted.rbegin(), wanted.rend());
    std::ostringstream busiest;
    busiest.precision(2);
    for (std::size_t i = 0; i < wanted.size() && i < 6 && wanted[i].first >= 0.01; ++i)
        busiest << " [" << wanted[i].second << " " << wanted[i].first << "]";
    sample.busiest = busiest.str();
    return sample;
}

// The vector is both result and work list: children are appended behind the index and get their
// own turn later. The loop goes by index because push_back may move the elements. `root` is in the
// result even when it has no children.
std::vector<pid_t> ProcessTree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (pid_t child : platform::ChildProcessesOf(tree[i]))
            tree.push_back(child);
    return tree;
}

void AlbumProgram::TearDown() {
    // The picture has to be taken before the base class's TearDown runs. m_x is still null in a
    // test that failed before StartAtHome.
    if (HasFailure() && m_x && m_x->MainWindow()) {
        EXPECT_TRUE(SaveScreenshot(m_x->Grab(m_x->MainWindow()), m_screenshot));
    }
    ProgramFixture::TearDown();
}

// The new account's name is found by comparing the folder names before and after linking.
std::string AlbumProgram::LinkFolder(const fs::path& pictures) {
    const fs::path accounts = m_root.Path() / "data/Vantile/Glimmerbox/settings/accounts/Folder";
    const auto names = [&] {
        std::set<std::string> found;
        std::error_code error;
        // A folder that does not exist yet yields an empty set, which suits the first account.
        for (fs::directory_iterator it(accounts, error), end; !error && it != end; it.increment(error))
            found.insert(it->path().filename().string());
        return found;
    };
    const std::set<std::string> before = names();
    if (LinkFolderAsTheUserWould(m_root.Path(), pictures, 2, false).empty())
        return {};
    std::vector<std::string> added;
    const std::set<std::string> after = names();
    // set_difference needs both ranges sorted, which std::set guarantees.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added.size(), 1u) << "accounts added for " << pictures;
    return added.size() == 1 ? added.front() : std::string();
}

// A failed ASSERT leaves only this function, so the calling test goes on unless it checks for the
// failure itself.
void AlbumProgram::StartAtHome(const PrivateXServer::Options& options,
                               const std::vector<std::pair<std::string, std::string>>& environment) {
    m_x = std::make_unique<PrivateXServer>(options);
    ASSERT_TRUE(m_x->Connection());
    Start(*m_x, m_bus, environment);
    ASSERT_TRUE(WaitForView("Home")) << m_view;
    ASSERT_NE(Pid(), 0);
}

void AlbumProgram::OpenAlbum(const std::string& account) {
    EXPECT_EQ(Ask("run ShowView(PhotoAlbum|Folder|" + account + ")"), "ok 1");
    ASSERT_TRUE(WaitForView("PhotoAlbum(Folder|")) << m_view;
}

void AlbumProgram::GoHome() {
    EXPECT_EQ(Ask("run ReturnRootView"), "ok 1");
    ASSERT_TRUE(WaitForView("Home")) << m_view;
}

// "data" is searched before "cache" and the first match wins. The account's name may stand
// anywhere in the path.
fs::path AlbumProgram::TileFileOf(const std::string& account, const std::string& name) const {
    std::error_code error;
    for (const char* folder : {"data", "cache"})
        for (fs::recursive_directory_iterator it(m_root.Path() / folder, error), end; !error && it != end;
             it.increment(error))
            if (it->path().filename() == name && it->path().string().find(account) != std::string::npos &&
                it->is_regular_file(error))
                return it->path();
    return {};
}

std::optional<Rgb> AlbumProgram::MiddleOfWindow() const {
    const Window window = m_x ? m_x->MainWindow() : 0;
    XWindowAttributes size;
    if (!window || !XGetWindowAttributes(m_x->Connection(), window, &size))
        return std::nullopt;
    return m_x->Pixel(window, size.width / 2, size.height / 2);
}

void AlbumProgram::VisitAnotherPage() {
    EXPECT_EQ(Ask("run ShowView(NewAccount)"), "ok 1");
    ASSERT_TRUE(WaitForView("NewAccount(List)")) << m_view;
    GoHome();
}

std::map<std::string, std::string> AlbumProgram::Threads() const {
    std::map<std::string, std::string> threads;
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(Pid()) + "/task", error), end;
         !error && it != end; it.increment(error)) {
        // Reading with >> stops at white space, so a thread called "pool worker" is kept as
        // "pool".
        std::string name;
        std::ifstream(it->path() / "comm") >> name;
        threads[it->path().filename().string()] = name;
    }
    return threads;
}

AlbumProgram::ThreadsWatched AlbumProgram::WatchThreads(const std::map<std::string, std::string>& before,
                                                        std::chrono::milliseconds span) const {
    ThreadsWatched watched;
    std::map<std::string, std::string> stayed = Threads();
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        const auto now = Threads();
        watched.most = std::max(watched.most, now.size());
        // `stayed` can only shrink: a thread missing from one look is dropped for good, and one
        // that starts during the watch never enters.
        std::erase_if(stayed, [&](const auto& thread) { return !now.count(thread.first); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    watched.kept = stayed.size();
    for (const auto& [id, name] : stayed)
        if (!before.count(id))
            watched.added.push_back(id + " " + name);
    for (const auto& [id, name] : before)
        if (!stayed.count(id))
            watched.gone.push_back(id + " " + name);
    return watched;
}

void AlbumProgram::SaveWindow(const std::string& name) const {
    EXPECT_TRUE(SaveScreenshot(m_x->Grab(m_x->MainWindow()), name));
}

void AlbumProgram::LetThePagePaint() const {
    // No mark is on: the request only waits for the page's next frames.
    EXPECT_EQ(Ask("mark off"), "mark 1");
}

bool AlbumProgram::PageShows(const std::string& id) const {
    // Asked often while the window is watched: without a round trip to the
    // display server, which a loaded machine makes slow, on the UI thread.
    return Ask("shows " + id) == "shows 1";
}

// With `asked` at 0 s and `up` at 1 s, the note must be seen between 3.9 s and 10 s, and the
// search gives up after 40 s. A note outside its time adds a failure but still returns true, as it
// did come.
bool AlbumProgram::ExpectTheFolderNoteInItsTime(std::chrono::steady_clock::time_point asked,
                                                std::chrono::steady_clock::time_point up, const char* page) {
    using namespace std::chrono_literals;
    // Looked for well past its time, so a late note says how late it was.
    const auto lookUntil = up + kFolderNoteAfter + kFolderNoteLateness + 30s;
    while (!PageShows("silent")) {
        if (std::chrono::steady_clock::now() > lookUntil) {
            ADD_FAILURE() << "the " << page << " never said that its folder has not answered yet";
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    const auto seen = std::chrono::steady_clock::now();
    // A timer never fires early; the slack is the clocks' granularity.
    EXPECT_GE(seen - asked, kFolderNoteAfter - 100ms)
        << "the " << page << " said so " << Milliseconds(seen - asked) << " ms after it was asked for";
    EXPECT_LE(seen - up, kFolderNoteAfter + kFolderNoteLateness)
        << "the " << page << " said so " << Milliseconds(seen - up) << " ms after it came up";
    return true;
}

} // namespace shelltest
