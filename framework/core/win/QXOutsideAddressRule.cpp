/*
 * Judges, for one HTTP request, whether a host may be asked for through a proxy and whether an
 * address is that of a configured proxy. TakeConfiguredProxies fills `throughProxy` and `proxies`
 * from the environment, and IsProxy compares against that list, so it has to run first. URLs and
 * redirects are parsed with libcurl's own URL functions, then their host goes to
 * IsRefusedOutsideHost; whatever fails to parse is refused. TakeHeaderLine is fed the response
 * headers in order and carries `redirecting` from the status line to the Location line.
 */
#include "framework/core/win/QXOutsideAddressRule.h"

#include "framework/core/QXNetworkAddress.h"

#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The proxy variables libcurl reads for http and https (it ignores an
// upper-case HTTP_PROXY, and so does the rule).
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};

// libcurl's default proxy port, and that of a proxy spoken to over TLS.
constexpr const char* kDefaultProxyPort = "1080";
constexpr const char* kDefaultSecureProxyPort = "443";

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using UrlText = std::unique_ptr<char, decltype(&curl_free)>;

// The part of `url`; empty when it has none.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    // curl_url_get hands over a string the caller must release with curl_free; the returned
    // std::string is a copy made before that happens.
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return {};
    UrlText owned(text, curl_free);
    return owned.get();
}

// The host of a parsed URL as the resolver takes it (IDN names in their
// ASCII form), without brackets.
std::string HostOf(CURLU* url) {
#ifdef CURLU_PUNYCODE
    std::string host = Part(url, CURLUPART_HOST, CURLU_PUNYCODE);
#else
    std::string host = Part(url, CURLUPART_HOST);
#endif
    // An IPv6 host comes bracketed from the URL parser: "[::1]" becomes "::1", the form
    // getaddrinfo takes.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool SameEndpoint(const sockaddr_storage& proxy, const sockaddr* address, std::size_t length) {
    if (proxy.ss_family != address->sa_family)
        return false;
    // The length is checked before the copy so that no byte past the caller's address is read.
    // Copying into locals also avoids any demand on the alignment of `address`. Ports are compared
    // as stored, both in network byte order.
    if (proxy.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in a{}, b{};
        std::memcpy(&a, &proxy, sizeof a);
        std::memcpy(&b, address, sizeof b);
        return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
    }
    if (proxy.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 a{}, b{};
        std::memcpy(&a, &proxy, sizeof a);
        std::memcpy(&b, address, sizeof b);
        return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
    }
    return false;
}

} // namespace

// Starts from nothing each time, so a repeated call keeps no address of an earlier configuration.
// The addresses of all variables that are set gather in one list, and one proxy named by two
// variables is simply listed twice.
void QXOutsideAddressRule::TakeConfiguredProxies() {
    throughProxy = false;
    proxies.clear();
    for (const char* variable : kProxyVariables) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        // Set before the value is parsed or resolved: a proxy that cannot be used still counts as
        // configured, and only its addresses are absent.
        throughProxy = true;
        Url url(curl_url(), curl_url_cleanup);
        // Guessing the scheme lets a bare "host:3128" parse, and the second flag lets through
        // schemes this libcurl does not support itself.
        if (!url || curl_url_set(url.get(), CURLUPART_URL, value,
                                 CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
            continue; // libcurl cannot use it either
        const std::string host = HostOf(url.get());
        std::string port = Part(url.get(), CURLUPART_PORT);
        if (port.empty())
            port = Part(url.get(), CURLUPART_SCHEME) == "https" ? kDefaultSecureProxyPort : kDefaultProxyPort;
        // The family is left open, so IPv4 and IPv6 addresses are both found; naming the stream
        // type avoids an entry for each socket type.
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
            continue; // a proxy that cannot be found is not connected to
        for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
            if (entry->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            sockaddr_storage address{};
            std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
            proxies.push_back(address);
        }
        freeaddrinfo(found);
    }
}

bool QXOutsideAddressRule::IsProxy(const sockaddr* address, std::size_t length) const {
    if (!address || length < sizeof(sockaddr))
        return false;
    for (const sockaddr_storage& proxy : proxies)
        if (SameEndpoint(proxy, address, length))
            return true;
    return false;
}

bool QXOutsideAddressRule::AllowsURL(const std::string& url) const {
    Url parsed(curl_url(), curl_url_cleanup);
    // Without flags the parser demands a scheme, so a bare "host/path" is refused rather than
    // guessed at.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    return !IsRefusedOutsideHost(HostOf(parsed.get()));
}

bool QXOutsideAddressRule::AllowsRedirect(const std::string& location) const {
    char* current = nullptr;
    Url target(curl_url(), curl_url_cleanup);
    // Resolved against the URL fetched now, as libcurl resolves it.
    if (!target || curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || !current ||
        curl_url_set(target.get(), CURLUPART_URL, current, 0) != CURLUE_OK ||
        curl_url_set(target.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) !=
            CURLUE_OK)
        return false;
    return !IsRefusedOutsideHost(HostOf(target.get()));
}

bool QXOutsideAddressRule::TakeHeaderLine(std::string_view line) {
    // Each status line decides afresh, so a transfer with several responses never judges a
    // Location by an earlier status. In "HTTP/1.1 302 Found" the first space is at 8 and the '3'
    // at 9; any 3xx code counts.
    if (line.starts_with("HTTP/")) {
        const std::size_t space = line.find(' ');
        redirecting = space != std::string_view::npos && line.size() > space + 1 && line[space + 1] == '3';
        return true;
    }
    if (!redirecting || !StartsWithNoCase(line, "location:"))
        return true;
    // 9 is the length of "location:". The trailing trim also drops the line's CR and LF, which
    // would otherwise end up in the URL.
    std::string_view value = line.substr(9);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.remove_suffix(1);
    return value.empty() || AllowsRedirect(std::string(value));
}
