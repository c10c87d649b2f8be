/*
 * Stores the listeners in a map from interface name to list. A list is made with its first
 * listener and dropped with its last, so no stored list is empty. The free functions look the
 * service up anew on each call and pass the work to its methods.
 */
#include "framework/core/QXEventService.h"

#include "framework/core/QXServiceManager.h"

QXResult GetEventService(std::shared_ptr<IQXEventService>& service) {
    return GetTypedService(service);
}

QXResult QXEventService::GetName(std::wstring& name) {
    name = L"QXEventService";
    return QXResult::Ok;
}

QXResult QXEventService::AddListener(std::string_view listenerInterface, std::shared_ptr<IQXEvent> listener) {
    if (!listener)
        return QXResult::NullArgument;
    // The map's transparent comparison finds a string_view directly; a std::string is built only
    // for a new list.
    auto it = m_lists.find(listenerInterface);
    if (it == m_lists.end())
        it = m_lists.emplace(std::string(listenerInterface), QXListenerList{}).first;
    it->second.push_back(std::move(listener));
    return QXResult::Ok;
}

QXResult QXEventService::RemoveListener(std::string_view listenerInterface,
                                        const std::shared_ptr<IQXEvent>& listener) {
    auto it = m_lists.find(listenerInterface);
    if (it == m_lists.end())
        return QXResult::NotAvailable;
    auto& list = it->second;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        // Listeners match by address, and only the earliest match goes: one added twice needs two
        // removals.
        if (entry->get() == listener.get()) {
            list.erase(entry);
            // This ends the life of the list that `list` refers to, so nothing may use it
            // afterwards.
            if (list.empty())
                m_lists.erase(it);
            return QXResult::Ok;
        }
    }
    return QXResult::NotAvailable;
}

QXResult QXEventService::GetListeners(std::string_view listenerInterface, QXListenerList& listeners) {
    auto it = m_lists.find(listenerInterface);
    // Without a list the caller's own stays untouched and the answer is still Ok, so callers
    // should pass an empty one.
    if (it != m_lists.end())
        listeners = it->second;
    return QXResult::Ok;
}

QXResult AddEventListener(std::string_view listenerInterface, std::shared_ptr<IQXEvent> listener) {
    std::shared_ptr<IQXEventService> service;
    if (GetEventService(service) != QXResult::Ok)
        return QXResult::NotAvailable;
    return service->AddListener(listenerInterface, std::move(listener));
}

QXResult RemoveEventListener(std::string_view listenerInterface, const std::shared_ptr<IQXEvent>& listener) {
    std::shared_ptr<IQXEventService> service;
    if (GetEventService(service) != QXResult::Ok)
        return QXResult::NotAvailable;
    return service->RemoveListener(listenerInterface, listener);
}
