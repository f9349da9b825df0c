#!/usr/bin/python3
"""Writes clip-hermite-reference.tsv: the keys of the stored-clip test's curves, their values at
200 times spread over the keys and at every 1/60 s from 0 to 2 s (the frames of the muscle clip),
evaluated with scipy's CubicHermiteSpline (one slope per key: in- and out-slopes are
equal in these curves). The test reads the keys from the same file, so keys and reference values
cannot drift apart. Run once after changing the keys; the output is committed and CI does not
need scipy.

    /usr/bin/python3 Tests/Data/clip-hermite-reference.py > Tests/Data/clip-hermite-reference.tsv
"""
import math

import numpy as np
from scipy.interpolate import CubicHermiteSpline

# Curves of one component each, as (name, [(time, value, slope), ...]). Vector and rotation
# curves are split into their components; all components of one curve share the key times.
TIMES = [0.0, 0.4, 0.9, 1.25, 2.0]


def component(name, values, slopes):
    return (name, list(zip(TIMES, values, slopes)))


CURVES = [
    component("float", [1.0, 2.5, -0.75, 0.5, 3.0], [0.0, 1.5, -2.0, 4.0, 0.25]),
    component("position.x", [0.0, 1.0, 2.0, 1.5, -1.0], [2.0, 1.0, 0.0, -3.0, -1.0]),
    component("position.y", [5.0, 4.0, 4.5, 6.0, 5.5], [-1.0, 0.5, 2.0, 1.0, 0.0]),
    component("position.z", [-2.0, -2.0, 0.0, 3.0, 2.0], [0.0, 3.0, 4.0, 0.0, -2.0]),
]
# A rotation about an axis that turns, keys normalised, slopes from the angle's rate.
angles = [0.0, 0.6, 1.3, 1.1, 2.2]
rates = [1.5, 1.6, 0.4, -0.5, 1.0]
rotation = {"x": [], "y": [], "z": [], "w": []}
rotation_slopes = {"x": [], "y": [], "z": [], "w": []}
for a, r in zip(angles, rates):
    s, c = math.sin(a / 2), math.cos(a / 2)
    axis = (0.6, 0.8, 0.0)
    rotation["x"].append(axis[0] * s)
    rotation["y"].append(axis[1] * s)
    rotation["z"].append(axis[2] * s)
    rotation["w"].append(c)
    rotation_slopes["x"].append(axis[0] * c * r / 2)
    rotation_slopes["y"].append(axis[1] * c * r / 2)
    rotation_slopes["z"].append(axis[2] * c * r / 2)
    rotation_slopes["w"].append(-s * r / 2)
for k in "xyzw":
    CURVES.append(component("rotation." + k, rotation[k], rotation_slopes[k]))


def f32(x):
    return float(np.float32(x))


print("# Keys and cubic Hermite reference values of the stored-clip test (clip-hermite-reference.py).")
print("# key <curve> <time> <value> <slope>; sample and frame <curve> <time> <value>")
for name, keys in CURVES:
    for t, v, m in keys:
        print("key\t%s\t%.9g\t%.9g\t%.9g" % (name, f32(t), f32(v), f32(m)))
sample_times = [f32(TIMES[0] + (TIMES[-1] - TIMES[0]) * i / 199.0) for i in range(200)]
for name, keys in CURVES:
    t = np.array([f32(k[0]) for k in keys], dtype=np.float64)
    v = np.array([f32(k[1]) for k in keys], dtype=np.float64)
    m = np.array([f32(k[2]) for k in keys], dtype=np.float64)
    spline = CubicHermiteSpline(t, v, m)
    for st in sample_times:
        print("sample\t%s\t%.9g\t%.17g" % (name, st, float(spline(st))))
    for k in range(121):
        ft = f32(k / 60.0)
        print("frame\t%s\t%.9g\t%.17g" % (name, ft, float(spline(ft))))
