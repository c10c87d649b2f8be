/*
 * Holds one receiver for the whole process and hands it the largest monitor dimension, once at the
 * call and again from GDK's screen signals.
 */
#include "platform/MonitorWatch.h"

#include "platform/Display.h"

#include <gdk/gdk.h>

namespace platform {

namespace {

std::function<void(int)>& Receiver() {
    static std::function<void(int)> receiver;
    return receiver;
}

void Measure() {
    int dimension = LargestMonitorDimension();
    if (dimension > 0 && Receiver())
        Receiver()(dimension);
}

void OnMonitorsChanged(GdkScreen*, gpointer) {
    Measure();
}

} // namespace

void WatchLargestMonitorDimension(std::function<void(int)> report) {
    static bool connected = false;
    Receiver() = std::move(report);
    GdkScreen* screen = gdk_screen_get_default();
    // The handlers are connected once, since they look up the current receiver at each signal;
    // without a screen, a later call tries again.
    if (screen && !connected) {
        g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnMonitorsChanged), nullptr);
        g_signal_connect(screen, "size-changed", G_CALLBACK(OnMonitorsChanged), nullptr);
        connected = true;
    }
    Measure();
}

} // namespace platform
