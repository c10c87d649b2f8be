/*
 * Runs local servers in place of the sign-in hosts and sets up the services that talk to them.
 * QXOAuthTestProvider starts one script twice, with and without a certificate, and reads back
 * their common request log. LoopbackGate is a port that can refuse, stall, forward or reset
 * connections, with one acceptor thread and a pump thread for each forwarded connection.
 * OAuthRegistry ties the services to the servers: Start registers services and credentials,
 * StartProvider then launches the servers and writes their addresses into the preferences, and
 * Stop ends the services.
 */
#include "app/photosite/testing/QXOAuthTestProvider.h"

#include "app/photosite/QXOAuthServices.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/QXUtf.h"
#include "framework/core/QXXMLPreferenceService.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/testing/QXTestDirectoryService.h"
#include "framework/core/win/testing/QXTrustingHttpClientFactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace oauthtest {

namespace {

std::filesystem::path Script() {
    return std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "app/photosite/testing/oauth_fake_provider.py";
}

// Gives one field as UTF-8. The result of the lookup is not checked, so a caller is not told when
// the key is missing.
std::string Text(const QXJSONValue& object, const wchar_t* key) {
    std::wstring value;
    GetJSONString(object, key, value);
    return ToUTF8(value);
}

} // namespace

std::string SystemPython() {
    return "/usr/bin/python3";
}

bool QXOAuthTestProvider::Start(const std::filesystem::path& folder) {
    // Both processes get the same log path, so Requests finds the traffic of both in one list,
    // told apart by the server field.
    m_log = folder / "requests.log";
    if (!qxtesting::MakeTestCertificate(folder, m_certificate))
        return false;
    std::vector<std::string> command{SystemPython(), Script().string(), "--log", m_log.string()};
    m_provider.SetCommand(command);
    m_redirect.SetCommand(command);
    // Only the first server gets the certificate, and Control checks it against the same one. If
    // it does not start, the redirect server is not tried.
    return m_provider.Start(&m_certificate) && m_redirect.Start();
}

std::wstring QXOAuthTestProvider::Host() const {
    return L"127.0.0.1:" + std::to_wstring(m_provider.Port());
}

std::wstring QXOAuthTestProvider::RedirectHost() const {
    return L"127.0.0.1:" + std::to_wstring(m_redirect.Port());
}

// Reads the whole log anew on each call, one JSON object a line. A line that does not parse, such
// as one still being written, is skipped, so a later call can return more than an earlier one.
std::vector<LoggedRequest> QXOAuthTestProvider::Requests() const {
    std::vector<LoggedRequest> requests;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line)) {
        auto document = std::make_shared<QXJSONDocument>();
        if (!ParseJSONUTF8(line.data(), line.size(), document))
            continue;
        // The empty braces keep the place of the headers in the aggregate; the loop below fills
        // them, from string values only.
        LoggedRequest request{Text(*document, L"server"),
                              Text(*document, L"method"),
                              Text(*document, L"path"),
                              Text(*document, L"query"),
                              {},
                              Text(*document, L"body")};
        const QXJSONValue* headers = nullptr;
        if (GetJSONObject(*document, L"headers", headers))
            for (auto it = headers->MemberBegin(); it != headers->MemberEnd(); ++it)
                if (it->value.IsString())
                    request.headers[ToUTF8(it->name.GetString())] = ToUTF8(it->value.GetString());
        requests.push_back(std::move(request));
    }
    return requests;
}

// Sends the request to the first server through curl. The -f option turns an HTTP error status
// into a non-zero exit code, so an error answer gives false just as a failed connection does.
bool QXOAuthTestProvider::Control(const std::string& pathAndQuery) {
    return qxtesting::RunProgram({"curl", "-sf", "--cacert", m_certificate.certificate.string(),
                                  m_provider.Url(pathAndQuery)}) == 0;
}

