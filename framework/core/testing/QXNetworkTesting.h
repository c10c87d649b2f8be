#pragma once

// Helpers for tests of the rule on outside addresses: this machine's own
// addresses, and the proxy variables set for a while.

#include "framework/core/QXNetworkAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qxtesting {

// This machine's addresses that no range refuses (IsNonPublicAddress): the
// public-looking ones, on which a service bound to every interface answers
// too. As URL hosts with `brackets` (IPv6 in brackets), else plain.
inline std::vector<std::string> OwnPublicLookingAddresses(bool brackets) {
    std::vector<std::string> found;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return found;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        const sockaddr* address = entry->ifa_addr;
        if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
            continue;
        const bool v4 = address->sa_family == AF_INET;
        char text[INET6_ADDRSTRLEN] = {};
        const void* bytes =
            v4 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
               : &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IsNonPublicAddress(address, v4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)) ||
            !inet_ntop(address->sa_family, bytes, text, sizeof text))
            continue;
        found.push_back(v4 || !brackets ? std::string(text) : "[" + std::string(text) + "]");
    }
    freeifaddrs(interfaces);
    return found;
}

// The proxy variables libcurl reads, all unset but those given, while the
// object lives; the earlier values come back afterwards. Tests run one at a
// time, so no other thread reads them meanwhile.
class ProxyVariables {
public:
    explicit ProxyVariables(const std::map<std::string, std::string>& values) {
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            auto wanted = values.find(name);
            if (wanted != values.end())
                setenv(name, wanted->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // No proxy for any host.
    static std::map<std::string, std::string> Direct() { return {{"no_proxy", "*"}}; }
    // The plain HTTP proxy at `hostAndPort` for http URLs.
    static std::map<std::string, std::string> Through(const std::string& hostAndPort) {
        return {{"http_proxy", "http://" + hostAndPort}};
    }
    // The proxy at `hostAndPort` for https URLs, asked for tunnels (CONNECT).
    static std::map<std::string, std::string> TunnelsThrough(const std::string& hostAndPort) {
        return {{"https_proxy", "http://" + hostAndPort}};
    }
    ~ProxyVariables() {
        for (const auto& [name, value] : m_saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    ProxyVariables(const ProxyVariables&) = delete;
    ProxyVariables& operator=(const ProxyVariables&) = delete;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace qxtesting
