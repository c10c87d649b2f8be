/*
 * Drives the application through create, start, resume, post-start and destroy by calling the
 * matching operations of two activities. Each step fetches the activities from the application
 * service anew and calls the platform activity before the common one, on the way down as well.
 * Create registers the service that the later steps look up. Resume also starts the client, fires
 * the started event and sets g_started, without which post-start and destroy do nothing and answer
 * Ok.
 */
#include "framework/core/QXApplicationLifecycle.h"

#include "framework/core/QXEventService.h"
#include "framework/core/QXServiceManager.h"

#include <initializer_list>

namespace {

// Set at the end of a successful resume. DestroyApplication does not clear it; only
// ResetApplicationStartedForTesting does.
bool g_started = false;

// Owns a reference to both activities for the length of a step, which keeps the raw pointers in
// Call valid while RunInOrder works through them.
struct Activities {
    std::shared_ptr<IQXApplicationActivity> common;
    std::shared_ptr<IQXApplicationActivity> platform;
};

// Fetches both activities before a step calls either, so a missing one ends the step with no
// operation run. The service's own error is passed on; NullArgument means that it answered Ok but
// gave an empty pointer.
QXResult GetActivities(const std::shared_ptr<IQXApplicationService>& service, Activities& activities) {
    if (!service)
        return QXResult::NotAvailable;
    QXResult r = service->GetCommonActivity(activities.common);
    if (r != QXResult::Ok)
        return r;
    if (!activities.common)
        return QXResult::NullArgument;
    r = service->GetPlatformActivity(activities.platform);
    if (r != QXResult::Ok)
        return r;
    if (!activities.platform)
        return QXResult::NullArgument;
    return QXResult::Ok;
}

using ActivityStep = QXResult (IQXApplicationActivity::*)();

// One activity operation to run. The pointer does not own the activity; the caller's Activities
// must outlive the call.
struct Call {
    IQXApplicationActivity* activity;
    ActivityStep step;
};

// Runs the calls in order and stops at the first result that is not Ok.
QXResult RunInOrder(std::initializer_list<Call> calls) {
    for (const auto& call : calls) {
        QXResult r = (call.activity->*call.step)();
        if (r != QXResult::Ok)
            return r;
    }
    return QXResult::Ok;
}

std::shared_ptr<IQXApplicationService> FindService() {
    std::shared_ptr<IQXApplicationService> service;
    (void)GetApplicationService(service); // no service leaves it empty, which callers test
    return service;
}

} // namespace

QXResult CreateApplication(std::shared_ptr<IQXApplicationService> service) {
    // Not looked at: a missing service shows in the activities' look-up.
    (void)GetServiceManager().RegisterService<IQXApplicationService>(service);
    Activities a;
    QXResult r = GetActivities(service, a);
    if (r != QXResult::Ok)
        return r;
    using A = IQXApplicationActivity;
    return RunInOrder({{a.platform.get(), &A::OnCreate},
                       {a.platform.get(), &A::OnCreateApplication},
                       {a.common.get(), &A::OnCreate},
                       {a.common.get(), &A::OnCreateApplication}});
}

QXResult StartApplication() {
    Activities a;
    QXResult r = GetActivities(FindService(), a);
    if (r != QXResult::Ok)
        return r;
    using A = IQXApplicationActivity;
    return RunInOrder({{a.platform.get(), &A::OnStart},
                       {a.platform.get(), &A::OnStartApplication},
                       {a.common.get(), &A::OnStart},
                       {a.common.get(), &A::OnStartApplication}});
}

// By the time the client is looked up, both activities have already been resumed. Without a client
// the answer is False and g_started stays unset, so the later steps skip their work.
QXResult ResumeApplication() {
    auto service = FindService();
    Activities a;
    QXResult r = GetActivities(service, a);
    if (r != QXResult::Ok)
        return r;
    using A = IQXApplicationActivity;
    r = RunInOrder({{a.platform.get(), &A::OnResume},
                    {a.platform.get(), &A::OnResumeApplication},
                    {a.common.get(), &A::OnResume},
                    {a.common.get(), &A::OnResumeApplication}});
    if (r != QXResult::Ok)
        return r;
    std::shared_ptr<IQXApplicationClient> client;
    if (service->GetApplicationClient(client) != QXResult::Ok || !client)
        return QXResult::False;
    (void)client->Start(); // the client's answer is not looked at
    FireEvent<EQXApplication>([](EQXApplication& listener) { return listener.OnApplicationStarted(); });
    // Set last, so IsApplicationStarted still answers false while the client's Start runs on the
    // first resume.
    g_started = true;
    return QXResult::Ok;
}

QXResult PostStartApplication() {
    if (!g_started)
        return QXResult::Ok;
    Activities a;
    QXResult r = GetActivities(FindService(), a);
    if (r != QXResult::Ok)
        return r;
    using A = IQXApplicationActivity;
    return RunInOrder(
        {{a.platform.get(), &A::OnPostStartApplication}, {a.common.get(), &A::OnPostStartApplication}});
}

// The client is stopped before the activities are torn down. If the service or the client is
// missing, the step ends before any activity operation is called.
QXResult DestroyApplication() {
    if (!g_started)
        return QXResult::Ok;
    auto service = FindService();
    if (!service)
        return QXResult::NotAvailable;
    std::shared_ptr<IQXApplicationClient> client;
    if (service->GetApplicationClient(client) != QXResult::Ok || !client)
        return QXResult::False;
    (void)client->Stop(); // the client's answer is not looked at
    Activities a;
    QXResult r = GetActivities(service, a);
    if (r != QXResult::Ok)
        return r;
    // The service manager drops its reference to the application service in
    // the last step; `service` keeps it alive until the step is done.
    using A = IQXApplicationActivity;
    // Within an activity the order is the reverse of creation: OnDestroyApplication comes before
    // OnDestroy, whereas OnCreate comes before OnCreateApplication.
    return RunInOrder({{a.platform.get(), &A::OnDestroyApplication},
                       {a.platform.get(), &A::OnDestroy},
                       {a.common.get(), &A::OnDestroyApplication},
                       {a.common.get(), &A::OnDestroy}});
}

bool IsApplicationStarted() {
    return g_started;
}

void ResetApplicationStartedForTesting() {
    g_started = false;
}
