// The bounded look over the real thread service and message-callback window:
// looks whose answers the test holds back, as a share whose server went
// away holds a look at a folder, and lets go when it likes.
#include "framework/core/QXBoundedLook.h"

#include "framework/core/QXServiceManager.h"
#include "framework/core/QXThreadService.h"
#include "framework/core/win/QXWinMFCMessageCallbackService.h"
#include "platform/UiThread.h"
#include "platform/testing/MainLoopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Looks whose answers wait until the test gives them, one by one: each ask
// is given a look of its own (which runs only where the ask starts a look),
// numbered in the order of the asks; and what reached the asks.
class HeldLooks {
public:
    ~HeldLooks() { AnswerAll(-1); }

    // A look that answers what the test gives it.
    std::function<int()> Look() {
        std::shared_future<int> answer;
        {
            std::lock_guard lock(m_mutex);
            m_answers.emplace_back();
            answer = m_answers.back().get_future().share();
        }
        return [this, answer] {
            ++started;
            offUiThread = offUiThread && !platform::IsUiThread();
            return answer.get();
        };
    }
    // Gives the look of the `index`-th ask (from 0) its answer.
    void Answer(std::size_t index, int answer) {
        std::lock_guard lock(m_mutex);
        m_answers.at(index).set_value(answer);
        m_given.push_back(index);
    }
    void AnswerAll(int answer) {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_answers.size(); ++i)
            if (std::find(m_given.begin(), m_given.end(), i) == m_given.end()) {
                m_answers[i].set_value(answer);
                m_given.push_back(i);
            }
    }
    // An ask's `answered`, noting its answer under `name`.
    std::function<void(const int&)> Answered(const std::string& name) {
        return [this, name](const int& answer) {
            onUiThread = onUiThread && platform::IsUiThread();
            answered.push_back(name + "=" + std::to_string(answer));
        };
    }

    std::atomic<int> started{0};
    std::atomic<bool> offUiThread{true};
    bool onUiThread = true;
    std::vector<std::string> answered; // UI thread only

private:
    std::mutex m_mutex;
    std::vector<std::promise<int>> m_answers;
    std::vector<std::size_t> m_given;
};

// The same folder before and after its share was mounted afresh.
const std::string kDeadShare = "63:0:63:/mnt/share";
const std::string kFreshShare = "71:0:71:/mnt/share";

class BoundedLookTest : public platform::testing::MainLoopFixture {
protected:
    void SetUp() override {
        MainLoopFixture::SetUp();
        auto callbacks = std::make_shared<QXWinMFCMessageCallbackService>();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXMessageCallbackService>(callbacks), QXResult::Ok);
        ASSERT_EQ(callbacks->Initialize(), QXResult::Ok);
        ASSERT_EQ(GetServiceManager().RegisterService<IQXThreadService>(m_threads), QXResult::Ok);
    }
    void TearDown() override {
        m_held.AnswerAll(-1); // lets every look go before the threads are joined
        ASSERT_TRUE(RunUntil([&] { return m_threads->GetThreadCount() == 0; }));
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        MainLoopFixture::TearDown();
    }

    bool Ask(QXBoundedLook<int>& look, const std::wstring& key, const std::string& name,
             const std::string& place = kDeadShare) {
        return look.Ask(place, key, m_held.Look(), m_held.Answered(name));
    }
    // Waits until `left` looks of `key` are under way: a look's answer
    // reaches every ask it answers in the same step that ends it.
    bool LooksLeft(const QXBoundedLook<int>& look, const std::wstring& key, std::size_t left,
                   const std::string& place = kDeadShare) {
        return RunUntil([&] { return look.LooksUnderWay(place, key) == left; });
    }
    // Waits until `count` looks run on their workers.
    bool Started(int count) {
        return RunUntil([&] { return m_held.started.load() >= count; }) && m_held.started.load() == count;
    }

    std::shared_ptr<QXThreadService> m_threads = std::make_shared<QXThreadService>();
    HeldLooks m_held;
};

using Answers = std::vector<std::string>;

