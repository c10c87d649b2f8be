#include "framework/core/QXNetworkAddress.h"

#include "framework/core/testing/QXNetworkTesting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The address as a socket address of its family.
bool IsNonPublic(const char* text) {
    sockaddr_in in{};
    sockaddr_in6 in6{};
    if (inet_pton(AF_INET, text, &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        return IsNonPublicAddress(reinterpret_cast<const sockaddr*>(&in), sizeof in);
    }
    EXPECT_EQ(inet_pton(AF_INET6, text, &in6.sin6_addr), 1) << text;
    in6.sin6_family = AF_INET6;
    return IsNonPublicAddress(reinterpret_cast<const sockaddr*>(&in6), sizeof in6);
}

TEST(QXNetworkAddress, LoopbackLocalNetworksAndLinkLocalAreNotPublic) {
    const struct {
        const char* address;
        bool nonPublic;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.255.1.2", true},
        {"0.0.0.0", true},
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"172.15.255.255", false},
        {"192.168.1.1", true},
        {"169.254.169.254", true},
        {"100.64.0.1", true},
        {"100.128.0.1", false},
        {"224.0.0.1", true},
        {"255.255.255.255", true},
        {"8.8.8.8", false},
        {"93.184.216.34", false},
        {"::1", true},
        {"::", true},
        {"fe80::1", true},
        {"fc00::1", true},
        {"fd12:3456::1", true},
        {"fec0::1", true},
        {"ff02::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.1", true},
        {"::ffff:8.8.8.8", false},
        {"64:ff9b::a00:1", true},
        {"64:ff9b::808:808", false},
        {"2001:4860:4860::8888", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNonPublic(c.address), c.nonPublic) << c.address;

    // Whatever is not a whole IPv4 or IPv6 address is not public either.
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    EXPECT_TRUE(IsNonPublicAddress(reinterpret_cast<const sockaddr*>(&local), sizeof local));
    sockaddr_in cut{};
    cut.sin_family = AF_INET;
    EXPECT_TRUE(IsNonPublicAddress(reinterpret_cast<const sockaddr*>(&cut), sizeof(sockaddr)));
    EXPECT_TRUE(IsNonPublicAddress(nullptr, 0));
}

TEST(QXNetworkAddress, HostTextsNameNonPublicAddressesByTheirLiteralsAlone) {
    const struct {
        const wchar_t* host;
        bool nonPublic;
    } cases[] = {
        {L"127.0.0.1:8443", true},
        {L"127.0.0.1", true},
        {L"localhost", true},
        {L"LocalHost:80", true},
        {L"api.localhost", true},
        {L"[::1]:443", true},
        {L"[fe80::1]", true},
        {L"10.0.0.5:1", true},
        {L"graph.facebook.com", false},
        {L"api.dropboxapi.com:443", false},
        {L"8.8.8.8", false},
        {L"notlocalhost", false},
        {L"", false},
        {L"[::1", false},
        {L"127.0.0.1\u00e9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNonPublicHostText(c.host), c.nonPublic) << static_cast<int>(c.nonPublic);
}

bool IsRefused(const char* text) {
    sockaddr_in in{};
    sockaddr_in6 in6{};
    if (inet_pton(AF_INET, text, &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        return IsRefusedOutsideAddress(reinterpret_cast<const sockaddr*>(&in), sizeof in);
    }
    EXPECT_EQ(inet_pton(AF_INET6, text, &in6.sin6_addr), 1) << text;
    in6.sin6_family = AF_INET6;
    return IsRefusedOutsideAddress(reinterpret_cast<const sockaddr*>(&in6), sizeof in6);
}

// The ranges are not all: this machine may have addresses no range names
// (a public IPv4, a global IPv6, a documentation address), and a service
// bound to every interface answers on each of them.
TEST(QXNetworkAddress, ThisMachinesOwnAddressesAreRefusedWhateverTheyAre) {
    const std::vector<std::string> own = qxtesting::OwnPublicLookingAddresses(false);
    if (own.empty())
        GTEST_SKIP() << "this machine has no address outside the refused ranges";
    for (const std::string& address : own) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(IsRefused(address.c_str()));
        EXPECT_TRUE(IsRefusedOutsideHost(address));
        EXPECT_TRUE(IsRefusedOutsideHost("[" + address + "]"));
        if (address.find(':') == std::string::npos) {
            EXPECT_TRUE(IsRefused(("::ffff:" + address).c_str()));
        }
    }
    for (const char* other : {"8.8.8.8", "93.184.216.34", "2001:4860:4860::8888"})
        EXPECT_FALSE(IsRefused(other)) << other;
}

// By name, before a request through a proxy: literals in any spelling the
// resolver takes and loopback names are refused; public literals are not.
TEST(QXNetworkAddress, HostsAreJudgedByWhatThisMachineResolvesThemTo) {
    const struct {
        const char* host;
        bool refused;
    } cases[] = {
        {"127.0.0.1", true},  {"127.1", true},
        {"2130706433", true}, {"0x7f.0.0.1", true},
        {"localhost", true},  {"a.localhost", true},
        {"[::1]", true},      {"::ffff:127.0.0.1", true},
        {"10.0.0.5", true},   {"169.254.169.254", true},
        {"[fd00::2]", true},  {"93.184.216.34", false},
        {"8.8.8.8", false},   {"[2001:4860:4860::8888]", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRefusedOutsideHost(c.host), c.refused) << c.host;
}

} // namespace