namespace {

// Copies both ways between two connected sockets until either side ends or
// `stop` is set; closes both.
void Pump(int a, int b, const std::atomic<bool>& stop) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buffer[16384];
    bool open = true;
    while (open && !stop) {
        // Wakes after 100 ms at the latest, so a set stop flag is noticed on a quiet connection
        // too. A timeout and a failed poll both just go round again.
        if (poll(fds, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2 && open; ++i) {
            // Hang-up and error count as readable, so that read reports the end and the loop
            // finishes instead of spinning on them.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                open = false;
                break;
            }
            // write may take only part of the data: if it accepts 10000 of 16384 bytes, the next
            // turn sends the other 6384 from that offset.
            for (ssize_t sent = 0; sent < got && open;) {
                const ssize_t put = write(fds[1 - i].fd, buffer + sent, static_cast<size_t>(got - sent));
                open = put > 0;
                sent += put > 0 ? put : 0;
            }
        }
    }
    close(a);
    close(b);
}

// Gives a connected socket that the caller must close, or -1 with nothing left open.
int ConnectToLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

} // namespace

// The flag comes first so that the loops end. The acceptor is joined before the pumps because it
// appends to m_pumps; after that the list can be walked without the mutex. The socket is closed
// last, since its number could be reused while the acceptor still polls it.
LoopbackGate::~LoopbackGate() {
    m_stop = true;
    if (m_socket >= 0)
        shutdown(m_socket, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& pump : m_pumps)
        pump.join();
    if (m_socket >= 0)
        close(m_socket);
}

bool LoopbackGate::Open() {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return false;
    // The port stays 0, so the kernel picks a free one, and getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Bound and not listening: the kernel refuses every connection to it.
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    return true;
}

// Listening without an acceptor lets the kernel complete connections that nobody answers; they
// queue up, and WaitingConnections counts them. ForwardTo and ResetAfterHello call this again on a
// socket that may already listen, which succeeds as well.
bool LoopbackGate::Listen() {
    return m_socket >= 0 && listen(m_socket, 64) == 0;
}

void LoopbackGate::ForwardTo(int port) {
    // A refusing gate starts listening now; a listening one goes on.
    if (!Listen())
        return;
    // A gate gets one acceptor in its life: the first ForwardTo or ResetAfterHello decides, and a
    // later call changes nothing. Connections that already wait in the queue are served too.
    if (!m_acceptor.joinable())
        m_acceptor = std::thread([this, port] { Serve(port); });
}

void LoopbackGate::ResetAfterHello() {
    // Port 0 selects the resetting branch in Serve.
    if (Listen() && !m_acceptor.joinable())
        m_acceptor = std::thread([this] { Serve(0); });
}

void LoopbackGate::Serve(int port) {
    pollfd listening{m_socket, POLLIN, 0};
    while (!m_stop) {
        if (poll(&listening, 1, 100) <= 0 || !(listening.revents & POLLIN))
            continue;
        const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Handled on the acceptor thread itself, so clients are reset one after another.
        if (port <= 0) {
            // The client's first words (a TLS hello), then a reset: closed
            // with nothing left to linger.
            pollfd hello{client, POLLIN, 0};
            char bytes[4096];
            if (poll(&hello, 1, 10000) > 0)
                (void)read(client, bytes, sizeof bytes);
            // Linger switched on with zero seconds makes close send a reset instead of an orderly
            // end, so the client sees a broken connection.
            linger reset{1, 0};
            (void)setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(client);
            continue;
        }
        const int server = ConnectToLoopback(port);
        if (server < 0) {
            close(client);
            continue;
        }
        // From here the pump owns both sockets and closes them; the lock guards the list of
        // threads.
        std::lock_guard lock(m_mutex);
        m_pumps.emplace_back([this, client, server] { Pump(client, server, m_stop); });
    }
}

