/*
 * Runs the application's actions by their text against fake pages and services, and compares their
 * answers and effects with a table. The fakes write the calls that matter into one log, which the
 * fixture owns and g_log points at from SetUp to TearDown. A row builds a view stack, asks the
 * action whether it is enabled and checked, which must leave the log empty, then executes it and
 * compares the log, with changed album choices added. Two further tests cover the registration
 * order and the slideshow's filter and transition choices.
 */
#include "app/album/IQXPhotoAlbumView.h"
#include "app/album/IQXPhotoEnableOpenOriginal.h"
#include "app/album/IQXPhotoSliderView.h"
#include "app/album/IQXShowingPhotoItem.h"
#include "app/pages/IQXPhotoAlbumAccountView.h"
#include "app/pages/QXAlbumChoiceActions.h"
#include "app/pages/QXApplicationActions.h"
#include "app/pages/QXDesktopHandOff.h"
#include "app/pages/testing/QXStackViewService.h"

#include "app/accounts/QXPhotoService.h"
#include "app/album/testing/QXTestPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/IQXPhotoSiteOthersAccountDetail.h"
#include "app/slideshow/QXPhotoSlideshowFilterService.h"
#include "app/slideshow/QXPhotoSlideshowTransitionService.h"
#include "framework/core/IQXActionService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXPreferenceTestEnvironment.h"
#include "framework/view/IQXRefreshable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Every fake of this file writes into the running test's log.
Log* g_log = nullptr;

// Copies character by character without any encoding, which is enough for the ASCII names and
// texts of the cases. A character too large for a char would be changed.
std::string N(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Records a call and gives back the fake's answer, so that a fake can do both in one return
// statement. It writes through g_log without a check, so it must not run before SetUp has set the
// pointer or after TearDown has cleared it.
QXResult Note(const std::string& line, QXResult result = QXResult::Ok) {
    g_log->push_back(line);
    return result;
}

// Runs nothing: notes "run:" for a text run at once and "queue:" for a
// queued one.
class NotingActions final : public IQXActionService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"NotingActions";
        return QXResult::Ok;
    }
    QXResult RegisterAction(std::shared_ptr<IQXAction> action) override {
        registered.push_back(action);
        return QXResult::Ok;
    }
    QXResult FindAction(const wchar_t*, std::shared_ptr<IQXAction>&) override { return QXResult::NotFound; }
    QXResult FindActionAndArguments(const wchar_t*, std::shared_ptr<IQXAction>&, std::wstring&) override {
        return QXResult::NotFound;
    }
    // Answers Ok without parsing the text, so an action that opens a page succeeds here whether or
    // not such a page exists. The prefix makes the async flag part of the expected effects: the
    // rows want pages opened at once, as in run:ShowView(Setting), and the return to the home page
    // queued, as in queue:ReturnRootView.
    QXResult ExecuteAction(const wchar_t* text, bool async) override {
        return Note((async ? "queue:" : "run:") + N(text));
    }
    std::vector<std::shared_ptr<IQXAction>> registered;
};

// Only AddAccount is noted. Its answer is fixed when the object is made, so one class serves both
// the site that accepts people and the one that refuses them.
class FakeOthersSite final : public IQXPhotoSiteOthersAccountDetail {
public:
    explicit FakeOthersSite(QXResult answer) : m_answer(answer) {}
    QXResult GetOwnAccounts(std::vector<std::shared_ptr<IQXPhotoAccount>>&) override { return QXResult::Ok; }
    QXResult GetUIDTexts(std::wstring&, std::wstring&) override { return QXResult::Ok; }
    QXResult CreateAccount(const std::wstring&, const std::wstring&, const std::wstring&,
                           std::shared_ptr<IQXPhotoAccount>, std::shared_ptr<IQXPhotoAccount>&) override {
        return QXResult::NotImplemented;
    }
    QXResult AddAccount(const std::wstring& person, const std::wstring& owner,
                        std::wstring& message) override {
        // The message is filled in on success too. The row OthersAdded expects no message line, so
        // it fails if the action shows the text without looking at the result.
        message = L"No such person";
        return Note("AddAccount(" + N(person) + "," + N(owner) + ")", m_answer);
    }
    QXResult UpdateAccount(std::shared_ptr<IQXPhotoAccount>) override { return QXResult::NotImplemented; }
    QXResult LookUpUser(const std::wstring&, std::shared_ptr<IQXPhotoAccount>, std::wstring&, std::wstring&,
                        std::wstring&) override {
        return QXResult::NotImplemented;
    }

private:
    QXResult m_answer;
};

