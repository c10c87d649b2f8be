#pragma once

#include "framework/core/IQXObject.h"

#include <gio/gio.h>

#include <cstdint>
#include <string>

// Keeps the display awake (no dimming, blanking or screen saver) for as long
// as it lives, by asking the desktop, in this order:
//   1. org.freedesktop.ScreenSaver Inhibit on the session bus; the cookie is
//      handed back with UnInhibit when the object goes;
//   2. the desktop portal's Inhibit with the idle flag; the request is closed
//      when the object goes;
//   3. the X screen-saver extension's suspend, lifted when the object goes.
// It never fakes user input. When nothing answers, it keeps nothing awake.
// UI thread.
class LQXMFCSleepPreventer final : public IQXObject {
public:
    enum class Means { Nothing, ScreenSaver, Portal, XScreenSaver };

    // `bus`: the session bus to ask (a reference is held while the object
    // lives); the user's session bus when null. `allowX`: whether to fall
    // back to the X extension.
    explicit LQXMFCSleepPreventer(GDBusConnection* bus = nullptr, bool allowX = true);
    ~LQXMFCSleepPreventer() override;
    LQXMFCSleepPreventer(const LQXMFCSleepPreventer&) = delete;
    LQXMFCSleepPreventer& operator=(const LQXMFCSleepPreventer&) = delete;

    Means GetMeans() const { return m_means; }

private:
    bool InhibitScreenSaver();
    bool InhibitThroughPortal();
    bool SuspendXScreenSaver();

    GDBusConnection* m_bus = nullptr;
    Means m_means = Means::Nothing;
    std::uint32_t m_cookie = 0;
    std::string m_portalRequest;
    void* m_xDisplay = nullptr;
};

// Makes the slideshow's keep-awake requests use LQXMFCSleepPreventer.
void InstallSleepPreventer();
