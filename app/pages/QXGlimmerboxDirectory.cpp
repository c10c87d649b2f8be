#include "app/pages/QXGlimmerboxDirectory.h"

QXResult QXGlimmerboxDirectory::GetCount(int& count) {
    count = 1;
    return QXResult::Ok;
}

QXResult QXGlimmerboxDirectory::GetEntry(int index, std::wstring& name, LQXPath& path) {
    name.clear();
    if (index != 0)
        return QXResult::InvalidArgument;
    // A photos folder without its user folder would be a relative path
    // into wherever the program was started: file nothing usable then.
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath user;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirUser, user, false) != QXResult::Ok)
        return QXResult::NotAvailable;
    user.Append(L"photos");
    path = user;
    name = kQXDirPhotos;
    return QXResult::Ok;
}
