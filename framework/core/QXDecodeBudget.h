#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// The memory that picture decodes may hold at once, shared by the whole
// process: every road that decodes a picture (local thumbnails on the
// contents loader's threads, the web cache's fitting, slides) takes a ticket
// for the bytes its decode will hold before the decoder allocates anything,
// and gives it back when the decoded picture is fitted and let go. A decode
// whose bytes do not fit beside those in flight waits its turn; turns are
// taken in the order asked, so a large decode is not passed over for ever by
// small ones. A decode larger than the whole budget runs when nothing else is
// in flight, alone, and never waits for room that cannot come.
class QXDecodeBudget {
public:
    explicit QXDecodeBudget(std::uint64_t capacityBytes);
    QXDecodeBudget(const QXDecodeBudget&) = delete;
    QXDecodeBudget& operator=(const QXDecodeBudget&) = delete;

    // Waits for the turn of `bytes`, then counts them in flight; true. False,
    // with nothing counted, when a QXAbortScope of the calling thread asks to
    // abort while it waits (looked at every 50 ms): stopped work does not
    // queue behind other decodes, the program's end among them.
    bool Acquire(std::uint64_t bytes);
    // Gives back bytes an Acquire counted.
    void Release(std::uint64_t bytes);

    std::uint64_t Capacity() const { return m_capacity; }
    // The bytes counted in flight now, and the most there ever were.
    std::uint64_t InFlight() const;
    std::uint64_t MostInFlight() const;

private:
    const std::uint64_t m_capacity;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_inFlight = 0;
    std::uint64_t m_mostInFlight = 0;
    std::uint64_t m_nextTurn = 0;
    std::deque<std::uint64_t> m_waiting; // turns, in the order asked
};

// The process's budget: 1 GiB of decoded pictures in flight (README).
inline constexpr std::uint64_t kQXDecodeBudgetBytes = std::uint64_t{1} << 30;
QXDecodeBudget& ProcessDecodeBudget();

// A share of a budget, given back when it goes. Waits in its constructor
// (see QXDecodeBudget::Acquire); a decode goes on only when Held.
class QXDecodeTicket {
public:
    explicit QXDecodeTicket(std::uint64_t bytes, QXDecodeBudget& budget = ProcessDecodeBudget());
    ~QXDecodeTicket();
    QXDecodeTicket(const QXDecodeTicket&) = delete;
    QXDecodeTicket& operator=(const QXDecodeTicket&) = delete;

    // False when the wait was given up: the decode must not run.
    bool Held() const { return m_held; }

private:
    QXDecodeBudget& m_budget;
    const std::uint64_t m_bytes;
    const bool m_held;
};
