#pragma once

#include "framework/core/QXActionService.h"

#include "framework/core/QXUiThread.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// An action service for tests that need to see what the real one hides:
// every action it is given is noted in registration order and handed,
// behind a tap, to a real QXActionService, which does all the work. The tap
// notes every run of Execute with its arguments, its result and whether it
// ran on the UI thread. Registered before the common activity's create
// step, it takes the place of the activity's own action service.
class QXTappingActionService final : public IQXActionService {
public:
    struct Run {
        std::wstring name;
        std::wstring arguments;
        QXResult result = QXResult::Ok;
        bool onUiThread = false;
    };

    QXResult Initialize() override { return QXResult::Ok; }
    QXResult Stop() override { return QXResult::Ok; }
    QXResult Terminate() override { return QXResult::Ok; }
    QXResult GetName(std::wstring& name) override {
        name = L"QXTappingActionService";
        return QXResult::Ok;
    }

    QXResult RegisterAction(std::shared_ptr<IQXAction> action) override {
        if (!action)
            return QXResult::NullArgument;
        if (onRegister)
            onRegister(action);
        registered.push_back(action);
        return m_inner->RegisterAction(std::make_shared<Tap>(std::move(action), runs));
    }
    QXResult FindAction(const wchar_t* text, std::shared_ptr<IQXAction>& action) override {
        return m_inner->FindAction(text, action);
    }
    QXResult FindActionAndArguments(const wchar_t* text, std::shared_ptr<IQXAction>& action,
                                    std::wstring& arguments) override {
        return m_inner->FindActionAndArguments(text, action, arguments);
    }
    QXResult ExecuteAction(const wchar_t* text, bool async) override {
        return m_inner->ExecuteAction(text, async);
    }

    // The actions as they were registered (untapped), in order.
    std::vector<std::shared_ptr<IQXAction>> registered;
    // Every run of a registered action, in order.
    std::vector<Run> runs;
    // Called with every action given, before it is registered.
    std::function<void(const std::shared_ptr<IQXAction>&)> onRegister;

private:
    class Tap final : public IQXAction {
    public:
        Tap(std::shared_ptr<IQXAction> inner, std::vector<Run>& runs)
            : m_inner(std::move(inner)), m_runs(runs) {}
        QXResult GetName(std::wstring& name) override { return m_inner->GetName(name); }
        QXResult GetOwnerName(std::wstring& owner) override { return m_inner->GetOwnerName(owner); }
        QXResult IsChecked(const std::wstring& arguments, bool& checked) override {
            return m_inner->IsChecked(arguments, checked);
        }
        QXResult IsEnabled(const std::wstring& arguments, bool& enabled) override {
            return m_inner->IsEnabled(arguments, enabled);
        }
        QXResult Execute(const std::wstring& arguments) override {
            Run run;
            (void)m_inner->GetName(run.name); // every framework action has its name
            run.arguments = arguments;
            run.onUiThread = IsUiThread();
            run.result = m_inner->Execute(arguments);
            m_runs.push_back(run);
            return run.result;
        }

    private:
        std::shared_ptr<IQXAction> m_inner;
        std::vector<Run>& m_runs;
    };

    std::shared_ptr<QXActionService> m_inner = std::make_shared<QXActionService>();
};
