#pragma once

#include "framework/core/QXResult.h"

#include <functional>
#include <memory>

class IQXView;

// The seam to the platform's browser view. The platform layer installs its
// maker once at start-up, before the first page is built; the portable
// layer never links the platform layer.
using QXPlatformBrowserViewMaker = std::function<QXResult(std::shared_ptr<IQXView>& view)>;

// Installs (or with an empty function removes) the platform's maker.
void SetPlatformBrowserViewMaker(QXPlatformBrowserViewMaker maker);

// Makes a new platform browser view, which also implements IQXBrowser and
// derives from QXBrowserViewBase. Ok with `view` set, or NotAvailable when
// none could be made (no maker installed, or the maker made nothing).
QXResult CreatePlatformBrowserView(std::shared_ptr<IQXView>& view);
