#pragma once

#include <string>

// The desktop's folder picker (GtkFileChooserNative in folder mode, modal,
// opened over the active main window when there is one), starting in
// `startFolder` when that exists. True with the chosen folder's path (the
// file system's own bytes) when the user confirms an existing folder; false
// when the user cancels or the choice is no existing folder. UI thread only.
bool ChooseExistingFolder(const std::string& startFolder, std::string& chosen);

// The user's pictures folder (XDG_PICTURES_DIR), else the home folder.
std::string GetPicturesFolder();
