/*
 * Holds one replaceable maker function for the process and calls it for each view asked for,
 * reporting a missing maker, owner or result as Failed.
 */
#include "app/slideshow/QXPlatformCanvasView.h"

#include "framework/view/IQXView.h"

namespace {

// Set at start-up and read by views on the UI thread only.
QXPlatformCanvasViewMaker& Maker() {
    static QXPlatformCanvasViewMaker maker;
    return maker;
}

} // namespace

void SetPlatformCanvasViewMaker(QXPlatformCanvasViewMaker maker) {
    Maker() = std::move(maker);
}

QXResult CreatePlatformCanvasView(const std::shared_ptr<QXCanvasView>& owner,
                                  std::shared_ptr<IQXView>& view) {
    const auto& maker = Maker();
    if (!maker || !owner)
        return QXResult::Failed;
    // The maker fills a local, so `view` keeps its old value on every Failed path.
    std::shared_ptr<IQXView> made;
    if (maker(owner, made) != QXResult::Ok || !made)
        return QXResult::Failed;
    view = std::move(made);
    return QXResult::Ok;
}
