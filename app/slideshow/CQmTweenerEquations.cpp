/*
 * Computes the value of a moving float from t, b, c and d for eleven curves, each with an in, an
 * out and an in-out form. CTweenItem::Advance picks the form, passes the float's captured start
 * and its change, and writes the result straight back. The step that finishes a tween may pass t
 * beyond d; whatever a formula then yields, the item overwrites it with the exact end value in the
 * same call. So a formula has to be right between the ends, and its two in-out halves have to meet
 * at t = d / 2.
 */
#include "app/slideshow/CQmTweener.h"
#include "app/slideshow/QXSineTable.h"

#include <cmath>

// Every formula is evaluated in single precision, left to right as written.

namespace {

// The same threshold by which CTweenItem::Advance decides that a tween has not really started yet.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The float arguments select the single-precision overload of std::pow.
float Pow2(float x) {
    return std::pow(2.0f, x);
}

// The tolerance is absolute: a time passed in is compared in seconds, a progress value as a
// fraction.
bool IsZero(float x) {
    return std::fabs(x) <= kEpsilon;
}

} // namespace

// The function-local static is built on the first call, which C++ guards against concurrent first
// calls. Tween items keep the returned pointer raw, so nobody may delete it.
#define QM_SHARED_EQUATION(Accessor, Class)                                                                  \
    CQmTweener::CEquation* CQmTweener::Accessor() {                                                          \
        static Class instance;                                                                               \
        return &instance;                                                                                    \
    }
QM_SHARED_EQUATION(Linear, CLinear)
QM_SHARED_EQUATION(Quadratic, CQuadratic)
QM_SHARED_EQUATION(Cubic, CCubic)
QM_SHARED_EQUATION(Quartic, CQuartic)
QM_SHARED_EQUATION(Quintic, CQuintic)
QM_SHARED_EQUATION(Sinusoidal, CSinusoidal)
QM_SHARED_EQUATION(Exponential, CExponential)
QM_SHARED_EQUATION(Circular, CCircular)
QM_SHARED_EQUATION(Bounce, CBounce)
QM_SHARED_EQUATION(Elastic, CElastic)
QM_SHARED_EQUATION(Back, CBack)
#undef QM_SHARED_EQUATION

// Linear
float CQmTweener::CLinear::EaseIn(float t, float b, float c, float d) {
    return c * t / d + b;
}
float CQmTweener::CLinear::EaseOut(float t, float b, float c, float d) {
    return EaseIn(t, b, c, d);
}
float CQmTweener::CLinear::EaseInOut(float t, float b, float c, float d) {
    return EaseIn(t, b, c, d);
}

// Quadratic
float CQmTweener::CQuadratic::EaseIn(float t, float b, float c, float d) {
    const float u = t / d;
    return c * u * u + b;
}
float CQmTweener::CQuadratic::EaseOut(float t, float b, float c, float d) {
    const float u = t / d;
    // The factor u - 2 stays negative up to the end, hence the subtraction: u = 0.5 gives b +
    // 0.75c.
    return b - c * u * (u - 2.0f);
}
float CQmTweener::CQuadratic::EaseInOut(float t, float b, float c, float d) {
    // v runs from 0 to 2 over the duration, so each half covers one unit and half the change.
    const float v = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (v < 1.0f)
        return h * v * v + b;
    // Offset by 1, not by 2 as in the higher powers: w = 0 gives b + h, and w = 1 gives b + 2h,
    // which is b + c.
    const float w = v - 1.0f;
    return b - h * (w * (w - 2.0f) - 1.0f);
}

// Cubic
float CQmTweener::CCubic::EaseIn(float t, float b, float c, float d) {
    const float u = t / d;
    return c * u * u * u + b;
}
float CQmTweener::CCubic::EaseOut(float t, float b, float c, float d) {
    // w climbs from -1 to 0, so w cubed plus 1 climbs from 0 to 1.
    const float w = t / d - 1.0f;
    return c * (w * w * w + 1.0f) + b;
}
float CQmTweener::CCubic::EaseInOut(float t, float b, float c, float d) {
    const float v = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (v < 1.0f)
        return h * v * v * v + b;
    const float w = v - 2.0f;
    return h * (w * w * w + 2.0f) + b;
}

