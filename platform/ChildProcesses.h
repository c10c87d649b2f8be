#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The processes that this process started and that still run, such as the
// web engine's content and network processes; only those whose short name
// (as the system keeps it, 15 characters at most) begins with `namePrefix`
// when one is given.
std::vector<pid_t> ChildProcesses(const std::string& namePrefix = {});
// The same for the process `parent` (a program a test started).
std::vector<pid_t> ChildProcessesOf(pid_t parent, const std::string& namePrefix = {});

// The short name that WebKit's content processes run under.
inline constexpr const char* kWebProcessName = "WebKitWebProces";

} // namespace platform
