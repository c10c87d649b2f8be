#pragma once

// For tests of canvas views: a platform canvas view that writes its calls
// down instead of making a window, and a main-loop view that counts its
// frame-thread calls.

#include "app/slideshow/QXCVMainLoopView.h"
#include "app/slideshow/QXPlatformCanvasView.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace slideshowtest {

class FakePlatformCanvasView final : public IQXView, public IQXCanvas {
public:
    QXResult Create(const std::wstring&, QXViewCompletion completion) override {
        created = true;
        if (completion)
            (void)completion(owner.lock(), QXResult::Ok);
        return QXResult::Ok;
    }
    QXResult Destroy(QXViewCompletion completion) override {
        destroyed = true;
        if (completion)
            (void)completion(nullptr, QXResult::Ok);
        return QXResult::Ok;
    }
    QXResult GetViewString(std::wstring&) override { return QXResult::Ok; }
    QXResult Activate(bool&) override { return QXResult::Ok; }
    QXResult Show() override { return QXResult::Ok; }
    QXResult Hide() override { return QXResult::Ok; }
    QXResult Deactivate() override { return QXResult::Ok; }
    QXResult GetToolbar(int, std::shared_ptr<IQXToolbar>&) override { return QXResult::Ok; }
    QXResult Touch() override { return QXResult::Ok; }
    QXResult OnDraw(const std::shared_ptr<IQXGraphics>&) override { return QXResult::NotImplemented; }
    QXResult Invalidate() override {
        ++invalidations;
        return QXResult::Ok;
    }

    std::weak_ptr<IQXView> owner;
    std::atomic<bool> created{false};
    std::atomic<bool> destroyed{false};
    std::atomic<int> invalidations{0};
};

// Installs a maker of fake platform views for the test's life; `made` holds
// the last one.
class FakePlatformCanvas {
public:
    FakePlatformCanvas() {
        SetPlatformCanvasViewMaker(
            [this](const std::shared_ptr<QXCanvasView>& owner, std::shared_ptr<IQXView>& view) {
                auto fake = std::make_shared<FakePlatformCanvasView>();
                fake->owner = std::static_pointer_cast<IQXView>(owner);
                made = fake;
                view = fake;
                return QXResult::Ok;
            });
    }
    ~FakePlatformCanvas() { SetPlatformCanvasViewMaker({}); }
    std::shared_ptr<FakePlatformCanvasView> made;
};

// Counts the frame thread's calls and asks for a repaint every frame.
class CountingLoopView : public QXCVMainLoopView {
public:
    using QXCVMainLoopView::QXCVMainLoopView;
    QXResult OnDraw(const std::shared_ptr<IQXGraphics>&) override { return QXResult::Ok; }

    std::atomic<int> begins{0};
    std::atomic<int> frames{0};
    std::atomic<int> ends{0};

protected:
    bool OnMainLoopBegin() override {
        ++begins;
        return true;
    }
    bool OnMainLoopFrame(std::int64_t) override {
        ++frames;
        (void)Invalidate(); // the fake platform view counts it
        return true;
    }
    bool OnMainLoopEnd() override {
        ++ends;
        return true;
    }
};

} // namespace slideshowtest
