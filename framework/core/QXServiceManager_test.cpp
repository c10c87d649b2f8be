/*
 * Pins down how the service manager orders, keeps and releases services. Recording services append
 * their lifecycle calls to a journal owned by the test, which compares the whole sequence with an
 * expected list. The manager is a local declared after the journal, so services go before the
 * vector they refer to; only the typed lookup uses the process-wide manager and has to empty it
 * again. The last test adds a worker thread that looks services up during registration and
 * termination.
 */
#include "framework/core/QXServiceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every call of every service into one shared journal.
class RecordingService : public IQXService {
public:
    // The journal is held by reference and must outlive the service. It is written without a lock,
    // so lifecycle calls have to come from one thread at a time.
    RecordingService(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}
    QXResult Initialize() override { return Record("init"); }
    QXResult Stop() override { return Record("stop"); }
    QXResult Terminate() override { return Record("term"); }
    QXResult GetName(std::wstring& name) override {
        name.assign(m_name.begin(), m_name.end());
        return QXResult::Ok;
    }

private:
    QXResult Record(const char* what) {
        m_journal.push_back(std::string(what) + " " + m_name);
        return QXResult::Failed; // failures never stop a run
    }
    std::string m_name;
    std::vector<std::string>& m_journal;
};

// Carries both interfaces in one object, because the manager finds priorities by a dynamic_cast
// from IQXService to IQXServicePriority; a plain RecordingService fails that cast and ranks as 0.
class PrioritisedService : public RecordingService, public IQXServicePriority {
public:
    PrioritisedService(std::string name, std::vector<std::string>& journal, int start, int stop)
        : RecordingService(std::move(name), journal), m_start(start), m_stop(stop) {}
    QXResult GetStartPriority(int& p) override {
        p = m_start;
        return QXResult::Ok;
    }
    QXResult GetStopPriority(int& p) override {
        p = m_stop;
        return QXResult::Ok;
    }

private:
    int m_start, m_stop;
};

// The interfaces of the whole system, registered in a scrambled order.
const std::vector<std::string> kPlainInterfaces = {
    "IQXWinMFCHookInputService",
    "IQXThreadService",
    "IQXMessageCallbackService",
    "IQXActionService",
    "IQXViewService",
    "IQXApplicationBarService",
    "IQXPhotoSlideshowTransitionService",
    "IQXApplicationService",
    "IQXEventService",
    "IQXUpdateService",
    "IQXHttpClientFactoryService",
    "IQXLocaleService",
    "IQXMenuService",
    "IQXOAuth10Service",
    "IQXOAuth20Service",
    "IQXPhotoService",
    "IQXPhotoSlideshowFilterService",
    "IQXThemeService",
};

// The names of kPlainInterfaces in byte order, which is how the manager's map holds them and what
// its stable sort keeps for equal priorities. IQXApplicationBarService precedes
// IQXApplicationService because 'B' is less than 'S', and IQXPhotoService precedes
// IQXPhotoSlideshowFilterService because 'e' is less than 'l'. A name added to one list has to go
// into the other, here at its sorted place.
const std::vector<std::string> kExpectedMiddle = {
    "IQXActionService",
    "IQXApplicationBarService",
    "IQXApplicationService",
    "IQXEventService",
    "IQXHttpClientFactoryService",
    "IQXLocaleService",
    "IQXMenuService",
    "IQXMessageCallbackService",
    "IQXOAuth10Service",
    "IQXOAuth20Service",
    "IQXPhotoService",
    "IQXPhotoSlideshowFilterService",
    "IQXPhotoSlideshowTransitionService",
    "IQXThemeService",
    "IQXThreadService",
    "IQXUpdateService",
    "IQXViewService",
    "IQXWinMFCHookInputService",
};

// Both runs sort by descending priority. On start, INT_MAX puts the directory service first and
// INT_MAX - 1 the preference service second, before the plain ones at 0; on stop, INT_MIN + 1 and
// INT_MIN put the same two at the end, in reverse.
TEST(QXServiceManager, StartAndStopFollowPriorityThenInterfaceName) {
    std::vector<std::string> journal;
    QXServiceManager manager;
    EXPECT_EQ(manager.RegisterService("IQXPreferenceService",
                                      std::make_shared<PrioritisedService>("IQXPreferenceService", journal,
                                                                           INT_MAX - 1, INT_MIN + 1)),
              QXResult::Ok);
    for (const auto& name : kPlainInterfaces)
        EXPECT_EQ(manager.RegisterService(name, std::make_shared<RecordingService>(name, journal)),
                  QXResult::Ok);
    EXPECT_EQ(manager.RegisterService(
                  "IQXDirectoryService",
                  std::make_shared<PrioritisedService>("IQXDirectoryService", journal, INT_MAX, INT_MIN)),
              QXResult::Ok);

    EXPECT_EQ(manager.InitializeAll(), QXResult::Ok);
    std::vector<std::string> expectedStart = {"init IQXDirectoryService", "init IQXPreferenceService"};
    for (const auto& name : kExpectedMiddle)
        expectedStart.push_back("init " + name);
    EXPECT_EQ(journal, expectedStart);

    journal.clear();
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
    std::vector<std::string> expectedStop;
    // Stop and Terminate come as a pair for each service before the next one is touched, not as
    // two passes over the list.
    for (const auto& name : kExpectedMiddle) {
        expectedStop.push_back("stop " + name);
        expectedStop.push_back("term " + name);
    }
    for (const char* last : {"IQXPreferenceService", "IQXDirectoryService"}) {
        expectedStop.push_back(std::string("stop ") + last);
        expectedStop.push_back(std::string("term ") + last);
    }
    EXPECT_EQ(journal, expectedStop);

    int count = -1;
    EXPECT_EQ(manager.GetServiceCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0);
}

