#include "framework/core/QXUtf.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

std::wstring Decoded(const std::string& bytes, bool* ok = nullptr) {
    std::wstring out = L"junk";
    bool result = UTF8ToWideString(bytes, out);
    if (ok)
        *ok = result;
    return out;
}

// Runs ConvertUTF8ToUTF16 over `bytes` into a target of `room` units.
struct ToUTF16Run {
    QXUtfResult result;
    size_t consumed;
    std::u16string units;
};
ToUTF16Run RunToUTF16(const std::string& bytes, size_t room) {
    std::vector<char16_t> target(room + 1, u'\xFFFF');
    const char* source = bytes.data();
    char16_t* t = target.data();
    QXUtfResult result = ConvertUTF8ToUTF16(source, bytes.data() + bytes.size(), t, target.data() + room);
    EXPECT_EQ(target[room], u'\xFFFF') << "wrote past the target end";
    return {result, static_cast<size_t>(source - bytes.data()), std::u16string(target.data(), t)};
}

struct ToUTF8Run {
    QXUtfResult result;
    size_t consumed;
    std::string bytes;
};
ToUTF8Run RunToUTF8(const std::u16string& units, size_t room) {
    std::string target(room + 1, '\x55');
    const char16_t* source = units.data();
    char* t = target.data();
    QXUtfResult result = ConvertUTF16ToUTF8(source, units.data() + units.size(), t, target.data() + room);
    EXPECT_EQ(target[room], '\x55') << "wrote past the target end";
    return {result, static_cast<size_t>(source - units.data()), std::string(target.data(), t)};
}

// ---- The UTF-8 decoder stress test -------------------------------------

// The stress test file as shipped here has every ill-formed sequence already
// replaced by U+FFFD, so its lines no longer hold them. Where a line names its
// bytes in hexadecimal ("5.1.1  U+D800 = ed a0 80 = ...") they are rebuilt
// from that text; the sections that describe their bytes only in words are
// rebuilt from the table below, each tied to its numbered line.
struct StressCase {
    std::string section;
    std::string bytes;
    bool wellFormed;
};

std::string StressTestText() {
    std::ifstream in(GLIMMERBOX_TESTDATA_DIR "/utf8/UTF-8-test.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Section number -> the rest of its line.
std::map<std::string, std::string> StressSections(const std::string& text) {
    std::map<std::string, std::string> sections;
    static const std::regex numbered(R"(^(\d+(?:\.\d+)+)\s+(.*)$)");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(line, m, numbered))
            sections.emplace(m[1], m[2]);
        start = end + 1;
    }
    return sections;
}

