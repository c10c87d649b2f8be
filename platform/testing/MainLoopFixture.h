#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace platform::testing {

// Drives the default GLib main context from the test's own thread, which it
// makes the UI thread. Waits fail the test instead of hanging.
class MainLoopFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the loop until nothing is ready to dispatch (bounded).
    void RunUntilIdle();
    // Runs the loop until `done` is true; false (and a test failure) when the
    // timeout passes first. The default is generous: a busy machine may be
    // slow, and a condition that holds ends the wait at once.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(90));
    // Runs the loop for about `duration`.
    void RunFor(std::chrono::milliseconds duration);
};

// The same loop driving as free functions, for tests that cannot derive.
void RunUntilIdle();
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
void RunFor(std::chrono::milliseconds duration);

} // namespace platform::testing
