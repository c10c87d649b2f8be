#pragma once

#include "framework/core/QXResult.h"
#include "platform/PopupMenuTheme.h"

// Reads the menu theme from the theme service (a missing key reads as false,
// 0 or black) and the font family from the desktop's settings, and sets it.
// Ok.
QXResult LoadMenuTheme();
// Installs a theme as LoadMenuTheme would have read it (for code that has no
// theme service, and for tests): stores it and gives program-drawn menus its
// style. UI thread.
void SetMenuTheme(const MenuTheme& theme);