// Asks of one key while its look waits share that look, and all of them
// take its answer, on the UI thread; another key has a look of its own.
TEST_F(BoundedLookTest, AsksOfOneKeyShareItsLookAndAllTakeItsAnswer) {
    QXBoundedLook<int> look({10min, 3, 4});
    ASSERT_TRUE(Ask(look, L"/share/album", "album page"));
    ASSERT_TRUE(Ask(look, L"/share/album", "slider page"));
    ASSERT_TRUE(Ask(look, L"/share/album", "album page again"));
    ASSERT_TRUE(Ask(look, L"/share/other", "other album"));
    ASSERT_TRUE(Started(2));
    EXPECT_EQ(look.LooksUnderWay(kDeadShare, L"/share/album"), 1u);
    EXPECT_EQ(look.LooksUnderWay(kDeadShare, L"/share/other"), 1u);

    m_held.Answer(0, 7);
    ASSERT_TRUE(LooksLeft(look, L"/share/album", 0));
    EXPECT_EQ(m_held.answered, (Answers{"album page=7", "slider page=7", "album page again=7"}));
    m_held.Answer(3, 8);
    ASSERT_TRUE(LooksLeft(look, L"/share/other", 0));
    ASSERT_EQ(m_held.answered.size(), 4u);
    EXPECT_EQ(m_held.answered.back(), "other album=8");
    EXPECT_TRUE(m_held.offUiThread);
    EXPECT_TRUE(m_held.onUiThread);
    EXPECT_EQ(m_held.started, 2);
}

// A look that has waited past the grace is set aside: a later ask looks
// again, and an ask while that fresh look waits joins it. A newer look's
// answer answers the older asks too; an older look's answer never reaches
// an ask made while a newer look was under way.
TEST_F(BoundedLookTest, ALookPastTheGraceIsSetAsideAndItsStaleAnswerReachesNoNewerAsk) {
    QXBoundedLook<int> look({300ms, 3, 4});
    ASSERT_TRUE(Ask(look, L"/share/album", "opened while the share hung"));
    ASSERT_TRUE(Started(1));
    RunFor(400ms);
    ASSERT_TRUE(Ask(look, L"/share/album", "opened again"));
    // The fresh look is joined, though one set aside waits beside it.
    ASSERT_TRUE(Ask(look, L"/share/album", "slider"));
    ASSERT_TRUE(Started(2)) << "the later ask waited for the look set aside";
    RunFor(100ms);
    EXPECT_EQ(m_held.started, 2) << "an ask beside a fresh look looked again";
    EXPECT_EQ(look.LooksUnderWay(kDeadShare, L"/share/album"), 2u);

    m_held.Answer(1, 1);
    ASSERT_TRUE(LooksLeft(look, L"/share/album", 1)); // the old one still waits
    EXPECT_EQ(m_held.answered, (Answers{"opened while the share hung=1", "opened again=1", "slider=1"}));
    // While only the old look waits, an ask looks afresh; the old look's late
    // answer (the folder missing, as a dead mount's fails) does not reach it.
    ASSERT_TRUE(Ask(look, L"/share/album", "opened once more"));
    ASSERT_TRUE(Started(3));
    m_held.Answer(0, 0);
    ASSERT_TRUE(LooksLeft(look, L"/share/album", 1));
    RunUntilIdle();
    EXPECT_EQ(m_held.answered.size(), 3u) << m_held.answered.back();
    m_held.Answer(3, 1);
    ASSERT_TRUE(LooksLeft(look, L"/share/album", 0));
    ASSERT_EQ(m_held.answered.size(), 4u);
    EXPECT_EQ(m_held.answered.back(), "opened once more=1");
}

// However often a key of a place that never answers is asked, it holds at
// most its ceiling of looks set aside and one more: later asks join that
// one, and its answer answers them all.
TEST_F(BoundedLookTest, TheLooksOfOneKeyStayBoundedHoweverOftenItIsAsked) {
    QXBoundedLook<int> look({0ms, 3, 4});
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Ask(look, L"/share/album", "ask " + std::to_string(i)));
    ASSERT_TRUE(Started(4));
    RunFor(100ms);
    EXPECT_EQ(m_held.started, 4);
    EXPECT_EQ(look.LooksUnderWay(kDeadShare, L"/share/album"), 4u);

    m_held.Answer(3, 5);
    ASSERT_TRUE(LooksLeft(look, L"/share/album", 3));
    EXPECT_EQ(m_held.answered.size(), 20u);
    for (const std::string& answer : m_held.answered)
        EXPECT_EQ(answer.substr(answer.find('=')), "=5") << answer;
}

