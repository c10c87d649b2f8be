#pragma once

#include "shell/win/ApplicationBarChildWnd.h"
#include "shell/win/LQXActionToolbar.h"

#include <gtk/gtk.h>

// A toolbar section of an application bar: an action toolbar of square
// buttons of the theme's toolbar button size (its touch size with the touch
// UI on), centred in the space the bar gives the section. UI thread only.
class ApplicationBarChildToolbar : public ApplicationBarChildWnd {
public:
    // Makes the section's widget in `parent` (a bar's widget) and its action
    // toolbar. False for a null parent, a second call, or when the toolbar
    // cannot be made.
    bool Create(GtkWidget* parent);

    // All buttons side by side (0 x 0 without buttons).
    void GetSize(QXSize& size) override;
    // Buttons of the theme's button size as it is now.
    void ApplyThemeSizes() override;

    LQXActionToolbar& GetActionToolbar() { return m_toolbar; }

    // The theme's toolbar button size in pixels.
    static int ButtonSize();

private:
    LQXActionToolbar m_toolbar;
};
