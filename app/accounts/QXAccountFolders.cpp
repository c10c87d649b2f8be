/*
 * Works out where an account's folders lie, deletes such folders and fetches profile pictures.
 * Each deletion passes through one textual check: the path is split from its root and its
 * remaining components are inspected, and only then is the folder removed. The same check decides
 * which local pictures may be read.
 */
#include "app/accounts/QXAccountFolders.h"

#include "app/album/QXLocalPaths.h"
#include "app/album/QXPhotoCachePaths.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/IQXHttpClient.h"

#include <algorithm>

namespace {

// The components of `path` after `root` ("a/b" for root "/r" and path
// "/r/a/b"); false when the path does not lie strictly inside the root.
bool ComponentsAfter(const LQXPath& path, const LQXPath& root, std::wstring& rest) {
    std::wstring pathText, rootText;
    if (!path.GetString(pathText) || !root.GetString(rootText) || rootText.empty())
        return false;
    // Trailing slashes go, so "/r/" and "/r" are the same root; the size test keeps a lone "/"
    // from becoming empty.
    while (rootText.size() > 1 && rootText.back() == L'/')
        rootText.pop_back();
    // The character after the root must be a slash, or root "/r" would accept "/rx/a". The length
    // test comes first: it refuses the root itself, with or without a final slash, and keeps that
    // index in range.
    if (pathText.size() <= rootText.size() + 1 || pathText.compare(0, rootText.size(), rootText) != 0 ||
        (rootText != L"/" && pathText[rootText.size()] != L'/'))
        return false;
    rest = pathText.substr(rootText == L"/" ? 1 : rootText.size() + 1);
    return true;
}

// True when every '/'-separated component is a real name.
bool AllNamed(const std::wstring& rest) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = rest.find(L'/', start);
        const std::wstring part =
            rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // An empty part comes from "a//b" or from a trailing slash, as in "a/", so both are
        // refused.
        if (part.empty() || part == L"." || part == L"..")
            return false;
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

bool IsInside(const LQXPath& path, const LQXPath& root) {
    std::wstring rest;
    return ComponentsAfter(path, root, rest) && AllNamed(rest);
}

// True for an empty name too, since no character other than a dot is found.
bool IsOnlyDots(const std::wstring& name) {
    return name.find_first_not_of(L'.') == std::wstring::npos;
}

bool NamedFolder(const wchar_t* token, LQXPath& folder) {
    std::shared_ptr<IQXDirectoryService> directories;
    return GetDirectoryService(directories) == QXResult::Ok && directories &&
           directories->GetDirectory(token, folder, false) == QXResult::Ok;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::wstring AccountFolderName(const std::wstring& name) {
    return CacheSafeName(name);
}

bool AppendAccountFolders(LQXPath& path, const std::wstring& siteName, const std::wstring& accountName) {
    // The raw names are tested, because afterwards ".." would have become "!!" and no longer look
    // like dots.
    if (IsOnlyDots(siteName) || IsOnlyDots(accountName))
        return false;
    // Both names go onto a copy, so a failing second append leaves the caller's path as it was.
    LQXPath appended = path;
    if (!appended.Append(AccountFolderName(siteName)) || !appended.Append(AccountFolderName(accountName)))
        return false;
    path = appended;
    return true;
}

bool GetAccountsFolder(LQXPath& folder) {
    std::shared_ptr<IQXDirectoryService> directories;
    return GetDirectoryService(directories) == QXResult::Ok && directories &&
           directories->GetDirectory(kQXDirUserSettings, folder, true) == QXResult::Ok &&
           folder.Append(L"accounts");
}

bool RemoveFolderInside(const LQXPath& folder, const LQXPath& root) {
    return IsInside(folder, root) && folder.RemoveDirectory();
}

bool RemoveAccountFolderInside(const LQXPath& folder, const LQXPath& root) {
    std::wstring rest;
    // Exactly one slash means two components: "site/account" passes, while "site" has none and
    // "site/account/x" has two.
    return ComponentsAfter(folder, root, rest) && AllNamed(rest) &&
           std::count(rest.begin(), rest.end(), L'/') == 1 && folder.RemoveDirectory();
}

bool RemovePhotoCacheFolder(IQXPhotoAccount& account) {
    LQXPath folder, photos;
    const bool removed = GetAccountCacheFolder(account, folder) == QXResult::Ok &&
                         GetPhotosFolder(photos) == QXResult::Ok && RemoveAccountFolderInside(folder, photos);
    // The previews of a folder account's photos are a cache of the account
    // as well, kept beside the site folders.
    LQXPath previewRoot, previews, relative;
    std::wstring relativeText;
    // The photos folder is asked for again, so previews are removed even when the cache folder
    // above could not be; their outcome does not change the result.
    if (GetPhotosFolder(previewRoot) == QXResult::Ok && previewRoot.Append(kQXLocalPreviewFolder) &&
        account.AppendRelativeFolder(relative) == QXResult::Ok && relative.GetString(relativeText) &&
        !relativeText.empty() && relativeText.front() != L'/') {
        previews = previewRoot;
        if (previews.Append(relativeText) && previews.IsDirectory())
            (void)RemoveAccountFolderInside(previews,
                                            previewRoot); // what stays is found again at the next removal
    }
    return removed;
}

bool FetchAccountThumbnail(IQXHttpClient& client, const std::wstring& url, const LQXPath& target) {
    if (StartsWith(url, L"file://")) {
        LQXPath file, templates, temporary;
        if (!FileURLToPath(url, file))
            return false;
        // The file is checked against both folders before the client is allowed any local file; a
        // ".." after the folder name fails the check.
        const bool own = (NamedFolder(kQXDirTemplates, templates) && IsInside(file, templates)) ||
                         (NamedFolder(kQXDirUserTemporary, temporary) && IsInside(file, temporary));
        if (!own || client.SetLocalFileURLAllowed(true) != QXResult::Ok || !client.GetLocalFile(file))
            return false;
    } else if (!(StartsWith(url, L"https://") || StartsWith(url, L"http://")) || !client.Get(url)) {
        return false;
    }
    // Reached only once one of the two fetches has succeeded, so a failed fetch never writes the
    // target.
    return client.SaveResponseBody(target) == QXResult::Ok;
}
