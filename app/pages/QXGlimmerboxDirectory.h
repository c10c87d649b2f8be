#pragma once

#include "app/album/QXPhotosFolder.h"
#include "framework/core/IQXDirectoryService.h"

// The application's directory provider, added to the directory service when
// the application starts. One entry: kQXDirPhotos = user folder + "photos".
class QXGlimmerboxDirectory : public IQXDirectory {
public:
    QXResult GetCount(int& count) override;
    // Entry 0 resolves the user folder (without creating it) through the
    // directory service; without a user folder the name stays empty and the
    // result is NotAvailable. Any other index gives InvalidArgument.
    QXResult GetEntry(int index, std::wstring& name, LQXPath& path) override;
};
