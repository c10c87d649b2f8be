// Downloads 100 MB from the loopback test server with the HTTP client and,
// in the same run, with the curl command-line tool writing to a file in the
// same folder, so the two rates can be compared.
#include "framework/core/QXUtf.h"
#include "framework/core/win/QXcURLHttpClient.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <benchmark/benchmark.h>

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

void BM_CurlToolDownload(benchmark::State& state) {
    Loopback& loopback = Shared();
    if (!loopback.up) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    std::string url = loopback.server.Url(DownloadPath());
    std::filesystem::path target = loopback.folder / "curl-tool.bin";
    for (auto _ : state) {
        if (qxtesting::RunProgram({"curl", "-s", "-f", "--noproxy", "*", "-o", target.string(), url}) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_HttpClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_CurlToolDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
