// What the album's passes ask of the file system for each photo. A kept
// tile (made before, from the photo as it is) costs a look at the photo and
// at its tile's attribute, whatever the program has learnt since it started:
// at most four file calls a photo, with what the page then asks of the tile
// (its size, its turn) on the UI thread. The slider's pictures' pass opens
// each photo at most once, its date read through the same descriptor, and
// reads nothing of a photo it has learnt already.

#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoFileLooks.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/QXPictureFacts.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXExifFileBuilder.h"
#include "app/album/testing/QXFolderListing.h"
#include "app/album/testing/QXShownPictures.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/album/testing/QXTracedCalls.h"
#include "framework/core/QXLocalDisk.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A JPEG as a camera writes it: its date taken and its turn in an EXIF
// segment before the picture.
std::string CameraJpeg(int width, int height, int orientation, const std::string& taken) {
    QXExifFileBuilder exif(false);
    exif.ifd0 = {QXExifFileBuilder::Short(0x0112, static_cast<std::uint16_t>(orientation))};
    exif.exif = {QXExifFileBuilder::Ascii(0x9003, taken)};
    return exif.Into(albumtesting::ShownKindJpeg(albumtesting::ShownKind::Ordinary, width, height));
}

// What the album page shows of a photo's tile, as it asks on the UI thread
// when the tile's report comes: the tile's file, size and turn.
class TileNotingHandler : public QXRecordingHandler {
public:
    explicit TileNotingHandler(const QXPhotoItemList& items) : m_items(items) {}
    QXResult OnItemPreviewLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
        Note(index);
        return QXRecordingHandler::OnItemPreviewLoaded(index, loader);
    }
    QXResult OnItemThumbnailLoaded(int index, std::shared_ptr<IQXPhotoAlbumLoader> loader) override {
        Note(index);
        return QXRecordingHandler::OnItemThumbnailLoaded(index, loader);
    }
    std::map<int, std::string> shown;

private:
    void Note(int index) {
        EXPECT_TRUE(IsUiThread());
        IQXPhotoItem& item = *m_items.at(static_cast<std::size_t>(index));
        bool cached = false;
        LQXPath path;
        int width = 0, height = 0, turn = 0;
        (void)item.IsThumbnailCached(cached);       // always Ok
        (void)item.GetThumbnailPath(path);          // checked in the text
        (void)item.GetThumbnailSize(width, height); // 0 x 0 when unknown
        (void)item.GetOrientation(turn);            // always Ok
        shown[index] = (cached ? "" : "not cached ") + fs::path(path.GetPath()).filename().string() + " " +
                       std::to_string(width) + "x" + std::to_string(height) + " turn " + std::to_string(turn);
    }
    const QXPhotoItemList& m_items;
};

class PhotoFileCallsTest : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        SetUiThreadToCurrent();
        RegisterAlbumServices(m_threads);
        (void)m_account->SetData(L"RootFolder", ToWide(Root())); // always Ok
        fs::create_directories(Root());
    }
    void TearDown() override {
        m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; });
        QXAlbumServicesTest::TearDown();
        ForgetUiThread();
    }
    std::string Root() const { return m_folder.Root() + "/root"; }

    // Photo objects of the account's files, as at a next start: listed by
    // the folder's loader, or made alone (a page that made them so).
    QXPhotoItemList Photos(bool listed) {
        QXPhotoItemList items;
        if (listed) {
            EXPECT_EQ(ListFolderOnAWorker(m_account, items), QXResult::Ok);
            return items;
        }
        for (const auto& entry : fs::directory_iterator(Root())) {
            auto item = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(entry.path().string())));
            (void)item->SetAccount(m_account); // always Ok
            items.push_back(item);
        }
        return items;
    }

    // Runs one batch over the photos to its end: their tiles (as the album
    // page asks) or their pictures (as the slider asks).
    void RunBatch(const QXPhotoItemList& items, bool pictures,
                  const std::shared_ptr<QXRecordingHandler>& handler) {
        auto batch = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
        std::set<unsigned> requested;
        for (unsigned i = 0; i < items.size(); ++i) {
            if (pictures)
                (void)batch->AddItemContentRequest(i, items[i], true, requested); // always Ok
            else
                (void)batch->AddItemThumbnailRequest(i, items[i]); // likewise
        }
        ASSERT_EQ(batch->Start(), QXResult::Ok);
        ASSERT_TRUE(m_callbacks->PumpUntil([&] {
            const auto calls = handler->Calls();
            return !calls.empty() && calls.back() == L"Finished";
        }));
    }

    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    std::shared_ptr<QXPhotoAlbumLoader> m_loader =
        std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
};

