#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

// Animates floats over time. A tween names an easing equation and kind, a
// duration in seconds, the float to move and its end value; every Advance
// writes the eased value, and a finished tween leaves exactly its end value
// and tells the listeners once.
//
// No lock: one tweener belongs to one thread. The equations are shared,
// stateless objects that any thread may use.
class CQmTweener {
public:
    enum EEasing : int { EASE_IN = 0, EASE_OUT = 1, EASE_INOUT = 2 };

    // t elapsed, b start, c change, d duration; all single precision.
    class CEquation {
    public:
        virtual ~CEquation() = default;
        virtual float EaseIn(float t, float b, float c, float d) = 0;
        virtual float EaseOut(float t, float b, float c, float d) = 0;
        virtual float EaseInOut(float t, float b, float c, float d) = 0;
    };

#define QM_TWEENER_EQUATION(Name)                                                                            \
    class Name final : public CEquation {                                                                    \
    public:                                                                                                  \
        float EaseIn(float t, float b, float c, float d) override;                                           \
        float EaseOut(float t, float b, float c, float d) override;                                          \
        float EaseInOut(float t, float b, float c, float d) override;                                        \
    }
    QM_TWEENER_EQUATION(CLinear);
    QM_TWEENER_EQUATION(CQuadratic);
    QM_TWEENER_EQUATION(CCubic);
    QM_TWEENER_EQUATION(CQuartic);
    QM_TWEENER_EQUATION(CQuintic);
    QM_TWEENER_EQUATION(CSinusoidal);
    QM_TWEENER_EQUATION(CExponential);
    QM_TWEENER_EQUATION(CCircular);
    QM_TWEENER_EQUATION(CBounce);
    QM_TWEENER_EQUATION(CElastic);
    QM_TWEENER_EQUATION(CBack);
#undef QM_TWEENER_EQUATION

    // The one shared instance of each equation, for the whole run.
    static CEquation* Linear();
    static CEquation* Quadratic();
    static CEquation* Cubic();
    static CEquation* Quartic();
    static CEquation* Quintic();
    static CEquation* Sinusoidal();
    static CEquation* Exponential();
    static CEquation* Circular();
    static CEquation* Bounce();
    static CEquation* Elastic();
    static CEquation* Back();

    class CTweenItem;

    class IListener {
    public:
        virtual ~IListener() = default;
        // The item is gone right after the notification pass.
        virtual void OnTweenFinished(CTweenItem* item) = 0;
    };

    // Fans a finish notice out to every listener of the tweener.
    class CRelay final : public IListener {
    public:
        void OnTweenFinished(CTweenItem* item) override;
        std::set<IListener*> m_listeners; // not owned
    };

    struct CTweenTarget {
        float* value = nullptr; // not owned; outlives the tween
        float end = 0.0f;
        float start = 0.0f;
    };

    class CTweenItem {
    public:
        CTweenItem(CEquation* equation, EEasing easing, float duration, float* value, float end);
        void AddTarget(float* value, float end);
        void Advance(float step);
        bool IsFinished() const { return m_elapsed >= m_duration; }

        std::set<IListener*> m_listeners; // not owned
        std::vector<CTweenTarget> m_targets;
        CEquation* m_equation;
        int m_easing;
        float m_elapsed = 0.0f;
        float m_duration;
    };

    CQmTweener() = default;
    ~CQmTweener();
    CQmTweener(const CQmTweener&) = delete;
    CQmTweener& operator=(const CQmTweener&) = delete;

    // The float is not touched until the first Advance, which takes its value
    // then as the start.
    void AddTween(CEquation* equation, EEasing easing, float duration, float* value, float end);
    // Adding the same listener twice has no effect.
    void AddListener(IListener* listener);
    // Steps every tween by `step` seconds; finished tweens are told and go.
    void Advance(float step);
    std::size_t TweenCount() const {
        return m_tweens.size();
    }

private:
    CRelay m_relay;
    // Walked in address order, like the set of items it stands for.
    std::map<CTweenItem*, std::unique_ptr<CTweenItem>> m_tweens;
};
