// OAuth 1.0a signing: base strings and signatures against python3-oauthlib,
// signed queries, nonces.
#include "app/photosite/QXHttpClientOAuth.h"
#include "app/photosite/QXOAuth10Signature.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/QXUtf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace {

// One row for the reference script. The fields are written separated by tabs and ended by a
// newline, so none of them may contain either.
struct SignedRequest {
    std::string method;
    std::string url;
    std::string parameters;
    std::string consumerSecret;
    std::string tokenSecret;
};

// oauthlib's base string and signature of each request.
std::vector<std::pair<std::string, std::string>> Reference(const std::vector<SignedRequest>& requests) {
    // One file per process: tests of other runs on the machine write theirs at the same time.
    std::string input = testing::TempDir() + "/oauth1_input_" + std::to_string(getpid()) + ".txt";
    {
        // The inner block closes the stream, so all rows are on disk before the script reads the
        // file.
        std::ofstream out(input);
        for (const auto& r : requests)
            out << r.method << '\t' << r.url << '\t' << r.parameters << '\t' << r.consumerSecret << '\t'
                << r.tokenSecret << '\n';
    }
    std::string command = oauthtest::SystemPython() + " " + GLIMMERBOX_SOURCE_DIR +
                          "/app/photosite/testing/oauth1_reference.py < " + input;
    std::vector<std::pair<std::string, std::string>> answers;
    // A pipe that cannot be opened gives an empty list, which the callers' size checks turn into a
    // test failure.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return answers;
    // An answer line must fit into this buffer. fgets would hand out a longer one in pieces, each
    // counted as an answer of its own.
    char line[8192];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        auto tab = text.find('\t');
        // Each line is the base string, a tab and the signature. A line without a tab becomes a
        // base string with an empty signature, so it fails the comparison instead of being lost.
        answers.emplace_back(text.substr(0, tab), tab == std::string::npos ? "" : text.substr(tab + 1));
    }
    // pclose waits for the script to end, so the input file is removed only after it has been
    // read.
    pclose(pipe);
    std::remove(input.c_str());
    return answers;
}

// Begins with '&' so that it can be appended to other fields. Used alone it also covers the empty
// first field; the 500px row cuts the '&' off with substr(1).
const std::string kOAuth = "&oauth_consumer_key=9djdj82h48djs9d2&oauth_token=kkg2d1bg8f75shh5"
                           "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=137131201&oauth_nonce=7d8f3e4a";

