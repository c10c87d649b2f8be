/*
 * Refreshes account profiles on a worker thread, then clears the accounts' caches once that run
 * has ended. StartRemovingCaches moves the list and the callback into one thread object, which
 * keeps the accounts alive through both phases. Run and OnRunEnd walk the same list without a
 * lock, which relies on the second starting after the first is over. Only the second walk decides
 * the result that the callback receives.
 */
#include "app/accounts/QXCacheRemovalThread.h"

#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXThread.h"

namespace {

// The profile refreshes on a worker; the caches go in OnRunEnd, on the UI
// thread.
class QXCacheRemovalThread final : public QXThread {
public:
    // The deadline counts from construction, so time spent waiting for the thread to start uses up
    // budget: with 20 seconds and a start after 2, the refreshes share 18.
    QXCacheRemovalThread(std::vector<std::shared_ptr<IQXPhotoAccount>> accounts,
                         std::chrono::milliseconds budget, std::function<void(QXResult)> done)
        : m_accounts(std::move(accounts)), m_deadline(std::chrono::steady_clock::now() + budget),
          m_done(std::move(done)) {}

    QXResult Run(void*, std::uintptr_t& result) override {
        const auto deadline = m_deadline;
        QXAbortScope bounded(
            [this, deadline] { return IsStopRequested() || std::chrono::steady_clock::now() >= deadline; });
        for (const auto& account : m_accounts) {
            if (QXAbortScope::IsAbortRequested())
                break;
            std::shared_ptr<IQXPhotoSite> site;
            if (account->GetPhotoSite(site) == QXResult::Ok && site)
                (void)site->UpdateAccountProfile(account); // a stale profile does not keep the cache
        }
        result = 0;
        return QXResult::Ok;
    }

    QXResult OnRunEnd(std::uintptr_t) override {
        QXResult result = QXResult::Ok;
        // This walks the full list again, so accounts whose refresh was skipped at the deadline
        // still lose their cache.
        for (const auto& account : m_accounts) {
            std::shared_ptr<IQXPhotoSite> site;
            if (account->GetPhotoSite(site) != QXResult::Ok || !site) {
                result = QXResult::False;
                break;
            }
            (void)account->RemoveCache(); // an account without a cache has nothing to clear
        }
        if (m_done)
            m_done(result);
        return QXResult::Ok;
    }

private:
    std::vector<std::shared_ptr<IQXPhotoAccount>> m_accounts;
    std::chrono::steady_clock::time_point m_deadline;
    std::function<void(QXResult)> m_done;
};

} // namespace

QXResult StartRemovingCaches(std::vector<std::shared_ptr<IQXPhotoAccount>> accounts,
                             std::chrono::milliseconds budget, std::function<void(QXResult)> done) {
    std::shared_ptr<IQXThreadService> threads;
    if (GetThreadService(threads) != QXResult::Ok || !threads)
        return QXResult::NotAvailable;
    return threads->StartThread(
        std::make_shared<QXCacheRemovalThread>(std::move(accounts), budget, std::move(done)), nullptr);
}
