#pragma once

#include <string_view>

// The order in which the program starts and ends, written down for the
// people and tests that check it: when the environment variable
// GLIMMERBOX_TRACE_LIFECYCLE names a file, every step of the start-up and
// the shut-down (process-wide objects built and released, the application
// object's steps, each service initialised and terminated) appends one line
// to it. Without the variable nothing is written. The variable is read on
// every call, so a test can set it for a while.
inline constexpr const char* kQXTraceLifecycleVariable = "GLIMMERBOX_TRACE_LIFECYCLE";

// Appends `line` and a line feed to the trace file with one write, so lines
// of several threads or processes never mix. Any thread, also while static
// objects are built or torn down; a file that cannot be written is skipped.
void TraceLifecycle(std::string_view line);
