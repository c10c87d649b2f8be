#pragma once

#include "framework/core/QXListeners.h"
#include "framework/view/IQXApplicationBarService.h"

#include <memory>

// The part of the application bar service that needs no window: it hands a
// shown view's three toolbar models to the bars and toggles the bars on a
// right click in full screen. Showing, hiding, measuring and handing the
// models over are left to the desktop half. UI thread only.
class QXApplicationBarService : public IQXApplicationBarService,
                                public EQXView,
                                public EQXApplicationMotion,
                                public std::enable_shared_from_this<QXApplicationBarService> {
public:
    // Listens to motion events and views; Ok.
    QXResult Initialize() override;
    QXResult Stop() override { return QXResult::Ok; }
    // Stops listening; Ok.
    QXResult Terminate() override;
    QXResult GetName(std::wstring& name) override;

    // EQXView: copies of the view's three toolbar models go to SetToolbars
    // (a model without items becomes "NoAction", so the section keeps one
    // button; a section the view has no model for stays empty). NullArgument
    // for no view, else Ok whatever SetToolbars answers. Later changes to
    // the view's own models reach the bars only when it is shown again.
    QXResult OnViewShown(const std::shared_ptr<IQXView>& view) override;
    QXResult OnViewCreated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDestroying(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewActivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewHidden(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnViewDeactivated(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplacing(const std::shared_ptr<IQXView>&) override { return QXResult::Ok; }
    QXResult OnActiveViewReplaced() override { return QXResult::Ok; }

    // EQXApplicationMotion: in full screen, a release of the right button
    // shows hidden bars and hides shown ones. Never sets `handled`.
    QXResult OnMotion(const std::shared_ptr<IQXMotionEvent>& motion, bool& handled) override;
};
