/*
 * Holds the application's two activities and its client for the framework, and gives other code
 * short ways to reach them. The free functions find the registered service through the service
 * manager and then ask it for the client. The getters share one helper, so they all treat a part
 * that is not held alike.
 */
#include "framework/core/QXApplicationService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetApplicationService(std::shared_ptr<IQXApplicationService>& service) {
    return GetTypedService(service);
}

// Every failure on the way, from a missing service to an empty client, becomes NotAvailable. The
// client is fetched into a local first, so the caller's pointer changes on success alone.
QXResult GetApplicationClient(std::shared_ptr<IQXApplicationClient>& client) {
    std::shared_ptr<IQXApplicationService> service;
    std::shared_ptr<IQXApplicationClient> found;
    if (GetApplicationService(service) != QXResult::Ok || !service ||
        service->GetApplicationClient(found) != QXResult::Ok || !found)
        return QXResult::NotAvailable;
    client = std::move(found);
    return QXResult::Ok;
}

// Answers false when there is no client or when the client does not answer Ok, so false does not
// prove that a window is shown.
bool IsFullScreen() {
    std::shared_ptr<IQXApplicationClient> client;
    if (GetApplicationClient(client) != QXResult::Ok)
        return false;
    bool fullScreen = false;
    return client->IsFullScreen(fullScreen) == QXResult::Ok && fullScreen;
}

QXApplicationService::QXApplicationService(std::shared_ptr<IQXApplicationActivity> commonActivity,
                                           std::shared_ptr<IQXApplicationActivity> platformActivity,
                                           std::shared_ptr<IQXApplicationClient> client)
    : m_commonActivity(std::move(commonActivity)), m_platformActivity(std::move(platformActivity)),
      m_client(std::move(client)) {}

// Each reset gives up this object's reference; a part that someone else still holds lives on. The
// explicit resets keep the order fixed even if the members are declared in another order.
QXApplicationService::~QXApplicationService() {
    // Client first, then the platform activity, then the common one.
    m_client.reset();
    m_platformActivity.reset();
    m_commonActivity.reset();
}

QXResult QXApplicationService::GetName(std::wstring& name) {
    name = L"QXApplicationService";
    return QXResult::Ok;
}

namespace {
// Copies the shared pointer, so the caller becomes a further owner. When nothing is held, out
// keeps what it had.
template <typename T> QXResult CopyHeld(const std::shared_ptr<T>& held, std::shared_ptr<T>& out) {
    if (!held)
        return QXResult::NotAvailable;
    out = held;
    return QXResult::Ok;
}
} // namespace

QXResult QXApplicationService::GetCommonActivity(std::shared_ptr<IQXApplicationActivity>& activity) {
    return CopyHeld(m_commonActivity, activity);
}

QXResult QXApplicationService::GetPlatformActivity(std::shared_ptr<IQXApplicationActivity>& activity) {
    return CopyHeld(m_platformActivity, activity);
}

QXResult QXApplicationService::GetApplicationClient(std::shared_ptr<IQXApplicationClient>& client) {
    return CopyHeld(m_client, client);
}
