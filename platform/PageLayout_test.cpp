#include "platform/FillContainer.h"
#include "platform/MainFrameWindow.h"
#include "platform/PageBox.h"
#include "platform/WebView.h"

#include "platform/testing/WebTesting.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

using namespace std::chrono_literals;

namespace {

GtkAllocation AllocationOf(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return allocation;
}

// Lays the content area out as the frame would for an area of this size.
void LayOut(platform::MainFrameWindow& frame, int width, int height) {
    GtkAllocation area{0, 0, width, height};
    gtk_widget_size_allocate(frame.ContentArea(), &area);
}

bool Inside(const GtkAllocation& inner, const GtkAllocation& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.width >= 0 && inner.height >= 0 &&
           inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
}

class PageLayoutTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        frame = std::make_unique<platform::MainFrameWindow>("test", 640, 480);
        page = std::make_unique<platform::PageBox>();
        content = gtk_drawing_area_new();
        page->SetContent(content);
        ASSERT_TRUE(frame->AddPage(page->Widget()));
        frame->SetActivePage(page->Widget());
        frame->ShowPage(page->Widget());
        frame->Show();
        RunUntil([&] { return gtk_widget_get_mapped(page->Widget()); });
        // Wait for the first size to reach the content.
        RunUntil([&] { return AllocationOf(content).width == AllocationOf(frame->ContentArea()).width; });
    }
    void TearDown() override {
        frame->RemovePage(page->Widget());
        page.reset();
        frame.reset();
        GtkFixture::TearDown();
    }
    std::unique_ptr<platform::MainFrameWindow> frame;
    std::unique_ptr<platform::PageBox> page;
    GtkWidget* content = nullptr;
};

TEST_F(PageLayoutTest, PagesStayInsideTheContentAreaAtEverySizeZeroIncluded) {
    page->SetResizeDelay(0ms);
    const GtkAllocation sizes[] = {{0, 0, 500, 300}, {0, 0, 1, 1},   {0, 0, 0, 0},
                                   {0, 0, 0, 200},   {0, 0, 300, 0}, {0, 0, 800, 600}};
    for (const GtkAllocation& area : sizes) {
        LayOut(*frame, area.width, area.height);
        // GTK gives every widget at least one pixel each way, the content
        // area included; the page must still not reach past it.
        GtkAllocation given = AllocationOf(frame->ContentArea());
        EXPECT_LE(given.width, std::max(1, area.width));
        EXPECT_LE(given.height, std::max(1, area.height));
        GtkAllocation placed = AllocationOf(page->Widget());
        EXPECT_EQ(placed.width, given.width);
        EXPECT_EQ(placed.height, given.height);
        EXPECT_TRUE(Inside(placed, given)) << area.width << "x" << area.height;
        GtkAllocation inner = AllocationOf(content);
        EXPECT_TRUE(Inside(inner, GtkAllocation{0, 0, given.width, given.height}))
            << area.width << "x" << area.height;
    }
}

TEST_F(PageLayoutTest, ABurstOfSizesReachesTheContentOnceAfterTheQuietTime) {
    page->SetResizeDelay(10ms);
    page->ApplyNextSizeAtOnce();
    LayOut(*frame, 400, 300);
    EXPECT_EQ(AllocationOf(content).width, 400) << "the first size after activation waits for nothing";
    EXPECT_EQ(AllocationOf(content).height, 300);

    int applied = page->AppliedSizeCount();
    LayOut(*frame, 420, 310);
    LayOut(*frame, 600, 500);
    LayOut(*frame, 350, 450); // smaller than the applied width: cut to the box
    GtkAllocation waiting = AllocationOf(content);
    EXPECT_EQ(page->AppliedSizeCount(), applied);
    EXPECT_EQ(waiting.width, 350);
    EXPECT_EQ(waiting.height, 300);

    ASSERT_TRUE(RunUntil([&] { return page->AppliedSizeCount() > applied; }));
    RunUntil([&] { return AllocationOf(content).height == 450; });
    EXPECT_EQ(page->AppliedSizeCount(), applied + 1);
    EXPECT_EQ(AllocationOf(content).width, 350);
    EXPECT_EQ(AllocationOf(content).height, 450);
}

