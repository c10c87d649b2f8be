/*
 * Checks the menu file reader against real files in a test resource folder, with real action and
 * locale services registered. Most tests write a file, read it through the fixture's Read and
 * compare the tree as one line of text, where "<refused>" stands for a failed read. They cover the
 * grammar, the link between items and their action, labels from the DTD of the user's language,
 * and which paths, links and entities the loader turns down.
 */
#include "framework/core/QXMenuFile.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXLocaleTestFolder.h"
#include "framework/core/testing/QXMenuTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qxtesting::DescribeMenu;
using qxtesting::ScopedEnvironment;
using qxtesting::ToggleAction;

// Registers the services that reading needs: without the locale service no file loads, and without
// the action service every item would lack its action. "SortAlbum" is the one action registered
// here, so names such as "X" in the tests give items without one.
class QXMenuFileTest : public QXLocaleTestFolder {
protected:
    void SetUp() override {
        QXLocaleTestFolder::SetUp();
        auto actions = std::make_shared<QXActionService>();
        ASSERT_EQ(actions->RegisterAction(m_sort), QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXActionService>(actions), QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXLocaleService>(std::make_shared<QXLocaleService>()),
                  QXResult::Ok);
    }

    // Reads the file at `path`; the tree's text, or "<refused>".
    std::string Read(const std::wstring& path) {
        // Starts empty so that a refused read can be seen to have left it alone.
        std::shared_ptr<IQXMenuFolder> root;
        if (!ReadMenuFile(path, root)) {
            EXPECT_EQ(root, nullptr) << "out left untouched";
            return "<refused>";
        }
        EXPECT_NE(root, nullptr);
        // Filled beforehand, so the check below proves that the root's empty name was really
        // written.
        std::wstring name = L"x";
        EXPECT_EQ(root->GetName(name), QXResult::Ok);
        EXPECT_EQ(name, L"");
        return DescribeMenu(*root);
    }

    std::shared_ptr<ToggleAction> m_sort = std::make_shared<ToggleAction>(L"SortAlbum");
};

// Each case overwrites the same file and compares the tree's text: labels joined by commas, "-"
// for a separator, "|" for a break, and a folder as its name with its entries in brackets. An
// entry without a label leaves nothing between the commas. So "s," is two ordinary items, the
// second unlabelled, and ",[]" is an unlabelled item followed by a nameless folder whose one item
// has no label. That folder looks the same as an empty one.
TEST_F(QXMenuFileTest, Grammar) {
    struct Case {
        const char* name;
        const char* body;
        const char* tree;
    };
    const Case cases[] = {
        {"empty root", "<Root/>", ""},
        {"items in order",
         R"m(<Root><Item action="SortAlbum(a)" label="A"/><Item action="Nothing" label="B"/></Root>)m",
         "A,B"},
        {"separator and break, break label ignored",
         R"m(<Root><Item action="Separator"/><Item action="Break" label="gone"/><Item action="X" label="c"/></Root>)m",
         "-,|,c"},
        {"reserved words are exact",
         R"m(<Root><Item action="separator" label="s"/><Item action="BREAK"/></Root>)m", "s,"},
        {"missing label and name", R"m(<Root><Item action="X"/><Folder><Item action="Y"/></Folder></Root>)m",
         ",[]"},
        {"item without action ends its folder",
         R"m(<Root><Item action="X" label="a"/><Item label="n"/><Item action="X" label="b"/></Root>)m", "a"},
        {"empty action ends its folder",
         R"m(<Root><Item action="" label="n"/><Item action="X" label="b"/></Root>)m", ""},
        {"the enclosing folder goes on",
         R"m(<Root><Folder name="F"><Item action="X" label="a"/><Item/><Item action="X" label="b"/></Folder>)m"
         R"m(<Item action="X" label="c"/></Root>)m",
         "F[a],c"},
        {"nested and empty folders",
         R"m(<Root><Folder name="F"><Folder name="G"><Item action="X" label="g"/></Folder></Folder>)m"
         R"m(<Folder name="E"/></Root>)m",
         "F[G[g]],E[]"},
        {"other nodes skipped with their contents",
         R"m(<Root>text<!-- c --><Other><Item action="X" label="hidden"/></Other><?pi x?>)m"
         R"m(<item action="X" label="lower"/><Item action="X" label="kept"/></Root>)m",
         "kept"},
        {"names are case-sensitive", "<root/>", "<refused>"},
        {"another document element", R"m(<Menu><Item action="X" label="a"/></Menu>)m", "<refused>"},
        {"not well-formed", R"m(<Root><Item action="X"></Root>)m", "<refused>"},
    };
    for (const Case& c : cases) {
        Write("templates/menu.xml", qxtesting::MenuFile(c.body));
        EXPECT_EQ(Read(L"templates/menu.xml"), c.tree) << c.name;
    }
    // A missing file is refused just like a malformed one.
    EXPECT_EQ(Read(L"templates/absent.xml"), "<refused>");
}

