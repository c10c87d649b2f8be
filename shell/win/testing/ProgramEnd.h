#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include <gio/gio.h>

// How a test of the real program's end tells an end that got through, an
// end the program's bounded end cut short (QXBoundedEnd.h: the settings
// saved, "end cut short" in the trace, the process gone with _exit and
// status 0) and a program that still runs.
namespace shelltest {

struct ProgramEnd {
    // The process was gone (every thread of it ended) within the patience.
    bool gone = false;
    // It exited by itself, and with this status (-1 when killed).
    bool exited = false;
    int status = -1;
    // The trace says the bounded end cut the orderly end short.
    bool cutShort = false;
    // From the ask to the program's own last step: its process-wide objects
    // released after main (an orderly end), or its _exit (a cut end); to the
    // process being gone when the trace has neither.
    std::chrono::steady_clock::duration ended{};
    // The last lines of the trace, where the end stopped.
    std::string lastSteps;
    // An end cut short: when, and what the UI thread was in, as the trace
    // says ("end cut short after <ms> ms: <where>").
    std::chrono::milliseconds cutAfter{};
    std::string cutWhere;

    // Gone by itself with status 0, orderly or cut short.
    bool EndedWell() const { return gone && exited && status == 0; }
    // Cut short at the end's ceiling (`ceiling` after the signal) with the
    // UI thread still at its orderly end: at work, or waiting for the
    // display server's answer while that server worked. A machine that gives
    // the program little time may end it so; any other cut is a wait that
    // the end should have ended (a dialog, a menu, a worker).
    bool CutAtTheCeiling(std::chrono::milliseconds ceiling) const;
    // Says which end it was, for a failure message.
    std::string Describe() const;
};

// Waits up to `patience` for `program` to be gone, reading its lifecycle
// trace every 5 ms; the times count from `asked`.
ProgramEnd WaitForProgramEnd(GSubprocess* program, const std::filesystem::path& trace,
                             std::chrono::steady_clock::time_point asked, std::chrono::seconds patience);

// The value of `key` in the settings file `file` (Prefs.xml), or empty.
std::wstring SavedPreference(const std::filesystem::path& file, const std::string& key);

// The user's settings file below a new user's root (NewUserEnvironment).
std::filesystem::path SettingsFile(const std::filesystem::path& root);

} // namespace shelltest
