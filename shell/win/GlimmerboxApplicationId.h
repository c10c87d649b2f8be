#pragma once

// The program's application id. Its desktop entry is "<id>.desktop", its
// icon in the icon theme is named after it, and its windows' class
// (WM_CLASS) is the id too, which is how a desktop ties a running window to
// its launcher (the entry's StartupWMClass).
inline constexpr const char* kGlimmerboxApplicationId = "com.vantile.Glimmerbox";
