#!/usr/bin/env python3
"""Reference integrals for the polynomial-curve tests, computed exactly with rational numbers
from the keys' Hermite segments (no floating point, so the only error is the engine's).

Prints the single and double integrals of the test curves at the test times."""
from fractions import Fraction as F


def segments(keys):
    out = []
    for (t0, v0, _, o0), (t1, v1, i1, _) in zip(keys, keys[1:]):
        dx = t1 - t0
        delta = v1 - v0
        a = (o0 * dx + i1 * dx - 2 * delta) / dx**3
        b = (3 * delta - 2 * o0 * dx - i1 * dx) / dx**2
        out.append((t0, t1, a, b, o0, v0))
    return out


def integral(keys, t):
    total = F(0)
    for t0, t1, a, b, c, d in segments(keys):
        if t <= t0:
            break
        x = min(t, t1) - t0
        total += a * x**4 / 4 + b * x**3 / 3 + c * x**2 / 2 + d * x
    return total


def double_integral(keys, t):
    # The integral of integral(keys, ·) from 0 to t, segment by segment.
    total = F(0)
    for t0, t1, a, b, c, d in segments(keys):
        if t <= t0:
            break
        x = min(t, t1) - t0
        start = integral(keys, t0)
        total += start * x + a * x**5 / 20 + b * x**4 / 12 + c * x**3 / 6 + d * x**2 / 2
    return total


# (time, value, in slope, out slope)
hump = [(F(0), F(0), F(0), F(0)), (F(1, 2), F(1), F(0), F(0)), (F(1), F(0), F(0), F(0))]
five = [(F(0), F(0), F(0), F(0)), (F(1, 4), F(1), F(2), F(2)), (F(1, 2), F(1, 2), F(-1), F(-1)),
        (F(3, 4), F(2), F(0), F(0)), (F(1), F(1), F(0), F(0))]
print("hump I(1) =", float(integral(hump, F(1))), "D(1) =", float(double_integral(hump, F(1))))
for t in (F(1, 10), F(3, 10), F(3, 5), F(1)):
    print("five t=%s I=%.9g D=%.9g" % (t, float(integral(five, t)), float(double_integral(five, t))))
