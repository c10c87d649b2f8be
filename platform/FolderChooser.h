#pragma once

#include <string>

// The desktop's folder picker (GTK's file chooser in folder mode, modal,
// opened over the active main window when there is one), starting in
// `startFolder` when that exists. True with the path the user confirmed (the
// file system's own bytes), which may be a typed name of no existing folder:
// the caller checks it, and the picker never makes a folder of it; false
// when the user cancels. UI thread only.
bool ChooseFolderPath(const std::string& startFolder, std::string& chosen);

// The user's pictures folder (XDG_PICTURES_DIR), else the home folder.
std::string GetPicturesFolder();
