// What the parts of the slideshow benchmark share (SlideshowBench.h).

#include "bench/SlideshowBench.h"

#include <opencv2/core.hpp>

#include <algorithm>

#include <poll.h>

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace slideshowbench {

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Rounds to the nearest rank: five samples at 0.5 give 0.5 * 4 + 0.5 = 2.5, so index 2, the
    // middle one.
    const auto index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

void ReportFrameTimes(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
}

std::shared_ptr<LQXCVImage> Photo(int width, int height, int seed) {
    cv::Mat image(height, width, CV_8UC4);
    // The upper bound is exclusive, so all four channels run from `seed` to 254.
    cv::randu(image, cv::Scalar::all(seed), cv::Scalar::all(255));
    return std::make_shared<LQXCVImage>(image);
}

// Without a display or the damage extension no thread starts, and Stop then returns an empty list.
DamageCounter::DamageCounter(const std::string& displayName, unsigned long window) {
    m_display = XOpenDisplay(displayName.c_str());
    int error = 0;
    if (!m_display || !XDamageQueryExtension(m_display, &m_event, &error))
        return;
    m_damage = XDamageCreate(m_display, window, XDamageReportNonEmpty);
    // The server has handled the damage request before the thread takes over the connection; until
    // Stop joins it, only the thread uses it.
    XSync(m_display, False);
    m_thread = std::thread([this] { Collect(); });
}

DamageCounter::~DamageCounter() {
    Stop();
    if (m_display)
        XCloseDisplay(m_display);
}

// A second call, such as the destructor's, finds no joinable thread and just returns the list,
// which needs no lock once the thread is joined.
const std::vector<Clock::time_point>& DamageCounter::Stop() {
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
        XDamageDestroy(m_display, m_damage);
        XSync(m_display, False);
    }
    return m_updates;
}

int DamageCounter::SlideChangesSoFar() const {
    std::lock_guard lock(m_lock);
    const std::vector<Clock::time_point> played = FromFirstSlideChange(m_updates);
    // The list starts at the update that ended the first still phase, so that change has no
    // interval in it and is added as 1.
    return played.empty() ? 0 : 1 + SlideChanges(played);
}

void DamageCounter::Collect() {
    pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
    while (!m_stop) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_event + XDamageNotify) {
                std::lock_guard lock(m_lock);
                m_updates.push_back(Clock::now());
                // With non-empty reports the server sends nothing more until the damage is
                // emptied; the two zero regions empty all of it.
                XDamageSubtract(m_display, m_damage, 0, 0);
            }
        }
        // The subtractions must reach the server before the thread sleeps. The 20 ms limit lets it
        // notice m_stop even while the window stands still.
        XFlush(m_display);
        (void)poll(&wait, 1, 20);
    }
}

std::vector<double> TransitionIntervals(const std::vector<Clock::time_point>& times) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
        // Times of 0, 16, 3016 and 3032 ms give 16 and 16; the pause of 3000 is dropped.
        if (ms < 1000.0)
            intervals.push_back(ms);
    }
    return intervals;
}

void ReportDamage(benchmark::State& state, const std::vector<double>& intervals) {
    double total = 0;
    for (double ms : intervals)
        total += ms;
    const double within = static_cast<double>(
        std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms <= 25.0; }));
    // Divides by the summed intervals, not the run's length: 16, 16 and 18 ms make 3000 / 50 = 60
    // a second.
    state.counters["x_frames_per_s"] = total > 0 ? 1000.0 * double(intervals.size()) / total : 0.0;
    state.counters["x_within_25ms_share"] = intervals.empty() ? 0.0 : within / double(intervals.size());
    state.counters["x_median_ms"] = Percentile(intervals, 0.5);
    state.counters["x_p99_ms"] = Percentile(intervals, 0.99);
    state.counters["x_longest_ms"] = Percentile(intervals, 1.0);
}

int SlideChanges(const std::vector<Clock::time_point>& times) {
    int changes = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        changes += times[i] - times[i - 1] >= std::chrono::seconds(1);
    return changes;
}

std::vector<Clock::time_point> FromFirstSlideChange(const std::vector<Clock::time_point>& times) {
    // A pause of the start (the first photos being made) is not a change:
    // a transition's frames follow a still phase.
    constexpr std::size_t kTransitionFrames = 10;
    const auto still = [&](std::size_t i) { return times[i] - times[i - 1] >= std::chrono::seconds(1); };
    // A change is recognised only once ten more updates have come, so fewer than twelve times give
    // an empty list.
    for (std::size_t i = 1; i + kTransitionFrames < times.size(); ++i) {
        if (!still(i))
            continue;
        bool transition = true;
        for (std::size_t k = i + 1; k <= i + kTransitionFrames; ++k)
            transition = transition && !still(k);
        if (transition)
            return {times.begin() + static_cast<std::ptrdiff_t>(i), times.end()};
    }
    return {};
}

double SlideChangePeriod(const std::vector<Clock::time_point>& times) {
    const int changes = SlideChanges(times);
    // Also keeps an empty list from reaching front() below.
    if (changes == 0)
        return 0;
    Clock::time_point last = times.front();
    for (std::size_t i = 1; i < times.size(); ++i)
        if (times[i] - times[i - 1] >= std::chrono::seconds(1))
            last = times[i];
    // With still phases ending 5 s and 10 s after the first update, 10000 / 2 gives 5000 ms.
    return std::chrono::duration<double, std::milli>(last - times.front()).count() / changes;
}

double LongestAroundSlideChanges(const std::vector<Clock::time_point>& times) {
    const auto ms = [&](std::size_t i) {
        return std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
    };
    double longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (ms(i) < 1000.0)
            continue;
        // Interval k ends at update k, so index 0 has none and the start is held at 1; for i = 10
        // the loop compares 7, 8, 9, 11 and 12.
        for (std::size_t k = i > 3 ? i - 3 : 1; k < std::min(times.size(), i + 3); ++k)
            if (k != i && ms(k) < 1000.0)
                longest = std::max(longest, ms(k));
    }
    return longest;
}

} // namespace slideshowbench
