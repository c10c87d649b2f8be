// The portable browser view over a recording platform view, installed as
// the platform's maker the way the desktop layer installs its own.

#include "framework/view/QXBrowserView.h"

#include "framework/view/QXBrowserJavaScriptFunctionResult.h"
#include "framework/view/QXBrowserViewBase.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/testing/RecordingPlatformBrowserView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using viewtest::Log;

// `log` stands before `maker` because members are built in order of declaration and the maker is
// built with it. The page itself answers Ok, Failed or NotAvailable, so a NotImplemented seen in a
// test must have come from the platform view.
class QXBrowserViewTest : public ::testing::Test {
protected:
    Log log;
    // Answers distinct from the page's own answers.
    viewtest::RecordingPlatformMaker maker{log, QXResult::NotImplemented};
};

// Pairs each call with the one log line it should leave. The log is emptied before every call and
// compared as a whole, so a second, unexpected call to the platform view would fail the test as
// well.
TEST_F(QXBrowserViewTest, ForwardsEveryOperationWithItsArgumentsAndResult) {
    auto page = std::make_shared<QXBrowserView>();
    std::shared_ptr<IQXToolbar> toolbar;
    std::wstring text;
    bool flag = false;
    bool ran = false;
    const std::vector<std::pair<std::function<QXResult()>, std::string>> calls = {
        {[&] { return page->Destroy({}); }, "Destroy(none)"},
        {[&] { return page->Show(); }, "Show"},
        {[&] { return page->Hide(); }, "Hide"},
        {[&] { return page->Deactivate(); }, "Deactivate"},
        {[&] { return page->GetToolbar(2, toolbar); }, "GetToolbar(2)"},
        {[&] { return page->Touch(); }, "Touch"},
        {[&] { return page->SetBackgroundColor(1, 2, 255); }, "SetBackgroundColor(1,2,255)"},
        {[&] { return page->Navigate(L"file:///a/index.html"); }, "Navigate(file:///a/index.html)"},
        {[&] { return page->Reserved1(); }, "Reserved1"},
        {[&] { return page->GetLocationName(text); }, "GetLocationName"},
        {[&] { return page->GetLocationURL(text); }, "GetLocationURL"},
        {[&] { return page->Reserved2(); }, "Reserved2"},
        {[&] { return page->ExecuteJavaScript(L"go();"); }, "ExecuteJavaScript(go();)"},
        {[&] { return page->ExecuteJavaScriptWithCallback(L"go();", [&] { ran = true; }); },
         "ExecuteJavaScriptWithCallback(go();)"},
        {[&] {
             return page->CallJavaScriptFunction(
                 L"isDone", std::make_shared<QXBrowserJavaScriptFunctionResultBool>(&flag));
         },
         "CallJavaScriptFunction(isDone)"},
        {[&] {
             return page->CallJavaScriptFunctionWithCallback(L"count",
                                                             [&](const std::wstring& t) { text = t; });
         },
         "CallJavaScriptFunctionWithCallback(count)"},
    };
    for (const auto& [call, expected] : calls) {
        log.clear();
        EXPECT_EQ(call(), QXResult::NotImplemented) << expected;
        EXPECT_EQ(log, Log{expected});
    }
    // These show that the callbacks and the receiver reached the platform view and were used.
    // `text` is also handed to the two location calls, but the callback of `count` runs last, so
    // "7" is what it wrote.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, L"7");

    // The two the shared base answers itself.
    EXPECT_EQ(page->SetStartURL(nullptr), QXResult::NullArgument);
    EXPECT_EQ(page->SetStartURL(L"about:blank"), QXResult::Ok);
    // `last` is a weak pointer; locking it works here because the page still holds its platform
    // view.
    EXPECT_EQ(maker.last.lock()->GetStartURL(), L"about:blank");
    // A null handler is accepted, unlike a null start URL.
    EXPECT_EQ(page->SetBrowserHandler(nullptr), QXResult::Ok);
}

