#include "shell/win/ApplicationSuspension.h"

#include "app/slideshow/QXPhotoSlideshowView.h"
#include "app/slideshow/testing/FakeAlbumLoader.h"
#include "app/slideshow/testing/LoopViewTesting.h"
#include "app/slideshow/testing/SlideshowFakes.h"
#include "app/slideshow/testing/SlideshowViewStack.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXUiThread.h"
#include "platform/testing/MainLoopFixture.h"
#include "platform/testing/PrivateDBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

using namespace slideshowtest;

namespace {

using platform::testing::PrivateDBus;

// One side of a bus: the connection the watch listens on, the service's
// own connection that owns its name, and two probes on the watched
// connection to know when a signal has arrived: one hears every signal, the
// other only the service's, subscribed as the watch is.
class WatchedBus {
public:
    explicit WatchedBus(const char* service) : watched(bus.Connect()), peer(bus.Connect()) {
        if (!watched || !peer)
            return;
        EXPECT_TRUE(PrivateDBus::Own(peer, service));
        const auto count = [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                              gpointer counter) { ++*static_cast<int*>(counter); };
        m_anyProbe = g_dbus_connection_signal_subscribe(watched, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        G_DBUS_SIGNAL_FLAGS_NONE, count, &m_heard, nullptr);
        m_serviceProbe =
            g_dbus_connection_signal_subscribe(watched, service, nullptr, nullptr, nullptr, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, count, &m_heardFromService, nullptr);
    }
    ~WatchedBus() {
        if (watched) {
            g_dbus_connection_signal_unsubscribe(watched, m_anyProbe);
            g_dbus_connection_signal_unsubscribe(watched, m_serviceProbe);
            g_object_unref(watched);
        }
        if (peer)
            g_object_unref(peer);
    }
    // Once the bus has answered a call, it holds every match rule asked for
    // before it and has told who owns the names subscribed to: no signal
    // sent later can pass them by.
    void Settle() const {
        GVariant* id = g_dbus_connection_call_sync(
            watched, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
            nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_TRUE(id);
        g_variant_unref(id);
        platform::testing::RunUntilIdle();
    }
    // Sends a signal from `from` and waits until the probe subscribed as the
    // watch is (for the service's own connection) or the other one has heard
    // it. The watch's call of the signal comes with the probe's.
    void Emit(GDBusConnection* from, const char* path, const char* interface, const char* member,
              GVariant* parameters) {
        int& heard = from == peer ? m_heardFromService : m_heard;
        const int before = heard;
        ASSERT_TRUE(
            g_dbus_connection_emit_signal(from, nullptr, path, interface, member, parameters, nullptr));
        ASSERT_TRUE(g_dbus_connection_flush_sync(from, nullptr, nullptr));
        ASSERT_TRUE(platform::testing::RunUntil([&] { return heard > before; }, std::chrono::minutes(1)));
        platform::testing::RunUntilIdle();
    }

    PrivateDBus bus;
    GDBusConnection* watched;
    GDBusConnection* peer;

private:
    int m_heard = 0;
    int m_heardFromService = 0;
    guint m_anyProbe = 0;
    guint m_serviceProbe = 0;
};

// Every suspension the application's listeners hear.
class SuspensionRecorder final : public EQXApplication {
public:
    QXResult OnApplicationStarted() override { return QXResult::Ok; }
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool suspended) override {
        heard.push_back(suspended);
        return QXResult::Ok;
    }
    QXResult OnApplicationDestroying() override { return QXResult::Ok; }
    std::vector<bool> heard;
};

// A slideshow shown by a real view service, with its window watched on a
// private session bus (the screen saver) and a private system bus (logind).
class ApplicationSuspensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        SetUiThreadToCurrent();
        auto& manager = GetServiceManager();
        photos = MakeOneAccountPhotoService(loader);
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
        world.transitions->all.push_back(std::make_shared<ScriptedTransition>(L"A", 40, 40));
        world.transitions->current = L"A";
        StackSlideshowViews(views, [this] {
            view = std::make_shared<QXPhotoSlideshowView>(L"Folder", L"me", L"album", 0,
                                                          std::make_shared<SteppingClock>());
            view->SetViewSize(QXSize{8, 6});
            return view;
        });
        ASSERT_EQ(views->ShowView(L"PhotoSlideshow", L""), QXResult::Ok);
        ASSERT_TRUE(view);
        ASSERT_FALSE(view->Loop().IsPaused());

        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_realize(window);
        ASSERT_TRUE(session.watched && system.watched);
        ASSERT_EQ(AddEventListener<EQXApplication>(recorder), QXResult::Ok);
    }
    void TearDown() override {
        watch.reset();
        if (window)
            gtk_widget_destroy(window);
        if (view) {
            EXPECT_EQ(views->ReturnRootView(), QXResult::Ok);
            EXPECT_TRUE(
                world.messages->PumpUntil([&] { return canvas.made && canvas.made->destroyed.load(); }));
        }
        view.reset();
    }
    void Watch() {
        watch = WatchApplicationSuspension(GTK_WINDOW(window), system.watched, session.watched);
        session.Settle();
        system.Settle();
    }
    void ScreenSaver(GDBusConnection* from, bool active) {
        session.Emit(from, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                     g_variant_new("(b)", active));
    }
    void Logind(const char* path, const char* member) {
        system.Emit(system.peer, path, "org.freedesktop.login1.Session", member, nullptr);
    }

    SlideshowWorld world;
    FakePlatformCanvas canvas;
    std::shared_ptr<FakeAlbumLoader> loader = std::make_shared<FakeAlbumLoader>();
    std::shared_ptr<QXOneAccountPhotoService> photos;
    std::shared_ptr<QXViewService> views;
    std::shared_ptr<QXPhotoSlideshowView> view;
    WatchedBus session{"org.freedesktop.ScreenSaver"};
    WatchedBus system{"org.freedesktop.login1"};
    std::shared_ptr<SuspensionRecorder> recorder = std::make_shared<SuspensionRecorder>();
    GtkWidget* window = nullptr;
    std::unique_ptr<platform::SuspendWatch> watch;
};

