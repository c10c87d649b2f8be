#include "platform/SecretService.h"
#include "platform/testing/PrivateKeyring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace {

using platform::LookUpSecret;
using platform::SecretAnswer;
using platform::StoreSecret;
using platform::testing::HandedToPrivateKeyring;
using platform::testing::EndPrivateKeyring;
using platform::testing::SignalPrivateKeyring;

// Our items in a Secret Service of the test's own: absent until stored, kept
// per place, replaced by a second store. A daemon that stops answering
// costs the caller the limit and no more (bounded generously here: the
// machine is busy); one that has gone is unavailable at once.
TEST(SecretServiceTest, KeepsOneSecretPerPlace) {
    if (HandedToPrivateKeyring())
        return;
    ASSERT_TRUE(platform::HasSessionBus());
    std::string secret = "untouched";
    EXPECT_EQ(LookUpSecret("/home/a/data", secret), SecretAnswer::Absent);
    EXPECT_EQ(secret, "untouched");

    ASSERT_TRUE(StoreSecret("/home/a/data", "label", "first secret"));
    ASSERT_TRUE(StoreSecret("/home/b/data", "label", "other place"));
    EXPECT_EQ(LookUpSecret("/home/a/data", secret), SecretAnswer::Found);
    EXPECT_EQ(secret, "first secret");
    ASSERT_TRUE(StoreSecret("/home/a/data", "label", "second secret"));
    EXPECT_EQ(LookUpSecret("/home/a/data", secret), SecretAnswer::Found);
    EXPECT_EQ(secret, "second secret");
    EXPECT_EQ(LookUpSecret("/home/b/data", secret), SecretAnswer::Found);
    EXPECT_EQ(secret, "other place");
    EXPECT_EQ(LookUpSecret("/home/a", secret), SecretAnswer::Absent);

    ASSERT_TRUE(SignalPrivateKeyring(SIGSTOP));
    const auto start = std::chrono::steady_clock::now();
    secret = "untouched";
    EXPECT_EQ(LookUpSecret("/home/a/data", secret, std::chrono::milliseconds(300)),
              SecretAnswer::Unavailable);
    EXPECT_FALSE(StoreSecret("/home/a/data", "label", "third", std::chrono::milliseconds(300)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(secret, "untouched");
    ASSERT_TRUE(SignalPrivateKeyring(SIGCONT));
    EXPECT_EQ(LookUpSecret("/home/a/data", secret), SecretAnswer::Found);
    EXPECT_EQ(secret, "second secret");

    ASSERT_TRUE(EndPrivateKeyring());
    EXPECT_EQ(LookUpSecret("/home/a/data", secret), SecretAnswer::Unavailable);
    EXPECT_FALSE(StoreSecret("/home/a/data", "label", "third"));
}

} // namespace
