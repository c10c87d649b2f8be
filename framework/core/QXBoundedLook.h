#pragma once

#include "framework/core/QXOutsideWaits.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A look at outside data that may never come back: a folder or a database on
// a network share whose server went away, where the call waits in the kernel
// and no stop reaches it. Each look runs on a worker of the thread service,
// which it holds for as long as it waits, and its answer comes back on the
// UI thread. The looks follow the rule of every wait on outside data
// (QXOutsideWaits.h):
//
// - An ask names the place of what it looks at (MountPlaceOf its path: a
//   share mounted afresh is a new place) and a key within it (a folder, a
//   client's setting and its text).
// - An ask joins the look of its key under way that has not been set aside.
//   Once its key has none, it starts a look of its own, when its place has
//   room: the looks that waited past the grace are set aside and no longer
//   count against the `mostUnderWay` of the place. Past the ceiling of looks
//   set aside (`mostSetAside` a place), a look that waits on stays counted,
//   and later asks of its key join it: one key of a place that never
//   answers holds at most `mostSetAside` + 1 workers, however often it is
//   asked. An ask that finds no room and no look of its key waits for room.
// - A look answers the asks that joined it or an older look of its key; an
//   older look's answer never reaches an ask made when a newer one was
//   under way, so what a stale look says (the folder of a dead mount
//   missing) does not replace what a newer one will.
struct QXLookBounds {
    std::chrono::milliseconds grace{3000};
    std::size_t mostSetAside = 3;
    std::size_t mostUnderWay = 4;
};

// The looks under way, by place and key, and the asks that wait for them;
// answers of any type, held as they came. UI thread only.
class QXKeyedLooks {
public:
    using Answer = std::shared_ptr<const void>;
    using Look = std::function<Answer()>;
    using Answered = std::function<void(const Answer&)>;

    explicit QXKeyedLooks(QXLookBounds bounds);
    ~QXKeyedLooks();
    QXKeyedLooks(const QXKeyedLooks&) = delete;
    QXKeyedLooks& operator=(const QXKeyedLooks&) = delete;

    // See QXBoundedLook::Ask.
    bool Ask(const std::string& place, const std::wstring& key, Look look, Answered answered);
    // How many looks of `key` at `place` are under way, set aside or not.
    std::size_t LooksUnderWay(const std::string& place, const std::wstring& key) const;

private:
    struct State;
    class Worker;
    std::shared_ptr<State> m_state;
};

// The bounded look with answers of type `Answer`. UI thread only.
template <typename Answer> class QXBoundedLook {
public:
    explicit QXBoundedLook(QXLookBounds bounds = {}) : m_looks(bounds) {}

    // Asks for the answer of `look` at `key` of `place`: `look` runs on a
    // worker unless the ask joins a look under way (above), and `answered`
    // is called on the UI thread with the answer of the look that answered
    // the ask. False, and nothing is called, when no worker can look. An
    // `answered` that can outlive its target holds it weakly.
    bool Ask(const std::string& place, const std::wstring& key, std::function<Answer()> look,
             std::function<void(const Answer&)> answered) {
        return m_looks.Ask(
            place, key,
            [look = std::move(look)]() -> QXKeyedLooks::Answer {
                return std::make_shared<const Answer>(look());
            },
            [answered = std::move(answered)](const QXKeyedLooks::Answer& answer) {
                answered(*static_cast<const Answer*>(answer.get()));
            });
    }
    std::size_t LooksUnderWay(const std::string& place, const std::wstring& key) const {
        return m_looks.LooksUnderWay(place, key);
    }

private:
    QXKeyedLooks m_looks;
};
