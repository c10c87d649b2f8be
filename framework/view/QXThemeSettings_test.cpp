/*
 * Checks the theme settings from file to typed value. The first group writes one file into a
 * scratch folder and loads it, the second lays out a folder tree and checks which file's
 * definition wins, and the last builds items by hand and reads them without a file. Each fixture
 * test starts with its own folder object and empty settings, so nothing carries over between
 * tests. Readers are given preset outputs, so a refused value that still wrote something would
 * show.
 */
#include "framework/view/QXThemeSettings.h"

#include "framework/view/testing/QXThemeFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Folds the outcomes into one text, so that a single comparison tells an absent key from an item
// without a "value". Expected texts in the tests must therefore never be one of the two markers.
std::string Value(const QXThemeSettings& settings, const std::wstring& key) {
    auto it = settings.find(key);
    if (it == settings.end())
        return "<missing>";
    std::wstring value;
    return ReadThemeString(it->second, value) ? ToUTF8(value) : "<no value>";
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The pairs have a const key because that is the map's own element type, which lets the list go
// straight into insert. Of two pairs with the same name the first stays.
QXThemeItem ItemWith(std::initializer_list<std::pair<const std::wstring, std::wstring>> attributes) {
    QXThemeItem item;
    item.attributes.insert(attributes);
    return item;
}

class QXThemeXmlTest : public ::testing::Test {
protected:
    // Leaves `m_settings` as it is, so a test can put keys there beforehand; a test that loads
    // several times must clear them itself.
    bool Load(const std::string& bytes) {
        m_folder.Write("theme.xml", bytes);
        return LoadThemeXml(m_folder.PathOf("theme.xml"), m_settings);
    }
    QXThemeFolder m_folder;
    QXThemeSettings m_settings;
};

TEST_F(QXThemeXmlTest, ItemsWithAKeyCountAndTheFirstDefinitionWins) {
    ASSERT_TRUE(Load(QXThemeFolder::ThemeXml(QXThemeFolder::Item("size", "12dip") +
                                             "  <Other key=\"other\" value=\"1\"/>\n"
                                             "  <Item value=\"no key\"/>\n"
                                             "  <Item key=\"Size\" value=\"case counts\"/>\n" +
                                             QXThemeFolder::Item("size", "second") +
                                             "  <Group><Item key=\"nested\" value=\"1\"/></Group>\n")));
    // "size" and "Size" remain: the second "size" loses to the first, while the "Other" element,
    // the item without a key and the item inside "Group" define nothing.
    EXPECT_EQ(m_settings.size(), 2u);
    EXPECT_EQ(Value(m_settings, L"size"), "12dip");
    EXPECT_EQ(Value(m_settings, L"Size"), "case counts");
    EXPECT_EQ(Value(m_settings, L"other"), "<missing>");
    EXPECT_EQ(Value(m_settings, L"nested"), "<missing>");
}

TEST_F(QXThemeXmlTest, KeysAlreadyThereAreKept) {
    // Stands for a key taken from a file read earlier; the load must add "gap" beside it without
    // touching it.
    m_settings[L"size"] = ItemWith({{L"key", L"size"}, {L"value", L"earlier"}});
    ASSERT_TRUE(Load(
        QXThemeFolder::ThemeXml(QXThemeFolder::Item("size", "later") + QXThemeFolder::Item("gap", "2"))));
    EXPECT_EQ(Value(m_settings, L"size"), "earlier");
    EXPECT_EQ(Value(m_settings, L"gap"), "2");
}

TEST_F(QXThemeXmlTest, TextIsReadAsUtf8WithEntities) {
    // "Café ☕ 😀" in UTF-8, after a byte-order mark.
    ASSERT_TRUE(
        Load("\xEF\xBB\xBF" + QXThemeFolder::ThemeXml(QXThemeFolder::Item(
                                  "title", "Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x98\x80 &amp; &#x41;"))));
    // The item is looked up directly, not through Value, so that the wide text itself is compared.
    // A conversion back to UTF-8 could hide a wrong wide form.
    auto it = m_settings.find(L"title");
    ASSERT_NE(it, m_settings.end());
    std::wstring value;
    ASSERT_TRUE(ReadThemeString(it->second, value));
    // "&amp;" gives "&" and "&#x41;" gives "A" (hexadecimal 41 is 65). The compiler writes the
    // emoji as one or two units depending on the width of wchar_t, and the loaded text must match
    // that.
    EXPECT_EQ(value, L"Caf\u00e9 \u2615 \U0001F600 & A");
}

TEST_F(QXThemeXmlTest, FilesThatAreNotThemeFilesAddNothing) {
    // The first case has a complete start tag with a key before the error, so a loader that added
    // items while parsing would be caught. In the UTF-8 case 0xC3 opens a two-byte sequence that
    // 0x28 cannot continue. The nested case is well-formed, so only its 5000 levels can make it
    // fail.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not well-formed", "<Themes><Item key=\"a\" value=\"1\"></Themes>"},
        {"another root", "<Theme><Item key=\"a\" value=\"1\"/></Theme>"},
        {"empty file", ""},
        {"ill-formed UTF-8", "<Themes><Item key=\"a\" value=\"\xC3\x28\"/></Themes>"},
        {"undefined entity", "<Themes><Item key=\"a\" value=\"&nope;\"/></Themes>"},
        {"nested past the parser's limit",
         "<Themes>" + Repeat("<a>", 5000) + Repeat("</a>", 5000) + "</Themes>"},
    };
    for (const auto& [what, bytes] : cases) {
        // Without this, keys let in by one case would also fail the cases after it.
        m_settings.clear();
        EXPECT_FALSE(Load(bytes)) << what;
        EXPECT_TRUE(m_settings.empty()) << what;
    }
    EXPECT_FALSE(LoadThemeXml(m_folder.PathOf("missing.xml"), m_settings));
    EXPECT_FALSE(LoadThemeXml(m_folder.PathOf(), m_settings)); // a folder
}

