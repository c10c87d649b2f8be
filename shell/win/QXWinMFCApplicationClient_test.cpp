#include "shell/win/QXWinMFCApplicationClient.h"

#include "platform/testing/WebTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

class ApplicationClientTest : public platform::testing::GtkFixture {
protected:
    void SetUp() override {
        GtkFixture::SetUp();
        frame = std::make_shared<platform::MainFrameWindow>("client", 640, 480);
    }
    void TearDown() override {
        frame.reset();
        GtkFixture::TearDown();
    }
    std::shared_ptr<platform::MainFrameWindow> frame;
};

// The view size is the area the pages are laid over, not the whole window:
// space the window gives to something else (bars) is no part of a canvas.
TEST_F(ApplicationClientTest, TheViewSizeIsTheContentAreaOnceItHasOne) {
    QXWinMFCApplicationClient client{frame};
    QXSize size{7, 7};
    ASSERT_EQ(client.GetViewSize(size), QXResult::Ok);
    EXPECT_EQ(size.width, 640) << "before the window is shown: its own size";
    EXPECT_EQ(size.height, 480);

    gtk_widget_set_margin_top(frame->ContentArea(), 40);
    gtk_widget_set_margin_bottom(frame->ContentArea(), 30);
    frame->Show();
    ASSERT_TRUE(RunUntil(
        [&] {
            return client.GetViewSize(size) == QXResult::Ok && size.width == 640 && size.height == 480 - 70;
        },
        30s))
        << size.width << " x " << size.height;

    QXDisplayOrientation orientation = QXDisplayOrientation::Portrait;
    ASSERT_EQ(client.GetDisplayOrientation(orientation), QXResult::Ok);
    EXPECT_EQ(orientation, QXDisplayOrientation::Landscape);
    frame->Hide();

    QXWinMFCApplicationClient frameless{nullptr};
    size = QXSize{7, 7};
    EXPECT_EQ(frameless.GetViewSize(size), QXResult::NotAvailable);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
}

} // namespace
