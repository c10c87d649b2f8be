#pragma once

#include "framework/core/IQXUpdateService.h"
#include "framework/core/QXUpdateCheckAddress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Preferences of the update check. The host is empty by default: then no
// check is made and nothing is sent.
inline constexpr const wchar_t* kUpdateHostPreference = L"vantile.update.host";
inline constexpr const wchar_t* kUpdateLastCheckDatePreference = L"vantile.update.lastCheckDate";
inline constexpr const wchar_t* kUpdateLastBuildPreference = L"vantile.update.lastAppBuildVersion";

// Asks the update page over HTTPS (certificates checked) whether a release
// newer than this build exists. The answer is an INI file whose section
// "Update" holds "NewestRelease", the newest release's build number.
//
// A completed check answers every later request of the same local day at
// once; the first request of a new day checks again, so a frame that runs
// for weeks still learns of a new release. Each check runs on a thread of
// its own, which hands its result to the UI thread through the
// message-callback service; the hand-over holds the service weakly, and the
// waiting handlers are held weakly too. Requests while a check runs join it.
// A failed check tells no one and leaves the next request to try again.
// Terminate (and the destructor) ends a running download and waits for its
// thread.
class QXWinMFCUpdateService final : public IQXUpdateService,
                                    public std::enable_shared_from_this<QXWinMFCUpdateService> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The program's own build number and the system clock.
    QXWinMFCUpdateService();
    // A given build number and clock (tests).
    QXWinMFCUpdateService(std::int32_t build, Clock clock);
    ~QXWinMFCUpdateService() override;

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    QXResult CheckUpdate(std::shared_ptr<IQXUpdateHandler> handler) override;

    // UI thread: a check has ended; `succeeded` false when no answer came.
    void OnCheckFinished(bool succeeded, bool updateAvailable, std::int32_t day);

    // UI thread: whether a check is running.
    bool IsChecking() const { return m_running; }

    // The address the next check will ask, writing the day's preferences as
    // a check does (empty when no valid host is set).
    std::wstring MakeCheckURL(std::int32_t& day);

private:
    void JoinFinishedThread();

    std::int32_t m_build;
    Clock m_clock;

    // UI thread only.
    std::vector<std::weak_ptr<IQXUpdateHandler>> m_handlers;
    bool m_running = false;
    bool m_checked = false;
    bool m_updateAvailable = false;
    std::int32_t m_checkedDay = 0;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_abort;
};

// Downloads `url` and reads the newest release from the answer; false when
// no answer came (no client, a failed request, an answer that is not a
// success). `abort` ends the download early. Runs on any thread.
bool DownloadNewestRelease(const std::wstring& url, const std::atomic<bool>& abort,
                           std::int32_t& newestRelease);
