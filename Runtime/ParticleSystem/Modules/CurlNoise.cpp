// The lattice noise derivatives, their fractal sum and the curl construction. The table look-ups
// go lane by lane; the arithmetic is written lane-wise so that it vectorizes.
#include "Runtime/ParticleSystem/Modules/CurlNoise.h"

#include <cmath>

// The macro is pasted twice, so the halves are identical and an edit cannot make them differ. The
// largest index is a table value of 255 plus a cell of 255 plus a corner of 1, which is 511, the
// last entry.
const int32_t kNoisePermutation[512] = {
#define ONDREL_NOISE_PERMUTATION                                                                                                     \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, \
        148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, \
        171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, \
        55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, \
        188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, \
        206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, \
        43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, \
        210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, \
        115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180
    ONDREL_NOISE_PERMUTATION, ONDREL_NOISE_PERMUTATION
#undef ONDREL_NOISE_PERMUTATION
};

// One direction per value of the hash's lowest bit.
const float kNoiseGradients1D[2] = {1.0f, -1.0f};

// Eight directions of unit length, the diagonals being scaled by 1/√2. The count is a power of two
// so that & 7 can pick one.
const float kNoiseGradients2D[8][2] = {
    {1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f},
    {0.70710677f, 0.70710677f}, {-0.70710677f, 0.70710677f}, {0.70710677f, -0.70710677f}, {-0.70710677f, -0.70710677f},
};

// Twelve distinct directions, each with two nonzero components. The last four rows repeat rows 0,
// 1, 9 and 11 to fill 16, which lets & 15 replace a remainder by 12.
const float kNoiseGradients3D[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
    {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1},
    {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1},
};

void NoiseCell(float p, int32_t& cell, float& fraction)
{
    // Every float of magnitude 2^24 or more is an integer, so the floor is exact and the fraction
    // 0; the clamp keeps the 64-bit conversion defined for any finite value.
    const double b = std::floor(static_cast<double>(p));
    // Subtracted in double before narrowing. The fraction is measured upwards from the floor, so
    // -0.25 gives 0.75; a tiny negative p can round to exactly 1, where the fade is also 1.
    fraction = static_cast<float>(static_cast<double>(p) - b);
    const double limit = 4611686018427387904.0; // 2^62
    const double clamped = b < -limit ? -limit : (b > limit ? limit : b);
    // The mask wraps negative cells as well: -1 becomes 255 and 256 becomes 0, so the lattice
    // repeats every 256 cells on each axis.
    cell = static_cast<int32_t>(static_cast<int64_t>(clamped) & kNoiseCellMask);
}

