/*
 * Runs the libcurl client end to end against two loopback servers, one plain and one with TLS,
 * which are started once for the whole suite. Tests take a fresh client for each request, since a
 * client serves only one, and then look at the response code, the headers, the body and the files
 * left on disk. Bodies are stored under a folder of the test's own, so leftover files can be
 * counted. The plain server's request counter shows whether a refused request arrived after all.
 * Two helper classes bring about a file that cannot grow and a port that never answers.
 */
#include "framework/core/win/QXcURLHttpClient.h"

#include "framework/core/LQXPath.h"
#include "framework/core/QXAbortScope.h"
#include "framework/core/QXThread.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace {

using qxtesting::QXTestHttpServer;
using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

// The period of 251 shares no factor with power-of-two block sizes, so a lost, repeated or swapped
// block changes the sequence: byte 251 is 0 again, while byte 256 is 5. The server's /bytes
// answers are compared with it and must follow the same rule.
std::vector<std::uint8_t> Pattern(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

// The result of the read is dropped, so a client without a body gives the empty string, just like
// an empty body. A test that must tell the two apart calls ReadResponseBody itself.
std::string BodyText(QXcURLHttpClient& client) {
    std::vector<std::uint8_t> bytes;
    client.ReadResponseBody(bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A file that cannot be opened reads as empty text, so comparing with a non-empty string also
// proves that the file is there.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller goes on. Earlier content is replaced.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

LQXPath ToLQXPath(const std::filesystem::path& path) {
    return LQXPath(ToWide(path.string()));
}

// Lowers the size limit for files this process writes, so that writes past
// it fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal must be ignored before the limit drops: by default SIGXFSZ ends the process,
        // while an ignored one lets the write fail with an error that the client can report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit goes back first, while the signal is still ignored, so no write can meet the
        // low limit with the old handler in place.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The servers and the certificate are static and shared by the tests, while the body folder
// belongs to one test. The shared request counter therefore has no fixed starting value, and tests
// compare two readings of it.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loopback only: no proxy from the environment may take the requests.
        setenv("no_proxy", "*", 1);
        // Both spellings are set because libcurl accepts either, and the last argument replaces a
        // value the environment already has.
        setenv("NO_PROXY", "*", 1);
        s_certFolder = std::make_unique<qxtesting::TemporaryFolder>();
        s_http = std::make_unique<QXTestHttpServer>();
        s_https = std::make_unique<QXTestHttpServer>();
        // The order matters: the certificate must exist before the TLS server starts with it. The
        // outcome is kept in a flag for SetUp to assert on, so a failed start stops each test with
        // a clear message.
        s_serversUp = qxtesting::MakeTestCertificate(s_certFolder->Path(), s_cert) && s_http->Start() &&
                      s_https->Start(&s_cert);
    }
    static void TearDownTestSuite() {
        // The servers go before the folder that holds the certificate files.
        s_http.reset();
        s_https.reset();
        s_certFolder.reset();
    }

    void SetUp() override { ASSERT_TRUE(s_serversUp) << "the loopback test servers did not start"; }

    // A client that keeps its bodies in this test's folder, trusts the test
    // certificate and gives up on a silent server within seconds.
    std::shared_ptr<QXcURLHttpClient> NewClient() {
        auto client = std::make_shared<QXcURLHttpClient>();
        client->SetTemporaryFolder(ToLQXPath(m_folder.Path()));
        EXPECT_EQ(client->SetCAFile(ToLQXPath(s_cert.certificate)), QXResult::Ok);
        // The values are the connect timeout, the low-speed rate in bytes per second and the time
        // below that rate: 5 s to connect, then the end after 10 s under 1 byte per second. The
        // overall deadline is not named and keeps its default.
        EXPECT_EQ(client->SetTimeouts({std::chrono::seconds(5), 1, std::chrono::seconds(10)}), QXResult::Ok);
        return client;
    }

    // How many requests the plain server had before this question.
    int RequestCount() {
        // The question is a request too and raises the next answer by one: if this call returns 7,
        // a call right after it returns 8. It needs its own client, as the client under test has
        // only one request to give. A failed question returns -1.
        auto client = NewClient();
        std::vector<std::uint8_t> body;
        if (!client->Get(s_http->WideUrl("/count")) || !client->ReadResponseBody(body))
            return -1;
        return std::stoi(std::string(body.begin(), body.end()));
    }

    std::size_t BodyFileCount() const {
        std::error_code ec;
        // A missing folder sets the error code and counts as no files, so a test that never stored
        // a body gets 0 and not an exception.
        auto it = std::filesystem::directory_iterator(m_folder.Path() / "Stream", ec);
        return ec ? 0 : static_cast<std::size_t>(std::distance(it, std::filesystem::directory_iterator()));
    }

    static std::unique_ptr<qxtesting::TemporaryFolder> s_certFolder;
    static qxtesting::TestCertificate s_cert;
    static std::unique_ptr<QXTestHttpServer> s_http;
    static std::unique_ptr<QXTestHttpServer> s_https;
    static bool s_serversUp;
    // GoogleTest builds one fixture object per test, so this folder is new each time and body
    // files of other tests do not enter the count.
    qxtesting::TemporaryFolder m_folder;
};

std::unique_ptr<qxtesting::TemporaryFolder> HttpClientTest::s_certFolder;
qxtesting::TestCertificate HttpClientTest::s_cert;
std::unique_ptr<QXTestHttpServer> HttpClientTest::s_http;
std::unique_ptr<QXTestHttpServer> HttpClientTest::s_https;
bool HttpClientTest::s_serversUp = false;

TEST_F(HttpClientTest, GetStoresTheWholeBodyOverHttpAndHttps) {
    for (QXTestHttpServer* server : {s_http.get(), s_https.get()}) {
        SCOPED_TRACE(server->Url(""));
        // Declared outside the block so that the path outlives the client and can be checked after
        // the client is destroyed.
        std::filesystem::path bodyPath;
        {
            auto client = NewClient();
            // 300000 bytes are more than two receive buffers of 131072, so the body comes in
            // several writes and the test covers their joining as well.
            ASSERT_TRUE(client->Get(server->WideUrl("/bytes?n=300000")));
            std::int32_t code = 0;
            EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
            EXPECT_EQ(code, 200);
            std::vector<std::uint8_t> body;
            ASSERT_TRUE(client->ReadResponseBody(body));
            EXPECT_EQ(body, Pattern(300000));

            LQXPath path;
            ASSERT_TRUE(client->GetResponseBodyPath(path));
            bodyPath = path.GetPath();
            // BodyFileCount depends on this subfolder name. If bodies were stored elsewhere, its
            // checks for zero files would pass without proving anything.
            EXPECT_EQ(bodyPath.parent_path(), m_folder.Path() / "Stream");
            EXPECT_TRUE(std::filesystem::exists(bodyPath));
        }
        // The body file goes with the client.
        EXPECT_FALSE(std::filesystem::exists(bodyPath));
    }
}

// Success means status 200, or any status from 300 to 399 when redirects are not followed. Other
// 2xx answers count as failures: 204 and 206 return false.
TEST_F(HttpClientTest, SuccessDependsOnStatusAndFollowLocation) {
    struct Case {
        const char* path;
        bool follow;
        bool ok;
        int code;
    };
    // The 302 to /status/404 shows the rule both ways: unfollowed, the request stops at 302, which
    // lies in the accepted range; followed, it ends at 404 and fails. Status 304 stays 304 either
    // way but passes only with following off.
    const Case cases[] = {
        {"/status/200", true, true, 200},
        {"/status/204", true, false, 204},
        {"/partial", true, false, 206},
        {"/status/404", true, false, 404},
        {"/status/500", true, false, 500},
        {"/redirect?to=/status/200", true, true, 200},
        {"/redirect?to=/status/200", false, true, 301},
        {"/redirect?code=302&to=/status/404", false, true, 302},
        {"/redirect?code=302&to=/status/404", true, false, 404},
        {"/status/304", false, true, 304},
        {"/status/304", true, false, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.follow ? " following" : " not following"));
        auto client = NewClient();
        EXPECT_EQ(client->SetFollowLocation(c.follow), QXResult::Ok);
        EXPECT_EQ(client->Get(s_http->WideUrl(c.path)), c.ok);
        std::int32_t code = 0;
        EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
        // The code is the server's even where Get returned false, because the transfer itself was
        // complete.
        EXPECT_EQ(code, c.code);
    }
}

