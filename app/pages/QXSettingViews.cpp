/*
 * Holds the native side of the settings menu and the theme page. The menu only names its folder,
 * while the theme page fills a snippet with the touch mode, the depth, the current hue and a
 * colour for each hue. FillPage and Refresh meet in the same document steps, so a refresh writes
 * the current theme values into the page already loaded.
 */
#include "app/pages/QXSettingViews.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXTextHelpers.h"
#include "framework/view/IQXApplicationBarService.h"
#include "framework/view/IQXThemeService.h"
#include "framework/view/QXColorPalette.h"
#include "framework/view/QXTextTemplate.h"

#include <cstdint>

QXSettingView::QXSettingView() : QXTemplatePageView({kFolder, true}) {}

QXSettingThemeView::QXSettingThemeView() : QXTemplatePageView({kFolder, true}) {}

QXResult QXSettingThemeView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    LQXPath script;
    if (!browser || !PageFile(L"js/replaceSetting.js", script))
        return QXResult::NotAvailable;
    return FillThemeSettingScript(script, *browser);
}

QXResult QXSettingThemeView::Refresh(const std::wstring&) {
    std::shared_ptr<IQXApplicationBarService> bars;
    if (GetApplicationBarService(bars) == QXResult::Ok && IsFullScreen()) {
        bool visible = true;
        if (bars->IsVisible(visible) == QXResult::Ok && !visible)
            (void)bars->SetVisible(true); // the page refreshes either way
    }
    // The view passes itself as the browser, as there is no completion event here to supply one.
    return OnDocumentComplete(SelfBrowser(), L"");
}

QXResult FillThemeSettingScript(const LQXPath& script, IQXBrowser& browser) {
    QXTextTemplate snippet;
    if (!snippet.LoadFile(script))
        return QXResult::NotAvailable;
    std::shared_ptr<IQXThemeService> theme;
    if (GetThemeService(theme) != QXResult::Ok)
        return QXResult::NotAvailable;
    bool touch = false;
    int depth = QXColorPalette::kDefaultDepth;
    int hue = QXColorPalette::kDefaultHueIndex;
    (void)theme->IsTouchUIEnabled(touch); // always Ok
    (void)theme->GetColorDepth(depth);    // as above
    (void)theme->GetColorIndex(hue);      // as above
    snippet.Replace(L"<%QXSettingEnableTouchUI%>", L"true");
    snippet.Replace(L"<%QXThemeEnableTouchUI%>", touch ? L"theme-touchui-on" : L"theme-touchui-off");
    snippet.ReplaceInteger(L"<%QXThemeColorDepthSetting%>", depth);
    const wchar_t* current = QXColorPalette::GetHueName(hue);
    // A hue index without a name gives an empty string literal rather than a null pointer.
    snippet.ReplaceWithJavaScriptString(L"<%QXThemeColorSetting%>", current ? current : L"");
    for (int i = 0; i < QXColorPalette::kHueCount; ++i) {
        std::uint8_t alpha = 255, red = 0, green = 0, blue = 0;
        (void)theme->GetPaletteColor(i, depth, QXColorPalette::kRoleAccent, alpha, red, green,
                                     blue); // black for a hue it does not know
        // Packs alpha into the top byte, then red, green and blue: 255, 16, 32, 48 becomes
        // 0xFF102030. Each byte is widened to 32 unsigned bits first, because shifting a promoted
        // signed int by 24 could overflow.
        const std::uint32_t packed = (std::uint32_t{alpha} << 24) | (std::uint32_t{red} << 16) |
                                     (std::uint32_t{green} << 8) | std::uint32_t{blue};
        std::wstring colour;
        (void)FormatColorRGBA(packed, colour); // always true
        snippet.Replace(std::wstring(L"<%QXThemeColor") + QXColorPalette::GetHueName(i) + L"%>", colour);
    }
    return browser.ExecuteJavaScript(snippet.GetSingleLineText());
}
