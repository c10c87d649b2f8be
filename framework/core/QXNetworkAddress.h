#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// True when `address` is one of this machine's own interface addresses, of
// any interface that is there at the time of the call (asked afresh each
// time: addresses come and go). A mapped IPv6 form of an IPv4 address counts
// as that address.
bool IsThisMachinesAddress(const sockaddr* address, std::size_t length);

// The rule for addresses that come from outside (a service's answers and
// their redirects): refused when non-public (IsNonPublicAddress) or one of
// this machine's own (IsThisMachinesAddress), as a service bound to every
// interface answers on those as well.
bool IsRefusedOutsideAddress(const sockaddr* address, std::size_t length);

// The same rule on a URL's host (ASCII; an IPv6 literal with or without its
// brackets), for a request whose connection goes elsewhere (a proxy): an
// address literal in any spelling the resolver takes, "localhost" and names
// below it, and a name that this machine resolves to at least one refused
// address are refused. A name this machine cannot resolve is not: only the
// proxy can tell where it leads.
bool IsRefusedOutsideHost(std::string_view host);
