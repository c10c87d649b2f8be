// The album page's Reload lists what the album's folder holds now, in the
// real pages: also right after the user came back to the album from a page
// opened over it (the slider, the slideshow), each of which took the album's
// loader of its own. Screenshots go to <build>/screenshots.

#include "app/pages/QXPhotoAlbumView.h"
#include "app/pages/testing/QXPicturesPageFixture.h"

namespace {

using namespace picturestest;

// A small JPEG of one colour (blue-green-red).
std::string Photo(cv::Scalar colour) {
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", cv::Mat(cv::Size(320, 240), CV_8UC3, colour), bytes));
    return {bytes.begin(), bytes.end()};
}

class AlbumReloadPageTest : public PicturesPageTest {
protected:
    // The album page shows `count` tiles, each with its picture.
    bool AlbumShows(std::size_t count) {
        auto album = Active<IQXBrowser>();
        if (!album || !WaitForDocument(*album, L"PhotoAlbum/index.html"))
            return false;
        const std::wstring n = std::to_wstring(count);
        const bool shown =
            WaitForScript(*album,
                          L"document.querySelectorAll('.album-tile').length === " + n +
                              L" && document.querySelectorAll('.album-frame img.shown').length === " + n,
                          60s);
        EXPECT_TRUE(shown) << N(Evaluate(*album, L"document.querySelectorAll('.album-tile').length"))
                           << " tiles";
        return shown;
    }
};

TEST_F(AlbumReloadPageTest, AReloadRightAfterComingBackFromAPageOverTheAlbumListsAPhotoAddedMeanwhile) {
    std::shared_ptr<IQXActionService> actions;
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionRefreshView>()), QXResult::Ok);
    const fs::path root = user.Path() / "Pictures";
    std::size_t count = 3;
    fs::create_directories(root / "Odd");
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_TRUE(albumtesting::WriteBytes(root / "Odd" / ("photo" + std::to_string(i) + ".jpg"),
                                             Photo(cv::Scalar(60 * i, 200, 120))));
    const std::wstring account = pagetest::AddFolderAccount(*photos, root);
    ASSERT_FALSE(account.empty());
    const std::wstring album = JoinActionFields({L"Folder", account, L"/Odd"});

    // The pages a user opens over the album and comes back from, and how each
    // tells that it shows a photo.
    struct Over {
        const char* name;
        std::wstring action;
    };
    const Over overs[] = {
        {"slider", L"ShowView(PhotoSlider|" + album + L"|0)"},
        {"slideshow", L"StartPhotoSlideshow(" + album + L")"},
    };
    for (const Over& over : overs) {
        SCOPED_TRACE(over.name);
        ASSERT_EQ(world->views->ShowView(L"PhotoAlbum", album), QXResult::Ok);
        ASSERT_TRUE(AlbumShows(count));
        ASSERT_EQ(ExecuteAction(over.action.c_str()), QXResult::Ok);
        EXPECT_TRUE(RunUntil(
            [&] {
                auto shown = Active<IQXShowingPhotoItem>();
                bool has = false;
                return shown && !Active<QXPhotoAlbumView>() &&
                       shown->HasShowingPhotoItem(has) == QXResult::Ok && has;
            },
            60s))
            << "the " << over.name << " shows no photo";
        ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
        ASSERT_TRUE(Active<QXPhotoAlbumView>()) << "back on the album page";

        // A photo comes into the folder; the user reloads the album.
        ASSERT_TRUE(albumtesting::WriteBytes(root / "Odd" / ("photo" + std::to_string(count) + ".jpg"),
                                             Photo(cv::Scalar(60 * count, 120, 200))));
        ++count;
        ASSERT_EQ(ExecuteAction(L"RefreshView(Reload)"), QXResult::Ok);
        EXPECT_TRUE(AlbumShows(count)) << "the reloaded album misses the photo added";
        EXPECT_FALSE(SaveScreenshot(std::string("album-reloaded-after-the-") + over.name).empty());
        // The slider opened from it has it too.
        ASSERT_EQ(ExecuteAction((L"ShowView(PhotoSlider|" + album + L"|0)").c_str()), QXResult::Ok);
        auto slider = Active<IQXBrowser>();
        ASSERT_TRUE(slider && Active<IQXPhotoSliderView>());
        EXPECT_TRUE(WaitForScript(*slider, L"document.getElementById('position').textContent === '1 / " +
                                               std::to_wstring(count) + L"'"))
            << N(Evaluate(*slider, L"document.getElementById('position').textContent"));
        slider.reset();
        ASSERT_EQ(world->views->ReturnRootView(), QXResult::Ok);
    }
}

} // namespace