// The application's real sites, except that "Mixi" adds people and
// "Picasa" refuses them.
class FakePhotoService final : public IQXPhotoService {
public:
    FakePhotoService();
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"FakePhotoService";
        return QXResult::Ok;
    }
    QXResult GetSiteCount(std::int32_t& count) override {
        count = static_cast<std::int32_t>(m_sites.size());
        return QXResult::Ok;
    }
    QXResult GetSite(unsigned index, std::shared_ptr<IQXPhotoSite>& site) override {
        if (index >= m_sites.size())
            return QXResult::InvalidArgument;
        site = m_sites[index];
        return QXResult::Ok;
    }
    QXResult FindSite(const std::wstring& name, std::shared_ptr<IQXPhotoSite>& site) override {
        for (auto& candidate : m_sites) {
            std::wstring unique;
            if (candidate->GetUniqueName(unique) == QXResult::Ok && unique == name) {
                site = candidate;
                return QXResult::Ok;
            }
        }
        return QXResult::False;
    }
    // The service reports no accounts at all, so the rows that remove Flickr|me or Dropbox|me show
    // that the actions pass on the names from their text without needing an account to be known
    // here.
    QXResult GetAccountCount(std::int32_t& count) override {
        count = 0;
        return QXResult::Ok;
    }
    QXResult GetAccount(unsigned, std::shared_ptr<IQXPhotoAccount>&) override {
        return QXResult::InvalidArgument;
    }
    QXResult FindAccount(const std::wstring&, const std::wstring&,
                         std::shared_ptr<IQXPhotoAccount>&) override {
        return QXResult::InvalidArgument;
    }
    QXResult AddAccount(std::shared_ptr<IQXPhotoAccount>) override { return QXResult::NotImplemented; }
    // Answers InvalidArgument after noting the call, while the rows expect Ok and a queued
    // ReturnRootView: the action's result must not depend on what the removal says. The note holds
    // decoded fields, so RemovePhotoCache(Folder|a%7Cb) has to arrive as RemoveCache(Folder,a|b).
    QXResult RemoveCache(const std::wstring& site, const std::wstring& account) override {
        return Note("RemoveCache(" + N(site) + "," + N(account) + ")", QXResult::InvalidArgument);
    }
    // False plays the same part here as the refusal in RemoveCache. Only the argument All leads
    // here; the row with all in lower case expects InvalidArgument and no effect.
    QXResult RemoveAllCaches() override { return Note("RemoveAllCaches", QXResult::False); }
    // The removeCache flag shows as a third part of the note. RemovePhotoAccount(Flickr|me) must
    // give RemoveAccount(Flickr,me,cache), so an action that left the cache behind would fail the
    // row.
    QXResult RemoveAccount(const std::wstring& site, const std::wstring& account, bool removeCache) override {
        return Note("RemoveAccount(" + N(site) + "," + N(account) + (removeCache ? ",cache)" : ")"),
                    QXResult::InvalidArgument);
    }
    QXResult LoadAccounts() override { return QXResult::Ok; }

    std::shared_ptr<IQXPhotoSite> Site(const std::wstring& name) {
        std::shared_ptr<IQXPhotoSite> site;
        EXPECT_EQ(FindSite(name, site), QXResult::Ok);
        return site;
    }

private:
    QXPhotoService::SiteList m_sites;
};

// A site of the real list that adds other people through a fake.
class SiteWithOthers final : public IQXPhotoSite {
public:
    // The wrapped site answers every call except CreateOthersSite, so the name, category and
    // permissions stay its own. It is used without a check and must not be null.
    SiteWithOthers(std::shared_ptr<IQXPhotoSite> inner, QXResult answer) : m_inner(inner), m_answer(answer) {}
    QXResult GetUniqueName(std::wstring& name) override { return m_inner->GetUniqueName(name); }
    QXResult GetDisplayName(std::wstring& name) override { return m_inner->GetDisplayName(name); }
    QXResult GetCategory(std::int32_t& category) override { return m_inner->GetCategory(category); }
    QXResult CreateAccount(std::shared_ptr<IQXPhotoAccount>& account) override {
        return m_inner->CreateAccount(account);
    }
    QXResult StartAddAccount(std::shared_ptr<IQXBrowser> browser) override {
        return m_inner->StartAddAccount(browser);
    }
    QXResult UpdateAccountProfile(std::shared_ptr<IQXPhotoAccount> account) override {
        return m_inner->UpdateAccountProfile(account);
    }
    QXResult AllowsMultipleAccounts(bool& allows) override { return m_inner->AllowsMultipleAccounts(allows); }
    QXResult CanChangeAutoFilterOrder(bool& can) override { return m_inner->CanChangeAutoFilterOrder(can); }
    QXResult CreateOthersSite(std::shared_ptr<IQXPhotoSiteOthersAccountDetail>& site) override {
        site = std::make_shared<FakeOthersSite>(m_answer);
        return QXResult::Ok;
    }
    QXResult CreateAlbumDataLoader(std::shared_ptr<IQXPhotoAlbumDataLoader>& loader) override {
        return m_inner->CreateAlbumDataLoader(loader);
    }

private:
    std::shared_ptr<IQXPhotoSite> m_inner;
    QXResult m_answer;
};

FakePhotoService::FakePhotoService() {
    EXPECT_EQ(CreatePhotoSites(m_sites), QXResult::Ok);
    // The loop variable is a reference, so the assignment replaces the entry in the list itself
    // and keeps its position. The old pointer goes into the wrapper before it is overwritten, so
    // the real site lives on inside. Mixi gets the answer Ok and Picasa gets False; the other
    // sites stay as the application made them.
    for (auto& site : m_sites) {
        std::wstring name;
        EXPECT_EQ(site->GetUniqueName(name), QXResult::Ok);
        if (name == L"Mixi" || name == L"Picasa")
            site = std::make_shared<SiteWithOthers>(site, name == L"Mixi" ? QXResult::Ok : QXResult::False);
    }
}

