/*
 * Puts one HTML page into the main frame and turns the page's calls into calls on an LQXHtmlView,
 * its window, and on the frame that holds it. A handler, colour or timeout given before Create is
 * kept and applied once CreateWindow has built the window. From then until Destroy, m_window is
 * set, and most methods refuse with an error code without it. The frame is held weakly and locked
 * for each use, so either side can go first. Scripts run either waiting, where the page may be
 * destroyed before the answer comes, or later, where the answer is posted through the
 * message-callback queue.
 */
#include "framework/view/win/QXWinMFCBrowserView.h"

#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/view/QXBrowserView.h"
#include "framework/view/QXPlatformBrowserView.h"
#include "framework/view/win/LQXHtmlView.h"
#include "platform/MainFrameWindow.h"
#include "platform/UiThread.h"

namespace {

// A script runs as one line. A CR LF pair becomes one blank, like every other
// line break and every tab, so the words on either side of a break never run
// together ("else\r\nreturn" stays two words).
std::wstring AsOneLine(const std::wstring& script) {
    std::wstring line;
    line.reserve(script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        wchar_t c = script[i];
        // The line feed is skipped while c still holds the carriage return, so the pair yields one
        // blank: "a\r\nb\tc", six characters, becomes "a b c", five. The bounds test lets a
        // carriage return at the very end count as a plain break.
        if (c == L'\r' && i + 1 < script.size() && script[i + 1] == L'\n')
            ++i;
        line.push_back(c == L'\r' || c == L'\n' || c == L'\t' ? L' ' : c);
    }
    return line;
}

// Hands `outcome` to `done` on the UI thread from the message-callback
// service's queue, so that it never runs inside a script call that waits.
void Answer(std::function<void(QXLaterScript)> done, QXLaterScript outcome) {
    std::shared_ptr<IQXMessageCallbackService> callbacks;
    // Without the service, done runs right here before Answer returns, so the caller still gets
    // its answer.
    if (GetMessageCallbackService(callbacks) != QXResult::Ok || !callbacks) {
        done(outcome);
        return;
    }
    (void)callbacks->PostFunction(false, [done = std::move(done), outcome] { // always Ok
        done(outcome);
        return 1;
    });
}

// A script that threw still counts as run, since it was started and may have changed the page.
// ExecuteScript groups the statuses the same way.
QXLaterScript LaterScriptOf(platform::ScriptStatus status) {
    switch (status) {
    case platform::ScriptStatus::Ok:
    case platform::ScriptStatus::RuntimeError:
        return QXLaterScript::Ran;
    case platform::ScriptStatus::NoAnswer:
        return QXLaterScript::NoAnswer;
    default:
        return QXLaterScript::NotRun;
    }
}

} // namespace

QXWinMFCBrowserView::QXWinMFCBrowserView(std::weak_ptr<platform::MainFrameWindow> frame)
    : m_frame(std::move(frame)) {}

// After Destroy, m_window is empty and nothing is left to do here. Otherwise the handler is
// detached as well, because a Use on the stack can keep the window alive beyond this object, and
// its events must not reach the handler any more.
QXWinMFCBrowserView::~QXWinMFCBrowserView() {
    // A page let go without Destroy still leaves the frame.
    if (!m_window)
        return;
    if (auto frame = m_frame.lock())
        frame->RemovePage(m_window->Widget());
    m_window->SetBrowserHandler({}, nullptr);
}

// The name is ignored; the first address comes from GetStartURL. The completion hears of failure
// as well as success, except when the owner is already gone. A second Create while a window exists
// answers NotAvailable and leaves that window as it is.
QXResult QXWinMFCBrowserView::Create(const std::wstring&, QXViewCompletion completion) {
    platform::AssertUiThread("QXWinMFCBrowserView::Create");
    if (!completion)
        return QXResult::NullArgument;
    std::shared_ptr<QXBrowserView> owner = LockOwner();
    if (!owner)
        return QXResult::NotAvailable;
    QXResult result = m_window ? QXResult::NotAvailable : CreateWindow(owner);
    (void)completion(owner, result); // the completion's answer is not looked at
    return result;
}

