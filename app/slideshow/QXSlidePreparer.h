#pragma once

#include "app/album/LQXCVImage.h"
#include "app/slideshow/IQXPhotoSlideshowFilter.h"
#include "app/slideshow/QXSlideImage.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// One slide image to make: the slide's files as the slide list held them,
// its filter and the canvas size.
struct QXSlideJob {
    std::int32_t slide = -1;
    QXSlideImageFiles files;
    std::shared_ptr<IQXPhotoSlideshowFilter> filter;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Read by the asking thread when it asks.
    QXSlideScreen screen;
    // The same slide from the same files, with the same filter and size.
    bool SameAs(const QXSlideJob& other) const;
};

// What came of a job: the image, or none when it could not be made.
struct QXSlideMade {
    QXSlideJob job;
    std::shared_ptr<LQXCVImage> image;
    // Made from the picture itself, not the thumbnail standing in for it.
    bool fromPicture = false;
};

enum class QXSlidePreparation {
    // Each job is made at once, on the thread that asks for it.
    OnAskingThread,
    // Jobs are made on a worker of their own at a lower priority, so the
    // asking thread never waits for one.
    OnWorker,
};

// Makes slide images for one playback loop. One thread asks (the frame
// thread) and takes the results; on the worker one job runs at a time and
// one more may wait: a newer ask replaces a waiting one (the loop asks only
// for what it needs now). The lock is held only to hand jobs and results
// over, never while an image is made.
class QXSlidePreparer {
public:
    explicit QXSlidePreparer(QXSlidePreparation where) : m_where(where) {}
    // Stops the worker; waits for the job it is making.
    ~QXSlidePreparer();
    QXSlidePreparer(const QXSlidePreparer&) = delete;
    QXSlidePreparer& operator=(const QXSlidePreparer&) = delete;

    // Asks for the job unless it is waiting, being made or made and not yet
    // taken, or the slideshow was left. The worker starts at the first ask.
    void Ask(const QXSlideJob& job);
    // The job is asked for and not made yet.
    bool IsPending(const QXSlideJob& job) const;
    // Takes what came of the job once it is made; false while it is not.
    bool Take(const QXSlideJob& job, QXSlideMade& made);
    // Jobs asked for now are made on the worker.
    bool MakesOnWorker() const;
    // Ends the worker (waiting for the job it is making) and drops what
    // waits; later asks are made on the asking thread.
    void Stop();
    // The slideshow is left: the job being made gives up its decode now
    // (and is handed over as Stop hands it over), without waiting for it;
    // what waits is dropped, and nothing asked later is made. Any thread.
    void Leave();

private:
    static QXSlideMade Make(const QXSlideJob& job);
    void Run();

    QXSlidePreparation m_where;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    // Under the lock.
    std::optional<QXSlideJob> m_waiting;
    std::optional<QXSlideJob> m_running;
    std::optional<QXSlideMade> m_made;
    bool m_stop = false;
    bool m_left = false;
    // Set by Stop before it waits for the worker, and by Leave: the job
    // being made gives up its decode (a QXAbortScope asks it), so stopping
    // never waits for a slow picture, nor does a left slideshow's decode go
    // on.
    std::atomic<bool> m_stopping{false};
    // Under the lock: made by the first ask, taken out and joined by Stop.
    std::thread m_worker;
};
