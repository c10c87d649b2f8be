#include "app/accounts/QXSyncFolderSites.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXLocaleService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXBoundedLook.h"
#include "framework/core/QXMountPlace.h"
#include "framework/core/QXUiThread.h"
#include "framework/core/QXUtf.h"
#include "framework/view/IQXBrowser.h"
#include "framework/view/IQXView.h"
#include "framework/view/IQXViewService.h"
#include "platform/MessageBox.h"

#include <mutex>
#include <optional>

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

// The looks for synced folders, keyed by the site's setting and its text at
// the mount where the client's database lies: the synced folder when it was
// found.
QXBoundedLook<std::optional<LQXPath>>& SyncFolderLooks() {
    static QXBoundedLook<std::optional<LQXPath>> looks;
    return looks;
}

// Whether `page` is the view shown now.
bool IsShown(const std::shared_ptr<IQXBrowser>& page) {
    std::shared_ptr<IQXViewService> views;
    std::shared_ptr<IQXView> shown;
    return page && GetViewService(views) == QXResult::Ok && views &&
           views->GetActiveView(shown) == QXResult::Ok && shown &&
           dynamic_cast<IQXBrowser*>(shown.get()) == page.get();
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

// The look runs on a worker, from the setting's text read on the UI thread;
// its answer is handed back to the UI thread and goes to the page that asked
// only while that page is still the one shown and has asked nothing since
// (shown again, it asks again and takes that answer).
QXResult QXSyncFolderSiteBase::StartAddAccount(std::shared_ptr<IQXBrowser> browser) {
    DebugAssertUiThread("QXSyncFolderSiteBase::StartAddAccount");
    std::wstring setting;
    (void)GetPreferenceString(GetSettingKey(), setting); // unset: empty, which names nothing
    const std::uint64_t ask = ++m_lastAsk;
    const bool forPage = browser != nullptr;
    std::weak_ptr<QXSyncFolderSiteBase> weakSite = weak_from_this();
    // Keyed by the setting and its text, where the mount of the database it
    // names lies now: a share mounted afresh there is looked at afresh.
    const std::wstring key = std::wstring(GetSettingKey()) + L"=" + setting;
    const bool looking = SyncFolderLooks().Ask(
        MountPlaceOf(LQXPath(DatabaseText(setting)).GetPath().native()), key,
        [site = shared_from_this(), setting]() -> std::optional<LQXPath> {
            LQXPath folder;
            if (!site->FindFolder(setting, folder))
                return std::nullopt;
            return folder;
        },
        [weakSite, ask, forPage,
         page = std::weak_ptr<IQXBrowser>(browser)](const std::optional<LQXPath>& folder) {
            auto site = weakSite.lock();
            if (!site || ask != site->m_lastAsk)
                return; // asked again since: that ask takes the answer
            if (forPage && !IsShown(page.lock()))
                return; // the user left the page: nothing is added or told
            // Nobody takes its result: the page returns home either way.
            (void)site->Answer(folder ? &*folder : nullptr);
        });
    if (looking)
        return QXResult::Ok;
    (void)Answer(nullptr); // always Ok without a folder
    return QXResult::NotAvailable;
}

QXResult QXSyncFolderSiteBase::Answer(const LQXPath* folder) {
    const QXResult result = folder ? AddFolderAccount(*folder) : QXResult::Ok;
    if (!folder)
        ShowNotFound();
    (void)ExecuteActionAsync(L"ReturnRootView"); // without an action service there is no page to return to
    return result;
}

QXResult QXSyncFolderSiteBase::ChooseFolder(LQXPath& folder) {
    std::wstring setting;
    (void)GetPreferenceString(GetSettingKey(), setting); // unset: empty, which names nothing
    return FindFolder(setting, folder) ? QXResult::Ok : QXResult::NotFound;
}

void QXSyncFolderSiteBase::ShowNotFound() {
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

bool QXWinMFCPhotoSiteGoogleDrive::FindFolder(const std::wstring& clientText, LQXPath& folder) const {
    static const std::wstring kLongPathPrefix = L"\\\\?\\";
    std::wstring root;
    LQXPath client;
    if (!UsableFolder(clientText, client))
        return false;
    const LQXPath database(DatabaseText(clientText));
    return QueryOneText(database, L"select data_value from 'data' where entry_key = 'local_sync_root_path'",
                        root) &&
           root.rfind(kLongPathPrefix, 0) == 0 && UsableFolder(root.substr(kLongPathPrefix.size()), folder);
}

std::wstring QXWinMFCPhotoSiteGoogleDrive::DatabaseText(const std::wstring& clientText) const {
    return clientText + L"/user_default/sync_config.db";
}

QXResult QXWinMFCPhotoSiteiCloudPhotos::GetUniqueName(std::wstring& name) {
    name = L"WiniCloudPhotos";
    return QXResult::Ok;
}

bool QXWinMFCPhotoSiteiCloudPhotos::FindFolder(const std::wstring& databaseText, LQXPath& folder) const {
    std::wstring upload;
    if (databaseText.empty() ||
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