// A false result from Get has two meanings. A complete transfer with an unwanted status keeps its
// code, headers and body, as here; a broken transfer drops the body and resets the code to -1.
TEST_F(HttpClientTest, FailedStatusKeepsTheAnswerForInspection) {
    auto client = NewClient();
    EXPECT_FALSE(client->Get(s_http->WideUrl("/status/404")));
    EXPECT_EQ(BodyText(*client), "status 404");
    std::shared_ptr<QXHttpHeaderMap> headers;
    ASSERT_EQ(client->GetResponseHeaders(headers), QXResult::Ok);
    // Ten is the length of "status 404", so the header and the stored body agree.
    EXPECT_EQ(headers->at("Content-Length"), "10");
}

TEST_F(HttpClientTest, FollowedRedirectReportsTheLastResponsesHeaders) {
    auto client = NewClient();
    ASSERT_TRUE(client->Get(s_http->WideUrl("/redirect?to=/raw-headers")));
    std::shared_ptr<QXHttpHeaderMap> headers;
    ASSERT_EQ(client->GetResponseHeaders(headers), QXResult::Ok);
    // Location came with the redirect answer. Its absence shows that the map holds the final
    // response alone, although the header sink collected both.
    EXPECT_EQ(headers->count("Location"), 0u);
    EXPECT_EQ(headers->at("Set-Cookie"), "first=1");
    EXPECT_EQ(BodyText(*client), "raw");

    // The raw text still holds both responses.
    std::shared_ptr<std::stringstream> text;
    EXPECT_EQ(client->GetResponseHeaderStream(text), QXResult::Ok);
    ASSERT_TRUE(text);
    EXPECT_NE(text->str().find("Location: /raw-headers"), std::string::npos);
}

