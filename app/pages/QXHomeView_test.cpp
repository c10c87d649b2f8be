/*
 * Drives the real home page in a browser view: accounts go into a live photo service, the page is
 * shown through the view service, and scripts evaluated in the page read back what its snippets
 * built. Clicks end in actions, which are written to a shared list or, in the last fixture, really
 * run. The test's update service doubles as the signal that the page is filled, because the fill
 * asks for an update check after adding the tiles. So a test reads the check counter before it
 * causes a load, and waits for it to grow before it evaluates anything.
 */
#include "app/pages/QXHomeView.h"

#include "app/accounts/QXPhotoAccountOthers.h"
#include "app/accounts/QXPhotoService.h"
#include "app/accounts/QXPhotoSites.h"
#include "app/pages/QXAccountActions.h"
#include "app/pages/QXGlimmerboxDirectory.h"
#include "app/pages/testing/PageTesting.h"
#include "framework/core/IQXAction.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/QXActionFields.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/IQXToolbar.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXViewActions.h"
#include "framework/view/QXViewService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes down the argument texts it is run with, by action name.
class RecordingAction final : public QXAction {
public:
    RecordingAction(const wchar_t* name, std::vector<std::wstring>& log)
        : QXAction(name, L"Glimmerbox"), m_log(log) {
        (void)GetName(m_name); // always Ok
    }
    QXResult Execute(const std::wstring& arguments) override {
        // The recorded form is the name with the raw argument text in brackets, for example
        // "RemovePhotoCache(All)". HomePageTest::Fields takes it apart again.
        m_log.push_back(m_name + L"(" + arguments + L")");
        return QXResult::Ok;
    }

private:
    // Refers to the fixture's list, so a registered action must not run once the fixture is gone.
    std::vector<std::wstring>& m_log;
    std::wstring m_name;
};

// Answers at once with `available`, or keeps the handler for the test.
class StandInUpdateService final : public IQXUpdateService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"StandInUpdateService";
        return QXResult::Ok;
    }
    QXResult CheckUpdate(std::shared_ptr<IQXUpdateHandler> handler) override {
        // Counted before the answer is given, so a check that is left waiting also marks the page
        // as filled.
        ++checks;
        if (answerNow)
            return handler->OnUpdateChecked(available);
        waiting = handler;
        return QXResult::Ok;
    }
    // By default a check is answered at once with "no update", so a test that leaves these fields
    // alone sees no notice.
    bool answerNow = true;
    bool available = false;
    int checks = 0;
    // Weak, so a check left waiting does not keep the page alive. A test has to lock it before it
    // can answer late.
    std::weak_ptr<IQXUpdateHandler> waiting;
};

// Builds the home page as the application does: edit mode for exactly "Edit".
class HomeBuilder final : public IQXViewBuilder {
public:
    QXResult GetName(std::wstring& name) override {
        name = L"Home";
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring& parameters) override {
        view = std::make_shared<QXHomeView>(parameters == L"Edit");
        return QXResult::Ok;
    }
};

// Another page to put on top of the home page: a blank browser view.
class OtherBuilder final : public IQXViewBuilder {
public:
    QXResult GetName(std::wstring& name) override {
        name = L"Other";
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        view = std::make_shared<QXBrowserView>();
        return QXResult::Ok;
    }
};

// Sets up the services behind the page and offers helpers to add accounts, show the page and wait
// for it. Which actions get registered is left to a virtual method, so a derived fixture can swap
// the recording ones for real ones.
class HomePageTest : public pagetest::PageFixture {
protected:
    void SetUp() override {
        // Comes first: the directory and action services fetched below must already be registered.
        PageFixture::SetUp();
        auto& manager = GetServiceManager();
        std::shared_ptr<IQXDirectoryService> directories;
        ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
        ASSERT_EQ(directories->AddDirectory(std::make_shared<QXGlimmerboxDirectory>()), QXResult::Ok);
        // Folder accounts copy their picture in through an HTTP client.
        ASSERT_EQ(manager.RegisterService<IQXHttpClientFactoryService>(
                      std::make_shared<QXWinMFCHttpClientFactoryService>()),
                  QXResult::Ok);
        // Kept under its concrete type as well, because the tests call the service directly to add
        // accounts and to look them up.
        photos = std::make_shared<QXPhotoService>();
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(photos), QXResult::Ok);
        ASSERT_EQ(photos->Initialize(), QXResult::Ok);
        ASSERT_EQ(photos->OnApplicationStarted(), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXUpdateService>(updates), QXResult::Ok);

