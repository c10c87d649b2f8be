#pragma once

#include "shell/win/LQXPNGToolbar.h"

#include <gtk/gtk.h>

#include <functional>
#include <vector>

// The kinds of caption buttons, with the icon each is drawn from (below
// "Vantile/frame" in the theme) and what a click does.
enum class CaptionButtonKind : int {
    Minimize = 0,         // FrameMinimizeButton.png: minimises the main window
    Maximize = 1,         // FrameMaximizeButton.png: maximises it
    Restore = 2,          // FrameRestoreButton.png: restores it from maximised
    Close = 3,            // FrameCloseButton.png: closes it
    SetFullScreen = 4,    // FrameSetFullScreenButton.png: the action "SetFullScreen"
    RestoreFullScreen = 5 // FrameRestoreFullScreenButton.png: the same action, which toggles
};

// A row of caption buttons in the top right corner of the navigation bar,
// standing in for the window manager's title bar buttons. There are five
// sets, one per window state (chosen by the navigation bar):
//
//   set 0: neither maximised nor full screen: full screen, minimise, maximise, close
//   set 1: maximised: full screen, minimise, restore, close
//   set 2: full screen: minimise, leave full screen, close
//   set 3: tablet mode outside full screen: full screen, close
//   set 4: tablet mode in full screen: leave full screen, close
//
// It is its own listener; every button is always enabled. UI thread only.
class CaptionToolbar : public LQXPNGToolbar, public LQXPNGToolbarListener {
public:
    static constexpr int kSetCount = 5;

    // `set` is 0 to 4; another number gives a toolbar without buttons.
    explicit CaptionToolbar(int set);

    // The buttons of a set, left to right; empty for a number outside 0 to 4.
    static const std::vector<CaptionButtonKind>& ButtonsOfSet(int set);
    // The icon file of a kind below the theme folder ("Vantile/frame/...").
    static std::wstring IconPath(CaptionButtonKind kind);

    // Makes the toolbar in `parent` with buttons of the theme's caption
    // button size (its touch size with the touch UI on) and one button per
    // kind of the set. False for a null parent or a second call.
    bool Create(GtkWidget* parent);
    int GetSet() const { return m_set; }
    // Buttons of the theme's caption button size as it is now (the touch
    // mode was switched).
    void ApplyThemeSizes();

    // What the buttons of kinds 0 to 3 do to the top-level window the
    // toolbar stands in. Replaceable for tests: a display without a window
    // manager neither minimises nor maximises.
    using WindowCommand = std::function<void(GtkWindow* window, CaptionButtonKind kind)>;
    static void SetWindowCommandForTesting(WindowCommand command);
    // The default: iconify, maximise, unmaximise (and deiconify), or close
    // (as the window manager's close does, through "delete-event").
    static void CarryOutWindowCommand(GtkWindow* window, CaptionButtonKind kind);

    void IsButtonEnabled(std::uint32_t data, bool& enabled) override;
    void OnButtonClicked(std::uint32_t data, const QXRect& rect) override;

private:
    int m_set;
};