std::size_t LoopbackGate::WaitingConnections() const {
    // A listening socket's TCP_INFO gives the length of its accept queue.
    tcp_info info{};
    socklen_t size = sizeof info;
    // A gate that is not open or not listening also gives 0, so 0 alone does not show that the
    // gate is ready.
    if (m_socket < 0 || getsockopt(m_socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        info.tcpi_state != TCP_LISTEN)
        return 0;
    return info.tcpi_unacked;
}

std::wstring LoopbackGate::Host() const {
    return L"127.0.0.1:" + std::to_wstring(m_port);
}

// The names fall into two groups by protocol: consumer key and secret for OAuth 1.0a, client id
// and secret for OAuth 2.0. Flickr, for example, gets glimmerBox.oauth.Flickr.consumerKey and
// glimmerBox.oauth.Flickr.consumerSecret.
void WriteProviderCredentials(const PreferenceWriter& write) {
    for (const wchar_t* site : {L"500px", L"Flickr", L"Tumblr"}) {
        write(std::wstring(L"glimmerBox.oauth.") + site + L".consumerKey", L"ck");
        write(std::wstring(L"glimmerBox.oauth.") + site + L".consumerSecret", L"cs");
    }
    for (const wchar_t* site : {L"Dropbox", L"Facebook", L"Mixi", L"OneDrive", L"Picasa"}) {
        write(std::wstring(L"glimmerBox.oauth.") + site + L".clientId", L"cid");
        write(std::wstring(L"glimmerBox.oauth.") + site + L".clientSecret", L"csecret");
    }
}

// The values contain port numbers, so the provider must have started before. The listed roles
// share the server with the certificate, flickrWeb and flickrApi alike; only redirect goes to the
// plain one.
void PointSignInHostsAt(const QXOAuthTestProvider& provider, const PreferenceWriter& write) {
    for (const wchar_t* role :
         {L"500pxApi",      L"500pxWeb",    L"tumblrWeb",      L"tumblrApi",      L"flickrWeb",
          L"flickrApi",     L"dropboxWeb",  L"dropboxApi",     L"dropboxContent", L"facebookWeb",
          L"facebookGraph", L"mixiWeb",     L"mixiSecure",     L"mixiApi",        L"microsoftLogin",
          L"msnPortal",     L"oneDriveApi", L"googleAccounts", L"googleApis",     L"picasaWeb",
          L"redirectSecure"})
        write(std::wstring(L"glimmerBox.oauth.host.") + role, provider.Host());
    write(L"glimmerBox.oauth.host.redirect", provider.RedirectHost());
}

void OAuthRegistry::Start() {
    auto& manager = GetServiceManager();
    auto directories = std::make_shared<QXTestDirectoryService>(
        std::string(GLIMMERBOX_SOURCE_DIR) + "/resources", folder.String() + "/user");
    // A failed ASSERT leaves this function only, not the test that called it, so the later steps
    // here are skipped while the test goes on.
    ASSERT_EQ(directories->Initialize(), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXDirectoryService>(directories), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXApplicationService>(
                  std::make_shared<QXTestApplicationService>(L"Glimmerbox")),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXEventService>(std::make_shared<QXEventService>()), QXResult::Ok);
    auto service = std::make_shared<QXXMLPreferenceService>();
    ASSERT_EQ(service->Initialize(), QXResult::Ok);
    // Must be set before the credentials are written at the end, since SetPreference goes through
    // this member.
    preferences = service;
    EXPECT_EQ(manager.RegisterService<IQXPreferenceService>(service), QXResult::Ok);
    auto o10 = std::make_shared<QXOAuth10Service>();
    auto o20 = std::make_shared<QXOAuth20Service>();
    EXPECT_EQ(manager.RegisterService<IQXOAuth10Service>(o10), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService<IQXOAuth20Service>(o20), QXResult::Ok);
    oauth10 = o10;
    oauth20 = o20;
    ASSERT_EQ(RegisterOAuthSites(), QXResult::Ok);
    WriteProviderCredentials(
        [this](const std::wstring& key, const std::wstring& value) { SetPreference(key, value); });
}

// Needs Start before it, because the host preferences go through the service created there.
void OAuthRegistry::StartProvider() {
    ASSERT_TRUE(provider.Start(folder.Path())) << "the loopback provider did not start";
    // The certificate is made for this run, so the HTTP clients have to be given it before they
    // can accept the local server.
    EXPECT_EQ(
        GetServiceManager().RegisterService<IQXHttpClientFactoryService>(
            std::make_shared<qxtesting::QXTrustingHttpClientFactory>(provider.Certificate().certificate)),
        QXResult::Ok);
    PointSignInHostsAt(
        provider, [this](const std::wstring& key, const std::wstring& value) { SetPreference(key, value); });
}

// Drops the registry's own pointers before TerminateAll, so that they do not keep a terminated
// service alive. SetPreference cannot be used again until the next Start.
void OAuthRegistry::Stop() {
    oauth10.reset();
    oauth20.reset();
    preferences.reset();
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
}

void OAuthRegistry::SetPreference(const std::wstring& key, const std::wstring& value) {
    ASSERT_EQ(preferences->SetString(key.c_str(), value.c_str()), QXResult::Ok) << ToUTF8(key);
}

} // namespace oauthtest
