#pragma once

#include "app/photosite/IQXPhotoAccount.h"

#include <string>

// Whether the album is a folder on this computer (an album of a folder
// account) that cannot be found or opened now: moved, renamed, removed or
// unreadable since it was linked. False for the albums of web services.
bool IsAlbumFolderMissing(IQXPhotoAccount& account, const std::wstring& albumId);