// Four entries cover the ways an item can answer: an action with an argument it enables, the same
// action with one it does not, a name that differs from the registered one in case and so finds no
// action, and a separator. The tree is read once and the same objects are asked again after the
// action's state changes, which shows that no state is stored in the items.
TEST_F(QXMenuFileTest, ItemsAskTheirActionEachTime) {
    Write("menu.xml",
          qxtesting::MenuFile(
              R"m(<Root><Item action="SortAlbum(date)" label="Date"/>)m"
              R"m(<Item action="SortAlbum(off)" label="Off"/><Item action="Sortalbum" label="U"/>)m"
              R"m(<Item action="Separator"/></Root>)m"));
    std::shared_ptr<IQXMenuFolder> root;
    ASSERT_TRUE(ReadMenuFile(L"menu.xml", root));
    std::vector<std::shared_ptr<IQXMenuItem>> items;
    for (unsigned i = 0; i < 4; ++i) {
        std::shared_ptr<IQXMenuBase> entry;
        ASSERT_EQ(root->GetItem(i, entry), QXResult::Ok);
        // The cast succeeds for the separator as well, because marks derive from IQXMenuItem.
        items.push_back(std::dynamic_pointer_cast<IQXMenuItem>(entry));
        ASSERT_NE(items.back(), nullptr);
    }
    // Holds a real entry beforehand, so an overwrite by the failing call would show. Index 4 is
    // the first one past the four entries.
    std::shared_ptr<IQXMenuBase> past = items[0];
    EXPECT_EQ(root->GetItem(4, past), QXResult::False);
    EXPECT_EQ(past, items[0]) << "out left untouched";
    EXPECT_EQ(root->AddItem(nullptr), QXResult::False);

    struct Expect {
        bool enabled;
        bool checked;
    };
    auto check = [&](const std::vector<Expect>& expected, const char* when) {
        // The separator at index 3 is left out: it is enabled and answers IsChecked with
        // NotImplemented, which is tested at the end.
        for (std::size_t i = 0; i < 3; ++i) {
            // Both start as true, so a call that returned Ok without writing would fail wherever
            // false is expected.
            bool enabled = true, checked = true;
            EXPECT_EQ(items[i]->IsEnabled(enabled), QXResult::Ok) << when << i;
            EXPECT_EQ(items[i]->IsChecked(checked), QXResult::Ok) << when << i;
            EXPECT_EQ(enabled, expected[i].enabled) << when << i;
            EXPECT_EQ(checked, expected[i].checked) << when << i;
        }
    };
    check({{true, false}, {false, false}, {false, false}}, "before ");
    // m_sort is the very object that was registered, so this reaches the items already made. Only
    // the one whose argument is "date" becomes checked.
    m_sort->checkedArgument = L"date";
    check({{true, true}, {false, false}, {false, false}}, "after ");

    EXPECT_EQ(items[0]->Execute(), QXResult::Ok);
    EXPECT_EQ(items[2]->Execute(), QXResult::False) << "a name of no action runs nothing";
    // One run, with the argument taken from the action text; the item without an action did not
    // reach m_sort.
    EXPECT_EQ(m_sort->runs, std::vector<std::wstring>{L"date"});

    std::wstring label;
    bool flag = false;
    EXPECT_EQ(items[3]->GetLabel(label), QXResult::NotImplemented);
    EXPECT_EQ(items[3]->IsChecked(flag), QXResult::NotImplemented);
    EXPECT_EQ(items[3]->Execute(), QXResult::NotImplemented);
}

// The DTD sits at the menu file's own path below locales/ and the language, with the ending .dtd.
// An escaped ampersand in an entity reaches the label as a plain one: "By &amp;date" becomes "By
// &date". There is no German DTD, so de_DE must give the English text.
TEST_F(QXMenuFileTest, LabelsComeFromTheDTDOfTheUsersLanguage) {
    Write(
        "templates/Glimmerbox/views/PhotoAlbum/menu.xml",
        qxtesting::MenuFile(
            R"m(<Root><Folder name="&sort;"><Item action="SortAlbum(date)" label="&date;"/></Folder></Root>)m"));
    Write("locales/en/templates/Glimmerbox/views/PhotoAlbum/menu.dtd",
          "<!ENTITY sort \"Sort\">\n<!ENTITY date \"By &amp;date\tCtrl+D\">");
    Write("locales/ja/templates/Glimmerbox/views/PhotoAlbum/menu.dtd",
          "<!ENTITY sort \"並べ替え\">\n<!ENTITY date \"日付順(&amp;D)\">");
    struct Case {
        const char* locale;
        const char* tree;
    };
    for (const Case& c :
         {Case{"en_US.UTF-8", "Sort[By &date\tCtrl+D]"}, Case{"de_DE.UTF-8", "Sort[By &date\tCtrl+D]"},
          Case{"ja_JP.UTF-8", "並べ替え[日付順(&D)]"}}) {
        // The locale service was registered earlier, in SetUp, so the three rounds can differ only
        // if the language is looked up when a file is loaded.
        ScopedEnvironment locale("LC_ALL", c.locale);
        EXPECT_EQ(Read(L"templates/Glimmerbox/views/PhotoAlbum/menu.xml"), c.tree) << c.locale;
    }
}

