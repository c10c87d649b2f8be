/*
 * Decides whether an account's downloads are held to public addresses, by looking up its site's
 * unique name in a table of API host roles.
 */
#include "app/album/QXPhotoAddressPolicy.h"

#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "app/photosite/QXOAuthSettings.h"
#include "framework/core/QXNetworkAddress.h"

#include <initializer_list>
#include <string_view>

namespace {

struct SiteHosts {
    std::wstring_view site;
    std::initializer_list<const wchar_t*> roles;
};

// The hosts through which each web site's loaders talk to its API.
const SiteHosts kSiteHosts[] = {
    {L"Picasa", {L"picasaWeb", L"googleApis"}},
    {L"Facebook", {L"facebookGraph"}},
    {L"Flickr", {L"flickrApi"}},
    {L"Tumblr", {L"tumblrApi"}},
    {L"500px", {L"500pxApi"}},
    {L"Mixi", {L"mixiApi"}},
    {L"OneDrive", {L"oneDriveApi"}},
    {L"Dropbox", {L"dropboxApi", L"dropboxContent"}},
};

} // namespace

bool KeepsToPublicAddresses(QXAnsweredDownload, IQXPhotoAccount& account) {
    std::shared_ptr<IQXPhotoSite> site;
    std::wstring name;
    // An account whose site or name cannot be had falls on the strict side.
    if (account.GetPhotoSite(site) != QXResult::Ok || !site || site->GetUniqueName(name) != QXResult::Ok)
        return true;
    for (const SiteHosts& hosts : kSiteHosts) {
        if (hosts.site != name)
            continue;
        // One non-public host is enough to lift the rule: for Dropbox, either of its two roles
        // will do.
        for (const wchar_t* role : hosts.roles)
            if (IsNonPublicHostText(GetOAuthHost(role)))
                return false;
    }
    // Reached when the table lacks the name or none of its hosts is non-public.
    return true;
}
