#include "app/accounts/QXSyncFolderSites.h"

#include "framework/core/IQXLocaleService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXUtf.h"
#include "platform/MessageBox.h"

#include <mutex>

#include <sqlite3.h>

namespace {

std::mutex& NoticeLock() {
    static std::mutex lock;
    return lock;
}

QXSyncFolderSiteBase::ErrorNotice& NoticeSlot() {
    static QXSyncFolderSiteBase::ErrorNotice notice;
    return notice;
}

std::wstring Localised(const wchar_t* key) {
    return GetLocalizedString(key);
}

// An existing folder that can be opened.
bool UsableFolder(const std::wstring& text, LQXPath& folder) {
    LQXPath path(text);
    if (text.empty() || !path.Exists() || !path.IsDirectory() || !path.CanOpen())
        return false;
    folder = path;
    return true;
}

} // namespace

bool QueryOneText(const LQXPath& database, const wchar_t* statement, std::wstring& text) {
    if (!database.Exists())
        return false;
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(database.GetPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        std::u16string units;
        sqlite3_stmt* query = nullptr;
        if (WideStringToUTF16(statement, units) &&
            sqlite3_prepare16_v2(db, units.c_str(), static_cast<int>(units.size() * 2), &query, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW && sqlite3_column_type(query, 0) == SQLITE_TEXT) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            found =
                bytes && UTF8ToWideString(bytes, static_cast<size_t>(sqlite3_column_bytes(query, 0)), text);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return found;
}

void QXSyncFolderSiteBase::SetErrorNotice(ErrorNotice notice) {
    std::lock_guard guard(NoticeLock());
    NoticeSlot() = std::move(notice);
}

QXResult QXSyncFolderSiteBase::GetCategory(std::int32_t& category) {
    category = static_cast<std::int32_t>(PhotoSiteCategory::Cloud);
    return QXResult::Ok;
}

QXResult QXSyncFolderSiteBase::GetDisplayName(std::wstring& name) {
    name = Localised(GetDisplayNameKey());
    return QXResult::Ok;
}

QXResult QXSyncFolderSiteBase::ChooseFolder(LQXPath& folder) {
    if (FindFolder(folder))
        return QXResult::Ok;
    ErrorNotice notice;
    {
        std::lock_guard guard(NoticeLock());
        notice = NoticeSlot();
    }
    const std::wstring text = Localised(GetErrorKey());
    if (notice) {
        notice(text);
    } else {
        std::string utf8, title;
        // Titled with the site's name, so the box says whose folder is missing.
        if (WideStringToUTF8(text, utf8) && WideStringToUTF8(Localised(GetDisplayNameKey()), title))
            ShowErrorMessage(utf8, title);
    }
    return QXResult::NotFound;
}

QXResult QXSyncFolderSiteBase::GetAccountUniqueName(const std::wstring&, std::wstring& name) {
    return GetUniqueName(name);
}

QXResult QXSyncFolderSiteBase::GetAccountDisplayName(const std::wstring&, std::wstring& name) {
    return GetDisplayName(name);
}

QXResult QXWinMFCPhotoSiteGoogleDrive::GetUniqueName(std::wstring& name) {
    name = L"WinGoogleDrive";
    return QXResult::Ok;
}

bool QXWinMFCPhotoSiteGoogleDrive::FindFolder(LQXPath& folder) {
    static const std::wstring kLongPathPrefix = L"\\\\?\\";
    std::wstring clientText, root;
    LQXPath client;
    if (GetPreferenceString(L"glimmerBox.syncFolder.googleDrive.clientFolder", clientText) != QXResult::Ok ||
        !UsableFolder(clientText, client))
        return false;
    LQXPath database = client;
    return database.Append(L"user_default/sync_config.db") &&
           QueryOneText(database, L"select data_value from 'data' where entry_key = 'local_sync_root_path'",
                        root) &&
           root.rfind(kLongPathPrefix, 0) == 0 && UsableFolder(root.substr(kLongPathPrefix.size()), folder);
}

QXResult QXWinMFCPhotoSiteiCloudPhotos::GetUniqueName(std::wstring& name) {
    name = L"WiniCloudPhotos";
    return QXResult::Ok;
}

bool QXWinMFCPhotoSiteiCloudPhotos::FindFolder(LQXPath& folder) {
    std::wstring databaseText, upload;
    if (GetPreferenceString(L"glimmerBox.syncFolder.iCloudPhotos.database", databaseText) != QXResult::Ok ||
        databaseText.empty() ||
        !QueryOneText(LQXPath(databaseText), L"select uploadpath from 'Library'", upload))
        return false;
    // The first path component "Uploads" must be the last one; "OldUploads"
    // or "Uploads2" are other names.
    static const std::wstring kUploads = L"Uploads";
    std::size_t start = 0;
    while (true) {
        const std::size_t end = upload.find_first_of(L"\\/", start);
        const std::size_t length = (end == std::wstring::npos ? upload.size() : end) - start;
        if (upload.compare(start, length, kUploads) == 0) {
            if (end != std::wstring::npos || start == 0)
                return false;
            return UsableFolder(upload.substr(0, start - 1), folder);
        }
        if (end == std::wstring::npos)
            return false;
        start = end + 1;
    }
}
