#pragma once

#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "platform/testing/WebTesting.h"
#include "shell/win/QXWinMFCHookInputService.h"
#include "shell/win/testing/SyntheticInput.h"

#include <memory>
#include <vector>

namespace shell::testing {

// GTK, an event service and the input-hook service started on it. The hooks
// go at the end of each test, as at the application's end.
class HookedInputFixture : public platform::testing::GtkFixture {
public:
    void SetUp() override {
        GtkFixture::SetUp();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXEventService>(std::make_shared<QXEventService>()),
                  QXResult::Ok);
        hooks = std::make_shared<QXWinMFCHookInputService>();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXWinMFCHookInputService>(hooks), QXResult::Ok);
        ASSERT_EQ(hooks->Initialize(), QXResult::Ok);
    }
    void TearDown() override {
        RunUntilIdle();
        FireEvent<EQXApplication>(
            [](EQXApplication& listener) { return listener.OnApplicationDestroying(); });
        EXPECT_FALSE(AreInputHooksInstalled());
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        hooks.reset();
        GtkFixture::TearDown();
    }

    // `listener` joins (leaves) the list of Listener; the cast picks the
    // list's base in an object that listens to several.
    template <typename Listener, typename Object> void Listen(const std::shared_ptr<Object>& listener) {
        ASSERT_EQ(AddEventListener<Listener>(std::static_pointer_cast<Listener>(listener)), QXResult::Ok);
    }
    template <typename Listener, typename Object> QXResult Unlisten(const std::shared_ptr<Object>& listener) {
        return RemoveEventListener<Listener>(std::static_pointer_cast<Listener>(listener));
    }

    std::shared_ptr<QXWinMFCHookInputService> hooks;
};

// Counts the button presses a widget gets from the toolkit.
inline gboolean CountPress(GtkWidget*, GdkEventButton*, gpointer count) {
    ++*static_cast<int*>(count);
    return FALSE;
}

} // namespace shell::testing