        std::shared_ptr<IQXActionService> actions;
        ASSERT_EQ(GetActionService(actions), QXResult::Ok);
        // A derived fixture's version is reached here, because the framework calls SetUp after the
        // whole object is built. The same call from a constructor would stop at this class.
        RegisterActions(*actions);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<HomeBuilder>()), QXResult::Ok);
        ASSERT_EQ(world->views->RegisterViewBuilder(std::make_shared<OtherBuilder>()), QXResult::Ok);
    }
    // Actions that write down what the page asks for and do nothing.
    virtual void RegisterActions(IQXActionService& actions) {
        for (const wchar_t* name : {L"ShowView", L"ShowNewAccountView", L"RemovePhotoCache",
                                    L"RemovePhotoAccount", L"PreviousView", L"ReturnRootView"})
            ASSERT_EQ(actions.RegisterAction(std::make_shared<RecordingAction>(name, ran)), QXResult::Ok);
    }
    void TearDown() override {
        // The chooser belongs to the class, not to an account or a site, so one left behind by a
        // test that stopped early would reach the next test.
        QXPhotoSiteFolder::SetChooser({});
        PageFixture::TearDown();
    }

    // A real folder account, made as the folder site makes one when the
    // user picks `folder`.
    std::wstring AddFolderAccount(const std::string& name) {
        // The chooser replaces the folder dialog: it hands the site a path under the temporary
        // folder and reports that the user accepted. The path returned at the end is also the
        // account's display name, which is how tests look the account up through UniqueNameOf.
        const fs::path folder = pictures.Path() / name;
        fs::create_directories(folder);
        // Captures the path by value, since the chooser is stored beyond this statement.
        QXPhotoSiteFolder::SetChooser([folder](const LQXPath&, LQXPath& chosen) {
            chosen = LQXPath(ToWide(folder.string()));
            return true;
        });
        std::shared_ptr<IQXPhotoSite> site;
        EXPECT_EQ(photos->FindSite(L"Folder", site), QXResult::Ok);
        EXPECT_EQ(site->StartAddAccount(nullptr), QXResult::Ok);
        QXPhotoSiteFolder::SetChooser({});
        // Lets work queued by the new account finish, so that clearing the list afterwards also
        // removes an action that arrives late.
        RunUntilIdle();
        ran.clear(); // the site's own return to the root view
        return ToWide(folder.string());
    }

    // A Picasa account and, when asked, "others" accounts that follow it.
    std::shared_ptr<IQXPhotoAccount> AddPicasaAccount(const std::wstring& uniqueName,
                                                      const std::wstring& displayName,
                                                      const std::vector<std::wstring>& others = {}) {
        // The account is made by its site but gets its names here, without any sign-in, and must
        // be named before it is added.
        std::shared_ptr<IQXPhotoSite> site;
        std::shared_ptr<IQXPhotoAccount> account;
        EXPECT_EQ(photos->FindSite(L"Picasa", site), QXResult::Ok);
        EXPECT_EQ(site->CreateAccount(account), QXResult::Ok);
        EXPECT_EQ(account->SetPhotoSiteUniqueName(L"Picasa"), QXResult::Ok);
        EXPECT_EQ(account->SetUniqueName(uniqueName), QXResult::Ok);
        EXPECT_EQ(account->SetDisplayName(displayName), QXResult::Ok);
        EXPECT_EQ(photos->AddAccount(account), QXResult::Ok);
        // Numbers the followers friend-1, friend-2 and so on. It restarts with every call, so two
        // calls with followers in one test would repeat those unique names.
        int n = 0;
        for (const auto& name : others) {
            auto other = std::make_shared<QXPhotoAccountOAuth20Others>(L"friend-" + std::to_wstring(++n),
                                                                       name, L"", account);
            EXPECT_EQ(photos->AddAccount(other), QXResult::Ok);
        }
        return account;
    }

    // Shows "Home" (with its argument text) and waits until it is filled.
    std::shared_ptr<QXHomeView> ShowHome(const std::wstring& arguments = L"") {
        // Read before the page is shown. If the fill came while ShowView was still running and the
        // counter were read afterwards, the wait would look for a second fill that does not come.
        const int fills = updates->checks;
        EXPECT_EQ(world->views->ShowView(L"Home", arguments), QXResult::Ok);
        // Null when something other than a home page is on top; the caller then gets null back and
        // has to assert on it.
        auto page = ActiveHome();
        if (page)
            WaitForFill(*page, fills);
        return page;
    }
    // Every fill of the page ends by asking for the update check: that is
    // waited for without running scripts in the page meanwhile (a script
    // call waits in a loop of its own, which the page's load must not meet).
    void WaitForFill(QXHomeView& page, int fillsBefore) {
        // Compares with the earlier count instead of looking for a fixed number, so it works for
        // the first load and for later ones in the same test.
        ASSERT_TRUE(RunUntil([&] { return updates->checks > fillsBefore; }));
        EXPECT_EQ(Eval(page, L"document.getElementById('home').classList.contains('home-filled')"), L"true");
    }
    std::shared_ptr<QXHomeView> ActiveHome() {
        std::shared_ptr<IQXView> view;
        EXPECT_EQ(world->views->GetActiveView(view), QXResult::Ok);
        // The cast gives null for another kind of view, such as the blank one from OtherBuilder.
        return std::dynamic_pointer_cast<QXHomeView>(view);
    }
    std::wstring Eval(IQXBrowser& page, const std::wstring& expression) { return Evaluate(page, expression); }
    // Clicks the element as a user would and waits for the action it runs.
    bool ClickAndWaitForAction(IQXBrowser& page, const std::wstring& selector, std::size_t before) {
        // The script reports a selector that matches nothing as 'missing', so a wrong selector
        // fails here with its text and not as a wait that runs out. The selector is passed as a
        // script literal because it may hold quotes, as [data-site="Folder"] does.
        EXPECT_EQ(Eval(page, L"(function(){var e=document.querySelector(" + ScriptStringLiteral(selector) +
                                 L"); if(!e) return 'missing'; e.click(); return 'clicked';})()"),
                  L"clicked")
            << ToUTF8(selector);
        // The action may run after the click returns, so this waits until the list is longer than
        // `before`, the number of actions recorded up to the click.
        return RunUntil([&] { return ran.size() > before; });
    }
    std::vector<std::wstring> Toolbar(QXHomeView& page, int index) {
        std::shared_ptr<IQXToolbar> toolbar;
        EXPECT_EQ(page.GetToolbar(index, toolbar), QXResult::Ok);
        std::vector<std::wstring> items;
        int count = 0;
        if (!toolbar || toolbar->GetCount(count) != QXResult::Ok)
            return items;
        for (int i = 0; i < count; ++i) {
            std::wstring item;
            EXPECT_EQ(toolbar->GetItem(static_cast<unsigned>(i), item), QXResult::Ok);
            items.push_back(item);
        }
        return items;
    }
    // The fields of a recorded action's argument text, decoded.
    static std::vector<std::wstring> Fields(const std::wstring& recorded, const std::wstring& action) {
        const std::wstring prefix = action + L"(";
        // The prefix test comes first and also covers an empty text, for which back() would be
        // undefined. A mismatch gives a single marker field that names the expected action, so the
        // comparison in the test fails readably.
        if (recorded.rfind(prefix, 0) != 0 || recorded.back() != L')')
            return {L"<not " + action + L">"};
        // Cuts off the name and both brackets before decoding. For "RemovePhotoCache(All)" that is
        // 21 characters less a prefix of 17 and the closing bracket, which leaves the 3 of "All".
        return SplitActionFields(recorded.substr(prefix.size(), recorded.size() - prefix.size() - 1));
    }
    // The selector of the tile of the account with that unique name.
    std::wstring TileOf(const std::wstring& uniqueName) {
        // The page marks a tile with the account's index in the service, so the unique name is
        // turned into that index. The selector holds until accounts are added or removed, because
        // the indexes may shift then.
        std::int32_t count = 0;
        EXPECT_EQ(photos->GetAccountCount(count), QXResult::Ok);
        for (std::int32_t i = 0; i < count; ++i) {
            std::shared_ptr<IQXPhotoAccount> account;
            std::wstring name;
            if (photos->GetAccount(static_cast<unsigned>(i), account) == QXResult::Ok &&
                account->GetUniqueName(name) == QXResult::Ok && name == uniqueName)
                return L"[data-account=\"" + std::to_wstring(i) + L"\"]";
        }
        return L"<none>";
    }
    std::wstring UniqueNameOf(const std::wstring& displayName) {
        // Takes the first account with that display name, so a test needs distinct display names
        // for a clear answer.
        std::int32_t count = 0;
        EXPECT_EQ(photos->GetAccountCount(count), QXResult::Ok);
        for (std::int32_t i = 0; i < count; ++i) {
            std::shared_ptr<IQXPhotoAccount> account;
            std::wstring name, unique;
            if (photos->GetAccount(static_cast<unsigned>(i), account) == QXResult::Ok &&
                account->GetDisplayName(name) == QXResult::Ok && name == displayName &&
                account->GetUniqueName(unique) == QXResult::Ok)
                return unique;
        }
        return L"<none>";
    }

    qxtesting::TemporaryFolder pictures{"qxhomepictures"};
    std::shared_ptr<QXPhotoService> photos;
    // Made with the fixture object, so a test can set its fields before the first page is shown.
    std::shared_ptr<StandInUpdateService> updates = std::make_shared<StandInUpdateService>();
    // What the recording actions have written so far. Tests clear it after use, which is why many
    // waits start from 0.
    std::vector<std::wstring> ran;
};

