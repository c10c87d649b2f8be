#include "app/pages/QXAlbumFolder.h"

#include "app/album/QXLocalPaths.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXThread.h"

namespace {

class FolderLook final : public QXThread {
public:
    FolderLook(std::shared_ptr<IQXPhotoAccount> account, std::wstring albumId, std::function<void()> missing)
        : m_account(std::move(account)), m_albumId(std::move(albumId)), m_missing(std::move(missing)) {}

    QXResult Run(void*, std::uintptr_t& result) override {
        result = IsAlbumFolderMissing(*m_account, m_albumId) ? 1 : 0;
        return QXResult::Ok;
    }
    QXResult OnRunEnd(std::uintptr_t result) override {
        if (result != 0 && m_missing)
            m_missing();
        return QXResult::Ok;
    }

private:
    const std::shared_ptr<IQXPhotoAccount> m_account;
    const std::wstring m_albumId;
    const std::function<void()> m_missing;
};

} // namespace

bool IsAlbumFolderMissing(IQXPhotoAccount& account, const std::wstring& albumId) {
    std::wstring root;
    if (GetAccountRootFolder(account, root) != QXResult::Ok)
        return false; // an album of a web service
    LQXPath folder(root);
    if (!albumId.empty() && !folder.Append(albumId))
        return true;
    return !folder.Exists() || !folder.IsDirectory() || !folder.CanOpen();
}

void WhenAlbumFolderMissing(std::shared_ptr<IQXPhotoAccount> account, std::wstring albumId,
                            std::function<void()> missing) {
    std::shared_ptr<IQXThreadService> threads;
    if (!account || GetThreadService(threads) != QXResult::Ok || !threads)
        return;
    (void)threads->StartThread(
        std::make_shared<FolderLook>(std::move(account), std::move(albumId), std::move(missing)),
        nullptr); // a look that cannot start says nothing: the loader still runs
}
