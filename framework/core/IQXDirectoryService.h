#pragma once

#include "framework/core/IQXService.h"
#include "framework/core/LQXPath.h"

#include <memory>
#include <string>

// Named folders. No code builds a folder path from scratch: it asks the
// directory service for one of these tokens (or one an application adds).
inline constexpr const wchar_t* kQXDirResources = L"_____QXDIR_Resources_____";
inline constexpr const wchar_t* kQXDirThemes = L"_____QXDIR_Themes_____";
inline constexpr const wchar_t* kQXDirTemplates = L"_____QXDIR_Templates_____";
inline constexpr const wchar_t* kQXDirLocales = L"_____QXDIR_Locales_____";
inline constexpr const wchar_t* kQXDirUser = L"_____QXDIR_User_____";
inline constexpr const wchar_t* kQXDirDefaultSettings = L"_____QXDIR_DefaultSettings_____";
inline constexpr const wchar_t* kQXDirUserSettings = L"_____QXDIR_UserSettings_____";
inline constexpr const wchar_t* kQXDirUserTemporary = L"_____QXDIR_UserTemporary_____";

// A directory provider: a fixed list of named folders.
class IQXDirectory : public IQXObject {
public:
    // The number of entries; Ok.
    virtual QXResult GetCount(int& count) = 0;
    // The token and path of entry `index`. An index out of range gives
    // InvalidArgument and an empty name.
    virtual QXResult GetEntry(int index, std::wstring& name, LQXPath& path) = 0;
};

// Resolves name tokens to folders. The table is filled on the UI thread while
// the application starts and is read from any thread afterwards.
class IQXDirectoryService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXDirectoryService";

    // Files every entry of the provider; a token filed before keeps its
    // first path. Ok.
    virtual QXResult AddDirectory(std::shared_ptr<IQXDirectory> provider) = 0;
    // Sets `path` to the folder filed under `token`. NotAvailable (path
    // untouched) for an unknown token. With `create`, a missing folder and
    // its missing parents are made (mode 0700); NotAvailable when it cannot
    // be made (path still set).
    virtual QXResult GetDirectory(const std::wstring& token, LQXPath& path, bool create) = 0;
    // The two roots the platform knows: the program's resource folder and
    // the user's own folder of this application. Neither is created here.
    virtual QXResult GetResourceDirectory(LQXPath& path) = 0;
    virtual QXResult GetUserDirectory(LQXPath& path) = 0;
};

QXResult GetDirectoryService(std::shared_ptr<IQXDirectoryService>& service);
