#include "app/slideshow/CQmTweener.h"

#include <utility>

CQmTweener::CTweenItem::CTweenItem(CEquation* equation, EEasing easing, float duration, float* value,
                                   float end)
    : m_equation(equation), m_easing(easing), m_duration(duration) {
    AddTarget(value, end);
}

void CQmTweener::CTweenItem::AddTarget(float* value, float end) {
    m_targets.push_back(CTweenTarget{value, end, 0.0f});
}

void CQmTweener::CTweenItem::Advance(float step) {
    const float oldElapsed = m_elapsed;
    m_elapsed = oldElapsed + step;
    const bool finished = IsFinished();
    for (CTweenTarget& target : m_targets) {
        if (!target.value)
            continue;
        // The first real step starts from whatever the float holds by then.
        if (oldElapsed <= 1.1920929e-7f)
            target.start = *target.value;
        const float b = target.start;
        const float c = target.end - target.start;
        if (m_equation) {
            switch (m_easing) {
            case EASE_IN:
                *target.value = m_equation->EaseIn(m_elapsed, b, c, m_duration);
                break;
            case EASE_OUT:
                *target.value = m_equation->EaseOut(m_elapsed, b, c, m_duration);
                break;
            case EASE_INOUT:
                *target.value = m_equation->EaseInOut(m_elapsed, b, c, m_duration);
                break;
            default:
                break;
            }
        }
        if (finished)
            *target.value = target.end;
    }
    if (finished) {
        // Copied: a listener may not change this item's set, but be safe.
        const std::set<IListener*> listeners = m_listeners;
        for (IListener* listener : listeners)
            listener->OnTweenFinished(this);
    }
}

void CQmTweener::CRelay::OnTweenFinished(CTweenItem* item) {
    // A listener may add another listener while it is told.
    const std::set<IListener*> listeners = m_listeners;
    for (IListener* listener : listeners)
        listener->OnTweenFinished(item);
}

CQmTweener::~CQmTweener() {
    // Unfinished tweens go silently; the floats keep their last values.
    m_tweens.clear();
    m_relay.m_listeners.clear();
}

void CQmTweener::AddTween(CEquation* equation, EEasing easing, float duration, float* value, float end) {
    auto item = std::make_unique<CTweenItem>(equation, easing, duration, value, end);
    item->m_listeners.insert(&m_relay);
    CTweenItem* key = item.get();
    m_tweens.emplace(key, std::move(item));
}

void CQmTweener::AddListener(IListener* listener) {
    if (listener)
        m_relay.m_listeners.insert(listener);
}

void CQmTweener::Advance(float step) {
    // Tweens added by a finish listener join the map being walked; map
    // iterators stay valid across inserts, and whether a new item is stepped
    // in this walk depends on its address.
    for (auto it = m_tweens.begin(); it != m_tweens.end();) {
        CTweenItem* item = it->first;
        item->Advance(step);
        if (item->IsFinished())
            it = m_tweens.erase(it);
        else
            ++it;
    }
}
