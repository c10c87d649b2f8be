/*
 * Keeps a registry of actions by name and turns an action text such as ShowView(Home) into a call
 * of that action. Execution looks the action up, wraps it with its arguments in a callback and
 * posts that to the message callback service; the callback's Invoke then calls Execute. The
 * registry lock covers just the map access, so an action's GetName and Execute are called without
 * it.
 */
#include "framework/core/QXActionService.h"

#include "framework/core/QXActionText.h"

#include <mutex>
#include <new>

QXResult QXActionService::GetName(std::wstring& name) {
    name = L"QXActionService";
    return QXResult::Ok;
}

QXResult QXActionService::RegisterAction(std::shared_ptr<IQXAction> action) {
    if (!action)
        return QXResult::NullArgument;
    std::wstring name;
    if (QXResult r = action->GetName(name); r != QXResult::Ok)
        return r;
    std::unique_lock lock(m_mutex);
    // try_emplace leaves an existing entry alone: once ShowView is registered, a second ShowView
    // answers NotAvailable and the first action stays.
    if (!m_actions.try_emplace(std::move(name), std::move(action)).second)
        return QXResult::NotAvailable;
    return QXResult::Ok;
}

QXResult QXActionService::FindAction(const wchar_t* text, std::shared_ptr<IQXAction>& action) {
    std::wstring arguments;
    return FindActionAndArguments(text, action, arguments);
}

QXResult QXActionService::FindActionAndArguments(const wchar_t* text, std::shared_ptr<IQXAction>& action,
                                                 std::wstring& arguments) {
    if (!text)
        return QXResult::NullArgument;
    std::wstring name;
    std::wstring parsedArguments;
    ParseActionString(text, name, parsedArguments);
    // Written before the look-up, so Unknown(1) sets arguments to "1" even though the answer is
    // NotFound. A text without arguments sets it to empty, because parsedArguments starts empty,
    // and no older value of the caller survives.
    arguments = std::move(parsedArguments);
    std::shared_lock lock(m_mutex);
    auto it = m_actions.find(name);
    if (it == m_actions.end())
        return QXResult::NotFound;
    action = it->second;
    return QXResult::Ok;
}

QXResult QXActionService::ExecuteAction(const wchar_t* text, bool async) {
    if (!text)
        return QXResult::NullArgument;
    // The text is parsed once, here; the queued run takes the arguments.
    std::shared_ptr<IQXAction> action;
    std::wstring arguments;
    QXResult found = FindActionAndArguments(text, action, arguments);
    if (found != QXResult::Ok)
        return found;
    if (!action)
        return QXResult::NotAvailable;

    std::shared_ptr<IQXMessageCallback> callback;
    try {
        callback = std::make_shared<QXMSGCBExecuteAction>(std::move(action), std::move(arguments));
    } catch (const std::bad_alloc&) {
        return QXResult::Failed;
    }

    std::shared_ptr<IQXMessageCallbackService> messages;
    if (GetMessageCallbackService(messages) != QXResult::Ok)
        return QXResult::NotAvailable;
    // The flag passed on is the inverse of async: ExecuteAction(text, false) posts with true.
    return messages->PostMessageCallback(std::move(callback), !async);
}

QXResult QXMSGCBExecuteAction::Invoke() {
    if (!m_action)
        return QXResult::NotAvailable;
    QXResult result = m_action->Execute(m_arguments);
    // Reset after Execute whatever its result, so the rectangle is still there while the action
    // runs but does not carry over to the next one.
    ToolbarButtonAnchorRect = QXRect{};
    return result;
}