// How the album is shown again.
struct KeptCase {
    const char* name;
    bool listed;     // its photos listed by the folder's loader, or made alone
    bool afterStart; // what the program learnt of the photos forgotten, as at a next start
};

void PrintTo(const KeptCase& c, std::ostream* out) {
    *out << c.name;
}

class KeptTileCalls : public PhotoFileCallsTest, public ::testing::WithParamInterface<KeptCase> {};

// Photos whose tiles were made when the album was first shown; shown again
// with new photo objects, each photo's tile is taken as it is at the same
// size and turn, and costs at most four file calls (on the photo, its tile
// and the folders they lie in) in all: the batch's passes and what the page
// asks.
TEST_P(KeptTileCalls, AtMostFourFileCallsAPhoto) {
    const KeptCase& c = GetParam();
    constexpr int kPhotos = 12;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string name = "p" + std::to_string(10 + i);
        if (i % 4 == 3)
            ASSERT_TRUE(albumtesting::WritePicture(Root() + "/" + name + ".png", 200 + i, 150));
        else
            ASSERT_TRUE(
                albumtesting::WriteBytes(Root() + "/" + name + ".jpg",
                                         CameraJpeg(400 + 8 * i, 300, i % 2 == 0 ? 6 : 1,
                                                    "2024:05:0" + std::to_string(1 + i % 9) + " 10:00:00")));
    }
    const QXPhotoItemList first = Photos(c.listed);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kPhotos));
    auto made = std::make_shared<TileNotingHandler>(first);
    RunBatch(first, false, made);
    ASSERT_EQ(made->shown.size(), static_cast<std::size_t>(kPhotos)) << "every photo got its tile";

    if (c.afterStart)
        ForgetPictureFacts();
    const QXPhotoItemList again = Photos(c.listed);
    auto kept = std::make_shared<TileNotingHandler>(again);
    std::vector<std::string> lines;
    {
        albumtesting::QXTracedCalls traced(m_folder.Root() + "/trace");
        if (!traced.Failed().empty())
            GTEST_SKIP() << "the file calls cannot be counted here: " << traced.Failed();
        RunBatch(again, false, kept);
        lines = traced.Stop();
    }
    if (std::getenv("DUMP_CALLS"))
        for (const auto& line : lines)
            if (line.find(m_folder.Root()) != std::string::npos)
                std::cerr << line << "\n";
    // Shown as when they were made, each tile taken as it was.
    std::map<std::string, std::string> before, after;
    for (const auto& [index, text] : made->shown)
        before[text.substr(0, text.find(' '))] = text;
    for (const auto& [index, text] : kept->shown)
        after[text.substr(0, text.find(' '))] = text;
    EXPECT_EQ(after, before);

    std::map<std::string, int> calls = albumtesting::QXTracedCalls::CallsBelow(lines, Root());
    for (const auto& [call, count] : albumtesting::QXTracedCalls::CallsBelow(lines, PhotosFolder()))
        calls[call] += count;
    EXPECT_LE(albumtesting::QXTracedCalls::Total(calls), 4 * kPhotos)
        << "file calls of " << kPhotos << " kept photos: " << ::testing::PrintToString(calls);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Album, KeptTileCalls, ::testing::Values(
    KeptCase{"ShownAgain", false, false},
    KeptCase{"ShownAgainListed", true, false},
    KeptCase{"AfterAStart", false, true},
    KeptCase{"AfterAStartListed", true, true}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });
// clang-format on