TEST_F(HttpClientTest, HeadersAreFoundWhateverTheirCase) {
    auto client = NewClient();
    ASSERT_TRUE(client->Get(s_http->WideUrl("/raw-headers")));
    std::shared_ptr<QXHttpHeaderMap> headers;
    ASSERT_EQ(client->GetResponseHeaders(headers), QXResult::Ok);
    EXPECT_EQ(headers->at("Content-Type"), "text/plain"); // sent as content-type
    // Lookup ignores case, but the stored key keeps the server's spelling. Code that compares or
    // prints keys itself must allow for that.
    EXPECT_EQ(headers->find("Content-Type")->first, "content-type");
    EXPECT_EQ(headers->at("set-cookie"), "first=1");
    EXPECT_EQ(headers->at("X-Tight"), "value");
    EXPECT_EQ(headers->at("X-Spaced"), "padded value");
    // Parsed once: a second call hands out the same map.
    std::shared_ptr<QXHttpHeaderMap> again;
    EXPECT_EQ(client->GetResponseHeaders(again), QXResult::Ok);
    // The comparison is of pointers: callers share one map, so a change made through one of them
    // shows in the others.
    EXPECT_EQ(again, headers);
}

TEST_F(HttpClientTest, HeadSendsNoBody) {
    auto client = NewClient();
    ASSERT_TRUE(client->Head(s_http->WideUrl("/bytes?n=5000")));
    std::shared_ptr<QXHttpHeaderMap> headers;
    ASSERT_EQ(client->GetResponseHeaders(headers), QXResult::Ok);
    // The header tells the size a GET would bring, while the body stays empty.
    EXPECT_EQ(headers->at("Content-Length"), "5000");
    // The vector starts with one byte so that the check for emptiness proves the read replaced the
    // old content. The read succeeds because a HEAD request opens a body file too and just writes
    // nothing to it.
    std::vector<std::uint8_t> body{1};
    ASSERT_TRUE(client->ReadResponseBody(body));
    EXPECT_TRUE(body.empty());
}

TEST_F(HttpClientTest, PostSendsTheBodyBytes) {
    // A zero byte, a line break and 0xff would be cut or altered if the body were handled as text.
    // The client passes the size explicitly, so the zero does not end the body.
    std::vector<std::uint8_t> small{'a', 0, 'b', '\r', '\n', 0xff};
    std::vector<std::uint8_t> large = Pattern(3 * 1024 * 1024); // sent after "100 Continue"
    for (const auto* bytes : {&small, &large}) {
        SCOPED_TRACE(bytes->size());
        auto client = NewClient();
        ASSERT_TRUE(client->Post(s_https->WideUrl("/echo"), bytes->data(),
                                 static_cast<std::uint32_t>(bytes->size())));
        std::vector<std::uint8_t> echoed;
        ASSERT_TRUE(client->ReadResponseBody(echoed));
        EXPECT_EQ(echoed, *bytes);
    }
    auto client = NewClient();
    // A null body is accepted only with size zero. The client then hands libcurl a pointer to a
    // static byte, since a null pointer would make libcurl ask a read callback for the data.
    ASSERT_TRUE(client->Post(s_http->WideUrl("/echo"), nullptr, 0));
    EXPECT_EQ(BodyText(*client), "");
}

