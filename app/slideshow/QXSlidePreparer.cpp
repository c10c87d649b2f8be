#include "app/slideshow/QXSlidePreparer.h"

#include "framework/core/QXAbortScope.h"
#include "framework/core/QXThreadPriority.h"

#include <opencv2/core/utility.hpp>

#include <exception>
#include <utility>

namespace {

// Below the frame thread, the UI thread and the display server, which keep
// the frames on time; above the background workers, so that a slide is
// ready before its transition on a busy machine too. Counted from the
// priority the program runs at.
constexpr int kPreparationNiceSteps = 10;

} // namespace

bool QXSlideJob::SameAs(const QXSlideJob& other) const {
    return slide == other.slide && files == other.files && filter == other.filter && width == other.width &&
           height == other.height;
}

QXSlidePreparer::~QXSlidePreparer() {
    Stop();
}

void QXSlidePreparer::Stop() {
    m_stopping.store(true);
    std::thread worker;
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_waiting.reset();
        worker = std::move(m_worker);
    }
    m_wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void QXSlidePreparer::Leave() {
    // What the worker makes now gives up its decode at its next question.
    m_stopping.store(true);
    std::lock_guard lock(m_lock);
    m_left = true;
    m_waiting.reset();
}

QXSlideMade QXSlidePreparer::Make(const QXSlideJob& job) {
    QXSlideMade made;
    made.job = job;
    std::shared_ptr<LQXCVImage> image;
    if (::PrepareSlideImage(job.files, job.filter, job.width, job.height, job.screen, image))
        made.image = std::move(image);
    made.fromPicture = !job.files.contentPath.empty() && LQXPath(job.files.contentPath).Exists();
    return made;
}

void QXSlidePreparer::Ask(const QXSlideJob& job) {
    bool onWorker = false;
    {
        std::lock_guard lock(m_lock);
        if (m_left || (m_waiting && m_waiting->SameAs(job)) || (m_running && m_running->SameAs(job)) ||
            (m_made && m_made->job.SameAs(job)))
            return;
        onWorker = m_where == QXSlidePreparation::OnWorker && !m_stop;
        if (onWorker) {
            m_waiting = job;
            if (!m_worker.joinable())
                m_worker = std::thread([this] { Run(); });
        }
    }
    if (onWorker) {
        m_wake.notify_one();
        return;
    }
    QXSlideMade made = Make(job);
    std::lock_guard lock(m_lock);
    m_made = std::move(made);
}

bool QXSlidePreparer::MakesOnWorker() const {
    std::lock_guard lock(m_lock);
    return m_where == QXSlidePreparation::OnWorker && !m_stop;
}

bool QXSlidePreparer::IsPending(const QXSlideJob& job) const {
    std::lock_guard lock(m_lock);
    return (m_waiting && m_waiting->SameAs(job)) || (m_running && m_running->SameAs(job));
}

bool QXSlidePreparer::Take(const QXSlideJob& job, QXSlideMade& made) {
    std::lock_guard lock(m_lock);
    if (!m_made || !m_made->job.SameAs(job))
        return false;
    made = std::move(*m_made);
    m_made.reset();
    return true;
}

void QXSlidePreparer::Run() {
    (void)LowerCurrentThreadPriorityBy(kPreparationNiceSteps); // refused: the job runs at the usual priority
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_waiting; });
        if (m_stop)
            return;
        m_running = std::move(m_waiting);
        m_waiting.reset();
        const QXSlideJob job = *m_running;
        lock.unlock();
        // The image library's parallel loops inside run here, one after
        // another: a loop started within another one runs on its own thread.
        // So the making takes one core at this thread's priority, and the
        // library's worker threads, at the usual priority, stay free for
        // the frame.
        QXSlideMade made;
        made.job = job;
        try {
            cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) {
                // On whichever thread the library runs it.
                QXAbortScope stopping([this] { return m_stopping.load(); });
                made = Make(job);
            });
        } catch (const std::exception&) {
            // An error of the image library: no image, tried again later.
        }
        lock.lock();
        m_running.reset();
        m_made = std::move(made);
    }
}
