/*
 * Tests the XML loader on files written into a test folder: which DTD is spliced in, how entities
 * expand, which encoding is used, and which paths and files are refused. The fixture's Load makes
 * a new loader, keeps it as the owner of the document and returns the root element, or null when
 * there is no document; it also checks that no entity reference is left in a loaded document. The
 * second fixture runs the same declarations once as a DTD file and once as the document's own
 * internal subset. It covers outside files, network addresses and entities that grow very large.
 */
#include "framework/core/QXLocaleXMLLoader.h"

#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXLocaleTestFolder.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The text of the element's children, as UTF-8, and whether any entity
// reference is left below it.
std::string Content(xmlNode* node) {
    // libxml2 returns a copy that the caller owns, so it is taken over into the string before it
    // is freed. A null result counts as empty text.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Looks at the node and at the siblings after it, and goes down into the children of elements.
// Attribute values are searched separately, because libxml2 keeps their text and references in a
// child list of the attribute. A null node, as for an element without children, gives false.
bool HasReference(const xmlNode* node) {
    for (; node; node = node->next) {
        if (node->type == XML_ENTITY_REF_NODE)
            return true;
        if (node->type == XML_ELEMENT_NODE) {
            for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
                if (HasReference(attr->children))
                    return true;
            }
            if (HasReference(node->children))
                return true;
        }
    }
    return false;
}

// Gives the direct child elements in document order. Text nodes such as line breaks between
// elements are left out, so an index counts elements only. The pointers belong to the document and
// are good only as long as it is.
std::vector<xmlNode*> Elements(xmlNode* parent) {
    std::vector<xmlNode*> elements;
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            elements.push_back(child);
    }
    return elements;
}

// A missing attribute gives a marker text, so it cannot be taken for one that is present but
// empty.
std::string Attribute(xmlNode* element, const char* name) {
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
    xmlFree(value);
    return text;
}

class QXLocaleXMLLoaderTest : public QXLocaleTestFolder {
protected:
    // Loads with a fresh loader of that language; the root element on
    // success, null otherwise. The loader stays for the test's checks.
    xmlNode* Load(const std::wstring& path, int language = kQXLanguageEnglish) {
        // Replaces the loader of the call before and the document it owned, so nodes from an
        // earlier Load are not to be used after this.
        m_loader = std::make_shared<QXLocaleXMLLoader>(language);
        m_result = m_loader->Load(path);
        xmlDocPtr document = nullptr;
        // The document decides what is returned, and a document is accepted only together with an
        // Ok from Load. A loader that kept one after a failed load would be noticed here.
        if (m_loader->GetDocument(document) != QXResult::Ok)
            return nullptr;
        EXPECT_EQ(m_result, QXResult::Ok);
        xmlNode* root = xmlDocGetRootElement(document);
        EXPECT_FALSE(HasReference(root)) << "entity references left in the document";
        return root;
    }
    // Puts the file where SpliceDTD looks: for "en" and "a/WithDTD.dtd" that is
    // locales/en/a/WithDTD.dtd, which belongs to a/WithDTD.xml.
    void WriteDTD(const std::string& language, const std::string& relative, const std::string& text) {
        Write("locales/" + language + "/" + relative, text);
    }

    std::shared_ptr<QXLocaleXMLLoader> m_loader;
    // The result of the last Load, kept because that helper returns only a node.
    QXResult m_result = QXResult::Ok;
};

