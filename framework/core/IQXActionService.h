#pragma once

#include "framework/core/IQXAction.h"
#include "framework/core/IQXService.h"
#include "framework/core/QXRect.h"

#include <memory>
#include <string>

// The registry of named actions. Action texts are zero-terminated; a null
// text gives NullArgument. Names are compared exactly (case-sensitive).
class IQXActionService : public IQXService {
public:
    static constexpr const char* kInterfaceName = "IQXActionService";
    // NullArgument for no action; NotAvailable when its name is taken (the
    // first registration stays).
    virtual QXResult RegisterAction(std::shared_ptr<IQXAction> action) = 0;
    // The action named by the text; NotFound (out untouched) when none.
    virtual QXResult FindAction(const wchar_t* text, std::shared_ptr<IQXAction>& action) = 0;
    // The same, also giving the text's argument text ("" when it has none).
    virtual QXResult FindActionAndArguments(const wchar_t* text, std::shared_ptr<IQXAction>& action,
                                            std::wstring& arguments) = 0;
    // Runs the named action on the UI thread: with async false the call
    // returns after it has run, with async true at once. Ok once handed to
    // the UI thread; the action's own result is not passed back.
    virtual QXResult ExecuteAction(const wchar_t* text, bool async) = 0;
};

QXResult GetActionService(std::shared_ptr<IQXActionService>& service);

// One call on the registered action service; NotAvailable without one.
QXResult AddAction(std::shared_ptr<IQXAction> action);
// Runs the action on the UI thread and returns after it has run.
QXResult ExecuteAction(const wchar_t* text);
// Queues the action for the UI thread and returns at once.
QXResult ExecuteActionAsync(const wchar_t* text);

// The screen rectangle of the control that started the current action, all
// zero when none. A toolbar button sets it just before queuing its action;
// every run through ExecuteAction clears it after the action returns. UI
// thread only.
extern QXRect ToolbarButtonAnchorRect;
