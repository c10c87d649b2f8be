#include "framework/core/QXServiceManager.h"

#include "framework/core/QXLifecycleTrace.h"

#include <algorithm>
#include <vector>

namespace {

enum class PriorityKind { Start, Stop };

int PriorityOf(const std::shared_ptr<IQXService>& service, PriorityKind kind) {
    auto* priority = dynamic_cast<IQXServicePriority*>(service.get());
    if (!priority)
        return 0;
    int value = 0;
    // The answer of the priority call is not looked at; the value is preset.
    if (kind == PriorityKind::Start)
        (void)priority->GetStartPriority(value);
    else
        (void)priority->GetStopPriority(value);
    return value;
}

struct NamedService {
    std::string interfaceName;
    std::shared_ptr<IQXService> service;
};

// Copies the services in map order and sorts them by descending priority;
// equal priorities keep the map order.
std::vector<NamedService>
OrderedServices(const std::map<std::string, std::shared_ptr<IQXService>, std::less<>>& services,
                PriorityKind kind) {
    std::vector<std::pair<int, NamedService>> ranked;
    ranked.reserve(services.size());
    for (const auto& [name, service] : services)
        ranked.emplace_back(PriorityOf(service, kind), NamedService{name, service});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<NamedService> ordered;
    ordered.reserve(ranked.size());
    for (auto& entry : ranked)
        ordered.push_back(std::move(entry.second));
    return ordered;
}

} // namespace

QXServiceManager::ServiceMap QXServiceManager::Snapshot() {
    std::lock_guard lock(m_mutex);
    return m_services;
}

QXResult QXServiceManager::InitializeAll() {
    auto ordered = OrderedServices(Snapshot(), PriorityKind::Start);
    // A service that fails to start does not hold up the others.
    for (const auto& entry : ordered) {
        TraceLifecycle("initialize " + entry.interfaceName);
        (void)entry.service->Initialize();
    }
    return QXResult::Ok;
}

QXResult QXServiceManager::StopAll() {
    auto ordered = OrderedServices(Snapshot(), PriorityKind::Stop);
    // Every service is asked to stop, whatever the ones before it said.
    for (const auto& entry : ordered) {
        TraceLifecycle("stop " + entry.interfaceName);
        (void)entry.service->Stop();
    }
    return QXResult::Ok;
}

QXResult QXServiceManager::TerminateAll() {
    auto ordered = OrderedServices(Snapshot(), PriorityKind::Stop);
    for (const auto& entry : ordered) {
        // Every service goes, whatever it answers.
        TraceLifecycle("terminate " + entry.interfaceName);
        (void)entry.service->Stop();
        (void)entry.service->Terminate();
    }
    {
        std::lock_guard lock(m_mutex);
        m_services.clear();
    }
    // Release in stop order: the last holder of each service is this list.
    for (auto& entry : ordered)
        entry.service.reset();
    return QXResult::Ok;
}

QXResult QXServiceManager::RegisterService(std::string_view interfaceName,
                                           std::shared_ptr<IQXService> service) {
    if (!service)
        return QXResult::False;
    std::lock_guard lock(m_mutex);
    m_services.try_emplace(std::string(interfaceName), std::move(service));
    return QXResult::Ok;
}

QXResult QXServiceManager::GetService(std::string_view interfaceName, std::shared_ptr<IQXService>& service) {
    std::lock_guard lock(m_mutex);
    auto it = m_services.find(interfaceName);
    if (it == m_services.end())
        return QXResult::False;
    service = it->second;
    return QXResult::Ok;
}

QXResult QXServiceManager::GetServiceCount(int& count) {
    std::lock_guard lock(m_mutex);
    count = static_cast<int>(m_services.size());
    return QXResult::Ok;
}

QXServiceManager& GetServiceManager() {
    static QXServiceManager manager;
    return manager;
}
