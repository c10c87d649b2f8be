// 100,000 signed queries (BuildSignedQuery: nonce, timestamp, the RFC's
// normalisation, HMAC-SHA1, Base64) beside the bare cost of the same HMAC
// and Base64 over a ready base string with nettle, in one run.
#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/QXOAuthServices.h"
#include "app/photosite/testing/QXOAuthFakes.h"
#include "bench/BenchRequire.h"
#include "framework/core/QXServiceManager.h"

#include <benchmark/benchmark.h>
#include <nettle/base64.h>
#include <nettle/hmac.h>

#include <string>

namespace {

// Compares two loops that sign a batch of kQueries per iteration. BM_BuildSignedQuery registers a
// BenchSite with an OAuth 1.0a service and that service with the global service manager, then
// makes an account and one request object, and signs through that object. BM_BareHmacSha1Base64
// needs none of this and hashes constant text. Credentials, URL and parameters are repeated by
// hand between the two, so a change on one side has to be made on the other. Both report the same
// counter.
constexpr int kQueries = 100000;

// A descriptor with fixed credentials, so no preferences are needed.
class BenchSite : public IQXOAuth10Site {
public:
    // BM_BuildSignedQuery creates its account with this same string, so keep the two in step.
    QXResult GetUniqueName(std::wstring& name) override { return Set(L"Flickr", name); }
    QXResult GetSiteName(std::wstring& name) override { return Set(L"Flickr", name); }
    QXResult GetConsumerKey(std::wstring& key) override {
        // This value also stands after oauth_consumer_key in the bare benchmark's base string.
        return Set(L"0123456789abcdef0123456789abcdef", key);
    }
    // The part before the '&' in the bare benchmark's key is this secret.
    QXResult GetConsumerSecret(std::wstring& secret) override { return Set(L"0123456789abcdef", secret); }
    QXResult GetCallbackURL(std::wstring& url) override {
        return Set(L"http://oauth.vantile.com/OAuth", url);
    }
    // The account starts out with a token, so the steps for obtaining one are not implemented;
    // these getters leave their out parameters untouched.
    QXResult GetRequestTokenURL(std::wstring&, bool&) override { return QXResult::NotImplemented; }
    QXResult GetAuthorizeURL(const std::wstring&, std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetAccessTokenURL(std::wstring&, bool&) override { return QXResult::NotImplemented; }
    QXResult GetLogoutURL(std::wstring&) override { return QXResult::NotImplemented; }
    QXResult GetLogoutCompleteURL(std::wstring&, bool&) override { return QXResult::NotImplemented; }
    QXResult GetAPIHosts(std::vector<std::wstring>& hosts) override {
        // The host of kURL.
        hosts = {L"api.flickr.com"};
        return QXResult::Ok;
    }

private:
    static QXResult Set(const wchar_t* value, std::wstring& out) {
        out = value;
        return QXResult::Ok;
    }
};

const std::wstring kURL = L"https://api.flickr.com/services/rest";
// The values are already percent-encoded, and normalisation encodes them again: user_id
// 12345678@N00 is written %40 here and appears as %2540 in the base string below.
const std::wstring kParameters =
    L"method=flickr.photos.search&user_id=12345678%40N00&extras=date_taken%2Curl_o"
    L"&per_page=100&page=3&format=json&nojsoncallback=1";

void BM_BuildSignedQuery(benchmark::State& state) {
    auto service = std::make_shared<QXOAuth10Service>();
    (void)service->RegisterSite(std::make_shared<BenchSite>()); // a fresh service takes it
    BenchRequire(GetServiceManager().RegisterService<IQXOAuth10Service>(service), "OAuth 1.0a service");
    // The second argument reappears as oauth_token in the bare benchmark's base string, the third
    // as the part of its key after the '&'.
    std::shared_ptr<IQXPhotoAccount> account = std::make_shared<oauthtest::FakeTokenAccount>(
        L"Flickr", L"72157600000000000-0123456789abcdef", L"fedcba98");
    // One request and one output string serve the whole run, so their construction stays out of
    // the timing.
    QXHttpClientOAuth10 request(account);
    std::wstring query;
    for (auto _ : state) {
        for (int i = 0; i < kQueries; ++i) {
            if (request.BuildSignedQuery(kURL, kParameters, query) != QXResult::Ok)
                state.SkipWithError("signing failed");
            benchmark::DoNotOptimize(query);
        }
    }
    // Total time divided by the number of queries, in seconds: an iteration of 0.5 s gives 0.5 /
    // 100,000 = 0.000005, or 5 microseconds per query.
    state.counters["us_per_query"] =
        benchmark::Counter(static_cast<double>(kQueries),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    (void)GetServiceManager().TerminateAll(); // always Ok
}

void BM_BareHmacSha1Base64(benchmark::State& state) {
    const std::string key = "0123456789abcdef&fedcba98";
    // Method, URL and parameters joined by '&', with the parameters sorted by name, so extras
    // comes first here although method leads in kParameters. Nonce and timestamp are fixed.
    const std::string base = "GET&https%3A%2F%2Fapi.flickr.com%2Fservices%2Frest&extras%3Ddate_taken%252Curl_"
                             "o%26format%3Djson%26method"
                             "%3Dflickr.photos.search%26nojsoncallback%3D1%26oauth_consumer_key%"
                             "3D0123456789abcdef0123456789abcdef%26"
                             "oauth_nonce%3DaBcDeFgHiJkLmNoP%26oauth_signature_method%3DHMAC-SHA1%26oauth_"
                             "timestamp%3D1797248834%26"
                             "oauth_token%3D72157600000000000-0123456789abcdef%26oauth_version%3D1.0%26page%"
                             "3D3%26per_page%3D100%26"
                             "user_id%3D12345678%2540N00";
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    // 20 digest bytes encode to 28 characters; the extra byte stays zero and ends the text, since
    // base64_encode_raw writes no terminator.
    char text[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE) + 1] = {};
    for (auto _ : state) {
        for (int i = 0; i < kQueries; ++i) {
            hmac_sha1_ctx context;
            // Set again for each query, so the cost of keying is part of the measured time.
            hmac_sha1_set_key(&context, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
            hmac_sha1_update(&context, base.size(), reinterpret_cast<const std::uint8_t*>(base.data()));
            hmac_sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
            base64_encode_raw(text, SHA1_DIGEST_SIZE, digest);
            benchmark::DoNotOptimize(text);
        }
    }
    state.counters["us_per_query"] =
        benchmark::Counter(static_cast<double>(kQueries),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Interleaved, so a busy machine weighs on both alike; compare medians.
BENCHMARK(BM_BuildSignedQuery)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
// A single iteration already covers 100,000 signatures, so the library need not search for an
// iteration count.
BENCHMARK(BM_BareHmacSha1Base64)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
