/*
 * Turns photo accounts into plain records and writes those records, and the page's localised
 * texts, into the home page's script snippets. Nearly every text goes through one helper that
 * makes it a complete string literal, so the templates must not put quotes around those
 * placeholders. Names shown as markup are HTML-escaped before that step. The edit-mode flag must
 * match the snippet that was loaded, because it decides which placeholders get filled.
 */
#include "app/pages/QXHomeScripts.h"

#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/view/QXPageEscaping.h"
#include "framework/view/QXTextTemplate.h"

#include <boost/format.hpp>

namespace {

std::wstring Text(const wchar_t* key) {
    return GetLocalizedString(key);
}

void ReplaceText(QXTextTemplate& script, const wchar_t* placeholder, const std::wstring& text) {
    script.Replace(placeholder, ScriptStringLiteral(text));
}

void ReplaceLocalized(QXTextTemplate& script, const wchar_t* placeholder, const wchar_t* key) {
    ReplaceText(script, placeholder, Text(key));
}

// Names are escaped one by one and the separator is added outside them: "Bo <Friend>" and "Cy &
// Co" give "Bo &lt;Friend&gt;, Cy &amp; Co". An empty list gives an empty text.
std::wstring JoinEscaped(const std::vector<std::wstring>& names) {
    std::wstring joined;
    for (const auto& name : names) {
        if (!joined.empty())
            joined += L", ";
        joined += EscapeHTMLText(name);
    }
    return joined;
}

// The texts of the cancel and confirm buttons, in both edit-mode snippets.
void ReplaceDialogButtons(QXTextTemplate& script) {
    ReplaceLocalized(script, L"<%QXCancel%>", L"string.QXHomeView.000005");
    ReplaceLocalized(script, L"<%QXRemove%>", L"string.QXHomeView.000006");
    ReplaceLocalized(script, L"<%QXClear%>", L"string.QXHomeView.000011");
}

} // namespace

// When the count cannot be read the list is empty, which a caller cannot tell from a service
// without accounts.
std::vector<QXHomeAccount> CollectHomeAccounts(IQXPhotoService& service) {
    std::vector<QXHomeAccount> accounts;
    std::int32_t count = 0;
    if (service.GetAccountCount(count) != QXResult::Ok)
        return accounts;
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<IQXPhotoAccount> account;
        std::shared_ptr<IQXPhotoSite> site;
        if (service.GetAccount(static_cast<unsigned>(i), account) != QXResult::Ok || !account ||
            account->GetPhotoSite(site) != QXResult::Ok || !site)
            continue;
        QXHomeAccount entry;
        // The service's index, not the position in the result: if index 1 of three has no site,
        // the two entries carry 0 and 2.
        entry.index = i;
        // A name the account cannot give stays empty; the tile still shows.
        (void)account->GetUniqueName(entry.uniqueName);
        (void)account->GetDisplayName(entry.displayName);
        (void)site->GetUniqueName(entry.siteUniqueName);
        (void)site->GetDisplayName(entry.siteDisplayName);
        LQXPath picture;
        // A path whose file is gone is dropped here, so the tile gets no address for a picture
        // that cannot load.
        if (account->GetThumbnailPath(picture) == QXResult::Ok && picture.Exists())
            entry.picture = picture;
        std::vector<std::shared_ptr<IQXPhotoAccount>> others;
        if (account->GetOthersAccounts(others) == QXResult::Ok) {
            for (const auto& other : others) {
                std::wstring name;
                if (other && other->GetDisplayName(name) == QXResult::Ok)
                    entry.othersDisplayNames.push_back(name);
            }
        }
        accounts.push_back(std::move(entry));
    }
    return accounts;
}

