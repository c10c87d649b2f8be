#pragma once

// The real pages of a linked folder, opened through the application's own
// view builders and actions: the album, the slider and the slideshow, with
// screenshots in <build>/screenshots.

#include "app/pages/QXApplicationActions.h"
#include "app/pages/QXViewBuilders.h"
#include "app/pages/testing/PageTesting.h"
#include "app/pages/testing/QXBaseView.h"

#include "app/accounts/QXPhotoService.h"
#include "app/album/IQXPhotoAlbumLoader.h"
#include "app/album/IQXPhotoSliderView.h"
#include "app/album/IQXShowingPhotoItem.h"
#include "app/album/testing/QXAlbumTestFiles.h"
#include "app/album/testing/QXMemoryPeak.h"
#include "app/album/testing/QXPictureBombs.h"
#include "app/album/testing/QXShownPictures.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "app/slideshow/QXPhotoSlideshowView.h"
#include "app/slideshow/QXPlatformCanvasView.h"
#include "app/slideshow/win/QXWinMFCCanvasView.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/QXUtf.h"
#include "framework/view/QXBrowserLinks.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"
#include "platform/testing/WebTesting.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace picturestest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string N(const std::wstring& text) {
    return ToUTF8(text);
}

// The mean colour (blue-green-red) of `area` of the screenshot.
inline cv::Scalar MeanColour(const cv::Mat& shot, const cv::Rect& area) {
    return cv::mean(shot(area & cv::Rect(0, 0, shot.cols, shot.rows)));
}

inline bool NearColour(const cv::Scalar& seen, const cv::Scalar& wanted) {
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(seen[channel] - wanted[channel]) > 16)
            return false;
    return true;
}

class PicturesPageTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        photos = StartPhotoService();
        auto threads = std::make_shared<QXThreadService>();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXThreadService>(threads), QXResult::Ok);
        ASSERT_EQ(threads->Initialize(), QXResult::Ok);
        auto transitions = std::make_shared<QXPhotoSlideshowTransitionService>();
        auto filters = std::make_shared<QXPhotoSlideshowFilterService>();
        ASSERT_EQ(transitions->Initialize(), QXResult::Ok);
        ASSERT_EQ(filters->Initialize(), QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXPhotoSlideshowTransitionService>(transitions),
                  QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXPhotoSlideshowFilterService>(filters), QXResult::Ok);
        InstallWinMFCCanvasView(frame);
        for (const auto& builder : MakeGlimmerboxViewBuilders())
            ASSERT_EQ(world->views->RegisterViewBuilder(builder), QXResult::Ok);
        // A page below the album, as the home page is below it in the program.
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<QXBaseViewBuilder>()), QXResult::Ok);
        ASSERT_EQ(world->views->ShowView(L"Base", L""), QXResult::Ok);
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionShowView>()), QXResult::Ok);
        ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionReplaceActiveView>()), QXResult::Ok);
        ASSERT_EQ(RegisterApplicationActions(), QXResult::Ok);
        ASSERT_EQ(SetPreferenceBoolean(L"glimmerBox.qxPhotoSlideshow.noSleep", false), QXResult::Ok);
        ASSERT_EQ(SetPreferenceInteger(L"glimmerBox.qxPhotoSlideshow.interval", 1), QXResult::Ok);
        ::testing::internal::CaptureStderr();
        m_capturing = true;
    }
    void TearDown() override {
        if (m_capturing)
            (void)::testing::internal::GetCapturedStderr();
        (void)world->views->ReturnRootView(); // the canvas and the loaders go first
        RunUntilIdle();
        SetPlatformCanvasViewMaker({});
        PageFixture::TearDown();
    }

    // What the image library said on stderr since SetUp (no longer captured).
    std::string StopCapturing() {
        m_capturing = false;
        return ::testing::internal::GetCapturedStderr();
    }

    template <class View> std::shared_ptr<View> Active() {
        std::shared_ptr<IQXView> view;
        return world->views->GetActiveView(view) == QXResult::Ok ? std::dynamic_pointer_cast<View>(view)
                                                                 : nullptr;
    }

    // The file name of the photo at `index` of the album, as its loader
    // ordered it.
    std::string FileAt(const std::wstring& account, std::uint32_t index) {
        std::shared_ptr<IQXPhotoAccount> found;
        std::shared_ptr<IQXPhotoAlbumLoader> loader;
        std::shared_ptr<IQXPhotoItem> item;
        std::wstring title;
        EXPECT_EQ(photos->FindAccount(L"Folder", account, found), QXResult::Ok);
        if (!found || found->GetAlbumLoader(L"/Odd", loader) != QXResult::Ok || !loader ||
            loader->GetItem(index, item) != QXResult::Ok || !item || item->GetTitle(title) != QXResult::Ok)
            return {};
        return N(title);
    }

    // The share of the screenshot's pixels in `area` that are not near
    // black.
    static double LitShare(const cv::Mat& shot, const cv::Rect& area) {
        cv::Mat grey;
        cv::cvtColor(shot(area & cv::Rect(0, 0, shot.cols, shot.rows)), grey, cv::COLOR_BGR2GRAY);
        return static_cast<double>(cv::countNonZero(grey > 24)) / static_cast<double>(grey.total());
    }

    // What a test checks beyond the common checks: on the album page once
    // every tile is filled, and on each slide of the slider once it shows
    // (with the photo's file name).
    struct MoreChecks {
        std::function<void(IQXBrowser& album)> album;
        std::function<void(const std::string& file, IQXBrowser& slider)> slide;
    };

    // The album page of the folder, every tile with its picture and its link
    // to the slider on its photo; then the slider, opened by the first
    // tile's link and stepped through every photo: no slide is plain black.
    // Gives the account.
    std::wstring CheckAlbumAndSlider(const fs::path& root, std::size_t count, const std::string& shots,
                                     const MoreChecks& more = {}) {
        const std::wstring account = pagetest::AddFolderAccount(*photos, root);
        EXPECT_FALSE(account.empty());
        EXPECT_EQ(world->views->ShowView(L"PhotoAlbum", JoinActionFields({L"Folder", account, L"/Odd"})),
                  QXResult::Ok);
        auto album = Active<IQXBrowser>();
        EXPECT_TRUE(album);
        if (!album)
            return account;
        EXPECT_TRUE(WaitForDocument(*album, L"PhotoAlbum/index.html"));
        const std::wstring n = std::to_wstring(count);
        EXPECT_TRUE(
            WaitForScript(*album,
                          L"document.querySelectorAll('.album-frame img.shown').length === " + n +
                              L" && [...document.querySelectorAll('a[id^=tile-]')].filter(function(a){"
                              L"return a.href.indexOf('PhotoSlider') >= 0;}).length === " +
                              n,
                          180s))
            << N(Evaluate(*album, L"document.querySelectorAll('img.shown').length")) << " pictures, "
            << N(Evaluate(*album, L"[...document.querySelectorAll('a[id^=tile-]')].map(function(a){"
                                  L"return a.id+'='+a.href;}).join(' ')"));
        // Every picture has come in whole.
        EXPECT_EQ(Evaluate(*album, L"[...document.querySelectorAll('.album-frame img')].every(function(i){"
                                   L"return i.complete && i.naturalWidth > 0;})"),
                  L"true");
        EXPECT_FALSE(SaveScreenshot(shots + "-album").empty());
        if (more.album)
            more.album(*album);
        // Each tile's link opens the slider on its own photo.
        std::wstring first;
        for (std::size_t index = 0; index < count; ++index) {
            const std::wstring link =
                Evaluate(*album, L"document.getElementById('tile-" + std::to_wstring(index) + L"').href");
            std::wstring action;
            EXPECT_TRUE(ParseActionLink(link, action)) << N(link);
            EXPECT_EQ(action, L"ShowView(PhotoSlider|" +
                                  JoinActionFields({L"Folder", account, L"/Odd", std::to_wstring(index)}) +
                                  L")");
            if (index == 0)
                first = action;
        }
        album.reset();
        // The first tile's link, with the slider in the album's place; then
        // step through every photo: none is plain black.
        EXPECT_EQ(first.rfind(L"ShowView(", 0), 0u);
        EXPECT_EQ(ExecuteAction((L"ReplaceActiveView(" + first.substr(9)).c_str()), QXResult::Ok);
        for (std::size_t index = 0; index < count; ++index) {
            SCOPED_TRACE(FileAt(account, static_cast<std::uint32_t>(index)));
            std::shared_ptr<IQXShowingPhotoItem> slider;
            EXPECT_TRUE(RunUntil(
                [&] {
                    slider = Active<IQXShowingPhotoItem>();
                    bool shown = false;
                    std::uint32_t at = 0;
                    return slider && Active<IQXPhotoSliderView>() &&
                           slider->HasShowingPhotoItem(shown) == QXResult::Ok && shown &&
                           slider->GetShowingPhotoItemIndex(at) == QXResult::Ok && at == index;
                },
                60s))
                << "the slider on photo " << index;
            auto page = Active<IQXBrowser>();
            if (!slider || !page)
                break;
            // The front slide's picture has loaded: the photo, its thumbnail
            // or the fallback picture standing in for it.
            EXPECT_TRUE(WaitForScript(
                *page,
                L"(function(){var s=[...document.querySelectorAll('.slide')].find(function(e){"
                L"return e.style.transform==='translateX(0%)';});var i=s&&s.querySelector('img');"
                L"return !!(i&&i.complete&&i.naturalWidth>0);})()",
                60s));
            // The slide's middle, away from the bars and buttons: not plain
            // black (a picture shown at its own size may be as small as the
            // fallback picture). It fades in, and a busy machine may paint it
            // late: read the screen again until it shows.
            double lit = 0;
            (void)RunUntil(
                [&] {
                    const std::string shot = SaveScreenshot(shots + "-slider-" + std::to_string(index));
                    const cv::Mat image = cv::imread(shot, cv::IMREAD_COLOR);
                    lit = image.empty()
                              ? 0.0
                              : LitShare(image, cv::Rect(image.cols / 2 - 48, image.rows / 2 - 48, 96, 96));
                    return lit > 0.02;
                },
                20s);
            EXPECT_GT(lit, 0.02);
            if (more.slide)
                more.slide(FileAt(account, static_cast<std::uint32_t>(index)), *page);
            if (index + 1 < count) {
                EXPECT_EQ(ExecuteAction(L"PhotoSliderNext"), QXResult::Ok);
            }
        }
        return account;
    }

    // Plays the album's slideshow from its first photo until every photo
    // has been seen on the canvas; `check` tells for a photo's file whether
    // the canvas shows it right.
    void CheckSlideshow(const std::wstring& account, std::size_t count, const std::string& shots,
                        const std::function<bool(const std::string& file, const cv::Mat& shot)>& check) {
        EXPECT_EQ(ExecuteAction((L"StartPhotoSlideshow(Folder|" + account + L"|/Odd)").c_str()),
                  QXResult::Ok);
        auto slideshow = Active<QXPhotoSlideshowView>();
        ASSERT_TRUE(slideshow) << "the slideshow is shown";
        std::set<std::uint32_t> seen;
        EXPECT_TRUE(RunUntil(
            [&] {
                std::uint32_t index = 0;
                if (slideshow->GetShowingPhotoItemIndex(index) != QXResult::Ok || seen.count(index))
                    return seen.size() == count;
                const std::string file = FileAt(account, index);
                const std::string shot = SaveScreenshot(shots + "-slideshow-" + std::to_string(index));
                const cv::Mat image = cv::imread(shot, cv::IMREAD_COLOR);
                if (!image.empty() && check(file, image))
                    seen.insert(index);
                return seen.size() == count;
            },
            180s))
            << seen.size() << " of " << count << " photos seen right";
        slideshow.reset();
        EXPECT_EQ(ExecuteAction((L"StopPhotoSlideshow(Folder|" + account + L"|/Odd)").c_str()), QXResult::Ok);
    }

    std::shared_ptr<QXPhotoService> photos;

private:
    bool m_capturing = false;
};

} // namespace picturestest
