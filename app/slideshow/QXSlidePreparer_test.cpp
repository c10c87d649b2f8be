// The slide preparer's worker gives up the slide it is making when the
// preparer is stopped, so stopping a slideshow never waits for a slow
// picture, and when its slideshow is left, so a slide nobody will see costs
// nothing more: what it hands over is the fallback picture, not the picture
// decoded to its end.

#include "app/slideshow/QXSlidePreparer.h"

#include "app/album/testing/QXSlowPictures.h"
#include "app/slideshow/testing/SlideScreenTesting.h"
#include "framework/core/QXDecodeBudget.h"
#include "framework/core/testing/QXTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

TEST(QXSlidePreparer, StoppedOrLeftWhileItsWorkerDecodesASlowPictureItHandsOverTheFallbackPicture) {
    const std::pair<const char*, std::function<void(QXSlidePreparer&)>> ends[] = {
        {"stopped", [](QXSlidePreparer& preparer) { preparer.Stop(); }},
        // Leave waits for nothing: what was being made is handed over when
        // the worker has given it up.
        {"left", [](QXSlidePreparer& preparer) { preparer.Leave(); }},
    };
    for (const auto& [how, end] : ends) {
        SCOPED_TRACE(how);
        QXTestFolder folder;
        QXSlideJob job;
        ASSERT_TRUE(slidetesting::ScreenWithFallback(folder, job.screen));
        job.slide = 0;
        job.width = 1920;
        job.height = 1080;
        // Thirty bare scans of 6000 x 6000: within every bound, and each scan
        // a walk over every block of the picture.
        job.files.contentPath =
            folder.Write("slow.jpg", albumtesting::ProgressiveBareScans(6000, 6000, 30)).GetPath().wstring();
        ASSERT_EQ(ProcessDecodeBudget().InFlight(), 0u);

        QXSlidePreparer preparer(QXSlidePreparation::OnWorker);
        preparer.Ask(job);
        // The decode is under way once it holds its share of the decode
        // budget: the preparer is stopped or left then, at the start of its
        // scans.
        auto deadline = std::chrono::steady_clock::now() + 120s;
        while (ProcessDecodeBudget().InFlight() == 0 && preparer.IsPending(job) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_GT(ProcessDecodeBudget().InFlight(), 0u) << "the decode was not seen under way";
        end(preparer);

        QXSlideMade made;
        deadline = std::chrono::steady_clock::now() + 120s;
        while (!preparer.Take(job, made) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(made.image) << "nothing handed over";
        EXPECT_EQ(slidetesting::PlacedBox(made.image->m_image), slidetesting::kFallbackBox)
            << "the picture was decoded to its end";
        EXPECT_EQ(ProcessDecodeBudget().InFlight(), 0u);
    }
}
