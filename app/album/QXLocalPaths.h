#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXResult.h"

#include <string>

class IQXPhotoAccount;

// The account property holding the folder a local account shows.
inline constexpr const wchar_t* kQXRootFolderKey = L"RootFolder";

// The folder, under the photos folder, that holds the previews of local
// files. It sits beside the site folders, so no folder of a user (whose
// thumbnails mirror their tree inside a site folder) can have its name.
inline constexpr const wchar_t* kQXLocalPreviewFolder = L"LocalPreviews";

// True when every '/'-separated component of `text` is neither "." nor "..":
// appended to a folder, it names something inside that folder.
bool IsPlainRelativePath(const std::wstring& text);

// The account's "RootFolder" text; False when it is missing or empty.
QXResult GetAccountRootFolder(IQXPhotoAccount& account, std::wstring& root);

// The path text of `path` less as many leading characters as the account's
// root folder text has ('/'-separated: it usually begins with '/'); empty for
// the root itself or a shorter text. False without a root folder.
QXResult GetLocalRelativeText(IQXPhotoAccount& account, const LQXPath& path, std::wstring& relative);

// The photos folder with the account's relative folder appended, made when
// missing (unless `make` is false: a look at what it holds needs no folder
// made). False when the relative folder would leave the photos folder or
// nothing could be made.
QXResult GetAccountCacheFolder(IQXPhotoAccount& account, LQXPath& folder, bool make = true);

// The photos folder itself, made when missing (unless `make` is false).
QXResult GetPhotosFolder(LQXPath& folder, bool make = true);

// Makes `folder`, which lies below the photos folder, when missing: the
// photos folder as the directory service makes it, then the folders below
// it. True when it is a folder now.
bool MakeFolderInPhotos(const LQXPath& folder);

// Makes the folder when missing; true when it is a folder now (made here or
// by another thread).
bool MakeFolder(const LQXPath& folder);
