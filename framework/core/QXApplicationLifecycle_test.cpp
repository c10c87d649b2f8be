#include "framework/core/QXApplicationLifecycle.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"
#include "framework/core/testing/QXIdleApplicationClient.h"
#include "framework/core/testing/QXTestApplicationService.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Writes each operation to the journal as name.slot, for example platform.OnCreate, and answers
// with the result a test has set for that slot. The journal is held by reference and must outlive
// the activity.
class RecordingActivity : public IQXApplicationActivity {
public:
    RecordingActivity(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    std::map<std::string, QXResult> results; // slot -> result, Ok when absent
    std::function<void(const std::string&)> onSlot;

    QXResult OnCreate() override { return Slot("OnCreate"); }
    QXResult OnStart() override { return Slot("OnStart"); }
    QXResult OnResume() override { return Slot("OnResume"); }
    QXResult OnPause() override { return Slot("OnPause"); }
    QXResult OnDestroy() override { return Slot("OnDestroy"); }
    QXResult OnCreateApplication() override { return Slot("OnCreateApplication"); }
    QXResult OnStartApplication() override { return Slot("OnStartApplication"); }
    QXResult OnResumeApplication() override { return Slot("OnResumeApplication"); }
    QXResult OnPostStartApplication() override { return Slot("OnPostStartApplication"); }
    QXResult OnPauseApplication() override { return Slot("OnPauseApplication"); }
    QXResult OnDestroyApplication() override { return Slot("OnDestroyApplication"); }

private:
    QXResult Slot(const std::string& slot) {
        // Recorded before the result is looked up, so an operation that fails still appears in the
        // journal as the last one reached.
        m_journal.push_back(m_name + "." + slot);
        if (onSlot)
            onSlot(slot);
        auto it = results.find(slot);
        return it == results.end() ? QXResult::Ok : it->second;
    }
    std::string m_name;
    Journal& m_journal;
};

// Answers Failed from both Start and Stop on purpose: the steps must still return Ok, which shows
// that they do not depend on the client's answer.
class RecordingClient : public QXIdleApplicationClient {
public:
    explicit RecordingClient(Journal& journal) : m_journal(journal) {}
    QXResult Start() override { return Record("client.Start"); }
    QXResult Stop() override { return Record("client.Stop"); }

private:
    QXResult Record(const char* what) {
        m_journal.push_back(what);
        return QXResult::Failed; // ignored by the lifecycle
    }
    Journal& m_journal;
};

// Records just the started event; the other events answer Ok without a trace. The name tells apart
// several listeners that share one journal.
class StartedListener : public EQXApplication {
public:
    StartedListener(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    QXResult OnApplicationStarted() override {
        m_journal.push_back(m_name + ".OnApplicationStarted");
        return QXResult::Ok;
    }
    QXResult OnApplicationResized() override { return QXResult::Ok; }
    QXResult OnApplicationSuspended(bool) override { return QXResult::Ok; }
    QXResult OnApplicationDestroying() override { return QXResult::Ok; }

private:
    std::string m_name;
    Journal& m_journal;
};

class QXApplicationLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset here as well as in TearDown, so that a test does not depend on what ran before the
        // fixture was set up.
        ResetApplicationStartedForTesting();
        common = std::make_shared<RecordingActivity>("common", journal);
        platform = std::make_shared<RecordingActivity>("platform", journal);
        client = std::make_shared<RecordingClient>(journal);
    }
    void TearDown() override {
        // Terminating the manager drops the application and event services, so the next test
        // starts with none registered.
        EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);
        ResetApplicationStartedForTesting();
    }
    // With withClient false the service is built with an empty client pointer, the case in which
    // resume answers False.
    std::shared_ptr<IQXApplicationService> MakeService(bool withClient = true) {
        return std::make_shared<QXTestApplicationService>(
            L"Test", L"Tester", common, platform,
            withClient ? client : std::shared_ptr<IQXApplicationClient>());
    }
    // Declared before the activities and the client, which hold references to it: members are
    // destroyed in reverse order, so the journal goes last.
    Journal journal;
    std::shared_ptr<RecordingActivity> common, platform;
    std::shared_ptr<RecordingClient> client;
};

