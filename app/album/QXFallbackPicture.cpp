#include "app/album/QXFallbackPicture.h"

#include "framework/view/IQXThemeService.h"

bool FindFallbackPicture(LQXPath& path) {
    std::shared_ptr<IQXThemeService> themes;
    if (GetThemeService(themes) != QXResult::Ok || !themes)
        return false;
    LQXPath found;
    if (themes->FindThemeFile(LQXPath(L"Glimmerbox/Application48.png"), found) != QXResult::Ok)
        return false;
    path = found;
    return true;
}