// Pages: a plain view plus the interfaces each kind of page has.
class FakeView : public IQXView {
public:
    // The completions of Create and Destroy are dropped without being called, so these pages suit
    // only a stack that is filled directly, as Build does it, and not a caller that waits for a
    // completion.
    QXResult Create(const std::wstring&, QXViewCompletion) override { return QXResult::Ok; }
    QXResult Destroy(QXViewCompletion) override { return QXResult::Ok; }
    QXResult GetViewString(std::wstring&) override { return QXResult::Ok; }
    QXResult Activate(bool&) override { return QXResult::Ok; }
    QXResult Show() override { return QXResult::Ok; }
    QXResult Hide() override { return QXResult::Ok; }
    QXResult Deactivate() override { return QXResult::Ok; }
    QXResult GetToolbar(int, std::shared_ptr<IQXToolbar>&) override { return QXResult::Ok; }
    QXResult Touch() override { return QXResult::Ok; }
};

class ShowsPhoto : public IQXShowingPhotoItem {
public:
    ShowsPhoto(bool shows, std::uint32_t index, QXResult indexResult)
        : m_shows(shows), m_index(index), m_indexResult(indexResult) {}
    QXResult HasShowingPhotoItem(bool& has) override {
        has = m_shows;
        return QXResult::Ok;
    }
    // Writes the index even when the answer is a failure. For SliderFailing that is 4 together
    // with Failed, and the rows expect no page to be opened, so an action that used the index
    // without checking the result would be caught.
    QXResult GetShowingPhotoItemIndex(std::uint32_t& index) override {
        index = m_index;
        return m_indexResult;
    }

private:
    bool m_shows;
    std::uint32_t m_index;
    QXResult m_indexResult;
};

class OpensOriginal : public IQXPhotoEnableOpenOriginal {
public:
    explicit OpensOriginal(bool can) : m_can(can) {}
    QXResult CanOpenOriginal(bool& can) override {
        can = m_can;
        return QXResult::Ok;
    }
    QXResult OpenOriginal() override { return Note("OpenOriginal"); }

private:
    bool m_can;
};

class AlbumPage final : public FakeView,
                        public IQXPhotoAlbumView,
                        public ShowsPhoto,
                        public IQXRefreshable,
                        public OpensOriginal,
                        public IQXPhotoAlbumAccountView {
public:
    // The page claims to show photo 0, and the slideshow started from it is expected to end its
    // text in |0. The account may be null, which makes the page of the AlbumNoAccount stack.
    explicit AlbumPage(std::shared_ptr<IQXPhotoAccount> account)
        : ShowsPhoto(true, 0, QXResult::Ok), OpensOriginal(true), m_account(std::move(account)) {}
    QXResult CanZoomIn(bool& can) override {
        can = true;
        return QXResult::Ok;
    }
    QXResult ZoomIn() override { return Note("ZoomIn"); }
    QXResult CanZoomOut(bool& can) override {
        can = false;
        return QXResult::Ok;
    }
    // Notes the call although CanZoomOut says no. The row ZoomOutAtTheSmallestSize expects the
    // action to be disabled and yet, when executed, to call this and pass its False on.
    QXResult ZoomOut() override { return Note("ZoomOut", QXResult::False); }
    QXResult Refresh(const std::wstring& mode) override { return Note("Refresh(" + N(mode) + ")"); }
    // Without an account the answer is False and the pointer is left alone.
    // SetPhotoAlbumViewSortOrder(0) must then answer False from IsEnabled too, as the row
    // SortOnAnAlbumPageWithoutAccount expects.
    QXResult GetShownAccount(std::shared_ptr<IQXPhotoAccount>& account) override {
        if (!m_account)
            return QXResult::False;
        account = m_account;
        return QXResult::Ok;
    }

private:
    std::shared_ptr<IQXPhotoAccount> m_account;
};

// Has a previous photo but no next one, whatever index it is given, so the same page serves the
// enabled step and the disabled one.
class SliderPage final : public FakeView, public ShowsPhoto, public IQXPhotoSliderView, public OpensOriginal {
public:
    SliderPage(bool shows, std::uint32_t index, QXResult indexResult)
        : ShowsPhoto(shows, index, indexResult), OpensOriginal(false) {}
    QXResult HasPrevious(bool& has) override {
        has = true;
        return QXResult::Ok;
    }
    QXResult Previous() override { return Note("Previous"); }
    QXResult HasNext(bool& has) override {
        has = false;
        return QXResult::Ok;
    }
    QXResult Next() override { return Note("Next", QXResult::False); }
};

class SlideshowPage final : public FakeView, public ShowsPhoto {
public:
    explicit SlideshowPage(std::uint32_t index) : ShowsPhoto(true, index, QXResult::Ok) {}
};

class PlainPage final : public FakeView {};

// The stack a case starts from; the last view is on top.
enum class Stack {
    Empty,
    Home,
    HomeSettingAbout, // a settings page below the top
    FolderAlbum,      // an album page of a site that lets the order and sort change
    FlickrAlbum,      // ... and of one that does not
    AlbumNoAccount,
    AlbumSlider,    // the slider over the album page, showing photo 4
    SliderNoIndex,  // a slider that has not reported a photo yet
    SliderFailing,  // a slider that cannot tell its photo
    AlbumSlideshow, // a slideshow over the album page, at photo 7
};