TEST_F(QXApplicationLifecycleTest, StepsCallActivitiesInTheirFixedOrder) {
    auto listeners = std::make_shared<QXEventService>();
    EXPECT_EQ(GetServiceManager().RegisterService<IQXEventService>(listeners), QXResult::Ok);
    EXPECT_EQ(listeners->AddListener(EQXApplication::kInterfaceName,
                                     std::make_shared<StartedListener>("first", journal)),
              QXResult::Ok);
    EXPECT_EQ(listeners->AddListener(EQXApplication::kInterfaceName,
                                     std::make_shared<StartedListener>("second", journal)),
              QXResult::Ok);

    EXPECT_EQ(CreateApplication(MakeService()), QXResult::Ok);
    EXPECT_EQ(StartApplication(), QXResult::Ok);
    EXPECT_EQ(ResumeApplication(), QXResult::Ok);
    EXPECT_TRUE(IsApplicationStarted());
    EXPECT_EQ(PostStartApplication(), QXResult::Ok);
    EXPECT_EQ(DestroyApplication(), QXResult::Ok);

    EXPECT_EQ(journal, (Journal{
                           "platform.OnCreate",
                           "platform.OnCreateApplication",
                           "common.OnCreate",
                           "common.OnCreateApplication",
                           "platform.OnStart",
                           "platform.OnStartApplication",
                           "common.OnStart",
                           "common.OnStartApplication",
                           "platform.OnResume",
                           "platform.OnResumeApplication",
                           "common.OnResume",
                           "common.OnResumeApplication",
                           "client.Start",
                           "first.OnApplicationStarted",
                           "second.OnApplicationStarted",
                           "platform.OnPostStartApplication",
                           "common.OnPostStartApplication",
                           "client.Stop",
                           "platform.OnDestroyApplication",
                           "platform.OnDestroy",
                           "common.OnDestroyApplication",
                           "common.OnDestroy",
                       }));
}

TEST_F(QXApplicationLifecycleTest, AStepStopsAtTheFirstFailure) {
    // The very first operation fails, so nothing else of the create step may run and its result
    // must come back unchanged.
    platform->results["OnCreate"] = QXResult::InvalidArgument;
    EXPECT_EQ(CreateApplication(MakeService()), QXResult::InvalidArgument);
    EXPECT_EQ(journal, (Journal{"platform.OnCreate"}));

    // The service was registered all the same, so later steps find it.
    std::shared_ptr<IQXApplicationService> found;
    EXPECT_EQ(GetApplicationService(found), QXResult::Ok);

    journal.clear();
    // Here the failure comes third: both platform operations have run, common.OnStart answers
    // NotAvailable, and common.OnStartApplication must be missing from the journal.
    common->results["OnStart"] = QXResult::NotAvailable;
    EXPECT_EQ(StartApplication(), QXResult::NotAvailable);
    EXPECT_EQ(journal, (Journal{"platform.OnStart", "platform.OnStartApplication", "common.OnStart"}));
}

TEST_F(QXApplicationLifecycleTest, WithoutAClientTheApplicationNeverCountsAsStarted) {
    EXPECT_EQ(CreateApplication(MakeService(false)), QXResult::Ok);
    EXPECT_EQ(StartApplication(), QXResult::Ok);
    // Cleared so that the final comparison covers resume and everything after it. The four resume
    // operations are expected because the client is looked up after them; the two later steps
    // return Ok without adding an entry.
    journal.clear();
    EXPECT_EQ(ResumeApplication(), QXResult::False);
    EXPECT_FALSE(IsApplicationStarted());
    EXPECT_EQ(PostStartApplication(), QXResult::Ok);
    EXPECT_EQ(DestroyApplication(), QXResult::Ok);
    EXPECT_EQ(journal, (Journal{"platform.OnResume", "platform.OnResumeApplication", "common.OnResume",
                                "common.OnResumeApplication"}));
}

TEST_F(QXApplicationLifecycleTest, MissingActivitiesEndTheStepBeforeAnyCall) {
    auto noCommon = std::make_shared<QXTestApplicationService>(L"Test", L"Tester", nullptr, platform, client);
    // The answer is the service's own NotAvailable for the missing common activity. The journal
    // stays empty although the platform activity exists, because both are fetched before either is
    // called.
    EXPECT_EQ(CreateApplication(noCommon), QXResult::NotAvailable);
    EXPECT_TRUE(journal.empty());
    std::shared_ptr<IQXApplicationService> found;
    EXPECT_EQ(GetApplicationService(found), QXResult::Ok);
    // Removes the service that the failed create step left registered, so that the next call meets
    // the case of no service.
    EXPECT_EQ(GetServiceManager().TerminateAll(), QXResult::Ok);

    EXPECT_EQ(StartApplication(), QXResult::NotAvailable); // no service at all
    EXPECT_TRUE(journal.empty());
}

} // namespace
