#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qxtesting {

// Runs a program (argv[0] looked up in PATH) with standard output and error
// discarded and waits for it. Its exit status; -1 when it did not run.
int RunProgram(const std::vector<std::string>& argv);

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl
// command in `folder`. The certificate is also the CA file to trust.
struct TestCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
};
// `moreNames`: further subject names in openssl's form ("IP:93.184.216.34",
// "DNS:photos.test"), for a server that stands in for other hosts.
bool MakeTestCertificate(const std::filesystem::path& folder, TestCertificate& out,
                         const std::vector<std::string>& moreNames = {});

// The loopback test server (testing/http_test_server.py) as a child process
// listening on 127.0.0.1 on a port of its choosing; killed with the object.
class QXTestHttpServer {
public:
    QXTestHttpServer() = default;
    ~QXTestHttpServer();
    QXTestHttpServer(const QXTestHttpServer&) = delete;
    QXTestHttpServer& operator=(const QXTestHttpServer&) = delete;

    // Another server program instead of testing/http_test_server.py: its
    // command line, to which "--port 0" (and "--cert", "--key") are added.
    // It must print its port on its first line. Set before Start.
    void SetCommand(std::vector<std::string> command) { m_command = std::move(command); }
    // Listens on `address` instead of 127.0.0.1 ("0.0.0.0", "::": every
    // interface). Set before Start.
    void SetBindAddress(std::string address) { m_bind = std::move(address); }

    // Plain HTTP, or HTTPS with `tls`. With `filesFolder` it also serves the
    // files of that folder as /files/<name>. False when the server did not
    // come up within a few seconds.
    bool Start(const TestCertificate* tls = nullptr, const std::string& filesFolder = {});
    void Stop();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https) followed by `path`.
    std::string Url(std::string_view path) const;
    std::wstring WideUrl(std::string_view path) const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_tls = false;
    std::vector<std::string> m_command;
    std::string m_bind;
};

} // namespace qxtesting
