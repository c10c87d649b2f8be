/*
 * Joins a toolbar control to its listener by turning the index of a clicked button into that
 * button's data and screen rectangle.
 */
#include "shell/win/LQXPNGToolbar.h"

#include "framework/core/QXUiThread.h"

LQXPNGToolbar::LQXPNGToolbar() : m_control(std::make_unique<LQXPNGToolbarCtrl>()) {}

LQXPNGToolbar::~LQXPNGToolbar() = default;

bool LQXPNGToolbar::Create(GtkWidget* parent, int buttonWidth, int buttonHeight,
                           LQXPNGToolbarListener* listener) {
    DebugAssertUiThread("LQXPNGToolbar::Create");
    // A set m_listener also marks the toolbar as created, so it is assigned only after the control
    // succeeds.
    if (!parent || !listener || m_listener)
        return false;
    if (!m_control->Create(parent, buttonWidth, buttonHeight, listener))
        return false;
    m_control->SetClickHandler([this](int index) { OnCommand(index); });
    m_listener = listener;
    return true;
}

void LQXPNGToolbar::OnCommand(int index) {
    if (!m_listener)
        return;
    std::uint32_t data = 0;
    QXRect rect;
    if (!m_control->GetButtonData(index, data))
        return;
    (void)m_control->GetItemScreenRect(index, rect); // a control not on screen gives an empty rectangle
    // Called last, with copies, because the listener may rebuild the buttons.
    m_listener->OnButtonClicked(data, rect);
}
