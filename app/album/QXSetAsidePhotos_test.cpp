// The requests a contents loader batch sets aside while their photos' files
// have not answered: taken up once each as their answers come, from any
// thread, and let go of (their asks with them) when the batch goes.
#include "app/album/QXSetAsidePhotos.h"

#include "app/album/QXPhotoFileLooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Key = QXSetAsidePhotos::Key;

std::shared_ptr<QXPhotoLookWait> Ask() {
    return std::make_shared<QXPhotoLookWait>();
}

// The life of one request, step by step: what each step leaves of it.
TEST(SetAsidePhotosTest, ARequestGoesFromSetAsideToAnsweredToTakenToDone) {
    auto photos = std::make_shared<QXSetAsidePhotos>();
    const Key key{false, 3};
    auto ask = Ask();
    const std::weak_ptr<QXPhotoLookWait> held = ask;
    auto answer = photos->SetAside(key, std::move(ask));
    EXPECT_TRUE(photos->Holds(key));
    EXPECT_TRUE(photos->Waits(key));
    EXPECT_FALSE(photos->HasAnswered());
    EXPECT_FALSE(photos->TakeAnswered()) << "taken before its answer";
    EXPECT_FALSE(held.expired()) << "its ask was let go of while it waits";

    answer();
    EXPECT_TRUE(photos->HasAnswered());
    const auto taken = photos->TakeAnswered();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, key);
    EXPECT_TRUE(held.expired()) << "an answered ask is kept";
    EXPECT_TRUE(photos->Holds(key)) << "its passes would take it up beside the worker that took it";
    EXPECT_FALSE(photos->Waits(key));
    answer(); // a second answer to the same ask
    EXPECT_FALSE(photos->TakeAnswered()) << "taken twice";

    photos->Done(key);
    EXPECT_FALSE(photos->Holds(key));
    EXPECT_EQ(photos->Count(), 0u);
}

// A request taken up, set aside anew and forgotten again (its look had
// answered after all) is still being taken up; only an answer to its
// latest ask counts.
TEST(SetAsidePhotosTest, OnlyTheAnswerToTheLatestAskCounts) {
    auto photos = std::make_shared<QXSetAsidePhotos>();
    const Key key{true, 0};
    auto first = photos->SetAside(key, Ask());
    first();
    ASSERT_TRUE(photos->TakeAnswered());

    auto second = photos->SetAside(key, Ask());
    EXPECT_TRUE(photos->Waits(key)) << "set aside anew while taken up";
    first(); // late, from the earlier ask
    EXPECT_FALSE(photos->HasAnswered()) << "the earlier ask's answer woke the new one";
    photos->Forget(key);
    EXPECT_TRUE(photos->Holds(key)) << "forgetting the new ask ended the take-up";
    EXPECT_FALSE(photos->Waits(key));
    second(); // the forgotten ask
    EXPECT_FALSE(photos->HasAnswered());
    photos->Done(key);
    EXPECT_EQ(photos->Count(), 0u);

    // Forgotten before it was ever taken: gone at once.
    auto third = photos->SetAside(key, Ask());
    photos->Forget(key);
    EXPECT_FALSE(photos->Holds(key));
    third();
    EXPECT_FALSE(photos->TakeAnswered());
}

// The batch lets go of its requests when it goes: the asks go with them, and
// an answer that comes after the batch has gone does nothing.
TEST(SetAsidePhotosTest, ClearingOrGoingLetsGoOfEveryAsk) {
    auto photos = std::make_shared<QXSetAsidePhotos>();
    std::vector<std::weak_ptr<QXPhotoLookWait>> asks;
    std::vector<std::function<void()>> answers;
    for (std::size_t i = 0; i < 4; ++i) {
        auto ask = Ask();
        asks.push_back(ask);
        answers.push_back(photos->SetAside({false, i}, std::move(ask)));
    }
    answers[1]();
    photos->Clear();
    EXPECT_EQ(photos->Count(), 0u);
    EXPECT_FALSE(photos->HasAnswered());
    for (const auto& ask : asks)
        EXPECT_TRUE(ask.expired());
    answers[2](); // after the clearing
    EXPECT_FALSE(photos->TakeAnswered());

    auto later = photos->SetAside({false, 9}, Ask());
    photos.reset();
    later(); // after it has gone: nothing to wake, nothing to fail
}

// A wait for an answer ends at the answer, at a wake (a stop), or at its
// longest; never before.
TEST(SetAsidePhotosTest, AWaitEndsAtAnAnswerAWakeOrItsLongest) {
    auto photos = std::make_shared<QXSetAsidePhotos>();
    auto answer = photos->SetAside({false, 0}, Ask());
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(photos->WaitForAnswer(150ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);

    struct Case {
        const char* name;
        bool answers;
    };
    for (const Case& c : {Case{"woken", false}, Case{"answered", true}}) {
        SCOPED_TRACE(c.name);
        std::thread other([&] {
            std::this_thread::sleep_for(50ms);
            if (c.answers)
                answer();
            else
                photos->Wake();
        });
        started = std::chrono::steady_clock::now();
        EXPECT_EQ(photos->WaitForAnswer(60s), c.answers);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
        other.join();
    }
}

// Answers from many readers at once while several workers take requests
// up: each request set aside is taken exactly once, in no worse shape than
// answered. (Also run under ThreadSanitizer.)
TEST(SetAsidePhotosTest, AnswersFromManyThreadsAreEachTakenUpOnce) {
    constexpr std::size_t kRequests = 400;
    auto photos = std::make_shared<QXSetAsidePhotos>();
    std::vector<std::function<void()>> answers;
    for (std::size_t i = 0; i < kRequests; ++i)
        answers.push_back(photos->SetAside({i % 2 == 1, i}, Ask()));

    std::atomic<std::size_t> next{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            for (std::size_t i = next.fetch_add(1); i < kRequests; i = next.fetch_add(1))
                answers[i]();
        });
    std::mutex lock;
    std::multiset<std::size_t> taken;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            while (photos->Count() > 0) {
                if (auto key = photos->TakeAnswered()) {
                    {
                        std::lock_guard hold(lock);
                        taken.insert(key->position);
                    }
                    photos->Done(*key);
                } else {
                    (void)photos->WaitForAnswer(10ms);
                }
            }
        });
    for (auto& reader : readers)
        reader.join();
    for (auto& worker : workers)
        worker.join();
    ASSERT_EQ(taken.size(), kRequests);
    for (std::size_t i = 0; i < kRequests; ++i)
        EXPECT_EQ(taken.count(i), 1u) << i;
}

} // namespace
