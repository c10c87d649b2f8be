// Downloads 100 MB from the loopback test server with the HTTP client and,
// in the same run and the same process, with a bare libcurl transfer writing
// to a file in the same folder, so the two rates compare like for like (the
// curl tool would add its own process start-up).
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and compare medians: the machine is shared.
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXcURLHttpClient.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr std::int64_t kBytes = 100 * 1000 * 1000;

struct Loopback {
    std::filesystem::path folder;
    qxtesting::QXTestHttpServer server;
    bool up = false;
    Loopback() {
        // Loopback only: no proxy from the environment may take the requests.
        setenv("no_proxy", "*", 1);
        std::string pattern = (std::filesystem::temp_directory_path() / "glimmerbox-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            folder = pattern;
        up = !folder.empty() && server.Start();
    }
    ~Loopback() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

Loopback& Shared() {
    static Loopback loopback;
    return loopback;
}

std::string DownloadPath() {
    return "/bytes?n=" + std::to_string(kBytes);
}

void BM_HttpClientDownload(benchmark::State& state) {
    Loopback& loopback = Shared();
    if (!loopback.up) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    std::wstring url = loopback.server.WideUrl(DownloadPath());
    for (auto _ : state) {
        auto client = std::make_unique<QXcURLHttpClient>();
        client->SetTemporaryFolder(LQXPath(ToWide(loopback.folder.string())));
        if (!client->Get(url)) {
            state.SkipWithError("download failed");
            return;
        }
        state.PauseTiming();
        client.reset(); // deletes the body file
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

// One easy handle per download, like the client, writing to a new file.
bool BareLibcurlGet(const std::string& url, const std::filesystem::path& target) {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (!file)
        return false;
    CURL* curl = curl_easy_init();
    long code = 0;
    bool ok = false;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        ok = curl_easy_perform(curl) == CURLE_OK &&
             curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
        curl_easy_cleanup(curl);
    }
    return std::fclose(file) == 0 && ok;
}

void BM_BareLibcurlDownload(benchmark::State& state) {
    Loopback& loopback = Shared();
    if (!loopback.up) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    std::string url = loopback.server.Url(DownloadPath());
    std::filesystem::path target = loopback.folder / "libcurl.bin";
    for (auto _ : state) {
        if (!BareLibcurlGet(url, target)) {
            state.SkipWithError("libcurl download failed");
            return;
        }
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_HttpClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BareLibcurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
