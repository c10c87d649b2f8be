/*
 * Sends links and messages to the installed receivers, or to the desktop where a member is empty.
 * The receiver is looked up at each call, and a link that fails to open is reported through
 * ShowMessageOnDesktop, so an installed message receiver sees that too.
 */
#include "app/pages/QXDesktopHandOff.h"

#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXShellOpen.h"
#include "platform/MessageBox.h"

#include <utility>

namespace {

QXDesktopHandOff& Installed() {
    static QXDesktopHandOff handOff;
    return handOff;
}

} // namespace

bool OpenLinkOnDesktop(const std::wstring& url) {
    const auto& open = Installed().openLink;
    if (open ? open(url) : ShellOpen(url))
        return true;
    // Without this the user would see nothing happen at all.
    ShowMessageOnDesktop(GetLocalizedString(L"string.QXDesktopHandOff.000000"));
    return false;
}

void ShowMessageOnDesktop(const std::wstring& text) {
    const auto& show = Installed().showMessage;
    if (show) {
        show(text);
        return;
    }
    // Text that cannot be converted to UTF-8 shows no box.
    std::string utf8;
    if (WideStringToUTF8(text, utf8))
        ShowErrorMessage(utf8);
}

QXDesktopHandOff SetDesktopHandOff(QXDesktopHandOff handOff) {
    return std::exchange(Installed(), std::move(handOff));
}
