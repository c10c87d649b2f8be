#pragma once

#include "app/pages/QXMessageView.h"

// The page that refuses a second account of a site that takes one only: a
// message page with the texts of "Glimmerbox/views/NewAccount/msg-err.json",
// into which "js/msg-err.js" of the NewAccount folder puts the site's
// display name (<%SiteName%>, a string literal) at every completed document.
// UI thread only.
class QXNewAccountErrorMessageView final : public QXMessageView {
public:
    static constexpr const wchar_t* kMessageTexts = L"Glimmerbox/views/NewAccount/msg-err.json";
    static constexpr const wchar_t* kSnippet = L"Glimmerbox/views/NewAccount/js/msg-err.js";

    explicit QXNewAccountErrorMessageView(std::wstring siteDisplayName);

    // Ok for "about:blank"; NotAvailable when the snippet cannot be read
    // (the texts are in all the same); else the message page's result.
    QXResult OnDocumentComplete(const std::shared_ptr<IQXBrowser>& browser, const std::wstring& url) override;

private:
    const std::wstring m_siteDisplayName;
};
