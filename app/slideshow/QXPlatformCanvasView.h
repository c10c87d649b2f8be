#pragma once

#include "framework/core/QXResult.h"

#include <functional>
#include <memory>

class IQXView;
class QXCanvasView;

// The seam to the platform's canvas window. The platform layer installs its
// maker at start-up; the portable canvas view never links it.
using QXPlatformCanvasViewMaker =
    std::function<QXResult(const std::shared_ptr<QXCanvasView>& owner, std::shared_ptr<IQXView>& view)>;

// Installs (or with an empty function removes) the maker. UI thread.
void SetPlatformCanvasViewMaker(QXPlatformCanvasViewMaker maker);

// Ok with a new platform view for `owner` (kept weakly by it), which is also
// an IQXCanvas; Failed when none could be made.
QXResult CreatePlatformCanvasView(const std::shared_ptr<QXCanvasView>& owner, std::shared_ptr<IQXView>& view);
