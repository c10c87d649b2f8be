#pragma once

#include "framework/core/QXResult.h"

// The end of a run, after the main window has been hidden: the application
// listeners hear OnApplicationDestroying while every service still runs (the
// view service hides and deactivates the views above the root then), and the
// lifecycle's destroy step stops and ends the services. Nothing happens when
// the application never started.
QXResult EndApplication();