namespace
{
// Runs from 0 at t = 0 to 1 at t = 1, passing 0.5 at the middle.
inline float NoiseFade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
// The derivative of NoiseFade, 30t²(t - 1)², so the two must change together. It is 0 at both ends
// of a cell, which keeps the noise derivatives continuous from cell to cell; at 0.5 it is 1.875.
inline float NoiseFadeDerivative(float t)
{
    return 30.0f * t * t * (t * (t - 2.0f) + 1.0f);
}

// One lane: the derivatives along f0 and f1 of the noise of dimension kD at scaled coordinate p.
template<int kD>
void LatticeDerivatives(const float p[3], float& d0, float& d1)
{
    int32_t cell[3] = {0, 0, 0};
    float f[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < kD; ++k)
    {
        // Tested before NoiseCell, whose integer conversion needs a finite value.
        if (!std::isfinite(p[k]))
        {
            // No cell for NaN or an infinite coordinate: the sample is zero.
            d0 = d1 = 0.0f;
            return;
        }
        NoiseCell(p[k], cell[k], f[k]);
    }
    float u[3], du[3];
    for (int k = 0; k < kD; ++k)
    {
        u[k] = NoiseFade(f[k]);
        du[k] = NoiseFadeDerivative(f[k]);
    }
    // A cell has 2, 4 or 8 corners. At most two derivatives are worked out, because the curl uses
    // no third one.
    constexpr int kCorners = 1 << kD;
    constexpr int kWanted = kD == 1 ? 1 : 2;
    // The noise is the sum over corners of weight W times ramp q, so its derivative has two parts
    // by the product rule: sumG collects W × ∂q/∂f, which is the gradient component, and sumQ
    // collects ∂W/∂u × q.
    float sumG[2] = {0.0f, 0.0f};
    float sumQ[2] = {0.0f, 0.0f};
    for (int e = 0; e < kCorners; ++e)
    {
        // The bits of e select the corner: e = 5 is (1, 0, 1).
        const int e0 = e & 1, e1 = (e >> 1) & 1, e2 = (e >> 2) & 1;
        const int corner[3] = {e0, e1, e2};
        const float* g;
        // Each further axis hashes the previous axis's result plus its own cell and corner, so
        // neighbouring cells agree on the gradient of a corner they share. Without that the noise
        // would jump at cell borders.
        if (kD == 1)
            g = &kNoiseGradients1D[kNoisePermutation[cell[0] + e0] & 1];
        else if (kD == 2)
            g = kNoiseGradients2D[kNoisePermutation[kNoisePermutation[cell[0] + e0] + cell[1] + e1] & 7];
        else
            g = kNoiseGradients3D[kNoisePermutation[kNoisePermutation[kNoisePermutation[cell[0] + e0] + cell[1] + e1] + cell[2] + e2] & 15];
        // The ramp is the corner's gradient dotted with the vector from that corner to the sample,
        // so it is 0 at the corner itself.
        float q = 0.0f;
        for (int k = 0; k < kD; ++k)
            q += g[k] * (f[k] - float(corner[k]));
        for (int k = 0; k < kWanted; ++k)
        {
            // W_e and ∂W_e/∂u_k.
            float w = 1.0f, dw = corner[k] != 0 ? 1.0f : -1.0f;
            // W is a product of one factor per axis, u or 1 - u. The derivative along axis k
            // leaves out that axis's factor, whose own derivative is the +1 or -1 that dw starts
            // with.
            for (int j = 0; j < kD; ++j)
            {
                const float factor = corner[j] != 0 ? u[j] : 1.0f - u[j];
                w *= factor;
                if (j != k)
                    dw *= factor;
            }
            sumG[k] += w * g[k];
            sumQ[k] += dw * q;
        }
    }
    // The weights depend on the fraction through the fade, so the chain rule brings in du for the
    // second part.
    d0 = sumG[0] + du[0] * sumQ[0];
    d1 = kWanted > 1 ? sumG[1] + du[1] * sumQ[1] : 0.0f;
}

template<int kD>
NoiseDerivatives4 NoiseDerivativesOf(const NoiseCoordinates4& c, float frequency)
{
    constexpr float kAmplitude = kD == 1 ? 2.0f : (kD == 2 ? 1.4142135f : 1.0f);
    // The samples are taken at c × frequency, so a derivative along c picks up a factor of
    // frequency. The dimension's amplitude is folded into the same multiplication.
    const float scale = frequency * kAmplitude;
    NoiseDerivatives4 out;
    for (int lane = 0; lane < 4; ++lane)
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < kD; ++k)
            p[k] = c.c[k][lane] * frequency;
        float d0, d1;
        LatticeDerivatives<kD>(p, d0, d1);
        out.d0[lane] = d0 * scale;
        out.d1[lane] = d1 * scale;
    }
    return out;
}
} // namespace

NoiseDerivatives4 NoiseDerivatives1D(const NoiseCoordinates4& coordinates, float frequency)
{
    return NoiseDerivativesOf<1>(coordinates, frequency);
}
NoiseDerivatives4 NoiseDerivatives2D(const NoiseCoordinates4& coordinates, float frequency)
{
    return NoiseDerivativesOf<2>(coordinates, frequency);
}
NoiseDerivatives4 NoiseDerivatives3D(const NoiseCoordinates4& coordinates, float frequency)
{
    return NoiseDerivativesOf<3>(coordinates, frequency);
}

template<int kDimensions>
NoiseDerivatives4 FractalNoiseDerivatives(const NoiseCoordinates4& coordinates, float frequency, int octaves, float octaveScale,
    float octaveMultiplier)
{
    // The first octave has weight 1 and starts the sum, so an octave count of 1 or less returns it
    // unchanged.
    NoiseDerivatives4 r = NoiseDerivativesOf<kDimensions>(coordinates, frequency);
    float total = 1.0f, amplitude = 1.0f, f = frequency;
    for (int octave = 1; octave < octaves; ++octave)
    {
        f *= octaveScale;
        // Written as a negated comparison so that NaN is capped as well as infinity. The cap is
        // stored in f, so later octaves continue from the capped value.
        if (!(f <= kMaxNoiseOctaveFrequency))
            f = kMaxNoiseOctaveFrequency;
        amplitude *= octaveMultiplier;
        total += amplitude;
        const NoiseDerivatives4 n = NoiseDerivativesOf<kDimensions>(coordinates, f);
        for (int lane = 0; lane < 4; ++lane)
        {
            r.d0[lane] += amplitude * n.d0[lane];
            r.d1[lane] += amplitude * n.d1[lane];
        }
    }
    // Dividing by the summed weights makes it a mean: three octaves with multiplier 0.5 divide by
    // 1 + 0.5 + 0.25 = 1.75.
    for (int lane = 0; lane < 4; ++lane)
    {
        r.d0[lane] /= total;
        r.d1[lane] /= total;
    }
    return r;
}