// Two folder accounts with pictures and one Picasa account without cover both looks of a tile. The
// expected names and sites are read back from the service, so the test asserts the same order
// without fixing which order that is.
TEST_F(HomePageTest, ListsTheAccountsWithTheirPicturesAndSiteNames) {
    const std::wstring trip = AddFolderAccount("Trip 2026");
    const std::wstring garden = AddFolderAccount("Garden");
    AddPicasaAccount(L"ann-picasa", L"Ann Example");
    auto page = ShowHome();
    ASSERT_TRUE(page);

    EXPECT_EQ(Eval(*page, L"document.querySelectorAll('.home-item').length"), L"3");
    // In the photo service's order, each with its own name and its site's.
    std::vector<std::wstring> names, sites;
    for (int i = 0; i < 3; ++i) {
        // Tiles are taken by position and not by account index, because the order on the page is
        // the thing under test.
        const std::wstring item = L"document.querySelectorAll('.home-item')[" + std::to_wstring(i) + L"]";
        // A folder's tile leads with the folder's own name and shows its path below.
        names.push_back(Eval(*page, L"(" + item + L".querySelector('.home-detail') || " + item +
                                        L".querySelector('.home-name')).textContent"));
        sites.push_back(Eval(*page, item + L".querySelector('.home-site').textContent"));
    }
    std::vector<std::wstring> expected;
    std::int32_t count = 0;
    ASSERT_EQ(photos->GetAccountCount(count), QXResult::Ok);
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        std::wstring name;
        ASSERT_EQ(photos->GetAccount(static_cast<unsigned>(i), account), QXResult::Ok);
        ASSERT_EQ(account->GetDisplayName(name), QXResult::Ok);
        expected.push_back(name);
    }
    EXPECT_EQ(names, expected);
    // Sorted in the script, so this checks just the short folder names and not their order.
    EXPECT_EQ(Eval(*page, L"Array.from(document.querySelectorAll('[data-site=\"Folder\"] .home-name')).map("
                          L"function(e){return e.textContent;}).sort().join('|')"),
              L"Garden|Trip 2026");
    for (std::size_t i = 0; i < sites.size(); ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        std::shared_ptr<IQXPhotoSite> site;
        std::wstring siteName;
        ASSERT_EQ(photos->GetAccount(static_cast<unsigned>(i), account), QXResult::Ok);
        ASSERT_EQ(account->GetPhotoSite(site), QXResult::Ok);
        ASSERT_EQ(site->GetDisplayName(siteName), QXResult::Ok);
        EXPECT_FALSE(siteName.empty());
        EXPECT_EQ(sites[i], siteName);
    }
    // The folder accounts' pictures load; the account without one shows the frame mark.
    EXPECT_TRUE(WaitForScript(*page, L"Array.from(document.querySelectorAll('[data-site=\"Folder\"] img'))"
                                     L".every(function(i){return i.complete && i.naturalWidth > 0;})"));
    // Needed beside the check above, since every() is also true for an empty list and would pass
    // with no pictures at all.
    EXPECT_EQ(Eval(*page, L"document.querySelectorAll('[data-site=\"Folder\"] img').length"), L"2");
    EXPECT_EQ(Eval(*page, L"!!document.querySelector('[data-site=\"Picasa\"] .home-picture-none')"), L"true");
    EXPECT_EQ(Eval(*page, L"document.getElementById('create').hidden"), L"true");

    // A tile opens the account's album list.
    ASSERT_TRUE(ClickAndWaitForAction(*page, L"[data-site=\"Folder\"] a", 0));
    ASSERT_EQ(ran.size(), 1u);
    const auto fields = Fields(ran[0], L"ShowView");
    ASSERT_EQ(fields.size(), 3u) << ToUTF8(ran[0]);
    EXPECT_EQ(fields[0], L"PhotoAlbum");
    EXPECT_EQ(fields[1], L"Folder");
    // The selector takes the first folder tile, and which folder that is depends on the service's
    // order.
    EXPECT_TRUE(fields[2] == UniqueNameOf(trip) || fields[2] == UniqueNameOf(garden)) << ToUTF8(fields[2]);

    // The edit entry is there because accounts exist. Without them toolbar 0 has the first entry
    // alone.
    EXPECT_EQ(Toolbar(*page, 0), (std::vector<std::wstring>{L"ShowNewAccountView", L"ShowEditAccountView"}));
    EXPECT_TRUE(Toolbar(*page, 1).empty());
    EXPECT_TRUE(Toolbar(*page, 2).empty());
    EXPECT_FALSE(SaveScreenshot("home").empty());
}

