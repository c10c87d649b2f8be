#pragma once

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXMessageCallbackService.h"

#include <map>
#include <shared_mutex>
#include <string>

// Actions by name. Registrations happen in the create step on the UI thread;
// look-ups come from any thread, so the map takes a reader-writer lock.
class QXActionService final : public IQXActionService {
public:
    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override;

    QXResult RegisterAction(std::shared_ptr<IQXAction> action) override;
    QXResult FindAction(const wchar_t* text, std::shared_ptr<IQXAction>& action) override;
    QXResult FindActionAndArguments(const wchar_t* text, std::shared_ptr<IQXAction>& action,
                                    std::wstring& arguments) override;
    QXResult ExecuteAction(const wchar_t* text, bool async) override;

private:
    std::shared_mutex m_mutex;
    std::map<std::wstring, std::shared_ptr<IQXAction>> m_actions;
};

// Runs one action on the UI thread: splits the stored text again, calls the
// action's Execute with the argument text, then clears ToolbarButtonAnchorRect.
// Holds the action, so a queued action outlives the registry.
class QXMSGCBExecuteAction final : public IQXMessageCallback {
public:
    QXMSGCBExecuteAction(std::shared_ptr<IQXAction> action, std::wstring arguments)
        : m_action(std::move(action)), m_arguments(std::move(arguments)) {}
    QXResult Invoke() override;

private:
    std::shared_ptr<IQXAction> m_action;
    std::wstring m_arguments;
};
