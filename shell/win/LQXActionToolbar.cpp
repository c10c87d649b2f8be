#include "shell/win/LQXActionToolbar.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/QXActionText.h"
#include "framework/core/QXUiThread.h"
#include "shell/win/LQXActionIcon.h"

bool LQXActionToolbar::SetToolbar(const std::shared_ptr<IQXToolbar>& model) {
    DebugAssertUiThread("LQXActionToolbar::SetToolbar");
    if (!model)
        return false;
    int count = 0;
    (void)model->GetCount(count); // always Ok
    LQXPNGToolbarCtrl& control = GetToolbarCtrl();
    (void)control.RemoveAllButtons(); // always true
    m_entries.clear();
    std::shared_ptr<IQXActionService> actions;
    if (GetActionService(actions) != QXResult::Ok || !actions)
        return true;
    for (int i = 0; i < count; ++i) {
        std::wstring text;
        if (model->GetItem(static_cast<unsigned>(i), text) != QXResult::Ok)
            continue;
        LQXPath icon;
        std::shared_ptr<IQXAction> action;
        if (!GetActionIconPath(text, icon) || actions->FindAction(text.c_str(), action) != QXResult::Ok ||
            !action)
            continue;
        std::wstring name;
        std::wstring arguments;
        (void)ParseActionString(text, name, arguments); // a text without arguments leaves them empty
        const auto data = static_cast<std::uint32_t>(i);
        m_entries[data] = Entry{std::move(action), std::move(arguments)};
        (void)control.AddButton(icon, data); // always true
    }
    control.UpdateButtons();
    return true;
}

void LQXActionToolbar::IsButtonEnabled(std::uint32_t data, bool& enabled) {
    enabled = false;
    auto it = m_entries.find(data);
    if (it != m_entries.end())
        (void)it->second.action->IsEnabled(it->second.arguments, enabled); // the flag is what counts
}

void LQXActionToolbar::OnButtonClicked(std::uint32_t data, const QXRect& rect) {
    auto it = m_entries.find(data);
    if (it == m_entries.end())
        return;
    ToolbarButtonAnchorRect = rect;
    std::wstring text;
    (void)it->second.action->GetName(text); // always Ok
    if (!it->second.arguments.empty())
        text += L"(" + it->second.arguments + L")";
    // Queued: the action runs after this click has been handled, and may
    // rebuild this very toolbar.
    (void)ExecuteActionAsync(text.c_str()); // NotFound only for an action that was unregistered meanwhile
}
