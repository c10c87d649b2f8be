#pragma once

#include "app/accounts/QXPhotoSites.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Sites whose account is the folder another cloud client keeps in sync. The
// folder is found in that client's own SQLite database, opened read-only;
// where the client keeps its data is a setting (empty until the user sets
// it). Each site has one account at most: its unique name is the site's.
//
// The client's folder and database are outside files (on a share that stops
// answering, a look at them never returns): the UI thread never looks at
// them; a worker of the thread service does.
class QXSyncFolderSiteBase : public QXPhotoSiteFolderBase,
                             public std::enable_shared_from_this<QXSyncFolderSiteBase> {
public:
    // Shows an error text to the user; the desktop's message box unless a
    // test puts its own (an empty function puts the box back).
    using ErrorNotice = std::function<void(const std::wstring& text)>;
    static void SetErrorNotice(ErrorNotice notice);

    QXResult GetCategory(std::int32_t& category) override;
    QXResult GetDisplayName(std::wstring& name) override;
    // Reads the setting and looks for the folder on a worker (the looks at
    // one setting's text, at the mount where it lies, are shared and
    // bounded: QXBoundedLook). When the
    // look answers, on the UI thread: adds the account, or shows the site's
    // error text, and queues "ReturnRootView"; unless the page `browser`
    // that asked is no longer the view shown (the user left it) or the site
    // was asked again since, and then nothing is added or shown. Without a
    // page (nullptr) the answer is always taken. NotAvailable, after the
    // error text, without a worker to look on. UI thread only.
    QXResult StartAddAccount(std::shared_ptr<IQXBrowser> browser) override;
    // Ok with the folder, NotFound when it cannot be found. Looks at the
    // client's files: never on the UI thread.
    QXResult ChooseFolder(LQXPath& folder) override;
    QXResult GetAccountUniqueName(const std::wstring& folder, std::wstring& name) override;
    QXResult GetAccountDisplayName(const std::wstring& folder, std::wstring& name) override;

protected:
    // The setting that says where the client keeps its data.
    virtual const wchar_t* GetSettingKey() const = 0;
    // The synced folder when it can be found from the setting's text. Looks
    // at outside files: on a worker.
    virtual bool FindFolder(const std::wstring& setting, LQXPath& folder) const = 0;
    // The client's database that FindFolder reads first, from the setting's
    // text (without touching it): the look is keyed by the mount where that
    // file lies, which may be mounted below the setting's folder.
    virtual std::wstring DatabaseText(const std::wstring& setting) const { return setting; }
    virtual const wchar_t* GetDisplayNameKey() const = 0;
    virtual const wchar_t* GetErrorKey() const = 0;

private:
    // On the UI thread: what the look found (nothing: `folder` null).
    QXResult Answer(const LQXPath* folder);
    void ShowNotFound();

    // The number of the last StartAddAccount; only its answer is taken. UI
    // thread only.
    std::uint64_t m_lastAsk = 0;
};

// Google Drive: the client's data folder is the setting
// "glimmerBox.syncFolder.googleDrive.clientFolder"; its database
// user_default/sync_config.db holds the sync root behind "\\?\".
class QXWinMFCPhotoSiteGoogleDrive final : public QXSyncFolderSiteBase {
public:
    QXResult GetUniqueName(std::wstring& name) override;

protected:
    const wchar_t* GetSettingKey() const override {
        return L"glimmerBox.syncFolder.googleDrive.clientFolder";
    }
    bool FindFolder(const std::wstring& setting, LQXPath& folder) const override;
    std::wstring DatabaseText(const std::wstring& setting) const override;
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
    const wchar_t* GetSettingKey() const override { return L"glimmerBox.syncFolder.iCloudPhotos.database"; }
    bool FindFolder(const std::wstring& setting, LQXPath& folder) const override;
    const wchar_t* GetDisplayNameKey() const override {
        return L"string.QXWinMFCPhotoSiteiCloudPhotos.000000";
    }
    const wchar_t* GetErrorKey() const override { return L"string.QXWinMFCPhotoSiteiCloudPhotos.000001"; }
};

// Runs a statement that gives one text on the SQLite database at `database`,
// opened read-only; true with the first column of the first row when it is
// a text. Not on the UI thread.
bool QueryOneText(const LQXPath& database, const wchar_t* statement, std::wstring& text);