// Uses the same entity in an attribute and in text, and one entity whose value refers to another.
constexpr char kPage[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<Root>\n"
                         "  <Item label=\"[&greeting;]\">&greeting;, &name;!</Item>\n"
                         "  <Item>&nested;</Item>\n"
                         "</Root>\n";

// One file, two languages: each loader reads its own language's DTD.
TEST_F(QXLocaleXMLLoaderTest, SplicesTheDTDOfTheLoadersLanguage) {
    Write("templates/Test/Page.xml", kPage);
    // The percent sign has to be a character reference, since a bare one would start a parameter
    // entity reference inside an entity value. The ampersand is escaped twice: reading the
    // declaration leaves a character reference, and using the entity turns that into the plain
    // sign. So nested gives "Hello %1% & " and then the letter b in angle brackets.
    WriteDTD("en", "templates/Test/Page.dtd",
             "<!ENTITY greeting \"Hello\">\n<!ENTITY name \"world\">\n"
             "<!ENTITY nested \"&greeting; &#37;1&#37; &#38;#38; &lt;b&gt;\">\n");
    WriteDTD("ja", "templates/Test/Page.dtd",
             "<!ENTITY greeting \"こんにちは\">\n<!ENTITY name \"世界\">\n"
             "<!ENTITY nested \"&greeting; &#37;1&#37; &#38;#38; &lt;b&gt;\">\n");
    struct Case {
        int language;
        std::string first, label, second;
    };
    for (const Case& c :
         {Case{kQXLanguageEnglish, "Hello, world!", "[Hello]", "Hello %1% & <b>"},
          Case{kQXLanguageJapanese, "こんにちは, 世界!", "[こんにちは]", "こんにちは %1% & <b>"}}) {
        xmlNode* root = Load(L"templates/Test/Page.xml", c.language);
        ASSERT_NE(root, nullptr) << c.language;
        auto items = Elements(root);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(Content(items[0]), c.first);
        EXPECT_EQ(Attribute(items[0], "label"), c.label);
        EXPECT_EQ(Content(items[1]), c.second);
    }
}

// An entity may hold markup and further references; the copies land in the
// document as elements and text, expanded all the way down.
TEST_F(QXLocaleXMLLoaderTest, EntitiesWithMarkupAndNestedReferencesExpandInPlace) {
    Write("templates/Test/Page.xml",
          "<?xml version=\"1.0\"?><Root><Item a=\"&word;\">x &bold; y &word;</Item></Root>");
    WriteDTD("en", "templates/Test/Page.dtd",
             "<!ENTITY word \"plain\"><!ENTITY bold \"<B>&word; <I>&word;</I></B>\">");
    xmlNode* root = Load(L"templates/Test/Page.xml");
    ASSERT_NE(root, nullptr);
    xmlNode* item = Elements(root).at(0);
    EXPECT_EQ(Content(item), "x plain plain y plain");
    EXPECT_EQ(Attribute(item, "a"), "plain");
    auto bold = Elements(item);
    ASSERT_EQ(bold.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bold[0]->name), "B");
    ASSERT_EQ(Elements(bold[0]).size(), 1u);
}

TEST_F(QXLocaleXMLLoaderTest, WithoutItsDTDAFileThatUsesEntitiesDoesNotLoad) {
    Write("templates/Test/Page.xml", kPage);
    // Only Japanese has a DTD. The loader does not turn to another language's file, so for English
    // the entities are undeclared and the load fails, while the same XML file loads for Japanese.
    WriteDTD("ja", "templates/Test/Page.dtd",
             "<!ENTITY greeting \"x\"><!ENTITY name \"y\"><!ENTITY nested \"z\">");
    EXPECT_EQ(Load(L"templates/Test/Page.xml", kQXLanguageEnglish), nullptr);
    EXPECT_EQ(m_result, QXResult::False);
    EXPECT_NE(Load(L"templates/Test/Page.xml", kQXLanguageJapanese), nullptr);
}

