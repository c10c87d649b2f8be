#pragma once

#include "framework/core/IQXEventService.h"
#include "framework/core/QXListeners.h"

#include <map>
#include <string>

// The registry of listener lists, one per listener interface, in the order
// the listeners were added. No lock: all registrations and firings happen on
// the UI thread.
class QXEventService final : public IQXEventService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    QXResult AddListener(std::string_view listenerInterface, std::shared_ptr<IQXEvent> listener) override;
    QXResult RemoveListener(std::string_view listenerInterface,
                            const std::shared_ptr<IQXEvent>& listener) override;
    QXResult GetListeners(std::string_view listenerInterface, QXListenerList& listeners) override;

private:
    std::map<std::string, QXListenerList, std::less<>> m_lists;
};

// Convenience forms that find the event service; NotAvailable without one.
QXResult AddEventListener(std::string_view listenerInterface, std::shared_ptr<IQXEvent> listener);
QXResult RemoveEventListener(std::string_view listenerInterface, const std::shared_ptr<IQXEvent>& listener);

template <typename Listener> QXResult AddEventListener(std::shared_ptr<IQXEvent> listener) {
    return AddEventListener(Listener::kInterfaceName, std::move(listener));
}
template <typename Listener> QXResult RemoveEventListener(const std::shared_ptr<IQXEvent>& listener) {
    return RemoveEventListener(Listener::kInterfaceName, listener);
}

// Fires an event: copies the current list and calls `call` on each listener
// in order. Listeners added or removed meanwhile do not change this firing.
template <typename Listener, typename Call> void FireEvent(Call&& call) {
    std::shared_ptr<IQXEventService> service;
    if (GetEventService(service) != QXResult::Ok)
        return;
    QXListenerList listeners;
    if (service->GetListeners(Listener::kInterfaceName, listeners) != QXResult::Ok)
        return;
    for (const auto& entry : listeners) {
        // A listener's answer is not looked at: every listener hears the
        // event whatever the ones before it said.
        if (auto* listener = dynamic_cast<Listener*>(entry.get()))
            (void)call(*listener);
    }
}

// Offers an event that a listener may take: calls `call(listener, handled)`
// on each listener of a copy of the list, in order, until one sets `handled`;
// the later ones are not told. True when one took it.
template <typename Listener, typename Call> bool OfferEvent(Call&& call) {
    std::shared_ptr<IQXEventService> service;
    if (GetEventService(service) != QXResult::Ok)
        return false;
    QXListenerList listeners;
    if (service->GetListeners(Listener::kInterfaceName, listeners) != QXResult::Ok)
        return false;
    bool handled = false;
    for (const auto& entry : listeners) {
        auto* listener = dynamic_cast<Listener*>(entry.get());
        if (!listener)
            continue;
        // Only `handled` counts: a listener's answer does not stop the others.
        (void)call(*listener, handled);
        if (handled)
            return true;
    }
    return false;
}