// A share mounted afresh on the folder is another place: it is looked at at
// once, however many looks wait on the old mount, and only its own answer
// reaches its ask.
TEST_F(BoundedLookTest, AFolderMountedAfreshIsLookedAtAtOnce) {
    QXBoundedLook<int> look({0ms, 3, 4});
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Ask(look, L"/mnt/share", "dead " + std::to_string(i)));
    ASSERT_TRUE(Started(4));
    ASSERT_TRUE(Ask(look, L"/mnt/share", "fresh", kFreshShare));
    ASSERT_TRUE(Started(5)) << "the fresh mount waited for the looks stuck on the old one";
    m_held.Answer(6, 1);
    ASSERT_TRUE(LooksLeft(look, L"/mnt/share", 0, kFreshShare));
    EXPECT_EQ(m_held.answered, (Answers{"fresh=1"}));
    EXPECT_EQ(look.LooksUnderWay(kDeadShare, L"/mnt/share"), 4u);
}

// The keys of one place share its room: an ask that finds none waits, and
// its look begins once a look under way there is set aside.
TEST_F(BoundedLookTest, AnAskWithoutRoomAtItsPlaceLooksOnceThereIs) {
    QXBoundedLook<int> look({300ms, 1, 2});
    ASSERT_TRUE(Ask(look, L"/share/a", "a"));
    ASSERT_TRUE(Ask(look, L"/share/b", "b"));
    ASSERT_TRUE(Ask(look, L"/share/c", "c"));
    ASSERT_TRUE(Started(2));
    EXPECT_EQ(look.LooksUnderWay(kDeadShare, L"/share/c"), 0u);
    ASSERT_TRUE(Started(3)) << "the waiting ask never looked";
    EXPECT_EQ(look.LooksUnderWay(kDeadShare, L"/share/c"), 1u);
    m_held.Answer(2, 4);
    ASSERT_TRUE(LooksLeft(look, L"/share/c", 0));
    EXPECT_EQ(m_held.answered, (Answers{"c=4"}));
}

// An answer may ask again at once (a page that reloads): that ask starts a
// look of its own instead of taking the answer it was made from.
TEST_F(BoundedLookTest, AnAskMadeByAnAnswerLooksAfresh) {
    QXBoundedLook<int> look({10min, 3, 4});
    ASSERT_TRUE(look.Ask(kDeadShare, L"/share/album", m_held.Look(), [&](const int& answer) {
        m_held.answered.push_back("first=" + std::to_string(answer));
        EXPECT_TRUE(Ask(look, L"/share/album", "asked by the answer"));
    }));
    ASSERT_TRUE(Started(1));
    m_held.Answer(0, 3);
    ASSERT_TRUE(Started(2));
    EXPECT_EQ(m_held.answered, (Answers{"first=3"}));
    m_held.Answer(1, 4);
    ASSERT_TRUE(LooksLeft(look, L"/share/album", 0));
    ASSERT_EQ(m_held.answered.size(), 2u);
    EXPECT_EQ(m_held.answered.back(), "asked by the answer=4");
}

// A look that answers after the bounded look is gone answers nobody; where
// no worker can be started there is no look, and the ask says so.
TEST_F(BoundedLookTest, NoAnswerOutlivesTheLookAndNoWorkerMeansNoAsk) {
    auto look = std::make_unique<QXBoundedLook<int>>(QXLookBounds{10min, 3, 4});
    ASSERT_TRUE(Ask(*look, L"/share/album", "album page"));
    ASSERT_TRUE(Started(1));
    look.reset();
    m_held.Answer(0, 1);
    ASSERT_TRUE(RunUntil([&] { return m_threads->GetThreadCount() == 0; }));
    RunUntilIdle();
    EXPECT_TRUE(m_held.answered.empty());

    QXBoundedLook<int> without({10min, 3, 4});
    EXPECT_EQ(m_threads->Terminate(), QXResult::Ok); // it starts no worker from now on
    EXPECT_FALSE(Ask(without, L"/share/album", "no worker"));
    EXPECT_EQ(without.LooksUnderWay(kDeadShare, L"/share/album"), 0u);
    RunUntilIdle();
    EXPECT_TRUE(m_held.answered.empty());
}

} // namespace
