// A linked folder on a network share (glimmerbox_hung_share answering at
// once, a FUSE file system of the test's own; testing/HungShare.cpp) whose
// album is opened again: a moment later, and after the share was mounted
// again (a reboot, a share plugged in again), which gives the mount another
// device number. Each opening lists the folder and runs the album's batch of
// tiles and pictures as the album page does; at the second, every tile and
// shown picture made at the first is taken as it is, and nothing of the
// photo cache is written again.

#include "app/album/QXContentCheck.h"
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXFolderListing.h"
#include "app/album/testing/QXFolderWatch.h"
#include "app/album/testing/QXShownPictures.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "shell/win/testing/FuseShare.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The files written into a folder (made, or written and closed, or renamed
// into it) while it is watched.
class FolderWrites {
public:
    explicit FolderWrites(const fs::path& folder)
        : m_watch(folder, IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) {}

    bool Watching() const { return m_watch.Watching(); }
    // The names written since the watch began.
    std::set<std::string> Names() {
        m_watch.Take([this](const std::string& name, std::uint32_t) { m_names.insert(name); });
        return m_names;
    }

private:
    QXFolderWatch m_watch;
    std::set<std::string> m_names;
};

// How the album is opened the second time.
enum class Again {
    Opened,  // a moment later
    Mounted, // after the share was unmounted and mounted again
};

void PrintTo(Again again, std::ostream* out) {
    *out << (again == Again::Opened ? "Opened" : "Mounted");
}

class KeptTilesOnAShare : public QXAlbumServicesTest, public ::testing::WithParamInterface<Again> {
protected:
    void SetUp() override {
        SetUiThreadToCurrent();
        RegisterAlbumServices(m_threads);
        ASSERT_NO_FATAL_FAILURE(RegisterPreferenceServices(m_preferences));
        (void)m_account->SetData(L"RootFolder", ToWide(Share().string())); // always Ok
    }
    void TearDown() override {
        m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; });
        m_share.reset();
        m_others.clear();
        EXPECT_FALSE(shelltest::IsMountPoint(Share())) << "the share is still mounted";
        QXAlbumServicesTest::TearDown();
    }

    fs::path Share() const { return fs::path(m_folder.Root()) / "share"; }
    fs::path Source() const { return fs::path(m_folder.Root()) / "source"; }
    // Where the tiles and shown pictures of the share's photos lie.
    fs::path TileFolder() const { return fs::path(PhotosFolder()) / "Folder" / "me"; }

    // Mounts the share of the source's files on `folder`; false when FUSE
    // cannot be had here (the test then skips).
    std::unique_ptr<shelltest::FuseShare> Mount(const fs::path& folder, const std::string& log) {
        fs::create_directories(folder);
        // Each read answered at once, or nearly: the subject is what is
        // written, not how long the share takes.
        return std::make_unique<shelltest::FuseShare>(
            folder, shelltest::FuseShare::Options{m_names, fs::path(m_folder.Root()) / log, 1ms, Source()});
    }

    // The share's device number now.
    dev_t ShareDevice() const {
        struct stat status {};
        EXPECT_EQ(::stat(Share().c_str(), &status), 0);
        return status.st_dev;
    }

    // One opening of the album: the folder listed on a worker, then the
    // page's batch of tiles and pictures for every photo, run to its end.
    // Whether every photo had its tile and its picture then, the cut one
    // from its shown picture.
    ::testing::AssertionResult Open() {
        QXPhotoItemList items;
        if (ListFolderOnAWorker(m_account, items) != QXResult::Ok || items.size() != m_names.size())
            return ::testing::AssertionFailure() << "listed " << items.size() << " photos";
        auto handler = std::make_shared<QXRecordingHandler>();
        auto batch = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
        std::set<unsigned> requested;
        for (unsigned i = 0; i < items.size(); ++i) {
            (void)batch->AddItemThumbnailRequest(i, items[i]); // queuing always answers Ok
            (void)batch->AddItemContentRequest(i, items[i], true, requested);
        }
        if (batch->Start() != QXResult::Ok || !m_callbacks->PumpUntil([&] {
                const auto calls = handler->Calls();
                return !calls.empty() && calls.back() == L"Finished";
            }))
            return ::testing::AssertionFailure() << "the batch did not end";
        const std::vector<std::wstring> reports = handler->Take();
        const std::set<std::wstring> told(reports.begin(), reports.end());
        for (unsigned i = 0; i < items.size(); ++i) {
            std::wstring title;
            QXContentCheck check;
            (void)items[i]->GetTitle(title);          // always Ok
            (void)items[i]->GetCheckedContent(check); // likewise
            const bool cut = title == L"cut.jpg";
            const std::string index = std::to_string(i);
            if (!told.count(L"Preview " + ToWide(index)) || !told.count(L"Content " + ToWide(index)))
                return ::testing::AssertionFailure() << "no tile or no picture for " << ToUTF8(title);
            if (check.state != QXContentCheck::State::Ready ||
                (check.path.GetPath() == TileFolder() / "cut.jpg.shown.jpe") != cut)
                return ::testing::AssertionFailure()
                       << ToUTF8(title) << " shown from " << check.path.GetPath() << " (state "
                       << static_cast<int>(check.state) << ")";
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::string> m_names;
    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXXMLPreferenceService> m_preferences = std::make_shared<QXXMLPreferenceService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"Folder", L"me");
    std::shared_ptr<QXPhotoAlbumLoader> m_loader =
        std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
    std::unique_ptr<shelltest::FuseShare> m_share;
    // Other shares, which hold the device numbers they were given.
    std::vector<std::unique_ptr<shelltest::FuseShare>> m_others;
};

