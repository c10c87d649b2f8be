#pragma once

#include <string>

// Shows `text` (UTF-8) in a modal message box with the error icon and an OK
// button, titled `title` when one is given, over the active main window when
// there is one, and returns when the user has closed it. UI thread only.
void ShowErrorMessage(const std::string& text, const std::string& title = {});