// One row of the table: a stack, an action text and what the three calls must give. Results and
// flags are separate columns because an action may answer Ok with the flag false, or False when
// the page lacks what it needs. With a checkedResult of NotImplemented, the checked column only
// decides the starting value that must stay untouched.
struct ActionCase {
    const char* name;
    Stack stack;
    const wchar_t* text; // action name and arguments, as a link would give them
    QXResult enabledResult;
    bool enabled;
    QXResult checkedResult;
    bool checked;
    QXResult executeResult;
    Log effects; // of Execute, in order; stored choice changes as "key=value"
};

// Takes its parameter through WithParamInterface because the environment already brings
// googletest's Test class as a base. The TEST_F cases share the fixture but must not call
// GetParam, which has no value there.
class ApplicationActionsTest : public QXPreferenceTestEnvironment,
                               public ::testing::WithParamInterface<ActionCase> {
protected:
    void SetUp() override {
        QXPreferenceTestEnvironment::SetUp();
        g_log = &m_log;
        // The preference files are written before Start() gives the service, so that it can begin
        // with them. The user file has no sort.order, so that choice falls back to the default 0.
        // Each test thus begins with grouping kind 2, grouping order 1, a sort kind that reads as
        // 0, and sort order 0.
        WriteDefaults("",
                      "<Pref key=\"glimmerBox.qxPhotoAlbum.autoFilter.kind\" kind=\"integer\" value=\"1\"/>"
                      "<Pref key=\"glimmerBox.qxPhotoAlbum.autoFilter.order\" kind=\"integer\" value=\"0\"/>"
                      "<Pref key=\"glimmerBox.qxPhotoAlbum.sort.kind\" kind=\"integer\" value=\"0\"/>"
                      "<Pref key=\"glimmerBox.qxPhotoAlbum.sort.order\" kind=\"integer\" value=\"0\"/>");
        // Stored: grouping by month, order 1; a sort kind of 7 is out of
        // range and reads as 0.
        WritePrefs(UserFile(),
                   "<Pref key=\"glimmerBox.qxPhotoAlbum.autoFilter.kind\" kind=\"integer\" value=\"2\"/>"
                   "<Pref key=\"glimmerBox.qxPhotoAlbum.autoFilter.order\" kind=\"integer\" value=\"1\"/>"
                   "<Pref key=\"glimmerBox.qxPhotoAlbum.sort.kind\" kind=\"integer\" value=\"7\"/>");
        auto& manager = GetServiceManager();
        ASSERT_EQ(manager.RegisterService<IQXPreferenceService>(Start()), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXActionService>(m_actions), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXViewService>(m_views), QXResult::Ok);
        ASSERT_EQ(manager.RegisterService<IQXPhotoService>(m_photos), QXResult::Ok);
        // Takes the place of opening a link and showing a message, so that neither leaves the
        // test. The first function turns the noted Ok into true, which means the link was opened.
        // The earlier functions are kept for TearDown, because the hand-off outlives the fixture.
        m_previous = SetDesktopHandOff(
            {[](const std::wstring& url) { return Note("open(" + N(url) + ")") == QXResult::Ok; },
             [](const std::wstring& text) { (void)Note("message(" + N(text) + ")"); }});
    }
    // The hand-off goes back first, because its fakes write through g_log. The pointer is cleared
    // while m_log still exists, and the environment, which was set up first, is taken down last.
    void TearDown() override {
        (void)SetDesktopHandOff(m_previous);
        g_log = nullptr;
        QXPreferenceTestEnvironment::TearDown();
    }

    // The site comes from the fake service's list, so CanChangeAutoFilterOrder gets the real
    // site's answer. That is why SetPhotoAlbumViewAutoFilterOrder(1) can be enabled on the Folder
    // album and disabled on the Flickr one.
    std::shared_ptr<IQXPhotoAccount> AccountOf(const wchar_t* site) {
        auto account = std::make_shared<QXTestPhotoAccount>(site, L"me");
        account->SetPhotoSite(m_photos->Site(site));
        return account;
    }

    void Build(Stack stack) {
        auto& views = m_views->stack;
        auto push = [&](const wchar_t* name, std::shared_ptr<IQXView> view) {
            views.emplace_back(name, view);
        };
        auto album = [&] { push(L"PhotoAlbum", std::make_shared<AlbumPage>(AccountOf(L"Folder"))); };
        if (stack != Stack::Empty)
            push(L"Home", std::make_shared<PlainPage>());
        switch (stack) {
        case Stack::Empty:
        case Stack::Home:
            break;
        case Stack::HomeSettingAbout:
            // The settings page lies under About, and ShowSettingView must be disabled all the
            // same, so the action has to look below the top. Both pages are of the same class, so
            // only the name under which they are pushed tells them apart.
            push(L"Setting", std::make_shared<PlainPage>());
            push(L"About", std::make_shared<PlainPage>());
            break;
        case Stack::FolderAlbum:
            album();
            break;
        case Stack::FlickrAlbum:
            push(L"PhotoAlbum", std::make_shared<AlbumPage>(AccountOf(L"Flickr")));
            break;
        case Stack::AlbumNoAccount:
            push(L"PhotoAlbum", std::make_shared<AlbumPage>(nullptr));
            break;
        case Stack::AlbumSlider:
            album();
            // The index 4 has to come back in the text that the action runs:
            // StartPhotoSlideshow(Folder|me|/p) becomes
            // ReplaceActiveView(PhotoSlideshow|Folder|me|/p|4). The slider is replaced, while a
            // start from the album page opens the slideshow over it.
            push(L"PhotoSlider", std::make_shared<SliderPage>(true, 4, QXResult::Ok));
            break;
        case Stack::SliderNoIndex:
            // Says that no photo is shown, with an index of 0 that can still be read. Starting the
            // slideshow is then disabled, but when executed all the same it replaces the slider
            // and begins at 0.
            push(L"PhotoSlider", std::make_shared<SliderPage>(false, 0, QXResult::Ok));
            break;
        case Stack::SliderFailing:
            // Claims a photo but fails on its index. The rows expect start and stop to be enabled
            // here, and Execute to give False and open nothing.
            push(L"PhotoSlider", std::make_shared<SliderPage>(true, 4, QXResult::Failed));
            break;
        case Stack::AlbumSlideshow:
            album();
            // StopPhotoSlideshow takes the 7 from here and runs
            // ReplaceActiveView(PhotoSlider|Folder|me|/p|7), so the user lands on the photo that
            // was last shown.
            push(L"PhotoSlideshow", std::make_shared<SlideshowPage>(7));
            break;
        }
    }

    // The stored album choices as "key=value", short keys.
    static std::map<std::string, std::uint32_t> StoredChoices() {
        // Reads through ReadAlbumChoice and not from the file, so a value appears as the
        // application uses it. The stored sort kind 7 appears as 0, and a 0 written over it would
        // not count as a change.
        return {{"autoFilter.kind", ReadAlbumChoice(kAlbumAutoFilterKind)},
                {"autoFilter.order", ReadAlbumChoice(kAlbumAutoFilterOrder)},
                {"sort.kind", ReadAlbumChoice(kAlbumSortKind)},
                {"sort.order", ReadAlbumChoice(kAlbumSortOrder)}};
    }

    // googletest makes a new fixture object for each test, so the log, the stack and the fakes
    // start fresh and no case sees another's calls. They are made before SetUp, when g_log is not
    // yet set, so their constructors must not note anything.
    Log m_log;
    std::shared_ptr<NotingActions> m_actions = std::make_shared<NotingActions>();
    std::shared_ptr<QXStackViewService> m_views = std::make_shared<QXStackViewService>();
    std::shared_ptr<FakePhotoService> m_photos = std::make_shared<FakePhotoService>();
    QXDesktopHandOff m_previous;
};