// The window itself resized, as the window manager or the user does it: once
// each size has settled, the page's content has it too, without any other
// layout coming after it; a web page's document takes it as its own
// innerWidth and innerHeight.
TEST_F(PageLayoutTest, TheContentFollowsEveryResizeOfTheWindowOnceItSettles) {
    // As a page of the program: made and loaded while hidden, then shown.
    frame->HidePage(page->Widget());
    platform::WebView web;
    page->SetContent(web.Widget());
    web.LoadUri("about:blank");
    ASSERT_TRUE(RunUntil([&] { return web.IsDocumentComplete(); }, 60s));
    frame->ShowPage(page->Widget());
    page->SetResizeDelay(10ms);
    const auto innerSize = [&] {
        return web.RunScript("String(window.innerWidth) + 'x' + String(window.innerHeight)").text;
    };
    const std::pair<int, int> sizes[] = {{900, 650}, {700, 520}, {720, 530}, {1100, 800}};
    for (const auto& [width, height] : sizes) {
        gtk_window_resize(frame->Native(), width, height);
        ASSERT_TRUE(RunUntil([&] { return AllocationOf(frame->ContentArea()).width == width; }, 30s))
            << width << "x" << height << ": the window kept its size";
        const GtkAllocation area = AllocationOf(frame->ContentArea());
        const std::string expected = std::to_string(area.width) + "x" + std::to_string(area.height);
        std::string inner;
        EXPECT_TRUE(RunUntil(
            [&] {
                const GtkAllocation allocated = AllocationOf(web.Widget());
                inner = innerSize();
                return allocated.width == area.width && allocated.height == area.height && inner == expected;
            },
            20s))
            << width << "x" << height << ": the web view is " << AllocationOf(web.Widget()).width << "x"
            << AllocationOf(web.Widget()).height << ", its document " << inner << ", the area " << expected;
    }
    page->SetContent(content);
}

// Content under a shown cover is never asked to draw (a web view asked to
// draw before its web process has painted the page waits for that picture
// on the UI thread, up to half a second): drawn while the cover is only
// made, not while it is shown, and again once it is gone.
TEST_F(PageLayoutTest, ContentUnderAShownCoverIsNotDrawnUntilTheCoverGoes) {
    int contentDraws = 0;
    int boxDraws = 0;
    const auto counter = +[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return FALSE;
    };
    g_signal_connect(content, "draw", G_CALLBACK(counter), &contentDraws);
    g_signal_connect(page->Widget(), "draw", G_CALLBACK(counter), &boxDraws);
    // Draws the box `times` more times; the content's draws in them.
    const auto drawBox = [&](int times) {
        const int before = contentDraws;
        for (int i = 0; i < times; ++i) {
            const int drawn = boxDraws;
            gtk_widget_queue_draw(page->Widget());
            EXPECT_TRUE(RunUntil([&] { return boxDraws > drawn; }, 10s));
        }
        return contentDraws - before;
    };

    page->CreateCover(10, 20, 30);
    EXPECT_FALSE(page->IsCovered());
    EXPECT_GT(drawBox(2), 0) << "a cover that is only made hides nothing";
    page->ShowCover();
    EXPECT_TRUE(page->IsCovered());
    EXPECT_EQ(drawBox(3), 0) << "the content was drawn under its cover";
    page->DestroyCover();
    EXPECT_FALSE(page->IsCovered());
    EXPECT_GT(drawBox(2), 0) << "the content is not drawn once its cover is gone";
}

TEST_F(PageLayoutTest, ActivePageIsTrackedAndClearedWithItsPage) {
    platform::PageBox other;
    ASSERT_TRUE(frame->AddPage(other.Widget()));
    EXPECT_FALSE(frame->AddPage(other.Widget()));
    EXPECT_FALSE(gtk_widget_get_visible(other.Widget())) << "a new page starts hidden";
    frame->SetActivePage(other.Widget());
    frame->ShowPage(other.Widget());
    EXPECT_EQ(frame->ActivePage(), other.Widget());
    frame->HidePage(other.Widget());
    EXPECT_FALSE(gtk_widget_get_visible(other.Widget()));
    frame->RemovePage(other.Widget());
    EXPECT_EQ(frame->ActivePage(), nullptr);
    EXPECT_FALSE(frame->HasPage(other.Widget()));

    // A page whose widget goes while it is still in the frame leaves by itself.
    auto gone = std::make_unique<platform::PageBox>();
    GtkWidget* goneWidget = gone->Widget();
    ASSERT_TRUE(frame->AddPage(goneWidget));
    frame->SetActivePage(goneWidget);
    gone.reset();
    EXPECT_EQ(frame->ActivePage(), nullptr);

    // Content destroyed by its owner leaves its box the same way.
    platform::PageBox box;
    GtkWidget* inner = gtk_drawing_area_new();
    box.SetContent(inner);
    gtk_widget_destroy(inner);
    EXPECT_EQ(box.Content(), nullptr);
    box.SetContent(gtk_drawing_area_new());
    EXPECT_NE(box.Content(), nullptr);
}

TEST(ClampToAreaTest, KeepsRectanglesInside) {
    const GtkAllocation area{10, 20, 100, 50};
    struct Case {
        GtkAllocation in;
        GtkAllocation out;
    } cases[] = {
        {{10, 20, 100, 50}, {10, 20, 100, 50}}, {{0, 0, 500, 500}, {10, 20, 100, 50}},
        {{50, 30, 500, 10}, {50, 30, 60, 10}},  {{200, 200, 5, 5}, {110, 70, 0, 0}},
        {{20, 30, -4, 7}, {20, 30, 0, 7}},
    };
    for (const Case& c : cases) {
        GtkAllocation r = platform::ClampToArea(c.in, area);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
        EXPECT_EQ(r.width, c.out.width);
        EXPECT_EQ(r.height, c.out.height);
    }
}

} // namespace