TEST_F(ApplicationSuspensionTest, LockingTheSessionPausesTheSlideshowAndUnlockingResumesIt) {
    // logind names this session's object after the session id, a leading
    // digit escaped.
    const char* before = std::getenv("XDG_SESSION_ID");
    const std::string saved = before ? before : "";
    setenv("XDG_SESSION_ID", "7", 1);
    Watch();
    if (before)
        setenv("XDG_SESSION_ID", saved.c_str(), 1);
    else
        unsetenv("XDG_SESSION_ID");

    ScreenSaver(session.peer, true);
    EXPECT_TRUE(view->Loop().IsPaused());
    ScreenSaver(session.peer, false);
    EXPECT_FALSE(view->Loop().IsPaused());

    Logind("/org/freedesktop/login1/session/_37", "Lock");
    EXPECT_TRUE(view->Loop().IsPaused());
    Logind("/org/freedesktop/login1/session/_37", "Unlock");
    EXPECT_FALSE(view->Loop().IsPaused());

    // Another session's lock, and a screen saver signal from a connection
    // that does not own the screen saver's name, are not ours to follow: the
    // unlock and the screen saver's own "inactive" after them change nothing.
    const std::vector<bool> heardBefore = recorder->heard;
    Logind("/org/freedesktop/login1/session/c9", "Lock");
    Logind("/org/freedesktop/login1/session/_37", "Unlock");
    GDBusConnection* stranger = session.bus.Connect();
    ASSERT_TRUE(stranger);
    ScreenSaver(stranger, true);
    ScreenSaver(session.peer, false);
    g_object_unref(stranger);
    EXPECT_EQ(recorder->heard, heardBefore);
    EXPECT_FALSE(view->Loop().IsPaused());

    // Unlocking while minimised keeps the slideshow paused until restored.
    ScreenSaver(session.peer, true);
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = GDK_WINDOW_STATE_ICONIFIED;
    gboolean handled = FALSE;
    g_signal_emit_by_name(window, "window-state-event", event, &handled);
    ScreenSaver(session.peer, false);
    EXPECT_TRUE(view->Loop().IsPaused());
    event->window_state.new_window_state = GdkWindowState(0);
    g_signal_emit_by_name(window, "window-state-event", event, &handled);
    gdk_event_free(event);
    EXPECT_FALSE(view->Loop().IsPaused());
    EXPECT_EQ(recorder->heard, (std::vector<bool>{true, false, true, false, true, false}));
}

} // namespace