class QXThemeFolderWalkTest : public ::testing::Test {
protected:
    QXThemeFolder m_folder;
    QXThemeSettings m_settings;
};

TEST_F(QXThemeFolderWalkTest, FilesAreReadDepthFirstInNameOrder) {
    // Byte order of the names: "B" < "a" < "theme.xml" < "z", and inside
    // "a": "Theme.xml" < "deeper" < "theme.xml". Each folder's contents come
    // right after its name, so the files are read as B, a/deeper, a, the top
    // file, z; the first definition of a key wins.
    using F = QXThemeFolder;
    // The folders are written out of reading order, so the results cannot come from the order of
    // creation.
    m_folder.WriteTheme("z", F::Item("u", "z") + F::Item("onlyZ", "z"));
    m_folder.WriteTheme(".", F::Item("t", "top") + F::Item("u", "top"));
    m_folder.WriteTheme("a", F::Item("k", "a") + F::Item("d", "a") + F::Item("t", "a"));
    m_folder.WriteTheme("a/deeper", F::Item("d", "a/deeper"));
    m_folder.WriteTheme("B", F::Item("b", "B") + F::Item("k", "B"));
    m_folder.Write("a/Theme.xml", F::ThemeXml(F::Item("wrongCase", "1")));
    // If this were read as a theme file, it would empty the settings and the keys from "B" and "a"
    // would be lost.
    m_folder.Write("a/theme.xml.bak", "not a theme file at all");
    ASSERT_TRUE(LoadThemeFolder(m_folder.PathOf(), m_settings));
    EXPECT_EQ(Value(m_settings, L"b"), "B");
    // "k" is in "B" and "a", and "B" is read first. Likewise "d" comes from "a/deeper", because
    // "deeper" sorts before the "theme.xml" beside it.
    EXPECT_EQ(Value(m_settings, L"k"), "B");
    EXPECT_EQ(Value(m_settings, L"d"), "a/deeper");
    EXPECT_EQ(Value(m_settings, L"t"), "a");
    EXPECT_EQ(Value(m_settings, L"u"), "top");
    EXPECT_EQ(Value(m_settings, L"onlyZ"), "z");
    EXPECT_EQ(Value(m_settings, L"wrongCase"), "<missing>");
}

TEST_F(QXThemeFolderWalkTest, ABrokenFileEmptiesWhatCameBeforeAndTheWalkGoesOn) {
    m_folder.WriteTheme("a", QXThemeFolder::Item("fromA", "1"));
    // Cut off inside a tag, and placed by name between "a" and "c", so there is something to lose
    // before it and something to gain after it.
    m_folder.Write("b/theme.xml", "<Themes><Item key=\"fromB\"");
    m_folder.WriteTheme("c", QXThemeFolder::Item("fromC", "1"));
    // An item without attributes would give "<no value>" if it were kept, so "<missing>" below
    // proves that the key itself is gone.
    m_settings[L"earlier"] = QXThemeItem{};
    ASSERT_TRUE(LoadThemeFolder(m_folder.PathOf(), m_settings));
    EXPECT_EQ(Value(m_settings, L"fromA"), "<missing>");
    EXPECT_EQ(Value(m_settings, L"earlier"), "<missing>");
    EXPECT_EQ(Value(m_settings, L"fromC"), "1");
}