TEST_P(KeptTilesOnAShare, NothingOfThePhotoCacheIsWrittenAgain) {
    // The cameras' sample photos, and a JPEG cut short, which the pages get
    // from its shown picture.
    fs::create_directories(Source());
    for (const auto& photo : albumtesting::JpegFilesIn(albumtesting::ExifSamples("camera"))) {
        fs::copy_file(photo, Source() / photo.filename());
        m_names.push_back(photo.filename().string());
    }
    ASSERT_TRUE(albumtesting::WriteBytes(
        Source() / "cut.jpg", albumtesting::ShownKindJpeg(albumtesting::ShownKind::CutShort, 640, 480)));
    m_names.push_back("cut.jpg");
    m_share = Mount(Share(), "share.log");
    if (!m_share->NoFuse().empty())
        GTEST_SKIP() << "FUSE cannot be had on this machine (the test needs root and /dev/fuse): "
                     << m_share->NoFuse();
    ASSERT_TRUE(m_share->Mounted()) << "the share did not mount: " << m_share->Errors();

    ASSERT_TRUE(Open());
    ASSERT_TRUE(fs::exists(TileFolder() / "cut.jpg.shown.jpe")) << "the cut photo's shown picture was made";
    FolderWrites writes(TileFolder());
    ASSERT_TRUE(writes.Watching());

    if (GetParam() == Again::Opened) {
        // A moment later: past the second in which the first opening looked.
        std::this_thread::sleep_for(1100ms);
    } else {
        const dev_t before = ShareDevice();
        // Mounted again as after a reboot, where another file system may
        // have been given the device number the share had: each other share
        // mounted here takes the lowest number free.
        for (int tries = 0; tries < 8; ++tries) {
            m_share.reset();
            ASSERT_FALSE(shelltest::IsMountPoint(Share()));
            m_others.push_back(Mount(fs::path(m_folder.Root()) / ("other" + std::to_string(tries)),
                                     "other" + std::to_string(tries) + ".log"));
            ASSERT_TRUE(m_others.back()->Mounted()) << m_others.back()->Errors();
            m_share = Mount(Share(), "share" + std::to_string(tries) + ".log");
            ASSERT_TRUE(m_share->Mounted()) << m_share->Errors();
            if (ShareDevice() != before)
                break;
        }
        ASSERT_NE(ShareDevice(), before) << "the share was mounted again under its old device number";
    }

    ASSERT_TRUE(Open());
    const std::set<std::string> written = writes.Names();
    EXPECT_TRUE(written.empty()) << "written again: " << ::testing::PrintToString(written);
}

INSTANTIATE_TEST_SUITE_P(Share, KeptTilesOnAShare, ::testing::Values(Again::Opened, Again::Mounted),
                         [](const ::testing::TestParamInfo<Again>& info) {
                             return std::string(info.param == Again::Opened ? "Opened" : "Mounted");
                         });

} // namespace
