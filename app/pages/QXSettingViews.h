#pragma once

#include "app/pages/QXTemplatePageView.h"
#include "framework/view/IQXRefreshable.h"

// The settings menu ("Setting"): links to the theme, slideshow and about
// pages. Its native side is the common page work only.
class QXSettingView final : public QXTemplatePageView {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/Setting";
    QXSettingView();
};

// The theme settings ("SettingTheme"): the touch mode, the colour depth and
// the 19 hues of the palette in their real colours at the current depth,
// put into the page by "js/replaceSetting.js" at every completed document.
// The page's choices run the theme actions and then "RefreshView()", which
// fills the page again in place.
class QXSettingThemeView final : public QXTemplatePageView, public IQXRefreshable {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/SettingTheme";
    QXSettingThemeView();

    // Brings the bars back when they are hidden in full screen, then runs
    // the document steps again without reloading (an empty URL, which has no
    // texts of its own); their result.
    QXResult Refresh(const std::wstring& arguments) override;

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;
};

// Fills the theme snippet at `script` from the theme service and runs it in
// `browser` as one line:
//   <%QXSettingEnableTouchUI%>     true
//   <%QXThemeEnableTouchUI%>       theme-touchui-on | theme-touchui-off
//   <%QXThemeColorDepthSetting%>   the depth index in decimal
//   <%QXThemeColorSetting%>        the current hue's name, a string literal
//   <%QXThemeColor<hue name>%>     the hue's accent at the current depth,
//                                  "rgba(r,g,b,1.000)"
// NotAvailable when the snippet cannot be read or there is no theme
// service; otherwise the script's result.
QXResult FillThemeSettingScript(const LQXPath& script, IQXBrowser& browser);
