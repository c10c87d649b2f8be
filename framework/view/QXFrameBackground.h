#pragma once

#include <functional>

// The main frame keeps a painted copy of its background (the theme's
// picture or colour) that the frame and its bars copy from. The shell
// installs the function that drops that copy and paints it again; the theme
// service calls RefreshFrameBackground after a change of the theme, the
// colour or the colour depth, before it tells the EQXTheme listeners.
//
// UI thread only. Until a function is installed the refresh does nothing.

// Installs the refresh function; an empty one removes it.
void SetFrameBackgroundRefresh(std::function<void()> refresh);

// Runs the installed function, if any.
void RefreshFrameBackground();
