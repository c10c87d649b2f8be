/*
 * Contract for a registry of listeners, filed under the kInterfaceName of their listener
 * interface.
 */
#pragma once

#include "framework/core/IQXEvent.h"
#include "framework/core/IQXService.h"

#include <list>
#include <memory>
#include <string_view>

using QXListenerList = std::list<std::shared_ptr<IQXEvent>>;

class IQXEventService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXEventService";
    virtual QXResult AddListener(std::string_view listenerInterface, std::shared_ptr<IQXEvent> listener) = 0;
    virtual QXResult RemoveListener(std::string_view listenerInterface,
                                    const std::shared_ptr<IQXEvent>& listener) = 0;
    /* The list holds shared pointers, so a listener fetched here stays alive while the caller
       walks the list. */
    virtual QXResult GetListeners(std::string_view listenerInterface, QXListenerList& listeners) = 0;
};

QXResult GetEventService(std::shared_ptr<IQXEventService>& service);
