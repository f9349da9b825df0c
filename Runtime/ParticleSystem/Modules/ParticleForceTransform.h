// What the velocity-like modules (velocity over lifetime, force over lifetime, limit velocity)
// share: the mapping of a module-space vector into the simulation space, the pair of 3×3 matrices
// that carry a velocity into a limit's axes and back, the first three outputs of the generators of
// four particle seeds, a keyed curve's plain value, and the turn of a world-space module's bounds
// box. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

// A world-space module's procedural bounds box (min x y z, max x y z) turned by the matrix's
// rotation and scale (its translation left out): the box the reach covers in the simulation space.
inline void RotateModuleBoundsBox(float box[6], const Matrix4x4f& matrix)
{
    Matrix4x4f rotation = matrix;
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    MinMaxAABB out;
    TransformMinMaxAABB(MinMaxAABB(Vector3f(box[0], box[1], box[2]), Vector3f(box[3], box[4], box[5])), rotation, out);
    box[0] = out.m_Min.x, box[1] = out.m_Min.y, box[2] = out.m_Min.z;
    box[3] = out.m_Max.x, box[4] = out.m_Max.y, box[5] = out.m_Max.z;
}

// The three vectors a module-space vector (vx, vy, vz) maps to: vx·axes[0] + vy·axes[1] + vz·axes[2].
// Local simulation with a local module: the unit axes; world with world: the emitter scale per
// axis; world simulation with a local module: the columns of local-to-world; local simulation with
// a world module: the columns of world-to-local times the emitter scale.
inline void CalculateForceTransform(bool simulationIsWorld, bool moduleInWorldSpace, const Matrix4x4f& localToWorld,
    const Matrix4x4f& worldToLocal, const Vector3f& scale, Vector3f axes[3])
{
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; ++c)
    {
        if (!simulationIsWorld && !moduleInWorldSpace)
            axes[c] = Vector3f(c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f);
        else if (simulationIsWorld && moduleInWorldSpace)
            axes[c] = Vector3f(c == 0 ? s[0] : 0.0f, c == 1 ? s[1] : 0.0f, c == 2 ? s[2] : 0.0f);
        else if (simulationIsWorld)
            axes[c] = Vector3f(localToWorld.Get(0, c), localToWorld.Get(1, c), localToWorld.Get(2, c));
        else
            axes[c] = Vector3f(worldToLocal.Get(0, c), worldToLocal.Get(1, c), worldToLocal.Get(2, c)) * s[c];
    }
}

// The 3×3 that carries a simulation-space velocity into the module's axes and the one that carries
// it back; identities and false unless exactly one of the spaces is world. A world simulation's
// velocity reaches the system's local axes through world-to-local, a local one the world's axes
// through local-to-world.
inline bool CalculateLimitSpaceTransforms(Matrix3x3f& toModule, Matrix3x3f& back, bool simulationIsWorld, bool moduleInWorldSpace,
    const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    toModule = MathConstants::Identity3x3();
    back = MathConstants::Identity3x3();
    if (simulationIsWorld == moduleInWorldSpace)
        return false;
    const Matrix4x4f& first = simulationIsWorld ? worldToLocal : localToWorld;
    const Matrix4x4f& second = simulationIsWorld ? localToWorld : worldToLocal;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            toModule.Get(r, c) = first.Get(r, c);
            back.Get(r, c) = second.Get(r, c);
        }
    return true;
}

// The first three outputs, as floats in [0, 1], of the generators seeded with four particle seeds
// plus a module's offset (the per-particle values of three components).
inline void ParticleRandomTriple4(ShapeUInt4 seeds, ShapeFloat4 out[3])
{
    ShapeUInt4 x = seeds;
    ShapeUInt4 y = seeds * 1812433253u + 1u;
    ShapeUInt4 z = y * 1812433253u + 1u;
    ShapeUInt4 w = z * 1812433253u + 1u;
    for (int k = 0; k < 3; ++k)
    {
        ShapeUInt4 t = x ^ (x << 11);
        t ^= t >> 8;
        const ShapeUInt4 r = w ^ (w >> 19) ^ t;
        x = y;
        y = z;
        z = w;
        w = r;
        out[k] = ShapeUniform(r);
    }
}

