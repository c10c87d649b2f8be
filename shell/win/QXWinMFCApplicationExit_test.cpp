/*
 * Checks what EndApplication does to a started and to a never started application. A listener and
 * an activity write into one journal owned by the fixture, so the order of their entries shows the
 * order of the steps. Run builds the application around both, and each test then compares the
 * whole journal.
 */
#include "shell/win/QXWinMFCApplicationExit.h"

#include "framework/core/QXApplicationLifecycle.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXIdleApplicationClient.h"
#include "framework/core/testing/QXTestApplicationService.h"
#include "framework/core/win/QXWinMFCApplicationActivity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

class DestroyRecordingActivity final : public QXWinMFCApplicationActivity {
public:
    explicit DestroyRecordingActivity(Journal& journal) : m_journal(journal) {}
    QXResult OnDestroy() override {
        m_journal.push_back("OnDestroy");
        // Ending the services here means a listener called after this step would find no event
        // service and write the other entry.
        return GetServiceManager().TerminateAll();
    }

private:
    // Refers to the fixture's journal, which outlives the services because TearDown terminates
    // them before the fixture's members are destroyed.
    Journal& m_journal;
};

class DestroyingListener final : public EQXApplication {
public:
    explicit DestroyingListener(Journal& journal) : m_journal(journal) {}
    QXResult OnApplicationStarted() override { return QXResult::Ok; }
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override {
        // The services must still be there for the listener to use.
        std::shared_ptr<IQXEventService> events;
        // Looking the service up is the probe: its result picks the journal entry, so a wrong
        // order shows in the text.
        m_journal.push_back(GetEventService(events) == QXResult::Ok
                                ? "OnApplicationDestroying with services"
                                : "OnApplicationDestroying without services");
        return QXResult::Ok;
    }

private:
    Journal& m_journal;
};

class QXWinMFCApplicationExitTest : public ::testing::Test {
protected:
    // The started state outlives a single test, so it is cleared on both sides of each one.
    void SetUp() override { ResetApplicationStartedForTesting(); }
    void TearDown() override {
        (void)GetServiceManager().TerminateAll(); // nothing to report when already empty
        ResetApplicationStartedForTesting();
    }

    // Brings an application up to the resume step (or not), with one
    // application listener.
    void Run(bool resume) {
        // The event service is registered by hand first, since the listener has to be added to it
        // before the application is created.
        auto events = std::make_shared<QXEventService>();
        ASSERT_EQ(GetServiceManager().RegisterService<IQXEventService>(events), QXResult::Ok);
        ASSERT_EQ(events->AddListener(EQXApplication::kInterfaceName,
                                      std::make_shared<DestroyingListener>(journal)),
                  QXResult::Ok);
        auto activity = std::make_shared<DestroyRecordingActivity>(journal);
        ASSERT_EQ(CreateApplication(std::make_shared<QXTestApplicationService>(
                      L"Test", L"Tester", activity, std::make_shared<QXWinMFCApplicationActivity>(),
                      std::make_shared<QXIdleApplicationClient>())),
                  QXResult::Ok);
        // Creating alone does not count as started; without the resume step EndApplication returns
        // early.
        if (resume) {
            ASSERT_EQ(ResumeApplication(), QXResult::Ok);
        }
    }

    Journal journal;
};

TEST_F(QXWinMFCApplicationExitTest, ListenersHearTheEndBeforeTheServicesStop) {
    Run(true);
    EXPECT_EQ(EndApplication(), QXResult::Ok);
    // Comparing the full list also catches a missing or repeated entry.
    EXPECT_EQ(journal, (Journal{"OnApplicationDestroying with services", "OnDestroy"}));
}

TEST_F(QXWinMFCApplicationExitTest, AnApplicationThatNeverStartedHearsNothing) {
    Run(false);
    EXPECT_EQ(EndApplication(), QXResult::Ok);
    // Neither the listener nor OnDestroy ran, though Run had set up both.
    EXPECT_TRUE(journal.empty());
}

} // namespace