// A folder listed by date with nothing learnt of its photos (a first
// opening after a start): each photo's path is looked at once by the
// listing, and its date read through one open: a look at the opened file's
// status, one read, its close. Five file calls a photo, nothing more. On a
// local disk, whose reads answer, the listing's worker reads them itself
// (the first photo it comes to, at least: a read slowed by a busy machine
// hands the rest to the readers); where reads may wait, none of them (the
// photo readers read them, a thread besides the listing's).
TEST_F(PhotoFileCallsTest, ADateListingReadsEachPhotoThroughOneOpen) {
    ASSERT_NO_FATAL_FAILURE(RegisterPreferenceService());
    ASSERT_EQ(m_preferences->SetInteger(L"glimmerBox.qxPhotoAlbum.sort.kind", 2), QXResult::Ok); // date taken
    bool local = false;
    std::thread([&] { local = LiesOnLocalDisk(Root()); }).join();
    if (!local)
        GTEST_SKIP() << "the test's folder is on no local disk here: " << Root();
    constexpr int kPhotos = 6;
    for (int i = 0; i < kPhotos; ++i)
        ASSERT_TRUE(albumtesting::WriteBytes(
            Root() + "/p" + std::to_string(i) + ".jpg",
            CameraJpeg(64, 48, 1 + i, "2024:05:0" + std::to_string(1 + i) + " 10:00:00")));
    struct Case {
        const char* name;
        bool readsMayWait;
    };
    for (const Case& c : {Case{"a local disk", false}, Case{"reads that may wait", true}}) {
        SCOPED_TRACE(c.name);
        ForgetPictureFacts();
        if (c.readsMayWait) // the readers' own look, as on any other file system
            SetPhotoFileReadingForTests(
                [](const LQXPath& file, bool readExif) { return LookAtFileForTests(file, readExif); });
        QXPhotoItemList items;
        std::vector<std::string> lines;
        albumtesting::QXTracedCalls traced(m_folder.Root() + "/trace-" + std::to_string(c.readsMayWait));
        if (!traced.Failed().empty())
            GTEST_SKIP() << "the file calls cannot be counted here: " << traced.Failed();
        ASSERT_EQ(ListFolderOnAWorker(m_account, items), QXResult::Ok);
        lines = traced.Stop();
        SetPhotoFileReadingForTests({});
        ASSERT_EQ(items.size(), static_cast<std::size_t>(kPhotos));
        for (const auto& item : items) {
            QXDateTime taken;
            EXPECT_EQ(item->GetTakenTime(taken), QXResult::Ok);
        }
        int readByTheListing = 0; // its one thread's calls name the photo
        for (int i = 0; i < kPhotos; ++i) {
            const std::string name = Root() + "/p" + std::to_string(i) + ".jpg";
            std::map<std::string, int> calls = albumtesting::QXTracedCalls::CallsBelow(lines, name);
            // A look at an opened file's status is fstat where ThreadSanitizer
            // asks it, newfstatat where the C library does.
            if (const auto fstat = calls.find("fstat"); fstat != calls.end()) {
                calls["newfstatat"] += fstat->second;
                calls.erase(fstat);
            }
            EXPECT_EQ(calls, (std::map<std::string, int>{
                                 {"close", 1}, {"newfstatat", 2}, {"openat", 1}, {"pread64", 1}}))
                << name;
            readByTheListing += traced.ThreadsCallingBelow(name) == 1 ? 1 : 0;
        }
        if (c.readsMayWait)
            EXPECT_EQ(readByTheListing, 0) << "read on the listing's worker where reads may wait";
        else
            EXPECT_GE(readByTheListing, 1) << "every photo on a local disk was handed to the readers";
    }
}

// A photo's tile follows the photo when it is written over with another
// picture (another size, another turn, its time put back): at the album's
// next showing (the same photo objects) the tile is made again, and the
// page shows it at its own size and turn; at the openings after a start
// the new tile is taken as it is, as its notes tell it.
TEST_F(PhotoFileCallsTest, AKeptTilesNotesFollowItsPhoto) {
    const std::string photo = Root() + "/p.jpg";
    ASSERT_TRUE(albumtesting::WriteBytes(photo, CameraJpeg(400, 300, 1, "2024:05:01 10:00:00")));
    struct stat before {};
    ASSERT_EQ(::stat(photo.c_str(), &before), 0);
    const QXPhotoItemList listed = Photos(true);
    const auto shown = [&](const QXPhotoItemList& items) {
        auto handler = std::make_shared<TileNotingHandler>(items);
        RunBatch(items, false, handler);
        return handler->shown;
    };
    EXPECT_EQ(shown(listed), (std::map<int, std::string>{{0, "p.jpg 300x225 turn 1"}}));

    ASSERT_TRUE(albumtesting::WriteBytes(photo, CameraJpeg(240, 320, 6, "2024:05:01 10:00:00")));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    for (const char* opening : {"shown again", "after a start", "after another start"}) {
        SCOPED_TRACE(opening);
        const bool again = std::string(opening) == "shown again";
        if (!again)
            ForgetPictureFacts();
        EXPECT_EQ(shown(again ? listed : Photos(true)),
                  (std::map<int, std::string>{{0, "p.jpg 224x299 turn 6"}}));
    }
}

