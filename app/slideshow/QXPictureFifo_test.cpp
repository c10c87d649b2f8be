// A FIFO where a photo should be, and a photo swapped with a FIFO while it
// is opened (someone renaming files in a shared folder): every road returns
// and refuses the FIFO. Opening a FIFO for reading waits in the kernel for a
// writer, where no stop of the work reaches, so each road runs on a thread
// of its own beside a watchdog: a road still running after 10 s fails the
// test and is let go by opening the FIFO for writing.

#include "app/album/QXPictureHeader.h"
#include "app/album/testing/QXSlowPictures.h"
#include "app/slideshow/testing/PictureRoads.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/testing/QXTestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using slidetesting::PictureRoad;

constexpr auto kStuck = 10s;

// The roads of a picture file, and two steps of them on their own: the
// header read, and the look for a JPEG's end (which gives whether it found
// the file cut short: neither a FIFO nor a whole photo is).
std::vector<PictureRoad> RoadsAndSteps(const QXTestFolder& folder, const QXSlideScreen& screen) {
    std::vector<PictureRoad> roads = slidetesting::PictureRoads(folder, screen);
    roads.push_back({"header read", [](const LQXPath& source, std::optional<LQXPath>&) {
                         QXPictureHeader header;
                         return ReadPictureHeader(source, header);
                     }});
    roads.push_back({"JPEG end check", [](const LQXPath& source, std::optional<LQXPath>&) {
                         return CheckJpegEnd(source) == QXJpegEnd::CutShort;
                     }});
    return roads;
}

// Opens each FIFO among `paths` for writing and closes it again: an open
// for reading that waits for a writer returns, and its reads find the end.
void OpenFifosForWriting(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))
            continue;
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // ENXIO while no reader
        if (writer >= 0)
            close(writer);
    }
}

// Runs `road` on a thread of its own: true when it returned within kStuck.
// Otherwise `release` is called every 10 ms until it returns, and false.
bool ReturnsInTime(const std::function<void()>& road, const std::function<void()>& release) {
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    std::thread runner([&] {
        road();
        {
            std::lock_guard held(lock);
            finished = true;
        }
        changed.notify_all();
    });
    std::unique_lock held(lock);
    const bool inTime = changed.wait_for(held, kStuck, [&] { return finished; });
    while (!finished) {
        held.unlock();
        release();
        held.lock();
        changed.wait_for(held, 10ms, [&] { return finished; });
    }
    held.unlock();
    runner.join();
    return inTime;
}

// Exchanges two names (a photo and a FIFO) over and over on a thread of its
// own until stopped: either name is always one of the two files.
class NameSwapper {
public:
    NameSwapper(std::string first, std::string second)
        : m_first(std::move(first)), m_second(std::move(second)), m_thread([this] { Run(); }) {}
    ~NameSwapper() { Stop(); }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

    void Stop() {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    std::uint64_t Swaps() const { return m_swaps.load(); }

private:
    void Run() {
        while (!m_stop.load())
            if (renameat2(AT_FDCWD, m_first.c_str(), AT_FDCWD, m_second.c_str(), RENAME_EXCHANGE) == 0)
                m_swaps.fetch_add(1);
    }

    const std::string m_first;
    const std::string m_second;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_swaps{0};
    std::thread m_thread;
};

} // namespace

// A FIFO with no writer, named as a JPEG and as another picture, is refused
// at once on every road: none of them waits for a writer.
TEST(QXPictureFifo, AFifoInPlaceOfAPhotoIsRefusedOnEveryRoad) {
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    for (const char* name : {"photo.jpg", "photo.png"}) {
        const std::string path = folder.Root() + "/" + name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        const LQXPath source = folder.Path(name);
        for (const PictureRoad& road : RoadsAndSteps(folder, screen)) {
            SCOPED_TRACE(std::string(name) + ", " + road.name);
            bool gave = true;
            std::optional<LQXPath> made;
            EXPECT_TRUE(
                ReturnsInTime([&] { gave = road.run(source, made); }, [&] { OpenFifosForWriting({path}); }))
                << "waited for a writer";
            EXPECT_FALSE(gave);
            if (made)
                (void)made->RemoveFile();
        }
    }
}

// A photo and a FIFO exchange their names over and over while each road
// reads the photo's name again and again (up to 100 times, or for 1.5 s):
// whatever a road finds there when it looks and when it opens, it returns.
// A road that looks at the name and then opens the name again may find the
// FIFO at the open, and waits there.
TEST(QXPictureFifo, APhotoSwappedWithAFifoWhileItIsOpenedHoldsNoRoad) {
    constexpr int kRuns = 100;
    constexpr auto kRoadTime = 1500ms;
    QXTestFolder folder;
    QXSlideScreen screen;
    ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, screen));
    const LQXPath source =
        folder.Write("photo.jpg", albumtesting::EncodeTestJpeg(albumtesting::TestPictureBgr(64, 48), 64, 48,
                                                               albumtesting::JpegForm::Baseline));
    const std::string photo = source.GetPath().native();
    const std::string other = folder.Root() + "/other";
    ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
    for (const PictureRoad& road : RoadsAndSteps(folder, screen)) {
        SCOPED_TRACE(road.name);
        NameSwapper swapper(photo, other);
        const auto end = std::chrono::steady_clock::now() + kRoadTime;
        for (int run = 1; run <= kRuns && std::chrono::steady_clock::now() < end; ++run) {
            const bool returned = ReturnsInTime(
                [&] {
                    std::optional<LQXPath> made;
                    (void)road.run(source, made); // a picture or none, as the names fell
                    if (made)
                        (void)made->RemoveFile();
                },
                [&] {
                    swapper.Stop();
                    OpenFifosForWriting({photo, other});
                });
            if (!returned) {
                ADD_FAILURE() << "waited for a writer at run " << run << ", after " << swapper.Swaps()
                              << " swaps";
                break;
            }
        }
    }
}
