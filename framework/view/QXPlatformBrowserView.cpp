#include "framework/view/QXPlatformBrowserView.h"

#include "framework/view/IQXView.h"

namespace {

// Set at start-up and read by pages on the UI thread only.
QXPlatformBrowserViewMaker& Maker() {
    static QXPlatformBrowserViewMaker maker;
    return maker;
}

} // namespace

void SetPlatformBrowserViewMaker(QXPlatformBrowserViewMaker maker) {
    Maker() = std::move(maker);
}

QXResult CreatePlatformBrowserView(std::shared_ptr<IQXView>& view) {
    const auto& maker = Maker();
    if (!maker)
        return QXResult::NotAvailable;
    std::shared_ptr<IQXView> made;
    if (maker(made) != QXResult::Ok || !made)
        return QXResult::NotAvailable;
    view = std::move(made);
    return QXResult::Ok;
}