TEST_F(HttpClientTest, RequestHeadersAreSentInUtf8AndCannotForgeLines) {
    auto client = NewClient();
    EXPECT_EQ(client->AddRequestHeader(L"X-Name", L"v\u00e4lue"), QXResult::Ok);
    // Joined as it stands, this value would put X-Injected on a line of its own. The refusal comes
    // before anything is stored, so the client stays usable and the other headers are still sent.
    EXPECT_EQ(client->AddRequestHeader(L"X-Evil", L"a\r\nX-Injected: 1"), QXResult::InvalidArgument);
    EXPECT_EQ(client->AddRequestHeader(L"X-Bad\n", L"a"), QXResult::InvalidArgument);
    EXPECT_EQ(client->AddRequestHeader(L"Authorization", L"Bearer t0ken"), QXResult::Ok);
    ASSERT_TRUE(client->Get(s_http->WideUrl("/headers")));
    std::string echoed = BodyText(*client);
    // U+00E4 goes out as the two UTF-8 bytes c3 a4.
    EXPECT_NE(echoed.find("X-Name: v\xc3\xa4lue\n"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("Authorization: Bearer t0ken\n"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find("Injected"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find("X-Evil"), std::string::npos) << echoed;
}

TEST_F(HttpClientTest, ClientServesOneRequestOnly) {
    auto client = NewClient();
    ASSERT_TRUE(client->Get(s_http->WideUrl("/count")));
    std::string first = BodyText(*client);
    EXPECT_FALSE(client->Get(s_http->WideUrl("/count")));
    EXPECT_FALSE(client->Head(s_http->WideUrl("/count")));
    // The refused calls return before they touch any state, so the first answer is still readable.
    EXPECT_EQ(BodyText(*client), first);

    auto probe = NewClient();
    ASSERT_TRUE(probe->Get(s_http->WideUrl("/count")));
    // If the first answer was 7, the probe must read 8. A refused call that had reached the server
    // would make it 9 or more.
    EXPECT_EQ(std::stoi(BodyText(*probe)), std::stoi(first) + 1) << "the second request reached the server";
}

TEST_F(HttpClientTest, NothingBeforeARequest) {
    auto client = NewClient();
    std::int32_t code = 0;
    EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
    EXPECT_EQ(code, -1);
    std::shared_ptr<std::stringstream> text;
    // The getter reports Ok even with nothing to hand out, so callers must test the pointer.
    // GetResponseHeaders differs and returns False.
    EXPECT_EQ(client->GetResponseHeaderStream(text), QXResult::Ok);
    EXPECT_FALSE(text);
    std::shared_ptr<QXHttpHeaderMap> headers;
    EXPECT_EQ(client->GetResponseHeaders(headers), QXResult::False);
    std::shared_ptr<std::istream> body;
    EXPECT_FALSE(client->OpenResponseBody(body));
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(client->ReadResponseBody(bytes));
    EXPECT_EQ(client->SaveResponseBody(ToLQXPath(m_folder.Path() / "out")), QXResult::False);
    // The path starts out filled so that the last check proves a failed call clears it.
    LQXPath path(L"/x");
    EXPECT_FALSE(client->GetResponseBodyPath(path));
    EXPECT_TRUE(path.GetPath().empty());
}

TEST_F(HttpClientTest, BodyStreamOpensOnceAndClosesWithTheClient) {
    auto client = NewClient();
    ASSERT_TRUE(client->Get(s_http->WideUrl("/bytes?n=1000")));
    std::shared_ptr<std::istream> stream;
    ASSERT_TRUE(client->OpenResponseBody(stream));
    std::vector<char> read(1000);
    stream->read(read.data(), 1000);
    EXPECT_EQ(stream->gcount(), 1000);
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.end()), Pattern(1000));
    std::shared_ptr<std::istream> second;
    // The body can be opened as a stream once only; a second call fails even though the first
    // stream has been read to its last byte.
    EXPECT_FALSE(client->OpenResponseBody(second));
    EXPECT_EQ(BodyFileCount(), 1u);
    // The client goes while the test still holds the stream. The shared pointer keeps the stream
    // object alive but not the file behind it.
    client.reset();
    EXPECT_EQ(BodyFileCount(), 0u);
    // The cast is needed for is_open, which std::istream does not have. A holder that outlives the
    // client gets a closed stream, not a dangling one.
    auto* file = dynamic_cast<std::ifstream*>(stream.get());
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->is_open());
}