// Finds the action of the text among the application's own and splits off
// its argument text.
std::shared_ptr<IQXAction> FindApplicationAction(const std::wstring& text, std::wstring& arguments) {
    // Without a bracket find gives npos, and substr(0, npos) is the whole text. With one, the
    // length leaves out both brackets: in RemovePhotoCache(All) open is 16 and the size 21, so 21
    // - 16 - 2 = 3 characters are taken from position 17, which gives All. The last character is
    // dropped unseen, so the text must end in its closing bracket.
    auto open = text.find(L'(');
    std::wstring name = text.substr(0, open);
    arguments = open == std::wstring::npos ? L"" : text.substr(open + 1, text.size() - open - 2);
    // The list lives only as long as this loop; the returned shared pointer keeps its one action
    // alive. A newly made object will do, because the actions hold no state.
    for (auto& action : CreateApplicationActions()) {
        std::wstring candidate;
        EXPECT_EQ(action->GetName(candidate), QXResult::Ok);
        if (candidate == name)
            return action;
    }
    // An unknown name gives null. The table test asserts on it, but the filter and transition test
    // calls through the result at once, so its texts must name existing actions.
    return nullptr;
}

TEST_P(ApplicationActionsTest, AnswersAndEffects) {
    const ActionCase& c = GetParam();
    Build(c.stack);
    std::wstring arguments;
    auto action = FindApplicationAction(c.text, arguments);
    ASSERT_TRUE(action);

    // Starts as the opposite of the expected flag, so an action that does not write it fails the
    // row. This holds for the answer False too: PhotoSliderNext on an album page must return False
    // and still set the flag to false.
    bool enabled = !c.enabled;
    EXPECT_EQ(action->IsEnabled(arguments, enabled), c.enabledResult);
    EXPECT_EQ(enabled, c.enabled);
    bool checked = !c.checked;
    EXPECT_EQ(action->IsChecked(arguments, checked), c.checkedResult);
    if (c.checkedResult != QXResult::NotImplemented) {
        EXPECT_EQ(checked, c.checked);
    } else {
        EXPECT_EQ(checked, !c.checked) << "the default IsChecked leaves the flag alone";
    }
    EXPECT_TRUE(m_log.empty()) << "asking changes nothing";

    auto before = StoredChoices();
    // Execute is called whatever IsEnabled said, and rows rely on it: the disabled ShowSettingView
    // still runs ShowView(Setting). Being disabled is a hint for the caller there, not a guard
    // inside the action.
    EXPECT_EQ(action->Execute(arguments), c.executeResult);
    // Changed choices are added after the action's own notes, in the key order of the map and not
    // in the order of events. The effects Refresh(Reload), autoFilter.kind=3 therefore do not tell
    // whether the value was written before the page reloaded.
    for (auto& [key, value] : StoredChoices())
        if (before[key] != value)
            m_log.push_back(key + "=" + std::to_string(value));
    EXPECT_EQ(m_log, c.effects);
}

