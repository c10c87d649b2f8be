#include "app/pages/QXAlbumFolder.h"

#include "app/album/QXLocalPaths.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/LQXPath.h"
#include "framework/core/QXThread.h"
#include "framework/core/QXUiThread.h"

#include <map>
#include <vector>

namespace {

using Answered = std::function<void(bool)>;

// The looks under way, by folder, with the asks that wait for each. Only the
// UI thread reads or changes it: asks come there and answers are handed
// there by the thread service.
std::map<std::wstring, std::vector<Answered>>& LooksUnderWay() {
    static std::map<std::wstring, std::vector<Answered>> looks;
    return looks;
}

class FolderLook final : public QXThread {
public:
    FolderLook(std::wstring folder, std::function<bool()> look)
        : m_folder(std::move(folder)), m_look(std::move(look)) {}

    QXResult Run(void*, std::uintptr_t& result) override {
        result = m_look() ? 1 : 0;
        return QXResult::Ok;
    }
    QXResult OnRunEnd(std::uintptr_t result) override {
        auto& looks = LooksUnderWay();
        auto it = looks.find(m_folder);
        if (it == looks.end())
            return QXResult::Ok;
        // Taken out first: an ask made by an answer starts a fresh look.
        std::vector<Answered> waiting = std::move(it->second);
        looks.erase(it);
        for (const Answered& answered : waiting)
            if (answered)
                answered(result != 0);
        return QXResult::Ok;
    }

private:
    const std::wstring m_folder;
    const std::function<bool()> m_look;
};

// The folder an album of a folder account is, as text; false for the
// albums of web services. Looks at no file.
bool GetAlbumFolder(IQXPhotoAccount& account, const std::wstring& albumId, std::wstring& folder) {
    std::wstring root;
    if (GetAccountRootFolder(account, root) != QXResult::Ok)
        return false; // an album of a web service
    LQXPath path(root);
    if (!albumId.empty() && !path.Append(albumId))
        folder = root + L"/" + albumId; // named all the same: its look finds it missing
    else
        (void)path.GetString(folder); // POSIX paths already use '/'
    return true;
}

// The shared look: `look` runs on a worker unless a look keyed `folder` is
// under way already; each ask's `answered` is called on the UI thread with
// the answer of the look it waited for. False when no worker can look.
bool LookAtFolderOnce(const std::wstring& folder, std::function<bool()> look, Answered answered) {
    DebugAssertUiThread("LookAtFolderOnce");
    auto& looks = LooksUnderWay();
    if (auto it = looks.find(folder); it != looks.end()) {
        it->second.push_back(std::move(answered));
        return true;
    }
    std::shared_ptr<IQXThreadService> threads;
    if (GetThreadService(threads) != QXResult::Ok || !threads)
        return false;
    looks[folder].push_back(std::move(answered));
    if (threads->StartThread(std::make_shared<FolderLook>(folder, std::move(look)), nullptr) == QXResult::Ok)
        return true;
    looks.erase(folder);
    return false;
}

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

bool WhenAlbumFolderAnswers(std::shared_ptr<IQXPhotoAccount> account, std::wstring albumId,
                            std::function<void(bool missing)> answered) {
    std::wstring folder;
    if (!account || !GetAlbumFolder(*account, albumId, folder))
        return false;
    return LookAtFolderOnce(
        folder, [account, albumId] { return IsAlbumFolderMissing(*account, albumId); }, std::move(answered));
}