TEST_F(HttpClientTest, HttpsNeedsATrustedCertificate) {
    // Built by hand because NewClient would set the test certificate as trusted. Without SetCAFile
    // the system's bundle decides, and the test certificate is not in it.
    auto client = std::make_shared<QXcURLHttpClient>();
    client->SetTemporaryFolder(ToLQXPath(m_folder.Path()));
    EXPECT_EQ(client->SetTimeouts({std::chrono::seconds(5), 1, std::chrono::seconds(10)}), QXResult::Ok);
    EXPECT_FALSE(client->Get(s_https->WideUrl("/status/200")));
    std::int32_t code = 0;
    EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
    EXPECT_EQ(code, -1);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsFromOutside) {
    WriteFile(m_folder.Path() / "secret.txt", "secret");
    std::string fileURL = "file://" + (m_folder.Path() / "secret.txt").string();
    // The FTP URL names the port of the running HTTP server, so an attempt would find a listener
    // and wait there instead of failing at once.
    std::string ftpURL = "ftp://127.0.0.1:" + std::to_string(s_http->Port()) + "/x";
    // The first four are refused by the scheme of the URL itself, the last two only after a valid
    // HTTP answer redirects to them. The client sets the allowed protocols separately for these
    // two ways in. The upper-case scheme checks that spelling makes no difference.
    const std::string urls[] = {
        fileURL,
        "FILE://" + (m_folder.Path() / "secret.txt").string(),
        ftpURL,
        "gopher://127.0.0.1:" + std::to_string(s_http->Port()) + "/x",
        s_http->Url("/redirect?to=") + fileURL,
        s_http->Url("/redirect?to=") + ftpURL,
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        auto client = NewClient();
        auto start = Clock::now();
        EXPECT_FALSE(client->Get(ToWide(url)));
        // Four seconds lie below both the 5 s connect limit and the 10 s low-speed limit of
        // NewClient, so a client that waited on the port would go over.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << "the refused URL was tried";
        EXPECT_EQ(BodyText(*client).find("secret"), std::string::npos);
    }
}

TEST_F(HttpClientTest, LocalFileIsCopiedOnlyWhenTheProgramAsksForIt) {
    // The s suffix keeps the text after the embedded zero; a plain literal would be cut there and
    // the test would miss a copy that stops at it.
    std::string content = "local\0file"s;
    WriteFile(m_folder.Path() / "a b.jpg", content);
    std::wstring url;
    ToLQXPath(m_folder.Path() / "a b.jpg").GetFileURL(url);

    auto refused = NewClient();
    // File URLs are off by default, so this one goes the ordinary way and libcurl refuses the
    // scheme.
    EXPECT_FALSE(refused->Get(url));

    auto client = NewClient();
    EXPECT_EQ(client->SetLocalFileURLAllowed(true), QXResult::Ok);
    ASSERT_TRUE(client->Get(url));
    EXPECT_EQ(BodyText(*client), content);
    std::int32_t code = 0;
    EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
    // No HTTP exchange took place, so the code stays -1 although Get succeeded. For local files
    // only the return value tells success.
    EXPECT_EQ(code, -1);

    auto byPath = NewClient();
    // The call by path needs no permission flag: the flag governs file URLs given to Get, not
    // files the program names directly.
    ASSERT_TRUE(byPath->GetLocalFile(ToLQXPath(m_folder.Path() / "a b.jpg")));
    EXPECT_EQ(BodyText(*byPath), content);

    auto missing = NewClient();
    EXPECT_EQ(missing->SetLocalFileURLAllowed(true), QXResult::Ok);
    EXPECT_FALSE(missing->Get(ToWide("file://" + (m_folder.Path() / "none.jpg").string())));
    auto folder = NewClient();
    EXPECT_FALSE(folder->GetLocalFile(ToLQXPath(m_folder.Path())));
}

