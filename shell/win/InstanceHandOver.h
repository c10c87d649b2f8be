#pragma once

#include "platform/ActivationRequest.h"
#include "shell/win/ArgCommandLineInfo.h"

#include <gtk/gtk.h>

#include <string>

// The running program's answer to a later start of it. The later start's
// command line is read with the program's own parser and kept as the latest
// hand-over; nothing in it is acted on: a later start, whatever its flags,
// only brings `window` to the front (with the time of its launch). UI
// thread only.
void TakeInstanceHandOver(GtkWindow* window, const platform::ActivationRequest& handOver);

// How many hand-overs this process took, and the latest one's command line
// as "<count>" and then " name(parameter|parameter)" for each entry.
std::string DescribeInstanceHandOvers();
