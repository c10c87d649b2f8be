#include "app/album/QXPhotoAlbumDataLoaderFolder.h"

#include "app/album/QXLocalPaths.h"
#include "app/album/QXPhotoAlbumFile.h"
#include "app/album/QXPhotoItemFile.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "framework/core/QXLocalDisk.h"
#include "framework/core/QXUiThreadFileAccess.h"
#include "framework/core/QXUtf.h"

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Closes the listing however the scan ends.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The entry names of a folder listing in the order people see them listed:
// by name, capital and small letters alike, then byte by byte. (The order
// in which the file system hands them out is no order at all.) False when
// the folder cannot be listed.
bool ListNames(const LQXPath& folder, std::vector<std::string>& names) {
    AssertNotOnUiThreadForFileAccess(folder.GetPath().native(), "a listing");
    std::unique_ptr<DIR, DirCloser> listing(opendir(folder.GetPath().c_str()));
    if (!listing)
        return false;
    while (dirent* entry = readdir(listing.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    std::vector<std::pair<std::string, std::string>> keyed; // (folded name, name)
    keyed.reserve(names.size());
    for (std::string& name : names) {
        std::string folded = name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        keyed.emplace_back(std::move(folded), std::move(name));
    }
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& entry : keyed)
        names.push_back(std::move(entry.second));
    return true;
}

} // namespace

bool IsLocalPictureName(const std::wstring& name) {
    std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring extension = name.substr(dot);
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return extension == L".jpg" || extension == L".jpeg" || extension == L".png" || extension == L".gif";
}

QXResult QXPhotoAlbumDataLoaderFolder::ResolveFolder(const std::wstring& albumId, IQXPhotoAccount& account,
                                                     LQXPath& folder) {
    std::wstring root;
    if (GetAccountRootFolder(account, root) != QXResult::Ok || !IsPlainRelativePath(albumId))
        return QXResult::False;
    LQXPath built(root);
    if (!albumId.empty() && !built.Append(albumId))
        return QXResult::False;
    if (!built.Exists() || !built.IsDirectory() || !built.CanOpen())
        return QXResult::False;
    folder = built;
    return QXResult::Ok;
}

QXResult QXPhotoAlbumDataLoaderFolder::DownloadFirstPage(const LQXPath&, const std::wstring&,
                                                         std::shared_ptr<IQXPhotoAccount>) {
    return QXResult::Ok;
}

QXResult QXPhotoAlbumDataLoaderFolder::DownloadNextPage(const LQXPath&, std::shared_ptr<IQXPhotoAccount>,
                                                        const std::wstring&) {
    return QXResult::NotImplemented;
}

QXResult QXPhotoAlbumDataLoaderFolder::ParsePage(const LQXPath&, const std::wstring& albumId,
                                                 std::shared_ptr<IQXPhotoAccount> account,
                                                 QXPhotoAlbumList& albums, QXPhotoItemList& items,
                                                 std::wstring& nextPageToken, bool& done) {
    done = true;
    nextPageToken.clear();
    if (!account)
        return QXResult::NullArgument;
    LQXPath folder;
    if (ResolveFolder(albumId, *account, folder) != QXResult::Ok)
        return QXResult::False;
    std::vector<std::string> names;
    if (!ListNames(folder, names))
        return QXResult::False;
    const bool readDates = NeedsPhotoDates();
    QXPhotoItemList found;
    QXPhotoLookWait dates;
    // A folder on a local disk answers at once: the dates of its photos on
    // that disk are read here, without a round trip to the photo readers,
    // while its reads stay fast.
    std::optional<dev_t> localDisk;
    if (readDates) {
        struct stat folderInfo {};
        const std::string& native = folder.GetPath().native();
        if (LiesOnLocalDisk(native) && stat(native.c_str(), &folderInfo) == 0)
            localDisk = folderInfo.st_dev;
    }
    bool readHere = localDisk.has_value();
    for (const std::string& name : names) {
        std::wstring wideName;
        // A name that is not UTF-8 cannot be shown or named in a link.
        if (!UTF8ToWideString(name, wideName))
            continue;
        LQXPath path = folder;
        if (!path.Append(wideName))
            continue;
        struct stat info {};
        AssertNotOnUiThreadForFileAccess(path.GetPath().native(), "a look at");
        // Follows links, as a listing does; an entry that vanished or a
        // link that leads nowhere is passed over.
        if (stat(path.GetPath().c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            auto album = std::make_shared<QXPhotoAlbumFile>(path);
            (void)album->SetAccount(account); // always Ok
            albums.push_back(std::move(album));
        } else if (S_ISREG(info.st_mode) && IsLocalPictureName(wideName)) {
            auto item = std::make_shared<QXPhotoItemFile>(path);
            (void)item->SetAccount(account); // always Ok
            item->LearnListing(info);
            // Every date the page groups or sorts by is known before it
            // gets the photos, so each tile goes to its place at once: the
            // photos are read together by the photo readers while the
            // listing goes on.
            if (readDates) {
                // Not a photo linked from another file system.
                const bool onFolderDisk = localDisk && info.st_dev == *localDisk;
                bool readThisHere = readHere && onFolderDisk;
                item->LearnDateOrAsk(dates, readThisHere);
                if (onFolderDisk)
                    readHere = readThisHere; // a slow read hands the rest to the readers
            }
            found.push_back(std::move(item));
        }
    }
    // A photo whose date has not come a few seconds after the others (its
    // file system has not answered since) is placed by its file's time;
    // its look goes on, and teaches the photo, and the next listing, its
    // date.
    (void)dates.Wait();
    SortItems(found);
    items.insert(items.end(), found.begin(), found.end());
    return QXResult::Ok;
}

QXResult QXPhotoAlbumDataLoaderFolder::GetTitle(const std::wstring& albumId,
                                                std::shared_ptr<IQXPhotoAccount> account, std::wstring& title,
                                                std::wstring& link) {
    LQXPath folder;
    std::wstring text;
    if (!account || ResolveFolder(albumId, *account, folder) != QXResult::Ok || !folder.GetString(text))
        text.clear();
    title = text;
    link = text;
    return QXResult::Ok;
}
