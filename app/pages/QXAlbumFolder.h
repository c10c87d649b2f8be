#pragma once

#include "app/photosite/IQXPhotoAccount.h"

#include <functional>
#include <memory>
#include <string>

// Whether the album is a folder on this computer (an album of a folder
// account) that cannot be found or opened now: moved, renamed, removed or
// unreadable since it was linked. False for the albums of web services.
bool IsAlbumFolderMissing(IQXPhotoAccount& account, const std::wstring& albumId);

// Looks at the album's folder on a worker of the thread service (a folder
// on a share that stops answering holds only that worker) and, on the UI
// thread, calls `missing` when IsAlbumFolderMissing. Nothing is called
// when there is no thread service; `missing` should hold its page weakly.
void WhenAlbumFolderMissing(std::shared_ptr<IQXPhotoAccount> account, std::wstring albumId,
                            std::function<void()> missing);