QXResult QXWinMFCBrowserView::CreateWindow(const std::shared_ptr<QXBrowserView>& owner) {
    auto frame = m_frame.lock();
    if (!frame)
        return QXResult::Failed;
    // The window is stored in m_window only after the frame has accepted its widget, so a failure
    // leaves this object without a window and Create can be tried again.
    auto window = std::make_shared<LQXHtmlView>();
    if (!frame->AddPage(window->Widget()))
        return QXResult::Failed;
    // A timeout of zero or less leaves the web view's own script limit in place. The load timeout
    // below is passed on even when it is 0.
    if (m_scriptTimeout.count() > 0)
        window->Browser().SetScriptTimeout(m_scriptTimeout);
    window->Browser().SetLoadTimeout(m_navigateTimeout);
    m_window = window;
    // The cover hides the page from now until its first real document; the
    // web view paints the same colour wherever its documents paint nothing,
    // so no frame of the page area is ever white.
    if (m_hasBackgroundColor) {
        window->CreateColorCover(m_backgroundColor);
        window->ShowColorCover();
        const auto red = static_cast<std::uint8_t>(m_backgroundColor & 0xFF);
        const auto green = static_cast<std::uint8_t>((m_backgroundColor >> 8) & 0xFF);
        const auto blue = static_cast<std::uint8_t>((m_backgroundColor >> 16) & 0xFF);
        window->Browser().SetBackgroundColor(red, green, blue);
        // So painted edge to edge, the page needs no frame background beneath.
        window->Box().SetBackground(red, green, blue);
        platform::MainFrameWindow::SetPageOpaque(window->Widget(), true);
    }
    // With no start address, or one that can't be converted, a blank page is loaded. The window
    // keeps its cover over about:blank, so the colour stays until a real document completes.
    std::string start;
    if (GetStartURL().empty() || !WideStringToUTF8(GetStartURL(), start) || start.empty())
        start = "about:blank";
    window->Browser().LoadUri(start);
    // This handler was given before there was a window. The window gets the page only as a weak
    // pointer, because the page owns the window and a strong one would keep both alive for ever.
    if (GetPendingHandler())
        window->SetBrowserHandler(std::weak_ptr<IQXBrowser>(owner), TakePendingHandler());
    frame->Invalidate();
    return QXResult::Ok;
}

// A second call finds no window and returns NullArgument without calling the completion. Colour
// and timeouts stay stored, so a later Create would apply them to a new window.
QXResult QXWinMFCBrowserView::Destroy(QXViewCompletion completion) {
    DebugAssertUiThread("QXWinMFCBrowserView::Destroy");
    if (!m_window)
        return QXResult::NullArgument;
    if (auto frame = m_frame.lock())
        frame->RemovePage(m_window->Widget()); // clears the frame's active page when it was this one
    gtk_widget_hide(m_window->Widget());
    // Nothing more reaches the page from this window.
    m_window->SetBrowserHandler({}, nullptr);
    // Inside one of the window's own events or script calls, the window
    // itself goes once that has returned.
    m_window.reset();
    // Runs last, when m_window is already empty, so a completion that calls back into this view
    // finds it without a window.
    if (completion)
        (void)completion(std::static_pointer_cast<IQXView>(shared_from_this()),
                         QXResult::Ok); // not looked at
    return QXResult::Ok;
}

// On Ok the caller has both a locked frame and a non-null m_window, and needs no further check.
// The two failures differ: NullArgument means no window, NotAvailable means the frame is gone.
QXResult QXWinMFCBrowserView::WindowFrame(std::shared_ptr<platform::MainFrameWindow>& frame) const {
    if (!m_window)
        return QXResult::NullArgument;
    frame = m_frame.lock();
    return frame ? QXResult::Ok : QXResult::NotAvailable;
}

QXResult QXWinMFCBrowserView::Activate(bool&) {
    DebugAssertUiThread("QXWinMFCBrowserView::Activate");
    std::shared_ptr<platform::MainFrameWindow> frame;
    if (QXResult result = WindowFrame(frame); result != QXResult::Ok)
        return result;
    m_window->Box().ApplyNextSizeAtOnce();
    // CreateWindow has already added the page, so this matters only if the frame has let go of it
    // since.
    if (!frame->HasPage(m_window->Widget()))
        frame->AddPage(m_window->Widget());
    frame->SetActivePage(m_window->Widget());
    return QXResult::Ok;
}

QXResult QXWinMFCBrowserView::Show() {
    DebugAssertUiThread("QXWinMFCBrowserView::Show");
    std::shared_ptr<platform::MainFrameWindow> frame;
    if (QXResult result = WindowFrame(frame); result != QXResult::Ok)
        return result;
    frame->ShowPage(m_window->Widget());
    // Comes after ShowPage, since a hidden widget can't take the keyboard focus. If no document is
    // ready, the window remembers the wish until one completes or another navigation starts.
    m_window->FocusBodyNowOrWhenComplete();
    frame->RecalcLayout();
    return QXResult::Ok;
}