TEST_F(HttpClientTest, StalledServerEndsByLowSpeedLimit) {
    auto client = NewClient();
    EXPECT_EQ(client->SetTimeouts({std::chrono::seconds(5), 1, std::chrono::seconds(2)}), QXResult::Ok);
    auto start = Clock::now();
    EXPECT_FALSE(client->Get(s_http->WideUrl("/stall?sent=0")));
    auto elapsed = Clock::now() - start;
    // The lower bound shows that the 2 s rule ended the request and not an early refusal; the
    // upper one leaves room for a busy machine.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    std::int32_t code = 0;
    EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
    EXPECT_EQ(code, -1);
}

// The download of a worker thread object, wired to its stop request.
class DownloadThread final : public QXThread {
public:
    // The thread is never started. The test uses only its stop request, so both overrides merely
    // complete the class.
    QXResult Run(void*, std::uintptr_t&) override { return QXResult::Ok; }
    QXResult OnRunEnd(std::uintptr_t) override { return QXResult::Ok; }
};

// Wired through the client's own predicate, or through an abort scope of
// the thread that makes the request (code far below the worker's body).
TEST_F(HttpClientTest, StalledServerEndsWhenTheWorkerIsToldToStop) {
    for (bool throughScope : {false, true})
        for (QXTestHttpServer* server : {s_http.get(), s_https.get()}) {
            SCOPED_TRACE(server->Url(throughScope ? "  (abort scope)" : "  (predicate)"));
            auto worker = std::make_shared<DownloadThread>();
            auto client = NewClient();
            EXPECT_EQ(client->SetTimeouts({}), QXResult::Ok); // the long defaults: only the stop can end it
            // The scope acts on the thread that creates it and must live through Get, hence the
            // optional in the loop body: it ends with each round and does not reach into the next.
            std::optional<QXAbortScope> scope;
            if (throughScope)
                scope.emplace([worker] { return worker->IsStopRequested(); });
            else
                EXPECT_EQ(client->SetAbortPredicate([worker] { return worker->IsStopRequested(); }),
                          QXResult::Ok);
            // Written by the stopper thread and read by this one. The time is taken before Stop,
            // so the measured delay includes the stop request itself.
            std::atomic<std::int64_t> stoppedAt{0};
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                stoppedAt = Clock::now().time_since_epoch().count();
                EXPECT_EQ(worker->Stop(), QXResult::Ok);
            });
            // The transfer loop asks about the stop before each round and waits at most 100 ms in
            // between, so the request should end soon after the stop at 500 ms.
            EXPECT_FALSE(client->Get(server->WideUrl("/stall?sent=10")));
            auto ended = Clock::now();
            stopper.join();
            // Far sooner than the long defaults would end it, however busy the machine.
            EXPECT_LT(ended - Clock::time_point(Clock::duration(stoppedAt.load())), std::chrono::seconds(10));
            std::int32_t code = 0;
            EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
            EXPECT_EQ(code, -1);
        }
}

// A listening socket whose accept queue is full: the kernel drops further
// connection attempts, so they neither succeed nor fail.
class UnansweredPort {
public:
    UnansweredPort() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        // Nothing ever accepts from this listener, so connections that enter its queue stay there
        // and keep it full.
        listen(m_listener, 0);
        // Port 0 in the bind let the kernel choose a free port. This call reads it back into the
        // same structure, which the connects below then use.
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, because a connect that finds the queue full would otherwise hang the
            // constructor.
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&address), length);
            m_fillers.push_back(fd);
        }
    }
    ~UnansweredPort() {
        for (int fd : m_fillers)
            close(fd);
        close(m_listener);
    }
    int Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

TEST_F(HttpClientTest, ConnectionThatIsNotAnsweredEndsByConnectTimeout) {
    UnansweredPort port;
    auto client = NewClient();
    // The low-speed time of 30 s is longer than the 20 s upper bound below, so only the 700 ms
    // connect timeout can end the request in time.
    EXPECT_EQ(client->SetTimeouts({std::chrono::milliseconds(700), 1, std::chrono::seconds(30)}),
              QXResult::Ok);
    auto start = Clock::now();
    EXPECT_FALSE(client->Get(ToWide("http://127.0.0.1:" + std::to_string(port.Port()) + "/")));
    auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(600));
    EXPECT_LT(elapsed, std::chrono::seconds(20));
}

