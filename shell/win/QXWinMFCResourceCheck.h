#pragma once

#include "framework/core/LQXPath.h"

#include <string>
#include <vector>

// The files and folders of the resource folder without which the program can
// only show a blank window: the four folders and the files that the start
// reads (default settings, string tables, the default theme).
// Sets `missing` to the relative names of those that are not there, in a
// fixed order; true when none is missing.
bool CheckResourceFolder(const LQXPath& folder, std::vector<std::wstring>& missing);
