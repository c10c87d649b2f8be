/*
 * Measures how long a running program takes to answer requests, sending them one at a time from a
 * background thread. Run times each request and keeps the longest wait; SlowestAnswer and Describe
 * can be called meanwhile and also weigh a request still out. The mutex guards what both sides
 * touch, and the destructor raises the stop flag under it before joining.
 */
#include "shell/win/testing/AnswerWatch.h"

#include "platform/ActivationChannel.h"

#include <sstream>

namespace shelltest {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// m_thread is declared last, so the mutex, the flag and the start time exist before Run can use
// them.
AnswerWatch::AnswerWatch(std::string socket, milliseconds patience)
    : m_socket(std::move(socket)), m_patience(patience), m_thread([this] { Run(); }) {}

AnswerWatch::~AnswerWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopAsked.notify_all();
    m_thread.join();
}

void AnswerWatch::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        const auto sent = Clock::now();
        m_out = sent;
        ++m_slowest.requests;
        // Released for the request, which may last the whole patience, so that SlowestAnswer need
        // not wait for it.
        lock.unlock();
        std::string answer;
        const bool answered = platform::SendListenerRequest(m_socket, "view", m_patience, answer);
        // A failure counts as the full patience, even one that came back sooner.
        const auto wait = answered ? duration_cast<milliseconds>(Clock::now() - sent) : m_patience;
        lock.lock();
        m_out.reset();
        if (wait > m_slowest.wait) {
            m_slowest.wait = wait;
            m_slowest.sent = duration_cast<milliseconds>(sent - m_start);
            m_slowest.answered = answered;
        }
        m_stopAsked.wait_for(lock, milliseconds(50), [this] { return m_stop; });
    }
}

AnswerWatch::Slowest AnswerWatch::SlowestAnswer() const {
    std::lock_guard lock(m_mutex);
    Slowest slowest = m_slowest;
    // With 120 ms recorded and a request out for 300 ms, this reports 300 ms, unanswered.
    if (m_out) {
        const auto age = duration_cast<milliseconds>(Clock::now() - *m_out);
        if (age > slowest.wait) {
            slowest.wait = age;
            slowest.sent = duration_cast<milliseconds>(*m_out - m_start);
            slowest.answered = false;
        }
    }
    return slowest;
}

std::string AnswerWatch::Describe() const {
    const Slowest slowest = SlowestAnswer();
    std::ostringstream text;
    if (!slowest.answered)
        text << "no answer in ";
    text << slowest.wait.count() << " ms (sent " << slowest.sent.count() / 1000.0
         << " s after the watch began, of " << slowest.requests << " requests)";
    return text.str();
}

} // namespace shelltest