TEST_F(QXLocaleXMLLoaderTest, WithoutADTDAPlainFileLoadsAsItIs) {
    // The ampersand entity is predefined in XML and the other is a character reference, so neither
    // needs a declaration.
    Write("menus/Plain.xml", "<?xml version=\"1.0\"?><Root><Item>&amp; &#x3042;</Item></Root>");
    xmlNode* root = Load(L"menus/Plain.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Content(root), "& あ");
}

// The text is UTF-8 whatever the declaration says; with a DTD the
// declaration and anything before it are replaced.
TEST_F(QXLocaleXMLLoaderTest, TheTextIsAlwaysReadAsUTF8) {
    // The declaration names Latin-1, but the bytes C3 A9 are é in UTF-8. Obeying the declaration
    // would give two characters in its place.
    const std::string latin1Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    Write("a/NoDTD.xml", latin1Declaration + "<Root>caf\xC3\xA9</Root>");
    // Everything up to the first end mark of a declaration is dropped when a DTD is spliced in.
    // Without the DTD file the text before the declaration would make the parse fail.
    Write("a/WithDTD.xml",
          "junk before the declaration <<<" + latin1Declaration + "<Root>caf\xC3\xA9 &e;</Root>");
    WriteDTD("en", "a/WithDTD.dtd", "<!ENTITY e \"\xC3\xA9t\xC3\xA9\">");
    // Begins with the three bytes of a UTF-8 byte order mark, which must not stop the load.
    Write("a/Bom.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><Root>caf\xC3\xA9</Root>");
    for (const wchar_t* path : {L"a/NoDTD.xml", L"a/WithDTD.xml", L"a/Bom.xml"}) {
        xmlNode* root = Load(path);
        ASSERT_NE(root, nullptr) << ToUTF8(path);
        // Five bytes are compared: three for "caf" and two for é. In the file with a DTD more text
        // follows, which is checked after the loop.
        EXPECT_EQ(Content(root).substr(0, 5), "caf\xC3\xA9") << ToUTF8(path);
    }
    EXPECT_EQ(Content(Load(L"a/WithDTD.xml")), "caf\xC3\xA9 \xC3\xA9t\xC3\xA9");
}

// Without "?>" there is nowhere to splice: the text is parsed unchanged.
TEST_F(QXLocaleXMLLoaderTest, AFileWithoutDeclarationKeepsItsText) {
    Write("b/Page.xml", "<Root>&e;</Root>");
    WriteDTD("en", "b/Page.dtd", "<!ENTITY e \"x\">");
    // The DTD file is there but is not spliced in, so the entity e has no declaration.
    EXPECT_EQ(Load(L"b/Page.xml"), nullptr);
    // Declares the entity itself and has no XML declaration. The text "own" shows that the DTD
    // file, which gives "spliced", was left out.
    Write("b/Own.xml", "<!DOCTYPE Root [<!ENTITY e \"own\">]><Root>&e;</Root>");
    WriteDTD("en", "b/Own.dtd", "<!ENTITY e \"spliced\">");
    xmlNode* root = Load(L"b/Own.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Content(root), "own");
}

TEST_F(QXLocaleXMLLoaderTest, ALoaderHoldsOneDocument) {
    QXLocaleXMLLoader loader(kQXLanguageEnglish);
    // Starts out as something other than null, so the check below shows that GetDocument itself
    // writes the null when it fails. The value is only compared and not followed.
    xmlDocPtr document = reinterpret_cast<xmlDocPtr>(1);
    EXPECT_EQ(loader.GetDocument(document), QXResult::False);
    EXPECT_EQ(document, nullptr);

    Write("c/One.xml", "<?xml version=\"1.0\"?><Root>one</Root>");
    Write("c/Two.xml", "<?xml version=\"1.0\"?><Root>two</Root>");
    ASSERT_EQ(loader.Load(L"c/One.xml"), QXResult::Ok);
    xmlDocPtr first = nullptr;
    ASSERT_EQ(loader.GetDocument(first), QXResult::Ok);
    // Load refuses as soon as a document is held, before it looks at the path. Pointers given out
    // earlier therefore stay good for the life of the loader.
    EXPECT_EQ(loader.Load(L"c/Two.xml"), QXResult::False);
    xmlDocPtr again = nullptr;
    ASSERT_EQ(loader.GetDocument(again), QXResult::Ok);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Content(xmlDocGetRootElement(again)), "one");
}

TEST_F(QXLocaleXMLLoaderTest, UnreadableOrBrokenFilesDoNotLoad) {
    Write("d/Broken.xml", "<?xml version=\"1.0\"?><Root><Item></Root>");
    // A single E9 byte is é in Latin-1 but is not valid UTF-8 when a plain character follows it.
    Write("d/NotUtf8.xml", "<?xml version=\"1.0\"?><Root>caf\xE9</Root>");
    Write("d/Empty.xml", "");
    // Makes Folder.xml a folder, so that path exists but cannot be read as a text file.
    Write("d/Folder.xml/inside", "x");
    for (const wchar_t* path :
         {L"d/Missing.xml", L"d/Broken.xml", L"d/NotUtf8.xml", L"d/Empty.xml", L"d/Folder.xml"}) {
        EXPECT_EQ(Load(path), nullptr) << ToUTF8(path);
        EXPECT_EQ(m_result, QXResult::False) << ToUTF8(path);
    }
}

// Paths come from program text and from action links; none may reach a
// file outside the resource folder, even one that is there.
TEST_F(QXLocaleXMLLoaderTest, PathsThatLeaveTheResourceFolderAreRefused) {
    // A well-formed file that really exists, so the refusals of the paths leading to it are not
    // due to a missing or broken file.
    const std::string outside = WriteAt(m_folder.String() + "/Outside.xml", "<?xml version=\"1.0\"?><Root/>");
    Write("e/Inside.xml", "<?xml version=\"1.0\"?><Root/>");
    // In turn: a parent step at the start, parent steps further in, an absolute path, an empty
    // path, and a parent step as the last component. IsContainedRelativePath compares whole
    // components, so "e/../../Outside.xml" is refused at its second one.
    for (const std::wstring& path : {std::wstring(L"../Outside.xml"), std::wstring(L"e/../../Outside.xml"),
                                     ToWide(outside), std::wstring(L""), std::wstring(L"e/..")}) {
        EXPECT_EQ(Load(path), nullptr) << ToUTF8(path);
        EXPECT_EQ(m_result, QXResult::False) << ToUTF8(path);
    }
    EXPECT_NE(Load(L"e/Inside.xml"), nullptr);
    // A single dot does not leave the folder and is accepted.
    EXPECT_NE(Load(L"e/./Inside.xml"), nullptr);
}

TEST_F(QXLocaleXMLLoaderTest, WithoutADirectoryServiceNothingLoads) {
    Write("f/Page.xml", "<?xml version=\"1.0\"?><Root/>");
    // Takes the directory service away. ResolveBelow then has no folder to start from, and the
    // load fails although the file is there.
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
    EXPECT_EQ(Load(L"f/Page.xml"), nullptr);
    EXPECT_EQ(m_result, QXResult::False);
}

// ---- Hostile files -------------------------------------------------------

// Declarations that try to pull in outside content, each placed once in the
// spliced DTD and once in the document's own internal subset.
class QXLocaleXMLLoaderHostileTest : public QXLocaleXMLLoaderTest {
protected:
    // Loads a document that uses `reference` in its text, with
    // `declarations` as its DTD file and then as its own internal subset;
    // checks that neither load lets `leak` into the document.
    void ExpectRefused(const std::string& declarations, const std::string& reference,
                       const std::string& leak) {
        Write("h/Spliced.xml", "<?xml version=\"1.0\"?><Root>" + reference + "</Root>");
        WriteDTD("en", "h/Spliced.dtd", declarations);
        // No DTD file is written for this one, so SpliceDTD leaves the text alone and the
        // document's own subset is what gets parsed.
        Write("h/Own.xml",
              "<?xml version=\"1.0\"?><!DOCTYPE Root [" + declarations + "]><Root>" + reference + "</Root>");
        for (const wchar_t* path : {L"h/Spliced.xml", L"h/Own.xml"}) {
            xmlNode* root = Load(path);
            // A check that lets the test go on, so the second file is tried as well and a document
            // that did load can still be searched for the leaked text.
            EXPECT_EQ(root, nullptr) << ToUTF8(path) << " loaded with " << declarations;
            if (root) {
                EXPECT_EQ(Content(root).find(leak), std::string::npos) << ToUTF8(path);
            }
        }
    }

    // The file lies outside the resource folder. The path returned is used both as a plain system
    // identifier and behind a file scheme.
    std::string SecretFile() {
        return WriteAt(m_folder.String() + "/private/secret.txt", "TOP-SECRET-CONTENT\n");
    }
};

TEST_F(QXLocaleXMLLoaderHostileTest, AnExternalEntityToALocalFileIsNotRead) {
    const std::string secret = SecretFile();
    ExpectRefused("<!ENTITY secret SYSTEM \"file://" + secret + "\">", "&secret;", "TOP-SECRET");
    ExpectRefused("<!ENTITY secret SYSTEM \"" + secret + "\">", "&secret;", "TOP-SECRET");
}

TEST_F(QXLocaleXMLLoaderHostileTest, AnExternalParameterEntityIsNotRead) {
    const std::string dtd = WriteAt(m_folder.String() + "/private/leak.dtd", "<!ENTITY leaked \"LEAKED\">");
    // Reading the outside file would declare the entity leaked. As it is not read, the reference
    // in the text has no definition and the load is refused.
    ExpectRefused("<!ENTITY % outside SYSTEM \"file://" + dtd + "\"> %outside;", "&leaked;", "LEAKED");
}

// An external entity that is declared but never used does no harm: the file
// loads and nothing outside is read.
TEST_F(QXLocaleXMLLoaderHostileTest, AnUnusedExternalEntityIsHarmless) {
    const std::string secret = SecretFile();
    Write("h/Unused.xml", "<?xml version=\"1.0\"?><Root>&word;</Root>");
    WriteDTD("en", "h/Unused.dtd",
             "<!ENTITY secret SYSTEM \"file://" + secret + "\"><!ENTITY word \"fine\">");
    xmlNode* root = Load(L"h/Unused.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Content(root), "fine");
}

// A listening socket on the loopback address; says whether anybody tried to
// connect.
class LoopbackListener {
public:
    LoopbackListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at zero, so bind picks a free one and tests running side by side do not
        // collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(m_socket, 16), 0);
        // Reads back the address that bind settled on; its port is needed for Url.
        EXPECT_EQ(::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(m_socket); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    bool WasContacted() const {
        // There is no accept: the system completes a connection to a listening socket by itself,
        // and the socket then counts as readable. The wait of up to 200 ms gives a late connection
        // time to show.
        pollfd entry{m_socket, POLLIN, 0};
        return ::poll(&entry, 1, 200) > 0;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

TEST_F(QXLocaleXMLLoaderHostileTest, NoNetworkRequestIsMade) {
    LoopbackListener server;
    // The text to search for hardly matters here; what counts is that the loads are refused and
    // that nobody has connected by the end.
    ExpectRefused("<!ENTITY remote SYSTEM \"" + server.Url("/remote.txt") + "\">", "&remote;", "x");
    ExpectRefused("<!ENTITY % remote SYSTEM \"" + server.Url("/remote.dtd") + "\"> %remote;", "&fromRemote;",
                  "x");
    // A document type whose external subset lives on a server.
    Write("h/Network.xml", "<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"" + server.Url("/external.dtd") +
                               "\"><Root>&fromRemote;</Root>");
    // Only the external subset could declare fromRemote, and it is not fetched, so the reference
    // cannot be resolved.
    EXPECT_EQ(Load(L"h/Network.xml"), nullptr);
    // Names the same external subset but refers to nothing in it, so the document must load, still
    // without a request.
    Write("h/NetworkPlain.xml", "<?xml version=\"1.0\"?><!DOCTYPE Root SYSTEM \"" +
                                    server.Url("/external.dtd") + "\"><Root>ok</Root>");
    xmlNode* root = Load(L"h/NetworkPlain.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Content(root), "ok");
    // Asked once after all six loads: two files for each ExpectRefused call and the two documents
    // above. The listener has to be there before the first of them.
    EXPECT_FALSE(server.WasContacted());
}

// Level 0 is "lol" and each further level is ten references to the one below, so level n expands
// to 3 times 10 to the power n characters. Level 1 gives 30, and level 9 gives 3 billion from a
// few hundred characters of declarations.
std::string Laughs(int levels, const std::string& name = "lol") {
    std::string declarations = "<!ENTITY " + name + "0 \"lol\">";
    for (int level = 1; level <= levels; ++level) {
        declarations += "<!ENTITY " + name + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            declarations += "&" + name + std::to_string(level - 1) + ";";
        declarations += "\">";
    }
    return declarations;
}

TEST_F(QXLocaleXMLLoaderHostileTest, BillionLaughsAreRefused) {
    ExpectRefused(Laughs(9), "&lol9;", "lollollollollollollollollollollollollollollollollollollollollollol");
    // The same through an attribute value.
    Write("h/Attribute.xml", "<?xml version=\"1.0\"?><Root a=\"&lol9;\"/>");
    // Here the root has no text at all, so the refusal has to come from the entity in the
    // attribute value.
    WriteDTD("en", "h/Attribute.dtd", Laughs(9));
    EXPECT_EQ(Load(L"h/Attribute.xml"), nullptr);
}

// Many references to one large entity: libxml2 keeps them as cheap pointers
// while parsing; expanding them would make 400 MB from a 100 kB file.
TEST_F(QXLocaleXMLLoaderHostileTest, ManyReferencesToALargeEntityAreRefused) {
    // A reference is 5 characters, so 20000 of them make the 100 kB, and 20000 copies of 20000
    // characters make the 400 MB. Entities are not nested here, so a limit on depth alone would
    // not stop this; the total size has to be limited.
    const std::string big(20000, 'x');
    std::string references;
    for (int i = 0; i < 20000; ++i)
        references += "&big;";
    // Three copies in a row are searched for, which can stand in the root's text only if
    // references were expanded.
    ExpectRefused("<!ENTITY big \"" + big + "\">", references, big + big + big);
    Write("h/ManyAttributes.xml", "<?xml version=\"1.0\"?><Root a=\"" + references + "\"/>");
    WriteDTD("en", "h/ManyAttributes.dtd", "<!ENTITY big \"" + big + "\">");
    EXPECT_EQ(Load(L"h/ManyAttributes.xml"), nullptr);
}

// Ordinary use of the same means stays inside the limits: many references
// to a paragraph that itself refers to a word.
TEST_F(QXLocaleXMLLoaderHostileTest, OrdinaryExpansionLoads) {
    // Each paragraph refers to word twice, so this takes 500 expansions of paragraph and 1000 of
    // word. At 53 characters each, the items come to 26500 characters.
    std::string items;
    for (int i = 0; i < 500; ++i)
        items += "<Item>&paragraph;</Item>";
    Write("h/Ordinary.xml", "<?xml version=\"1.0\"?><Root>" + items + "</Root>");
    WriteDTD(
        "en", "h/Ordinary.dtd",
        "<!ENTITY word \"Glimmerbox\"><!ENTITY paragraph \"&word; shows photos. &word; plays slideshows.\">");
    xmlNode* root = Load(L"h/Ordinary.xml");
    ASSERT_NE(root, nullptr);
    auto elements = Elements(root);
    ASSERT_EQ(elements.size(), 500u);
    // The last item is checked because a limit reached on the way would show at the end.
    EXPECT_EQ(Content(elements[499]), "Glimmerbox shows photos. Glimmerbox plays slideshows.");
}

} // namespace
