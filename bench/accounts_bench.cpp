// Start-up's account loading with 200 account folders (folder accounts and
// OAuth 2.0 accounts with enciphered tokens, as the program saves them):
// LoadAccounts of the photo service, beside its floor, the same walk with
// each file only parsed by libxml2, in the same run.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "app/accounts/QXPhotoService.h"
#include "app/photosite/IQXPhotoAccount.h"
#include "app/photosite/IQXPhotoSite.h"
#include "bench/BenchInterleaved.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXml.h"
#include "framework/core/testing/QXTestDirectoryService.h"

namespace {

// Odd and even indexes take turns between the two sites, so 200 gives 100 accounts of each kind.
// Both benchmarks also check their result against this number.
constexpr int kAccounts = 200;

// A user folder with kAccounts saved accounts and the registry to go with
// it; removed at exit.
struct Fixture {
    // The directory service is registered and initialized before the photo service starts, and the
    // sites must be there before FindSite is asked for them. Each step goes through BenchRequire.
    Fixture() {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's in place, so
        // it needs the string's writable buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/accountsbench-XXXXXX";
        root = ::mkdtemp(pattern.data());
        auto directories = std::make_shared<QXTestDirectoryService>(
            std::string(GLIMMERBOX_BENCH_SOURCE_DIR) + "/resources", root.string());
        BenchRequire(GetServiceManager().RegisterService<IQXDirectoryService>(directories),
                     "directory service");
        BenchRequire(directories->Initialize(), "directories");
        service = std::make_shared<QXPhotoService>();
        BenchRequire(GetServiceManager().RegisterService<IQXPhotoService>(service), "photo service");
        BenchRequire(service->OnApplicationStarted(), "sites");
        for (int i = 0; i < kAccounts; ++i) {
            // Index 0 is a Folder account, index 1 a Dropbox one, and so on; the same parity
            // decides below between tokens and a root folder.
            const std::wstring siteName = i % 2 ? L"Dropbox" : L"Folder";
            std::shared_ptr<IQXPhotoSite> site;
            std::shared_ptr<IQXPhotoAccount> account;
            BenchRequire(service->FindSite(siteName, site), "site");
            BenchRequire(site->CreateAccount(account), "account");
            BenchRequire(account->SetPhotoSiteUniqueName(siteName), "site name");
            BenchRequire(account->SetUniqueName(L"account-" + std::to_wstring(i)), "name");
            BenchRequire(account->SetDisplayName(L"Account number " + std::to_wstring(i)), "display name");
            BenchRequire(account->SetLinkURL(L"https://example.com/people/" + std::to_wstring(i)), "link");
            if (i % 2) {
                BenchRequire(account->SetAccessToken(std::wstring(180, L'a')), "access token");
                BenchRequire(account->SetRefreshToken(std::wstring(60, L'r')), "refresh token");
            } else {
                BenchRequire(account->SetData(L"RootFolder", L"/home/me/Pictures/" + std::to_wstring(i)),
                             "root");
            }
            BenchRequire(account->Save(), "save");
        }
    }
    // The services are ended while the folder still exists. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Fixture() {
        (void)GetServiceManager().TerminateAll(); // always Ok
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    std::shared_ptr<QXPhotoService> service;
};

// Built on the first call, by whichever benchmark runs first. Both call it before their timed
// loop, so saving the accounts is not measured.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_LoadAccounts(benchmark::State& state) {
    auto& fixture = Shared();
    for (auto _ : state) {
        BenchRequire(fixture.service->LoadAccounts(), "load");
        std::int32_t count = 0;
        // The count must be exactly kAccounts after every pass: a load that added to the accounts
        // of the pass before would give 400 on the second.
        if (fixture.service->GetAccountCount(count) != QXResult::Ok || count != kAccounts)
            state.SkipWithError("accounts missing");
    }
    state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_LoadAccounts)->Unit(benchmark::kMillisecond);

// The floor: the same files found by a sorted walk and parsed, nothing read
// out of them.
void BM_ParseAccountFilesOnly(benchmark::State& state) {
    auto& fixture = Shared();
    const auto accounts = fixture.root / "settings" / "accounts";
    for (auto _ : state) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(accounts))
            if (entry.is_regular_file() && entry.path().filename() == "account.xml")
                files.push_back(entry.path());
        // Directory iteration has no specified order; sorting the full paths makes every pass
        // parse in the same order.
        std::sort(files.begin(), files.end());
        int parsed = 0;
        for (const auto& file : files) {
            std::wstring text;
            QXXMLDocumentPtr document;
            // A path that fails to convert is not read, and neither failure is counted, so the
            // check after the loop notices it. Each document is released before the next file is
            // parsed, within the measured time.
            if (UTF8ToWideString(file.native(), text) && ReadXMLFile(LQXPath(text), document))
                ++parsed;
        }
        if (parsed != kAccounts)
            state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_ParseAccountFilesOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The shared fixture is destroyed after main returns; leaving through _exit or abort instead
    // would keep its temporary folder on disk.
    RunInterleavedBenchmarks(argc, argv);
    return 0;
}
