/*
 * Checks the XML helpers over libxml2: parsing from memory and from files, reading text and
 * attributes, XPath selection, building and saving documents, and the limits on oversized or
 * nested input. The small helpers at the top pass null along, so a failed parse shows up as a
 * failed expectation further on. Node pointers belong to their document, which has to stay alive
 * while they are used. Entity expansion draws on a budget kept per document, so earlier reads of a
 * document can make later ones fail. The file tests work inside a folder owned by their fixture.
 */
#include "framework/core/QXXml.h"

#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXTestFolder.h"

namespace {

// The expectation is not fatal: when the result differs, the test goes on with whatever document
// came back, which may be null. The message shows at most 200 characters, because some inputs are
// very long.
QXXMLDocumentPtr Read(const std::string& text, bool expectOk = true) {
    QXXMLDocumentPtr document;
    EXPECT_EQ(ReadXMLMemory(text.data(), text.size(), document), expectOk) << text.substr(0, 200);
    return document;
}

// Null in gives null out, so Child(Root(document), ...) can be chained after a failed parse.
xmlNode* Root(const QXXMLDocumentPtr& document) {
    return document ? xmlDocGetRootElement(document.get()) : nullptr;
}

// The first element child of `node` named `name`.
xmlNode* Child(xmlNode* node, const char* name) {
    // A null node skips the loop and ends in the null return. The type check matters because text
    // nodes, such as the indentation in a saved file, are siblings of the elements.
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && IsXMLNameEqual(child, ToWide(name)))
            return child;
    return nullptr;
}

// A refused read is recorded as a failure, and the text gathered so far is still returned.
std::wstring Text(const xmlNode* element) {
    std::wstring out;
    EXPECT_TRUE(GetXMLText(element, out));
    return out;
}

// A strings file the way the locale loader builds it: the language's DTD
// spliced in as the internal subset.
const char kStrings[] = "<?xml version=\"1.0\"?>\r\n"
                        "<!DOCTYPE Root [\r\n"
                        "<!ENTITY product \"Glimmerbox\">\r\n"
                        "<!ENTITY vendor \"Vantile\">\r\n"
                        "<!ENTITY full \"&product; by &vendor;\">\r\n"
                        "<!ENTITY other \"never shown\">\r\n"
                        "]>\r\n"
                        "<Root><Strings>"
                        "<String key=\"a\">About &product;</String>"
                        "<String key=\"b\">&full; \xE2\x80\x94 &#x263A;</String>"
                        "<String key=\"c\">one<!-- a comment -->two<![CDATA[skipped]]><b>no</b>three</String>"
                        "<String key=\"\" title=\"&vendor; &amp; co\">x</String>"
                        "</Strings></Root>";

TEST(QXXmlTest, TextExpandsInternalEntitiesAndSkipsOtherChildren) {
    QXXMLDocumentPtr document = Read(kStrings);
    xmlNode* strings = Child(Root(document), "Strings");
    ASSERT_NE(strings, nullptr);
    std::vector<std::wstring> texts;
    // kStrings has no white space between its String elements, so each sibling is a String and the
    // loop gives exactly four texts.
    for (xmlNode* s = strings->children; s; s = s->next)
        texts.push_back(Text(s));
    // The second text goes through two levels: &full; becomes "&product; by &vendor;", which
    // becomes "Glimmerbox by Vantile". In the third, only the element's direct text counts, so the
    // comment, the CDATA section and the whole b element drop out, and "one", "two" and "three"
    // join up.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"About Glimmerbox", L"Glimmerbox by Vantile \u2014 \u263A",
                                                L"onetwothree", L"x"}));
    // GetXMLText appends to the string it is given and does not clear it, so a caller that reuses
    // a string has to empty it first.
    std::wstring appended = L"kept:";
    EXPECT_TRUE(GetXMLText(strings->children, appended));
    EXPECT_EQ(appended, L"kept:About Glimmerbox");
    EXPECT_FALSE(GetXMLText(nullptr, appended));
}

