// The portable browser view over a recording platform view, installed as
// the platform's maker the way the desktop layer installs its own.

#include "framework/view/QXBrowserView.h"

#include "framework/view/QXBrowserJavaScriptFunctionResult.h"
#include "framework/view/QXBrowserViewBase.h"
#include "framework/view/QXPlatformBrowserView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

std::string N(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Records each call with its arguments and answers `result` (Create answers
// `createResult` and hands it to the completion with the owning page).
class RecordingPlatformView final : public QXBrowserViewBase {
public:
    explicit RecordingPlatformView(Log& log) : m_log(log) {}

    QXResult Create(const std::wstring& viewName, QXViewCompletion completion) override {
        m_log.push_back("Create(" + N(viewName) + ")");
        auto owner = LockOwner();
        if (!owner)
            return QXResult::NotAvailable;
        if (createResult == QXResult::Ok)
            window = TakePendingHandler(); // the window holds the handler now
        if (completion)
            completion(owner, createResult);
        return createResult;
    }
    QXResult Destroy(QXViewCompletion completion) override {
        window.reset();
        return Note(std::string("Destroy(") + (completion ? "completion" : "none") + ")");
    }
    QXResult GetViewString(std::wstring&) override { return Note("GetViewString"); }
    QXResult Activate(bool& showBars) override {
        showBars = false;
        return Note("Activate");
    }
    QXResult Show() override { return Note("Show"); }
    QXResult Hide() override { return Note("Hide"); }
    QXResult Deactivate() override { return Note("Deactivate"); }
    QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>&) override {
        return Note("GetToolbar(" + std::to_string(index) + ")");
    }
    QXResult Touch() override { return Note("Touch"); }

    QXResult SetBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        return Note("SetBackgroundColor(" + std::to_string(r) + "," + std::to_string(g) + "," +
                    std::to_string(b) + ")");
    }
    QXResult Navigate(const wchar_t* url) override {
        return Note("Navigate(" + N(url ? url : L"null") + ")");
    }
    QXResult Reserved1() override { return Note("Reserved1"); }
    QXResult GetLocationName(std::wstring& name) override {
        name = L"title";
        return Note("GetLocationName");
    }
    QXResult GetLocationURL(std::wstring& url) override {
        url = L"file:///index.html";
        return Note("GetLocationURL");
    }
    QXResult Reserved2() override { return Note("Reserved2"); }
    QXResult ExecuteJavaScript(const std::wstring& script) override {
        return Note("ExecuteJavaScript(" + N(script) + ")");
    }
    QXResult ExecuteJavaScriptWithCallback(const std::wstring& script, std::function<void()> done) override {
        if (done)
            done();
        return Note("ExecuteJavaScriptWithCallback(" + N(script) + ")");
    }
    QXResult CallJavaScriptFunction(const std::wstring& name,
                                    std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) override {
        if (receiver)
            receiver->SetResult(L"TRUE");
        return Note("CallJavaScriptFunction(" + N(name) + ")");
    }
    QXResult CallJavaScriptFunctionWithCallback(const std::wstring& name,
                                                std::function<void(const std::wstring&)> callback) override {
        if (callback)
            callback(L"7");
        return Note("CallJavaScriptFunctionWithCallback(" + N(name) + ")");
    }

    using QXBrowserViewBase::GetPendingHandler;
    using QXBrowserViewBase::GetStartURL;

    QXResult result = QXResult::NotImplemented; // distinct from the page's own answers
    QXResult createResult = QXResult::Ok;
    std::shared_ptr<IQXBrowserHandler> window;

private:
    QXResult Note(std::string call) {
        m_log.push_back(std::move(call));
        return result;
    }
    Log& m_log;
};

class QXBrowserViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPlatformBrowserViewMaker([this](std::shared_ptr<IQXView>& view) {
            auto made = std::make_shared<RecordingPlatformView>(log);
            made->createResult = createResult;
            platform = made;
            view = made;
            return QXResult::Ok;
        });
    }
    void TearDown() override { SetPlatformBrowserViewMaker({}); }

    Log log;
    QXResult createResult = QXResult::Ok;
    std::weak_ptr<RecordingPlatformView> platform;
};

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
    EXPECT_TRUE(ran);
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, L"7");

    // The two the shared base answers itself.
    EXPECT_EQ(page->SetStartURL(nullptr), QXResult::NullArgument);
    EXPECT_EQ(page->SetStartURL(L"about:blank"), QXResult::Ok);
    EXPECT_EQ(platform.lock()->GetStartURL(), L"about:blank");
    EXPECT_EQ(page->SetBrowserHandler(nullptr), QXResult::Ok);
}

TEST_F(QXBrowserViewTest, CreateHandsThePlatformItsOwnerAndKeepsTheName) {
    auto page = std::make_shared<QXBrowserView>();
    std::shared_ptr<IQXView> completedWith;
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
    bool showBars = false;
    EXPECT_EQ(page->Activate(showBars), QXResult::NotImplemented); // the platform's result
    EXPECT_TRUE(showBars);                                         // though the platform said no
    EXPECT_EQ(log, Log{"Activate"});
}

TEST_F(QXBrowserViewTest, WithoutAPlatformViewNothingWorksAndNothingCrashes) {
    const std::vector<std::pair<const char*, QXPlatformBrowserViewMaker>> makers = {
        {"no maker", {}},
        {"maker refuses", [](std::shared_ptr<IQXView>&) { return QXResult::Failed; }},
        {"maker makes nothing", [](std::shared_ptr<IQXView>&) { return QXResult::Ok; }},
    };
    for (const auto& [what, maker] : makers) {
        SCOPED_TRACE(what);
        SetPlatformBrowserViewMaker(maker);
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
        EXPECT_FALSE(completed);
        bool flag = false;
        std::shared_ptr<IQXToolbar> toolbar;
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
        EXPECT_EQ(page->CallJavaScriptFunction(L"f", nullptr), QXResult::NotAvailable);
        EXPECT_EQ(text, L"kept");
        EXPECT_EQ(page->GetViewString(text), QXResult::Ok);
        EXPECT_EQ(text, L"");
    }
}

TEST_F(QXBrowserViewTest, APlatformViewThatIsNoBrowserIsNotUsed) {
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
    QXResult Create(const std::wstring& name, QXViewCompletion completion) override {
        SetBrowserHandler(std::static_pointer_cast<IQXBrowserHandler>(
            std::static_pointer_cast<SelfHandlingPage>(shared_from_this())));
        return QXBrowserView::Create(name, std::move(completion));
    }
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

TEST_F(QXBrowserViewTest, ThePlatformViewGoesWithItsPageAndHoldsItOnlyWeakly) {
    for (QXResult created : {QXResult::Ok, QXResult::Failed}) {
        SCOPED_TRACE(static_cast<int>(created));
        createResult = created;
        auto page = std::make_shared<SelfHandlingPage>();
        std::weak_ptr<SelfHandlingPage> weakPage = page;
        EXPECT_EQ(
            page->Create(L"Home", [](const std::shared_ptr<IQXView>&, QXResult) { return QXResult::Ok; }),
            created);
        // A failed creation leaves no pending handler behind.
        EXPECT_EQ(platform.lock()->GetPendingHandler(), nullptr);
        if (created == QXResult::Ok)
            page->Destroy({}); // the window lets its handler go
        page.reset();
        EXPECT_TRUE(weakPage.expired());
        EXPECT_TRUE(platform.expired());
    }
}

} // namespace