// The platform view can name the page only through the owner it was given, so a completion that
// receives the page shows that SetOwner came before the forwarded Create.
TEST_F(QXBrowserViewTest, CreateHandsThePlatformItsOwnerAndKeepsTheName) {
    auto page = std::make_shared<QXBrowserView>();
    std::shared_ptr<IQXView> completedWith;
    // Starts with a code other than the expected one, so Ok has to be written by the completion.
    QXResult completedCode = QXResult::False;
    EXPECT_EQ(page->Create(L"Home",
                           [&](const std::shared_ptr<IQXView>& view, QXResult code) {
                               completedWith = view;
                               completedCode = code;
                               return QXResult::Ok;
                           }),
              QXResult::Ok);
    EXPECT_EQ(log, Log{"Create(Home)"});
    EXPECT_EQ(completedWith, std::static_pointer_cast<IQXView>(page));
    EXPECT_EQ(completedCode, QXResult::Ok);
    std::wstring name;
    EXPECT_EQ(page->GetViewString(name), QXResult::Ok);
    EXPECT_EQ(name, L"Home");
}

TEST_F(QXBrowserViewTest, ActivateAlwaysWantsTheBarsInFullScreen) {
    auto page = std::make_shared<QXBrowserView>();
    // Starts false, so true has to be written by the call.
    bool showBars = false;
    EXPECT_EQ(page->Activate(showBars), QXResult::NotImplemented); // the platform's result
    EXPECT_TRUE(showBars);                                         // though the platform said no
    EXPECT_EQ(log, Log{"Activate"});
}

// Goes through three ways in which the constructor can end up without a platform view and expects
// the page to behave the same in each.
TEST_F(QXBrowserViewTest, WithoutAPlatformViewNothingWorksAndNothingCrashes) {
    // The last maker claims Ok but leaves the pointer null. CreatePlatformBrowserView is expected
    // to turn that into NotAvailable, just like a missing maker and a refusal with Failed.
    const std::vector<std::pair<const char*, QXPlatformBrowserViewMaker>> makers = {
        {"no maker", {}},
        {"maker refuses", [](std::shared_ptr<IQXView>&) { return QXResult::Failed; }},
        {"maker makes nothing", [](std::shared_ptr<IQXView>&) { return QXResult::Ok; }},
    };
    for (const auto& [what, other] : makers) {
        SCOPED_TRACE(what);
        // Replaces the fixture's maker. It has to happen before the page is made, since the page
        // asks for its platform view in its constructor.
        SetPlatformBrowserViewMaker(other);
        std::shared_ptr<IQXView> made;
        EXPECT_EQ(CreatePlatformBrowserView(made), QXResult::NotAvailable);
        EXPECT_EQ(made, nullptr);

        auto page = std::make_shared<QXBrowserView>();
        bool completed = false;
        EXPECT_EQ(page->Create(L"Home",
                               [&](const std::shared_ptr<IQXView>&, QXResult) {
                                   completed = true;
                                   return QXResult::Ok;
                               }),
                  QXResult::Failed);
        // The failure is told by the return value only; the completion is not called as well.
        EXPECT_FALSE(completed);
        bool flag = false;
        std::shared_ptr<IQXToolbar> toolbar;
        // A marker. GetLocationURL must leave it alone when there is no browser, whereas
        // GetViewString overwrites it with an empty name, because Create gave up before storing
        // "Home".
        std::wstring text = L"kept";
        EXPECT_EQ(page->Activate(flag), QXResult::NotAvailable);
        EXPECT_EQ(page->Show(), QXResult::NotAvailable);
        EXPECT_EQ(page->Hide(), QXResult::NotAvailable);
        EXPECT_EQ(page->Deactivate(), QXResult::NotAvailable);
        EXPECT_EQ(page->Destroy({}), QXResult::NotAvailable);
        EXPECT_EQ(page->GetToolbar(0, toolbar), QXResult::NotAvailable);
        EXPECT_EQ(page->Touch(), QXResult::NotAvailable);
        EXPECT_EQ(page->SetStartURL(L"x"), QXResult::NotAvailable);
        EXPECT_EQ(page->SetBrowserHandler(nullptr), QXResult::NotAvailable);
        EXPECT_EQ(page->SetBackgroundColor(0, 0, 0), QXResult::NotAvailable);
        EXPECT_EQ(page->Navigate(L"x"), QXResult::NotAvailable);
        EXPECT_EQ(page->GetLocationURL(text), QXResult::NotAvailable);
        EXPECT_EQ(page->ExecuteJavaScript(L"x"), QXResult::NotAvailable);
        // The null receiver does not matter here: the missing browser is noticed before anything
        // looks at it.
        EXPECT_EQ(page->CallJavaScriptFunction(L"f", nullptr), QXResult::NotAvailable);
        EXPECT_EQ(text, L"kept");
        EXPECT_EQ(page->GetViewString(text), QXResult::Ok);
        EXPECT_EQ(text, L"");
    }
}

