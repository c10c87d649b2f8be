#pragma once

#include "app/album/QXPhotoAlbumDataLoaderFolder.h"
#include "app/photosite/IQXPhotoAccount.h"

#include <memory>
#include <string>

// The photos of a folder account's own folder as its album's loader lists
// them, on the calling thread (the benchmark checks their count).
inline QXPhotoItemList BenchListFolder(const std::shared_ptr<IQXPhotoAccount>& account) {
    QXPhotoAlbumDataLoaderFolder loader;
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
    std::wstring token;
    bool done = true;
    (void)loader.ParsePage(LQXPath(), L"", account, albums, items, token, done); // checked by the count
    return items;
}