QXResult QXWinMFCBrowserView::Hide() {
    DebugAssertUiThread("QXWinMFCBrowserView::Hide");
    std::shared_ptr<platform::MainFrameWindow> frame;
    if (QXResult result = WindowFrame(frame); result != QXResult::Ok)
        return result;
    frame->HidePage(m_window->Widget());
    // A hidden page is no longer the frame's active one.
    if (frame->ActivePage() == m_window->Widget())
        frame->SetActivePage(nullptr);
    return QXResult::Ok;
}

// Packs the colour as 0x00BBGGRR, the order CreateColorCover unpacks: red 0x12, green 0x34 and
// blue 0x56 give 0x563412. Only CreateWindow reads it, so a call made later doesn't recolour an
// existing window.
QXResult QXWinMFCBrowserView::SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    m_backgroundColor = red + green * 256u + blue * 65536u;
    m_hasBackgroundColor = true;
    return QXResult::Ok;
}

// Before Create the base class keeps the handler for CreateWindow to collect. Afterwards it
// replaces the window's handler directly, and a null one stops the events.
QXResult QXWinMFCBrowserView::SetBrowserHandler(std::shared_ptr<IQXBrowserHandler> handler) {
    if (!m_window)
        return QXBrowserViewBase::SetBrowserHandler(std::move(handler));
    std::shared_ptr<QXBrowserView> owner = LockOwner();
    if (!owner)
        return QXResult::NotAvailable;
    m_window->SetBrowserHandler(std::weak_ptr<IQXBrowser>(owner), std::move(handler));
    return QXResult::Ok;
}

// Ok means only that the load was asked for. A load that fails later is reported to the handler
// through OnNavigateError.
QXResult QXWinMFCBrowserView::Navigate(const wchar_t* url) {
    DebugAssertUiThread("QXWinMFCBrowserView::Navigate");
    if (!m_window || !url)
        return QXResult::NullArgument;
    std::string uri;
    if (!WideStringToUTF8(url, uri))
        return QXResult::InvalidArgument;
    m_window->Browser().LoadUri(uri);
    return QXResult::Ok;
}

QXResult QXWinMFCBrowserView::GetLocationName(std::wstring& name) {
    if (!m_window)
        return QXResult::NotAvailable;
    name = ToWide(m_window->Browser().Title());
    return QXResult::Ok;
}

QXResult QXWinMFCBrowserView::GetLocationURL(std::wstring& url) {
    if (!m_window)
        return QXResult::NotAvailable;
    url = ToWide(m_window->Browser().Uri());
    return QXResult::Ok;
}

QXResult QXWinMFCBrowserView::ExecuteJavaScript(const std::wstring& script) {
    DebugAssertUiThread("QXWinMFCBrowserView::ExecuteJavaScript");
    return ExecuteScript(script);
}

// The completion runs before this returns, and only on Ok, which includes a script that threw. On
// failure the caller learns of it from the result alone.
QXResult QXWinMFCBrowserView::ExecuteJavaScriptWithCallback(const std::wstring& script,
                                                            std::function<void()> completion) {
    if (!completion)
        return QXResult::NullArgument;
    QXResult result = ExecuteScript(script);
    if (result == QXResult::Ok)
        completion();
    return result;
}

void QXWinMFCBrowserView::RunJavaScriptLater(const std::wstring& script,
                                             std::function<void(QXLaterScript)> done) {
    platform::AssertUiThread("QXWinMFCBrowserView::RunJavaScriptLater");
    if (!done)
        return;
    std::string code;
    if (!m_window || !WideStringToUTF8(AsOneLine(script), code)) {
        Answer(std::move(done), QXLaterScript::NotRun);
        return;
    }
    // The callback captures done but not this view, so it doesn't depend on the view still being
    // there. It is mutable so that done can be moved out, which makes it good for one answer.
    m_window->Browser().RunScriptLater(code,
                                       [done = std::move(done)](platform::ScriptOutcome outcome) mutable {
                                           Answer(std::move(done), LaterScriptOf(outcome.status));
                                       });
}

QXResult
QXWinMFCBrowserView::CallJavaScriptFunction(const std::wstring& name,
                                            std::shared_ptr<IQXBrowserJavaScriptFunctionResult> receiver) {
    if (!receiver)
        return QXResult::NullArgument;
    std::wstring text;
    QXResult result = CallScriptFunction(name, text);
    return result == QXResult::Ok ? receiver->SetResult(text) : result;
}

