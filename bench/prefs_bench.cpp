// Loading and saving a user preference file of 1,000 items: the three-layer
// load of the preference service, and its save (format, write, fsync,
// rename), with the formatting alone beside it; and listing the items by
// index beside walking a plain map.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "bench/BenchRequire.h"
#include "framework/core/QXPreferenceFile.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"

namespace {

// Times the preference service's load and save against files on disk, and its formatting and
// listing in memory. The load and save benchmarks first call Shared(), which on first use builds
// one temporary folder and registers the directory and application services; that has to happen
// before a preference service is initialized. Both then work on the same folder until the process
// exits. The formatting and listing benchmarks build their own items and never ask for the
// fixture, so running them alone creates no folder.
constexpr int kItems = 1000;

void Write(const std::filesystem::path& file, const std::string& text) {
    // Creates the missing parent folders first, since an ofstream doesn't create them. The stream
    // below is a temporary, so the file is flushed and closed when its statement ends, before
    // anything reads it.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A folder with small default files and a user file of kItems items of
// every kind, and the registry to go with it; removed at exit.
struct Fixture {
    Fixture() {
        // An empty TMPDIR counts as unset, otherwise the folder would land directly under the root
        // directory.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/prefsbench-XXXXXX";
        // mkdtemp replaces the six X's in place, so it needs the string's writable buffer.
        root = ::mkdtemp(pattern.data());
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Prefs>\n";
        Write(root / "resources/settings/Vantile/Prefs.xml",
              head +
                  "  <Pref key=\"vantile.a\" value=\"1\" kind=\"integer\" description=\"a\"/>\n</Prefs>\n");
        Write(root / "resources/settings/Glimmerbox/Prefs.xml",
              head + "  <Pref key=\"glimmerBox.b\" value=\"true\" kind=\"boolean\" "
                     "description=\"b\"/>\n</Prefs>\n");
        // Kind and value are picked by the same index, i % 4, so the two arrays must stay in step.
        // The values go into the XML as they stand, which is why the ampersand is already escaped
        // here.
        static const char* kinds[] = {"boolean", "integer", "string", "password"};
        static const char* values[] = {"true", "-123456", "Some text &amp; more text of a setting",
                                       "0123456789abcdef0123456789abcdef"};
        std::string user = head;
        for (int i = 0; i < kItems; ++i) {
            // Item 5, for example, becomes glimmerBox.bench.group5.item5 with kind integer and
            // value -123456. The running number keeps each key distinct, and none equals a key of
            // the default files.
            user += "  <Pref key=\"glimmerBox.bench.group" + std::to_string(i % 10) + ".item" +
                    std::to_string(i) + "\" value=\"" + values[i % 4] + "\" kind=\"" + kinds[i % 4] +
                    "\" description=\"Description of preference number " + std::to_string(i) + "\"/>\n";
        }
        Write(root / "user/settings/Prefs.xml", user + "</Prefs>\n");
        auto directories =
            std::make_shared<QXTestDirectoryService>((root / "resources").string(), (root / "user").string());
        BenchRequire(directories->Initialize(), "directories");
        BenchRequire(GetServiceManager().RegisterService<IQXDirectoryService>(directories),
                     "directory service");
        BenchRequire(GetServiceManager().RegisterService<IQXApplicationService>(
                         std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
                     "application service");
    }
    // The services are terminated before their folder is removed. The error_code overload keeps a
    // failed removal from throwing out of a destructor.
    ~Fixture() {
        (void)GetServiceManager().TerminateAll(); // always Ok
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

Fixture& Shared() {
    // Built on the first call and destroyed at normal exit, so repeated runs share one folder and
    // register the services once.
    static Fixture fixture;
    return fixture;
}

void BM_LoadPrefs(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        // A fresh service for each iteration makes each one a load from scratch; its construction
        // and destruction are timed too.
        auto service = std::make_shared<QXXMLPreferenceService>();
        if (service->Initialize() != QXResult::Ok)
            state.SkipWithError("load failed");
        unsigned count = 0;
        // 1,000 user items plus one from each of the two default files make 1,002, so a layer that
        // was not read shows up as an error. The item rate below counts only the 1,000.
        if (service->GetCount(count) != QXResult::Ok || count != kItems + 2)
            state.SkipWithError("items missing");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_LoadPrefs)->Unit(benchmark::kMillisecond);

void BM_SavePrefs(benchmark::State& state) {
    Shared();
    auto service = std::make_shared<QXXMLPreferenceService>();
    // An error set before the loop makes it run zero times, so a failed load is never timed as a
    // save.
    if (service->Initialize() != QXResult::Ok)
        state.SkipWithError("load failed");
    for (auto _ : state) {
        if (service->Save() != QXResult::Ok)
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(Shared().root / "user/settings/Prefs.xml"));
}
BENCHMARK(BM_SavePrefs)->Unit(benchmark::kMillisecond);

// The save's text alone, without the write and the flush to the disk.
void BM_FormatPrefs(benchmark::State& state) {
    // These entries hold the plain ampersand, not the escaped form of the fixture's XML, and all
    // are strings rather than a mix of kinds.
    std::vector<QXPreferenceFileEntry> entries;
    for (int i = 0; i < kItems; ++i)
        entries.push_back({L"glimmerBox.bench.item" + std::to_wstring(i),
                           L"Some text & more text of a setting", L"string",
                           L"Description of preference number " + std::to_wstring(i)});
    std::string bytes;
    for (auto _ : state) {
        size_t skipped = 0;
        FormatPreferenceFile(entries, bytes, skipped);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_FormatPrefs)->Unit(benchmark::kMillisecond);

// Listing every item by index (GetCount, then GetItemAt for each), beside
// walking a std::map of the same keys and kinds, in the same run.
void BM_ListPrefsByIndex(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    auto service = std::make_shared<QXXMLPreferenceService>();
    // The items are set directly in memory, without Initialize, so no file takes part.
    for (int i = 0; i < items; ++i)
        BenchRequire(service->SetInteger((L"glimmerBox.bench.item" + std::to_wstring(i)).c_str(), i), "item");
    std::wstring key;
    QXPreferenceKind kind;
    for (auto _ : state) {
        unsigned count = 0;
        (void)service->GetCount(count); // always Ok
        for (unsigned i = 0; i < count; ++i) {
            (void)service->GetItemAt(i, key, kind); // every index below the count is there
            benchmark::DoNotOptimize(key.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
}
// Two sizes show how the cost grows: ten times the items take about ten times as long if a lookup
// by index has constant cost, but about a hundred times if each one walks from the start.
BENCHMARK(BM_ListPrefsByIndex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ListMap(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    std::map<std::wstring, QXPreferenceKind> map;
    for (int i = 0; i < items; ++i)
        map.emplace(L"glimmerBox.bench.item" + std::to_wstring(i), QXPreferenceKind::Integer);
    std::wstring key;
    QXPreferenceKind kind;
    for (auto _ : state) {
        for (const auto& [k, v] : map) {
            // Copies the key into a string that outlives the loop, as the listing by index does,
            // so both sides hand over key and kind instead of merely visiting them.
            key = k;
            kind = v;
            benchmark::DoNotOptimize(key.data());
            benchmark::DoNotOptimize(kind);
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_ListMap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
