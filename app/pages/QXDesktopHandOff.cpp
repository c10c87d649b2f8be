#include "app/pages/QXDesktopHandOff.h"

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
    return open ? open(url) : ShellOpen(url);
}

void ShowMessageOnDesktop(const std::wstring& text) {
    const auto& show = Installed().showMessage;
    if (show) {
        show(text);
        return;
    }
    std::string utf8;
    if (WideStringToUTF8(text, utf8))
        ShowErrorMessage(utf8);
}

QXDesktopHandOff SetDesktopHandOff(QXDesktopHandOff handOff) {
    return std::exchange(Installed(), std::move(handOff));
}