// The maker succeeds, but the constructor's cast to IQXBrowser gives null and the view is let go.
// PlainView would answer Ok to everything, so Failed and NotAvailable show that the page did not
// call it.
TEST_F(QXBrowserViewTest, APlatformViewThatIsNoBrowserIsNotUsed) {
    // The overrides are private by default yet can be called through an IQXView pointer, since
    // access is checked against the type of the pointer.
    class PlainView final : public IQXView {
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
    SetPlatformBrowserViewMaker([](std::shared_ptr<IQXView>& view) {
        view = std::make_shared<PlainView>();
        return QXResult::Ok;
    });
    auto page = std::make_shared<QXBrowserView>();
    EXPECT_EQ(page->Create(L"Home", {}), QXResult::Failed);
    EXPECT_EQ(page->Show(), QXResult::NotAvailable);
}

// A page that is its own browser handler, as every page is.
class SelfHandlingPage final : public QXBrowserView, public IQXBrowserHandler {
public:
    // The handler is set before the base Create, so the platform view has it when the window is
    // made. This cannot move to the constructor, where shared_from_this has no shared pointer to
    // draw on. That call gives a QXBrowserView pointer, hence the cast down to this class and then
    // up to the handler interface; the result shares the page's count and keeps the page alive.
    QXResult Create(const std::wstring& name, QXViewCompletion completion) override {
        EXPECT_EQ(SetBrowserHandler(std::static_pointer_cast<IQXBrowserHandler>(
                      std::static_pointer_cast<SelfHandlingPage>(shared_from_this()))),
                  QXResult::Ok);
        return QXBrowserView::Create(name, std::move(completion));
    }
    // The handler methods do nothing, since only the ownership of the handler is under test.
    QXResult OnBeforeNavigate(const std::shared_ptr<IQXBrowser>&, const wchar_t*, bool&) override {
        return QXResult::Ok;
    }
    QXResult OnNavigateComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>&, const std::wstring&) override {
        return QXResult::Ok;
    }
    QXResult OnTitleChange(const std::shared_ptr<IQXBrowser>&, const std::wstring&,
                           const std::wstring&) override {
        return QXResult::Ok;
    }
};

// A page that is its own handler closes a ring: the page holds the platform view, which holds the
// handler, which is the page. Each round breaks the ring in its own way, through
// DropPendingHandler when creation fails and through Destroy when it succeeds.
TEST_F(QXBrowserViewTest, ThePlatformViewGoesWithItsPageAndHoldsItOnlyWeakly) {
    for (QXResult created : {QXResult::Ok, QXResult::Failed}) {
        SCOPED_TRACE(static_cast<int>(created));
        maker.createResult = created;
        auto page = std::make_shared<SelfHandlingPage>();
        // Watches the page without keeping it alive.
        std::weak_ptr<SelfHandlingPage> weakPage = page;
        EXPECT_EQ(
            page->Create(L"Home", [](const std::shared_ptr<IQXView>&, QXResult) { return QXResult::Ok; }),
            created);
        // A failed creation leaves no pending handler behind.
        EXPECT_EQ(maker.last.lock()->GetPendingHandler(), nullptr);
        // Only a successful creation has passed the handler on to a window; after a failure there
        // is nothing left to release.
        if (created == QXResult::Ok)
            (void)page->Destroy({}); // the window lets its handler go; it answers as it was told
        // Drops the test's own reference, the last one if the ring is broken. The page's
        // destructor then runs here and lets the platform view go, so both weak pointers expire; a
        // handler still held would keep both objects alive.
        page.reset();
        EXPECT_TRUE(weakPage.expired());
        EXPECT_TRUE(maker.last.expired());
    }
}

} // namespace