TEST_F(QXThemeFolderWalkTest, FolderLinksAreNotFollowedAndOddEntriesAreSkipped) {
    m_folder.WriteTheme("real", QXThemeFolder::Item("k", "real"));
    // The link leads back to the root, so following it would walk the same tree again and again.
    // This overload throws when the system refuses to make the link, and the test then fails.
    std::filesystem::create_directory_symlink(m_folder.Root(), m_folder.Root() / "loop");
    // A folder with the theme file's name. By name, "folder" and "loop" come before "real", so the
    // walk must get past both to find the key.
    std::filesystem::create_directories(m_folder.Root() / "folder/theme.xml");
    bool loaded = LoadThemeFolder(m_folder.PathOf(), m_settings);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Value(m_settings, L"k"), "real");
}

TEST_F(QXThemeFolderWalkTest, AMissingFolderFails) {
    EXPECT_FALSE(LoadThemeFolder(m_folder.PathOf("missing"), m_settings));
    m_folder.Write("file", "x");
    // A path that names a file counts as a missing folder.
    EXPECT_FALSE(LoadThemeFolder(m_folder.PathOf("file"), m_settings));
    EXPECT_TRUE(LoadThemeFolder(m_folder.PathOf(), m_settings)); // empty folder
    EXPECT_TRUE(m_settings.empty());
}

TEST(QXThemeValues, BooleansAndIntegers) {
    struct Case {
        std::wstring value;
        int boolean; // -1 missing
        bool isInteger;
        int integer;
    };
    // "2" is an integer but no boolean, and "true" the reverse. The 32-bit limits are read and one
    // above the upper limit is refused. The lowest value is written as a difference because
    // 2147483648 does not fit an int before the minus applies.
    const std::vector<Case> cases = {
        {L"1", 1, true, 1},
        {L"0", 0, true, 0},
        {L"true", 1, false, 0},
        {L"false", 0, false, 0},
        {L" \ttrue\n", 1, false, 0},
        {L"  0 ", 0, true, 0},
        {L"TRUE", -1, false, 0},
        {L"yes", -1, false, 0},
        {L"2", -1, true, 2},
        {L"", -1, false, 0},
        {L"-17", -1, true, -17},
        {L"+8", -1, true, 8},
        {L"2147483647", -1, true, 2147483647},
        {L"-2147483648", -1, true, -2147483647 - 1},
        {L"2147483648", -1, false, 0},
        {L"99999999999999999999", -1, false, 0},
        {L"1.5", -1, false, 0},
        {L"0x10", -1, false, 0},
        {L"12 px", -1, false, 0},
        {L"--1", -1, false, 0},
    };
    for (const auto& c : cases) {
        QXThemeItem item = ItemWith({{L"key", L"k"}, {L"value", c.value}});
        // Preset to the opposite of a found value; a missing one keeps true.
        bool flag = c.boolean != 1;
        EXPECT_EQ(ReadThemeBoolean(item, flag), c.boolean >= 0) << ToUTF8(c.value);
        // For 1 the flag goes from false to true, for 0 from true to false, and for -1 it stays
        // true, which `!= 0` also expects.
        EXPECT_EQ(flag, c.boolean != 0) << ToUTF8(c.value);
        int number = 12345;
        // Calling an empty std::function throws, so passing one also proves that values without
        // "dip" never ask for the dpi.
        EXPECT_EQ(ReadThemeInteger(item, {}, number), c.isInteger) << ToUTF8(c.value);
        EXPECT_EQ(number, c.isInteger ? c.integer : 12345) << ToUTF8(c.value);
    }
    QXThemeItem noValue = ItemWith({{L"key", L"k"}});
    bool flag = true;
    int number = 3;
    std::wstring text = L"kept";
    EXPECT_FALSE(ReadThemeBoolean(noValue, flag));
    EXPECT_FALSE(ReadThemeInteger(noValue, {}, number));
    EXPECT_FALSE(ReadThemeString(noValue, text));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(text, L"kept");
}

