// The curl noise field of the noise module: the analytic derivatives of gradient lattice noise in
// one, two and three dimensions (quintic fade), their fractal sum over octaves, and the curl built
// from three samples at permuted, offset coordinates. Four particles per call, one per lane. Pure
// functions over constant tables; any thread at any time.
#pragma once

#include <cstdint>

// The lattice: a permutation of 0-255 given twice, so that a cell index plus a corner offset plus
// an earlier permutation value needs no second mask.
extern const int32_t kNoisePermutation[512];
extern const float kNoiseGradients1D[2];
extern const float kNoiseGradients2D[8][2];
extern const float kNoiseGradients3D[16][3];
constexpr int32_t kNoiseCellMask = 255;
// The highest frequency an octave samples at: a frequency times the octave scale to the fourth
// power could otherwise overflow to infinity and turn every sample into NaN.
constexpr float kMaxNoiseOctaveFrequency = 1.0e9f;

// Four particles' coordinates: c[k][lane] (a function of dimension d reads c[0] .. c[d - 1]).
struct NoiseCoordinates4
{
    float c[3][4];
};

// The partial derivatives of the noise along c0 and c1 (d1 is 0 in one dimension).
struct NoiseDerivatives4
{
    float d0[4];
    float d1[4];
};

// The cell of a scaled coordinate: floor(p) masked to 0..255, through a clamped 64-bit floor so
// that any finite p gives an index inside the table, and the fraction p − floor(p).
void NoiseCell(float p, int32_t& cell, float& fraction);

NoiseDerivatives4 NoiseDerivatives1D(const NoiseCoordinates4& coordinates, float frequency);
NoiseDerivatives4 NoiseDerivatives2D(const NoiseCoordinates4& coordinates, float frequency);
NoiseDerivatives4 NoiseDerivatives3D(const NoiseCoordinates4& coordinates, float frequency);

// The weighted mean of `octaves` (1-4) evaluations at frequency × scaleⁱ with weights multiplierⁱ.
template<int kDimensions>
NoiseDerivatives4 FractalNoiseDerivatives(const NoiseCoordinates4& coordinates, float frequency, int octaves, float octaveScale,
    float octaveMultiplier);

// The curl noise vector of four particles at (x, y, z): out[0] = Nx, out[1] = Ny, out[2] = Nz.
// `offsets` are the system's three offsets in [0, 1]; the scroll is added to the coordinate whose
// derivative is never taken (the last one the dimension reads). kMultiOctave false evaluates one
// octave directly.
template<int kDimensions, bool kMultiOctave>
void CurlNoise(const float x[4], const float y[4], const float z[4], const float offsets[3], float scroll, float frequency, int octaves,
    float octaveScale, float octaveMultiplier, float out[3][4]);
