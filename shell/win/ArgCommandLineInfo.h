#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One entry of a parsed command line: a flag and the plain arguments that
// followed it. Plain arguments given before any flag sit under an entry with
// the empty name.
struct CommandLineFlag {
    std::wstring name; // the argument without its leading '-' or '/'
    std::vector<std::wstring> parameters;

    bool operator==(const CommandLineFlag&) const = default;
};

// A command line as flags in command-line order, each with its parameters.
// A flag given twice makes two entries.
class ArgCommandLineInfo {
public:
    // Takes one argument, left to right. `isFlag` when the argument began
    // with '-' or '/', which `param` no longer holds; `isLast` is not used.
    void ParseParam(const std::wstring& param, bool isFlag, bool isLast);

    const std::vector<CommandLineFlag>& GetFlags() const { return m_flags; }
    // The positions of the entries named exactly `name` (capitals count).
    std::vector<std::size_t> FindFlag(std::wstring_view name) const;
    bool HasFlag(std::wstring_view name) const { return !FindFlag(name).empty(); }

private:
    std::vector<CommandLineFlag> m_flags;
};

// Feeds `arguments` (a program's arguments after its name, UTF-8) to `info`
// in turn: one that begins with '-' or '/' is a flag without that first
// character, any other a plain argument. Bytes that are not UTF-8 read as
// U+FFFD.
void ParseCommandLine(const std::vector<std::string>& arguments, ArgCommandLineInfo& info);

// The program's own command line, parsed once at start-up (empty before).
ArgCommandLineInfo& GetCommandLineInfo();

// The one flag the program acts on: pin it to the desktop's launcher and end.
inline constexpr std::wstring_view kPinToTaskBarFlag = L"PinToTaskBar";
