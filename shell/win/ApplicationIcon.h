#pragma once

#include "framework/core/LQXPath.h"

#include <string>
#include <vector>

// The program's icon for its windows (the title bar, the task switcher and
// the dock), from the PNG sizes the resource folder keeps below
// icons/hicolor/<n>x<n>/apps/<application id>.png. The installed copy in the
// desktop's icon theme serves launchers; the running program must not depend
// on it being installed.

// The sizes found, smallest first; sizes whose file is missing or unreadable
// are left out.
std::vector<int> LoadableApplicationIconSizes(const LQXPath& resourceFolder,
                                              const std::string& applicationId);

// Makes the icon the default of every window the program opens; false when
// no size could be read (the windows then keep the toolkit's default).
bool SetDefaultWindowIcon(const LQXPath& resourceFolder, const std::string& applicationId);
