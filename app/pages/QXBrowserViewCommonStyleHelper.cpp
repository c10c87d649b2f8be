/*
 * Adjusts a loaded browser page to the application around it: its top margin in full screen, and
 * its background picture, colour and page style. A completed document supplies the browser, which
 * is remembered and then styled in two independent steps; a full screen change repeats the margin
 * step, and a separate call repeats the background step. Both steps load a script template from
 * the common folder, fill in its placeholders and run it in the remembered browser. Until a
 * document has completed there is no browser, and both do nothing.
 */
#include "app/pages/QXBrowserViewCommonStyleHelper.h"

#include "app/pages/QXPageStyle.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/core/QXUiThread.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXTextTemplate.h"

namespace {

constexpr int kNavigationBar = 0;
// The margin keeps this much room between the bar and the page.
constexpr int kMarginBelowBar = 2;
constexpr std::uint32_t kColorUnderPicture = 0xFFFFFF;

// Loads a snippet of the common folder; false when it cannot be read.
bool LoadCommonSnippet(const wchar_t* name, QXTextTemplate& snippet) {
    // The chain stops at the first failure, so the file is loaded only once the whole path has
    // been built.
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath path;
    return GetDirectoryService(directories) == QXResult::Ok &&
           directories->GetDirectory(kQXDirTemplates, path, false) == QXResult::Ok &&
           path.Append(QXBrowserViewCommonStyleHelper::kCommonFolder) && path.Append(name) &&
           snippet.LoadFile(path);
}

// The theme's background picture: "Background.png", else "Background.jpg",
// when the file is really there.
bool FindBackgroundPicture(LQXPath& picture) {
    std::shared_ptr<IQXThemeService> theme;
    if (GetThemeService(theme) != QXResult::Ok)
        return false;
    if (theme->FindThemeFile(LQXPath(L"/Vantile/frame/Background.png"), picture) != QXResult::Ok &&
        theme->FindThemeFile(LQXPath(L"/Vantile/frame/Background.jpg"), picture) != QXResult::Ok)
        return false;
    return picture.Exists();
}

} // namespace

QXBrowserViewCommonStyleHelper::QXBrowserViewCommonStyleHelper(bool marginEnabled, bool backgroundEnabled)
    : m_marginEnabled(marginEnabled), m_backgroundEnabled(backgroundEnabled) {}

// The object must already be owned by a shared_ptr, so this cannot be called from the constructor,
// nor Unregister from the destructor.
QXResult QXBrowserViewCommonStyleHelper::Register() {
    return AddEventListener<EQXApplicationClient>(shared_from_this());
}

QXResult QXBrowserViewCommonStyleHelper::Unregister() {
    return RemoveEventListener<EQXApplicationClient>(shared_from_this());
}

// The new state passed in is ignored; the margin step asks IsFullScreen() itself.
QXResult QXBrowserViewCommonStyleHelper::OnFullScreenChanged(bool) {
    UpdateBrowserMargin();
    return QXResult::Ok;
}

QXResult QXBrowserViewCommonStyleHelper::OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser,
                                                            const std::wstring& url) {
    DebugAssertUiThread("QXBrowserViewCommonStyleHelper::OnDocumentComplete");
    // A blank page returns before the browser is stored, so an earlier one stays remembered.
    if (url == L"about:blank")
        return QXResult::Ok;
    // A script call lets other events run until it is answered; one of them
    // may end the page, which lets its helper go: kept until the document
    // is styled.
    const auto keep = shared_from_this();
    // A null browser does not clear the remembered one, and styling goes on with that.
    if (browser)
        m_browser = browser;
    UpdateBrowserMargin();
    ApplyBrowserBackground();
    return QXResult::Ok;
}

// Ok is returned even if the step was skipped or its script failed.
QXResult QXBrowserViewCommonStyleHelper::UpdateBrowserBackground() {
    ApplyBrowserBackground();
    return QXResult::Ok;
}

void QXBrowserViewCommonStyleHelper::UpdateBrowserMargin() {
    DebugAssertUiThread("QXBrowserViewCommonStyleHelper::UpdateBrowserMargin");
    // The locked pointer keeps the browser alive through the script call; it is null once the
    // browser is gone.
    auto browser = m_browser.lock();
    QXTextTemplate snippet;
    if (!m_marginEnabled || !browser || !LoadCommonSnippet(L"js/updateBrowserMargin.js", snippet))
        return;
    // Outside full screen the script still runs, with "0px", so a margin from full screen does not
    // stay in force.
    int margin = 0;
    if (IsFullScreen()) {
        int barHeight = 0;
        std::shared_ptr<IQXApplicationBarService> bars;
        // A missing bar service or a failed height query counts as height 0, leaving a margin of
        // 2px. A bar of height 40 gives "42px".
        if (GetApplicationBarService(bars) == QXResult::Ok &&
            bars->GetBarHeight(kNavigationBar, barHeight) != QXResult::Ok)
            barHeight = 0;
        margin = barHeight + kMarginBelowBar;
    }
    snippet.Replace(L"<%QXBrowserMargin%>", std::to_wstring(margin) + L"px");
    (void)browser->ExecuteJavaScript(snippet.GetSingleLineText()); // a page without a body: nothing to do
}

void QXBrowserViewCommonStyleHelper::ApplyBrowserBackground() {
    DebugAssertUiThread("QXBrowserViewCommonStyleHelper::UpdateBrowserBackground");
    auto browser = m_browser.lock();
    QXTextTemplate snippet;
    if (!m_backgroundEnabled || !browser || !LoadCommonSnippet(L"js/updateBrowserBackground.js", snippet))
        return;
    QXPageStyle style = GetCurrentPageStyle();
    LQXPath picture;
    std::wstring pictureURL;
    // The URL is built only for a picture that was found; if either part fails, the page gets the
    // plain theme colour.
    const bool withPicture = FindBackgroundPicture(picture) && MakeFileURL(picture, pictureURL);
    // This must come before the formatting below, because both the colour and the page style text
    // are made from this changed style.
    if (withPicture)
        style.background = kColorUnderPicture;
    std::wstring color;
    (void)FormatColorHex(style.background, color); // always true
    snippet.Replace(L"<%QXUseBrowserBackgroundImage%>", withPicture ? L"true" : L"false");
    // Without a picture the script still receives a valid, empty string literal here.
    snippet.Replace(L"<%QXBrowserBackgroundImage%>", ScriptStringLiteral(withPicture ? pictureURL : L""));
    snippet.Replace(L"<%QXBrowserBackgroundColor%>", color);
    snippet.Replace(L"<%QXPageStyle%>", FormatPageStyle(style));
    (void)browser->ExecuteJavaScript(snippet.GetSingleLineText()); // as the margin
}
