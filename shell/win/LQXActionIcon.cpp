/*
 * Asks the action service who owns the action and what it is called, builds relative icon paths
 * from that, and probes the theme for each in order of preference. `path` is written just before
 * returning true, so a false result leaves the caller's value as it was.
 */
#include "shell/win/LQXActionIcon.h"

#include "framework/core/IQXActionService.h"
#include "framework/view/IQXThemeService.h"

#include <array>

namespace {

// "<owner>/actions/<name>" with the extension ".png".
LQXPath ActionsFile(const std::wstring& owner, const std::wstring& name) {
    LQXPath path(owner);
    (void)path.Append(L"actions"); // false only for a text that cannot be a path; then nothing is found
    (void)path.Append(name);       // as above
    (void)path.ReplaceExtension(L".png"); // as above
    return path;
}

} // namespace

bool GetActionIconPath(const std::wstring& actionText, LQXPath& path) {
    std::shared_ptr<IQXActionService> actions;
    std::shared_ptr<IQXThemeService> theme;
    if (GetActionService(actions) != QXResult::Ok || !actions || GetThemeService(theme) != QXResult::Ok ||
        !theme)
        return false;
    std::shared_ptr<IQXAction> action;
    if (actions->FindAction(actionText.c_str(), action) != QXResult::Ok || !action)
        return false;
    std::wstring owner;
    std::wstring name;
    if (action->GetOwnerName(owner) != QXResult::Ok || action->GetName(name) != QXResult::Ok)
        return false;

    std::wstring textForm = actionText;
    // A text without '|' keeps its form: "Zoom(In)" already has its ')' and "Zoom" must not gain
    // one.
    if (const size_t bar = textForm.find(L'|'); bar != std::wstring::npos)
        textForm = textForm.substr(0, bar) + L")";

    LQXPath fallback(owner);
    (void)fallback.Append(L"actions/Default.png"); // see ActionsFile
    const std::array<LQXPath, 3> candidates = {ActionsFile(owner, textForm), ActionsFile(owner, name),
                                               fallback};
    for (const LQXPath& candidate : candidates) {
        LQXPath found;
        if (theme->FindThemeFile(candidate, found) == QXResult::Ok) {
            // `found` serves the probe alone; handing it out instead would break the promise of a
            // path relative to the theme folder.
            path = candidate;
            return true;
        }
    }
    return false;
}