QXResult
QXWinMFCBrowserView::CallJavaScriptFunctionWithCallback(const std::wstring& name,
                                                        std::function<void(const std::wstring&)> callback) {
    if (!callback)
        return QXResult::NullArgument;
    std::wstring text;
    QXResult result = CallScriptFunction(name, text);
    if (result == QXResult::Ok)
        callback(text);
    return result;
}

QXResult QXWinMFCBrowserView::ExecuteScript(const std::wstring& script) {
    platform::AssertUiThread("QXWinMFCBrowserView::ExecuteScript");
    if (!m_window)
        return QXResult::NotAvailable;
    std::string code;
    if (!WideStringToUTF8(AsOneLine(script), code))
        return QXResult::False;
    // The page may go (Destroy) while the call waits for its answer.
    auto self = shared_from_this();
    // From here on the call goes through this Use and not m_window, which Destroy may empty during
    // the wait. If this turns out to be the last owner, the window is released from an idle
    // callback.
    LQXHtmlView::Use window(m_window);
    platform::ScriptOutcome outcome = window->Browser().RunScript(code);
    switch (outcome.status) {
    case platform::ScriptStatus::Ok:
    case platform::ScriptStatus::RuntimeError:
        return QXResult::Ok;
    default:
        return QXResult::False;
    }
}

// Unlike ExecuteScript, a function that threw counts as failure, because it has no value to hand
// back.
QXResult QXWinMFCBrowserView::CallScriptFunction(const std::wstring& name, std::wstring& text) {
    platform::AssertUiThread("QXWinMFCBrowserView::CallScriptFunction");
    if (!m_window)
        return QXResult::False;
    std::string function;
    if (!WideStringToUTF8(name, function))
        return QXResult::False;
    auto self = shared_from_this();
    LQXHtmlView::Use window(m_window);
    platform::ScriptOutcome outcome = window->Browser().CallFunction(function);
    if (outcome.status != platform::ScriptStatus::Ok)
        return QXResult::False;
    // A result without text leaves the caller's string as it was; both callers pass an empty one,
    // so their receivers get an empty string.
    if (outcome.hasText)
        text = ToWide(outcome.text);
    return QXResult::Ok;
}

QXResult QXWinMFCBrowserView::SetNavigateTimeout(std::chrono::milliseconds timeout) {
    // Negative values become 0, so -5 ms is stored as 0. The value is kept for a window created
    // later and also given to the present one.
    m_navigateTimeout = timeout.count() > 0 ? timeout : std::chrono::milliseconds{0};
    if (m_window)
        m_window->Browser().SetLoadTimeout(m_navigateTimeout);
    return QXResult::Ok;
}

QXResult QXWinMFCBrowserView::ReportNavigateError(const std::wstring& url, QXNavigateError error) {
    DebugAssertUiThread("QXWinMFCBrowserView::ReportNavigateError");
    if (!m_window)
        return QXResult::NotAvailable;
    // The handler may destroy this page while it deals with the error, so both the view and its
    // window are held until the call returns.
    auto self = shared_from_this();
    LQXHtmlView::Use window(m_window);
    (void)window->ReportNavigateError(url, error); // nothing of the engine's to show instead
    return QXResult::Ok;
}

void QXWinMFCBrowserView::SetScriptTimeout(std::chrono::milliseconds timeout) {
    // Zero or less is stored but not passed on: after 3000 ms and then 0, the present window keeps
    // 3000, while one created later keeps the web view's own limit.
    m_scriptTimeout = timeout;
    if (m_window && timeout.count() > 0)
        m_window->Browser().SetScriptTimeout(timeout);
}

GtkWidget* QXWinMFCBrowserView::GetWindowWidget() const {
    return m_window ? m_window->Widget() : nullptr;
}

// The view must be held by a shared pointer, because its methods call shared_from_this. It has no
// window until Create.
QXResult CreateWinMFCBrowserView(std::weak_ptr<platform::MainFrameWindow> frame,
                                 std::shared_ptr<IQXView>& view) {
    view = std::make_shared<QXWinMFCBrowserView>(std::move(frame));
    return QXResult::Ok;
}

void InstallWinMFCBrowserView(std::weak_ptr<platform::MainFrameWindow> frame) {
    // The maker captures the frame weakly and so doesn't keep it alive. Once the frame is gone,
    // views can still be made, but their Create fails.
    SetPlatformBrowserViewMaker(
        [frame](std::shared_ptr<IQXView>& view) { return CreateWinMFCBrowserView(frame, view); });
}
