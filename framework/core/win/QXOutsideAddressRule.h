#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;

// What a request kept to public addresses needs while it runs
// (IQXHttpClient::SetPublicAddressesOnly).
//
// Without a proxy every connection goes to the address the URL names, and
// the socket opener judges that address. With a proxy (the variables
// http_proxy, https_proxy, HTTPS_PROXY, all_proxy and ALL_PROXY that libcurl
// reads) the connections go to the proxy, which is reached wherever it is;
// the rule then judges the host of the URL and of every redirect by name
// before the request is sent (IsRefusedOutsideHost).
struct QXOutsideAddressRule {
    // Reads the proxy variables: `throughProxy` when any is set, and the
    // addresses (with ports) of the proxies this machine can resolve.
    void TakeConfiguredProxies();
    // Whether `address` is one of the configured proxies, port included.
    bool IsProxy(const sockaddr* address, std::size_t length) const;
    // Whether the host of `url` may be asked for through the proxy.
    bool AllowsURL(const std::string& url) const;
    // Whether a redirect to `location` (relative to the URL being fetched
    // now) may be followed.
    bool AllowsRedirect(const std::string& location) const;
    // Reads one response header line: remembers whether the response is a
    // redirect and judges its Location. False when the redirect is refused.
    bool TakeHeaderLine(std::string_view line);

    bool throughProxy = false;
    std::vector<sockaddr_storage> proxies;
    CURL* curl = nullptr;
    // Where the header lines go once judged (QXcURLHttpClient::Sink).
    void* headers = nullptr;
    bool redirecting = false;
};
