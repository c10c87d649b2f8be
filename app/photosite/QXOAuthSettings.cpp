/*
 * Turns host roles and credential names into preference keys, reads their values, and builds https
 * addresses from the hosts. An unusable host setting gives way to a built-in table, while an unset
 * credential has no substitute and is reported as NotAvailable. One rule, IsPlainHost, vets both
 * the hosts read from the settings and the host part of an address checked against a list. The
 * preferences are asked for on each call here, so callers need no reload step.
 */
#include "app/photosite/QXOAuthSettings.h"

#include "framework/core/IQXLocaleService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXHostName.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <string_view>

namespace {

// Role names are matched with their exact case. The views used as keys point at string literals,
// which live as long as the program.
const std::map<std::wstring_view, const wchar_t*>& PublicHosts() {
    static const std::map<std::wstring_view, const wchar_t*> hosts = {
        {L"500pxApi", L"api.500px.com"},
        {L"500pxWeb", L"500px.com"},
        {L"tumblrWeb", L"www.tumblr.com"},
        {L"tumblrApi", L"api.tumblr.com"},
        {L"flickrWeb", L"www.flickr.com"},
        {L"flickrApi", L"api.flickr.com"},
        {L"dropboxWeb", L"www.dropbox.com"},
        {L"dropboxApi", L"api.dropboxapi.com"},
        {L"dropboxContent", L"content.dropboxapi.com"},
        {L"facebookWeb", L"www.facebook.com"},
        {L"facebookGraph", L"graph.facebook.com"},
        {L"mixiWeb", L"mixi.jp"},
        {L"mixiSecure", L"secure.mixi-platform.com"},
        {L"mixiApi", L"api.mixi-platform.com"},
        {L"microsoftLogin", L"login.live.com"},
        {L"msnPortal", L"www.msn.com"},
        {L"oneDriveApi", L"api.onedrive.com"},
        {L"googleAccounts", L"accounts.google.com"},
        {L"googleApis", L"www.googleapis.com"},
        {L"picasaWeb", L"picasaweb.google.com"},
        {L"flickrFarm", L"staticflickr.com"},
        {L"tumblrBlog", L"tumblr.com"},
        {L"facebookDomain", L"facebook.com"},
        {L"googlePlus", L"plus.google.com"},
        {L"redirect", L"oauth.vantile.com"},
        {L"redirectSecure", L"secure.vantile.com"},
    };
    return hosts;
}

// Folds ASCII letters only. A full fold could turn a foreign character into a plain letter, such
// as the Kelvin sign U+212A into 'k', and make two different hosts compare equal.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        if (c < 128)
            c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

} // namespace

std::wstring GetOAuthHost(const wchar_t* role) {
    std::wstring key = std::wstring(L"glimmerBox.oauth.host.") + role;
    std::wstring value;
    if (GetPreferenceString(key.c_str(), value) == QXResult::Ok && IsPlainHost(value))
        return value;
    auto it = PublicHosts().find(role);
    // An unknown role gives an empty string, not an error, so OAuthHttpsURL would then return an
    // address without a host.
    return it == PublicHosts().end() ? std::wstring() : std::wstring(it->second);
}

// Nothing is put between host and path, so `path` has to bring its own leading slash.
std::wstring OAuthHttpsURL(const wchar_t* role, const wchar_t* path) {
    return L"https://" + GetOAuthHost(role) + path;
}

QXResult GetOAuthCredential(const wchar_t* site, const wchar_t* name, std::wstring& value) {
    std::wstring key = std::wstring(L"glimmerBox.oauth.") + site + L"." + name;
    std::wstring read;
    // `value` is written only on success; on NotAvailable the caller's string keeps what it held.
    if (GetPreferenceString(key.c_str(), read) != QXResult::Ok || read.empty())
        return QXResult::NotAvailable;
    value = std::move(read);
    return QXResult::Ok;
}

std::wstring GetMissingCredentialsMessage(const std::wstring& siteName) {
    std::wstring text = GetLocalizedString(L"string.QXOAuth.000001");
    if (text.empty())
        text = L"Sign-in to %s is not set up: its application credentials are missing from the settings.";
    // Replaced by search, not by a format function: only the first %s counts, other percent signs
    // stay as they are, and a translation without one comes back unchanged.
    auto at = text.find(L"%s");
    if (at != std::wstring::npos)
        text.replace(at, 2, siteName);
    return text;
}

bool IsHttpsURLOnHosts(const std::wstring& url, const std::wstring* hosts, std::size_t count) {
    static const std::wstring kScheme = L"https://";
    if (url.size() <= kScheme.size() || Lower(url.substr(0, kScheme.size())) != kScheme)
        return false;
    // A backslash ends the host part too, because browsers read it as a slash in https addresses.
    std::size_t end = url.find_first_of(L"/?#\\", kScheme.size());
    std::wstring authority =
        url.substr(kScheme.size(), end == std::wstring::npos ? std::wstring::npos : end - kScheme.size());
    if (authority.find(L'@') != std::wstring::npos || !IsPlainHost(authority))
        return false;
    authority = Lower(authority);
    // The default port names the same host.
    if (authority.size() > 4 && authority.ends_with(L":443"))
        authority.resize(authority.size() - 4);
    // Whole hosts are compared, so m.facebook.com does not pass for facebook.com. A `count` of
    // zero gives false.
    return std::any_of(hosts, hosts + count,
                       [&](const std::wstring& host) { return Lower(host) == authority; });
}
