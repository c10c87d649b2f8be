#include "framework/core/QXIdentifiers.h"

#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(QXIdentifiersTest, UUIDsAreVersion4InTheirTextForm) {
    const std::wregex form(L"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::wstring> seen;
    for (int i = 0; i < 10000; ++i) {
        std::wstring uuid = L"junk";
        ASSERT_TRUE(CreateUUIDString(uuid));
        ASSERT_TRUE(std::regex_match(uuid, form)) << uuid.c_str();
        EXPECT_TRUE(seen.insert(uuid).second) << "repeated: " << uuid.c_str();
    }
}

const std::wregex kRandomForm(L"[a-zA-Z0-9]{16}");

TEST(QXIdentifiersTest, RandomStringsDifferWithinOneSecondAndAcrossThreads) {
    // Nonces of requests sent in the same second must not repeat.
    std::set<std::wstring> seen;
    std::mutex lock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            std::vector<std::wstring> mine;
            for (int i = 0; i < 2000; ++i) {
                std::wstring text;
                if (CreateRandomString(text))
                    mine.push_back(text);
            }
            std::lock_guard<std::mutex> guard(lock);
            seen.insert(mine.begin(), mine.end());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(seen.size(), 8u * 2000u);
    for (const std::wstring& text : seen)
        ASSERT_TRUE(std::regex_match(text, kRandomForm)) << text.c_str();
}

TEST(QXIdentifiersTest, RandomStringCharactersAreUnbiased) {
    // 20000 strings give 320000 characters, about 5161 of each of the 62.
    // Taking a random byte mod 62 without rejection would give the first
    // eight letters 25% more often than the rest; allow 10% (7 standard
    // deviations) either way.
    std::map<wchar_t, int> counts;
    for (int i = 0; i < 20000; ++i) {
        std::wstring text;
        ASSERT_TRUE(CreateRandomString(text));
        ASSERT_EQ(text.size(), 16u);
        for (wchar_t c : text)
            ++counts[c];
    }
    ASSERT_EQ(counts.size(), 62u);
    const double expected = 20000.0 * 16 / 62;
    for (const auto& [c, count] : counts) {
        EXPECT_GT(count, expected * 0.9) << static_cast<char>(c);
        EXPECT_LT(count, expected * 1.1) << static_cast<char>(c);
    }
}

} // namespace