TEST(QXXmlTest, Attributes) {
    QXXMLDocumentPtr document = Read(kStrings);
    // The last String is the one with an empty key and a title that holds an entity reference and
    // an escaped ampersand.
    xmlNode* last = xmlGetLastChild(Child(Root(document), "Strings"));
    ASSERT_NE(last, nullptr);
    // The preset value shows whether the call writes at all. An attribute that is present but
    // empty gives true and leaves the string alone, so true does not prove that a value was
    // stored.
    std::wstring value = L"unchanged";
    EXPECT_TRUE(GetXMLAttribute(last, L"key", value)); // present but empty
    EXPECT_EQ(value, L"unchanged");
    EXPECT_TRUE(GetXMLAttribute(last, L"title", value));
    EXPECT_EQ(value, L"Vantile & co");
    // A missing name, a name in another case and a null node each give false. The single check
    // after the three calls is enough, since a write by any of them would have replaced the
    // preset.
    value = L"unchanged";
    EXPECT_FALSE(GetXMLAttribute(last, L"missing", value));
    EXPECT_FALSE(GetXMLAttribute(last, L"Title", value));
    EXPECT_FALSE(GetXMLAttribute(nullptr, L"key", value));
    EXPECT_EQ(value, L"unchanged");

    // A default value that the DTD declares counts as present.
    QXXMLDocumentPtr defaults = Read("<!DOCTYPE r [<!ATTLIST r lang CDATA \"en\">]><r/>");
    EXPECT_TRUE(GetXMLAttribute(Root(defaults), L"lang", value));
    EXPECT_EQ(value, L"en");
}

