#pragma once

#include "framework/core/LQXPath.h"

// The folder under which HTTP clients keep their response bodies: the user's
// temporary folder. False (folder empty) when it cannot be had.
bool GetHttpTemporaryFolder(LQXPath& folder);
