#include "framework/core/QXNetworkAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool IsNonPublicIPv4(const std::uint8_t a[4]) {
    return a[0] == 0 || a[0] == 10 || a[0] == 127 || (a[0] == 100 && (a[1] & 0xC0) == 64) ||
           (a[0] == 169 && a[1] == 254) || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
           (a[0] == 192 && a[1] == 168) || (a[0] == 192 && a[1] == 0 && a[2] == 0) || a[0] >= 224;
}

bool IsNonPublicIPv6(const std::uint8_t a[16]) {
    static const std::uint8_t kZero[16] = {};
    static const std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    static const std::uint8_t kNat64[12] = {0, 0x64, 0xFF, 0x9B};
    // ::/96 holds the unspecified and loopback addresses and the retired
    // IPv4-compatible form; the mapped and NAT64 forms carry an IPv4 address
    // in their last four bytes.
    if (std::memcmp(a, kZero, 12) == 0)
        return true;
    if (std::memcmp(a, kMapped, 12) == 0 || std::memcmp(a, kNat64, 12) == 0)
        return IsNonPublicIPv4(a + 12);
    return (a[0] & 0xFE) == 0xFC ||                   // unique local fc00::/7
           (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) || // link-local fe80::/10
           (a[0] == 0xFE && (a[1] & 0xC0) == 0xC0) || // site-local fec0::/10
           a[0] == 0xFF;                              // multicast
}

// The address bytes of an IPv4 or IPv6 socket address, an IPv4-mapped IPv6
// address as its IPv4 bytes; false for anything else.
bool AddressBytes(const sockaddr* address, std::size_t length, int& family, std::uint8_t bytes[16]) {
    static const std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (!address || length < sizeof(sockaddr))
        return false;
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof in);
        std::memcpy(bytes, &in.sin_addr, 4);
        family = AF_INET;
        return true;
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        if (std::memcmp(in6.sin6_addr.s6_addr, kMapped, 12) == 0) {
            std::memcpy(bytes, in6.sin6_addr.s6_addr + 12, 4);
            family = AF_INET;
        } else {
            std::memcpy(bytes, in6.sin6_addr.s6_addr, 16);
            family = AF_INET6;
        }
        return true;
    }
    return false;
}

std::size_t SocketAddressLength(const sockaddr* address) {
    if (!address)
        return 0;
    if (address->sa_family == AF_INET)
        return sizeof(sockaddr_in);
    if (address->sa_family == AF_INET6)
        return sizeof(sockaddr_in6);
    return 0;
}

} // namespace

bool IsNonPublicAddress(const sockaddr* address, std::size_t length) {
    if (!address || length < sizeof(sockaddr))
        return true;
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof in);
        std::uint8_t bytes[4];
        std::memcpy(bytes, &in.sin_addr, 4);
        return IsNonPublicIPv4(bytes);
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        return IsNonPublicIPv6(in6.sin6_addr.s6_addr);
    }
    return true;
}

bool IsNonPublicHostText(const std::wstring& host) {
    std::string text;
    for (wchar_t c : host) {
        if (c <= 0 || c > 0x7E)
            return false;
        text += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // The host without its port; an IPv6 literal without its brackets.
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        text = text.substr(1, close - 1);
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        text.erase(text.find(':'));
    }
    if (text == "localhost" || (text.size() > 10 && text.ends_with(".localhost")))
        return true;
    std::uint8_t bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1)
        return IsNonPublicIPv4(bytes);
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1)
        return IsNonPublicIPv6(bytes);
    return false;
}

bool IsThisMachinesAddress(const sockaddr* address, std::size_t length) {
    int family = 0;
    std::uint8_t bytes[16];
    if (!AddressBytes(address, length, family, bytes))
        return false;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool own = false;
    for (const ifaddrs* entry = interfaces; entry && !own; entry = entry->ifa_next) {
        int entryFamily = 0;
        std::uint8_t entryBytes[16];
        own = AddressBytes(entry->ifa_addr, SocketAddressLength(entry->ifa_addr), entryFamily, entryBytes) &&
              entryFamily == family && std::memcmp(entryBytes, bytes, family == AF_INET ? 4 : 16) == 0;
    }
    freeifaddrs(interfaces);
    return own;
}

bool IsRefusedOutsideAddress(const sockaddr* address, std::size_t length) {
    return IsNonPublicAddress(address, length) || IsThisMachinesAddress(address, length);
}

bool IsRefusedOutsideHost(std::string_view host) {
    std::string name(host);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    std::wstring wide(name.begin(), name.end());
    if (IsNonPublicHostText(wide.find(':') == std::wstring::npos ? wide : L"[" + wide + L"]"))
        return true;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    bool refused = false;
    for (const addrinfo* entry = found; entry && !refused; entry = entry->ai_next)
        refused = IsRefusedOutsideAddress(entry->ai_addr, entry->ai_addrlen);
    freeaddrinfo(found);
    return refused;
}
