#pragma once

#include "framework/core/IQXObject.h"
#include "framework/core/QXResult.h"

#include <functional>
#include <memory>
#include <string>

class IQXToolbar;
class IQXView;

// Called when a view's creation (or destruction) has ended, with the view and
// the result that the operation then returns. Its own result is not looked at
// by the view.
using QXViewCompletion = std::function<QXResult(const std::shared_ptr<IQXView>& view, QXResult result)>;

// A screen of the application: an HTML page or a canvas. The view service
// creates it, shows and hides it any number of times and destroys it; the
// object goes when its last holder lets go.
class IQXView : public IQXObject {
public:
    // Creates the view's window under `viewName`. The view calls `completion`
    // when creation has ended, with the code that Create then returns (the
    // view's platform says for which failures it is not called).
    virtual QXResult Create(const std::wstring& viewName, QXViewCompletion completion) = 0;
    // Destroys the window; `completion` may be empty.
    virtual QXResult Destroy(QXViewCompletion completion) = 0;
    // The name the view was created with.
    virtual QXResult GetViewString(std::wstring& viewName) = 0;
    // Called before Show when the view becomes the active one. The view sets
    // `showBarsInFullScreen` to whether the application bar is to be shown
    // while the main window is full screen.
    virtual QXResult Activate(bool& showBarsInFullScreen) = 0;
    virtual QXResult Show() = 0;
    virtual QXResult Hide() = 0;
    // Called after Hide when the view stops being the active one.
    virtual QXResult Deactivate() = 0;
    // The toolbar model of section `index` (0, 1 or 2) of the application
    // bar; a view without one leaves `toolbar` empty.
    virtual QXResult GetToolbar(int index, std::shared_ptr<IQXToolbar>& toolbar) = 0;
    // Has no effect; every view answers Ok.
    virtual QXResult Touch() = 0;
};