// What a failed transfer leaves: response code -1 and no body at all.
void ExpectNoAnswer(QXcURLHttpClient& client, std::size_t bodyFiles) {
    std::int32_t code = 0;
    EXPECT_EQ(client.GetResponseCode(code), QXResult::Ok);
    EXPECT_EQ(code, -1);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(client.ReadResponseBody(bytes));
    std::shared_ptr<std::istream> stream;
    EXPECT_FALSE(client.OpenResponseBody(stream));
    LQXPath path;
    EXPECT_FALSE(client.GetResponseBodyPath(path));
    // The caller counts the files after the request but while the client still exists, so zero
    // means the failure itself removed the file, not the destructor.
    EXPECT_EQ(bodyFiles, 0u) << "the partial body file is gone";
}

TEST_F(HttpClientTest, BodyCutShortFails) {
    auto client = NewClient();
    // libcurl reports a body that ends before its announced length as an error, so a status that
    // did arrive is not kept.
    EXPECT_FALSE(client->Get(s_http->WideUrl("/truncated")));
    ExpectNoAnswer(*client, BodyFileCount());
}

// The body limit counts the bytes as they are stored: an announced length,
// an answer without end and a small compressed answer that grows when
// decoded all end the request.
TEST_F(HttpClientTest, BodiesPastTheLimitFailAndLeaveNothing) {
    constexpr std::uint64_t kLimit = 1u << 20;
    struct Case {
        std::string path;
        bool ok;
    };
    // A body of exactly 1048576 bytes passes, since only a block that would go past the limit is
    // refused. One byte more fails on the announced length, before the body. The endless answer
    // and the one decoded in transfer are stopped by the count of bytes as they are written.
    const Case cases[] = {
        {"/bytes?n=" + std::to_string(kLimit), true},
        {"/bytes?n=" + std::to_string(kLimit + 1), false},
        {"/endless", false},
        {"/gzip?n=" + std::to_string(64 * kLimit) + "&as=transfer", false},
        {"/gzip?n=" + std::to_string(64 * kLimit) + "&as=content", true}, // not decoded: stored as sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto client = NewClient();
        ASSERT_EQ(client->SetMaxBodySize(kLimit), QXResult::Ok);
        EXPECT_EQ(client->Get(s_http->WideUrl(c.path)), c.ok);
        if (c.ok) {
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(client->ReadResponseBody(bytes));
            // At most, not exactly: one accepted case fills the limit, the other stores a
            // compressed body that is far smaller.
            EXPECT_LE(bytes.size(), kLimit);
        } else {
            ExpectNoAnswer(*client, BodyFileCount());
        }
    }
    // The same limit for a local file taken as the body.
    WriteFile(m_folder.Path() / "big.bin", std::string(kLimit + 1, 'b'));
    auto local = NewClient();
    ASSERT_EQ(local->SetMaxBodySize(kLimit), QXResult::Ok);
    EXPECT_FALSE(local->GetLocalFile(ToLQXPath(m_folder.Path() / "big.bin")));
    // Without a limit the compressed answer comes whole.
    auto unlimited = NewClient();
    // Zero means no limit, both for the announced length and for the count of stored bytes.
    ASSERT_EQ(unlimited->SetMaxBodySize(0), QXResult::Ok);
    EXPECT_TRUE(unlimited->Get(s_http->WideUrl("/gzip?n=" + std::to_string(4 * kLimit) + "&as=transfer")));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(unlimited->ReadResponseBody(bytes));
    EXPECT_EQ(bytes.size(), 4 * kLimit); // decoded
}

// A server that sends a byte every half second never stalls outright: the
// overall deadline or a low-speed rule above its pace ends it, and the
// defaults have both.
TEST_F(HttpClientTest, ADripEndsByTheDeadlineOrTheLowSpeedRule) {
    const QXHttpTimeouts defaults;
    // One byte every half second is 2 bytes per second, so the default rate must lie above 2 for
    // the rule to catch such a server.
    EXPECT_GT(defaults.lowSpeedBytesPerSecond, 2);
    EXPECT_GT(defaults.lowSpeedTime.count(), 0);
    EXPECT_GT(defaults.total.count(), 0);
    // In the first case the drip's 2 bytes per second beat the required 1, so only the 2 s
    // deadline can end it. In the second the deadline is 0, which means none, and the drip stays
    // under 100 bytes per second for 2 s.
    const QXHttpTimeouts cases[] = {
        {std::chrono::seconds(5), 1, std::chrono::seconds(600), std::chrono::seconds(2)},
        {std::chrono::seconds(5), 100, std::chrono::seconds(2), std::chrono::milliseconds(0)},
    };
    for (const QXHttpTimeouts& timeouts : cases) {
        SCOPED_TRACE(timeouts.total.count());
        auto client = NewClient();
        ASSERT_EQ(client->SetTimeouts(timeouts), QXResult::Ok);
        auto start = Clock::now();
        EXPECT_FALSE(client->Get(s_http->WideUrl("/drip?every=0.5")));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(120)); // the drip would go on for 300 s
        ExpectNoAnswer(*client, BodyFileCount());
    }
}

