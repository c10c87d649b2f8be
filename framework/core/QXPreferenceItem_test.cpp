/*
 * Checks how preference items turn file text into values and back, and how the names of the kinds
 * are read. One table takes every kind through the item factory: text goes in by FromText and,
 * where accepted, comes out of ToText, so each row pins both what is refused and what is
 * rewritten. Another test follows a single integer item while its default and current values are
 * set, drawn apart and made equal again, each step resting on the one before. The last test holds
 * names, enumerators and numeric codes together.
 */
#include "framework/core/QXPreferenceItem.h"

#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A row with taken false leaves stored empty, and the loop never looks at it.
struct TextCase {
    QXPreferenceKind kind;
    std::wstring text;
    bool taken;          // FromText accepts it
    std::wstring stored; // ToText afterwards (when taken)
};

// The quotes make an empty text or a stray space visible in a failure message, as in integer '5 '.
std::string Name(const TextCase& c) {
    return ToUTF8(PreferenceKindText(c.kind)) + " '" + ToUTF8(c.text) + "'";
}

// The file form of each kind, read and written back.
TEST(PreferenceItemTest, FileTextOfEachKind) {
    // Among the boolean rows only the exact "true" reads as true; the others are taken as false,
    // not refused. Integers are plain 32-bit decimals with at most a leading minus: 2147483647
    // passes, 2147483648 is refused rather than wrapped, and 007 comes back as 7. The accepted
    // passwords are empty or 16 or 32 lower-case hex digits, so "correct horse ba" fails although
    // it has sixteen characters.
    const TextCase cases[] = {
        {QXPreferenceKind::Boolean, L"true", true, L"true"},
        {QXPreferenceKind::Boolean, L"True", true, L"false"},
        {QXPreferenceKind::Boolean, L"TRUE", true, L"false"},
        {QXPreferenceKind::Boolean, L"1", true, L"false"},
        {QXPreferenceKind::Boolean, L"", true, L"false"},
        {QXPreferenceKind::Integer, L"0", true, L"0"},
        {QXPreferenceKind::Integer, L"10", true, L"10"},
        {QXPreferenceKind::Integer, L"-1", true, L"-1"},
        {QXPreferenceKind::Integer, L"007", true, L"7"},
        {QXPreferenceKind::Integer, L"2147483647", true, L"2147483647"},
        {QXPreferenceKind::Integer, L"-2147483648", true, L"-2147483648"},
        {QXPreferenceKind::Integer, L"2147483648", false, L""},
        {QXPreferenceKind::Integer, L"-2147483649", false, L""},
        {QXPreferenceKind::Integer, L"99999999999999999999999", false, L""},
        {QXPreferenceKind::Integer, L"", false, L""},
        {QXPreferenceKind::Integer, L"-", false, L""},
        {QXPreferenceKind::Integer, L"+5", false, L""},
        {QXPreferenceKind::Integer, L" 5", false, L""},
        {QXPreferenceKind::Integer, L"5 ", false, L""},
        {QXPreferenceKind::Integer, L"12abc", false, L""},
        {QXPreferenceKind::Integer, L"0x10", false, L""},
        {QXPreferenceKind::Integer, L"\x0665", false, L""}, // an Arabic-Indic digit
        {QXPreferenceKind::String, L"", true, L""},
        {QXPreferenceKind::String, L" a <b> & \"c\"\n", true, L" a <b> & \"c\"\n"},
        {QXPreferenceKind::Password, L"", true, L""},
        {QXPreferenceKind::Password, L"0123456789abcdef", true, L"0123456789abcdef"},
        {QXPreferenceKind::Password, L"0123456789abcdef0123456789abcdef", true,
         L"0123456789abcdef0123456789abcdef"},
        {QXPreferenceKind::Password, L"0123456789ABCDEF", false, L""},
        {QXPreferenceKind::Password, L"0123456789abcde", false, L""},
        {QXPreferenceKind::Password, L"hunter2", false, L""},
        {QXPreferenceKind::Password, L"correct horse ba", false, L""},
    };
    for (const auto& c : cases) {
        auto item = MakePreferenceItem(c.kind, L"a.b");
        // Stops the test here on a null item, since the following lines dereference it.
        ASSERT_TRUE(item) << Name(c);
        EXPECT_EQ(item->GetKind(), c.kind);
        EXPECT_EQ(item->FromText(c.text, false), c.taken) << Name(c);
        if (!c.taken)
            continue;
        std::wstring out;
        item->ToText(out, false);
        EXPECT_EQ(out, c.stored) << Name(c);
    }
}

TEST(PreferenceItemTest, DefaultAndCurrentValues) {
    PreferenceItemInteger item(L"k");
    EXPECT_FALSE(item.HasDefault());
    EXPECT_FALSE(item.IsDefault()); // no default: never "at its default"
    // With true the text goes to the default. The item must count as at its default straight away,
    // though no current value has been given.
    ASSERT_TRUE(item.FromText(L"5", true));
    EXPECT_TRUE(item.HasDefault());
    EXPECT_TRUE(item.IsDefault());
    item.SetCurrent(6);
    EXPECT_FALSE(item.IsDefault());
    std::wstring text;
    item.ToText(text, true);
    EXPECT_EQ(text, L"5");
    item.ToText(text, false);
    EXPECT_EQ(text, L"6");
    // A refused text leaves both values as they were.
    EXPECT_FALSE(item.FromText(L"x", true));
    EXPECT_EQ(item.GetCurrent(), 6);
    EXPECT_EQ(item.GetDefault(), 5);
    // What counts is that the values are equal, not how they came to be so: a current 5 matches
    // the default 5 again.
    ASSERT_TRUE(item.FromText(L"5", false));
    EXPECT_TRUE(item.IsDefault());
}

TEST(PreferenceItemTest, KindTexts) {
    // The codes of GetItemAt: boolean 0, integer 1, string 2, password 3.
    const std::pair<const wchar_t*, QXPreferenceKind> kinds[] = {{L"boolean", QXPreferenceKind::Boolean},
                                                                 {L"integer", QXPreferenceKind::Integer},
                                                                 {L"string", QXPreferenceKind::String},
                                                                 {L"password", QXPreferenceKind::Password}};
    for (const auto& [text, kind] : kinds) {
        EXPECT_STREQ(PreferenceKindText(kind), text);
        QXPreferenceKind read = QXPreferenceKind::Boolean;
        EXPECT_TRUE(PreferenceKindFromText(text, read));
        EXPECT_EQ(read, kind);
    }
    // Reordering the enumerators or putting a new one between them shifts these numbers and fails
    // here.
    EXPECT_EQ(static_cast<int>(QXPreferenceKind::Boolean), 0);
    EXPECT_EQ(static_cast<int>(QXPreferenceKind::Integer), 1);
    EXPECT_EQ(static_cast<int>(QXPreferenceKind::String), 2);
    EXPECT_EQ(static_cast<int>(QXPreferenceKind::Password), 3);
    // Starts at a kind other than the zero one, so a refused name that still reset its output to
    // zero would show. Names must match whole and in case.
    QXPreferenceKind untouched = QXPreferenceKind::Integer;
    for (const wchar_t* text : {L"Boolean", L"int", L"", L"string ", L"bool"})
        EXPECT_FALSE(PreferenceKindFromText(text, untouched)) << ToUTF8(text);
    EXPECT_EQ(untouched, QXPreferenceKind::Integer);
}

} // namespace
