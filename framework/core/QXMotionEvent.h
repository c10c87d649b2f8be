#pragma once

#include "framework/core/QXListeners.h"

// What a motion did: a button went down or came up.
enum QXMotionAction : int {
    kQXMotionPressed = 0,
    kQXMotionReleased = 1,
};

// Which button: left, right or middle.
enum QXMotionButton : int {
    kQXMotionLeftButton = 1,
    kQXMotionRightButton = 2,
    kQXMotionMiddleButton = 3,
};

// One press or release of a mouse button, at a point in screen coordinates.
// Fixed when made; listeners may keep it.
class QXMotionEvent final : public IQXMotionEvent {
public:
    QXMotionEvent(QXPoint position, int action, int button)
        : m_position(position), m_action(action), m_button(button) {}

    QXResult GetPosition(QXPoint& position) override {
        position = m_position;
        return QXResult::Ok;
    }
    QXResult GetAction(int& action) override {
        action = m_action;
        return QXResult::Ok;
    }
    QXResult GetButton(int& button) override {
        button = m_button;
        return QXResult::Ok;
    }

private:
    const QXPoint m_position;
    const int m_action;
    const int m_button;
};