// The first output of the same generators, as floats in [0, 1] (one per-particle value).
inline ShapeFloat4 ParticleRandomFirst4(ShapeUInt4 s)
{
    const ShapeUInt4 t = s * 1790253981u + 1900727103u;
    const ShapeUInt4 u = s ^ (s << 11);
    return ShapeUniform(t ^ (t >> 19) ^ u ^ (u >> 8));
}

// A curve's keyed value at t times its "scalar" (the max curve, or the min one); 0 without keys.
inline float EvaluateParticleKeyedCurve(const MinMaxCurve& curve, bool minCurve, float t)
{
    const OptimizedCurve* record = minCurve ? curve.GetMinCurveRecord() : curve.GetMaxCurveRecord();
    return record != nullptr ? curve.scalar * record->curve.EvaluateWithoutCache(t) : 0.0f;
}

// The keyed evaluation of one component by its own mode: the max curve, blended with the min
// curve by r in the two-curve mode.
inline float EvaluateParticleKeyedComponent(const MinMaxCurve& curve, float t, float r)
{
    const float high = EvaluateParticleKeyedCurve(curve, false, t);
    if (curve.minMaxState != kMinMaxCurveTwoCurves)
        return high;
    const float low = EvaluateParticleKeyedCurve(curve, true, t);
    return low + r * (high - low);
}

// The lanes [i, i + n) of an array (n ≤ 4; missing lanes read 0), and their write-back: a group
// at the end of the range never touches entries past it.
inline ShapeFloat4 LoadParticleLanes(const float* a, size_t i, size_t n)
{
    ShapeFloat4 v = {0.0f, 0.0f, 0.0f, 0.0f};
    if (n == 4)
        std::memcpy(&v, a + i, sizeof(v));
    else
        for (size_t k = 0; k < n; ++k)
            v[k] = a[i + k];
    return v;
}
inline ShapeUInt4 LoadParticleSeedLanes(const uint32_t* a, size_t i, size_t n)
{
    ShapeUInt4 v = {0u, 0u, 0u, 0u};
    if (n == 4)
        std::memcpy(&v, a + i, sizeof(v));
    else
        for (size_t k = 0; k < n; ++k)
            v[k] = a[i + k];
    return v;
}
inline void StoreParticleLanes(float* a, size_t i, size_t n, ShapeFloat4 v)
{
    if (n == 4)
        std::memcpy(a + i, &v, sizeof(v));
    else
        for (size_t k = 0; k < n; ++k)
            a[i + k] = v[k];
}

// The mapping into simulation space as rows of three: axes[c][k] is component k of the image of
// the module's axis c.
struct ModuleAxes
{
    float m[3][3];
};

inline ModuleAxes MakeModuleAxes(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, bool inWorldSpace)
{
    Vector3f axes[3];
    CalculateForceTransform(settings.moveWithTransform == 1, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale, axes);
    ModuleAxes result;
    for (int c = 0; c < 3; ++c)
    {
        result.m[c][0] = axes[c].x;
        result.m[c][1] = axes[c].y;
        result.m[c][2] = axes[c].z;
    }
    return result;
}

// arrays[k] += Σc v[c] × axes[c][k] over the lanes of one group.
inline void AddMappedLanes(float* const arrays[3], size_t i, size_t n, const ModuleAxes& axes, const ShapeFloat4 v[3], const ShapeFloat4* scale = nullptr)
{
    for (int k = 0; k < 3; ++k)
    {
        ShapeFloat4 add = v[0] * axes.m[0][k] + v[1] * axes.m[1][k] + v[2] * axes.m[2][k];
        if (scale != nullptr)
            add *= *scale;
        StoreParticleLanes(arrays[k], i, n, LoadParticleLanes(arrays[k], i, n) + add);
    }
}
