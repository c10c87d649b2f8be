/*
 * Tests the menu service without a desktop: a subclass supplies ShowPopupMenu and writes down what
 * it is given. The fixture registers the action and locale services that reading a file needs. One
 * test covers the name and LoadMenu's results, the other follows ShowMenu from the file to the
 * popup and back.
 */
#include "framework/core/QXMenuService.h"

#include "framework/core/QXActionService.h"
#include "framework/core/QXLocaleService.h"
#include "framework/core/testing/QXLocaleTestFolder.h"
#include "framework/core/testing/QXMenuTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qxtesting::DescribeMenu;
using qxtesting::MenuFile;

// The portable service with a popup that notes what it was asked to show
// and answers as told.
class NotingMenuService final : public QXMenuService {
public:
    // Flattens the whole call into one string, so a single comparison covers the tree, the cursor,
    // all four edges of the rectangle and both alignments, and swapped arguments would show.
    QXResult ShowPopupMenu(const std::shared_ptr<IQXMenuFolder>& root, const QXPoint& cursor,
                           const QXRect& exclusion, int horizontal, int vertical) override {
        shown.push_back(DescribeMenu(*root) + " at " + std::to_string(cursor.x) + "," +
                        std::to_string(cursor.y) + " clear of " + std::to_string(exclusion.left) + "," +
                        std::to_string(exclusion.top) + "," + std::to_string(exclusion.right) + "," +
                        std::to_string(exclusion.bottom) + " align " + std::to_string(horizontal) + "," +
                        std::to_string(vertical));
        return answer;
    }
    std::vector<std::string> shown;
    // Returned by every call until a test changes it, which lets a test tell the popup's answer
    // from the service's own.
    QXResult answer = QXResult::Ok;
};

class QXMenuServiceTest : public QXLocaleTestFolder {
protected:
    void SetUp() override {
        QXLocaleTestFolder::SetUp();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXActionService>(std::make_shared<QXActionService>()),
                  QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXLocaleService>(std::make_shared<QXLocaleService>()),
                  QXResult::Ok);
    }
    NotingMenuService menus;
};

TEST_F(QXMenuServiceTest, NameAndLoading) {
    // Starts with text, because GetName appends and must not replace it.
    std::wstring name = L"Service:";
    EXPECT_EQ(menus.GetName(name), QXResult::Ok);
    EXPECT_EQ(name, L"Service:QXMenuService");

    Write("templates/menu.xml", MenuFile(R"m(<Root><Item action="A" label="a"/></Root>)m"));
    Write("templates/broken.xml", MenuFile(R"m(<Root><Item action="A"></Root>)m"));
    Write("templates/other.xml", MenuFile(R"m(<Menu/>)m"));
    std::shared_ptr<IQXMenuFolder> root;
    ASSERT_EQ(menus.LoadMenu(L"templates/menu.xml", root), QXResult::Ok);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(DescribeMenu(*root), "a");
    // A missing file, one that is not well-formed, one with another document element and an empty
    // path all give the same result and leave the pointer empty.
    for (const wchar_t* path :
         {L"templates/absent.xml", L"templates/broken.xml", L"templates/other.xml", L""}) {
        std::shared_ptr<IQXMenuFolder> none;
        EXPECT_EQ(menus.LoadMenu(path, none), QXResult::NotAvailable) << ToUTF8(path);
        EXPECT_EQ(none, nullptr);
    }
}

// Every ShowMenu reads its file afresh and hands the tree on with the same
// place and alignments; a file that cannot be read shows nothing.
TEST_F(QXMenuServiceTest, ShowMenuReadsTheFileEachTimeAndShowsItsTree) {
    Write("templates/menu.xml", MenuFile(R"m(<Root><Item action="A" label="a"/></Root>)m"));
    // Left, top, right, bottom; they differ from each other, so a mix-up would be seen in the
    // noted text.
    const QXRect button{10, 700, 42, 732};
    EXPECT_EQ(menus.ShowMenu(L"templates/menu.xml", {30, 710}, button, 1, 1), QXResult::Ok);
    // Rewrites the file between two calls on the same service, so the second noted line shows the
    // new tree only if nothing was kept from the first.
    Write(
        "templates/menu.xml",
        MenuFile(R"m(<Root><Folder name="F"><Item action="B" label="b"/></Folder><Item action="Separator"/>)m"
                 R"m(<Item action="A" label="a2"/></Root>)m"));
    // The popup now answers False, yet its call is still noted; a False caused by an unreadable
    // file notes nothing.
    menus.answer = QXResult::False;
    EXPECT_EQ(menus.ShowMenu(L"templates/menu.xml", {5, 6}, {}, 0, 2), QXResult::False)
        << "the popup's answer";
    // A root without entries is still a menu and reaches the popup. Its noted line therefore
    // begins with the space before "at".
    Write("templates/empty.xml", MenuFile("<Root/>"));
    menus.answer = QXResult::Ok;
    EXPECT_EQ(menus.ShowMenu(L"templates/empty.xml", {0, 0}, {}, 1, 1), QXResult::Ok);
    EXPECT_EQ(menus.shown, (std::vector<std::string>{"a at 30,710 clear of 10,700,42,732 align 1,1",
                                                     "F[b],-,a2 at 5,6 clear of 0,0,0,0 align 0,2",
                                                     " at 0,0 clear of 0,0,0,0 align 1,1"}));

    EXPECT_EQ(menus.ShowMenu(L"templates/absent.xml", {1, 1}, {}, 1, 1), QXResult::False);
    EXPECT_EQ(menus.shown.size(), 3u) << "nothing shown for a missing file";
}

} // namespace
