#pragma once

#include "framework/core/LQXPath.h"

// The picture that stands in for a photo that cannot be shown (unreadable,
// damaged, or larger than the program decodes): the selected theme's
// "Glimmerbox/Application48.png". False when there is no theme service or
// the theme has no such file. Any thread.
bool FindFallbackPicture(LQXPath& path);
