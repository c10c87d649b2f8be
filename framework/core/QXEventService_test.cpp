/*
 * Tests the listener registry through the calls other code uses: adding, removing and firing by
 * listener type. Each fixture test registers a fresh event service and ends it afterwards. The
 * listeners write their names to a shared journal, so its contents show who was called, how often
 * and in which order.
 */
#include "framework/core/QXEventService.h"

#include "framework/core/QXServiceManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ThemeListener : public EQXTheme {
public:
    ThemeListener(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}
    QXResult OnThemeChanged() override {
        m_journal.push_back(m_name);
        // Runs after the journal entry, so the journal keeps the order of the calls even when the
        // callback changes the registrations.
        if (onCall)
            onCall();
        return QXResult::Ok;
    }
    std::function<void()> onCall;

private:
    std::string m_name;
    // A reference: the journal must outlive every listener that can still be called.
    std::vector<std::string>& m_journal;
};

class QXEventServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        EXPECT_EQ(GetServiceManager().RegisterService<IQXEventService>(std::make_shared<QXEventService>()),
                  QXResult::Ok);
    }
    // The manager outlives the test, so the service has to go before the next test registers its
    // own.
    void TearDown() override { EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok); }

    void Fire() {
        FireEvent<EQXTheme>([](EQXTheme& l) { return l.OnThemeChanged(); });
    }
    std::vector<std::string> journal;
};

TEST_F(QXEventServiceTest, ListenerAddedTwiceIsCalledTwiceAndRemovedOnce) {
    auto a = std::make_shared<ThemeListener>("a", journal);
    auto b = std::make_shared<ThemeListener>("b", journal);
    EXPECT_EQ(AddEventListener<EQXTheme>(a), QXResult::Ok);
    EXPECT_EQ(AddEventListener<EQXTheme>(b), QXResult::Ok);
    EXPECT_EQ(AddEventListener<EQXTheme>(a), QXResult::Ok);
    Fire();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "a"}));

    journal.clear();
    // Removal takes the earliest match: a, b, a becomes b, a. Taking the last one would leave a,
    // b.
    EXPECT_EQ(RemoveEventListener<EQXTheme>(a), QXResult::Ok);
    Fire();
    EXPECT_EQ(journal, (std::vector<std::string>{"b", "a"}));
}

TEST_F(QXEventServiceTest, ListenerRemovedDuringFiringIsCalledOnceAndNotAgain) {
    auto a = std::make_shared<ThemeListener>("a", journal);
    auto b = std::make_shared<ThemeListener>("b", journal);
    std::weak_ptr<ThemeListener> weakA = a;
    // A shared pointer captured here would make the listener own itself and never be freed. The
    // weak one can be locked during the call, since the firing's copy holds the listener.
    a->onCall = [weakA] {
        if (auto self = weakA.lock()) {
            EXPECT_EQ(RemoveEventListener<EQXTheme>(self), QXResult::Ok);
        }
    };
    // b adds a listener that this firing must not call.
    b->onCall = [&] {
        EXPECT_EQ(AddEventListener<EQXTheme>(std::make_shared<ThemeListener>("late", journal)), QXResult::Ok);
    };
    // The first firing works on a copy with a and b, so b is called although a has just removed
    // itself, and "late" has to wait. The registry then holds b and "late", which the second
    // firing calls.
    EXPECT_EQ(AddEventListener<EQXTheme>(a), QXResult::Ok);
    EXPECT_EQ(AddEventListener<EQXTheme>(b), QXResult::Ok);
    a.reset(); // the firing's copy keeps it alive

    Fire();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
    journal.clear();
    b->onCall = nullptr;
    Fire();
    EXPECT_EQ(journal, (std::vector<std::string>{"b", "late"}));
}

TEST_F(QXEventServiceTest, RemovingTheLastListenerRemovesTheType) {
    std::shared_ptr<IQXEventService> service;
    ASSERT_EQ(GetEventService(service), QXResult::Ok);
    auto a = std::make_shared<ThemeListener>("a", journal);
    EXPECT_EQ(service->AddListener(EQXTheme::kInterfaceName, a), QXResult::Ok);
    EXPECT_EQ(service->RemoveListener(EQXTheme::kInterfaceName, a), QXResult::Ok);
    EXPECT_EQ(service->RemoveListener(EQXTheme::kInterfaceName, a), QXResult::NotAvailable);
    EXPECT_EQ(service->RemoveListener("EQXNothing", a), QXResult::NotAvailable);

    // With no list the out list is left as it was; with one it is replaced.
    QXListenerList listeners{a, a};
    // A leftover empty list would have been copied over these two entries, so the size of 2 shows
    // that the list itself is gone.
    EXPECT_EQ(service->GetListeners(EQXTheme::kInterfaceName, listeners), QXResult::Ok);
    EXPECT_EQ(listeners.size(), 2u);
    auto b = std::make_shared<ThemeListener>("b", journal);
    EXPECT_EQ(service->AddListener(EQXTheme::kInterfaceName, b), QXResult::Ok);
    EXPECT_EQ(service->GetListeners(EQXTheme::kInterfaceName, listeners), QXResult::Ok);
    // Replaced, not appended to: 1 entry and not 3.
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners.front(), b);
}

// Uses no fixture, so no event service is registered here.
TEST(QXEventServiceMissing, ConvenienceFunctionsNeedTheService) {
    std::vector<std::string> journal;
    auto a = std::make_shared<ThemeListener>("a", journal);
    EXPECT_EQ(AddEventListener<EQXTheme>(a), QXResult::NotAvailable);
    EXPECT_EQ(RemoveEventListener<EQXTheme>(a), QXResult::NotAvailable);
}

} // namespace
