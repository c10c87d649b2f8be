#pragma once

#include "framework/core/LQXPath.h"

#include <string>

// The icon of a toolbar item: the theme file named after its action text,
// looked up under a folder named after the action's owning domain
// ("Vantile" or "Glimmerbox"), first in the text form (the text up to its
// first '|' closed by ')', so "ShowView(PhotoAlbum|a|b)" looks for
// "ShowView(PhotoAlbum).png"), then by the action's name, then
// "<owner>/actions/Default.png".
//
// True with `path` set to the first candidate the theme has, as a path
// relative to the theme folder (the control resolves it again when it draws,
// so a theme change shows without rebuilding the buttons). False when the
// action is not registered or the theme has none of the candidates.
bool GetActionIconPath(const std::wstring& actionText, LQXPath& path);
