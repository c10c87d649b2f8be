/*
 * Tests the command-line parser with two tables and one direct test. The first table compares the
 * whole flag list made from some arguments, the second the positions at which the pin flag is
 * found. Every test parses into an object of its own, so the program's shared command line stays
 * untouched.
 */
#include "shell/win/ArgCommandLineInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParseCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* what;
    std::vector<std::string> arguments;
    std::vector<CommandLineFlag> flags;
};

class CommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, KeepsEveryFlagWithThePlainArgumentsAfterIt) {
    ArgCommandLineInfo info;
    ParseCommandLine(GetParam().arguments, info);
    EXPECT_EQ(info.GetFlags(), GetParam().flags);
}

// In the row with x, -one, p, q, /two and r, x opens the nameless entry, p and q go to "one", and
// r goes to "two". The last row splits its first argument into two literals because a b directly
// after \xff would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineParse,
    ::testing::Values(ParseCase{"Nothing", {}, {}},
                      ParseCase{"DashFlag", {"-PinToTaskBar"}, {{L"PinToTaskBar", {}}}},
                      ParseCase{"SlashFlag", {"/PinToTaskBar"}, {{L"PinToTaskBar", {}}}},
                      // Only the first character marks a flag: the rest is its name.
                      ParseCase{"DoubleDash", {"--PinToTaskBar"}, {{L"-PinToTaskBar", {}}}},
                      ParseCase{"LoneDash", {"-"}, {{L"", {}}}},
                      ParseCase{"PlainBeforeAnyFlag", {"a", "b"}, {{L"", {L"a", L"b"}}}},
                      ParseCase{"PlainAfterFlagsBelongToTheLast",
                                {"x", "-one", "p", "q", "/two", "r"},
                                {{L"", {L"x"}}, {L"one", {L"p", L"q"}}, {L"two", {L"r"}}}},
                      ParseCase{"SameFlagTwice", {"-f", "1", "-f", "2"}, {{L"f", {L"1"}}, {L"f", {L"2"}}}},
                      ParseCase{"EmptyArgumentIsPlain", {"-f", ""}, {{L"f", {L""}}}},
                      // A leading '/' marks a flag, so a bare path reads as one; the
                      // program acts on no such flag.
                      ParseCase{"AbsolutePathReadsAsFlag", {"/home/me/x.jpg"}, {{L"home/me/x.jpg", {}}}},
                      ParseCase{"Utf8", {"-名前", "写真 1"}, {{L"名前", {L"写真 1"}}}},
                      ParseCase{"BytesThatAreNotUtf8",
                                {"a\xff"
                                 "b",
                                 "\xe3\x81"},
                                {{L"", {L"a\uFFFDb", L"\uFFFD\uFFFD"}}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.what); });

struct FindCase {
    const char* what;
    std::vector<std::string> arguments;
    // Positions count entries in the flag list, not arguments. For x, /PinToTaskBar, y the answer
    // is 1, since x opens the nameless entry 0; for -x, y, /PinToTaskBar it would also be 1, as y
    // adds no entry.
    std::vector<std::size_t> positions;
};

class CommandLineFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(CommandLineFind, FindsThePinFlagByItsExactName) {
    ArgCommandLineInfo info;
    ParseCommandLine(GetParam().arguments, info);
    EXPECT_EQ(info.FindFlag(kPinToTaskBarFlag), GetParam().positions);
    EXPECT_EQ(info.HasFlag(kPinToTaskBarFlag), !GetParam().positions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineFind,
    ::testing::Values(FindCase{"Absent", {"PinToTaskBar", "-Other"}, {}},
                      FindCase{"Dash", {"-PinToTaskBar"}, {0}},
                      FindCase{"SlashWithParametersAfterPlain", {"x", "/PinToTaskBar", "y"}, {1}},
                      FindCase{"OtherCapitals", {"-pintotaskbar", "-PINTOTASKBAR", "/PinToTaskbar"}, {}},
                      FindCase{"Longer", {"-PinToTaskBar2", "-PinToTaskBa"}, {}},
                      FindCase{"Twice", {"-PinToTaskBar", "-x", "/PinToTaskBar"}, {0, 2}}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.what); });

TEST(CommandLineParam, IsLastChangesNothing) {
    ArgCommandLineInfo info;
    // The first argument claims to be the last although two more follow; if the mark ended or
    // closed anything, the entry for f and its parameter would differ below.
    info.ParseParam(L"a", false, true);
    info.ParseParam(L"f", true, false);
    info.ParseParam(L"b", false, true);
    EXPECT_EQ(info.GetFlags(), (std::vector<CommandLineFlag>{{L"", {L"a"}}, {L"f", {L"b"}}}));
}

} // namespace
