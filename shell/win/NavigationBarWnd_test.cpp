/*
 * Checks the heights and the contents of the navigation bar and the toolbar, both built in one
 * simulated world at a chosen dpi. Start makes the world, registers the actions and creates the
 * bars, in that order; the tests then flip the world's full screen flag and run a layout, which is
 * what makes the navigation bar change its caption buttons. Expected heights are written out as
 * pixels for each dpi rather than computed with the program's own scaling.
 */
#include "shell/win/NavigationBarWnd.h"

#include "app/pages/QXAccountActions.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/QXFrameworkActions.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXToolbar.h"
#include "framework/view/QXViewActions.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/ApplicationBarChildToolbar.h"
#include "shell/win/CaptionToolbar.h"
#include "shell/win/CaptionWnd.h"
#include "shell/win/ToolbarWnd.h"
#include "shell/win/testing/BarWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The setup lies in Start and not in SetUp because the dpi is a parameter, and one test builds the
// whole set again for each dpi.
class BarsTest : public platform::testing::GtkFixture {
protected:
    // The bars go before the world they were created in. Resetting an empty pointer does nothing,
    // so a test may have released them already.
    void TearDown() override {
        navigation.reset();
        toolbar.reset();
        world.reset();
        GtkFixture::TearDown();
    }
    void Start(float dpi) {
        world = std::make_unique<shelltest::BarWorld>(dpi);
        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        // Registered before the bars are created, because NavigationBarWnd fills its sections with
        // the texts of these actions during Create.
        for (std::shared_ptr<IQXAction> action : std::initializer_list<std::shared_ptr<IQXAction>>{
                 std::make_shared<QXActionNoAction>(), std::make_shared<QXActionPreviousView>(),
                 std::make_shared<QXActionReturnRootView>(), std::make_shared<QXActionShowSettingView>(),
                 std::make_shared<QXActionSetFullScreen>()})
            ASSERT_EQ(actions->RegisterAction(action), QXResult::Ok);
        navigation = std::make_unique<NavigationBarWnd>();
        toolbar = std::make_unique<ToolbarWnd>();
        ASSERT_TRUE(navigation->Create());
        ASSERT_TRUE(toolbar->Create());
        // Every section shows one button, as a view's empty model does.
        for (int key = 0; key < 3; ++key) {
            auto model = std::make_shared<QXToolbar>();
            (void)model->Add(L"NoAction"); // Ok
            ASSERT_TRUE(Section(*toolbar, key).GetActionToolbar().SetToolbar(model));
        }
    }
    // Returns a reference, so a missing or differently typed child cannot be answered with null;
    // the exception ends the test as a failure instead.
    static ApplicationBarChildToolbar& Section(ApplicationBarWnd& bar, int key) {
        std::shared_ptr<ApplicationBarChildWnd> child;
        EXPECT_TRUE(bar.FindChild(key, child));
        auto section = std::dynamic_pointer_cast<ApplicationBarChildToolbar>(child);
        if (!section)
            throw std::runtime_error("no toolbar section under key " + std::to_string(key));
        return *section;
    }
    // Counts the buttons in the control rather than the entries of the model, so it shows that the
    // model reached the screen control.
    static int Buttons(ApplicationBarWnd& bar, int key) {
        return Section(bar, key).GetActionToolbar().GetToolbarCtrl().GetButtonCount();
    }

    std::unique_ptr<shelltest::BarWorld> world;
    std::unique_ptr<NavigationBarWnd> navigation;
    std::unique_ptr<ToolbarWnd> toolbar;
};

// The toolbar is as tall as its buttons; the navigation bar adds the caption
// buttons above its row; full screen adds the border strip to each.
TEST_F(BarsTest, BarHeightsAtEachDpiWithAndWithoutFullScreen) {
    struct Case {
        float dpi;
        int button, caption, border;
    };
    // The buttons grow in proportion to the dpi: 32 * 120 / 96 is 40 and 32 * 144 / 96 is 48. The
    // border fits one pixel scaled and rounded, 1.25 giving 1 and 1.5 giving 2.
    const Case cases[] = {{96, 32, 32, 1}, {120, 40, 40, 1}, {144, 48, 48, 2}, {192, 64, 64, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dpi " + std::to_string(static_cast<int>(c.dpi)));
        Start(c.dpi);
        // Both states run on the same bars, windowed first, so the second round also covers the
        // change into full screen.
        for (bool fullScreen : {false, true}) {
            SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
            world->client->fullScreen = fullScreen;
            navigation->LayoutChildren(); // selects the caption buttons of the state
            // At 144 dpi in full screen the strip is 2, so the toolbar is 48 + 2 = 50 high and the
            // navigation bar 48 + 48 + 2 = 98.
            const int strip = fullScreen ? c.border : 0;
            EXPECT_EQ(toolbar->GetBarHeight(), c.button + strip);
            EXPECT_EQ(navigation->GetBarHeight(), c.button + c.caption + strip);
        }
        // The loop ends in full screen, so this also shows that the border strip is not counted
        // into the caption's height.
        EXPECT_EQ(navigation->GetCaptionWnd()->GetHeight(), c.button) << "as tall as the left section";
        // Released by hand because Start runs again for the next dpi; assigning over the old world
        // would destroy it while the old bars still exist.
        navigation.reset();
        toolbar.reset();
        world.reset();
    }
}

TEST_F(BarsTest, TheNavigationBarHoldsItsFixedButtonsTheCaptionAndTheCaptionButtonsOfTheState) {
    Start(96);
    EXPECT_EQ(Buttons(*navigation, 0), 1) << "PreviousView";
    EXPECT_EQ(Buttons(*navigation, 2), 2) << "ReturnRootView, ShowSettingView";
    std::shared_ptr<ApplicationBarChildWnd> middle;
    ASSERT_TRUE(navigation->FindChild(1, middle));
    EXPECT_EQ(middle, navigation->GetCaptionWnd());
    EXPECT_EQ(navigation->GetCurrentCaptionSet(), 0);
    world->client->fullScreen = true;
    navigation->LayoutChildren();
    EXPECT_EQ(navigation->GetCurrentCaptionSet(), 2);
    EXPECT_TRUE(gtk_widget_get_visible(navigation->GetCurrentCaptionToolbar()->GetWidget()));
    // Going back to the first state means two rows have been shown by now, so the count below
    // would catch one that was not hidden again.
    world->client->fullScreen = false;
    navigation->LayoutChildren();
    EXPECT_EQ(navigation->GetCurrentCaptionSet(), 0);
    // Only the current row is shown.
    int shown = 0;
    // Visits the direct children, among them the hidden caption rows. The visible flag is a
    // widget's own and adds 1 or 0 whether or not the bar is on screen; a second row left showing
    // would make the sum 5.
    gtk_container_foreach(
        GTK_CONTAINER(navigation->Widget()),
        [](GtkWidget* child, gpointer count) { *static_cast<int*>(count) += gtk_widget_get_visible(child); },
        &shown);
    EXPECT_EQ(shown, 4) << "two sections, the caption and one row of caption buttons";
    // One button each, from the models that Start put into the sections.
    EXPECT_EQ(Buttons(*toolbar, 0), 1);
    EXPECT_EQ(Buttons(*toolbar, 1), 1);
    EXPECT_EQ(Buttons(*toolbar, 2), 1);
}

} // namespace
