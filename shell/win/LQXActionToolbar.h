#pragma once

#include "framework/core/IQXAction.h"
#include "framework/view/IQXToolbar.h"
#include "shell/win/LQXPNGToolbar.h"

#include <map>
#include <memory>
#include <string>

// A PNG toolbar whose buttons are the action texts of a toolbar model: each
// item with a registered action and an icon in the theme gets a button; a
// click queues the item's action text and leaves the button's screen
// rectangle in ToolbarButtonAnchorRect (a menu the action opens keeps clear
// of it); the action's enabled state enables the button. It is its own
// listener. UI thread only.
class LQXActionToolbar : public LQXPNGToolbar, public LQXPNGToolbarListener {
public:
    // Rebuilds the buttons from the model's items. Items whose action is not
    // registered, or that have no icon, get no button: the buttons close up,
    // each keeping its item index as data. False for a null model (nothing
    // changes).
    bool SetToolbar(const std::shared_ptr<IQXToolbar>& model);

    void IsButtonEnabled(std::uint32_t data, bool& enabled) override;
    void OnButtonClicked(std::uint32_t data, const QXRect& rect) override;

private:
    struct Entry {
        std::shared_ptr<IQXAction> action;
        std::wstring arguments;
    };
    std::map<std::uint32_t, Entry> m_entries;
};
