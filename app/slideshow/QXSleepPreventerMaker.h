#pragma once

#include "framework/core/IQXObject.h"

#include <functional>
#include <memory>

// The display stays awake (no dimming, blanking or screen saver) for as long
// as an object from MakeSleepPreventer lives. The desktop half installs the
// maker at start; without one nothing is kept awake. UI thread.
using QXSleepPreventerMaker = std::function<std::shared_ptr<IQXObject>()>;

void SetSleepPreventerMaker(QXSleepPreventerMaker maker);
// A new keeper from the installed maker; empty without a maker.
std::shared_ptr<IQXObject> MakeSleepPreventer();
