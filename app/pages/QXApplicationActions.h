#pragma once

#include "framework/core/IQXAction.h"

#include <memory>
#include <vector>

// The application's own actions, each a stateless object named by its text.
// Most act on the active view (the top of the view stack) through the small
// interfaces its page implements, so one action serves every page that can
// do what it asks. UI thread only.

inline constexpr const wchar_t* kApplicationActionOwner = L"Glimmerbox";

// A stateless application action: the common defaults (IsChecked
// NotImplemented, always enabled) under the application's owner name.
class QXApplicationAction : public QXAction {
public:
    explicit QXApplicationAction(const wchar_t* name) : QXAction(name, kApplicationActionOwner) {}
};

// The 18 actions, newly made, in the order in which the application
// registers them.
std::vector<std::shared_ptr<IQXAction>> CreateApplicationActions();

// Registers every action of CreateApplicationActions with the action
// service. Ok when all were taken; otherwise the first refusal (the others
// are registered all the same).
QXResult RegisterApplicationActions();
