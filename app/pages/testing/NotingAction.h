#pragma once

#include "framework/core/IQXAction.h"

#include <string>
#include <vector>

namespace pagetest {

// An action that only notes each run as "<name>(<argument text>)" in `runs`.
class NotingAction final : public QXAction {
public:
    NotingAction(const wchar_t* name, std::vector<std::wstring>& runs)
        : QXAction(name, L"Vantile"), m_runs(runs) {}
    QXResult Execute(const std::wstring& arguments) override {
        std::wstring name;
        (void)GetName(name); // always Ok
        m_runs.push_back(name + L"(" + arguments + L")");
        return QXResult::Ok;
    }

private:
    std::vector<std::wstring>& m_runs;
};

} // namespace pagetest
