#pragma once

#include "framework/core/LQXPath.h"

#include <string>

class IQXHttpClient;
class IQXPhotoAccount;

// The 13 characters . \ / : * ? " < > | TAB CR LF of a name replaced by '!',
// so that the name is one folder name that cannot climb out ("a.b:c" gives
// "a!b!c").
std::wstring AccountFolderName(const std::wstring& name);

// Appends the account's two folder names, site then account; false (and
// nothing appended) when either name is empty or only dots, which would
// name no folder of its own.
bool AppendAccountFolders(LQXPath& path, const std::wstring& siteName, const std::wstring& accountName);

// "accounts" in the user's settings folder (the settings folder is made when
// missing, "accounts" is not). False without a directory service.
bool GetAccountsFolder(LQXPath& folder);

// Deletes `folder` with everything in it, but only when it lies strictly
// inside `root` and every component after the root is a real name (not
// empty, ".", or ".."): a path that would reach the root itself or beyond is
// never deleted. True when deleted.
bool RemoveFolderInside(const LQXPath& folder, const LQXPath& root);

// RemoveFolderInside for an account's own folder: `folder` must be exactly a
// site folder name and an account folder name below `root`, so a whole site
// folder (with other accounts in it) is never deleted.
bool RemoveAccountFolderInside(const LQXPath& folder, const LQXPath& root);

// Deletes the account's photo cache folder (the photos folder / site /
// account) and the previews of its local photos (the photos folder /
// LocalPreviews / site / account); true when the cache folder was deleted.
bool RemovePhotoCacheFolder(IQXPhotoAccount& account);

// Fetches a profile picture to `target`: an http or https URL with the
// client; a file URL only when it names a file in the program's templates or
// in the user's temporary folder (pictures the program put there itself).
// True when the file was written.
bool FetchAccountThumbnail(IQXHttpClient& client, const std::wstring& url, const LQXPath& target);
