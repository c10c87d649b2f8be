/*
 * Checks the toolbar section with real widgets: the size it reports for two buttons across dpi and
 * touch settings, and where those buttons land when the section is larger than they need. Each
 * test starts the toolbar world, registers the one action that both buttons name, creates the
 * section and only then gives it a toolbar model.
 */
#include "shell/win/ApplicationBarChildToolbar.h"

#include "framework/view/QXToolbar.h"
#include "platform/testing/PointerTesting.h"
#include "shell/win/testing/ToolbarTesting.h"

#include <gtest/gtest.h>

namespace {

using namespace toolbartesting;

class ApplicationBarChildToolbarTest : public ToolbarWorld {
protected:
    void RegisterAction() {
        WriteStrip(ThemeFile("Vantile/actions/Default.png"), 32, {kWhite, kRed, kGreen, kBlue});
        ASSERT_EQ(AddAction(std::make_shared<NotingAction>(L"Step", kFrameworkActionOwner)), QXResult::Ok);
    }
    static std::shared_ptr<IQXToolbar> TwoSteps() {
        auto model = std::make_shared<QXToolbar>();
        (void)model->Add(L"Step(1)"); // Ok for any text
        (void)model->Add(L"Step(2)");
        return model;
    }
};

TEST_F(ApplicationBarChildToolbarTest, ItsSizeIsItsSquareButtonsAtTheThemesSize) {
    struct Row {
        float dpi;
        bool touch;
        int button;
    };
    // The sizes are 32, or 48 with touch, scaled by dpi / 96: 32 * 120 / 96 = 40 and 48 * 192 / 96
    // = 96.
    const Row rows[] = {{96.0f, false, 32},  {120.0f, false, 40}, {144.0f, false, 48},
                        {192.0f, false, 64}, {96.0f, true, 48},   {192.0f, true, 96}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dpi << (row.touch ? " touch" : ""));
        m_touch = row.touch;
        Start("", row.dpi);
        RegisterAction();
        EXPECT_EQ(ApplicationBarChildToolbar::ButtonSize(), row.button);
        ApplicationBarChildToolbar section;
        ASSERT_TRUE(section.Create(Container()));
        QXSize size;
        section.GetSize(size);
        EXPECT_EQ(size.width, 0); // no buttons yet
        ASSERT_TRUE(section.GetActionToolbar().SetToolbar(TwoSteps()));
        section.GetSize(size);
        EXPECT_EQ(size.width, 2 * row.button);
        EXPECT_EQ(size.height, row.button);
        // Ends this row's services before the next row starts its own at another dpi.
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    }
}

TEST_F(ApplicationBarChildToolbarTest, TheButtonsStandCentredInTheSection) {
    platform::testing::ParkedPointer parked; // a hovered button would show its hot frame
    Start();
    RegisterAction();
    ApplicationBarChildToolbar section;
    // A refused null parent leaves the section unmade, so the next call still succeeds; the third
    // fails because the widget exists by then.
    EXPECT_FALSE(section.Create(nullptr));
    ASSERT_TRUE(section.Create(Container()));
    EXPECT_FALSE(section.Create(Container()));
    ASSERT_TRUE(section.GetActionToolbar().SetToolbar(TwoSteps()));
    // The bar gives the section more room than its buttons need.
    gtk_widget_set_size_request(section.Widget(), 201, 61);
    ShowWindow();
    // Positions mean nothing until GTK has laid the window out, so wait for the requested width to
    // arrive.
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_width(section.Widget()) == 201; }));
    int x = -1, y = -1;
    ASSERT_TRUE(gtk_widget_translate_coordinates(section.GetActionToolbar().GetWidget(), section.Widget(), 0,
                                                 0, &x, &y));
    // Two 32 pixel buttons take 64 of 201, leaving 137, halved to 68 by integer division; the
    // height gives 29 / 2 = 14.
    EXPECT_EQ(x, (201 - 64) / 2);
    EXPECT_EQ(y, (61 - 32) / 2);
    EXPECT_TRUE(ShowsColour(section.GetActionToolbar().GetWidget(), 16, 16, kWhite));
}

} // namespace
