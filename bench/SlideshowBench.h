#pragma once

// What the parts of the slideshow benchmark share: the photos they show, the
// report of per-frame times, and the count of a window's updates on the X
// server (damage events) with the report of its intervals.

#include "app/album/LQXCVImage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay; // Xlib's Display; Xlib's macros stay out of the parts

namespace slideshowbench {

using Clock = std::chrono::steady_clock;

// The sample at `p` (0 to 1) of the sorted samples; 0 when there are none.
double Percentile(std::vector<double> samples, double p);

// Per-frame times in milliseconds, as their median and 99th percentile.
void ReportFrameTimes(benchmark::State& state, const std::vector<double>& ms);

// A photo of random grain, four 8-bit channels, no value below `seed`.
std::shared_ptr<LQXCVImage> Photo(int width, int height, int seed);

// Damage events of one X window, counted on a connection and a thread of
// their own while the window's program runs: each event is one update of
// the window on the server (the damage is taken away after each, so the
// next update reports again).
class DamageCounter {
public:
    DamageCounter(const std::string& displayName, unsigned long window);
    ~DamageCounter();
    DamageCounter(const DamageCounter&) = delete;
    DamageCounter& operator=(const DamageCounter&) = delete;

    // Ends the counting; the times of the updates seen.
    const std::vector<Clock::time_point>& Stop();
    // While counting: the slide changes seen so far, from the first that a
    // transition followed (FromFirstSlideChange) on.
    int SlideChangesSoFar() const;

private:
    void Collect();

    _XDisplay* m_display = nullptr;
    int m_event = 0;
    unsigned long m_damage = 0; // Xdamage's Damage
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock; // the updates, while the thread counts
    std::vector<Clock::time_point> m_updates;
};

// Intervals between the times, in milliseconds, shorter than a second
// (within a running transition).
std::vector<double> TransitionIntervals(const std::vector<Clock::time_point>& times);

// The X-side counters: updates a second over the transitions, the share of
// intervals within 25 ms, the median and 99th percentile interval and the
// longest.
void ReportDamage(benchmark::State& state, const std::vector<double>& intervals);

// How many times a still phase (an interval of a second or more) ended: the
// slide changes seen.
int SlideChanges(const std::vector<Clock::time_point>& times);

// The times from the first slide change on: from the update that ended the
// first still phase that a transition followed (ten frames under a second
// apart); empty without one.
std::vector<Clock::time_point> FromFirstSlideChange(const std::vector<Clock::time_point>& times);

// The pace of the slides: the mean time in milliseconds from the first
// update to the end of each still phase after it, one change to the next;
// 0 without a change.
double SlideChangePeriod(const std::vector<Clock::time_point>& times);

// The longest interval around the slide changes: the last three before each
// still phase (the last transition frames, the incoming photo, its still
// frame) and the first two after it (the transition's start); 0 without a
// change.
double LongestAroundSlideChanges(const std::vector<Clock::time_point>& times);

} // namespace slideshowbench