// The opposite case: no account means the create offer is visible, the list is empty and the
// toolbar has nothing to edit.
TEST_F(HomePageTest, WithoutAccountsItOffersToAddOne) {
    auto page = ShowHome();
    ASSERT_TRUE(page);
    EXPECT_EQ(Eval(*page, L"document.getElementById('create').hidden"), L"false");
    EXPECT_EQ(Eval(*page, L"document.getElementById('home').classList.contains('home-empty')"), L"true");
    EXPECT_EQ(Eval(*page, L"document.querySelectorAll('.home-item').length"), L"0");
    EXPECT_EQ(Eval(*page, L"document.getElementById('create-link').textContent"),
              std::wstring(GetLocalizedString(L"string.QXHomeView.000010")));
    EXPECT_EQ(Toolbar(*page, 0), std::vector<std::wstring>{L"ShowNewAccountView"});
    EXPECT_FALSE(SaveScreenshot("home-empty").empty());
    ASSERT_TRUE(ClickAndWaitForAction(*page, L"#create-link", 0));
    // The link is built from an empty field list, so nothing stands between the brackets.
    EXPECT_EQ(ran, std::vector<std::wstring>{L"ShowNewAccountView()"});
}

// Runs the same script over the four ways to open the confirmation dialog. The actions only
// record, so nothing is removed and all cases share one page and the same accounts.
TEST_F(HomePageTest, EditModeDialogsRunTheirActions) {
    AddFolderAccount("Trip 2026");
    // The two followers make the dialog for this account the one that lists names. Their special
    // characters must come back unescaped as text.
    auto picasa = AddPicasaAccount(L"ann-picasa", L"Ann Example", {L"Bo <Friend>", L"Cy & Co"});
    auto page = ShowHome(L"Edit");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->IsEditMode());
    for (int index = 0; index < 3; ++index)
        EXPECT_TRUE(Toolbar(*page, index).empty()) << index;
    EXPECT_EQ(Eval(*page, L"document.getElementById('edit-actions').hidden"), L"false");
    // The folder account's unique name is not chosen by the test, so it is looked up through the
    // path it shows.
    const std::wstring folderName = UniqueNameOf(ToWide((pictures.Path() / "Trip 2026").string()));

    struct Case {
        const char* name;
        std::wstring opener; // the button that opens the dialog
        std::wstring kind;   // the dialog it opens
        std::wstring title;  // its question
        std::wstring others; // the names it lists ("" when none)
        std::wstring action; // what its confirm button runs
        std::vector<std::wstring> fields;
    };
    const Case cases[] = {
        {"clear one cache",
         L"[data-site=\"Folder\"] .home-remove-cache",
         L"removeCache",
         GetLocalizedString(L"string.QXHomeView.000002"),
         L"",
         L"RemovePhotoCache",
         {L"Folder", folderName}},
        {"remove an account",
         L"[data-site=\"Folder\"] .home-remove-account",
         L"removeAccount",
         GetLocalizedString(L"string.QXHomeView.000003"),
         L"",
         L"RemovePhotoAccount",
         {L"Folder", folderName}},
        {"remove an account that others follow",
         TileOf(L"ann-picasa") + L" .home-remove-account",
         L"removeAccounts",
         GetLocalizedString(L"string.QXHomeView.000003"),
         L"Bo <Friend>, Cy & Co",
         L"RemovePhotoAccount",
         {L"Picasa", L"ann-picasa"}},
        {"clear every cache",
         L"#remove-all",
         L"removeAllCache",
         GetLocalizedString(L"string.QXHomeView.000008"),
         L"",
         L"RemovePhotoCache",
         {L"All"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Used three times per case: to cancel, to press Escape and to confirm. The dialog must
        // open again after it has been closed either way.
        const std::string open =
            ToUTF8(L"document.querySelector(" + ScriptStringLiteral(c.opener) + L").click()");
        // Cancel, then Escape, close the question and run nothing.
        Eval(*page, ToWide(open));
        EXPECT_EQ(Eval(*page, L"document.getElementById('dialog').getAttribute('data-kind')"), c.kind);
        EXPECT_EQ(Eval(*page, L"document.getElementById('dialog-title').textContent"), c.title);
        EXPECT_EQ(Eval(*page, L"document.getElementById('dialog-others').textContent"), c.others);
        // The harmless button has the focus, so pressing Enter at once does not confirm a removal.
        EXPECT_EQ(Eval(*page, L"document.activeElement.id"), L"dialog-cancel");
        Eval(*page, L"document.getElementById('dialog-cancel').click()");
        EXPECT_EQ(Eval(*page, L"document.getElementById('dialog-backdrop').hidden"), L"true");
        Eval(*page, ToWide(open));
        Eval(*page, L"document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))");
        EXPECT_EQ(Eval(*page, L"document.getElementById('dialog-backdrop').hidden"), L"true");
        // An action could arrive after the click has returned, so the loop runs a little before
        // the list is taken as empty.
        RunFor(std::chrono::milliseconds(50));
        EXPECT_TRUE(ran.empty());
        // The opener has the focus back.
        EXPECT_EQ(Eval(*page, L"document.activeElement === document.querySelector(" +
                                  ScriptStringLiteral(c.opener) + L")"),
                  L"true");

        Eval(*page, ToWide(open));
        if (c.kind == L"removeAccounts") {
            EXPECT_FALSE(SaveScreenshot("home-edit-dialog").empty());
        }
        // Waiting from 0 is right, as the check above has just shown the list to be empty.
        ASSERT_TRUE(ClickAndWaitForAction(*page, L"#dialog-confirm", 0));
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(Fields(ran[0], c.action), c.fields) << ToUTF8(ran[0]);
        ran.clear();
        // The next case opens the same dialog element again, so this one has to be closed first.
        EXPECT_TRUE(WaitForScript(*page, L"document.getElementById('dialog-backdrop').hidden"));
    }
    EXPECT_FALSE(SaveScreenshot("home-edit").empty());
}

// Names chosen by other people (and folder names on disk) show as text and
// run nothing; the names reach the actions unchanged.
TEST_F(HomePageTest, HostileNamesShowAsTextAndRunNothing) {
    // These names try different ways out of their place: markup with a handler, the end of a
    // script string followed by an action, the field separator, percent sequences, and quotes with
    // a closing tag. The slash in the last one makes it two nested folders, and the account is the
    // inner one.
    const std::vector<std::string> folders = {
        "<img src=x onerror=\"window.pwned=1;document.title='pwned'\">",
        "'); ShowView(Home|Edit); ('",
        "a|b",
        "%2e%2e",
        "\"quoted\" & \\back\\ </script>",
    };
    std::vector<std::wstring> displayNames;
    for (const auto& folder : folders)
        displayNames.push_back(AddFolderAccount(folder));
    // Holds a real '|' beside a written-out "%7C". If the link were decoded once too often, or
    // encoded once too little, the field would split or change.
    const std::wstring hostileId = L"id|with'\"<b>%7C%2e%2e</b>";
    // U+2028 is a line separator that ended a string literal in older JavaScript, so it has to be
    // escaped for the tile's script to parse at all.
    const std::wstring hostileName = L"<script>window.pwned=2</script><b onmouseover=x>Ann</b> \u2028 '\"";
    AddPicasaAccount(hostileId, hostileName, {L"<img src=x onerror=window.pwned=3>"});

    // Found once for both modes, since the accounts and so their indexes stay the same through the
    // loop.
    const std::wstring hostileTile = TileOf(hostileId);
    for (const std::wstring mode : {L"", L"Edit"}) {
        SCOPED_TRACE(ToUTF8(mode));
        auto page = ShowHome(mode);
        ASSERT_TRUE(page);
        std::wstring shown = Eval(*page, L"Array.from(document.querySelectorAll('.qx-card-body')).map("
                                         L"function(e){return e.textContent;}).join('\\n')");
        for (const auto& name : displayNames)
            EXPECT_NE(shown.find(name), std::wstring::npos) << ToUTF8(name);
        EXPECT_NE(shown.find(hostileName), std::wstring::npos);
        // Text alone creates no elements. The card body is expected to hold nothing but spans, and
        // the dialog's name no element, so a name parsed as markup would raise the count.
        EXPECT_EQ(
            Eval(*page, L"document.querySelectorAll('.qx-card-body *:not(span), #dialog-name *').length"),
            L"0");
        // The followers' names appear in the dialog and not on the tile, so it has to be opened to
        // bring the last hostile name into the page.
        if (mode == L"Edit") {
            Eval(*page, L"document.querySelector(" +
                            ScriptStringLiteral(hostileTile + L" .home-remove-account") + L").click()");
            EXPECT_EQ(Eval(*page, L"document.getElementById('dialog-others').textContent"),
                      L"<img src=x onerror=window.pwned=3>");
            Eval(*page, L"window.QXHome.closeDialog()");
        }
        // An image's error handler runs some time after the element is made, so checking at once
        // could pass too early.
        RunFor(std::chrono::milliseconds(200));
        EXPECT_EQ(Eval(*page, L"typeof window.pwned"), L"undefined");
        EXPECT_NE(Eval(*page, L"document.title"), L"pwned");
        EXPECT_TRUE(ran.empty()) << ToUTF8(ran.empty() ? L"" : ran[0]);

        // The names reach the actions whole: '|' and '%' stay in their field.
        if (mode.empty()) {
            // The normal page carries the unique name in the tile's link, the edit page in the
            // links behind its dialogs, so both routes are followed.
            ASSERT_TRUE(ClickAndWaitForAction(*page, hostileTile + L" a", 0));
            EXPECT_EQ(Fields(ran[0], L"ShowView"),
                      (std::vector<std::wstring>{L"PhotoAlbum", L"Picasa", hostileId}));
        } else {
            Eval(*page, L"document.querySelector(" +
                            ScriptStringLiteral(hostileTile + L" .home-remove-cache") + L").click()");
            ASSERT_TRUE(ClickAndWaitForAction(*page, L"#dialog-confirm", 0));
            EXPECT_EQ(Fields(ran[0], L"RemovePhotoCache"), (std::vector<std::wstring>{L"Picasa", hostileId}));
        }
        // Empties the list, because the next mode starts by expecting that nothing has run.
        ran.clear();
    }
}

// Covers an answer that comes during the fill, one that comes too late, and the fresh check made
// when the page returns.
TEST_F(HomePageTest, TheUpdateNoticeShowsOnlyOnTheActiveHomePage) {
    AddFolderAccount("Trip 2026");
    // A newer release known at once.
    updates->available = true;
    auto page = ShowHome();
    ASSERT_TRUE(page);
    EXPECT_EQ(Eval(*page, L"document.getElementById('update').hidden"), L"false");
    // Built from the current translation, by replacing the three characters of "%1%" with the
    // name, so the test does not depend on the language.
    std::wstring expected = GetLocalizedString(L"string.QXHomeView.000009");
    expected.replace(expected.find(L"%1%"), 3, L"Glimmerbox");
    EXPECT_EQ(Eval(*page, L"document.getElementById('update-text').textContent"), expected);
    EXPECT_FALSE(SaveScreenshot("home-update").empty());

    // The answer comes while another page is on top: no notice then...
    updates->answerNow = false;
    // ShowHome still returns although no answer is given, because asking is enough to raise the
    // counter.
    auto edit = ShowHome(L"Edit");
    ASSERT_TRUE(edit);
    // Keeps the page's handler, which is the page itself, for the late answer below.
    auto waiting = updates->waiting.lock();
    ASSERT_TRUE(waiting);
    ASSERT_EQ(world->views->ShowView(L"Other", L""), QXResult::Ok);
    RunUntilIdle();
    // The page finds another view active and returns Ok without running the notice snippet.
    EXPECT_EQ(waiting->OnUpdateChecked(true), QXResult::Ok);
    // Drops this extra hold on the page; `edit` still keeps it for the checks below.
    waiting.reset();
    // ...and when the page comes back, its new check is answered at once.
    updates->answerNow = true;
    // Taken before going back, because the return itself loads the page and starts the check.
    const int fills = updates->checks;
    ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    WaitForFill(*edit, fills);
    EXPECT_EQ(Eval(*edit, L"document.getElementById('update').hidden"), L"false");
    // Each load asks once, also when the document completes twice.
    const int checks = updates->checks;
    // The address is not about:blank, so it is the page's record of having been filled that stops
    // a second fill and a second check.
    EXPECT_EQ(edit->OnDocumentComplete(edit, L"file:///again"), QXResult::Ok);
    EXPECT_EQ(updates->checks, checks);
}

// Accounts are added while the page is covered, so the list can show them only by being built
// again on return.
TEST_F(HomePageTest, ShowingItAgainRebuildsTheListAndKeysMoveBetweenTiles) {
    AddFolderAccount("One");
    auto page = ShowHome();
    ASSERT_TRUE(page);
    EXPECT_EQ(Eval(*page, L"document.querySelectorAll('.home-item').length"), L"1");
    ASSERT_EQ(world->views->ShowView(L"Other", L""), QXResult::Ok);
    RunUntilIdle();
    // Added with the blank page on top; the home page went to about:blank when it was hidden.
    AddFolderAccount("Two");
    AddFolderAccount("Three");
    const int fills = updates->checks;
    ASSERT_EQ(world->views->PreviousView(), QXResult::Ok);
    WaitForFill(*page, fills);
    // Three and not four: the first tile is not kept from the earlier load and then added again.
    EXPECT_EQ(Eval(*page, L"document.querySelectorAll('.home-item').length"), L"3");

    // The arrow keys walk the tiles.
    Eval(*page, L"document.querySelector('.home-tile').focus()");
    // The front part of a script, completed below with the key's name and the closing brackets.
    // The event goes to whatever has the focus, so the second press starts from the tile the first
    // one reached.
    const std::wstring press = L"document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: '";
    Eval(*page, press + L"ArrowRight', bubbles: true}))");
    EXPECT_EQ(Eval(*page, L"document.activeElement === document.querySelectorAll('.home-tile')[1]"), L"true");
    Eval(*page, press + L"ArrowLeft', bubbles: true}))");
    EXPECT_EQ(Eval(*page, L"document.activeElement === document.querySelectorAll('.home-tile')[0]"), L"true");
}

// Edit mode is used because it has the most buttons: those on the tiles, the one that clears all
// caches and the one that ends editing.
TEST_F(HomePageTest, TouchModeMakesTargetsLarge) {
    AddFolderAccount("Trip 2026");
    AddPicasaAccount(L"ann-picasa", L"Ann Example");
    std::shared_ptr<IQXThemeService> theme;
    ASSERT_EQ(GetThemeService(theme), QXResult::Ok);
    // Switched on before the page is shown, so the page meets the touch setting during its first
    // load.
    ASSERT_EQ(theme->EnableTouchUI(true), QXResult::Ok);
    auto page = ShowHome(L"Edit");
    ASSERT_TRUE(page);
    // The class may arrive after the fill, and the buttons must not be measured before it is set.
    ASSERT_TRUE(WaitForScript(*page, L"document.documentElement.classList.contains('qx-touch')"));
    // Measures the laid-out height, so padding and style rules count. A button of 47 pixels would
    // fail.
    EXPECT_EQ(
        Eval(*page,
             L"Array.from(document.querySelectorAll('.home-tile-actions .qx-button, #remove-all, #done'))"
             L".every(function(b){return b.getBoundingClientRect().height >= 48;})"),
        L"true");
    EXPECT_FALSE(SaveScreenshot("home-touch").empty());
}

} // namespace

