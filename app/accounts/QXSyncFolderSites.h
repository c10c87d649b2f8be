#pragma once

#include "app/accounts/QXPhotoSites.h"

#include <functional>
#include <string>

// Sites whose account is the folder another cloud client keeps in sync. The
// folder is found in that client's own SQLite database, opened read-only;
// where the client keeps its data is a setting (empty until the user sets
// it). Each site has one account at most: its unique name is the site's.
class QXSyncFolderSiteBase : public QXPhotoSiteFolderBase {
public:
    // Shows an error text to the user; the desktop's message box unless a
    // test puts its own (an empty function puts the box back).
    using ErrorNotice = std::function<void(const std::wstring& text)>;
    static void SetErrorNotice(ErrorNotice notice);

    QXResult GetCategory(std::int32_t& category) override;
    QXResult GetDisplayName(std::wstring& name) override;
    // Ok with the folder; NotFound after the site's error text was shown.
    QXResult ChooseFolder(LQXPath& folder) override;
    QXResult GetAccountUniqueName(const std::wstring& folder, std::wstring& name) override;
    QXResult GetAccountDisplayName(const std::wstring& folder, std::wstring& name) override;

protected:
    // The synced folder when it can be found.
    virtual bool FindFolder(LQXPath& folder) = 0;
    virtual const wchar_t* GetDisplayNameKey() const = 0;
    virtual const wchar_t* GetErrorKey() const = 0;
};

// Google Drive: the client's data folder is the setting
// "glimmerBox.syncFolder.googleDrive.clientFolder"; its database
// user_default/sync_config.db holds the sync root behind "\\?\".
class QXWinMFCPhotoSiteGoogleDrive final : public QXSyncFolderSiteBase {
public:
    QXResult GetUniqueName(std::wstring& name) override;

protected:
    bool FindFolder(LQXPath& folder) override;
    const wchar_t* GetDisplayNameKey() const override {
        return L"string.QXWinMFCPhotoSiteGoogleDrive.000000";
    }
    const wchar_t* GetErrorKey() const override { return L"string.QXWinMFCPhotoSiteGoogleDrive.000001"; }
};

// iCloud Photos: the client's database is the setting
// "glimmerBox.syncFolder.iCloudPhotos.database"; its upload path ends in
// "\Uploads" (or "/Uploads"), and the folder is the path without it.
class QXWinMFCPhotoSiteiCloudPhotos final : public QXSyncFolderSiteBase {
public:
    QXResult GetUniqueName(std::wstring& name) override;

protected:
    bool FindFolder(LQXPath& folder) override;
    const wchar_t* GetDisplayNameKey() const override {
        return L"string.QXWinMFCPhotoSiteiCloudPhotos.000000";
    }
    const wchar_t* GetErrorKey() const override { return L"string.QXWinMFCPhotoSiteiCloudPhotos.000001"; }
};

// Runs a statement that gives one text on the SQLite database at `database`,
// opened read-only; true with the first column of the first row when it is
// a text.
bool QueryOneText(const LQXPath& database, const wchar_t* statement, std::wstring& text);