TEST_F(HttpClientTest, BodyThatCannotBeStoredFails) {
    // One body fails while it streams in, the other only when the last
    // buffered bytes are flushed.
    for (int size : {4 * 1024 * 1024, 100 * 1024}) {
        SCOPED_TRACE(size);
        auto client = NewClient();
        // Set after the client exists and declared after it, so the normal limit is back before
        // the client is destroyed.
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(client->Get(s_http->WideUrl("/bytes?n=" + std::to_string(size))));
        std::int32_t code = 0;
        EXPECT_EQ(client->GetResponseCode(code), QXResult::Ok);
        // In the 100 KiB case the transfer itself ends well. Only the failed close of the body
        // file turns the result into a failure and the code into -1.
        EXPECT_EQ(code, -1);
    }
}

TEST_F(HttpClientTest, SaveResponseBodyReplacesTheFileOnlyWithACompleteCopy) {
    auto destination = m_folder.Path() / "saved.bin";
    WriteFile(destination, "old");

    auto client = NewClient();
    ASSERT_TRUE(client->Get(s_http->WideUrl("/bytes?n=200000")));
    {
        // The limit covers only this save. The copy of 200000 bytes breaks at 65536, before the
        // rename, so the old file is never touched.
        FileSizeLimit limit(64 * 1024);
        EXPECT_EQ(client->SaveResponseBody(ToLQXPath(destination)), QXResult::False);
    }
    EXPECT_EQ(FileText(destination), "old");
    // Besides the destination only the body folder may remain: the partial copy was made beside
    // the destination and must be removed when the copy fails.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        EXPECT_TRUE(entry.path() == destination || entry.path().filename() == "Stream") << entry.path();

    // The failed save did not use up the body. Saving copies it, so the same client can save
    // again.
    EXPECT_EQ(client->SaveResponseBody(ToLQXPath(destination)), QXResult::Ok);
    std::string saved = FileText(destination);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin(), saved.end()), Pattern(200000));
    // Missing parent folders are not created; the save simply fails.
    EXPECT_EQ(client->SaveResponseBody(ToLQXPath(m_folder.Path() / "missing" / "x")), QXResult::False);
}

} // namespace

// A client kept to public addresses reaches no service of this machine:
// not by its address, nor by a name that resolves to it. The check is made
// on the address each connection goes to, so the redirects of a request
// meet it as well.
TEST_F(HttpClientTest, PublicAddressesOnlyReachNoLoopbackService) {
    // The last colon of the base URL stands before the port; the first one belongs to the scheme.
    const std::string port = s_http->Url("").substr(s_http->Url("").rfind(':') + 1);
    const std::wstring urls[] = {
        s_http->WideUrl("/status/200"),
        ToWide("http://localhost:" + port + "/status/200"),
        ToWide("http://127.1:" + port + "/status/200"),
        ToWide("http://[::ffff:127.0.0.1]:" + port + "/status/200"),
        s_http->WideUrl("/redirect?to=/status/200"),
    };
    for (const std::wstring& url : urls) {
        SCOPED_TRACE(ToUTF8(url));
        const int before = RequestCount();
        ASSERT_GE(before, 0);
        auto refused = NewClient();
        ASSERT_EQ(refused->SetPublicAddressesOnly(true), QXResult::Ok);
        EXPECT_FALSE(refused->Get(url));
        std::int32_t code = 0;
        EXPECT_EQ(refused->GetResponseCode(code), QXResult::Ok);
        EXPECT_EQ(code, -1);
        // If the first reading was 4, this one must be 5, since the first question counts as well.
        // A request that slipped through would make it 6.
        EXPECT_EQ(RequestCount(), before + 1) << "only the count itself arrived";
    }
    // Without the rule the same addresses answer.
    auto allowed = NewClient();
    // The localhost name answers without the rule, so its refusal above came from the address
    // check and not from a failed name lookup.
    EXPECT_TRUE(allowed->Get(urls[1]));
}
