#!/usr/bin/python3
"""Outside reference values for the particle tests, written from the published algorithms rather
than from the engine's code: Marsaglia's xorshift128 ("Xorshift RNGs", J. Stat. Software 8(14),
2003) from the paper's start words, the seeding recurrence on 10^5 seeds, the float formula, and
numpy.interp per channel for a blended gradient. The tests hold the printed values; run this again
(Debian's python3 with python3-numpy) to check them."""
import numpy as np

M = 0xFFFFFFFF


def xorshift128(x, y, z, w):
    while True:
        t = (x ^ (x << 11)) & M
        x, y, z = y, z, w
        w = (w ^ (w >> 19)) ^ (t ^ (t >> 8))
        yield w


def digest(values):
    """FNV-1a over the little-endian bytes of 32-bit words: one number for a long sequence."""
    h = 0xCBF29CE484222325
    for v in values:
        for shift in (0, 8, 16, 24):
            h ^= (v >> shift) & 0xFF
            h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def seeded(s):
    x = s
    y = (x * 1812433253 + 1) & M
    z = (y * 1812433253 + 1) & M
    w = (z * 1812433253 + 1) & M
    return x, y, z, w


def to_float(r):
    scale = np.frombuffer(np.uint32(0x34000001).tobytes(), dtype=np.float32)[0]
    return float(np.float32(r & 0x7FFFFF) * scale)


paper = xorshift128(123456789, 362436069, 521288629, 88675123)
outputs = [next(paper) for _ in range(10**6)]
print("paper: first %d %d %d, last %d, digest 0x%016X" % (outputs[0], outputs[1], outputs[2], outputs[-1], digest(outputs)))

# Seeds spread over the 32-bit range by a Weyl sequence (the tests make the same seeds).
seeds = [(i * 0x9E3779B9 + 0x7F4A7C15) & M for i in range(10**5)]
words = []
firsts = []
for s in seeds:
    state = seeded(s)
    words.extend(state)
    firsts.append(next(xorshift128(*state)))
print("seeding: digest 0x%016X, first outputs digest 0x%016X" % (digest(words), digest(firsts)))
print("seed 0:", seeded(0))
print("floats: 0x7FFFFF -> %r, 1 -> %r, 0x400000 -> %r" % (to_float(0x7FFFFF), to_float(1), to_float(0x400000)))

# A blended gradient: colour keys (time, r, g, b), alpha keys (time, a); times as stored (0..65535).
color_keys = [(0, 1.0, 0.0, 0.0), (21845, 0.0, 1.0, 0.0), (65535, 0.0, 0.0, 1.0)]
alpha_keys = [(0, 1.0), (32768, 0.25), (65535, 0.75)]
times = [0.0, 0.1, 1.0 / 3.0, 0.5, 0.75, 1.0, -0.5, 1.5]
ct = [k[0] for k in color_keys]
at = [k[0] for k in alpha_keys]
rows = []
for t in times:
    u = t * 65535.0
    rgb = [np.interp(u, ct, [k[c] for k in color_keys]) for c in (1, 2, 3)]
    a = np.interp(u, at, [k[1] for k in alpha_keys])
    rows.append(tuple(int(min(max(v, 0.0), 1.0) * 255.0 + 0.5) for v in rgb + [a]))
print("gradient:", rows)
