#!/usr/bin/env python3
"""Independent single-precision evaluation of the easing equations.

Reads lines "<equation> <kind> <t> <b> <c> <d>" (kind 0 in, 1 out, 2 in-out;
numbers as float32 bit patterns in hex) and prints one float32 bit pattern in
hex per line. Every operation is done on numpy float32 scalars, so each step
rounds to single precision like the program's arithmetic.
"""
import sys

import numpy as np

F = np.float32
np.seterr(all="ignore")

EPS = F(1.1920929e-7)
HALF_PI = F(1.5707964)
PI = F(3.1415927)
TWO_PI = F(6.2831855)
SINES = np.sin(np.arange(1000, dtype=np.float32) * F(0.0062831854)).astype(np.float32)


def sin_t(x):
    w = F(x - F(np.floor(F(x / TWO_PI))) * TWO_PI)
    scaled = F(w * F(159.15494))
    i = int(scaled) if (scaled >= 0 and scaled < 1000) else 0
    return SINES[i]


def pow2(x):
    return F(np.power(F(2), F(x)))


def linear(k, t, b, c, d):
    return c * t / d + b


def quadratic(k, t, b, c, d):
    u = t / d
    if k == 0:
        return c * u * u + b
    if k == 1:
        return b - c * u * (u - F(2))
    v, h = t / (d * F(0.5)), c * F(0.5)
    if v < 1:
        return h * v * v + b
    w = v - F(1)
    return b - h * (w * (w - F(2)) - F(1))


def power_family(n, minus_out):
    def eq(k, t, b, c, d):
        def pw(x):
            r = x
            for _ in range(n - 1):
                r = r * x
            return r
        if k == 0:
            u = t / d
            r = c
            for _ in range(n):
                r = r * u
            return r + b
        if k == 1:
            w = t / d - F(1)
            return b - c * (pw(w) - F(1)) if minus_out else c * (pw(w) + F(1)) + b
        v, h = t / (d * F(0.5)), c * F(0.5)
        if v < 1:
            r = h
            for _ in range(n):
                r = r * v
            return r + b
        w = v - F(2)
        return b - h * (pw(w) - F(2)) if minus_out else h * (pw(w) + F(2)) + b
    return eq


def sinusoidal(k, t, b, c, d):
    u = t / d
    if k == 0:
        return c - c * sin_t(HALF_PI - u * HALF_PI) + b
    if k == 1:
        return c * sin_t(u * HALF_PI) + b
    h = c * F(0.5)
    return b - (sin_t(HALF_PI - PI * t / d) - F(1)) * h


def exponential(k, t, b, c, d):
    u = t / d
    if k == 0:
        return c * pow2(F(10) * (u - F(1))) + b
    if k == 1:
        return c * (F(1) - pow2(F(-10) * u)) + b
    v, h = t / (d * F(0.5)), c * F(0.5)
    if v < 1:
        return h * pow2(F(10) * (v - F(1))) + b
    return h * (F(2) - pow2(F(-10) * (v - F(1)))) + b


def circular(k, t, b, c, d):
    if k == 0:
        u = t / d
        return b - c * (np.sqrt(F(1) - u * u) - F(1))
    if k == 1:
        w = t / d - F(1)
        return c * np.sqrt(F(1) - w * w) + b
    v, h = t / (d * F(0.5)), c * F(0.5)
    if v < 1:
        return b - h * (np.sqrt(F(1) - v * v) - F(1))
    w = v - F(2)
    return h * (np.sqrt(F(1) - w * w) + F(1)) + b


def bounce_out(t, b, c, d):
    u, k = t / d, F(7.5625)
    if u < F(0.36363637):
        return c * k * u * u + b
    if u < F(0.72727275):
        w = u - F(0.54545456)
        return c * (k * w * w + F(0.75)) + b
    if u < F(0.90909094):
        w = u - F(0.8181818)
        return c * (k * w * w + F(0.9375)) + b
    w = u - F(0.95454544)
    return c * (k * w * w + F(0.984375)) + b


def bounce(k, t, b, c, d):
    if k == 0:
        return c - bounce_out(d - t, F(0), c, d) + b
    if k == 1:
        return bounce_out(t, b, c, d)
    if t < d * F(0.5):
        return bounce(0, t * F(2), F(0), c, d) * F(0.5) + b
    return bounce_out(t * F(2) - d, F(0), c, d) * F(0.5) + c * F(0.5) + b


def elastic(k, t, b, c, d):
    if abs(t) <= EPS:
        return b
    if k == 0:
        w = t / d - F(1)
        if abs(w) <= EPS:
            return b + c
        p = F(0.3) * d
        a = (w * d - p * F(0.25)) * TWO_PI / p
        return b - pow2(F(10) * w) * c * sin_t(a)
    if k == 1:
        u = t / d
        if abs(u - F(1)) <= EPS:
            return b + c
        p = F(0.3) * d
        a = (u * d - p * F(0.25)) * TWO_PI / p
        return pow2(F(-10) * u) * c * sin_t(a) + c + b
    v = t / (d * F(0.5))
    if abs(v - F(2)) <= EPS:
        return b + c
    p = F(0.45000002) * d
    w = v - F(1)
    a = (w * d - p * F(0.25)) * TWO_PI / p
    if v < 1:
        return b - pow2(F(10) * w) * c * sin_t(a) * F(0.5)
    return pow2(F(-10) * w) * c * sin_t(a) * F(0.5) + c + b


def back(k, t, b, c, d):
    if k == 0:
        s, u = F(1.70158), t / d
        return c * u * u * ((s + F(1)) * u - s) + b
    if k == 1:
        s, w = F(1.70158), t / d - F(1)
        return c * (w * w * ((s + F(1)) * w + s) + F(1)) + b
    s, v, h = F(2.5949094), t / (d * F(0.5)), c * F(0.5)
    if v < 1:
        return h * (v * v * ((s + F(1)) * v - s)) + b
    w = v - F(2)
    return h * (w * w * ((s + F(1)) * w + s) + F(2)) + b


EQUATIONS = {
    "Linear": linear, "Quadratic": quadratic, "Cubic": power_family(3, False),
    "Quartic": power_family(4, True), "Quintic": power_family(5, False),
    "Sinusoidal": sinusoidal, "Exponential": exponential, "Circular": circular,
    "Bounce": bounce, "Elastic": elastic, "Back": back,
}


def from_hex(text):
    return np.frombuffer(int(text, 16).to_bytes(4, "little"), dtype=np.float32)[0]


for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    name, kind = fields[0], int(fields[1])
    t, b, c, d = (from_hex(x) for x in fields[2:6])
    value = F(EQUATIONS[name](kind, t, b, c, d))
    print("%08x" % int(np.array([value], dtype=np.float32).view(np.uint32)[0]))
