#pragma once

#include <chrono>
#include <compare>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QXPhotoLookWait;

// The requests of one contents loader batch whose photo's file had not
// answered its first look (IQXPhotoItem::AskFirstLook) when their pass
// reached them: set aside, so that the pass goes on with the others at once,
// and taken up again by the batch once the look has answered, at whatever
// time that is, for as long as the batch goes on. Each holds its ask while
// it waits: letting go of it (Clear, or this object going) withdraws an ask
// whose look has not begun, and the answer of one that has finds nothing
// to wake.
//
// A request is set aside (SetAside), answered (by the function SetAside
// gives, on a reader), taken (TakeAnswered) and done (Done); from SetAside
// to Done its passes leave it (Holds). Any thread.
class QXSetAsidePhotos : public std::enable_shared_from_this<QXSetAsidePhotos> {
public:
    // A request of the batch: its list (the thumbnails' or the pictures')
    // and its place in that list.
    struct Key {
        bool picture = false;
        std::size_t position = 0;
        auto operator<=>(const Key&) const = default;
    };

    // Sets the request aside with `ask`, the wait that asks for its look,
    // and gives what the look's answer calls (any thread, at most once; an
    // answer to an earlier ask of the same request, or one that comes after
    // this object has gone, does nothing). A request taken up again and set
    // aside anew waits again.
    std::function<void()> SetAside(Key key, std::shared_ptr<QXPhotoLookWait> ask);
    // The look had answered before the request was set aside (nothing was
    // asked): it is as it was before SetAside.
    void Forget(Key key);
    // Whether the request is set aside, answered or being taken up again.
    bool Holds(Key key) const;
    // Whether it is set aside (answered or not) and not being taken up.
    bool Waits(Key key) const;
    // A request whose look has answered, now being taken up again; none
    // when none has answered.
    std::optional<Key> TakeAnswered();
    // Whether a request has answered and waits to be taken.
    bool HasAnswered() const;
    // The request taken is done (unless it was set aside anew meanwhile).
    void Done(Key key);
    // The requests set aside and not done.
    std::size_t Count() const;
    // Waits until a request has answered, Wake is called or `longest` has
    // passed; whether one has answered.
    bool WaitForAnswer(std::chrono::milliseconds longest);
    void Wake();
    // Lets go of every request and its ask.
    void Clear();

private:
    enum class State { Waiting, Answered, Taken };
    struct Entry {
        State state = State::Waiting;
        // It was taken up again when it was set aside anew.
        bool wasTaken = false;
        std::uint64_t ask = 0; // which ask its answer belongs to
        std::shared_ptr<QXPhotoLookWait> wait;
    };

    void Answer(Key key, std::uint64_t ask);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<Key, Entry> m_entries;
    std::size_t m_answered = 0;
    std::deque<std::pair<Key, std::uint64_t>> m_answeredOrder; // in the order they answered
    std::uint64_t m_asks = 0;
    bool m_woken = false;
};