// Quartic
float CQmTweener::CQuartic::EaseIn(float t, float b, float c, float d) {
    const float u = t / d;
    return c * u * u * u * u + b;
}
float CQmTweener::CQuartic::EaseOut(float t, float b, float c, float d) {
    const float w = t / d - 1.0f;
    // An even power loses the sign of w, so the term is subtracted here where the cubic and
    // quintic add it: w = -1 gives b, w = 0 gives b + c.
    return b - c * (w * w * w * w - 1.0f);
}
float CQmTweener::CQuartic::EaseInOut(float t, float b, float c, float d) {
    const float v = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (v < 1.0f)
        return h * v * v * v * v + b;
    const float w = v - 2.0f;
    return b - h * (w * w * w * w - 2.0f);
}

// Quintic
float CQmTweener::CQuintic::EaseIn(float t, float b, float c, float d) {
    const float u = t / d;
    return c * u * u * u * u * u + b;
}
float CQmTweener::CQuintic::EaseOut(float t, float b, float c, float d) {
    const float w = t / d - 1.0f;
    return c * (w * w * w * w * w + 1.0f) + b;
}
float CQmTweener::CQuintic::EaseInOut(float t, float b, float c, float d) {
    const float v = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (v < 1.0f)
        return h * v * v * v * v * v + b;
    const float w = v - 2.0f;
    return h * (w * w * w * w * w + 2.0f) + b;
}

// Sinusoidal, with sines from the table
float CQmTweener::CSinusoidal::EaseIn(float t, float b, float c, float d) {
    const float u = t / d;
    // The sine of a quarter turn minus the angle is its cosine, which falls from 1 to 0 as u goes
    // from 0 to 1.
    return c - c * qxsine::TableSin(kHalfPi - u * kHalfPi) + b;
}
float CQmTweener::CSinusoidal::EaseOut(float t, float b, float c, float d) {
    const float u = t / d;
    return c * qxsine::TableSin(u * kHalfPi) + b;
}
float CQmTweener::CSinusoidal::EaseInOut(float t, float b, float c, float d) {
    const float h = c * 0.5f;
    return b - (qxsine::TableSin(kHalfPi - kPi * t / d) - 1.0f) * h;
}

// Exponential: no special case at either end
float CQmTweener::CExponential::EaseIn(float t, float b, float c, float d) {
    const float u = t / d;
    // At u = 0 this is b + c / 1024, not b, so the float makes a small jump on leaving its start.
    // EaseOut has the same gap at its end, which the item's final write closes.
    return c * Pow2(10.0f * (u - 1.0f)) + b;
}
float CQmTweener::CExponential::EaseOut(float t, float b, float c, float d) {
    const float u = t / d;
    return c * (1.0f - Pow2(-10.0f * u)) + b;
}
float CQmTweener::CExponential::EaseInOut(float t, float b, float c, float d) {
    const float v = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (v < 1.0f)
        return h * Pow2(10.0f * (v - 1.0f)) + b;
    return h * (2.0f - Pow2(-10.0f * (v - 1.0f))) + b;
}

// Circular
float CQmTweener::CCircular::EaseIn(float t, float b, float c, float d) {
    const float u = t / d;
    // Past u = 1 the root is of a negative number and gives NaN. Only a finishing step gets there,
    // and its value is replaced by the end value.
    return b - c * (std::sqrt(1.0f - u * u) - 1.0f);
}
float CQmTweener::CCircular::EaseOut(float t, float b, float c, float d) {
    const float w = t / d - 1.0f;
    return c * std::sqrt(1.0f - w * w) + b;
}
float CQmTweener::CCircular::EaseInOut(float t, float b, float c, float d) {
    const float v = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (v < 1.0f)
        return b - h * (std::sqrt(1.0f - v * v) - 1.0f);
    const float w = v - 2.0f;
    return h * (std::sqrt(1.0f - w * w) + 1.0f) + b;
}

