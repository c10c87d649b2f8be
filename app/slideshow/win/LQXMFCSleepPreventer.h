#pragma once

#include "framework/core/IQXObject.h"

#include <gio/gio.h>

#include <memory>

// Keeps the display awake (no dimming, blanking or screen saver) for as long
// as it lives, by asking the desktop, in this order:
//   1. org.freedesktop.ScreenSaver Inhibit on the session bus; the cookie is
//      handed back with UnInhibit when the object goes;
//   2. the desktop portal's Inhibit with the idle flag; the request is closed
//      when the object goes;
//   3. the X screen-saver extension's suspend, lifted when the object goes.
// It never fakes user input. When nothing answers, it keeps nothing awake.
//
// The desktop is asked without waiting: the UI thread goes on while the
// answers come (the next means is tried when one refuses). An object that
// goes before its answer has come hands back what the answer grants as
// soon as it comes, so every Inhibit still gets its UnInhibit. It uses the
// user's session bus only when one runs; it never starts one. UI thread.
class LQXMFCSleepPreventer final : public IQXObject {
public:
    enum class Means { Nothing, ScreenSaver, Portal, XScreenSaver };

    // `bus`: the session bus to ask (a reference is held while it is in
    // use); the user's session bus when null. `allowX`: whether to fall
    // back to the X extension.
    explicit LQXMFCSleepPreventer(GDBusConnection* bus = nullptr, bool allowX = true);
    ~LQXMFCSleepPreventer() override;
    LQXMFCSleepPreventer(const LQXMFCSleepPreventer&) = delete;
    LQXMFCSleepPreventer& operator=(const LQXMFCSleepPreventer&) = delete;

    // What keeps the display awake; Nothing while the desktop is still
    // being asked.
    Means GetMeans() const;
    // Whether an answer of the desktop is still awaited.
    bool IsAsking() const;

    struct Request; // the asking, shared with the answers still to come

private:
    std::shared_ptr<Request> m_request;
};

// Whether the user's session bus runs, found without starting one: its
// address is in the environment, or its socket is in the runtime folder.
bool HasRunningSessionBus();

// Makes the slideshow's keep-awake requests use LQXMFCSleepPreventer.
void InstallSleepPreventer();