void FillHomeAccountScript(QXTextTemplate& script, const QXHomeAccount& account, bool editMode) {
    script.ReplaceInteger(L"<%QXAccountIndex%>", account.index);
    // Unique names are identifiers and skip the HTML step, while display names are escaped for
    // HTML first and then quoted.
    ReplaceText(script, L"<%QXAccountUniqueName%>", account.uniqueName);
    ReplaceText(script, L"<%QXAccountDisplayName%>", EscapeHTMLText(account.displayName));
    ReplaceText(script, L"<%QXSiteUniqueName%>", account.siteUniqueName);
    ReplaceText(script, L"<%QXSiteDisplayName%>", EscapeHTMLText(account.siteDisplayName));
    std::wstring pictureURL;
    // Without a picture the conversion is not tried, and a failed one is cleared, so the
    // placeholder gets either a whole address or an empty literal.
    if (!account.picture.GetPath().empty() && !MakeFileURL(account.picture, pictureURL))
        pictureURL.clear();
    ReplaceText(script, L"<%QXSiteThumbnailPath%>", pictureURL);
    const std::vector<std::wstring> names{account.siteUniqueName, account.uniqueName};
    // The normal tile has one link, and its fill ends here. What follows belongs to the edit
    // snippet.
    if (!editMode) {
        ReplaceText(script, L"<%QXAlbumLink%>",
                    MakeActionLink(L"ShowView", {L"PhotoAlbum", account.siteUniqueName, account.uniqueName}));
        return;
    }
    ReplaceLocalized(script, L"<%QXRemoveCache%>", L"string.QXHomeView.000000");
    ReplaceLocalized(script, L"<%QXRemoveAccount%>", L"string.QXHomeView.000001");
    ReplaceLocalized(script, L"<%QXConfirmRemoveCache%>", L"string.QXHomeView.000002");
    ReplaceLocalized(script, L"<%QXConfirmRemoveAccount%>", L"string.QXHomeView.000003");
    ReplaceLocalized(script, L"<%QXConfirmDscRemoveAccount%>", L"string.QXHomeView.000004");
    ReplaceDialogButtons(script);
    // One or more other accounts select the dialog that can list them.
    const bool hasOthers = !account.othersDisplayNames.empty();
    ReplaceText(script, L"<%QXDelAccountDialogID%>", hasOthers ? L"delAccountsDialog" : L"delAccountDialog");
    // Always filled (empty without others): the snippet takes it as a literal.
    ReplaceText(script, L"<%QXOthersAccountsList%>", JoinEscaped(account.othersDisplayNames));
    ReplaceText(script, L"<%QXRemoveCacheLink%>", MakeActionLink(L"RemovePhotoCache", names));
    ReplaceText(script, L"<%QXRemoveAccountLink%>", MakeActionLink(L"RemovePhotoAccount", names));
}

void FillHomeAccountsCompleteScript(QXTextTemplate& script, bool hasAccount, bool editMode) {
    // Goes in bare, not through ReplaceText: as a quoted literal, 'false' would count as true in a
    // script.
    script.Replace(L"<%QXHasAccount%>", hasAccount ? L"true" : L"false");
    if (!editMode)
        return;
    ReplaceLocalized(script, L"<%QXRemoveAllCache%>", L"string.QXHomeView.000007");
    ReplaceLocalized(script, L"<%QXConfirmRemoveAllCache%>", L"string.QXHomeView.000008");
    ReplaceDialogButtons(script);
    // A single field "All" stands where the per-account link sends two, the site's and the
    // account's unique names.
    ReplaceText(script, L"<%QXRemoveAllCacheLink%>", MakeActionLink(L"RemovePhotoCache", {L"All"}));
}

void FillHomeCreateAccountScript(QXTextTemplate& script) {
    ReplaceLocalized(script, L"<%QXAddNewAccount%>", L"string.QXHomeView.000010");
    ReplaceText(script, L"<%QXAddNewAccountLink%>", MakeActionLink(L"ShowNewAccountView", {}));
}

// The name is put into the translation first, and the finished sentence is then quoted as one
// literal.
void FillHomeUpdateScript(QXTextTemplate& script, const std::wstring& applicationDisplayName) {
    ReplaceText(script, L"<%QXUpdateAvailable%>",
                FormatWithOneArgument(Text(L"string.QXHomeView.000009"), applicationDisplayName));
}

std::wstring FormatWithOneArgument(const std::wstring& format, const std::wstring& argument) {
    try {
        // The constructor already parses the text and throws on a malformed one such as "100%", so
        // it has to stand inside the try.
        boost::wformat filled(format);
        // A text that does not use its argument is fine as it is.
        filled.exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
        // With "%2% needs two", one argument is fed but two are expected, so str() throws and the
        // text comes back as written.
        return (filled % argument).str();
    } catch (const boost::io::format_error&) {
        return format;
    }
}