// Bounce
float CQmTweener::CBounce::EaseIn(float t, float b, float c, float d) {
    // EaseOut run backwards in time and taken from c. It is called with a start of 0 so that b is
    // added just once.
    return c - EaseOut(d - t, 0.0f, c, d) + b;
}
float CQmTweener::CBounce::EaseOut(float t, float b, float c, float d) {
    const float u = t / d;
    const float k = 7.5625f;
    // Four parabolas follow each other. The first reaches the full change at its limit; the later
    // ones dip to 0.75, 0.9375 and 0.984375 of it and come back up. For u = 0.5 the second
    // applies: w is about -0.04545, giving b + 0.765625c.
    if (u < 0.36363637f)
        return c * k * u * u + b;
    if (u < 0.72727275f) {
        const float w = u - 0.54545456f;
        return c * (k * w * w + 0.75f) + b;
    }
    if (u < 0.90909094f) {
        const float w = u - 0.8181818f;
        return c * (k * w * w + 0.9375f) + b;
    }
    const float w = u - 0.95454544f;
    return c * (k * w * w + 0.984375f) + b;
}
float CQmTweener::CBounce::EaseInOut(float t, float b, float c, float d) {
    // Each half plays a whole bounce at double speed and half height. The start of 0 keeps b out
    // of the halving.
    if (t < d * 0.5f)
        return EaseIn(t * 2.0f, 0.0f, c, d) * 0.5f + b;
    return EaseOut(t * 2.0f - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

// Elastic: period 0.3 d (0.45 d in-out), amplitude c
float CQmTweener::CElastic::EaseIn(float t, float b, float c, float d) {
    // Without this test the formula would start at about b - c / 2048, as the sine has not died
    // out there.
    if (IsZero(t))
        return b;
    const float w = t / d - 1.0f;
    if (IsZero(w))
        return b + c;
    const float p = 0.3f * d;
    // The quarter-period shift makes the sine -1 at w = 0, so the curve arrives at b + c. The
    // angle is negative here and spans several turns, so TableSin must cope with both.
    const float a = (w * d - p * 0.25f) * kTwoPi / p;
    return b - Pow2(10.0f * w) * c * qxsine::TableSin(a);
}
float CQmTweener::CElastic::EaseOut(float t, float b, float c, float d) {
    if (IsZero(t))
        return b;
    const float u = t / d;
    if (IsZero(u - 1.0f))
        return b + c;
    const float p = 0.3f * d;
    const float a = (u * d - p * 0.25f) * kTwoPi / p;
    return Pow2(-10.0f * u) * c * qxsine::TableSin(a) + c + b;
}
float CQmTweener::CElastic::EaseInOut(float t, float b, float c, float d) {
    if (IsZero(t))
        return b;
    const float v = t / (d * 0.5f);
    if (IsZero(v - 2.0f))
        return b + c;
    const float p = 0.45000002f * d;
    const float w = v - 1.0f;
    const float a = (w * d - p * 0.25f) * kTwoPi / p;
    // At v = 1 the sine is -1 in both branches, and both give b + c / 2.
    if (v < 1.0f)
        return b - Pow2(10.0f * w) * c * qxsine::TableSin(a) * 0.5f;
    return Pow2(-10.0f * w) * c * qxsine::TableSin(a) * 0.5f + c + b;
}

// Back: overshoot 1.70158, 1.70158 × 1.525 in-out
float CQmTweener::CBack::EaseIn(float t, float b, float c, float d) {
    const float s = 1.70158f;
    const float u = t / d;
    // Negative until u passes s / (s + 1), about 0.63, so the float first moves away from its end:
    // u = 0.5 gives about b - 0.088c.
    return c * u * u * ((s + 1.0f) * u - s) + b;
}
float CQmTweener::CBack::EaseOut(float t, float b, float c, float d) {
    const float s = 1.70158f;
    const float w = t / d - 1.0f;
    return c * (w * w * ((s + 1.0f) * w + s) + 1.0f) + b;
}
float CQmTweener::CBack::EaseInOut(float t, float b, float c, float d) {
    const float s = 2.5949094f;
    const float v = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (v < 1.0f)
        return h * (v * v * ((s + 1.0f) * v - s)) + b;
    // At w = -1 the bracket is 1, which meets the first half at b + h.
    const float w = v - 2.0f;
    return h * (w * w * ((s + 1.0f) * w + s) + 2.0f) + b;
}
