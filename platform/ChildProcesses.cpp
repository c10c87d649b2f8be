/*
 * Lists the children of a process by reading the parent id and short name from each process's stat
 * line under /proc.
 */
#include "platform/ChildProcesses.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace platform {

std::vector<pid_t> ChildProcesses(const std::string& namePrefix) {
    return ChildProcessesOf(getpid(), namePrefix);
}

std::vector<pid_t> ChildProcessesOf(pid_t parent, const std::string& namePrefix) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        size_t open = line.find('(');
        // The last bracket ends the name: in "7 (a) b) S 3" the name is "a) b".
        size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
            continue;
        // In "7 (a) S 3" the bracket is at index 4, so the parent id starts at 8.
        if (static_cast<pid_t>(std::atoi(line.c_str() + close + 4)) != parent)
            continue;
        // The length test stops a long prefix from matching past the closing bracket.
        if (line.compare(open + 1, namePrefix.size(), namePrefix) != 0 ||
            open + 1 + namePrefix.size() > close)
            continue;
        found.push_back(static_cast<pid_t>(std::atoi(line.c_str())));
    }
    return found;
}

} // namespace platform