// A look at a photo's file hands the file it opened to the asker that reads
// on through it, and to no one else, whoever joined the look: one road
// reads through a descriptor at a time.
TEST_F(PhotoFileCallsTest, ALooksOpenedFileGoesToOneAskerAlone) {
    const std::string photo = Root() + "/p.jpg";
    ASSERT_TRUE(albumtesting::WriteBytes(photo, CameraJpeg(64, 48, 1, "2024:05:01 10:00:00")));
    struct stat status {};
    ASSERT_EQ(::stat(photo.c_str(), &status), 0);
    struct Case {
        const char* name;
        bool firstKeeps, secondKeeps;
        int files; // answers that hold the file
    };
    for (const Case& c : {Case{"none keeps it", false, false, 0}, Case{"the first keeps it", true, false, 1},
                          Case{"both would", true, true, 1}}) {
        SCOPED_TRACE(c.name);
        std::mutex lock;
        std::vector<std::shared_ptr<const QXReadOnlyFile>> files;
        const auto answer = [&](const QXPhotoLook& look) {
            std::lock_guard guard(lock);
            if (look.file)
                files.push_back(look.file);
        };
        QXPhotoLookWait wait;
        wait.Ask(LQXPath(ToWide(photo)), status.st_dev, true, answer, c.firstKeeps);
        wait.Ask(LQXPath(ToWide(photo)), status.st_dev, true, answer, c.secondKeeps);
        ASSERT_EQ(wait.Wait(), 0u);
        std::lock_guard guard(lock);
        ASSERT_EQ(static_cast<int>(files.size()), c.files);
        for (const auto& file : files) {
            EXPECT_TRUE(file->IsOpen());
            EXPECT_EQ(QXFileIdentity::Of(file->Status()), QXFileIdentity::Of(status));
        }
    }
}

