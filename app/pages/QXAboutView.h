#pragma once

#include "app/pages/QXTemplatePageView.h"

// The about page: the program's name, its version text and where it comes
// from. The version goes in once per showing, by the snippet
// "js/version.js" with "<%QXVersionString%>"; a later document of the same
// showing gets the common style again but neither the version nor the
// texts. The page keeps its own background (the style helper sets only the
// top margin).
class QXAboutView final : public QXTemplatePageView {
public:
    static constexpr const wchar_t* kFolder = L"Glimmerbox/views/About";
    QXAboutView();

    // Clears the version flag for the new showing, then reloads.
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;

protected:
    // The first document of a showing: the version snippet (NotAvailable
    // when it cannot be read, and then no texts), the texts after it. Any
    // later one: nothing.
    QXResult FillPage(const std::shared_ptr<IQXBrowser>& browser, bool& localeTexts) override;

private:
    bool m_versionRun = false;
};
