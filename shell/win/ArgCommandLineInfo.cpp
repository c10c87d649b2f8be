/*
 * Turns program arguments into flags with the plain arguments that follow them. ParseCommandLine
 * sorts each argument by its first byte, decodes it to wide text and passes it to ParseParam,
 * which appends to the list. Nothing clears that list, so parsing twice into one object adds up.
 */
#include "shell/win/ArgCommandLineInfo.h"

#include "framework/core/QXUtf.h"

#include <memory>

namespace {

// UTF-8 to wide, each byte that starts no well-formed sequence read as
// U+FFFD, so no argument is cut short.
std::wstring DecodeArgument(const std::string& bytes) {
    std::wstring text;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const char* source = bytes.data() + at;
        const char* const end = bytes.data() + bytes.size();
        // An argument that needs more than 256 units takes several rounds, each starting where the
        // last one left `source`.
        char16_t units[256];
        char16_t* target = units;
        const QXUtfResult result = ConvertUTF8ToUTF16(source, end, target, units + 256);
        std::wstring part;
        UTF16ToWideString(units, static_cast<std::size_t>(target - units), part);
        text += part;
        at = static_cast<std::size_t>(source - bytes.data());
        // Skipping one byte after a failure guarantees progress: the cut-off sequence e3 81 fails
        // twice and gives two U+FFFD.
        if (result == QXUtfResult::SourceIllegal || result == QXUtfResult::SourceExhausted) {
            text.push_back(L'\uFFFD');
            ++at;
        }
    }
    return text;
}

} // namespace

void ArgCommandLineInfo::ParseParam(const std::wstring& param, bool isFlag, bool /*isLast*/) {
    if (isFlag) {
        m_flags.push_back(CommandLineFlag{param, {}});
        return;
    }
    // The nameless entry also keeps back() below from being called on an empty list.
    if (m_flags.empty())
        m_flags.push_back(CommandLineFlag{});
    m_flags.back().parameters.push_back(param);
}

std::vector<std::size_t> ArgCommandLineInfo::FindFlag(std::wstring_view name) const {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < m_flags.size(); ++i)
        if (m_flags[i].name == name)
            positions.push_back(i);
    return positions;
}

void ParseCommandLine(const std::vector<std::string>& arguments, ArgCommandLineInfo& info) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Both markers are single ASCII bytes, so removing one before decoding cannot split a
        // UTF-8 character.
        const bool isFlag = !argument.empty() && (argument[0] == '-' || argument[0] == '/');
        info.ParseParam(DecodeArgument(isFlag ? argument.substr(1) : argument), isFlag,
                        i + 1 == arguments.size());
    }
}

namespace {

// Made at static start-up, before the program's main code runs, and
// released at exit.
const std::unique_ptr<ArgCommandLineInfo> g_commandLineInfo = std::make_unique<ArgCommandLineInfo>();

} // namespace

ArgCommandLineInfo& GetCommandLineInfo() {
    return *g_commandLineInfo;
}
