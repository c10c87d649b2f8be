#include "framework/core/QXBoundedLook.h"

#include "framework/core/IQXMessageCallbackService.h"
#include "framework/core/IQXThreadService.h"
#include "framework/core/QXThread.h"
#include "framework/core/QXUiThread.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Only the UI thread reads or changes it: asks are made there and answers
// are handed there by the thread service.
struct QXKeyedLooks::State {
    using Clock = std::chrono::steady_clock;
    using Number = QXOutsideWaitLedger::Wait;
    using Id = std::pair<std::string, std::wstring>; // place, key

    struct Asked {
        // The newest look of its key when it was asked (0: none yet); that
        // look or a newer one answers it.
        Number look = 0;
        Answered answered;
    };
    struct Key {
        std::vector<Number> looks; // under way, the oldest first
        std::vector<Asked> waiting;
        // The look of asks that found no room at their place, begun once
        // there is room.
        Look wanted;
    };

    explicit State(QXLookBounds lookBounds)
        : bounds(lookBounds), ledger({lookBounds.grace, lookBounds.mostSetAside}) {}

    bool Ask(const Id& id, Look look, Answered answered);
    // The look `number` of `id` answered.
    void Answer(const Id& id, Number number, const QXKeyedLooks::Answer& answer);

    // A look of `id` on a worker: its number, or 0 when no worker could be
    // started.
    Number Begin(const Id& id, const Look& look);
    bool HasRoom(const std::string& place) const { return ledger.Counted(place) < bounds.mostUnderWay; }
    // Begins the looks that asks wait room for, where there is room now.
    void BeginWanted();
    // Looks again for room once the looks under way now are past the grace.
    void RetryLater();

    const QXLookBounds bounds;
    QXOutsideWaitLedger ledger;
    std::map<Id, Key> keys;
    std::weak_ptr<State> self;
    bool retryPosted = false;
};

// One look on a worker. The looks hold the state weakly: one that answers
// after its owner went finds nobody to answer.
class QXKeyedLooks::Worker final : public QXThread {
public:
    Worker(std::weak_ptr<State> state, State::Id id, State::Number number, Look look)
        : m_state(std::move(state)), m_id(std::move(id)), m_number(number), m_look(std::move(look)) {}

    QXResult Run(void*, std::uintptr_t&) override {
        m_answer = m_look();
        return QXResult::Ok;
    }
    QXResult OnRunEnd(std::uintptr_t) override {
        if (auto state = m_state.lock())
            state->Answer(m_id, m_number, m_answer);
        return QXResult::Ok;
    }

private:
    const std::weak_ptr<State> m_state;
    const State::Id m_id;
    const State::Number m_number;
    const Look m_look;
    QXKeyedLooks::Answer m_answer; // written by Run, read by OnRunEnd after it
};

QXKeyedLooks::State::Number QXKeyedLooks::State::Begin(const Id& id, const Look& look) {
    std::shared_ptr<IQXThreadService> threads;
    if (GetThreadService(threads) != QXResult::Ok || !threads)
        return 0;
    const Number number = ledger.Begin(id.first, Clock::now());
    if (threads->StartThread(std::make_shared<Worker>(self, id, number, look), nullptr) != QXResult::Ok) {
        ledger.End(number);
        return 0;
    }
    keys[id].looks.push_back(number);
    return number;
}

bool QXKeyedLooks::State::Ask(const Id& id, Look look, Answered answered) {
    ledger.SetAsideOverdue(Clock::now());
    Key& key = keys[id];
    // A look of the key that has not waited past the grace, or one that
    // stays counted past the ceiling of looks set aside: joined.
    for (auto it = key.looks.rbegin(); it != key.looks.rend(); ++it)
        if (!ledger.IsSetAside(*it)) {
            key.waiting.push_back({*it, std::move(answered)});
            return true;
        }
    if (HasRoom(id.first)) {
        const Number number = Begin(id, look);
        if (number != 0) {
            // Asks that waited for room have their look too.
            key.wanted = nullptr;
            for (Asked& asked : key.waiting)
                if (asked.look == 0)
                    asked.look = number;
            key.waiting.push_back({number, std::move(answered)});
            return true;
        }
        if (key.looks.empty() && key.waiting.empty())
            keys.erase(id);
        return false;
    }
    // No room: the ask waits for the newest look of its key, set aside, and
    // for room to look afresh.
    key.waiting.push_back({key.looks.empty() ? 0 : key.looks.back(), std::move(answered)});
    key.wanted = std::move(look);
    RetryLater();
    return true;
}

void QXKeyedLooks::State::Answer(const Id& id, Number number, const QXKeyedLooks::Answer& answer) {
    ledger.End(number);
    std::vector<Answered> answering;
    if (auto it = keys.find(id); it != keys.end()) {
        Key& key = it->second;
        key.looks.erase(std::remove(key.looks.begin(), key.looks.end(), number), key.looks.end());
        // Taken out first: an ask made by an answer is a new ask.
        auto answered = std::stable_partition(key.waiting.begin(), key.waiting.end(),
                                              [&](const Asked& asked) { return asked.look > number; });
        for (auto asked = answered; asked != key.waiting.end(); ++asked)
            answering.push_back(std::move(asked->answered));
        key.waiting.erase(answered, key.waiting.end());
        if (key.looks.empty() && key.waiting.empty())
            keys.erase(it);
    }
    BeginWanted(); // the look's room is free
    for (const Answered& answered : answering)
        if (answered)
            answered(answer);
}

void QXKeyedLooks::State::BeginWanted() {
    ledger.SetAsideOverdue(Clock::now());
    bool stillWanted = false;
    for (auto it = keys.begin(); it != keys.end();) {
        Key& key = it->second;
        const Id& id = it->first;
        ++it; // Begin adds to the key, never erases one
        if (!key.wanted)
            continue;
        if (!HasRoom(id.first)) {
            stillWanted = true;
            continue;
        }
        const Number number = Begin(id, key.wanted);
        if (number == 0)
            continue; // no worker: the asks wait for the looks under way
        key.wanted = nullptr;
        for (Asked& asked : key.waiting)
            if (asked.look == 0)
                asked.look = number;
    }
    if (stillWanted)
        RetryLater();
}

void QXKeyedLooks::State::RetryLater() {
    std::shared_ptr<IQXMessageCallbackService> callbacks;
    if (retryPosted || GetMessageCallbackService(callbacks) != QXResult::Ok || !callbacks)
        return;
    // The service answers Ok always; a state gone meanwhile is not looked at.
    (void)callbacks->PostFunctionAfter(static_cast<int>(bounds.grace.count()), [weak = self]() {
        if (auto state = weak.lock()) {
            state->retryPosted = false;
            state->BeginWanted();
        }
        return 1;
    });
    retryPosted = true;
}

QXKeyedLooks::QXKeyedLooks(QXLookBounds bounds) : m_state(std::make_shared<State>(bounds)) {
    m_state->self = m_state;
}

QXKeyedLooks::~QXKeyedLooks() = default;

bool QXKeyedLooks::Ask(const std::string& place, const std::wstring& key, Look look, Answered answered) {
    DebugAssertUiThread("QXKeyedLooks::Ask");
    return m_state->Ask({place, key}, std::move(look), std::move(answered));
}

std::size_t QXKeyedLooks::LooksUnderWay(const std::string& place, const std::wstring& key) const {
    DebugAssertUiThread("QXKeyedLooks::LooksUnderWay");
    auto it = m_state->keys.find({place, key});
    return it == m_state->keys.end() ? 0 : it->second.looks.size();
}
