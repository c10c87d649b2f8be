#pragma once

#include "app/album/QXPhotoAlbumDataLoaderFolder.h"

#include <memory>
#include <string>
#include <thread>

// Lists the account's folder as an album's loader does, on a worker (the UI
// thread looks at no photo's file) into `items`; the folder loader's answer.
inline QXResult ListFolderOnAWorker(const std::shared_ptr<IQXPhotoAccount>& account, QXPhotoItemList& items) {
    QXResult listed = QXResult::Failed;
    std::thread worker([&] {
        QXPhotoAlbumDataLoaderFolder loader;
        QXPhotoAlbumList albums;
        std::wstring token;
        bool done = false;
        listed = loader.ParsePage(LQXPath(), L"", account, albums, items, token, done);
    });
    worker.join();
    return listed;
}
