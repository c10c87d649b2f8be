/*
 * Carries out the core's own actions, each from a single argument string. The preference writes
 * split it into key and value, check the value and return what the preference setter reports. The
 * menu and full-screen actions look up their service or client on every call and hold on to it
 * only until they return, so one that is absent now may be found next time.
 */
#include "framework/core/QXFrameworkActions.h"

#include "framework/core/IQXActionService.h"
#include "framework/core/IQXApplicationService.h"
#include "framework/core/IQXMenuService.h"
#include "framework/core/IQXPreferenceService.h"
#include "framework/core/QXSystemQueries.h"
#include "framework/core/QXTextHelpers.h"

#include <vector>

namespace {

// The key and value of a preference write: exactly two '|' fields.
bool SplitKeyAndValue(const std::wstring& arguments, std::wstring& key, std::wstring& value) {
    std::vector<std::wstring> fields;
    SplitString(arguments, L'|', fields);
    if (fields.size() != 2)
        return false;
    // Written only once the count is right, so a refused string leaves key and value as they were.
    key = std::move(fields[0]);
    value = std::move(fields[1]);
    return true;
}

} // namespace

QXResult QXActionNoAction::IsEnabled(const std::wstring&, bool& enabled) {
    // Ok says that the question was answered; the answer itself is in enabled.
    enabled = false;
    return QXResult::Ok;
}

QXResult QXActionNoAction::Execute(const std::wstring&) {
    return QXResult::Ok;
}

QXResult QXActionWritePreferenceBoolean::Execute(const std::wstring& arguments) {
    std::wstring key, value;
    // The split must come first, as it fills value. The match is exact, so "True" and "1" are
    // refused, and whatever passes without being "true" is "false".
    if (!SplitKeyAndValue(arguments, key, value) || (value != L"true" && value != L"false"))
        return QXResult::InvalidArgument;
    return SetPreferenceBoolean(key.c_str(), value == L"true");
}

QXResult QXActionWritePreferenceInteger::Execute(const std::wstring& arguments) {
    std::wstring key, text;
    std::int32_t value = 0;
    // The number is parsed only after a good split, and value reaches the setter only when both
    // succeeded.
    if (!SplitKeyAndValue(arguments, key, text) || !ParseDecimalInt32(text, value))
        return QXResult::InvalidArgument;
    return SetPreferenceInteger(key.c_str(), value);
}

QXResult QXActionWritePreferenceString::Execute(const std::wstring& arguments) {
    std::wstring key, value;
    if (!SplitKeyAndValue(arguments, key, value))
        return QXResult::InvalidArgument;
    return SetPreferenceString(key.c_str(), value.c_str());
}

QXResult QXActionShowMenu::Execute(const std::wstring& arguments) {
    std::shared_ptr<IQXMenuService> menus;
    if (GetMenuService(menus) != QXResult::Ok)
        return QXResult::Ok;
    QXPoint cursor;
    GetCursorPos(cursor.x, cursor.y);
    // A toolbar button that opened the menu stays uncovered.
    QXRect exclusion = ToolbarButtonAnchorRect.IsEmpty() ? QXRect{} : ToolbarButtonAnchorRect;
    // The menu's own result is not looked at; the action has done its part.
    (void)menus->ShowMenu(arguments, cursor, exclusion, 1, 1);
    return QXResult::Ok;
}

QXResult QXActionSetFullScreen::Execute(const std::wstring&) {
    std::shared_ptr<IQXApplicationClient> client;
    if (GetApplicationClient(client) != QXResult::Ok)
        return QXResult::NotAvailable;
    bool fullScreen = false;
    // A failed query must end the action: fullScreen would still be false, and the toggle would
    // ask for full screen whatever the window's real state.
    if (QXResult r = client->IsFullScreen(fullScreen); r != QXResult::Ok)
        return r;
    return client->SetFullScreen(!fullScreen);
}
