/*
 * Checks which descriptor numbers the report accepts and how its datagram sender behaves when the
 * reader is slow or gone. The first test passes real descriptors of several kinds, written as
 * text, to the parser. The second uses the sender directly on a socket pair, without the
 * environment variable.
 */
#include "platform/DocumentCompleteReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Both ends of a local socket pair of `type`, closed at the end.
struct SocketPair {
    // Minus one marks an end as not open, so the destructor skips it.
    int ends[2] = {-1, -1};
    explicit SocketPair(int type) { EXPECT_EQ(socketpair(AF_UNIX, type, 0, ends), 0); }
    ~SocketPair() {
        for (int fd : ends)
            if (fd >= 0)
                close(fd);
    }
};

TEST(DocumentCompleteReport, OnlyAnOpenLocalDatagramSocketIsTaken) {
    SocketPair datagram(SOCK_DGRAM);
    SocketPair stream(SOCK_STREAM);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int network = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(network, 0);
    // Duplicating and closing yields a number that was valid a moment ago. It comes after the
    // other descriptors are open, so none of them can take the number again.
    const int closed = dup(datagram.ends[1]);
    ASSERT_GE(closed, 0);
    close(closed);
    const int wanted = datagram.ends[0];

    struct Case {
        const char* what;
        std::string value;
        // Tells an unset variable from an empty one, since a std::string cannot hold a null
        // pointer.
        bool isNull;
        int expected;
    };
    // The signed values matter because strtol alone would accept them; the check that the first
    // character is a digit turns them away.
    const std::vector<Case> cases = {
        {"no variable", "", true, -1},
        {"empty", "", false, -1},
        {"a local datagram socket", std::to_string(wanted), false, wanted},
        {"a local stream socket", std::to_string(stream.ends[0]), false, -1},
        {"a pipe", std::to_string(pipeEnds[1]), false, -1},
        {"a file", std::to_string(fileno(file)), false, -1},
        {"a network datagram socket", std::to_string(network), false, -1},
        {"a closed descriptor", std::to_string(closed), false, -1},
        {"standard error", "2", false, -1},
        {"trailing text", std::to_string(wanted) + "x", false, -1},
        {"a sign", "+" + std::to_string(wanted), false, -1},
        {"negative", "-" + std::to_string(wanted), false, -1},
        {"too large", "99999999999999999999", false, -1},
        {"not a number", "socket", false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentCompleteSocketFrom(c.isNull ? nullptr : c.value.c_str()), c.expected) << c.what;

    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::fclose(file);
    close(network);
}

TEST(DocumentCompleteReport, SendsOneDatagramPerDocumentAndNeverWaitsOrRaisesASignal) {
    SocketPair pair(SOCK_DGRAM);
    const std::string uri =
        "file:///usr/share/glimmerbox/resources/templates/Glimmerbox/views/Home/index.html";
    ASSERT_TRUE(SendDocumentComplete(pair.ends[0], uri));
    ASSERT_TRUE(SendDocumentComplete(pair.ends[0], "about:blank"));
    char buffer[512];
    // Both messages are queued before the first read, so this also shows that datagram boundaries
    // survive: a stream could return them joined.
    EXPECT_EQ(std::string(buffer, recv(pair.ends[1], buffer, sizeof buffer, 0)), uri);
    EXPECT_EQ(std::string(buffer, recv(pair.ends[1], buffer, sizeof buffer, 0)), "about:blank");

    // A reader that reads nothing: the queue fills and the sender goes on.
    int sent = 0;
    // The limit ends the loop should sends never fail, and the check after it then reports that.
    while (SendDocumentComplete(pair.ends[0], uri) && sent < 100000)
        ++sent;
    EXPECT_LT(sent, 100000);
    EXPECT_FALSE(SendDocumentComplete(pair.ends[0], uri));

    // A reader that has gone: the send fails and this process lives on.
    close(pair.ends[1]);
    // Keeps the destructor from closing the same number twice.
    pair.ends[1] = -1;
    EXPECT_FALSE(SendDocumentComplete(pair.ends[0], uri));
}

} // namespace
} // namespace platform
