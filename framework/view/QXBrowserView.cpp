/*
 * Puts a page in front of a platform view that the constructor makes and that is held through two
 * pointers to one object, as a view and as a browser. The constructor sets both or neither, so
 * each forwarding method tests just the pointer it uses and answers NotAvailable when it is null.
 * Create does more: it tells the platform view its owner before forwarding and has it drop the
 * pending handler when creation fails. The view name is kept here, Activate overrides the
 * platform's flag, and RunJavaScriptLater chooses between a deferred and an immediate way to run a
 * script.
 */
#include "framework/view/QXBrowserView.h"

#include "framework/view/IQXBrowserLaterScripts.h"
#include "framework/view/QXBrowserViewBase.h"
#include "framework/view/QXPlatformBrowserView.h"

// Both members are assigned only after the cast has succeeded, so either early return leaves them
// null and the failure shows later, as Failed from Create. The owner cannot be handed over here,
// because weak_from_this stays empty until a shared pointer holds the page.
QXBrowserView::QXBrowserView() {
    std::shared_ptr<IQXView> view;
    if (CreatePlatformBrowserView(view) != QXResult::Ok)
        return;
    // A platform view that is no browser cannot show a page.
    auto browser = std::dynamic_pointer_cast<IQXBrowser>(view);
    if (!browser)
        return;
    m_platformView = std::move(view);
    m_platformBrowser = std::move(browser);
}

// Both pointers count for the same object, so the platform view can go no earlier than the second
// reset, and only if nobody else holds it.
QXBrowserView::~QXBrowserView() {
    m_platformBrowser.reset();
    m_platformView.reset();
    m_viewName.clear();
}

// The page must already be held by a shared pointer, or the owner handed over is empty. The name
// is stored once a platform view is known to exist and stays stored even if the platform's Create
// fails.
QXResult QXBrowserView::Create(const std::wstring& viewName, QXViewCompletion completion) {
    // The platform view calls back into the page and hands the page to the
    // completion, so it learns its owner first.
    auto base = std::dynamic_pointer_cast<QXBrowserViewBase>(m_platformView);
    // Null both without a platform view and for one not derived from QXBrowserViewBase. The latter
    // still gets its Create, but no owner.
    if (base)
        base->SetOwner(weak_from_this());
    if (!m_platformView)
        return QXResult::Failed;
    m_viewName = viewName;
    QXResult result = m_platformView->Create(viewName, std::move(completion));
    // Every result other than Ok counts as a failure, so a page that tries again has to set its
    // handler again first.
    if (result != QXResult::Ok && base)
        base->DropPendingHandler();
    return result;
}

// Without a platform view the completion is dropped uncalled; the caller learns of it from the
// result alone.
QXResult QXBrowserView::Destroy(QXViewCompletion completion) {
    return m_platformView ? m_platformView->Destroy(std::move(completion)) : QXResult::NotAvailable;
}

// Gives Ok even without a platform view. The name is empty until a Create has found one.
QXResult QXBrowserView::GetViewString(std::wstring& viewName) {
    viewName = m_viewName;
    return QXResult::Ok;
}

// Without a platform view the caller's flag is left as it was. With one it becomes true even when
// the platform's result is a failure.
QXResult QXBrowserView::Activate(bool& showBarsInFullScreen) {
    if (!m_platformView)
        return QXResult::NotAvailable;
    // Only receives the platform's answer, which is then ignored.
    bool platformFlag = true;
    QXResult result = m_platformView->Activate(platformFlag);
    // Every HTML page wants the application bar in full screen.
    showBarsInFullScreen = true;
    return result;
}

QXResult QXBrowserView::Show() {
    return m_platformView ? m_platformView->Show() : QXResult::NotAvailable;
}

QXResult QXBrowserView::Hide() {
    return m_platformView ? m_platformView->Hide() : QXResult::NotAvailable;
}

QXResult QXBrowserView::Deactivate() {
    return m_platformView ? m_platformView->Deactivate() : QXResult::NotAvailable;
}

QXResult QXBrowserView::GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) {
    return m_platformView ? m_platformView->GetToolbar(index, toolbar) : QXResult::NotAvailable;
}

