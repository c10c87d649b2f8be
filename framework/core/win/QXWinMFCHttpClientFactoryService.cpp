/*
 * Hands out a new libcurl client per call, already carrying the limits found in the preferences.
 * The constructor readies libcurl's global state before the factory can make a client. Settings
 * are read at each creation, so a change reaches the next client but not those already made.
 */
#include "framework/core/win/QXWinMFCHttpClientFactoryService.h"

#include "framework/core/IQXPreferenceService.h"
#include "framework/core/win/QXcURLHttpClient.h"

#include <new>

namespace {

// A non-negative integer setting, when it is there.
bool ReadSetting(const wchar_t* key, std::int64_t& value) {
    // Zero counts as given; on false, value keeps what it held.
    std::int32_t stored = 0;
    if (GetPreferenceInteger(key, stored) != QXResult::Ok || stored < 0)
        return false;
    value = stored;
    return true;
}

// The limits of every request, from the settings where they are given.
void ApplySettings(IQXHttpClient& client) {
    // Starts from the built-in limits, so each absent setting leaves its own limit alone.
    QXHttpTimeouts timeouts;
    std::int64_t value = 0;
    if (ReadSetting(L"vantile.httpClient.lowSpeedBytesPerSecond", value))
        timeouts.lowSpeedBytesPerSecond = static_cast<long>(value);
    if (ReadSetting(L"vantile.httpClient.lowSpeedSeconds", value))
        timeouts.lowSpeedTime = std::chrono::seconds(value);
    if (ReadSetting(L"vantile.httpClient.requestTimeoutSeconds", value))
        timeouts.total = std::chrono::seconds(value);
    (void)client.SetTimeouts(timeouts); // every value is in range
    // Megabytes become bytes: 3 << 20 is 3145728. Widening to 64 bits first keeps even the largest
    // 32-bit setting from overflowing.
    if (ReadSetting(L"vantile.httpClient.maxBodyMegabytes", value))
        (void)client.SetMaxBodySize(static_cast<std::uint64_t>(value) << 20); // never refused
}

} // namespace

QXWinMFCHttpClientFactoryService::QXWinMFCHttpClientFactoryService() {
    EnsureCurlGlobalInit();
}

QXResult QXWinMFCHttpClientFactoryService::GetName(std::wstring& name) {
    name = L"QXWinMFCHttpClientFactoryService";
    return QXResult::Ok;
}

QXResult QXWinMFCHttpClientFactoryService::CreateHttpClient(std::shared_ptr<IQXHttpClient>& client) {
    try {
        client = std::make_shared<QXcURLHttpClient>();
        ApplySettings(*client);
    } catch (const std::bad_alloc&) {
        // Lack of memory is answered as a result and does not leave as an exception.
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
