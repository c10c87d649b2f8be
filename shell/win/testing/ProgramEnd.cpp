/*
 * Watches a program that was asked to end and records how it went, from two sources: the kernel
 * and GLib for the process itself, and the lifecycle trace file for the steps it reached.
 * WaitForProgramEnd polls both and fills a ProgramEnd, whose methods then judge or describe the
 * outcome. The settings helpers let a test look at what was saved to disk.
 */
#include "shell/win/testing/ProgramEnd.h"

#include "framework/core/LQXPath.h"
#include "framework/core/QXPreferenceFile.h"
#include "shell/win/testing/ProgramTesting.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/wait.h>

namespace shelltest {

namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string Ms(std::chrono::steady_clock::duration span) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) + " ms";
}

constexpr const char* kCutShort = "end cut short after ";

} // namespace

// The cut must come no earlier than the ceiling: with a ceiling of 5000 ms, a cut after 4200 ms
// gives false. The two texts have to match the program's trace word for word.
bool ProgramEnd::CutAtTheCeiling(std::chrono::milliseconds ceiling) const {
    return cutShort && cutAfter >= ceiling &&
           (cutWhere == "the UI thread is at work" ||
            cutWhere == "the UI thread waits for the display server's answer");
}

// `gone` is tested first because `exited` is also false while the program still runs.
std::string ProgramEnd::Describe() const {
    std::string text;
    if (!gone)
        text = "the program still runs (a hang, not a cut end)";
    else if (!exited)
        text = "the program was ended by a signal";
    else
        text = std::string(cutShort ? "the end was cut short" : "the end got through") + ", status " +
               std::to_string(status) + ", after " + Ms(ended);
    return text + "; its last steps:" + lastSteps;
}

ProgramEnd WaitForProgramEnd(GSubprocess* program, const std::filesystem::path& trace,
                             std::chrono::steady_clock::time_point asked, std::chrono::seconds patience) {
    ProgramEnd end;
    const char* id = g_subprocess_get_identifier(program);
    // GLib gives no identifier once it has reaped the process, so pid 0 counts as gone below.
    const pid_t pid = id ? pid_t(std::atoi(id)) : 0;
    bool lastStep = false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const std::vector<std::string> lines = Lines(trace);
        // The time is taken at the first sight of a last step and then kept, so the time the
        // process needs to vanish afterwards is not counted.
        if (!lastStep &&
            (HasLineStarting(lines, "released ") || HasLineStarting(lines, "ended with _exit"))) {
            lastStep = true;
            end.ended = now - asked;
        }
        // The kernel says it exited, whether or not GLib has reaped it yet
        // (WNOWAIT leaves that to GLib; once reaped, waitid fails).
        siginfo_t exited{};
        // The structure is zeroed first because waitid with WNOHANG also succeeds when nothing has
        // ended; si_pid equals pid only if the process has exited.
        const bool gone = pid == 0 || waitid(P_PID, id_t(pid), &exited, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                          exited.si_pid == pid;
        if (gone || now - asked >= patience) {
            end.gone = gone;
            if (gone && !lastStep)
                end.ended = now - asked;
            // GLib reaps it on a thread of its own at once.
            if (gone && WaitFor([&] { return g_subprocess_get_identifier(program) == nullptr; },
                                std::chrono::seconds(60))) {
                // Exit status can be asked for only after GLib has reaped the process, hence the
                // wait above. A process killed by a signal has no exit status and keeps -1.
                end.exited = g_subprocess_get_if_exited(program);
                end.status = end.exited ? g_subprocess_get_exit_status(program) : -1;
            }
            // Read again, since the program may have written lines between the first read and its
            // exit.
            const std::vector<std::string> last = Lines(trace);
            for (const std::string& line : last) {
                if (line.rfind(kCutShort, 0) != 0)
                    continue;
                // "<ms> ms: <where>"
                const std::size_t after = std::strlen(kCutShort);
                // From "end cut short after 5000 ms: the UI thread is at work", atol takes 5000
                // and stops at the space; adding 5 skips " ms: " and leaves the place.
                const std::size_t where = line.find(" ms: ", after);
                end.cutShort = true;
                end.cutAfter = std::chrono::milliseconds(std::atol(line.c_str() + after));
                end.cutWhere = where == std::string::npos ? std::string() : line.substr(where + 5);
            }
            // Of 11 lines it starts at index 3. The size test comes first because the subtraction
            // is unsigned and would wrap for a short trace.
            for (std::size_t i = last.size() > 8 ? last.size() - 8 : 0; i < last.size(); ++i)
                end.lastSteps += "\n  " + last[i];
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// An unreadable file, a missing key and a key saved with an empty value all give an empty string.
// The first entry wins if a key occurs twice.
std::wstring SavedPreference(const std::filesystem::path& file, const std::string& key) {
    std::vector<QXPreferenceFileEntry> entries;
    if (ReadPreferenceFile(LQXPath(file.wstring()), entries, true) != QXPreferenceFileRead::Ok)
        return {};
    for (const auto& entry : entries)
        if (entry.key == std::filesystem::path(key).wstring())
            return entry.value;
    return {};
}

// "data" is the folder that NewUserEnvironment gives the program as XDG_DATA_HOME.
std::filesystem::path SettingsFile(const std::filesystem::path& root) {
    return root / "data/Vantile/Glimmerbox/settings/Prefs.xml";
}

} // namespace shelltest
