// The public-addresses rule of the HTTP client against this machine's own
// addresses and through a proxy: a loopback server bound to every
// interface, and the test server standing in for a proxy on 127.0.0.1 (a
// plain one, and one that opens tunnels to a loopback TLS server).
#include "framework/core/win/QXcURLHttpClient.h"

#include "framework/core/QXNetworkAddress.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/QXNetworkTesting.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qxtesting::QXTestHttpServer;

using qxtesting::ProxyVariables;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OutsideAddressRuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()) << "the loopback test server did not start"; }

    std::shared_ptr<QXcURLHttpClient> NewClient(bool publicOnly) {
        auto client = std::make_shared<QXcURLHttpClient>();
        client->SetTemporaryFolder(LQXPath(ToWide(m_folder.Path().string())));
        EXPECT_EQ(client->SetTimeouts({std::chrono::seconds(10), 1, std::chrono::seconds(30)}), QXResult::Ok);
        EXPECT_EQ(client->SetPublicAddressesOnly(publicOnly), QXResult::Ok);
        if (!m_certificate.certificate.empty()) {
            EXPECT_EQ(client->SetCAFile(LQXPath(ToWide(m_certificate.certificate.string()))), QXResult::Ok);
        }
        return client;
    }

    // How many requests `server` had before this question, asked directly.
    int RequestCount(const QXTestHttpServer& server) {
        ProxyVariables direct(ProxyVariables::Direct());
        auto client = NewClient(false);
        std::vector<std::uint8_t> body;
        if (!client->Get(server.WideUrl("/count")) || !client->ReadResponseBody(body))
            return -1;
        return std::stoi(std::string(body.begin(), body.end()));
    }

    qxtesting::TemporaryFolder m_folder;
    QXTestHttpServer m_server;
    // Trusted by every client once made.
    qxtesting::TestCertificate m_certificate;
};

// A service bound to every interface answers on this machine's own
// addresses, whatever they are (a public IPv4, a global IPv6, a
// documentation address): the rule refuses them as it refuses loopback.
TEST_F(OutsideAddressRuleTest, ThisMachinesOwnAddressesAreRefused) {
    const std::vector<std::string> hosts = qxtesting::OwnPublicLookingAddresses(true);
    if (hosts.empty())
        GTEST_SKIP() << "this machine has no address outside the refused ranges";
    QXTestHttpServer everywhere;
    everywhere.SetBindAddress("::");
    ASSERT_TRUE(everywhere.Start());
    ProxyVariables direct(ProxyVariables::Direct());
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        const std::wstring url =
            ToWide("http://" + host + ":" + std::to_string(everywhere.Port()) + "/status/200");
        const int before = RequestCount(everywhere);
        ASSERT_GE(before, 0);
        EXPECT_FALSE(NewClient(true)->Get(url));
        EXPECT_EQ(RequestCount(everywhere), before + 1) << "only the count itself arrived";
        // The address does reach the server without the rule.
        EXPECT_TRUE(NewClient(false)->Get(url));
    }
}