// The template bodies live in this file, so other files can link against just the dimensions
// listed here.
template NoiseDerivatives4 FractalNoiseDerivatives<1>(const NoiseCoordinates4&, float, int, float, float);
template NoiseDerivatives4 FractalNoiseDerivatives<2>(const NoiseCoordinates4&, float, int, float, float);
template NoiseDerivatives4 FractalNoiseDerivatives<3>(const NoiseCoordinates4&, float, int, float, float);

template<int kDimensions, bool kMultiOctave>
void CurlNoise(const float x[4], const float y[4], const float z[4], const float offsets[3], float scroll, float frequency, int octaves,
    float octaveScale, float octaveMultiplier, float out[3][4])
{
    NoiseCoordinates4 a, b, c;
    for (int lane = 0; lane < 4; ++lane)
    {
        // Offsets in [0, 1] become shifts of 0 to 100 units, which moves systems with different
        // offsets to different parts of the field.
        const float px = x[lane] + 100.0f * offsets[0];
        const float py = y[lane] + 100.0f * offsets[1];
        const float pz = z[lane] + 100.0f * offsets[2];
        // Three potentials are sampled from one noise by reordering the axes. Since derivatives
        // exist for the first two coordinates, the order decides what d0 and d1 mean: z and y for
        // a, x and z for b, y and x for c. The extra 100 on x keeps b and c from sampling the same
        // region as a.
        a.c[0][lane] = pz;
        a.c[1][lane] = py;
        a.c[2][lane] = px;
        b.c[0][lane] = px + 100.0f;
        b.c[1][lane] = pz;
        b.c[2][lane] = py;
        c.c[0][lane] = py;
        c.c[1][lane] = px + 100.0f;
        c.c[2][lane] = pz;
        // Scroll goes on the last coordinate that the dimension reads: index 0, 1 or 2 for one,
        // two or three dimensions. A fixed index of 2 would have no effect in the lower ones.
        a.c[kDimensions - 1][lane] += scroll;
        b.c[kDimensions - 1][lane] += scroll;
        c.c[kDimensions - 1][lane] += scroll;
    }
    // Neither sampling path caps the base frequency itself; the fractal sum caps just the octaves
    // after the first.
    if (!(frequency <= kMaxNoiseOctaveFrequency))
        frequency = kMaxNoiseOctaveFrequency;
    const auto sample = [&](const NoiseCoordinates4& s) {
        return kMultiOctave ? FractalNoiseDerivatives<kDimensions>(s, frequency, octaves, octaveScale, octaveMultiplier)
                            : NoiseDerivativesOf<kDimensions>(s, frequency);
    };
    const NoiseDerivatives4 da = sample(a), db = sample(b), dc = sample(c);
    for (int lane = 0; lane < 4; ++lane)
    {
        // The curl of (a, b, c): ∂c/∂y - ∂b/∂z, ∂a/∂z - ∂c/∂x and ∂b/∂x - ∂a/∂y. In one dimension
        // each d1 is 0, so each component is a single derivative.
        out[0][lane] = dc.d0[lane] - db.d1[lane];
        out[1][lane] = da.d0[lane] - dc.d1[lane];
        out[2][lane] = db.d0[lane] - da.d1[lane];
    }
}

// Each dimension with and without octaves; callers in other files depend on these six.
template void CurlNoise<1, false>(const float*, const float*, const float*, const float*, float, float, int, float, float, float (*)[4]);
template void CurlNoise<1, true>(const float*, const float*, const float*, const float*, float, float, int, float, float, float (*)[4]);
template void CurlNoise<2, false>(const float*, const float*, const float*, const float*, float, float, int, float, float, float (*)[4]);
template void CurlNoise<2, true>(const float*, const float*, const float*, const float*, float, float, int, float, float, float (*)[4]);
template void CurlNoise<3, false>(const float*, const float*, const float*, const float*, float, float, int, float, float, float (*)[4]);
template void CurlNoise<3, true>(const float*, const float*, const float*, const float*, float, float, int, float, float, float (*)[4]);