// Runs each request through both implementations. The rows cover default ports, names without
// values, '+' as a blank, repeated names, parameters in the URL, and secrets that need encoding
// themselves.
TEST(QXOAuth10Signature, BaseStringsAndSignaturesEqualOauthlibs) {
    const std::vector<SignedRequest> requests = {
        // RFC 5849, section 3.4.1.1 (the body's fields with the OAuth ones).
        {"POST", "https://Example.com:443/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b", "c2&a3=2+q" + kOAuth,
         "j49sk3j29djd", "dh893hdasih9"},
        // A Flickr call with extras and a user id written encoded.
        {"GET", "https://api.flickr.com/services/rest",
         "method=flickr.people.getPhotos&user_id=12345678%40N00&extras=date_taken%2Curl_o%2Cgeo&per_page=100"
         "&format=json&nojsoncallback=1" +
             kOAuth,
         "cs", "ts"},
        // The same user id as it comes from an answer, with a raw '@'.
        {"GET", "https://api.flickr.com/services/rest",
         "user_id=12345678@N00&method=flickr.people.getInfo" + kOAuth, "cs", "ts"},
        // A 500px page address carrying its own query.
        {"GET", "https://api.500px.com/v1/photos?feature=user&username=a%20b&page=2&rpp=50", kOAuth.substr(1),
         "c s", "t&s"},
        // A Tumblr call with an empty parameter string.
        {"GET", "https://api.tumblr.com/v2/user/info", kOAuth, "cs", ""},
        // Names that begin alike sort by name first; non-ASCII text.
        {"GET", "https://api.example.com/x", "a1=2&a=1&b=%E5%86%99%E7%9C%9F&b=" + kOAuth, "cs", "ts"},
    };
    auto reference = Reference(requests);
    // Must stop the test here, because the loop below indexes `reference` by request number.
    ASSERT_EQ(reference.size(), requests.size()) << "python3-oauthlib did not answer";
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        SCOPED_TRACE(r.url + " " + r.parameters);
        std::wstring base, signature;
        ASSERT_TRUE(
            BuildOAuth10SignatureBaseString(ToWide(r.url), ToWide(r.parameters), r.method == "POST", base));
        // The base string is compared before the signature, so a failure shows whether the
        // parameters were prepared differently or only the key or hash step differs.
        EXPECT_EQ(ToUTF8(base), reference[i].first);
        ASSERT_EQ(ComputeOAuth10Signature(ToWide(r.consumerSecret), ToWide(r.tokenSecret), ToWide(r.url),
                                          ToWide(r.parameters), r.method == "POST", signature),
                  QXResult::Ok);
        EXPECT_EQ(ToUTF8(signature), reference[i].second);
    }
    // The RFC's own base string and signature.
    std::wstring base;
    // Checked against a literal too, so this case does not rest on oauthlib alone. It shows the
    // sort order: "c%40" comes before "c2" because '%' is below '2', and the a3 with "2%20q"
    // before the one with "a".
    ASSERT_TRUE(
        BuildOAuth10SignatureBaseString(ToWide(requests[0].url), ToWide(requests[0].parameters), true, base));
    EXPECT_EQ(
        ToUTF8(base),
        "POST&https%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%"
        "26c"
        "%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_"
        "method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
}

// Sorting makes the first two signatures equal, while the verb at the head of the base string
// makes the third differ.
TEST(QXOAuth10Signature, OrderOfFieldsDoesNotMatterAndPostSignsDifferently) {
    std::wstring ab, ba, post;
    ASSERT_EQ(ComputeOAuth10Signature(L"c", L"t", L"https://h/p", L"b=2&a=1", false, ab), QXResult::Ok);
    ASSERT_EQ(ComputeOAuth10Signature(L"c", L"t", L"https://h/p", L"a=1&b=2", false, ba), QXResult::Ok);
    ASSERT_EQ(ComputeOAuth10Signature(L"c", L"t", L"https://h/p", L"a=1&b=2", true, post), QXResult::Ok);
    EXPECT_EQ(ab, ba);
    EXPECT_NE(ab, post);
    std::wstring base;
    // SplitURL refuses the scheme here. In the next check Decode refuses the value, as the byte FF
    // never occurs in UTF-8.
    EXPECT_FALSE(BuildOAuth10SignatureBaseString(L"ftp://h/p", L"a=1", false, base));
    EXPECT_FALSE(BuildOAuth10SignatureBaseString(L"https://h/p", L"a=%FF", false, base));
}

class SignedQueryTest : public oauthtest::OAuthEnvironment {};