// Neither service has a priority, so the names alone decide: 'M' in IQXMessageCallbackService
// sorts before 'T' in IQXThreadService, against the registration order. Renaming either interface,
// or giving one a stop priority, can turn the order round.
TEST(QXServiceManager, MessageCallbacksTerminateBeforeThreads) {
    // Workers reporting their end while the UI thread joins them rely on this.
    std::vector<std::string> journal;
    QXServiceManager manager;
    EXPECT_EQ(
        manager.RegisterService("IQXThreadService", std::make_shared<RecordingService>("threads", journal)),
        QXResult::Ok);
    EXPECT_EQ(manager.RegisterService("IQXMessageCallbackService",
                                      std::make_shared<RecordingService>("callbacks", journal)),
              QXResult::Ok);
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"stop callbacks", "term callbacks", "stop threads", "term threads"}));
}

// StopAll calls Stop without Terminate and leaves the map as it was, so both services are still
// counted afterwards.
TEST(QXServiceManager, StopAllKeepsTheServices) {
    std::vector<std::string> journal;
    QXServiceManager manager;
    EXPECT_EQ(manager.RegisterService("IQXB", std::make_shared<RecordingService>("b", journal)),
              QXResult::Ok);
    EXPECT_EQ(manager.RegisterService("IQXA", std::make_shared<RecordingService>("a", journal)),
              QXResult::Ok);
    EXPECT_EQ(manager.StopAll(), QXResult::Ok);
    EXPECT_EQ(journal, (std::vector<std::string>{"stop a", "stop b"}));
    int count = 0;
    EXPECT_EQ(manager.GetServiceCount(count), QXResult::Ok);
    EXPECT_EQ(count, 2);
}

TEST(QXServiceManager, RegistrationKeepsTheFirstService) {
    std::vector<std::string> journal;
    QXServiceManager manager;
    auto first = std::make_shared<RecordingService>("first", journal);
    auto second = std::make_shared<RecordingService>("second", journal);
    EXPECT_EQ(manager.RegisterService("IQXThing", first), QXResult::Ok);
    // A duplicate name answers Ok while try_emplace leaves the first entry in place, so Ok does
    // not mean that the given service was stored.
    EXPECT_EQ(manager.RegisterService("IQXThing", second), QXResult::Ok);
    EXPECT_EQ(manager.RegisterService("IQXOther", nullptr), QXResult::False);

    int count = 0;
    EXPECT_EQ(manager.GetServiceCount(count), QXResult::Ok);
    EXPECT_EQ(count, 1);
    std::shared_ptr<IQXService> found;
    EXPECT_EQ(manager.GetService("IQXThing", found), QXResult::Ok);
    EXPECT_EQ(found, first);

    // Starting from a non-null pointer shows that a failed lookup leaves the out-parameter alone.
    std::shared_ptr<IQXService> untouched = second;
    EXPECT_EQ(manager.GetService("IQXMissing", untouched), QXResult::False);
    EXPECT_EQ(untouched, second);
}

class IQXProbeService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXProbeService";
};

TEST(QXServiceManager, TypedAccessorChecksTheInterface) {
    std::vector<std::string> journal;
    auto& manager = GetServiceManager();
    // Registered under a name whose interface the object does not implement.
    EXPECT_EQ(manager.RegisterService(IQXProbeService::kInterfaceName,
                                      std::make_shared<RecordingService>("wrong", journal)),
              QXResult::Ok);

    std::shared_ptr<IQXProbeService> probe;
    EXPECT_EQ(GetTypedService(probe), QXResult::False);
    EXPECT_EQ(probe, nullptr);

    // The manager outlives this test while its service refers to the local journal, so the entry
    // has to be removed before returning.
    EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
    EXPECT_EQ(GetTypedService(probe), QXResult::False);
}

// A worker looking services up while the UI thread registers services and
// ends the run, as a download left running at the end does.
TEST(QXServiceManager, LookUpsFromAWorkerAreSafeWhileTheMapChanges) {
    std::vector<std::string> journal;
    QXServiceManager manager;
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    // The worker copies and drops pointers but never calls a service, so the journal stays with
    // the main thread. It may drop the last reference after TerminateAll has let go, and then runs
    // that service's destructor itself.
    std::thread worker([&] {
        while (!done) {
            std::shared_ptr<IQXService> service;
            if (manager.GetService("IQXService000", service) == QXResult::Ok && service)
                ++found;
        }
    });
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 16; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IQXService%03d", i);
            EXPECT_EQ(manager.RegisterService(name, std::make_shared<RecordingService>(name, journal)),
                      QXResult::Ok);
        }
        EXPECT_EQ(manager.TerminateAll(), QXResult::Ok);
        journal.clear();
    }
    // The flag has to be set before the join, or the worker's loop never ends; the join has to
    // come before the captured locals are destroyed.
    done = true;
    worker.join();
    int count = -1;
    EXPECT_EQ(manager.GetServiceCount(count), QXResult::Ok);
    EXPECT_EQ(count, 0);
}

} // namespace
