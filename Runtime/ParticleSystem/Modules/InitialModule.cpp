#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Channel by channel a × b / 255, rounded.
uint32_t ModulateInitialColor(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t m = ((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) + 128u;
        result |= (((m + (m >> 8)) >> 8) & 0xFFu) << shift;
    }
    return result;
}

constexpr uint32_t kRotationSignOffset = 0xFF2BB1A4u;
constexpr float kStandardGravity = -9.81f;
} // namespace

void InitialModule::SetEmitOverrides(uint32_t color, const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& rotationAxis,
    uint32_t parentSeed, float lifetimeScale)
{
    overrideColor = color;
    overrideSizeScale = sizeScale;
    overrideRotationOffset = rotationOffset;
    overrideRotationAxis = rotationAxis;
    overrideParentSeed = parentSeed;
    overrideLifetimeScale = lifetimeScale;
}

void InitialModule::Start(ParticleSystemParticles& p, size_t first, float t, ParticleRandom& random, const Matrix4x4f& emission) const
{
    const Vector3f position = emission.GetPosition();
    Vector3f direction = emission.GetAxisZ();
    const float lengthSquared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    direction = lengthSquared > 1e-30f ? direction * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0.0f, 0.0f, 0.0f);
    const size_t count = p.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        p.randomSeed[i] = random.Get();
        p.position[0][i] = position.x;
        p.position[1][i] = position.y;
        p.position[2][i] = position.z;
        p.velocity[0][i] = direction.x;
        p.velocity[1][i] = direction.y;
        p.velocity[2][i] = direction.z;
        for (int axis = 0; axis < 3; ++axis)
            p.animatedVelocity[axis][i] = 0.0f;
        p.agePercent[i] = 0.0f;
        const float lifetime = startLifetime.Evaluate(t, random.GetFloat());
        p.invStartLifetime[i] = 1.0f / std::max(0.00001f, overrideLifetimeScale * lifetime);
        const float sizeX = overrideSizeScale.x * std::max(0.0f, startSize.Evaluate(t, random.GetFloat()));
        float sizes[3] = {sizeX, overrideSizeScale.y * sizeX, overrideSizeScale.z * sizeX};
        if (p.has3DSize && size3D)
        {
            sizes[1] = overrideSizeScale.y * std::max(0.0f, startSizeY.Evaluate(t, random.GetFloat()));
            sizes[2] = overrideSizeScale.z * std::max(0.0f, startSizeZ.Evaluate(t, random.GetFloat()));
        }
        p.startSize[0][i] = sizes[0];
        if (p.has3DSize)
        {
            p.startSize[1][i] = sizes[1];
            p.startSize[2][i] = sizes[2];
        }
        if (p.hasSize)
            for (int axis = 0; axis < (p.has3DSize ? 3 : 1); ++axis)
                p.size[axis][i] = sizes[axis];
        const float sign = GenerateParticleRandom(p.randomSeed[i], kRotationSignOffset) > randomizeRotationDirection ? 1.0f : -1.0f;
        p.rotation[2][i] = sign * (overrideRotationOffset.z + startRotation.Evaluate(t, random.GetFloat()));
        if (p.has3DRotation)
        {
            p.rotation[0][i] = rotation3D ? sign * (overrideRotationOffset.x + startRotationX.Evaluate(t, random.GetFloat())) : 0.0f;
            p.rotation[1][i] = rotation3D ? sign * (overrideRotationOffset.y + startRotationY.Evaluate(t, random.GetFloat())) : 0.0f;
        }
        if (p.hasAngularVelocity)
            for (int axis = p.has3DRotation ? 0 : 2; axis < 3; ++axis)
                p.angularVelocity[axis][i] = 0.0f;
        p.color[i] = ModulateInitialColor(startColor.Evaluate(t, random.GetFloat()).GetUInt32(), overrideColor);
        if (p.hasRotationAxis)
        {
            const Vector3f& a = overrideRotationAxis;
            const bool none = a.x * a.x + a.y * a.y + a.z * a.z <= 0.00001f;
            p.rotationAxis[0][i] = none ? 0.0f : a.x;
            p.rotationAxis[1][i] = none ? 0.0f : a.y;
            p.rotationAxis[2][i] = none ? 1.0f : a.z;
        }
    }
}

Vector3f InitialModule::GetGravity() const
{
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(0.0f, kStandardGravity, 0.0f);
}

void InitialModule::Update(ParticleSystemParticles& p, size_t from, size_t to, float t, float dt, const Vector3f& gravity) const
{
    const bool random = gravityModifier.minMaxState == kMinMaxCurveTwoConstants || gravityModifier.minMaxState == kMinMaxCurveTwoCurves;
    const float squared = gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z;
    float* __restrict vx = p.velocity[0].data();
    float* __restrict vy = p.velocity[1].data();
    float* __restrict vz = p.velocity[2].data();
    float* __restrict ax = p.animatedVelocity[0].data();
    float* __restrict ay = p.animatedVelocity[1].data();
    float* __restrict az = p.animatedVelocity[2].data();
    if (random)
    {
        for (size_t i = from; i < to; ++i)
        {
            const float m = gravityModifier.Evaluate(t, GenerateParticleRandom(p.randomSeed[i], 0xE2B7C3C3u)) * dt;
            vx[i] += gravity.x * m;
            vy[i] += gravity.y * m;
            vz[i] += gravity.z * m;
        }
    }
    else if (squared > 1e-8f)
    {
        // One step for every particle: the loop is one multiply-free add per lane.
        const float m = gravityModifier.Evaluate(t, 0.0f);
        const float gx = gravity.x * m * dt, gy = gravity.y * m * dt, gz = gravity.z * m * dt;
        size_t i = from;
#if defined(__SSE2__)
        const __m128 g4[3] = {_mm_set1_ps(gx), _mm_set1_ps(gy), _mm_set1_ps(gz)};
        const __m128 zero = _mm_setzero_ps();
        for (; i + 4 <= to; i += 4)
        {
            _mm_storeu_ps(vx + i, _mm_add_ps(_mm_loadu_ps(vx + i), g4[0]));
            _mm_storeu_ps(vy + i, _mm_add_ps(_mm_loadu_ps(vy + i), g4[1]));
            _mm_storeu_ps(vz + i, _mm_add_ps(_mm_loadu_ps(vz + i), g4[2]));
            _mm_storeu_ps(ax + i, zero);
            _mm_storeu_ps(ay + i, zero);
            _mm_storeu_ps(az + i, zero);
        }
#endif
        for (; i < to; ++i)
        {
            vx[i] += gx;
            vy[i] += gy;
            vz[i] += gz;
            ax[i] = 0.0f;
            ay[i] = 0.0f;
            az[i] = 0.0f;
        }
        return;
    }
    for (size_t i = from; i < to; ++i)
    {
        ax[i] = 0.0f;
        ay[i] = 0.0f;
        az[i] = 0.0f;
    }
}
