#include "framework/view/QXApplicationBarService.h"

#include "framework/core/IQXApplicationService.h"
#include "framework/core/QXEventService.h"
#include "framework/core/QXMotionEvent.h"
#include "framework/view/IQXView.h"
#include "framework/view/QXToolbar.h"

#include <new>

QXResult QXApplicationBarService::Initialize() {
    auto self = shared_from_this();
    // Adding a listener always succeeds.
    (void)AddEventListener<EQXApplicationMotion>(std::static_pointer_cast<EQXApplicationMotion>(self));
    (void)AddEventListener<EQXView>(std::static_pointer_cast<EQXView>(self));
    return QXResult::Ok;
}

QXResult QXApplicationBarService::Terminate() {
    auto self = shared_from_this();
    // Each was added once by Initialize; an event service gone already has none.
    (void)RemoveEventListener<EQXView>(std::static_pointer_cast<EQXView>(self));
    (void)RemoveEventListener<EQXApplicationMotion>(std::static_pointer_cast<EQXApplicationMotion>(self));
    return QXResult::Ok;
}

QXResult QXApplicationBarService::GetName(std::wstring& name) {
    name = L"QXApplicationBarService";
    return QXResult::Ok;
}

QXResult QXApplicationBarService::OnViewShown(const std::shared_ptr<IQXView>& view) {
    if (!view)
        return QXResult::NullArgument;
    std::map<int, std::shared_ptr<IQXToolbar>> toolbars;
    for (int index = 0; index < 3; ++index) {
        std::shared_ptr<QXToolbar> copy;
        try {
            copy = std::make_shared<QXToolbar>();
        } catch (const std::bad_alloc&) {
            continue; // the section keeps what it shows
        }
        std::shared_ptr<IQXToolbar> model;
        if (view->GetToolbar(index, model) == QXResult::Ok && model) {
            int count = 0;
            (void)model->GetCount(count); // Ok
            for (int item = 0; item < count; ++item) {
                std::wstring text;
                if (model->GetItem(item, text) == QXResult::Ok)
                    (void)copy->Add(text.c_str()); // Ok for any text
            }
            // An empty section still shows one (disabled) button.
            if (count == 0)
                (void)copy->Add(L"NoAction");
        }
        toolbars[index] = copy;
    }
    // A refusal leaves the sections handed over before it; the view is shown either way.
    (void)SetToolbars(toolbars);
    return QXResult::Ok;
}

QXResult QXApplicationBarService::OnMotion(const std::shared_ptr<IQXMotionEvent>& motion, bool&) {
    if (!motion || !IsFullScreen())
        return QXResult::Ok;
    int action = kQXMotionPressed;
    int button = kQXMotionLeftButton;
    (void)motion->GetAction(action); // keeps the default when the event has none
    (void)motion->GetButton(button); // likewise
    bool visible = false;
    if (action == kQXMotionReleased && button == kQXMotionRightButton && IsVisible(visible) == QXResult::Ok)
        (void)SetVisible(!visible); // a refused or dropped request leaves the bars as they are
    return QXResult::Ok;
}
