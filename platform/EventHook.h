#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace platform {

// Decides for one event of the toolkit whether it is swallowed (true): a
// swallowed event never reaches GTK.
using EventHook = std::function<bool(GdkEvent* event)>;

// The process-wide handler of the toolkit's events. GTK has no per-thread
// hooks; this handler stands in for them: it sees every event that GDK takes
// from the display (and every event put on GDK's queue) on the UI thread,
// before GTK dispatches it, and hands on to GTK each event the hook does not
// swallow. Only one hook is installed at a time. UI thread only.

// Installs `hook`. False (nothing changed) when a hook is installed already
// or `hook` is empty.
bool InstallEventHook(EventHook hook);
// Hands every event straight to GTK again, as before the hook. False when no
// hook was installed.
bool RemoveEventHook();
bool IsEventHookInstalled();

// A key press or release.
bool IsKeyEvent(GdkEventType type);
// An event of the pointer or of a touch: motion, a press, a release, a
// crossing, a scroll.
bool IsPointerEvent(GdkEventType type);

// The main window's message filter, the second stage: it sees each event
// that the hook above hands on (every event when no hook is installed),
// before GTK dispatches it, and swallows it by answering true. One filter at
// a time: setting one replaces the one before; an empty one removes it.
// UI thread only.
void SetPreTranslateFilter(EventHook filter);
bool HasPreTranslateFilter();

} // namespace platform