// The bytes a line names in hexadecimal: its first '='-separated field made
// only of two-digit hex numbers.
std::optional<std::string> HexBytes(const std::string& rest) {
    static const std::regex hex(R"(^\s*([0-9a-f]{2}(?: [0-9a-f]{2})*)\s*$)");
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('=', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string field = rest.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(field, m, hex)) {
            std::string bytes;
            for (size_t i = 0; i < static_cast<size_t>(m[1].length()); i += 3)
                bytes.push_back(static_cast<char>(std::stoi(m[1].str().substr(i, 2), nullptr, 16)));
            return bytes;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// What the stress test says of a section: sections 3 (malformed), 4
// (overlong), 5.1 and 5.2 (surrogates) hold ill-formed sequences, and so does
// a line that names a value past U+10FFFF; the rest is well-formed.
bool StressSectionWellFormed(const std::string& section, const std::string& rest) {
    for (const char* bad : {"3.", "4.", "5.1.", "5.2."})
        if (section.rfind(bad, 0) == 0)
            return false;
    static const std::regex value(R"(U[+-]([0-9A-F]{4,8}))");
    for (std::sregex_iterator it(rest.begin(), rest.end(), value), end; it != end; ++it)
        if (std::stoul((*it)[1], nullptr, 16) > 0x10FFFF)
            return false;
    return true;
}

std::vector<StressCase> StressCases() {
    std::string text = StressTestText();
    EXPECT_FALSE(text.empty()) << "stress test file missing";
    std::map<std::string, std::string> sections = StressSections(text);

    std::vector<StressCase> cases;
    for (const auto& [section, rest] : sections)
        if (std::optional<std::string> bytes = HexBytes(rest))
            cases.push_back({section, *bytes, StressSectionWellFormed(section, rest)});
    for (const char* named :
         {"2.3.1", "2.3.5", "3.5.3", "4.1.5", "4.2.5", "4.3.5", "5.1.7", "5.2.8", "5.3.2"})
        EXPECT_TRUE(
            std::any_of(cases.begin(), cases.end(), [&](const StressCase& c) { return c.section == named; }))
            << named << " not read from the file";

    // Sections whose bytes are described in words.
    const StressCase described[] = {
        {"2.1.1", "\x00"s, true},
        {"2.1.2", "\xC2\x80", true},
        {"2.1.3", "\xE0\xA0\x80", true},
        {"2.1.4", "\xF0\x90\x80\x80", true},
        {"2.1.5", "\xF8\x88\x80\x80\x80", false},
        {"2.1.6", "\xFC\x84\x80\x80\x80\x80", false},
        {"2.2.1", "\x7F", true},
        {"2.2.2", "\xDF\xBF", true},
        {"2.2.3", "\xEF\xBF\xBF", true},
        {"2.2.4", "\xF7\xBF\xBF\xBF", false},
        {"2.2.5", "\xFB\xBF\xBF\xBF\xBF", false},
        {"2.2.6", "\xFD\xBF\xBF\xBF\xBF\xBF", false},
        {"3.1.1", "\x80", false},
        {"3.1.2", "\xBF", false},
        {"3.1.3", "\x80\xBF", false},
        {"3.1.4", "\x80\xBF\x80", false},
        {"3.1.5", "\x80\xBF\x80\xBF", false},
        {"3.1.6", "\x80\xBF\x80\xBF\x80", false},
        {"3.1.7", "\x80\xBF\x80\xBF\x80\xBF", false},
        {"3.1.8", "\x80\xBF\x80\xBF\x80\xBF\x80", false},
        {"3.3.1", "\xC0", false},
        {"3.3.2", "\xE0\x80", false},
        {"3.3.3", "\xF0\x80\x80", false},
        {"3.3.4", "\xF8\x80\x80\x80", false},
        {"3.3.5", "\xFC\x80\x80\x80\x80", false},
        {"3.3.6", "\xDF", false},
        {"3.3.7", "\xEF\xBF", false},
        {"3.3.8", "\xF7\xBF\xBF", false},
        {"3.3.9", "\xFB\xBF\xBF\xBF", false},
        {"3.3.10", "\xFD\xBF\xBF\xBF\xBF", false},
    };
    std::string concatenated; // 3.4: all of 3.3 in a row
    for (const StressCase& c : described) {
        EXPECT_TRUE(sections.count(c.section)) << c.section << " not in the file";
        cases.push_back(c);
        if (c.section.rfind("3.3.", 0) == 0)
            concatenated += c.bytes;
    }
    EXPECT_TRUE(sections.count("3.1.9") && sections.count("3.2.5"))
        << "sections 3.1.9 and 3.2 not in the file";
    cases.push_back({"3.4", concatenated, false});
    std::string continuation; // 3.1.9: all 64 continuation bytes
    for (int b = 0x80; b <= 0xBF; ++b)
        continuation.push_back(static_cast<char>(b));
    cases.push_back({"3.1.9", continuation, false});
    // 3.2: every lead byte alone, followed by a space.
    for (int b = 0xC0; b <= 0xFD; ++b)
        cases.push_back({"3.2 lead " + std::to_string(b), std::string(1, static_cast<char>(b)) + " ", false});
    // 3.5.1, 3.5.2: the impossible bytes (also named in hex on their lines).
    return cases;
}

TEST(QXUtfStressTest, WholeFileDecodesAndRoundTrips) {
    std::string text = StressTestText();
    ASSERT_FALSE(text.empty());
    std::wstring wide;
    ASSERT_TRUE(UTF8ToWideString(text, wide));
    std::string back;
    ASSERT_TRUE(WideStringToUTF8(wide, back));
    EXPECT_EQ(back, text);
}

TEST(QXUtfStressTest, RejectsEveryIllFormedAndRoundTripsEveryWellFormedSequence) {
    // Inside a line, as in the file: a character before, a quote and blanks after.
    const std::string before = "A", after = "\"      |";
    for (const StressCase& c : StressCases()) {
        SCOPED_TRACE(c.section);
        std::string line = before + c.bytes + after;
        bool ok = false;
        std::wstring wide = Decoded(line, &ok);
        ToUTF16Run run = RunToUTF16(line, line.size() * 2);
        if (c.wellFormed) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(run.result, QXUtfResult::Ok);
            ToUTF8Run back = RunToUTF8(run.units, line.size());
            EXPECT_EQ(back.result, QXUtfResult::Ok);
            EXPECT_EQ(back.bytes, line);
            if (c.bytes.find('\0') == std::string::npos) {
                std::string bytes;
                EXPECT_TRUE(WideStringToUTF8(wide, bytes));
                EXPECT_EQ(bytes, line);
            } else {
                EXPECT_EQ(wide, L"A"); // the zero byte ends the pass
            }
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(wide, L"A");
            EXPECT_EQ(run.result, QXUtfResult::SourceIllegal);
            EXPECT_EQ(run.consumed, 1u); // the cursor stays at the lead byte
            EXPECT_EQ(run.units, u"A");
            // At the very end of the input as well.
            EXPECT_FALSE(UTF8ToWideString(c.bytes, wide));
        }
    }
}

// ---- The two buffer converters -------------------------------------------

TEST(QXUtfTest, UTF8ToUTF16StopsAtTheLeadByte) {
    struct Case {
        std::string bytes;
        size_t room;
        QXUtfResult result;
        size_t consumed;
        std::u16string units;
    } cases[] = {
        {"A\xE2\x82\xAC", 8, QXUtfResult::Ok, 4, u"A\u20AC"},
        {"\xF0\x9F\x98\x80", 8, QXUtfResult::Ok, 4, u"\xD83D\xDE00"},
        {"\xF4\x8F\xBF\xBF", 8, QXUtfResult::Ok, 4, u"\xDBFF\xDFFF"},
        {"A\xE2\x82", 8, QXUtfResult::SourceExhausted, 1, u"A"},
        {"A\xF0\x9F\x98", 8, QXUtfResult::SourceExhausted, 1, u"A"},
        // Too few bytes for what the lead byte announces, even when ill-formed.
        {"A\xC0", 8, QXUtfResult::SourceExhausted, 1, u"A"},
        {"A\xFC\x80\x80", 8, QXUtfResult::SourceExhausted, 1, u"A"},
        {"A\xC0\x80", 8, QXUtfResult::SourceIllegal, 1, u"A"},
        {"A\xED\xA0\x80", 8, QXUtfResult::SourceIllegal, 1, u"A"},
        {"A\xF4\x90\x80\x80", 8, QXUtfResult::SourceIllegal, 1, u"A"},
        {"A\xF5\x80\x80\x80", 8, QXUtfResult::SourceIllegal, 1, u"A"},
        {"A\xE2\x28\xA1", 8, QXUtfResult::SourceIllegal, 1, u"A"},
        // A pair is written whole or not at all.
        {"A\xF0\x9F\x98\x80", 2, QXUtfResult::TargetExhausted, 1, u"A"},
        {"AB", 1, QXUtfResult::TargetExhausted, 1, u"A"},
        {"A\xE2\x82\xAC", 1, QXUtfResult::TargetExhausted, 1, u"A"},
        {"0123456789abcdefX", 16, QXUtfResult::TargetExhausted, 16, u"0123456789abcdef"},
        {"", 0, QXUtfResult::Ok, 0, u""},
    };
    for (const Case& c : cases) {
        ToUTF16Run run = RunToUTF16(c.bytes, c.room);
        EXPECT_EQ(run.result, c.result) << c.bytes;
        EXPECT_EQ(run.consumed, c.consumed) << c.bytes;
        EXPECT_EQ(run.units, c.units) << c.bytes;
    }
}

TEST(QXUtfTest, UTF16ToUTF8EncodesPairsAndLoneSurrogates) {
    struct Case {
        std::u16string units;
        size_t room;
        QXUtfResult result;
        size_t consumed;
        std::string bytes;
    } cases[] = {
        {u"\x0041\x007F", 8, QXUtfResult::Ok, 2, "A\x7F"},
        {u"\x0080\x07FF", 8, QXUtfResult::Ok, 2, "\xC2\x80\xDF\xBF"},
        {u"\x0800\xFFFF", 8, QXUtfResult::Ok, 2, "\xE0\xA0\x80\xEF\xBF\xBF"},
        {u"\xD800\xDC00", 8, QXUtfResult::Ok, 2, "\xF0\x90\x80\x80"},
        {u"\xDBFF\xDFFF", 8, QXUtfResult::Ok, 2, "\xF4\x8F\xBF\xBF"},
        {u"\xD83D\x0041", 8, QXUtfResult::Ok, 2, "\xED\xA0\xBD\x41"},
        {u"\xDC00\xD800\xDC00", 8, QXUtfResult::Ok, 3, "\xED\xB0\x80\xF0\x90\x80\x80"},
        {u"\x0041\xD83D", 8, QXUtfResult::SourceExhausted, 1, "A"},
        {u"\x0041\xD83D\xDE00", 4, QXUtfResult::TargetExhausted, 1, "A"},
        {u"\x0041\x20AC", 3, QXUtfResult::TargetExhausted, 1, "A"},
        {u"", 0, QXUtfResult::Ok, 0, ""},
    };
    for (const Case& c : cases) {
        ToUTF8Run run = RunToUTF8(c.units, c.room);
        EXPECT_EQ(run.result, c.result) << run.bytes;
        EXPECT_EQ(run.consumed, c.consumed) << run.bytes;
        EXPECT_EQ(run.bytes, c.bytes);
    }
}

// ---- UTF8ToWideString and WideStringToUTF8 -------------------------------

TEST(QXUtfTest, UTF8ToWideStringResults) {
    struct Case {
        std::string bytes;
        bool ok;
        std::wstring text;
    } cases[] = {
        {"A\xE2\x82\xAC", true, L"A\u20AC"},
        {"A\xE2\x82", false, L"A"},
        {"A\xC0\x80", false, L"A"},
        {"\xED\xA0\x80", false, L""},
        {"\xF0\x9F\x98\x80", true, L"\U0001F600"},
        {"A\0B"s, true, L"A"},
        {"", true, L""},
        {"\xEF\xBB\xBFx", true, L"\uFEFFx"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Decoded(c.bytes, &ok), c.text) << c.bytes;
        EXPECT_EQ(ok, c.ok) << c.bytes;
    }
    std::wstring out = L"x";
    EXPECT_FALSE(UTF8ToWideString(nullptr, 0, out));
    EXPECT_TRUE(out.empty());
}

// Each pass decodes at most 10,239 UTF-16 units and keeps only what comes
// before a U+0000 in that pass.
TEST(QXUtfTest, UTF8ToWideStringWorksInPasses) {
    const size_t pass = 10239;
    const std::string grin = "\xF0\x9F\x98\x80"; // two units
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        // A zero drops the rest of its pass only.
        {std::string(5, 'a') + '\0' + std::string(pass - 6, 'a') + "bbb", L"aaaaabbb"},
        // The pair no longer fits the first pass: it and what follows make
        // the second pass, so the zero before it does not drop it.
        {std::string(pass - 2, 'a') + '\0' + grin + "ccc", std::wstring(pass - 2, L'a') + L"\U0001F600ccc"},
        // One unit earlier the pair fits the first pass and is dropped with it.
        {std::string(pass - 3, 'a') + '\0' + grin + "ccc", std::wstring(pass - 3, L'a') + L"ccc"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Decoded(c.bytes, &ok), c.text);
        EXPECT_TRUE(ok);
    }

    // A long text converts whole, pairs on every pass boundary included.
    std::string bytes;
    std::wstring expected;
    for (int i = 0; i < 20000; ++i) {
        bytes += i % 3 ? "x\xC3\xA9" : grin;
        expected += i % 3 ? L"x\u00E9" : L"\U0001F600";
    }
    bool ok = false;
    EXPECT_EQ(Decoded(bytes, &ok), expected);
    EXPECT_TRUE(ok);
    std::string back;
    EXPECT_TRUE(WideStringToUTF8(expected, back));
    EXPECT_EQ(back, bytes);
}

