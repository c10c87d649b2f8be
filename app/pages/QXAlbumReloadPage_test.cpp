// The album page lists what the album's folder holds now, in the real
// pages: at each opening, and at its Reload also right after the user came
// back to the album from a page opened over it (the slider, the slideshow),
// each of which took the album's loader of its own. The pages opened over
// the album show the album's listing, not one of their own. Screenshots go
// to <build>/screenshots.

#include "app/pages/QXPhotoAlbumView.h"
#include "app/pages/testing/QXPicturesPageFixture.h"

#include <sys/stat.h>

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

    // The slider opened from the album on its first photo says it is the
    // first of `count`.
    bool SliderShowsFirstOf(const std::wstring& album, std::size_t count) {
        if (ExecuteAction((L"ShowView(PhotoSlider|" + album + L"|0)").c_str()) != QXResult::Ok)
            return false;
        auto slider = Active<IQXBrowser>();
        if (!slider || !Active<IQXPhotoSliderView>())
            return false;
        const bool shown =
            WaitForScript(*slider, L"document.getElementById('position').textContent === '1 / " +
                                       std::to_wstring(count) + L"'");
        EXPECT_TRUE(shown) << N(Evaluate(*slider, L"document.getElementById('position').textContent"));
        return shown;
    }

    // The number of photos that the account's latest loader of the album
    // holds: the one the page opened last over the album took.
    int LatestListing(const std::wstring& account, const std::wstring& albumId) {
        std::shared_ptr<IQXPhotoAccount> found;
        std::shared_ptr<IQXPhotoAlbumLoader> loader;
        int count = -1;
        if (photos->FindAccount(L"Folder", account, found) != QXResult::Ok || !found ||
            found->GetAlbumLoader(albumId, loader) != QXResult::Ok || !loader)
            return count;
        (void)loader->GetItemCount(count); // always Ok
        return count;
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
        EXPECT_TRUE(SliderShowsFirstOf(album, count));
        ASSERT_EQ(world->views->ReturnRootView(), QXResult::Ok);
    }
}

// A photo that was not in the folder as a picture when the album was listed
// (a named pipe had its name, or it was not there yet) is listed at the
// album's next openings. The slider and the slideshow opened from the album
// show the album's listing (the slider's position is the tile's), not a
// listing of their own with a photo that came after the album listed.
TEST_F(AlbumReloadPageTest, AnAlbumOpenedAgainListsAPhotoThatCameSinceAndThePagesOverItKeepItsListing) {
    struct Case {
        const char* name;
        bool fifoBefore; // a named pipe had the photo's name at the first listing
    };
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root);
    const std::wstring account = pagetest::AddFolderAccount(*photos, root);
    ASSERT_FALSE(account.empty());
    for (const Case& c : {Case{"FifoReplacedByAPhoto", true}, Case{"PhotoAdded", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name;
        fs::create_directories(folder);
        std::size_t listed = 3;
        int written = 0;
        // A photo comes under `name`, written beside it and renamed over it
        // as a copy program does.
        const auto comes = [&](const fs::path& name) {
            const fs::path part = name.string() + ".part";
            ++written;
            return albumtesting::WriteBytes(part, Photo(cv::Scalar(40 * written % 256, 200, 120))) &&
                   (fs::rename(part, name), true);
        };
        for (std::size_t i = 0; i < listed; ++i)
            ASSERT_TRUE(comes(folder / ("photo" + std::to_string(i) + ".jpg")));
        const fs::path late = folder / "photo3.jpg";
        if (c.fifoBefore) {
            ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
        }
        const std::string name = c.name;
        const std::wstring albumId = L"/" + std::wstring(name.begin(), name.end());
        const std::wstring album = JoinActionFields({L"Folder", account, albumId});
        ASSERT_EQ(world->views->ShowView(L"PhotoAlbum", album), QXResult::Ok);
        ASSERT_TRUE(AlbumShows(listed));
        ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);

        ASSERT_TRUE(comes(late));
        ++listed;
        for (int opening = 2; opening <= 3; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening));
            ASSERT_EQ(world->views->ShowView(L"PhotoAlbum", album), QXResult::Ok);
            EXPECT_TRUE(AlbumShows(listed)) << "the album misses the photo that came since it was listed";
            EXPECT_FALSE(
                SaveScreenshot("album-opened-" + std::to_string(opening) + "-times-" + name).empty());

            // One more photo comes while the album is shown: the pages the
            // user opens over the album do not list it.
            ASSERT_TRUE(comes(folder / ("photo" + std::to_string(3 + opening) + ".jpg")));
            EXPECT_TRUE(SliderShowsFirstOf(album, listed)) << "the slider lists the album anew";
            ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
            ASSERT_TRUE(Active<QXPhotoAlbumView>()) << "back on the album page";
            ASSERT_EQ(ExecuteAction((L"StartPhotoSlideshow(" + album + L")").c_str()), QXResult::Ok);
            EXPECT_TRUE(RunUntil(
                [&] {
                    auto shown = Active<IQXShowingPhotoItem>();
                    bool has = false;
                    return shown && Active<QXPhotoSlideshowView>() &&
                           shown->HasShowingPhotoItem(has) == QXResult::Ok && has;
                },
                60s))
                << "the slideshow shows no photo";
            EXPECT_EQ(LatestListing(account, albumId), static_cast<int>(listed))
                << "the slideshow plays a listing of its own";
            ASSERT_EQ(world->views->ReturnRootView(), QXResult::Ok);
            ++listed;
        }
    }
}

} // namespace