TEST(QXXmlTest, IsXMLNameEqual) {
    struct Case {
        const char* name;
        std::wstring text;
        bool equal;
    };
    // Two rules stand out here. An empty name equals nothing, not even an empty text. The
    // comparison also covers the whole wide text, so "a" does not match an "a" followed by a null
    // character and "b".
    const Case cases[] = {
        {"String", L"String", true},
        {"String", L"string", false},
        {"", L"", false},
        {"gphoto:id", L"gphoto:id", true},
        {"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9", true},
        {"\xFF", L"\u00FF", false},
        // Bytes that only look like the encoding of a text no UTF-8 holds.
        {"\xED\xA0\xBD", {wchar_t(0xD83D)}, false},
        {"a", {L'a', L'\0', L'b'}, false},
        {"\xF4\x90\x80\x80", {wchar_t(0x110000)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsXMLNameEqual(reinterpret_cast<const xmlChar*>(c.name), c.text), c.equal) << c.name;
    // The name to look for can also be built once as a QXXMLName and reused, instead of being
    // passed as wide text.
    static const QXXMLName kString(L"String");
    EXPECT_TRUE(IsXMLNameEqual(reinterpret_cast<const xmlChar*>("String"), kString));
    // The casts pick the overload, as a bare nullptr would fit both pointer types. A null name or
    // node is unequal even to the empty text.
    EXPECT_FALSE(IsXMLNameEqual(static_cast<const xmlChar*>(nullptr), L""));
    EXPECT_FALSE(IsXMLNameEqual(static_cast<const xmlNode*>(nullptr), L""));
}

// An Atom feed with the media and gphoto extensions.
const char kFeed[] =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:gphoto='http://schemas.google.com/photos/2007'"
    " xmlns:media='http://search.yahoo.com/mrss/'>"
    "<title>Albums</title>"
    "<entry><title>Beach</title><gphoto:id>1</gphoto:id>"
    "<media:group><media:thumbnail url='http://127.0.0.1/1.jpg'/></media:group></entry>"
    "<entry><title>Caf\xC3\xA9</title><gphoto:id>2</gphoto:id></entry>"
    "</feed>";

TEST(QXXmlTest, XPathWithNamespaces) {
    QXXMLDocumentPtr document = Read(kFeed);
    // The prefixes are the query's own and need not match the feed's: the feed writes gphoto: and
    // a default namespace, while the query writes g: and x:. Only the namespace addresses have to
    // agree.
    const std::vector<QXXMLNamespace> atom = {{L"x", L"http://www.w3.org/2005/Atom"},
                                              {L"g", L"http://schemas.google.com/photos/2007"}};
    std::vector<xmlNode*> entries;
    ASSERT_TRUE(SelectXMLNodes(document.get(), L"/x:feed/x:entry", entries, atom));
    ASSERT_EQ(entries.size(), 2u);

    std::vector<xmlNode*> titles;
    // The last argument is the node that a relative path starts from. With the second entry there,
    // x:title finds that entry's title, but neither the feed's own nor the first entry's.
    ASSERT_TRUE(SelectXMLNodes(document.get(), L"x:title", titles, atom, entries[1]));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(Text(titles[0]), L"Caf\u00E9");
    std::vector<xmlNode*> ids;
    // A path that begins with // searches the whole document, and the results come in document
    // order, so the first id is "1".
    ASSERT_TRUE(SelectXMLNodes(document.get(), L"//g:id", ids, atom));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(Text(ids[0]), L"1");

    // Without the prefix the default namespace's elements are not found:
    // an empty node set is still a node set.
    std::vector<xmlNode*> none = {nullptr};
    // The vector starts with one null entry, so finding it empty afterwards shows that old
    // contents are dropped even when nothing matches.
    EXPECT_TRUE(SelectXMLNodes(document.get(), L"/feed/entry", none));
    EXPECT_TRUE(none.empty());

    std::vector<xmlNode*> out;
    EXPECT_FALSE(SelectXMLNodes(document.get(), L"count(//x:entry)", out, atom)); // a number
    EXPECT_FALSE(SelectXMLNodes(document.get(), L"/x:feed[", out, atom));         // does not compile
    EXPECT_FALSE(SelectXMLNodes(document.get(), L"/y:feed", out, atom));          // unknown prefix
    // XPath 1.0 has no default namespace for unprefixed names, so a mapping with an empty prefix
    // cannot take effect and the call fails instead of ignoring it.
    EXPECT_FALSE(SelectXMLNodes(document.get(), L"/feed", out, {{L"", L"urn:x"}}));
    EXPECT_FALSE(SelectXMLNodes(nullptr, L"/feed", out));
}

// GoogleTest builds a new fixture object for each test, so m_folder is constructed afresh every
// time.
class QXXmlFileTest : public ::testing::Test {
protected:
    QXTestFolder m_folder;
};

TEST_F(QXXmlFileTest, WriteAndReadBack) {
    QXXMLDocumentPtr document;
    xmlNode* root = nullptr;
    // The document pointer owns the tree; root only points into it and must not be freed
    // separately.
    ASSERT_TRUE(NewXMLDocument(L"Account", document, root));
    ASSERT_NE(AddXMLElement(root, L"PhotoSiteUniqueName", L"Flickr"), nullptr);
    xmlNode* name = AddXMLElement(root, L"DisplayName", L"Caf\u00E9 <&> \"\u5199\" \U0001F305");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(AddXMLAttribute(name, L"kind", L"a\"b<c&d\te"), nullptr);
    ASSERT_NE(AddXMLAttribute(name, L"kind", L"second"), nullptr); // not replaced: a second one
    xmlNode* empty = AddXMLElement(root, L"Empty", L"");
    ASSERT_NE(empty, nullptr);

    LQXPath path = m_folder.Path("account.xml");
    ASSERT_TRUE(SaveXMLDocument(document.get(), path));
    // An attribute value escapes the quote and writes the tab as &#9;, because a parser turns a
    // literal tab there into a space. Element text keeps its quotes but escapes <, & and >.
    // Characters outside ASCII are written as UTF-8 bytes. Adding an element with an empty text
    // gives <Empty></Empty>, unlike an element without any child.
    EXPECT_EQ(m_folder.Read("account.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Account>\n"
              "  <PhotoSiteUniqueName>Flickr</PhotoSiteUniqueName>\n"
              "  <DisplayName kind=\"a&quot;b&lt;c&amp;d&#9;e\" kind=\"second\">Caf\xC3\xA9 &lt;&amp;&gt; "
              "\"\xE5\x86\x99\" \xF0\x9F\x8C\x85</DisplayName>\n"
              "  <Empty></Empty>\n"
              "</Account>\n");

    // Two attributes of one name make the file not well-formed: that is
    // what the caller asked for, so only the first round trip is read back.
    while (xmlUnsetProp(name, reinterpret_cast<const xmlChar*>("kind")) == 0) {
    }
    // xmlUnsetProp removes one attribute per call and returns -1 once none is left, so the loop
    // has taken away both and this one stands alone.
    ASSERT_NE(AddXMLAttribute(name, L"kind", L"a\"b<c&d\te"), nullptr);
    ASSERT_TRUE(SaveXMLDocument(document.get(), path));
    QXXMLDocumentPtr back;
    ASSERT_TRUE(ReadXMLFile(path, back));
    // The file read back has line breaks and indentation between its elements, which Child steps
    // over as text nodes.
    xmlNode* displayName = Child(Root(back), "DisplayName");
    EXPECT_EQ(Text(displayName), L"Caf\u00E9 <&> \"\u5199\" \U0001F305");
    std::wstring kind;
    EXPECT_TRUE(GetXMLAttribute(displayName, L"kind", kind));
    EXPECT_EQ(kind, L"a\"b<c&d\te");

    // The saved file must be open to its owner alone, for reading and writing. The mask 0777
    // strips the file type bits from the mode before the comparison.
    struct stat st {};
    ASSERT_EQ(::stat((m_folder.Root() + "/account.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(QXXmlFileTest, AddRefusesWhatCannotBeWrittenBack) {
    QXXMLDocumentPtr document;
    xmlNode* root = nullptr;
    ASSERT_TRUE(NewXMLDocument(L"Prefs", document, root));
    struct Case {
        std::wstring name;
        std::wstring text;
    };
    // The first four entries have a bad name with a good text, the other five a good name with a
    // character that XML 1.0 does not allow: control characters, U+FFFE, a lone surrogate, and a
    // value above U+10FFFF.
    const Case refused[] = {
        {L"", L"x"},
        {L"two words", L"x"},
        {L"1st", L"x"},
        {L"a<b", L"x"},
        {L"ok", std::wstring(L"bell") + L'\x07'},
        {L"ok", std::wstring(L"vt") + L'\x0B'},
        {L"ok", L"\uFFFE"},
        {L"ok", std::wstring(1, static_cast<wchar_t>(0xD800))},
        {L"ok", std::wstring(1, static_cast<wchar_t>(0x110000))},
    };
    // Elements and attributes follow the same rules for names and text, so each entry is tried as
    // both.
    for (const Case& c : refused) {
        EXPECT_EQ(AddXMLElement(root, c.name, c.text), nullptr) << ToUTF8(c.name);
        EXPECT_EQ(AddXMLAttribute(root, c.name, c.text), nullptr) << ToUTF8(c.name);
    }
    EXPECT_EQ(AddXMLText(root, L"\x01"), nullptr);
    // A refused call must leave the tree as it was: after all those attempts the root has neither
    // a child nor an attribute.
    EXPECT_EQ(root->children, nullptr);
    EXPECT_EQ(root->properties, nullptr);
    EXPECT_EQ(AddXMLText(nullptr, L"x"), nullptr);
    EXPECT_EQ(AddXMLElement(nullptr, L"x", L"x"), nullptr);
    EXPECT_EQ(AddXMLAttribute(nullptr, L"x", L"x"), nullptr);

    // Tab, line feed, carriage return and a surrogate pair held as two
    // units are fine; a second text merges into the first.
    xmlNode* text = AddXMLText(root, L"a\tb\nc\r");
    ASSERT_NE(text, nullptr);
    // The two units stand for one character: 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 -
    // 0xDC00) = 0x1F600.
    std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    // The return value is the text node already there, now longer. Callers have to go by the
    // returned pointer and cannot count on one node per call.
    EXPECT_EQ(AddXMLText(root, pair), text);
    EXPECT_EQ(Text(root), L"a\tb\nc\r\U0001F600");

    QXXMLDocumentPtr none;
    // The made-up pointer is never followed. It only shows that a failed call sets the root to
    // null instead of leaving the old value.
    xmlNode* noRoot = reinterpret_cast<xmlNode*>(1);
    EXPECT_FALSE(NewXMLDocument(L"bad name", none, noRoot));
    EXPECT_EQ(noRoot, nullptr);
}

TEST_F(QXXmlFileTest, SaveReplacesWholeOrLeavesTheOldFile) {
    QXXMLDocumentPtr document;
    xmlNode* root = nullptr;
    ASSERT_TRUE(NewXMLDocument(L"Prefs", document, root));
    m_folder.Write("Prefs.xml", "old");
    ASSERT_TRUE(SaveXMLDocument(document.get(), m_folder.Path("Prefs.xml")));
    // A root without children is written as an empty-element tag, and nothing of the old content
    // remains.
    EXPECT_EQ(m_folder.Read("Prefs.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Prefs/>\n");

    // Saving does not create missing folders, and a folder at the target path is not replaced. A
    // null document and an empty path fail as well.
    EXPECT_FALSE(SaveXMLDocument(document.get(), m_folder.Path("missing/Prefs.xml")));
    ASSERT_EQ(::mkdir((m_folder.Root() + "/folder").c_str(), 0700), 0);
    EXPECT_FALSE(SaveXMLDocument(document.get(), m_folder.Path("folder")));
    EXPECT_FALSE(SaveXMLDocument(nullptr, m_folder.Path("x.xml")));
    EXPECT_FALSE(SaveXMLDocument(document.get(), LQXPath()));
    // Nothing but the saved file and the folder is left behind.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Root())) {
        (void)entry;
        ++entries;
    }
    // The two are Prefs.xml and the folder made above. A third entry would be a leftover of a
    // save, such as a partly written file.
    EXPECT_EQ(entries, 2u);
}

TEST_F(QXXmlFileTest, ReadXMLFileTakesThePathLiterally) {
    // A name that looks like a URL escape is a plain file name.
    m_folder.Write("a%41.xml", "<r>literal</r>");
    // %41 is the URL escape for "A", so a reader that decodes the path would open this file
    // without any error. Both files exist, and their contents tell which one was read.
    m_folder.Write("aA.xml", "<r>decoded</r>");
    QXXMLDocumentPtr document;
    ASSERT_TRUE(ReadXMLFile(m_folder.Path("a%41.xml"), document));
    EXPECT_EQ(Text(Root(document)), L"literal");

    // The document still holds the tree from the successful read, so the null check below shows
    // that a failed read clears it.
    EXPECT_FALSE(ReadXMLFile(m_folder.Path("missing.xml"), document));
    EXPECT_EQ(document, nullptr);
    EXPECT_FALSE(ReadXMLFile(m_folder.Path(""), document));
    // Opening a FIFO for reading normally waits until a writer appears, and none ever does here.
    // The read therefore has to refuse the path without blocking, or the test would hang.
    ASSERT_EQ(::mkfifo((m_folder.Root() + "/fifo.xml").c_str(), 0600), 0);
    EXPECT_FALSE(ReadXMLFile(m_folder.Path("fifo.xml"), document));
}

std::string Repeat(const std::string& unit, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

// An entity chain where each level refers ten times to the one below.
std::string Laughs(const std::string& leaf, const std::string& use) {
    // With l0 as the leaf and nine levels above it, &l9; stands for 10^9 copies of the leaf, while
    // the document itself stays below one kilobyte for a leaf such as "lol".
    std::string text = "<!DOCTYPE r [<!ENTITY l0 \"" + leaf + "\">";
    for (int i = 1; i <= 9; ++i)
        text +=
            "<!ENTITY l" + std::to_string(i) + " \"" + Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    return text + "]>" + use;
}

// Malformed, truncated, deeply nested and hostile documents: never a crash,
// never the network or a local file outside the text, never an explosion.
TEST_F(QXXmlFileTest, HostileDocuments) {
    // The file really exists, so an external entity, DTD or include that was loaded after all
    // would bring its word into the results.
    m_folder.Write("secret.txt", "SECRET");
    const std::string secret = "file://" + m_folder.Root() + "/secret.txt";
    struct Case {
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not XML", "{\"a\":1}"},
        {"unclosed", "<r><a>"},
        {"mismatched", "<r></a>"},
        {"two roots", "<r/><r/>"},
        {"bad UTF-8", "<r>\xFF</r>"},
        {"undeclared entity", "<r>&nope;</r>"},
        {"deep nesting", Repeat("<a>", 100000) + Repeat("</a>", 100000)},
        {"deep unclosed nesting", Repeat("<a>", 1000000)},
        {"billion laughs", Laughs("lol", "<r>&l9;</r>")},
        {"billion laughs in an attribute", Laughs("lol", "<r a=\"&l9;\"/>")},
        {"empty laughs", Laughs("", "<r>&l9;</r>")},
        {"quadratic blowup", "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r>" +
                                 Repeat("&a;", 20000) + "</r>"},
        {"recursive entity", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>"},
        {"external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret + "\">]><r>&e;</r>"},
        {"external entity in an attribute",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret + "\">]><r a=\"&e;\"/>"},
        {"external parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]><r/>"},
        {"external DTD", "<!DOCTYPE r SYSTEM \"" + secret + "\"><r/>"},
        {"network entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><r>&e;</r>"},
        {"XInclude", "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + secret +
                         "\" parse=\"text\"/></r>"},
        {"huge name", "<" + std::string(100000, 'a') + "/>"},
        {"huge text", "<r>" + std::string(20000000, 'x') + "</r>"},
        {"a hundred thousand attributes",
         [] {
             std::string text = "<r";
             for (int i = 0; i < 100000; ++i)
                 text += " a" + std::to_string(i) + "=\"x\"";
             return text + "/>";
         }()},
    };
    for (const Case& c : cases) {
        QXXMLDocumentPtr document;
        // Whether a document parses is not checked here, since either answer is acceptable. What
        // counts is that the call returns and that a parsed tree keeps to the limits below.
        bool parsed = ReadXMLMemory(c.text.data(), c.text.size(), document);
        if (parsed) {
            std::vector<xmlNode*> all;
            ASSERT_TRUE(SelectXMLNodes(document.get(), L"//*", all)) << c.name;
            for (xmlNode* node : all) {
                std::wstring text, value;
                // The result is ignored on purpose: an expansion that reaches its limit makes the
                // call fail, and the text gathered until then is still checked.
                GetXMLText(node, text);
                for (xmlAttr* a = node->properties; a; a = a->next) {
                    std::wstring name;
                    ASSERT_TRUE(XMLStringToWide(a->name, name));
                    GetXMLAttribute(node, name, value);
                }
                EXPECT_EQ(text.find(L"SECRET"), std::wstring::npos) << c.name;
                EXPECT_EQ(value.find(L"SECRET"), std::wstring::npos) << c.name;
                // Literal text gives at most one character per input byte, and entities may add up
                // to 2^20 = 1,048,576 more. The quadratic case would otherwise give 100,000 *
                // 20,000 = 2 * 10^9 characters from about 160 KB.
                EXPECT_LE(text.size(), c.text.size() + (1u << 20)) << c.name;
            }
        }
    }
}

TEST(QXXmlTest, WhatTheHostileDocumentsGive) {
    // The results that matter for callers, beside "no crash" above.
    QXXMLDocumentPtr document;
    const std::string deep = Repeat("<a>", 300) + Repeat("</a>", 300);
    EXPECT_FALSE(ReadXMLMemory(deep.data(), deep.size(), document)); // past libxml2's 256 levels
    const std::string fine = Repeat("<a>", 200) + Repeat("</a>", 200);
    EXPECT_TRUE(ReadXMLMemory(fine.data(), fine.size(), document));

    // Ten levels of ten references would give 3 * 10^9 characters: either
    // libxml2 refuses the document or the text stops at the budget.
    const std::string laughs = Laughs("lol", "<r>&l9;</r>");
    if (ReadXMLMemory(laughs.data(), laughs.size(), document)) {
        std::wstring text;
        // The size is checked although the call fails, because the string may hold part of the
        // text by then. Callers have to go by the return value and not by whether the string is
        // empty.
        EXPECT_FALSE(GetXMLText(Root(document), text));
        EXPECT_LE(text.size(), 1u << 20);
    }
    // Many attributes, each well within what one call may expand, share the
    // document's budget: together they stop at 4 Mi characters.
    const std::string many = "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r>" +
                             Repeat("<p v=\"&a;\"/>", 100) + "</r>";
    ASSERT_TRUE(ReadXMLMemory(many.data(), many.size(), document));
    std::vector<xmlNode*> elements;
    ASSERT_TRUE(SelectXMLNodes(document.get(), L"/r/p", elements));
    ASSERT_EQ(elements.size(), 100u);
    // All 100 values would come to 10,000,000 characters. The budget is 4 * 2^20 = 4,194,304, so
    // at most 41 whole values of 100,000 fit, and the later reads fail.
    size_t read = 0, total = 0;
    for (xmlNode* element : elements) {
        std::wstring value;
        if (GetXMLAttribute(element, L"v", value)) {
            ++read;
            total += value.size();
        }
    }
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, 100u);
    EXPECT_LE(total, 4u << 20);
    // A document of its own starts with the whole budget.
    QXXMLDocumentPtr fresh;
    ASSERT_TRUE(ReadXMLMemory(many.data(), many.size(), fresh));
    ASSERT_TRUE(SelectXMLNodes(fresh.get(), L"/r/p", elements));
    std::wstring value;
    // The last element is the one with the least chance once a budget is used up. Reading it in
    // full from a second parse of the same text shows that the budget belongs to the document and
    // is not shared by the process.
    EXPECT_TRUE(GetXMLAttribute(elements.back(), L"v", value));
    EXPECT_EQ(value.size(), 100000u);

    // Many attributes on one element: up to 1024 are read, more are refused
    // before libxml2 spends time on them; quoted '=' and '>', comments and
    // declarations do not count.
    auto withAttributes = [](int count) {
        std::string text = "<?xml version=\"1.0\"?><!-- a=1 b=2 --><!DOCTYPE r [<!ENTITY e \"=\">]><r";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"x=y>z\"";
        // The inner element brings an attribute of its own, yet 1024 on the outer one still pass,
        // so the limit applies to each element and not to the document's total.
        return text + "><c d='1'/></r>";
    };
    for (int count : {1024, 1025}) {
        const std::string text = withAttributes(count);
        EXPECT_EQ(ReadXMLMemory(text.data(), text.size(), document), count == 1024) << count;
    }

    // A small chain expands in full.
    const std::string small = "<!DOCTYPE r [<!ENTITY a \"ab\"><!ENTITY b \"&a;&a;&a;\">]><r>[&b;&b;]</r>";
    // One &b; is three times "ab", and the root refers to it twice, which gives twelve letters
    // between the brackets.
    ASSERT_TRUE(ReadXMLMemory(small.data(), small.size(), document));
    EXPECT_EQ(Text(Root(document)), L"[abababababab]");
}

TEST(QXXmlTest, EveryTruncationIsHandled) {
    const std::string text = kFeed;
    // The loop stops one byte short of the full text, which would parse. Even the longest prefix
    // lacks the final ">" of the closing tag, so each one must be refused, the empty one included.
    for (size_t length = 0; length < text.size(); ++length) {
        // The prefix is copied into a buffer of exactly its length. A read past the end then
        // leaves the allocation, where a memory checker can notice it, instead of finding the rest
        // of the feed.
        std::vector<char> bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        QXXMLDocumentPtr document;
        EXPECT_FALSE(ReadXMLMemory(bytes.data(), bytes.size(), document)) << length;
    }
}

} // namespace
