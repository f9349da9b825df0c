#!/usr/bin/env python3
# The outside reference of the particle billboards test: which pixels of a square target the
# view-aligned quads cover, from the corner formula alone. Input lines "x y size roll" in clip
# space (the camera's right is +x, its up +y); the quad of a particle has half extent size / 2,
# turned by -roll about the view axis. Output: one line per row, bottom row first, one character
# per pixel: "1" covered, "0" not, "e" within one pixel of a quad's edge (either may be drawn).
import sys

import numpy as np

def main():
    size = int(sys.argv[2])
    particles = np.loadtxt(sys.argv[1], ndmin=2)
    centres = (np.arange(size) + 0.5) / size * 2.0 - 1.0
    px, py = np.meshgrid(centres, centres)  # rows bottom-up, as GL reads them
    covered = np.zeros((size, size), dtype=bool)
    edge = np.zeros((size, size), dtype=bool)
    pixel = 2.0 / size
    for x, y, s, roll in particles:
        h = s * 0.5
        c, n = np.cos(roll), np.sin(roll)
        # Rotated axes: a1 = (c, -n), a2 = (n, c) in screen coordinates.
        dx, dy = px - x, py - y
        u = dx * c - dy * n
        v = dx * n + dy * c
        distance = np.maximum(np.abs(u), np.abs(v)) - h
        covered |= distance < 0.0
        edge |= np.abs(distance) <= pixel * 1.0
    for row in range(size):
        sys.stdout.write("".join("e" if edge[row, col] else ("1" if covered[row, col] else "0") for col in range(size)) + "\n")

if __name__ == "__main__":
    main()
