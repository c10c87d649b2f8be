#pragma once

#include "framework/core/IQXService.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class IQXServiceManager : public IQXObject {
public:
    virtual QXResult InitializeAll() = 0;
    virtual QXResult TerminateAll() = 0;
    virtual QXResult RegisterService(std::string_view interfaceName, std::shared_ptr<IQXService> service) = 0;
    virtual QXResult GetService(std::string_view interfaceName, std::shared_ptr<IQXService>& service) = 0;
    virtual QXResult GetServiceCount(int& count) = 0;
    virtual QXResult Touch() = 0;
    virtual QXResult StopAll() = 0;
};

// The registry of services, keyed by the interface's declared name. Services
// of equal priority run in the byte order of their interface names.
//
// Registration and the run-wide operations happen on the UI thread; workers
// look services up at any time, also while the run ends, so the map takes a
// lock. Services are called with no lock held.
class QXServiceManager final : public IQXServiceManager {
public:
    QXResult InitializeAll() override;
    QXResult TerminateAll() override;
    QXResult RegisterService(std::string_view interfaceName, std::shared_ptr<IQXService> service) override;
    QXResult GetService(std::string_view interfaceName, std::shared_ptr<IQXService>& service) override;
    QXResult GetServiceCount(int& count) override;
    QXResult Touch() override { return QXResult::Ok; }
    QXResult StopAll() override;

    template <typename Interface> QXResult RegisterService(std::shared_ptr<IQXService> service) {
        return RegisterService(Interface::kInterfaceName, std::move(service));
    }

private:
    using ServiceMap = std::map<std::string, std::shared_ptr<IQXService>, std::less<>>;
    ServiceMap Snapshot();

    std::mutex m_mutex;
    ServiceMap m_services;
};

// The process's one service manager.
QXServiceManager& GetServiceManager();

// Looks up the service registered under Interface and casts it. Ok with the
// pointer set when the cast works; False with an empty pointer when it does
// not; False with `out` untouched when nothing is registered.
template <typename Interface> QXResult GetTypedService(std::shared_ptr<Interface>& out) {
    std::shared_ptr<IQXService> service;
    if (GetServiceManager().GetService(Interface::kInterfaceName, service) != QXResult::Ok)
        return QXResult::False;
    out = std::dynamic_pointer_cast<Interface>(service);
    return out ? QXResult::Ok : QXResult::False;
}

// The result of `call` (given the service) on the service registered under
// Interface; NotAvailable when there is none.
template <typename Interface, typename Call> QXResult CallService(Call&& call) {
    std::shared_ptr<Interface> service;
    if (GetTypedService(service) != QXResult::Ok)
        return QXResult::NotAvailable;
    return call(*service);
}
