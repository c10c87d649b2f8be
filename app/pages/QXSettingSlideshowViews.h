#pragma once

#include "app/pages/QXSlideshowChoices.h"
#include "app/pages/QXTemplatePageView.h"
#include "framework/view/IQXRefreshable.h"

// The slideshow settings ("SettingSlideshow"): the current filter and
// transition (links to their pages), the interval and the repeat, caption
// and keep-awake switches, put in by "js/replaceSetting.js" at every
// completed document:
//   <%QXSelectedPhotoFilter%>, <%QXSelectedPhotoTransition%>
//       the display name as a string literal; empty for a random choice,
//       which the page shows as its "Random" text
//   <%QXSlideshowInterval%>     seconds, as the slideshow reads them
//   <%QXSlideshowRepeatID%>     slideshow-repeat-on | -off
//   <%QXSlideshowShowCaptionID%> slideshow-showcaption-on | -off
//   <%QXSlideshowNoSleepID%>    slideshow-nosleep-on | -off
// The page's choices write their preference and then run "RefreshView()",
// which reloads it.
class QXSettingSlideshowView final : public QXTemplatePageView, public IQXRefreshable {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/SettingSlideshow";
    QXSettingSlideshowView();
    QXResult Refresh(const std::wstring& arguments) override;

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;
};

// Fills the slideshow snippet at `script` and runs it in `browser` as one
// line. NotAvailable when the snippet cannot be read; otherwise the
// script's result.
QXResult FillSlideshowSettingScript(const LQXPath& script, IQXBrowser& browser);

// The filter ("SettingSlideshowFilter") and transition
// ("SettingSlideshowTransition") choices: one list item per registered one,
// added by running the page's item snippet once per item with
//   <%QX…UniqueName%>, <%QX…DisplayName%>  string literals
//   <%QX…Selected%>                         always empty
//   <%QX…LastItem%>, <%QX…SelectedItem%>    true | false
// where … is "Filter" or "Transition". The page adds its own "Random" item
// (the empty name), marked when no item is. A choice runs
// SetPhotoSlideshowFilter/-Transition and then "RefreshView()".
class QXSettingSlideshowChoiceView final : public QXTemplatePageView, public IQXRefreshable {
public:
    enum class Kind { Filter, Transition };
    static constexpr const wchar_t* kFilterFolder = L"Glimmerbox/views/SettingSlideshowFilter";
    static constexpr const wchar_t* kTransitionFolder = L"Glimmerbox/views/SettingSlideshowTransition";
    explicit QXSettingSlideshowChoiceView(Kind kind);
    QXResult Refresh(const std::wstring& arguments) override;

protected:
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;

private:
    Kind m_kind;
};

// Runs the item snippet `script` once per item of `choices` (its
// placeholders named with `noun`, "Filter" or "Transition"), each run as one
// line. NotAvailable when the snippet cannot be read, else Ok.
QXResult AddSlideshowChoiceItems(const LQXPath& script, const wchar_t* noun,
                                 const QXSlideshowChoices& choices, IQXBrowser& browser);
