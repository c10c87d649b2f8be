// A local photo's first read (its look: a JPEG's EXIF data, another
// picture's first block) is made once per photo: the tiles made of it again
// and again (the album shown anew after its thumbnails were removed) open it
// only for their own work. The opens of each file are counted by the kernel
// (inotify).
#include "app/album/QXPhotoAlbumContentsLoaderThread.h"
#include "app/album/QXPhotoAlbumLoader.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/album/testing/QXAlbumLoaderFakes.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/album/testing/QXFolderWatch.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The opens of each file of a folder since the watch began (its closes are
// watched too, so no open is folded into another).
class FileOpens {
public:
    explicit FileOpens(const fs::path& folder) : m_watch(folder, IN_OPEN | IN_CLOSE) {}
    bool Watching() const { return m_watch.Watching(); }
    // The opens of `name` since the last Take; the count starts again.
    int Take(const std::string& name) {
        m_watch.Take([this](const std::string& file, std::uint32_t mask) {
            if (mask & IN_OPEN)
                ++m_opens[file];
        });
        return std::exchange(m_opens[name], 0);
    }

private:
    QXFolderWatch m_watch;
    std::map<std::string, int> m_opens;
};

class PhotoLookedAtOnceTest : public QXAlbumServicesTest {
protected:
    void SetUp() override {
        SetUiThreadToCurrent(); // the reports come here, as to the program's UI thread
        RegisterAlbumServices(m_threads);
        (void)m_account->SetData(L"RootFolder", ToWide(Root().string())); // always Ok
        fs::create_directories(Root());
    }
    void TearDown() override {
        m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; });
        ForgetUiThread();
        QXAlbumServicesTest::TearDown();
    }
    fs::path Root() const { return fs::path(m_folder.Root()) / "root"; }

    // One batch of the album's tiles for `photo`, run to its end; whether
    // it reported the photo's tile.
    bool MakeTile(const std::shared_ptr<QXPhotoItemFile>& photo) {
        auto handler = std::make_shared<QXRecordingHandler>();
        auto batch = std::make_shared<QXPhotoAlbumContentsLoaderThread>(m_loader, handler);
        (void)batch->AddItemThumbnailRequest(0, photo); // queuing always answers Ok
        EXPECT_EQ(batch->Start(), QXResult::Ok);
        EXPECT_TRUE(m_callbacks->PumpUntil([this] { return m_threads->GetThreadCount() == 0; }));
        const auto calls = handler->Take();
        return std::find(calls.begin(), calls.end(), L"Preview 0") != calls.end();
    }

    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    std::shared_ptr<QXTestPhotoAccount> m_account = std::make_shared<QXTestPhotoAccount>(L"site", L"me");
    std::shared_ptr<QXPhotoAlbumLoader> m_loader =
        std::make_shared<QXPhotoAlbumLoader>(m_account, L"", nullptr);
};

// The opens a tile costs, whoever opens the photo: its look (the first tile
// only), the making of its thumbnail, and the check of its picture before
// each report (a camera's photo is reported with its EXIF thumbnail first,
// then with its own). A photo looked at again for a tile opens it once more.
TEST_F(PhotoLookedAtOnceTest, ATileMadeAgainOpensThePhotoOnlyForItsOwnWork) {
    struct Photo {
        const char* name;
        std::function<bool(const fs::path&)> write;
        int first; // opens for the first tile at most
        int later; // opens for each later one at most
    };
    const Photo photos[] = {
        {"camera.jpg",
         [](const fs::path& file) {
             return fs::copy_file(albumtesting::ExifSamples("camera") / "Canon_40D.jpg", file);
         },
         4, 3},
        {"plain.jpg", [](const fs::path& file) { return albumtesting::WritePicture(file, 320, 240); }, 3, 2},
        {"drawing.png", [](const fs::path& file) { return albumtesting::WritePicture(file, 320, 240); }, 3,
         2},
    };
    for (const Photo& p : photos) {
        SCOPED_TRACE(p.name);
        const fs::path file = Root() / p.name;
        ASSERT_TRUE(p.write(file));
        FileOpens opens(Root());
        ASSERT_TRUE(opens.Watching());
        auto photo = std::make_shared<QXPhotoItemFile>(LQXPath(ToWide(file.string())));
        (void)photo->SetAccount(m_account); // always Ok
        std::vector<int> perTile;
        for (int tile = 0; tile < 3; ++tile) {
            ASSERT_TRUE(MakeTile(photo)) << "tile " << tile << " was not made";
            perTile.push_back(opens.Take(p.name));
            // The album shown anew after its thumbnails were removed.
            LQXPath thumbnail, preview;
            ASSERT_EQ(photo->GetThumbnailPath(thumbnail), QXResult::Ok);
            ASSERT_TRUE(thumbnail.RemoveFile());
            if (photo->GetPreviewPath(preview) == QXResult::Ok)
                (void)preview.RemoveFile(); // a photo without one has none to remove
        }
        RecordProperty(std::string(p.name) + "_opens", ::testing::PrintToString(perTile));
        EXPECT_LE(perTile[0], p.first) << "opens per tile " << ::testing::PrintToString(perTile);
        EXPECT_LE(*std::max_element(perTile.begin() + 1, perTile.end()), p.later)
            << "the photo was looked at again for a later tile: opens per tile "
            << ::testing::PrintToString(perTile);
    }
}

} // namespace
