// The helper processes the tests start end with the test: a test that
// aborts leaves no bus behind holding its output open, which ctest would
// wait on until its time-out.

#include "platform/testing/PrivateDBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kAbortingMark = "GLIMMERBOX_TEST_THAT_ABORTS";

// In the child this test starts: a bus, then an end without any destructor,
// as an abort ends a test.
TEST(PrivateDBusTest, ABusEndsWithATestThatAborts) {
    if (std::getenv(kAbortingMark)) {
        platform::testing::PrivateDBus bus;
        if (!bus.Address().empty())
            _exit(3);
        _exit(4);
    }
    // The child's output and errors go to a pipe, as a test's go to ctest.
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const std::string filter = "--gtest_filter=PrivateDBusTest.ABusEndsWithATestThatAborts";
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0); // its own group, which the end below takes down whatever is left
        dup2(output[1], 1);
        dup2(output[1], 2);
        setenv(kAbortingMark, "1", 1);
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3) << "the child had no bus";
    // Once every process that holds the pipe has ended, it reads as ended.
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{output[0], POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        char bytes[4096];
        ended = read(output[0], bytes, sizeof bytes) == 0;
    }
    close(output[0]);
    kill(-child, SIGKILL);
    EXPECT_TRUE(ended) << "the bus of a test that aborted still holds its output";
}

} // namespace