// Splits a query without decoding it, so tests can check the encoding itself. A repeated name
// keeps its last value, and an empty field is stored under the name "", which reveals stray '&'
// characters.
std::map<std::string, std::string> Fields(const std::wstring& query) {
    std::map<std::string, std::string> fields;
    std::string text = ToUTF8(query);
    std::size_t start = 0;
    // With "<=" a trailing '&' still yields a last, empty field: for "a=1&" `start` becomes 4,
    // equal to the size, and one more round runs.
    while (start <= text.size()) {
        auto end = text.find('&', start);
        std::string field = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto eq = field.find('=');
        fields[field.substr(0, eq)] = eq == std::string::npos ? "" : field.substr(eq + 1);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return fields;
}

TEST_F(SignedQueryTest, ASignedQueryVerifiesWithOauthlibAndNoncesDiffer) {
    // The '@' in the token shows whether it is encoded on its way into the query.
    auto account = std::make_shared<oauthtest::FakeTokenAccount>(L"Flickr", L"tok@en", L"secret");
    std::shared_ptr<IQXPhotoAccount> holder = account;
    QXHttpClientOAuth10 request(holder);
    const std::wstring url = L"https://api.flickr.com/services/rest";
    std::set<std::string> nonces;
    std::vector<SignedRequest> requests;
    std::vector<std::string> signatures;
    // A raw '@' beside an encoded comma, no parameters at all, and stray '&' characters at the
    // start and end.
    for (const wchar_t* parameters : {L"user_id=1@N00&extras=a%2Cb", L"", L"&&method=x&"}) {
        std::wstring query;
        ASSERT_EQ(request.BuildSignedQuery(url, parameters, query), QXResult::Ok);
        auto fields = Fields(query);
        nonces.insert(fields["oauth_nonce"]);
        EXPECT_EQ(fields["oauth_nonce"].size(), 16u);
        EXPECT_EQ(fields["oauth_consumer_key"], "ck");
        EXPECT_EQ(fields["oauth_token"], "tok%40en");
        EXPECT_EQ(fields.count(""), 0u) << ToUTF8(query);
        std::string text = ToUTF8(query);
        // The closing '=' keeps this from matching oauth_signature_method. All text before the
        // match is taken as the signed parameters, so the signature has to be the last field.
        auto at = text.find("&oauth_signature=");
        ASSERT_NE(at, std::string::npos);
        requests.push_back({"GET", ToUTF8(url), text.substr(0, at), "cs", "secret"});
        // 17 is the length of "&oauth_signature=".
        signatures.push_back(text.substr(at + 17));
    }
    EXPECT_EQ(nonces.size(), 3u) << "nonces repeat within a second";
    auto reference = Reference(requests);
    ASSERT_EQ(reference.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        std::wstring encoded;
        // The reference gives plain Base64, whose '+', '/' and '=' are percent-encoded in a query,
        // so it is encoded before comparing.
        ASSERT_TRUE(OAuth10Encode(ToWide(reference[i].second), encoded));
        EXPECT_EQ(signatures[i], ToUTF8(encoded)) << requests[i].parameters;
    }
}

TEST_F(SignedQueryTest, ATokenIsSignedOnlyForTheSitesOwnHttpsHosts) {
    std::shared_ptr<IQXPhotoAccount> account =
        std::make_shared<oauthtest::FakeTokenAccount>(L"Flickr", L"token", L"secret");
    QXHttpClientOAuth10 request(account);
    std::wstring query;
    // In order: the right host without TLS, a foreign host, the right host as mere user info
    // before '@', a scheme that is not a web one, and the right host as the beginning of a longer
    // name.
    for (const wchar_t* url : {L"http://api.flickr.com/services/rest", L"https://evil.example/services/rest",
                               L"https://api.flickr.com@evil.example/x", L"file:///etc/passwd",
                               L"https://api.flickr.com.evil.example/x"})
        EXPECT_EQ(request.BuildSignedQuery(url, L"", query), QXResult::False) << ToUTF8(url);
    // The host check has to ignore case and accept the explicit default port.
    EXPECT_EQ(request.BuildSignedQuery(L"https://API.flickr.com:443/services/rest", L"", query),
              QXResult::Ok);

    // An account of an unknown site gives NotAvailable, while a missing account gives False, and
    // Get then fails too.
    std::shared_ptr<IQXPhotoAccount> unknown =
        std::make_shared<oauthtest::FakeTokenAccount>(L"Nowhere", L"token", L"secret");
    QXHttpClientOAuth10 other(unknown);
    EXPECT_EQ(other.BuildSignedQuery(L"https://api.flickr.com/x", L"", query), QXResult::NotAvailable);
    std::shared_ptr<IQXPhotoAccount> none;
    QXHttpClientOAuth10 empty(none);
    EXPECT_EQ(empty.BuildSignedQuery(L"https://api.flickr.com/x", L"", query), QXResult::False);
    EXPECT_FALSE(empty.Get(L"https://api.flickr.com/x", L""));
}

} // namespace
