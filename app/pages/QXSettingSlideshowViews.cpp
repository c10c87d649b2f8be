/*
 * Fills the slideshow settings page and the two choice pages by running JavaScript snippets in
 * their browser. The base class calls FillPage when a document completes; it finds the page's
 * snippet, and a free function replaces the placeholders and executes the text. The settings page
 * runs one script with all its values, the choice pages one script per item. Refresh navigates
 * again, so the fill follows from the newly completed document.
 */
#include "app/pages/QXSettingSlideshowViews.h"

#include "app/slideshow/QXPhotoSlideshowPreferences.h"
#include "framework/view/QXTextTemplate.h"

QXSettingSlideshowView::QXSettingSlideshowView() : QXTemplatePageView({kFolder, true}) {}

QXResult QXSettingSlideshowView::Refresh(const std::wstring&) {
    return Reload();
}

// The second parameter is left as the caller set it, so the base class goes on to the locale
// script after an Ok. Another result ends the document steps before that.
QXResult QXSettingSlideshowView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    LQXPath script;
    if (!browser || !PageFile(L"js/replaceSetting.js", script))
        return QXResult::NotAvailable;
    return FillSlideshowSettingScript(script, *browser);
}

QXResult FillSlideshowSettingScript(const LQXPath& script, IQXBrowser& browser) {
    QXTextTemplate snippet;
    if (!snippet.LoadFile(script))
        return QXResult::NotAvailable;
    QXSlideshowChoices filters, transitions;
    // Without a service the choice shows as random, like the slideshow plays it.
    (void)ReadSlideshowFilterChoices(filters);
    (void)ReadSlideshowTransitionChoices(transitions);
    // The stored unique name is turned into its display name first, so "HighContrast" goes in as
    // "High Contrast", quoted as a string literal.
    snippet.ReplaceWithJavaScriptString(L"<%QXSelectedPhotoFilter%>", CurrentChoiceDisplayName(filters));
    snippet.ReplaceWithJavaScriptString(L"<%QXSelectedPhotoTransition%>",
                                        CurrentChoiceDisplayName(transitions));
    snippet.ReplaceInteger(L"<%QXSlideshowInterval%>", GetPhotoSlideshowInterval());
    snippet.Replace(L"<%QXSlideshowRepeatID%>",
                    GetPhotoSlideshowRepeat() ? L"slideshow-repeat-on" : L"slideshow-repeat-off");
    snippet.Replace(L"<%QXSlideshowShowCaptionID%>", GetPhotoSlideshowShowCaption()
                                                         ? L"slideshow-showcaption-on"
                                                         : L"slideshow-showcaption-off");
    snippet.Replace(L"<%QXSlideshowNoSleepID%>",
                    GetPhotoSlideshowNoSleep() ? L"slideshow-nosleep-on" : L"slideshow-nosleep-off");
    return browser.ExecuteJavaScript(snippet.GetSingleLineText());
}

QXSettingSlideshowChoiceView::QXSettingSlideshowChoiceView(Kind kind)
    : QXTemplatePageView({kind == Kind::Filter ? kFilterFolder : kTransitionFolder, true}), m_kind(kind) {}

QXResult QXSettingSlideshowChoiceView::Refresh(const std::wstring&) {
    return Reload();
}

QXResult QXSettingSlideshowChoiceView::FillPage(const std::shared_ptr<IQXBrowser>& browser, bool&) {
    const bool filter = m_kind == Kind::Filter;
    QXSlideshowChoices choices;
    // A failed read ends the fill here, whereas the settings page goes on with empty choices.
    if (QXResult read =
            filter ? ReadSlideshowFilterChoices(choices) : ReadSlideshowTransitionChoices(choices);
        read != QXResult::Ok)
        return read;
    LQXPath script;
    if (!browser || !PageFile(filter ? L"js/addFilter.js" : L"js/addTransition.js", script))
        return QXResult::NotAvailable;
    return AddSlideshowChoiceItems(script, filter ? L"Filter" : L"Transition", choices, *browser);
}

QXResult AddSlideshowChoiceItems(const LQXPath& script, const wchar_t* noun,
                                 const QXSlideshowChoices& choices, IQXBrowser& browser) {
    QXTextTemplate snippet;
    if (!snippet.LoadFile(script))
        return QXResult::NotAvailable;
    // With the noun "Filter" this is "<%QXFilter", and adding "UniqueName%>" completes the
    // placeholder.
    const std::wstring prefix = std::wstring(L"<%QX") + noun;
    for (std::size_t i = 0; i < choices.items.size(); ++i) {
        const QXSlideshowChoice& item = choices.items[i];
        // Brings back the loaded text with its placeholders; without it every later item would
        // repeat the first one's values.
        snippet.Reset();
        snippet.ReplaceWithJavaScriptString(prefix + L"UniqueName%>", item.uniqueName);
        // The closing "%>" is part of the match, so this leaves the longer SelectedItem
        // placeholder for its own replacement below.
        snippet.Replace(prefix + L"Selected%>", L"");
        snippet.ReplaceWithJavaScriptString(prefix + L"DisplayName%>", item.displayName);
        snippet.Replace(prefix + L"LastItem%>", i + 1 == choices.items.size() ? L"true" : L"false");
        snippet.Replace(prefix + L"SelectedItem%>", item.uniqueName == choices.current ? L"true" : L"false");
        (void)browser.ExecuteJavaScript(snippet.GetSingleLineText()); // a later item may still go in
    }
    return QXResult::Ok;
}