// The opens and reads of each watched file, as inotify tells them.
class FileWatch {
public:
    FileWatch() : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FileWatch() {
        if (m_watch >= 0)
            ::close(m_watch);
    }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool Watch(const std::string& file) {
        const int watched = ::inotify_add_watch(m_watch, file.c_str(), IN_OPEN | IN_ACCESS);
        if (watched < 0)
            return false;
        m_names[watched] = fs::path(file).filename().string();
        return true;
    }
    // "opens/reads" of each file since the last ask (inotify folds reads
    // that follow each other into one event).
    std::map<std::string, std::pair<int, int>> Take() {
        std::map<std::string, std::pair<int, int>> seen;
        for (const auto& [watched, name] : m_names)
            seen[name] = {0, 0};
        alignas(inotify_event) char events[4096];
        for (ssize_t read; (read = ::read(m_watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < read;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                auto& counts = seen[m_names[event->wd]];
                counts.first += (event->mask & IN_OPEN) != 0;
                counts.second += (event->mask & IN_ACCESS) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return seen;
    }

private:
    int m_watch;
    std::map<int, std::string> m_names;
};

// The pictures' pass asks a photo's look where its picture is read next. On
// a local disk, whose reads always answer, it is read there and then: the
// ask answers at once with the photo's date, and no reader is waited on. On
// a file system whose reads may wait for good (here the test's own reads
// stand for one) it goes to the photo readers, and the worker goes on.
TEST_F(PhotoFileCallsTest, ThePicturesAskReadsAPhotoWhereItIsAskedOnlyOnALocalDisk) {
    bool local = false;
    std::thread([&] { local = LiesOnLocalDisk(Root()); }).join();
    if (!local)
        GTEST_SKIP() << "the test's folder is on no local disk here: " << Root();
    ASSERT_TRUE(
        albumtesting::WriteBytes(Root() + "/dated.jpg", CameraJpeg(320, 240, 6, "2024:05:01 10:00:00")));
    struct Case {
        const char* name;
        bool readsMayWait;
    };
    for (const Case& c : {Case{"a local disk", false}, Case{"reads that may wait", true}}) {
        SCOPED_TRACE(c.name);
        ForgetPictureFacts(); // its date and turn, as the row before learnt them
        if (c.readsMayWait)
            SetPhotoFileReadingForTests([](const LQXPath&, bool) {
                QXPhotoLook found;
                found.opened = true;
                return found;
            });
        auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(Root() + "/dated.jpg")));
        (void)photo->SetAccount(m_account); // always Ok
        // Held by the answer too: it may come after the row is done.
        struct Answers {
            std::mutex lock;
            std::condition_variable came;
            int count = 0;
        };
        auto answers = std::make_shared<Answers>();
        QXResult asked = QXResult::Failed;
        QXFirstLook lookAfterAsk = QXFirstLook::NotAsked;
        QXPhotoLookWait wait;
        std::thread worker([&] { // a worker of the pass, not the UI thread
            asked = photo->AskFirstLook(
                wait,
                [answers] {
                    std::lock_guard held(answers->lock);
                    ++answers->count;
                    answers->came.notify_all();
                },
                true);
            lookAfterAsk = photo->GetFirstLook();
        });
        worker.join();
        std::unique_lock held(answers->lock);
        if (c.readsMayWait) {
            EXPECT_EQ(asked, QXResult::False) << "not handed to the readers";
            EXPECT_TRUE(answers->came.wait_for(held, std::chrono::seconds(30), [&] {
                return answers->count > 0;
            })) << "the readers never answered";
            SetPhotoFileReadingForTests({});
        } else {
            EXPECT_EQ(asked, QXResult::Ok) << "handed to the readers instead of read here";
            EXPECT_EQ(static_cast<int>(lookAfterAsk), static_cast<int>(QXFirstLook::Answered));
            EXPECT_EQ(answers->count, 0) << "an answer came through the readers";
            QXDateTime taken;
            EXPECT_EQ(photo->GetTakenTime(taken), QXResult::Ok);
            EXPECT_EQ(taken, QXDateTime(QXDate(2024, 5, 1), boost::posix_time::hours(10)));
        }
    }
}

// The slider's pictures' pass over photos of every kind, each a new photo
// object: at the first pass (nothing learnt of the photos yet) each is
// opened once, its date and turn read through the descriptor its picture's
// check reads; at a pass after it (the same photos, new objects), nothing
// of them is read again. Either way every photo's report comes with its
// date and its picture looked at.
TEST_F(PhotoFileCallsTest, ThePicturesPassOpensEachPhotoOnceAndReadsNothingItKnows) {
    ASSERT_TRUE(
        albumtesting::WriteBytes(Root() + "/dated.jpg", CameraJpeg(320, 240, 6, "2024:05:01 10:00:00")));
    ASSERT_TRUE(albumtesting::WriteBytes(
        Root() + "/plain.jpg", albumtesting::ShownKindJpeg(albumtesting::ShownKind::Ordinary, 320, 240)));
    ASSERT_TRUE(albumtesting::WritePicture(Root() + "/plain.png", 64, 48));
    ASSERT_TRUE(albumtesting::WriteBytes(
        Root() + "/cut.jpg", albumtesting::ShownKindJpeg(albumtesting::ShownKind::CutShort, 320, 240)));
    FileWatch watch;
    for (const char* name : {"dated.jpg", "plain.jpg", "plain.png", "cut.jpg"})
        ASSERT_TRUE(watch.Watch(Root() + "/" + name)) << name;
    for (const char* pass : {"first", "again"}) {
        SCOPED_TRACE(pass);
        const QXPhotoItemList items = Photos(false);
        RunBatch(items, true, std::make_shared<QXRecordingHandler>());
        for (const auto& [name, counts] : watch.Take()) {
            EXPECT_LE(counts.first, 1) << name << " opened " << counts.first << " times";
            if (std::string(pass) == "again") {
                EXPECT_EQ(counts.second, 0) << name << " read again";
            }
        }
        for (const auto& item : items) {
            std::wstring title;
            QXDateTime taken;
            QXContentCheck check;
            (void)item->GetTitle(title);          // always Ok
            (void)item->GetCheckedContent(check); // likewise
            EXPECT_EQ(item->GetTakenTime(taken), QXResult::Ok) << ToUTF8(title);
            EXPECT_EQ(static_cast<int>(check.state), static_cast<int>(QXContentCheck::State::Ready))
                << ToUTF8(title);
        }
    }
}

} // namespace
