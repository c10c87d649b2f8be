#include "framework/core/win/QXWinMFCUpdateService.h"

#include "framework/core/IQXHttpClientFactoryService.h"
#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXHostName.h"
#include "framework/core/QXIniFile.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXUiThread.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace {

// The answer is a few lines; anything larger is not an update answer.
constexpr std::uint64_t kMaxAnswerBytes = 64 * 1024;

std::int32_t OwnBuildNumber() {
    std::int32_t a = 0, b = 0, c = 0, build = 0;
    GetProductVersionNumbers(a, b, c, build);
    return build;
}

std::int32_t PreferenceOr(const wchar_t* key, std::int32_t fallback) {
    std::int32_t value = fallback;
    return GetPreferenceInteger(key, value) == QXResult::Ok ? value : fallback;
}

// Runs on the check's own thread: download, then hand the result to the
// UI thread. The service is held weakly: one that is gone is not told.
void RunUpdateCheck(std::weak_ptr<QXWinMFCUpdateService> service, std::wstring url, std::int32_t build,
                    std::int32_t day, std::shared_ptr<std::atomic<bool>> abort) {
    std::int32_t newestRelease = 0;
    const bool succeeded = DownloadNewestRelease(url, *abort, newestRelease);
    const bool available = succeeded && build < newestRelease;

    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) != QXResult::Ok)
        return; // the run is ending: no UI thread to tell
    (void)messages->PostFunction(false, [service, succeeded, available, day] { // refused only at the end
        if (auto alive = service.lock())
            alive->OnCheckFinished(succeeded, available, day);
        return static_cast<int>(QXResult::Ok);
    });
}

} // namespace

bool DownloadNewestRelease(const std::wstring& url, const std::atomic<bool>& abort,
                           std::int32_t& newestRelease) {
    newestRelease = 0;
    std::shared_ptr<IQXHttpClient> client;
    if (CreateHttpClient(client) != QXResult::Ok || !client)
        return false;
    if (client->SetMaxBodySize(kMaxAnswerBytes) != QXResult::Ok ||
        client->SetAbortPredicate([&abort] { return abort.load(); }) != QXResult::Ok)
        return false;
    std::vector<std::uint8_t> body;
    if (!client->Get(url) || !client->ReadResponseBody(body))
        return false;
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    newestRelease = ReadIniInteger(text, "Update", "NewestRelease", 0);
    return true;
}

QXWinMFCUpdateService::QXWinMFCUpdateService()
    : QXWinMFCUpdateService(OwnBuildNumber(), [] { return std::chrono::system_clock::now(); }) {}

QXWinMFCUpdateService::QXWinMFCUpdateService(std::int32_t build, Clock clock)
    : m_build(build), m_clock(std::move(clock)) {}

QXWinMFCUpdateService::~QXWinMFCUpdateService() {
    (void)Terminate(); // always Ok
}

QXResult QXWinMFCUpdateService::GetName(std::wstring& name) {
    name = L"QXWinMFCUpdateService";
    return QXResult::Ok;
}

QXResult QXWinMFCUpdateService::Terminate() {
    if (m_abort)
        m_abort->store(true);
    // The download gives up within a fraction of a second of the abort.
    if (m_thread.joinable())
        m_thread.join();
    m_handlers.clear();
    return QXResult::Ok;
}

std::wstring QXWinMFCUpdateService::MakeCheckURL(std::int32_t& day) {
    const QXLocalTimeStamp now = ToLocalTimeStamp(m_clock());
    day = ToDateNumber(now);
    std::wstring host;
    if (GetPreferenceString(kUpdateHostPreference, host) != QXResult::Ok || !IsPlainHost(host))
        return {};
    if (PreferenceOr(kUpdateLastCheckDatePreference, 0) < day) {
        // Written before the download is tried: a failed first check of the
        // day still counts as the day's start-up report.
        (void)SetPreferenceInteger(kUpdateLastCheckDatePreference, day); // a lost write repeats the report
        const std::int32_t previous = PreferenceOr(kUpdateLastBuildPreference, -1);
        (void)SetPreferenceInteger(kUpdateLastBuildPreference, m_build); // likewise
        return BuildUpdateCheckURL(host, kUpdateStartupPage, m_build, previous, now);
    }
    return BuildUpdateCheckURL(host, kUpdateMenuPage, m_build, -1, now);
}

QXResult QXWinMFCUpdateService::CheckUpdate(std::shared_ptr<IQXUpdateHandler> handler) {
    DebugAssertUiThread("QXWinMFCUpdateService::CheckUpdate");
    if (!handler)
        return QXResult::NullArgument;
    if (m_checked && m_checkedDay == ToDateNumber(ToLocalTimeStamp(m_clock())))
        return handler->OnUpdateChecked(m_updateAvailable);
    if (m_running) {
        m_handlers.push_back(handler);
        return QXResult::Ok;
    }

    std::int32_t day = 0;
    std::wstring url = MakeCheckURL(day);
    if (url.empty())
        return QXResult::False;
    JoinFinishedThread();
    auto abort = std::make_shared<std::atomic<bool>>(false);
    try {
        m_thread = std::thread(RunUpdateCheck, weak_from_this(), std::move(url), m_build, day, abort);
    } catch (const std::system_error&) {
        return QXResult::Failed;
    }
    m_abort = std::move(abort);
    m_running = true;
    m_handlers.push_back(handler);
    return QXResult::Ok;
}

void QXWinMFCUpdateService::OnCheckFinished(bool succeeded, bool updateAvailable, std::int32_t day) {
    DebugAssertUiThread("QXWinMFCUpdateService::OnCheckFinished");
    m_running = false;
    JoinFinishedThread();
    auto handlers = std::move(m_handlers);
    m_handlers.clear();
    if (!succeeded)
        return;
    m_checked = true;
    m_updateAvailable = updateAvailable;
    m_checkedDay = day;
    for (const auto& weak : handlers)
        if (auto handler = weak.lock())
            (void)handler->OnUpdateChecked(updateAvailable); // each handler shows what it can
}

void QXWinMFCUpdateService::JoinFinishedThread() {
    // Called once the thread has handed over its result (or before a new
    // one starts, when the last has handed over already): it is past its
    // last step, so the join returns at once.
    if (m_thread.joinable())
        m_thread.join();
}