QXResult QXBrowserView::Touch() {
    return m_platformView ? m_platformView->Touch() : QXResult::NotAvailable;
}

QXResult QXBrowserView::SetStartURL(const wchar_t* url) {
    return m_platformBrowser ? m_platformBrowser->SetStartURL(url) : QXResult::NotAvailable;
}

QXResult QXBrowserView::SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return m_platformBrowser ? m_platformBrowser->SetBackgroundColor(red, green, blue)
                             : QXResult::NotAvailable;
}

QXResult QXBrowserView::SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) {
    return m_platformBrowser ? m_platformBrowser->SetBrowserHandler(std::move(handler))
                             : QXResult::NotAvailable;
}

QXResult QXBrowserView::Navigate(const wchar_t* url) {
    return m_platformBrowser ? m_platformBrowser->Navigate(url) : QXResult::NotAvailable;
}

QXResult QXBrowserView::Reserved1() {
    return m_platformBrowser ? m_platformBrowser->Reserved1() : QXResult::NotAvailable;
}

QXResult QXBrowserView::GetLocationName(std::wstring& name) {
    return m_platformBrowser ? m_platformBrowser->GetLocationName(name) : QXResult::NotAvailable;
}

QXResult QXBrowserView::GetLocationURL(std::wstring& url) {
    return m_platformBrowser ? m_platformBrowser->GetLocationURL(url) : QXResult::NotAvailable;
}

QXResult QXBrowserView::Reserved2() {
    return m_platformBrowser ? m_platformBrowser->Reserved2() : QXResult::NotAvailable;
}

QXResult QXBrowserView::ExecuteJavaScript(const std::wstring& script) {
    return m_platformBrowser ? m_platformBrowser->ExecuteJavaScript(script) : QXResult::NotAvailable;
}

QXResult QXBrowserView::ExecuteJavaScriptWithCallback(const std::wstring& script,
                                                      std::function<void()> completion) {
    return m_platformBrowser ? m_platformBrowser->ExecuteJavaScriptWithCallback(script, std::move(completion))
                             : QXResult::NotAvailable;
}

// A platform view that offers IQXBrowserLaterScripts takes over both the script and `done`.
// Otherwise the script goes out at once, and `done` hears Ran only if the completion was called
// before ExecuteJavaScriptWithCallback returned. That completion writes to a local variable, so
// this way relies on the platform calling it before the return or not at all.
void QXBrowserView::RunJavaScriptLater(const std::wstring& script, std::function<void(QXLaterScript)> done) {
    // Casting a null pointer gives null too, so a page without a platform view takes the way below
    // and reports NotRun.
    if (auto later = std::dynamic_pointer_cast<IQXBrowserLaterScripts>(m_platformBrowser)) {
        later->RunJavaScriptLater(script, std::move(done));
        return;
    }
    bool ran = false;
    if (m_platformBrowser)
        (void)m_platformBrowser->ExecuteJavaScriptWithCallback(script,
                                                               [&ran] { ran = true; }); // told by `ran`
    if (done)
        done(ran ? QXLaterScript::Ran : QXLaterScript::NotRun);
}

QXResult QXBrowserView::CallJavaScriptFunction(const std::wstring& name,
                                               std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) {
    return m_platformBrowser ? m_platformBrowser->CallJavaScriptFunction(name, std::move(receiver))
                             : QXResult::NotAvailable;
}

// Without a platform browser the callback is never called, so a caller waiting for the text must
// look at the result.
QXResult
QXBrowserView::CallJavaScriptFunctionWithCallback(const std::wstring& name,
                                                  std::function<void(const std::wstring&)> callback) {
    return m_platformBrowser
               ? m_platformBrowser->CallJavaScriptFunctionWithCallback(name, std::move(callback))
               : QXResult::NotAvailable;
}

QXResult QXBrowserView::SetNavigateTimeout(std::chrono::milliseconds timeout) {
    return m_platformBrowser ? m_platformBrowser->SetNavigateTimeout(timeout) : QXResult::NotAvailable;
}

QXResult QXBrowserView::ReportNavigateError(const std::wstring& url, QXNavigateError error) {
    return m_platformBrowser ? m_platformBrowser->ReportNavigateError(url, error) : QXResult::NotAvailable;
}
