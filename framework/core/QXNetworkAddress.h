#pragma once

#include <cstddef>
#include <string>

struct sockaddr;

// Addresses that belong to this machine or a local network rather than to
// the public internet: loopback, "this network" (0.0.0.0/8), private
// (10/8, 172.16/12, 192.168/16, fc00::/7), shared (100.64/10), link-local
// (169.254/16, fe80::/10), site-local (fec0::/10), the unspecified address,
// multicast and the reserved ranges (240/4, broadcast). IPv6 forms that
// carry an IPv4 address (mapped, compatible, NAT64) are judged by it.
// Anything that is not a whole IPv4 or IPv6 address of `length` bytes
// counts as non-public.
bool IsNonPublicAddress(const sockaddr* address, std::size_t length);

// True when `host` (a host with an optional ":port", an IPv6 literal in
// brackets) names a non-public address by its text alone: an address
// literal in those ranges, or "localhost" and names below it. Other names
// are not looked up and give false.
bool IsNonPublicHostText(const std::wstring& host);
