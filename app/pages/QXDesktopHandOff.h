#pragma once

#include <functional>
#include <string>

// What the pages hand over to the desktop: a photo's web page to open in
// the user's browser, and a message the user must acknowledge. Tests put
// their own receivers in place of the desktop. UI thread only.

struct QXDesktopHandOff {
    // Opens a web address; false when nothing could be opened.
    std::function<bool(const std::wstring& url)> openLink;
    // Shows the text in a modal box with one OK button.
    std::function<void(const std::wstring& text)> showMessage;
};

// Through the installed receiver, by default the desktop's URI launcher
// (ShellOpen). When nothing could open it, the user is told so in a message
// (ShowMessageOnDesktop) and the answer is false.
bool OpenLinkOnDesktop(const std::wstring& url);
// Through the installed receiver, by default a modal message box.
void ShowMessageOnDesktop(const std::wstring& text);

// Installs `handOff` (an empty member means the desktop's own) and returns
// what was installed before.
QXDesktopHandOff SetDesktopHandOff(QXDesktopHandOff handOff);