constexpr QXResult Ok = QXResult::Ok;
constexpr QXResult False = QXResult::False;
constexpr QXResult Default = QXResult::NotImplemented; // the default IsChecked

// clang-format off
INSTANTIATE_TEST_SUITE_P(Actions, ApplicationActionsTest, ::testing::Values(
    // Opening pages.
    ActionCase{"NewAccount", Stack::Home, L"ShowNewAccountView", Ok, true, Default, false, Ok,
               {"run:ShowView(NewAccount)"}},
    ActionCase{"EditAccounts", Stack::Home, L"ShowEditAccountView", Ok, true, Default, false, Ok,
               {"run:ShowView(Home|Edit)"}},
    ActionCase{"SettingFromHome", Stack::Home, L"ShowSettingView", Ok, true, Default, false, Ok,
               {"run:ShowView(Setting)"}},
    ActionCase{"SettingAnywhereOnTheStackDisables", Stack::HomeSettingAbout, L"ShowSettingView", Ok, false, Default,
               false, Ok, {"run:ShowView(Setting)"}},

    // Caches and accounts: removals return to the home page afterwards.
    ActionCase{"RemoveAllCaches", Stack::Home, L"RemovePhotoCache(All)", Ok, true, Default, false, Ok,
               {"RemoveAllCaches", "queue:ReturnRootView"}},
    ActionCase{"RemoveOneCache", Stack::Home, L"RemovePhotoCache(Dropbox|me)", Ok, true, Default, false, Ok,
               {"RemoveCache(Dropbox,me)", "queue:ReturnRootView"}},
    ActionCase{"RemoveCacheWithOneFieldStays", Stack::Home, L"RemovePhotoCache(all)", Ok, true, Default, false,
               QXResult::InvalidArgument, {}},
    ActionCase{"RemoveCacheOfAnAccountWithABarInItsName", Stack::Home, L"RemovePhotoCache(Folder|a%7Cb)", Ok, true,
               Default, false, Ok, {"RemoveCache(Folder,a|b)", "queue:ReturnRootView"}},
    ActionCase{"RemoveAccountWithItsCache", Stack::Home, L"RemovePhotoAccount(Flickr|me)", Ok, true, Default, false,
               Ok, {"RemoveAccount(Flickr,me,cache)", "queue:ReturnRootView"}},
    ActionCase{"RemoveAccountWithThreeFields", Stack::Home, L"RemovePhotoAccount(Flickr|me|x)", Ok, true, Default,
               false, QXResult::InvalidArgument, {}},
    ActionCase{"OthersAdded", Stack::Home, L"CreatePhotoAccountOthers(Mixi|12345|me)", Ok, true, Default, false, Ok,
               {"AddAccount(12345,me)", "queue:ReturnRootView"}},
    ActionCase{"OthersRefusedTellsTheUser", Stack::Home, L"CreatePhotoAccountOthers(Picasa|nobody|me)", Ok, true,
               Default, false, False, {"AddAccount(nobody,me)", "message(No such person)"}},
    ActionCase{"OthersOfASiteWithoutThem", Stack::Home, L"CreatePhotoAccountOthers(Dropbox|x|me)", Ok, true,
               Default, false, False, {}},
    ActionCase{"OthersOfAnUnknownSite", Stack::Home, L"CreatePhotoAccountOthers(Nowhere|x|me)", Ok, true, Default,
               false, False, {}},
    ActionCase{"OthersWithTwoFields", Stack::Home, L"CreatePhotoAccountOthers(Mixi|x)", Ok, true, Default, false,
               False, {}},

    // The slideshow starts where the page is and stops back on the slider.
    ActionCase{"StartFromTheAlbumOpensOverIt", Stack::FolderAlbum, L"StartPhotoSlideshow(Folder|me|/p)", Ok, true,
               Default, false, Ok, {"run:ShowView(PhotoSlideshow|Folder|me|/p|0)"}},
    ActionCase{"StartFromTheSliderReplacesIt", Stack::AlbumSlider, L"StartPhotoSlideshow(Folder|me|/p)", Ok, true,
               Default, false, Ok, {"run:ReplaceActiveView(PhotoSlideshow|Folder|me|/p|4)"}},
    ActionCase{"StartWithTwoFieldsStartsAtTheFirstPhoto", Stack::AlbumSlider, L"StartPhotoSlideshow(Folder|me)",
               Ok, true, Default, false, Ok, {"run:ReplaceActiveView(PhotoSlideshow|Folder|me|0)"}},
    ActionCase{"StartBeforeTheSliderShowsAPhotoIsDisabled", Stack::SliderNoIndex,
               L"StartPhotoSlideshow(Folder|me|/p)", Ok, false, Default, false, Ok,
               {"run:ReplaceActiveView(PhotoSlideshow|Folder|me|/p|0)"}},
    ActionCase{"StartFromASliderThatCannotTell", Stack::SliderFailing, L"StartPhotoSlideshow(Folder|me|/p)", Ok,
               true, Default, false, False, {}},
    ActionCase{"StartOnAPageWithoutPhotos", Stack::Home, L"StartPhotoSlideshow(Folder|me|/p)", Ok, false, Default,
               false, Ok, {"run:ShowView(PhotoSlideshow|Folder|me|/p|0)"}},
    ActionCase{"StopLandsOnTheSliderAtTheShownPhoto", Stack::AlbumSlideshow, L"StopPhotoSlideshow(Folder|me|/p)",
               Ok, true, Default, false, Ok, {"run:ReplaceActiveView(PhotoSlider|Folder|me|/p|7)"}},
    ActionCase{"StopFromASliderThatCannotTell", Stack::SliderFailing, L"StopPhotoSlideshow(Folder|me|/p)", Ok, true,
               Default, false, False, {}},

    // The photo slider's steps.
    ActionCase{"SliderPrevious", Stack::AlbumSlider, L"PhotoSliderPrevious", Ok, true, Default, false, Ok,
               {"Previous"}},
    ActionCase{"SliderNextAtTheEnd", Stack::AlbumSlider, L"PhotoSliderNext", Ok, false, Default, false, False,
               {"Next"}},
    ActionCase{"SliderStepWithoutASlider", Stack::FolderAlbum, L"PhotoSliderNext", False, false, Default, false,
               False, {}},

    // Zoom of the album page; the step names are exact.
    ActionCase{"ZoomIn", Stack::FolderAlbum, L"PhotoAlbumResizeThumbnail(ZoomIn)", Ok, true, Default, false, Ok,
               {"ZoomIn"}},
    ActionCase{"ZoomOutAtTheSmallestSize", Stack::FolderAlbum, L"PhotoAlbumResizeThumbnail(ZoomOut)", Ok, false,
               Default, false, False, {"ZoomOut"}},
    ActionCase{"ZoomInLowerCase", Stack::FolderAlbum, L"PhotoAlbumResizeThumbnail(zoomin)", False, false, Default,
               false, False, {}},
    ActionCase{"ZoomOnTheSlider", Stack::AlbumSlider, L"PhotoAlbumResizeThumbnail(ZoomIn)", False, false, Default,
               false, False, {}},

    // Album choices: the stored one is checked; a new one is written and
    // the album page reloads.
    ActionCase{"GroupByYear", Stack::FolderAlbum, L"SetPhotoAlbumViewAutoFilterKind(3)", Ok, true, Ok, false, Ok,
               {"Refresh(Reload)", "autoFilter.kind=3"}},
    ActionCase{"GroupingAlreadyStored", Stack::FolderAlbum, L"SetPhotoAlbumViewAutoFilterKind(2)", Ok, true, Ok,
               true, False, {}},
    ActionCase{"GroupingOfNoNumberIsZero", Stack::FolderAlbum, L"SetPhotoAlbumViewAutoFilterKind(abc)", Ok, true,
               Ok, false, Ok, {"Refresh(Reload)", "autoFilter.kind=0"}},
    ActionCase{"GroupingAboveTheRange", Stack::FolderAlbum, L"SetPhotoAlbumViewAutoFilterKind(4)", Ok, true, False,
               false, False, {}},
    ActionCase{"GroupingBelowTheRange", Stack::FolderAlbum, L"SetPhotoAlbumViewAutoFilterKind(-1)", Ok, true,
               False, false, False, {}},
    ActionCase{"GroupingWithoutAnAlbumPageIsStillWritten", Stack::Home, L"SetPhotoAlbumViewAutoFilterKind(+1)",
               Ok, true, Ok, false, False, {"autoFilter.kind=1"}},
    ActionCase{"SortOnAFolderAlbum", Stack::FolderAlbum, L"SetPhotoAlbumViewSortKind(2)", Ok, true, Ok, false, Ok,
               {"Refresh(Reload)", "sort.kind=2"}},
    ActionCase{"SortStoredOutOfRangeReadsAsZero", Stack::FolderAlbum, L"SetPhotoAlbumViewSortKind(0)", Ok, true,
               Ok, true, False, {}},
    ActionCase{"OrderStoredIsCheckedOnAFolderAlbum", Stack::FolderAlbum, L"SetPhotoAlbumViewAutoFilterOrder(1)",
               Ok, true, Ok, true, False, {}},
    ActionCase{"OrderOnAFlickrAlbumIsDisabledAndUnchecked", Stack::FlickrAlbum,
               L"SetPhotoAlbumViewAutoFilterOrder(1)", Ok, false, Ok, false, False, {}},
    ActionCase{"SortOrderOnAFlickrAlbumIsDisabled", Stack::FlickrAlbum, L"SetPhotoAlbumViewSortOrder(0)", Ok, false,
               Ok, false, False, {}},
    ActionCase{"GroupingOnAFlickrAlbumStaysChecked", Stack::FlickrAlbum, L"SetPhotoAlbumViewAutoFilterKind(2)", Ok,
               true, Ok, true, False, {}},
    ActionCase{"SortOnAnAlbumPageWithoutAccount", Stack::AlbumNoAccount, L"SetPhotoAlbumViewSortOrder(0)", False,
               false, Ok, false, False, {}},
    ActionCase{"SortOrderOutOfRange", Stack::FolderAlbum, L"SetPhotoAlbumViewSortOrder(2)", Ok, true, False, false,
               False, {}},

    // Opening the shown photo's web page.
    ActionCase{"OpenOriginalOfTheAlbum", Stack::FolderAlbum, L"PhotoOpenOriginal", Ok, true, Default, false, Ok,
               {"OpenOriginal"}},
    ActionCase{"OpenOriginalOnAPageWithoutIt", Stack::Home, L"PhotoOpenOriginal", Ok, false, Default, false,
               QXResult::NotAvailable, {}},
    ActionCase{"OpenOriginalOnAnEmptyStack", Stack::Empty, L"PhotoOpenOriginal", Ok, false, Default, false,
               QXResult::NotAvailable, {}}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ApplicationActionsTest, TheEighteenActionsInTheirOrderUnderTheApplicationsName) {
    // Goes through the registered action service, so the names read back below are what the
    // service was given and not merely what CreateApplicationActions returns.
    ASSERT_EQ(RegisterApplicationActions(), QXResult::Ok);
    std::vector<std::wstring> names;
    for (auto& action : m_actions->registered) {
        std::wstring name, owner;
        EXPECT_EQ(action->GetName(name), QXResult::Ok);
        EXPECT_EQ(action->GetOwnerName(owner), QXResult::Ok);
        EXPECT_EQ(owner, L"Glimmerbox");
        names.push_back(name);
    }
    // Position counts as well as name, so an action that is added, dropped or moved in
    // CreateApplicationActions needs the same change here.
    EXPECT_EQ(names, (std::vector<std::wstring>{
                         L"ShowNewAccountView", L"ShowEditAccountView", L"SetPhotoSlideshowFilter",
                         L"SetPhotoSlideshowTransition", L"ShowSettingView", L"RemovePhotoCache",
                         L"CreatePhotoAccountOthers", L"RemovePhotoAccount", L"StartPhotoSlideshow",
                         L"StopPhotoSlideshow", L"PhotoSliderPrevious", L"PhotoSliderNext",
                         L"PhotoAlbumResizeThumbnail", L"SetPhotoAlbumViewAutoFilterKind",
                         L"SetPhotoAlbumViewAutoFilterOrder", L"SetPhotoAlbumViewSortKind",
                         L"SetPhotoAlbumViewSortOrder", L"PhotoOpenOriginal"}));
}

TEST_F(ApplicationActionsTest, FilterAndTransitionChoicesAreStoredAsGiven) {
    auto& manager = GetServiceManager();
    // SetUp does not register the two slideshow services, so they must be added here before the
    // first action runs.
    ASSERT_EQ(manager.RegisterService<IQXPhotoSlideshowFilterService>(
                  std::make_shared<QXPhotoSlideshowFilterService>()),
              QXResult::Ok);
    ASSERT_EQ(manager.RegisterService<IQXPhotoSlideshowTransitionService>(
                  std::make_shared<QXPhotoSlideshowTransitionService>()),
              QXResult::Ok);
    std::wstring arguments;
    // FindApplicationAction fills arguments before Execute reads it, because the object of a call
    // is evaluated before its arguments. Sepia|x must be stored whole: the bar, which separates
    // fields in other actions, does not split it here.
    EXPECT_EQ(FindApplicationAction(L"SetPhotoSlideshowFilter(Sepia|x)", arguments)->Execute(arguments),
              QXResult::Ok);
    EXPECT_EQ(FindApplicationAction(L"SetPhotoSlideshowTransition(Dissolve)", arguments)->Execute(arguments),
              QXResult::Ok);
    std::shared_ptr<IQXPhotoSlideshowFilterService> filters;
    std::shared_ptr<IQXPhotoSlideshowTransitionService> transitions;
    ASSERT_EQ(GetPhotoSlideshowFilterService(filters), QXResult::Ok);
    ASSERT_EQ(GetPhotoSlideshowTransitionService(transitions), QXResult::Ok);
    std::wstring filter, transition;
    EXPECT_EQ(filters->GetCurrentFilterName(filter), QXResult::Ok);
    EXPECT_EQ(transitions->GetCurrentTransitionName(transition), QXResult::Ok);
    EXPECT_EQ(filter, L"Sepia|x");
    EXPECT_EQ(transition, L"Dissolve");

    // A menu shows the current choice checked, the random one (empty) too.
    struct Checked {
        const wchar_t* text;
        bool checked;
    };
    // Moves the transition away from Dissolve while the filter stays at Sepia|x. The Dissolve row
    // must therefore be unchecked now, and Sepia must not pass for the current filter just because
    // Sepia|x begins with it.
    ASSERT_EQ(transitions->SetCurrentTransitionName(L""), QXResult::Ok);
    for (const Checked& row :
         {Checked{L"SetPhotoSlideshowFilter(Sepia|x)", true},
          Checked{L"SetPhotoSlideshowFilter(Sepia)", false}, Checked{L"SetPhotoSlideshowFilter()", false},
          Checked{L"SetPhotoSlideshowTransition()", true},
          Checked{L"SetPhotoSlideshowTransition(Dissolve)", false}}) {
        SCOPED_TRACE(ToUTF8(row.text));
        bool checked = !row.checked;
        EXPECT_EQ(FindApplicationAction(row.text, arguments)->IsChecked(arguments, checked), QXResult::Ok);
        EXPECT_EQ(checked, row.checked);
    }
}

} // namespace
