/*
 * Test fixture that gives the view service builders for the settings and about pages, then drives
 * those pages through their browsers. SetUp registers the services and one PageBuilder for each
 * page name. A test then loads a page with Show, or with a step of its own through
 * AndWaitForFreshPage, and acts on it with Click. The waiting rests on a mark set on the window of
 * the old document, which a newly loaded document lacks.
 */
#include "app/pages/testing/SettingPagesFixture.h"

#include "app/pages/QXAboutView.h"
#include "app/pages/QXSettingSlideshowViews.h"
#include "app/pages/QXSettingViews.h"
#include "app/pages/testing/SettingPageServices.h"
#include "framework/view/IQXViewBuilder.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/QXViewService.h"
#include "framework/view/win/QXWinMFCBrowserView.h"
#include "framework/view/win/testing/BrowserHostTesting.h"

#include <gtest/gtest.h>

namespace pagetest {

namespace {

// Makes one kind of page for one view name.
class PageBuilder final : public IQXViewBuilder {
public:
    PageBuilder(std::wstring name, std::function<std::shared_ptr<IQXView>()> make)
        : m_name(std::move(name)), m_make(std::move(make)) {}
    QXResult GetName(std::wstring& name) override {
        name = m_name;
        return QXResult::Ok;
    }
    QXResult CreateView(std::shared_ptr<IQXView>& view, const std::wstring&) override {
        view = m_make();
        return QXResult::Ok;
    }

private:
    std::wstring m_name;
    std::function<std::shared_ptr<IQXView>()> m_make;
};

} // namespace

void SettingPagesFixture::SetUp() {
    // A question to a document that goes away while it is asked is never
    // answered: such a call gives up soon and the wait asks again.
    scriptTimeout = std::chrono::seconds(5);
    PageFixture::SetUp();
    AddSettingPageServices();
    using Kind = QXSettingSlideshowChoiceView::Kind;
    const std::pair<const wchar_t*, std::function<std::shared_ptr<IQXView>()>> pages[] = {
        {L"About", [] { return std::make_shared<QXAboutView>(); }},
        {L"Setting", [] { return std::make_shared<QXSettingView>(); }},
        {L"SettingTheme", [] { return std::make_shared<QXSettingThemeView>(); }},
        {L"SettingSlideshow", [] { return std::make_shared<QXSettingSlideshowView>(); }},
        {L"SettingSlideshowFilter",
         [] { return std::make_shared<QXSettingSlideshowChoiceView>(Kind::Filter); }},
        {L"SettingSlideshowTransition",
         [] { return std::make_shared<QXSettingSlideshowChoiceView>(Kind::Transition); }},
    };
    // EXPECT_EQ records a failed registration and lets the loop go on, so one bad name does not
    // hide the others.
    for (const auto& [name, make] : pages)
        EXPECT_EQ(world->views->RegisterViewBuilder(std::make_shared<PageBuilder>(name, make)), QXResult::Ok);
}

bool SettingPagesFixture::AndWaitForFreshPage(const std::function<void()>& step, const std::wstring& viewName,
                                              const std::wstring& ready) {
    // The mark must be set before the step runs; set later, it could land on the new document,
    // which would then never count as fresh.
    if (auto before = ActiveBrowser())
        (void)Evaluate(*before, L"window.__qxShownBefore = true"); // a page still loading has no mark to set
    step();
    return RunUntilPageAnswers([&] {
        std::wstring shown;
        auto page = ActiveBrowser(&shown);
        // The view name is compared before the script runs, so a view with another name is not
        // asked. `ready` should yield a boolean: && hands back its right operand, so an expression
        // giving 3 yields 3 and not true.
        return page && shown == viewName &&
               Evaluate(*page, L"!window.__qxShownBefore && (" + ready + L")") == L"true";
    });
}

std::shared_ptr<IQXBrowser> SettingPagesFixture::ActiveBrowser(std::wstring* viewName) {
    std::shared_ptr<IQXView> view;
    if (world->views->GetActiveView(view) != QXResult::Ok || !view)
        return nullptr;
    if (viewName)
        (void)view->GetViewString(*viewName); // empty when the view cannot say
    // Null when the active view is not a browser; viewName may already be filled by then.
    return std::dynamic_pointer_cast<IQXBrowser>(view);
}

std::shared_ptr<IQXBrowser> SettingPagesFixture::Show(const std::wstring& viewName,
                                                      const std::wstring& ready) {
    // A timeout fails the test but does not stop it, so the returned browser can still be null or
    // that of another page.
    EXPECT_TRUE(AndWaitForFreshPage([&] { EXPECT_EQ(world->views->ShowView(viewName, L""), QXResult::Ok); },
                                    viewName, ready))
        << hosttest::N(viewName) << " " << hosttest::N(ready);
    return ActiveBrowser();
}

bool SettingPagesFixture::Click(IQXBrowser& page, const std::wstring& selector) {
    return Evaluate(page, L"(function (e) { if (!e) return false; e.click(); return true; })("
                          L"document.querySelector(" +
                              ScriptStringLiteral(selector) + L"))") == L"true";
}

} // namespace pagetest
