#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace shelltest {

// Asks the running program what it shows ("view", over its request
// channel, QXWinMFCActionRequests.h) again and again from a thread of its
// own, a new request 50 ms after the last was answered, and keeps how long
// the slowest answer took. The program's UI thread answers these requests
// between the window's own events, so that is the longest the window did
// not answer while the watch ran. A request not answered within `patience`
// counts as that long, and the next is sent.
class AnswerWatch {
public:
    AnswerWatch(std::string socket, std::chrono::milliseconds patience);
    // Stops the watch; waits for the request out, at most `patience`.
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    struct Slowest {
        std::chrono::milliseconds wait{0};
        // When that request was sent, from the start of the watch.
        std::chrono::milliseconds sent{0};
        bool answered = true;
        int requests = 0; // every request sent so far
    };
    // The slowest answer so far; a request still out counts by its age, and
    // one that failed as `patience`, so `wait` alone says whether the window
    // answered within a bound shorter than `patience` (a request sent a few
    // ms ago and not yet answered is not a slow answer).
    Slowest SlowestAnswer() const;
    // The slowest answer as a person reads it: "412 ms (sent 3.2 s after
    // the watch began, of 57 requests)", or "no answer in 5000 ms (...)".
    std::string Describe() const;

private:
    void Run();

    const std::string m_socket;
    const std::chrono::milliseconds m_patience;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    mutable std::mutex m_mutex;
    std::condition_variable m_stopAsked;
    bool m_stop = false;                                        // under m_mutex
    Slowest m_slowest;                                          // under m_mutex
    std::optional<std::chrono::steady_clock::time_point> m_out; // a request's sending, under m_mutex
    std::thread m_thread;
};

} // namespace shelltest