// Through a proxy the client connects to the proxy alone, wherever it is
// (here on loopback); the rule judges the host of the URL and of each
// redirect before anything is sent, so the proxy never hears of a refused
// one. The test server stands in for the proxy and answers for any host.
TEST_F(OutsideAddressRuleTest, ThroughAProxyTheURLsOwnHostIsJudgedFirst) {
    const std::string self = "127.0.0.1:" + std::to_string(m_server.Port());
    const std::vector<std::string> own = qxtesting::OwnPublicLookingAddresses(true);
    const std::string ownHost = own.empty() ? "10.0.0.1" : own.front();
    const struct {
        std::string what;
        std::string url;
        bool publicOnly;
        bool fetched;
        int arrived; // requests the proxy saw
    } cases[] = {
        {"a public address", "http://93.184.216.34/status/200", true, true, 1},
        {"a public address with a port", "http://93.184.216.34:8080/status/200", true, true, 1},
        {"loopback", "http://" + self + "/status/200", true, false, 0},
        {"loopback without the rule goes to the proxy", "http://" + self + "/status/200", false, true, 1},
        {"loopback by name", "http://localhost:" + std::to_string(m_server.Port()) + "/status/200", true,
         false, 0},
        {"loopback in another spelling", "http://127.1/status/200", true, false, 0},
        {"IPv6 loopback", "http://[::1]/status/200", true, false, 0},
        {"a local network", "http://192.168.1.1/status/200", true, false, 0},
        {"this machine's own address", "http://" + ownHost + "/status/200", true, false, 0},
        {"a redirect to loopback", "http://93.184.216.34/redirect?code=302&to=http://" + self + "/status/200",
         true, false, 1},
        {"a redirect to loopback by name",
         "http://93.184.216.34/redirect?code=302&to=http://localhost/status/200", true, false, 1},
        {"a redirect to another public address",
         "http://93.184.216.34/redirect?code=302&to=http://93.184.216.35/status/200", true, true, 2},
        {"a redirect on the same host", "http://93.184.216.34/redirect?code=301&to=/status/200", true, true,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = RequestCount(m_server);
        ASSERT_GE(before, 0);
        bool fetched = false;
        {
            ProxyVariables proxy(ProxyVariables::Through(self));
            fetched = NewClient(c.publicOnly)->Get(ToWide(c.url));
        }
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(RequestCount(m_server), before + c.arrived + 1)
            << "the count itself and what the proxy saw";
    }
}

// An https URL through a proxy: the client asks the proxy for a tunnel
// (CONNECT) and speaks TLS with the host through it. The stand-in proxy
// tunnels to the port asked for on loopback, where a TLS server whose
// certificate names the public-looking addresses serves the pictures. The
// host of the URL and of each redirect is judged before a tunnel is asked
// for, so the proxy never opens one to a refused host.
TEST_F(OutsideAddressRuleTest, ThroughAProxyAnHttpsURLsOwnHostIsJudgedBeforeItsTunnel) {
    const std::string folder = std::string(GLIMMERBOX_TESTDATA_DIR) + "/exif/camera";
    ASSERT_TRUE(qxtesting::MakeTestCertificate(m_folder.Path(), m_certificate,
                                               {"IP:93.184.216.34", "IP:93.184.216.35"}));
    QXTestHttpServer photos;
    ASSERT_TRUE(photos.Start(&m_certificate, folder)) << "the loopback TLS server did not start";
    const std::string port = std::to_string(photos.Port());
    const std::string proxy = "127.0.0.1:" + std::to_string(m_server.Port());
    const std::string picture = "/files/Canon_40D.jpg";
    const std::string publicHost = "https://93.184.216.34:" + port;
    const struct {
        std::string what;
        std::string url;
        bool publicOnly;
        bool fetched;
        int tunnels; // CONNECT requests the proxy saw
        int served;  // requests the TLS server saw through them
    } cases[] = {
        {"a public-looking address", publicHost + picture, true, true, 1, 1},
        {"loopback", "https://127.0.0.1:" + port + picture, true, false, 0, 0},
        {"loopback without the rule goes through a tunnel", "https://127.0.0.1:" + port + picture, false,
         true, 1, 1},
        {"loopback by name", "https://localhost:" + port + picture, true, false, 0, 0},
        {"IPv6 loopback", "https://[::1]:" + port + picture, true, false, 0, 0},
        {"a local network", "https://192.168.1.1:" + port + picture, true, false, 0, 0},
        {"a redirect to loopback", publicHost + "/redirect?code=302&to=https://127.0.0.1:" + port + picture,
         true, false, 1, 1},
        {"a redirect to a local network",
         publicHost + "/redirect?code=302&to=https://10.0.0.1:" + port + picture, true, false, 1, 1},
        {"a redirect to another public-looking address",
         publicHost + "/redirect?code=302&to=https://93.184.216.35:" + port + picture, true, true, 2, 2},
    };
    const std::string expected = ReadFile(folder + "/Canon_40D.jpg");
    ASSERT_FALSE(expected.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int tunnelsBefore = RequestCount(m_server);
        const int servedBefore = RequestCount(photos);
        ASSERT_GE(tunnelsBefore, 0);
        ASSERT_GE(servedBefore, 0);
        auto client = NewClient(c.publicOnly);
        bool fetched = false;
        {
            ProxyVariables tunnels(ProxyVariables::TunnelsThrough(proxy));
            fetched = client->Get(ToWide(c.url));
        }
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(RequestCount(m_server), tunnelsBefore + c.tunnels + 1)
            << "the count itself and the tunnels";
        EXPECT_EQ(RequestCount(photos), servedBefore + c.served + 1) << "the count itself and the requests";
        if (!c.fetched)
            continue;
        std::vector<std::uint8_t> body;
        ASSERT_TRUE(client->ReadResponseBody(body));
        EXPECT_TRUE(std::string(body.begin(), body.end()) == expected) << "the picture itself";
        // The headers are the picture's, not the proxy's answer to CONNECT.
        std::shared_ptr<QXHttpHeaderMap> headers;
        ASSERT_EQ(client->GetResponseHeaders(headers), QXResult::Ok);
        EXPECT_EQ((*headers)["Content-Length"], std::to_string(expected.size()));
    }
}

} // namespace
