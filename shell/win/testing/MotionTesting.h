#pragma once

#include "framework/core/QXListeners.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace shell::testing {

// One motion event as a listener was told it.
struct Motion {
    int action = -1;
    int button = -1;
    QXPoint position;
    bool operator==(const Motion&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Motion& m) {
    return out << "{action " << m.action << ", button " << m.button << " at " << m.position.x << ","
               << m.position.y << "}";
}

// Writes the motions down; takes them when `take` is set.
class MotionLog final : public EQXApplicationMotion {
public:
    QXResult OnMotion(const std::shared_ptr<IQXMotionEvent>& event, bool& handled) override {
        Motion m;
        EXPECT_EQ(event->GetAction(m.action), QXResult::Ok);
        EXPECT_EQ(event->GetButton(m.button), QXResult::Ok);
        EXPECT_EQ(event->GetPosition(m.position), QXResult::Ok);
        motions.push_back(m);
        handled = take;
        return QXResult::Ok;
    }
    std::vector<Motion> motions;
    bool take = false;
};

// Observes the hooked events until one of `kind` has gone through.
class EventWatch final : public EQXWinMFCHookGetMessage {
public:
    explicit EventWatch(int kind) : m_kind(kind) {}
    QXResult OnHookGetMessage(const QXPlatformMessage& message) override {
        seen = seen || message.kind == m_kind;
        return QXResult::Ok;
    }
    bool seen = false;

private:
    int m_kind;
};

} // namespace shell::testing
