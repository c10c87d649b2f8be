#pragma once

// For the sign-in tests: the loopback provider (oauth_fake_provider.py over
// HTTPS with a test certificate) and the plain-HTTP redirect host, both
// writing every request they get to one log; and a registry with real
// preferences pointing the sign-in hosts at them.

#include "app/photosite/IQXOAuthServices.h"
#include "app/photosite/testing/QXOAuthFakes.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/testing/TemporaryFolder.h"
#include "framework/core/win/testing/QXTestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oauthtest {

// One request as the provider logged it.
struct LoggedRequest {
    std::string server; // "tls" or "plain"
    std::string method;
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// The interpreter with python3-oauthlib (the system's).
std::string SystemPython();

class QXOAuthTestProvider {
public:
    // Both servers; false when one did not come up.
    bool Start(const std::filesystem::path& folder);
    // "127.0.0.1:<port>" of the provider and of the redirect host.
    std::wstring Host() const;
    std::wstring RedirectHost() const;
    int Port() const { return m_provider.Port(); }
    const qxtesting::TestCertificate& Certificate() const { return m_certificate; }
    std::vector<LoggedRequest> Requests() const;
    // GET of a path of the provider with curl's own client (not the program's).
    bool Control(const std::string& pathAndQuery);

private:
    qxtesting::TestCertificate m_certificate;
    qxtesting::QXTestHttpServer m_provider;
    qxtesting::QXTestHttpServer m_redirect;
    std::filesystem::path m_log;
};

// A loopback address that a sign-in host can be pointed at before the host
// is there: first it refuses every connection (a bound port nobody listens
// on), then, after Listen, it takes connections and never answers, and
// after ForwardTo it passes every connection, those waiting included, on
// to another loopback port, as if the host had come up at that address.
class LoopbackGate {
public:
    LoopbackGate() = default;
    ~LoopbackGate();
    LoopbackGate(const LoopbackGate&) = delete;
    LoopbackGate& operator=(const LoopbackGate&) = delete;

    // Takes a free port that refuses connections; false when none could be had.
    bool Open();
    // From now on connections are made, and nothing is ever read or answered.
    bool Listen();
    // From now on connections reach 127.0.0.1:`port`, both ways (nothing
    // when the gate could not listen).
    void ForwardTo(int port);
    // From now on each connection is taken, the client's first bytes (a TLS
    // hello) are read, and then the connection is reset, as a host that
    // breaks off the handshake.
    void ResetAfterHello();
    // The connections made to the gate since it listens and not yet passed
    // on or reset: each ask of a host that never answers adds one.
    std::size_t WaitingConnections() const;
    // "127.0.0.1:<port>".
    std::wstring Host() const;

private:
    void Serve(int port);

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_pumps;
};

// Writes one preference (key, value).
using PreferenceWriter = std::function<void(const std::wstring&, const std::wstring&)>;
// The credentials that the provider expects, for the eight sign-in sites.
void WriteProviderCredentials(const PreferenceWriter& write);
// Points every sign-in host at the started provider, and the redirect host
// at its plain server.
void PointSignInHostsAt(const QXOAuthTestProvider& provider, const PreferenceWriter& write);

// The registry of the sign-in tests: directory, application, event and
// real preference services over the source tree's resources, the two OAuth
// services with the eight descriptors and credentials as the provider
// expects them. StartProvider adds the provider, an HTTP client factory
// trusting its certificate, and points every sign-in host at it (the
// redirect host at the plain server).
class OAuthRegistry {
public:
    void Start();
    void StartProvider();
    // Terminates every service.
    void Stop();
    void SetPreference(const std::wstring& key, const std::wstring& value);

    qxtesting::TemporaryFolder folder{"qxoauth"};
    QXOAuthTestProvider provider;
    std::shared_ptr<IQXOAuth10Service> oauth10;
    std::shared_ptr<IQXOAuth20Service> oauth20;
    std::shared_ptr<IQXPreferenceService> preferences;
};

// A test with that registry.
class OAuthEnvironment : public ::testing::Test, protected OAuthRegistry {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }
};

} // namespace oauthtest