TEST(QXThemeValues, DipValuesAreScaledAndOnlyThoseAskForTheDpi) {
    int asked = 0;
    auto dpi144 = [&] {
        ++asked;
        return 144.0f;
    };
    // At 144 dpi the factor is 144 / 96 = 1.5. So 12 gives 18, and -1 gives -1.5, which rounds
    // away from zero to -2.
    const std::vector<std::pair<std::wstring, int>> sizes = {
        {L"12dip", 18}, {L"-2dip", -3}, {L"+2dip", 3}, {L"0dip", 0}, {L"-1dip", -2}};
    for (const auto& [value, expected] : sizes) {
        int number = 0;
        EXPECT_TRUE(ReadThemeInteger(ItemWith({{L"value", value}}), dpi144, number)) << ToUTF8(value);
        EXPECT_EQ(number, expected) << ToUTF8(value);
    }
    EXPECT_EQ(asked, static_cast<int>(sizes.size()));
    // Not sizes: too short, no number, a fraction, a unit in capitals.
    for (const std::wstring value : {L"dip", L"-dip", L"xdip", L"1.5dip", L"12DIP", L"12dipx"}) {
        int number = 7;
        EXPECT_FALSE(ReadThemeInteger(ItemWith({{L"value", value}}), dpi144, number)) << ToUTF8(value);
        EXPECT_EQ(number, 7);
    }
    int number = 0;
    EXPECT_TRUE(ReadThemeInteger(ItemWith({{L"value", L"12"}}), dpi144, number));
    EXPECT_EQ(number, 12); // plain integers are not scaled
    // A huge size is held within 32 bits.
    EXPECT_TRUE(ReadThemeInteger(ItemWith({{L"value", L"2147483647dip"}}), dpi144, number));
    // The scaled size is about 3.2 billion, beyond an int. Converting such a float to int is
    // undefined in C++, so the limit has to be applied before the conversion.
    EXPECT_EQ(number, 2147483647);
}

TEST(QXThemeValues, Colours) {
    struct Case {
        std::map<std::wstring, std::wstring, std::less<>> attributes;
        bool found;
        // Filled in field order, opacity first: {128, 1, 2, 3} is "a" 128 with "r" 1, "g" 2 and
        // "b" 3.
        QXThemeColor expected;
    };
    const std::vector<Case> cases = {
        {{{L"r", L"0"}, {L"g", L"188"}, {L"b", L"212"}}, true, {255, 0, 188, 212}},
        {{{L"r", L"1"}, {L"g", L"2"}, {L"b", L"3"}, {L"a", L"128"}}, true, {128, 1, 2, 3}},
        {{{L"r", L"255"}, {L"g", L" 255 "}, {L"b", L"255"}, {L"a", L"0"}}, true, {0, 255, 255, 255}},
        {{{L"r", L"256"}, {L"g", L"0"}, {L"b", L"0"}}, false, {}},
        {{{L"r", L"-1"}, {L"g", L"0"}, {L"b", L"0"}}, false, {}},
        {{{L"r", L"0"}, {L"b", L"0"}}, false, {}},
        {{{L"r", L"0"}, {L"g", L"x"}, {L"b", L"0"}}, false, {}},
        {{{L"r", L"0"}, {L"g", L"0"}, {L"b", L""}}, false, {}},
        {{{L"r", L"0"}, {L"g", L"0"}, {L"b", L"0"}, {L"a", L"300"}}, false, {}},
        {{{L"r", L"0"}, {L"g", L"0"}, {L"b", L"0"}, {L"a", L"half"}}, false, {}},
        {{{L"value", L"#00bcd4"}}, false, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Four different values, so that a swapped channel or a partial write shows. With a good
        // "r" and "g" but an empty "b", all four must still stand.
        QXThemeColor color{1, 2, 3, 4};
        EXPECT_EQ(ReadThemeColor(QXThemeItem{cases[i].attributes}, color), cases[i].found) << "case " << i;
        QXThemeColor expected = cases[i].found ? cases[i].expected : QXThemeColor{1, 2, 3, 4};
        EXPECT_EQ(color.opacity, expected.opacity) << "case " << i;
        EXPECT_EQ(color.red, expected.red) << "case " << i;
        EXPECT_EQ(color.green, expected.green) << "case " << i;
        EXPECT_EQ(color.blue, expected.blue) << "case " << i;
    }
}

} // namespace
