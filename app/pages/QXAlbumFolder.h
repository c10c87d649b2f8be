#pragma once

#include "app/photosite/IQXPhotoAccount.h"

#include <functional>
#include <memory>
#include <string>

// Whether the album is a folder on this computer (an album of a folder
// account) that cannot be found or opened now: moved, renamed, removed or
// unreadable since it was linked. False for the albums of web services.
// Looks at the folder: never on the UI thread.
bool IsAlbumFolderMissing(IQXPhotoAccount& account, const std::wstring& albumId);

// Looks at the album's folder on a worker of the thread service (a folder
// on a share that stops answering holds only that worker) and, on the UI
// thread, calls `answered` with whether IsAlbumFolderMissing. The looks at
// one folder are shared and bounded (QXBoundedLook), keyed by the folder
// and the mount where it lies now: an ask joins a look under way that has
// waited a few seconds at most, else looks again (the share may answer by
// now), a share mounted afresh on the folder is looked at afresh however
// many looks wait in the old one, and openings of an album on a share that
// stopped answering add at most four threads; a look answers the asks made
// while it or an older one was the newest. False, and nothing is called,
// for the albums of web services or when no worker can look. `answered`
// should hold its page weakly. UI thread only.
bool WhenAlbumFolderAnswers(std::shared_ptr<IQXPhotoAccount> account, std::wstring albumId,
                            std::function<void(bool missing)> answered);

// How long the pages wait for a folder album's first photos before they
// say that the folder has not answered yet.
inline constexpr int kQXFolderSilentAfterMs = 4000;
