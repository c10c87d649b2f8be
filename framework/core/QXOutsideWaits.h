#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The one rule for every wait on outside data that may never answer (a look
// at a folder or a database on a share whose server went away, the first
// read of a photo that is a cloud placeholder): bounded in what it holds,
// never a lock.
//
// - Each wait is at a place: what a remount changes (the mount of a path,
//   MountPlaceOf; for a photo, the file system its listing gave). A share
//   mounted afresh is a new place, however many waits are stuck on the old
//   one.
// - A wait that has gone on past the grace is set aside: it no longer
//   counts against the waits its place may have under way, so other work
//   there goes on (the share may answer by now, or the one photo that hangs
//   is one of many). Set aside, it still goes on, and its answer is still
//   taken when it comes: the grace decides only how long the one who asked
//   waits before going on without it.
// - What stays stuck has a ceiling: a place has at most `mostSetAside`
//   waits set aside, and the whole process kQXMostWaitsSetAside. A wait
//   past the grace beyond those stays counted, so a place that never answers
//   holds at most its own bound of waits under way plus its ceiling.
//
// The ledger keeps the count; its owner decides what a wait is, how many of
// a place may count at once and who is answered. Not thread-safe: its owner
// uses it on one thread or under its own lock. The process's ceiling is
// shared by every ledger, on any thread.
struct QXOutsideWaitBounds {
    std::chrono::milliseconds grace{3000};
    std::size_t mostSetAside = 4;
};

// The waits set aside in the whole process at most.
inline constexpr std::size_t kQXMostWaitsSetAside = 24;

class QXOutsideWaitLedger {
public:
    using Clock = std::chrono::steady_clock;
    using Wait = std::uint64_t;

    explicit QXOutsideWaitLedger(QXOutsideWaitBounds bounds);
    // Gives the process back the room its waits set aside held.
    ~QXOutsideWaitLedger();
    QXOutsideWaitLedger(const QXOutsideWaitLedger&) = delete;
    QXOutsideWaitLedger& operator=(const QXOutsideWaitLedger&) = delete;

    const QXOutsideWaitBounds& Bounds() const { return m_bounds; }

    // A wait begins at `place` now; its number (never 0).
    Wait Begin(const std::string& place, Clock::time_point now);
    // The wait answered (or was given up before it began): it leaves its
    // place, and what it held is free. A number not under way is passed over.
    void End(Wait wait);
    // Sets aside the waits that have gone on past the grace, the oldest
    // first, as far as the ceilings allow; those set aside stay so until
    // they end.
    void SetAsideOverdue(Clock::time_point now);

    // The waits of `place` under way that count against its bound: begun,
    // not ended, not set aside (as of the last SetAsideOverdue).
    std::size_t Counted(const std::string& place) const;
    std::size_t SetAside(const std::string& place) const;
    bool IsUnderWay(Wait wait) const;
    bool IsSetAside(Wait wait) const;
    // Whether the wait has gone on past the grace (set aside or not).
    bool IsOverdue(Wait wait, Clock::time_point now) const;

private:
    struct Place {
        std::size_t counted = 0;
        std::size_t setAside = 0;
    };
    using Places = std::map<std::string, Place>;
    struct Record {
        Places::iterator place; // stays while a wait of it is under way
        Clock::time_point began;
        bool setAside = false;
    };
    // A place whose waits have all ended is kept a while: a place read file
    // by file begins and ends a wait for each without making its entry anew.
    // Those emptied go once there are more than this many.
    static constexpr std::size_t kEmptyPlacesKept = 16;

    const QXOutsideWaitBounds m_bounds;
    std::map<Wait, Record> m_waits; // by number: the oldest first
    Places m_places;
    Wait m_last = 0;
};

// The waits set aside in the whole process now, by every ledger. Any thread.
std::size_t OutsideWaitsSetAside();