// The decoding as the buffer converter does it, pass by pass through a
// buffer of 10,240 units: what the whole-string forms must match.
std::wstring PassByPass(const std::string& bytes, bool& ok) {
    std::wstring out;
    std::vector<char16_t> buffer(10240);
    const char* source = bytes.data();
    for (;;) {
        char16_t* target = buffer.data();
        QXUtfResult result = ConvertUTF8ToUTF16(source, bytes.data() + bytes.size(), target,
                                                buffer.data() + buffer.size() - 1);
        std::wstring pass;
        UTF16ToWideString(buffer.data(),
                          static_cast<size_t>(std::find(buffer.data(), target, u'\0') - buffer.data()), pass);
        out += pass;
        if (result != QXUtfResult::TargetExhausted) {
            ok = result == QXUtfResult::Ok;
            return out;
        }
    }
}

// Wide to UTF-8 one unit at a time.
std::string UnitByUnit(const std::wstring& text, bool& ok) {
    std::string out;
    ok = true;
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        char32_t v = static_cast<char32_t>(text[i]);
        if (v >= 0xD800 && v <= 0xDBFF) {
            char32_t next = i + 1 < text.size() ? static_cast<char32_t>(text[i + 1]) : 0;
            if (next == 0) {
                ok = false;
                break;
            }
            if (next >= 0xDC00 && next <= 0xDFFF) {
                v = 0x10000 + ((v - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        } else if (v > 0x10FFFF) {
            ok = false;
            break;
        }
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | (v >> 6));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out += static_cast<char>(0xE0 | (v >> 12));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (v >> 18));
            out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return out;
}

// The converters take ASCII in blocks and write in slices; texts built of
// ASCII runs of every length, zeros, longer sequences and faults, long enough
// to cross many blocks, slices and passes, must convert exactly as the plain
// forms above do.
TEST(QXUtfTest, WholeStringFormsMatchThePlainConverters) {
    std::mt19937 random(11);
    const std::vector<std::string> fragments = {"\xC3\xA9", "\xE5\x86\x99", "\xF0\x9F\x98\x80", "\0"s};
    const std::vector<std::string> faults = {"\x80", "\xC0\x80", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80",
                                             "\xE2\x82"};
    for (int round = 0; round < 120; ++round) {
        std::string bytes;
        const size_t length = random() % 3 == 0 ? 21000 + random() % 200 : random() % 200;
        while (bytes.size() < length) {
            if (random() % 2)
                bytes += std::string(random() % 40, static_cast<char>('!' + random() % 90));
            else
                bytes += fragments[random() % fragments.size()];
        }
        if (round % 4 == 3)
            bytes.insert(random() % bytes.size(), faults[random() % faults.size()]);
        bool expectedOk = false, ok = false;
        std::wstring expected = PassByPass(bytes, expectedOk);
        EXPECT_EQ(Decoded(bytes, &ok), expected) << "round " << round;
        EXPECT_EQ(ok, expectedOk) << "round " << round;
    }

    const std::vector<std::wstring> units = {L"\u00E9",           L"\u5199",         L"\U0001F600",
                                             {wchar_t(0xD83D)},   {wchar_t(0xDE00)}, {L'\0'},
                                             {wchar_t(0x110000)}, {wchar_t(-1)}};
    for (int round = 0; round < 120; ++round) {
        std::wstring text;
        const size_t length = random() % 3 == 0 ? 9000 + random() % 200 : random() % 200;
        while (text.size() < length) {
            if (random() % 2)
                text += std::wstring(random() % 40, static_cast<wchar_t>('!' + random() % 90));
            else if (random() % 8)
                text += units[random() % 3];
            else
                text += units[random() % units.size()];
        }
        bool expectedOk = false;
        std::string expected = UnitByUnit(text, expectedOk);
        std::string out = "junk";
        EXPECT_EQ(WideStringToUTF8(text, out), expectedOk) << "round " << round;
        EXPECT_EQ(out, expected) << "round " << round;
        // The pointer form ends at the terminator.
        std::wstring terminated = text.substr(0, text.find(L'\0'));
        EXPECT_EQ(WideStringToUTF8(terminated.c_str(), out), expectedOk) << "round " << round;
        EXPECT_EQ(out, expected) << "round " << round;
    }
}

TEST(QXUtfTest, WideStringToUTF8Results) {
    struct Case {
        std::wstring text;
        bool ok;
        std::string bytes;
    } cases[] = {
        {L"A\u20AC\U0001F600", true, "A\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {{L'a', L'b', wchar_t(0xD83D)}, false, "ab"},
        {{wchar_t(0xD83D), L'A'}, true, "\xED\xA0\xBD\x41"},
        {{wchar_t(0xD83D), wchar_t(0xDE00)}, true, "\xF0\x9F\x98\x80"},
        {{L'a', wchar_t(0x110000), L'b'}, false, "a"},
        {{L'a', wchar_t(-1)}, false, "a"},
        {L"", true, ""},
        {std::wstring(L"a\0b", 3), true, "a"},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(WideStringToUTF8(c.text, out), c.ok) << c.bytes;
        EXPECT_EQ(out, c.bytes);
    }
    std::string out = "x";
    EXPECT_FALSE(WideStringToUTF8(static_cast<const wchar_t*>(nullptr), out));
    EXPECT_TRUE(out.empty());
}

// ---- The other conversions -----------------------------------------------

TEST(QXUtfTest, WideStringToMultiByteKeepsWideCharactersWhole) {
    // The tests run under a UTF-8 or the plain C locale: both give UTF-8.
    std::wstring text;
    for (int i = 0; i < 100; ++i)
        text += L"\u5199\u771F-\u00E9\U0001F600";
    std::string out;
    EXPECT_TRUE(WideStringToMultiByte(text.c_str(), out));
    EXPECT_EQ(out, ToUTF8(text));
    EXPECT_FALSE(WideStringToMultiByte(nullptr, out));
}

TEST(QXUtfTest, UTF16LittleEndianBytes) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WideStringToUTF16LE(L"A\u00E9\U0001F600", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x41, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
    std::wstring back;
    UTF16LEToWideString(bytes.data(), bytes.size(), back);
    EXPECT_EQ(back, L"A\u00E9\U0001F600");

    // An odd last byte is ignored; a lone surrogate is kept as it is.
    const std::uint8_t odd[] = {0x41, 0x00, 0x3D, 0xD8, 0x42, 0x00, 0x7F};
    UTF16LEToWideString(odd, sizeof odd, back);
    EXPECT_EQ(back, (std::wstring{L'A', wchar_t(0xD83D), L'B'}));

    EXPECT_FALSE(WideStringToUTF16LE(std::wstring{L'a', wchar_t(0x110000)}, bytes));
    std::u16string units;
    ASSERT_TRUE(WideStringToUTF16(std::wstring(L"a\0\U00010000", 3), units));
    EXPECT_EQ(units, std::u16string(u"a\0\xD800\xDC00", 4));
    UTF16ToWideString(units.data(), units.size(), back);
    EXPECT_EQ(back, std::wstring(L"a\0\U00010000", 3));
}

} // namespace
