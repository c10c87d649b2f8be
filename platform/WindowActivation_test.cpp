/*
 * Checks that a startup id comes from the environment when it is set there, and which ids yield a
 * time stamp.
 */
#include "platform/WindowActivation.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The last _TIME counts, so a_TIME1_TIME4294967295 gives 4294967295, the largest 32-bit value;
// 4294967296 gives nothing, as do missing digits or trailing letters.
TEST(StartupNotification, TimeStampOfTheId) {
    const struct {
        const char* id;
        std::optional<std::uint32_t> time;
    } cases[] = {
        {"gnome-shell-1234-host-glimmerbox-1_TIME98765", 98765u},
        {"_TIME0", 0u},
        {"a_TIME1_TIME4294967295", 4294967295u},
        {"a_TIME4294967296", std::nullopt},
        {"a_TIME", std::nullopt},
        {"a_TIME12x", std::nullopt},
        {"a_TIME-1", std::nullopt},
        {"no-time", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartupNotificationTime(c.id), c.time) << c.id;
}

TEST(StartupNotification, IdFromTheEnvironmentWhileGtkHasNotTakenIt) {
    g_setenv("DESKTOP_STARTUP_ID", "launcher-7_TIME42", TRUE);
    EXPECT_EQ(StartupNotificationId(), "launcher-7_TIME42");
    g_unsetenv("DESKTOP_STARTUP_ID");
}

} // namespace
} // namespace platform
