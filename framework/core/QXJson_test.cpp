/*
 * Checks the JSON parsers and the typed member look-ups on good, malformed and hostile input. Most
 * tests go through the Parse helper or call ParseJSONUTF8 directly, then look at the resulting
 * document or at the returned flag. The number test compares against a plain RapidJSON document,
 * and the table of hostile texts is run a second time as wide text where it converts. The fixture
 * at the end adds a folder for the tests that load real files.
 */
#include "framework/core/QXJson.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestFolder.h"

namespace {

using Document = std::shared_ptr<QXJSONDocument>;

// Returns the document whether or not the parse went as expected, so a caller can also look at
// what a failure leaves behind. It uses EXPECT because gtest's ASSERT macros need a function that
// returns void. The message shows at most 200 bytes, as some texts are long.
Document Parse(const std::string& utf8, bool expectOk = true) {
    auto document = std::make_shared<QXJSONDocument>();
    EXPECT_EQ(ParseJSONUTF8(utf8.data(), utf8.size(), document), expectOk) << utf8.substr(0, 200);
    return document;
}

// A page of a photo list as the services send it.
const char kPhotoPage[] =
    "{\"photos\":[{\"id\":\"10001\",\"title\":\"Caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x8C\x85\","
    "\"width\":4000,\"height\":3000,\"taken\":\"2015-09-08T11:02:17Z\",\"ratio\":1.3333,"
    "\"tags\":[\"beach\",\"day 3\"],\"owner\":{\"name\":\"A\\u00e9\\ud83d\\ude00\"}}],"
    "\"next\":null,\"total\":1}";

TEST(QXJsonTest, ParsesUTF8IntoWideStrings) {
    Document document = Parse(kPhotoPage);
    const QXJSONValue* photos = nullptr;
    // ASSERT rather than EXPECT: on failure photos stays null, and the next line would dereference
    // it.
    ASSERT_TRUE(GetJSONArray(*document, L"photos", photos));
    ASSERT_EQ(photos->Size(), 1u);
    const QXJSONValue& photo = (*photos)[0];
    std::wstring text;
    EXPECT_TRUE(GetJSONString(photo, L"title", text));
    // The four UTF-8 bytes F0 9F 8C 85 become the single value U+1F305, which takes a wchar_t of
    // 32 bits.
    EXPECT_EQ(text, L"Caf\u00E9 \u5199\u771F \U0001F305"); // the sunrise is one wide character
    const QXJSONValue* owner = nullptr;
    ASSERT_TRUE(GetJSONObject(photo, L"owner", owner));
    EXPECT_TRUE(GetJSONString(*owner, L"name", text));
    // The pair D83D DE00 joins as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    EXPECT_EQ(text, L"A\u00E9\U0001F600"); // an escaped surrogate pair joins too
    std::int32_t width = 0;
    EXPECT_TRUE(GetJSONInteger(photo, L"width", width));
    EXPECT_EQ(width, 4000);
}

TEST(QXJsonTest, MemberLookUpsCheckTheType) {
    Document document =
        Parse("{\"n\":42,\"big\":3000000000,\"s\":\"42\",\"f\":42.0,\"e\":1e2,\"neg\":-2147483648,"
              "\"over\":2147483648,\"o\":{},\"a\":[],\"z\":\"ab\\u0000cd\",\"t\":true}");
    const QXJSONValue& root = *document;
    struct IntegerCase {
        const wchar_t* key;
        bool ok;
        std::int32_t value;
    };
    // The limits are tried on both sides: -2147483648 still fits, 2147483648 is one too many. 42.0
    // and 1e2 are whole numbers in value, but their fraction or exponent makes RapidJSON store
    // them as doubles, so IsInt refuses them.
    for (const IntegerCase& c :
         std::vector<IntegerCase>{{L"n", true, 42},
                                  {L"big", false, 0},
                                  {L"s", false, 0},
                                  {L"f", false, 0},
                                  {L"e", false, 0},
                                  {L"neg", true, std::numeric_limits<std::int32_t>::min()},
                                  {L"over", false, 0},
                                  {L"missing", false, 0}}) {
        // Starts at 7, a value that no row expects, so a look-up that fails and still writes to
        // its out value is noticed.
        std::int32_t out = 7;
        EXPECT_EQ(GetJSONInteger(root, c.key, out), c.ok) << c.key;
        EXPECT_EQ(out, c.ok ? c.value : 7) << c.key;
    }

    std::wstring text = L"unchanged";
    EXPECT_FALSE(GetJSONString(root, L"n", text));
    EXPECT_FALSE(GetJSONString(root, L"o", text));
    // A text with U+0000 inside is read whole, not as its first part.
    EXPECT_TRUE(GetJSONString(root, L"z", text));
    // The count of 5 takes in the U+0000. Built from the literal alone, the expected text would
    // end after "ab".
    EXPECT_EQ(text, std::wstring(L"ab\0cd", 5));

    const QXJSONValue* value = nullptr;
    EXPECT_FALSE(GetJSONObject(root, L"a", value));
    EXPECT_FALSE(GetJSONArray(root, L"o", value));
    EXPECT_FALSE(GetJSONObject(root, L"O", value)); // keys are exact
    // The three failed look-ups before this must not have touched the pointer, since it is set
    // only on success.
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(GetJSONObject(root, L"o", value));
    EXPECT_TRUE(GetJSONArray(root, L"a", value));
}

TEST(QXJsonTest, LookUpsOnValuesThatAreNotObjectsGiveFalse) {
    // A hostile answer may put an array, a text or a number where an object
    // belongs; asking it for a member must not trip over it.
    for (const char* json : {"[{\"a\":1}]", "\"a\"", "1", "null", "true"}) {
        // Each of the five texts is a complete JSON value, so the parse succeeds and the false
        // results below come from the look-ups. RapidJSON's own FindMember asserts that it is
        // called on an object, which is why the kind has to be tested first.
        Document document = Parse(json);
        std::wstring text;
        std::int32_t number = 0;
        const QXJSONValue* value = nullptr;
        EXPECT_FALSE(GetJSONString(*document, L"a", text)) << json;
        EXPECT_FALSE(GetJSONInteger(*document, L"a", number)) << json;
        EXPECT_FALSE(GetJSONObject(*document, L"a", value)) << json;
        EXPECT_FALSE(GetJSONArray(*document, L"a", value)) << json;
    }
}

// Numbers come out as RapidJSON's own plain parse makes them: the same kind
// (Int, Uint, Int64, Uint64 or Double) and the same value.
TEST(QXJsonTest, NumbersKeepTheirKindAndValue) {
    // Many entries sit at the edge of a kind: 2147483648 is the first value past Int, 4294967296
    // the first past Uint, and 18446744073709551616 the first past Uint64, which turns into a
    // Double. -1e-999999 has six exponent digits, the most that the exponent check lets through,
    // and 1e-400 is too small for a double and becomes zero.
    const char* numbers[] = {"0",
                             "-0",
                             "4000",
                             "-2147483648",
                             "2147483648",
                             "4294967295",
                             "4294967296",
                             "-2147483649",
                             "-9223372036854775808",
                             "9223372036854775808",
                             "18446744073709551615",
                             "18446744073709551616",
                             "-9223372036854775809",
                             "1.5",
                             "-0.0",
                             "1E2",
                             "1.3333",
                             "35.6812362",
                             "-139.7671248",
                             "2.2250738585072014e-308",
                             "1.7976931348623157e308",
                             "4.9e-324",
                             "1e-400",
                             "-1e-999999",
                             "0.1e+0000000000000000000000000001",
                             "123456789012345678901234567890"};
    for (const char* number : numbers) {
        std::string text = std::string("[") + number + "]";
        Document ours = Parse(text);
        rapidjson::Document plain;
        // The reference is a UTF-8 document read with RapidJSON's default flags. A difference
        // would thus come from the iterative flags, the wide encoding or the depth-limiting
        // handler on our side.
        plain.Parse(text.c_str());
        ASSERT_FALSE(plain.HasParseError()) << number;
        // Stops before the indexing below, which RapidJSON allows only on an array; a failed parse
        // leaves null.
        ASSERT_TRUE(ours->IsArray()) << number;
        const QXJSONValue& a = (*ours)[0];
        const rapidjson::Value& b = plain[0];
        EXPECT_EQ(a.IsInt(), b.IsInt()) << number;
        EXPECT_EQ(a.IsUint(), b.IsUint()) << number;
        EXPECT_EQ(a.IsInt64(), b.IsInt64()) << number;
        EXPECT_EQ(a.IsUint64(), b.IsUint64()) << number;
        EXPECT_EQ(a.IsDouble(), b.IsDouble()) << number;
        // GetDouble converts from any of the number kinds, so one comparison serves them all.
        EXPECT_EQ(a.GetDouble(), b.GetDouble()) << number;
        // -0.0 equals 0.0, so the comparison above would not notice a lost sign.
        EXPECT_EQ(std::signbit(a.GetDouble()), std::signbit(b.GetDouble())) << number;
    }
}

TEST(QXJsonTest, NestingDepthIsBounded) {
    // Builds depth openings followed by as many closings. Objects need a value in the middle,
    // since a member without one is not JSON: depth 2 gives {"a":{"a":0}}. Arrays need none,
    // because [] is complete.
    auto nested = [](unsigned depth, const char* open, const char* close) {
        std::string text;
        for (unsigned i = 0; i < depth; ++i)
            text += open;
        if (open[0] == '{')
            text += "0";
        for (unsigned i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // Both sides of the limit are tried: 512 levels parse and 513 do not. Arrays and objects add
    // to the same counter in the handler, so each kind is tested alone here and the two are mixed
    // in the table of hostile inputs.
    Parse(nested(kQXJSONMaxDepth, "[", "]"));
    Parse(nested(kQXJSONMaxDepth, "{\"a\":", "}"));
    Document deep = Parse(nested(kQXJSONMaxDepth + 1, "[", "]"), false);
    EXPECT_TRUE(deep->IsNull());
    Parse(nested(kQXJSONMaxDepth + 1, "{\"a\":", "}"), false);
}

// Malformed, truncated and hostile answers: never a crash, and the result
// the table gives.
TEST(QXJsonTest, HostileInputs) {
    struct Case {
        std::string name;
        std::string text;
        bool ok;
    };
    // The rows with a zero byte give their length, or the literal would be cut there: "{}" is
    // complete before the zero, while "[1" is still open. 1e-1000000 has seven exponent digits and
    // is refused, but leading zeros do not count, and neither do exponents inside strings. Size is
    // judged by value: 1000 zeros, a 1 and e1300 make 1e299, which fits a double, as do 300 nines
    // but not 400.
    std::vector<Case> cases = {
        {"empty", "", false},
        {"white space only", " \r\n\t", false},
        {"unclosed object", "{", false},
        {"unclosed array", "[1,2", false},
        {"missing value", "{\"a\":}", false},
        {"trailing comma", "[1,]", false},
        {"two roots", "{} {}", false},
        {"unquoted key", "{a:1}", false},
        {"single quotes", "['a']", false},
        {"bad escape", "[\"\\x41\"]", false},
        {"short unicode escape", "[\"\\u12\"]", false},
        {"lone low surrogate escape", "[\"\\udc00\"]", false},
        {"lone low surrogate escape as a key", "{\"\\udfff\":1}", false},
        {"low surrogate escape before a high one", "[\"\\udc00\\ud800\"]", false},
        {"high surrogate escape without its pair", "[\"\\ud800x\"]", false},
        {"raw control character in a string", std::string("[\"a\x01") + "b\"]", false},
        {"byte-order mark", "\xEF\xBB\xBF{}", false},
        {"invalid UTF-8 byte", "[\"\xFF\"]", false},
        {"truncated UTF-8 sequence", "[\"\xE5\x86\"]", false},
        {"overlong UTF-8", "[\"\xC0\xAF\"]", false},
        {"encoded surrogate", "[\"\xED\xA0\x80\"]", false},
        {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
        {"zero byte ends the text", std::string("{}\0garbage", 10), true},
        {"zero byte inside a value", std::string("[1\0]", 4), false},
        {"NaN", "[NaN]", false},
        {"Infinity", "[Infinity]", false},
        {"leading plus", "[+1]", false},
        {"leading zero", "[01]", false},
        {"missing fraction", "[1.]", false},
        {"missing exponent", "[1e]", false},
        {"too big", "[1e309]", false},
        {"far too big", "[1e99999999999999999999]", false},
        // Exponents longer than any double needs are refused outright: this
        // RapidJSON's arithmetic overflows on the first two (and then reads far
        // out of bounds).
        {"exponent overflow", "[0.000000000001e-2147483639]", false},
        {"exponent overflow with a capital E", "[0.0000000000001E-2147483638]", false},
        {"long negative exponent", "[-1e-99999999999]", false},
        {"seven-digit exponent", "[1e-1000000]", false},
        {"six-digit exponent", "[1e-999999]", true},
        {"exponent with leading zeros", "[1e-00000000000000000005]", true},
        {"exponent-like text in a string", "[\"5e-2147483640\", \"\\\"1e99999999\"]", true},
        {"huge integer", "[" + std::string(400, '9') + "]", false},
        {"long integer that fits a double", "[" + std::string(300, '9') + "]", true},
        {"long fraction", "[0." + std::string(100000, '0') + "1e-999999]", true},
        {"long fraction with a large exponent", "[0." + std::string(1000, '0') + "1e1300]", true},
        {"many open brackets", std::string(1000000, '['), false},
        {"many open braces", std::string(100000, '{'), false},
        {"alternating nesting",
         [] {
             // Each round opens an object and an array, so 256 rounds reach the limit of 512 and
             // the object of the next round is refused. Nearly all of the text is left unread.
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "{\"a\":[";
             return s;
         }(),
         false},
        {"huge member count",
         [] {
             // Gives 100001 members with one and the same name, which the parser accepts. The last
             // is added after the loop so that no comma stands before the closing brace.
             std::string s = "{";
             for (int i = 0; i < 100000; ++i)
                 s += "\"k\":0,";
             s += "\"k\":0}";
             return s;
         }(),
         true},
    };
    for (const Case& c : cases) {
        auto document = std::make_shared<QXJSONDocument>();
        EXPECT_EQ(ParseJSONUTF8(c.text.data(), c.text.size(), document), c.ok) << c.name;
        std::wstring wide;
        // Only texts that convert to wide characters are parsed again, and they must give the same
        // result. ParseJSONText measures its text with wcslen, so the rows with a zero byte end at
        // the same place as in UTF-8. The second parse reuses the document, so it also has to
        // replace what the first one left.
        if (UTF8ToWideString(c.text, wide)) {
            EXPECT_EQ(ParseJSONText(wide, document), c.ok) << c.name << " (wide)";
        }
    }
    // Wide text can hold a raw surrogate that no UTF-8 text can.
    auto document = std::make_shared<QXJSONDocument>();
    // The reader itself lets this character through; the handler's IsScalarText refuses it and so
    // stops the parse.
    EXPECT_FALSE(ParseJSONText(std::wstring(L"[\"") + wchar_t(0xDC00) + L"\"]", document));
}

TEST(QXJsonTest, EveryTruncationFailsCleanly) {
    const std::string text = kPhotoPage;
    // The full length is left out, since that text parses. Any shorter piece lacks at least the
    // final brace and cannot be complete. At length 0 the vector may hand over a null pointer,
    // which is refused as well.
    for (size_t length = 0; length < text.size(); ++length) {
        // Owned copies of exactly `length` bytes, so a read past the end is
        // caught by AddressSanitizer.
        std::vector<char> bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        auto document = std::make_shared<QXJSONDocument>();
        EXPECT_FALSE(ParseJSONUTF8(bytes.data(), bytes.size(), document)) << length;
    }
}

TEST(QXJsonTest, ParseFailuresLeaveANullDocumentAndEmptyPointersAreRefused) {
    Document document = Parse("{\"a\":1}");
    // The five bytes end right after the colon. The document held an object before, so finding it
    // null afterwards shows that a failed parse clears old content.
    EXPECT_FALSE(ParseJSONUTF8("{\"a\":", 5, document));
    EXPECT_TRUE(document->IsNull());
    EXPECT_FALSE(ParseJSONUTF8("{}", 2, nullptr));
    EXPECT_FALSE(ParseJSONText(L"{}", nullptr));
    std::wistringstream stream(L"{}");
    EXPECT_FALSE(ParseJSONStream(stream, nullptr));
    // The document pointer is tested before the path, so the result does not depend on the file.
    EXPECT_FALSE(LoadJSONFile(LQXPath(L"/nonexistent"), nullptr));
}

TEST(QXJsonTest, ParseJSONStreamReadsTheWholeWideStream) {
    std::wistringstream stream(L"{\"title\":\"\u5199\u771F \U0001F305\"}");
    wchar_t skipped[3];
    // Moves the read position past the first three characters. What remains is not JSON, so the
    // parse succeeds only if it goes back to the start of the stream.
    stream.read(skipped, 3);
    auto document = std::make_shared<QXJSONDocument>();
    ASSERT_TRUE(ParseJSONStream(stream, document));
    std::wstring title;
    EXPECT_TRUE(GetJSONString(*document, L"title", title));
    EXPECT_EQ(title, L"\u5199\u771F \U0001F305");

    std::wistringstream bad(L"{\"title\":");
    EXPECT_FALSE(ParseJSONStream(bad, document));
    // A wide character past U+10FFFF is not text.
    std::wistringstream beyond(std::wstring(L"[\"") + static_cast<wchar_t>(0x110000) + L"\"]");
    EXPECT_FALSE(ParseJSONStream(beyond, document));
}

class QXJsonFileTest : public ::testing::Test {
protected:
    // gtest makes a new fixture object for each test, so the folder object is not shared between
    // tests.
    QXTestFolder m_folder;
};

TEST_F(QXJsonFileTest, LoadJSONFileParsesCrLfLikeLf) {
    const std::string lf = "{\n  \"data\": [\n    {\"id\": \"1\"},\n    {\"id\": \"2\"}\n  ]\n}\n";
    std::string crlf;
    // std::string(1, c) gives both branches of the conditional the same type.
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto a = std::make_shared<QXJSONDocument>();
    auto b = std::make_shared<QXJSONDocument>();
    ASSERT_TRUE(LoadJSONFile(m_folder.Write("lf.json", lf), a));
    ASSERT_TRUE(LoadJSONFile(m_folder.Write("crlf.json", crlf), b));
    // RapidJSON compares by content, so this covers names, values and nesting. Line ends outside
    // strings are plain white space to the parser and leave no trace.
    EXPECT_TRUE(*a == *b);
    const QXJSONValue* data = nullptr;
    ASSERT_TRUE(GetJSONArray(*b, L"data", data));
    EXPECT_EQ(data->Size(), 2u);
}

TEST_F(QXJsonFileTest, LoadJSONFileFailures) {
    auto document = std::make_shared<QXJSONDocument>();
    EXPECT_FALSE(LoadJSONFile(m_folder.Path("missing.json"), document));
    EXPECT_FALSE(LoadJSONFile(m_folder.Path(""), document)); // a folder
    EXPECT_FALSE(LoadJSONFile(m_folder.Write("bom.json", "\xEF\xBB\xBF{}"), document));
    // In UTF-8 the byte E9 opens a sequence of three bytes, but a quote follows it, so the
    // encoding check fails.
    EXPECT_FALSE(LoadJSONFile(m_folder.Write("latin1.json", "{\"a\":\"caf\xE9\"}"), document));
    EXPECT_FALSE(LoadJSONFile(m_folder.Write("empty.json", ""), document));
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that simply
    // opened it would hang this test. Mode 0600 lets the owner read it, so missing permission is
    // not what makes the load fail.
    ASSERT_EQ(::mkfifo((m_folder.Root() + "/fifo.json").c_str(), 0600), 0);
    EXPECT_FALSE(LoadJSONFile(m_folder.Path("fifo.json"), document)); // no wait for a writer
}

} // namespace
