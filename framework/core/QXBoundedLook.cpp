#include "framework/core/QXBoundedLook.h"

#include "framework/core/IQXThreadService.h"
#include "framework/core/QXThread.h"
#include "framework/core/QXUiThread.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

// Only the UI thread reads or changes it: asks are made there and answers
// are handed there by the thread service.
struct QXKeyedLooks::State {
    explicit State(QXLookBounds lookBounds) : bounds(lookBounds) {}

    struct Key {
        // When each look under way started, by its number.
        std::map<std::uint64_t, std::chrono::steady_clock::time_point> looks;
        std::vector<Answered> waiting;
    };

    // The look `number` of `key` answered: every ask waiting on the key has
    // that answer.
    void Answer(const std::wstring& key, std::uint64_t number, const QXKeyedLooks::Answer& answer) {
        auto it = keys.find(key);
        if (it == keys.end())
            return;
        it->second.looks.erase(number);
        // Taken out first: an ask made by an answer is a new ask.
        std::vector<Answered> waiting = std::move(it->second.waiting);
        it->second.waiting.clear();
        if (it->second.looks.empty())
            keys.erase(it);
        for (const Answered& answered : waiting)
            if (answered)
                answered(answer);
    }

    const QXLookBounds bounds;
    std::map<std::wstring, Key> keys;
    std::uint64_t lastLook = 0;
};

// One look on a worker. The looks hold the state weakly: one that answers
// after its owner went finds nobody to answer.
class QXKeyedLooks::Worker final : public QXThread {
public:
    Worker(std::weak_ptr<State> state, std::wstring key, std::uint64_t number, Look look)
        : m_state(std::move(state)), m_key(std::move(key)), m_number(number), m_look(std::move(look)) {}

    QXResult Run(void*, std::uintptr_t&) override {
        m_answer = m_look();
        return QXResult::Ok;
    }
    QXResult OnRunEnd(std::uintptr_t) override {
        if (auto state = m_state.lock())
            state->Answer(m_key, m_number, m_answer);
        return QXResult::Ok;
    }

private:
    const std::weak_ptr<State> m_state;
    const std::wstring m_key;
    const std::uint64_t m_number;
    const Look m_look;
    QXKeyedLooks::Answer m_answer; // written by Run, read by OnRunEnd after it
};

QXKeyedLooks::QXKeyedLooks(QXLookBounds bounds) : m_state(std::make_shared<State>(bounds)) {}

QXKeyedLooks::~QXKeyedLooks() = default;

bool QXKeyedLooks::Ask(const std::wstring& key, Look look, Answered answered) {
    DebugAssertUiThread("QXKeyedLooks::Ask");
    State::Key& entry = m_state->keys[key];
    const auto now = std::chrono::steady_clock::now();
    const bool holding = std::any_of(entry.looks.begin(), entry.looks.end(), [&](const auto& started) {
        return now - started.second < m_state->bounds.holdFor;
    });
    if (holding || (!entry.looks.empty() && entry.looks.size() >= m_state->bounds.mostLooks)) {
        entry.waiting.push_back(std::move(answered));
        return true;
    }
    std::shared_ptr<IQXThreadService> threads;
    const std::uint64_t number = ++m_state->lastLook;
    if (GetThreadService(threads) == QXResult::Ok && threads) {
        entry.looks.emplace(number, now);
        entry.waiting.push_back(std::move(answered));
        if (threads->StartThread(std::make_shared<Worker>(m_state, key, number, std::move(look)), nullptr) ==
            QXResult::Ok)
            return true;
        entry.looks.erase(number);
        entry.waiting.pop_back();
    }
    if (entry.looks.empty() && entry.waiting.empty())
        m_state->keys.erase(key);
    return false;
}

std::size_t QXKeyedLooks::LooksUnderWay(const std::wstring& key) const {
    DebugAssertUiThread("QXKeyedLooks::LooksUnderWay");
    auto it = m_state->keys.find(key);
    return it == m_state->keys.end() ? 0 : it->second.looks.size();
}