// The same well-formed menu is written inside and outside the resource folder, so a refusal can
// come only from where the path leads, not from what the file holds.
TEST_F(QXMenuFileTest, PathsOutsideTheResourceFolderAreRefused) {
    const std::string secret = qxtesting::MenuFile(R"m(<Root><Item action="X" label="secret"/></Root>)m");
    const std::string outside = WriteAt(m_folder.String() + "/outside/menu.xml", secret);
    Write("inside/menu.xml", secret);

    // Links below the resource folder count where they lead.
    namespace fs = std::filesystem;
    // A link to a file, a link to a folder on the way to a file, and a link whose target is itself
    // inside; the last must still work.
    fs::create_symlink(outside, m_resources + "/inside/escape.xml");
    fs::create_directory_symlink(m_folder.String() + "/outside", m_resources + "/linked");
    fs::create_symlink(m_resources + "/inside/menu.xml", m_resources + "/alias.xml");

    // In order: climbing out at once, climbing out after entering a folder, an absolute path, an
    // empty path, and the two links that lead out.
    const std::wstring refused[] = {L"../outside/menu.xml", L"inside/../../outside/menu.xml",
                                    ToWide(outside),        L"",
                                    L"inside/escape.xml",   L"linked/menu.xml"};
    for (const std::wstring& path : refused)
        EXPECT_EQ(Read(path), "<refused>") << ToUTF8(path);
    EXPECT_EQ(Read(L"inside/menu.xml"), "secret");
    EXPECT_EQ(Read(L"alias.xml"), "secret") << "a link that stays inside";
}

// The DTD is read below the locale folder by the same rule: one linked in
// from outside is not read, and a file that needs its entities then fails.
TEST_F(QXMenuFileTest, LinksOutOfTheResourceFolderAreNotFollowed) {
    namespace fs = std::filesystem;
    Write("menu.xml", qxtesting::MenuFile(R"m(<Root><Item action="X" label="&label;"/></Root>)m"));
    const std::string dtd = WriteAt(m_folder.String() + "/outside/menu.dtd", "<!ENTITY label \"outside\">");
    // Made by hand because the link is the first thing placed in this folder.
    fs::create_directories(m_resources + "/locales/en");
    fs::create_symlink(dtd, m_resources + "/locales/en/menu.dtd");
    ScopedEnvironment locale("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(Read(L"menu.xml"), "<refused>");

    // The link goes first, so that a real file takes its place. Menu file, path and language stay
    // the same, which leaves the link as the only cause of the refusal above.
    fs::remove(m_resources + "/locales/en/menu.dtd");
    Write("locales/en/menu.dtd", "<!ENTITY label \"inside\">");
    EXPECT_EQ(Read(L"menu.xml"), "inside");
}

// The program runs with its resource folder linked in beside it.
class QXMenuFileLinkedRootTest : public QXMenuFileTest {
protected:
    // The link must exist and m_resources must name it before the inherited SetUp runs, so that
    // the set-up starts from the link and not from the real folder.
    void SetUp() override {
        std::filesystem::create_directories(m_folder.String() + "/real");
        std::filesystem::create_directory_symlink(m_folder.String() + "/real", m_folder.String() + "/linked");
        m_resources = m_folder.String() + "/linked";
        QXMenuFileTest::SetUp();
    }
};

// Menu file and DTD are both reached through the linked root. Links are refused for leading out of
// the root, not for being links, and the root itself may be one.
TEST_F(QXMenuFileLinkedRootTest, AResourceFolderThatIsALinkIsFollowed) {
    Write("menu.xml", qxtesting::MenuFile(R"m(<Root><Item action="X" label="&label;"/></Root>)m"));
    Write("locales/en/menu.dtd", "<!ENTITY label \"inside\">");
    ScopedEnvironment locale("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(Read(L"menu.xml"), "inside");
}

// The entity names an existing file outside the resource folder. The whole menu must be refused,
// rather than read with that file's text or with an empty label.
TEST_F(QXMenuFileTest, ExternalEntitiesAreNotLoaded) {
    WriteAt(m_folder.String() + "/outside.txt", "leaked");
    // Written out in full because the entity has to be declared in the document's own DOCTYPE.
    Write("menu.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [<!ENTITY x SYSTEM \"file://" +
                          m_folder.String() +
                          "/outside.txt\">]>\n<Root><Item action=\"X\" label=\"&x;\"/></Root>\n");
    EXPECT_EQ(Read(L"menu.xml"), "<refused>");
}

} // namespace
