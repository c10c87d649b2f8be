/*
 * Draws candidate names from a clock reading and an atomic counter, then lets the file system
 * decide who owns each one. The folder is asked for once per call; a loop then builds a name,
 * tries to create it and goes on to the next count if it is taken. The counter and the clock
 * pointer are process-wide atomics, so concurrent calls take no lock here.
 */
#include "framework/core/QXTemporaryFile.h"

#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXUtf.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> g_temporaryCounter{0};
std::atomic<QXTemporaryFileClock> g_clock{nullptr};

// "YYYYMMDDThhmmss_NNNNNN" for the current local time and the next count.
std::wstring NextName() {
    // Loaded once, so the null test and the call use the same pointer even if the clock is changed
    // in between.
    const QXTemporaryFileClock clock = g_clock.load();
    std::time_t now = clock ? clock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local) == 0)
        stamp[0] = '\0';
    std::uint64_t count = ++g_temporaryCounter;
    char name[64];
    std::snprintf(name, sizeof name, "%s_%06" PRIu64, stamp, count);
    return ToWide(name);
}

} // namespace

void SetTemporaryFileClock(QXTemporaryFileClock clock) {
    g_clock = clock;
}

bool GetTemporaryFilePath(LQXPath& out) {
    return GetTemporaryFilePath(out, L"tmp");
}

bool GetTemporaryFilePath(LQXPath& out, const std::wstring& extension) {
    constexpr int kTries = 100;
    std::shared_ptr<IQXDirectoryService> directories;
    LQXPath folder;
    if (GetDirectoryService(directories) != QXResult::Ok ||
        directories->GetDirectory(kQXDirUserTemporary, folder, true) != QXResult::Ok)
        return false;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LQXPath candidate(folder);
        if (!candidate.Append(NextName()) || !candidate.ReplaceExtension(extension))
            return false;
        int fd;
        do {
            fd = ::open(candidate.GetPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::close(fd);
            out = candidate;
            return true;
        }
        // Only a taken name is worth another count; any other error ends the call at once instead
        // of using up the remaining tries.
        if (errno != EEXIST)
            return false;
    }
    return false;
}