namespace {

// The program's own actions behind the page: the removals really happen.
class HomePageWithActionsTest : public HomePageTest {
protected:
    // Replaces the recording set completely. The list of recorded actions stays empty in this
    // fixture, so its tests wait for a result, such as the number of accounts, and not for an
    // entry.
    void RegisterActions(IQXActionService& actions) override {
        const std::shared_ptr<IQXAction> made[] = {
            std::make_shared<QXActionShowView>(),           std::make_shared<QXActionPreviousView>(),
            std::make_shared<QXActionReturnRootView>(),     std::make_shared<QXActionShowEditAccountView>(),
            std::make_shared<QXActionRemovePhotoAccount>(), std::make_shared<QXActionRemovePhotoCache>(),
        };
        for (const auto& action : made)
            ASSERT_EQ(actions.RegisterAction(action), QXResult::Ok);
    }
    std::int32_t AccountCount() {
        // Starts at -1, so a failed call that leaves the value alone is not taken for an empty
        // service.
        std::int32_t count = -1;
        EXPECT_EQ(photos->GetAccountCount(count), QXResult::Ok);
        return count;
    }
};

// Follows the whole way a user takes: normal page, edit page, confirmed removal, and back to the
// normal page with one tile fewer.
TEST_F(HomePageWithActionsTest, RemovingAnAccountInEditModeLeavesItsFolderAndReturnsHome) {
    AddFolderAccount("Trip 2026");
    const std::wstring garden = AddFolderAccount("Garden");
    fs::path gardenPhoto = pictures.Path() / "Garden" / "rose.jpg";
    // The content does not matter; the file is there to show later that removing the account does
    // not delete from the user's folder.
    std::ofstream(gardenPhoto) << "not really a picture";
    auto home = ShowHome();
    ASSERT_TRUE(home);

    // ShowHome cannot be used here, as the action under test shows the page itself, so its steps
    // are repeated by hand.
    int fills = updates->checks;
    ASSERT_EQ(ExecuteAction(L"ShowEditAccountView"), QXResult::Ok);
    auto edit = ActiveHome();
    ASSERT_TRUE(edit);
    ASSERT_TRUE(edit->IsEditMode());
    WaitForFill(*edit, fills);

    // Read again before the click, because the home page may already have been reloaded by the
    // time the removal is noticed.
    fills = updates->checks;
    // Looked up while both accounts exist, since the index in the selector is the one the edit
    // page was built with.
    const std::wstring tile = TileOf(UniqueNameOf(garden));
    Eval(*edit,
         L"document.querySelector(" + ScriptStringLiteral(tile + L" .home-remove-account") + L").click()");
    Eval(*edit, L"document.getElementById('dialog-confirm').click()");
    // The account goes, the program returns to the normal home page, which
    // lists what is left.
    ASSERT_TRUE(RunUntil([&] { return AccountCount() == 1 && ActiveHome() == home; }));
    WaitForFill(*home, fills);
    EXPECT_EQ(Eval(*home, L"document.querySelectorAll('.home-item').length"), L"1");
    // The remaining tile leads with the folder's last name, not its full path.
    EXPECT_EQ(Eval(*home, L"document.querySelector('.home-name').textContent"), L"Trip 2026");
    // The user's own folder and photo are untouched.
    EXPECT_TRUE(fs::exists(gardenPhoto));
}

} // namespace
