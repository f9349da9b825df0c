/*
 * Gives new particles their start values and applies gravity to existing ones. Start fills slots
 * the caller has already added, while UpdateProcedural appends its own and returns how many. Both
 * take position and direction from the emission matrix and step a four-lane generator in a fixed
 * order, so adding, dropping or moving a draw changes the particles that follow for the same seed.
 * The emit overrides are shared state that Start reads and UpdateProcedural does not, so they must
 * be set before Start and reset after it. Update also clears the animated velocity, so steps that
 * add to it have to come later.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Channel by channel a × b / 255, rounded.
uint32_t ModulateInitialColor(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Adding 128 and folding the high byte back in divides by 255 with rounding and no
        // division. For 255 and 128, m is 32768, plus 128 is 32896, and shifted by 8 gives 128, so
        // a white override leaves a colour unchanged.
        const uint32_t m = ((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) + 128u;
        result |= (((m + (m >> 8)) >> 8) & 0xFFu) << shift;
    }
    return result;
}

constexpr float kStandardGravity = -9.81f;
// Shared by the systems of the process and atomic, since gravity may be asked for from more than
// one thread.
std::atomic<bool> s_LoggedGravityFallback{false};

// What the particles of one batch have in common: one position, and a direction that is either of
// unit length or zero.
struct InitialStartFrame
{
    Vector3f position;
    Vector3f direction;
};

InitialStartFrame InitialStartFrameFromMatrix(const Matrix4x4f& emission)
{
    InitialStartFrame frame;
    frame.position = emission.GetPosition();
    Vector3f direction = emission.GetAxisZ();
    const float lengthSquared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    // Normalizing keeps the matrix scale out of the velocity: an axis of (0, 0, 2) has squared
    // length 4 and becomes (0, 0, 1). An axis collapsed to almost nothing gives a zero direction
    // instead of a division by zero.
    frame.direction = lengthSquared > 1e-30f ? direction * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0.0f, 0.0f, 0.0f);
    return frame;
}

// One step of the four lanes as floats.
inline void DrawStartRandom(ParticleRandom4& random, float r[4])
{
    GetParticleRandomFloats4(random, r);
}
} // namespace

void InitialModule::AfterLoad(ParticleSystem&, const ParticleSystemMainSettings& settings)
{
    ResetSeed(settings);
}

void InitialModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    // Reseeding discards the point the generator had reached, so the next Start begins the
    // sequence again.
    InitializeRandomStates(m_Random, settings.randomSeed);
}

void InitialModule::ValidateMaxNumParticles(int32_t ownerInstanceID)
{
    if (maxNumParticles < 0)
        maxNumParticles = 0;
    if (maxNumParticles > kMaxParticlesPerSystem)
    {
        // The warning is built before the field is overwritten, so it shows the value that was
        // asked for. A negative limit becomes 0 without a message.
        WarningStringObject(Format("A particle system's \"maxNumParticles\" of %d is above the limit of %d particles per system and has been "
                                   "clamped to it.",
                                maxNumParticles, kMaxParticlesPerSystem),
            ownerInstanceID);
        maxNumParticles = kMaxParticlesPerSystem;
    }
}

// The values stay in force for each later Start until they are replaced. White, scale 1, offset 0
// and lifetime scale 1 are the neutral ones; a zero axis selects the default axis.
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

// A start parameter for four lanes; the constant modes need no curve evaluation.
inline void EvaluateInitialStart4(const MinMaxCurve& curve, const float t[4], const float r[4], float out[4])
{
    // The caller has drawn r already, so a constant uses up a generator step like the other modes.
    // Switching one parameter between modes therefore leaves the random values of the others as
    // they were.
    if (curve.minMaxState == kMinMaxCurveConstant)
    {
        for (int j = 0; j < 4; ++j)
            out[j] = curve.scalar;
    }
    else if (curve.minMaxState == kMinMaxCurveTwoConstants)
    {
        // With minScalar 2, scalar 6 and r 0.25 the result is 2 + 0.25 × 4 = 3.
        const float low = curve.minScalar, span = curve.scalar - curve.minScalar;
        for (int j = 0; j < 4; ++j)
            out[j] = low + r[j] * span;
    }
    else
        curve.Evaluate4(t, r, out);
}

// Overwrites the slots from first to the current count, so the caller must have resized the
// particles beforehand. With first 8 and count 14 there are two groups, at 8 and 12; the second
// still draws four lanes but stores two. If first is not below the count, nothing is written and
// the generator does not move.
void InitialModule::Start(ParticleSystemParticles& p, size_t first, float t, ParticleRandom4& random, const Matrix4x4f& emission) const
{
    const InitialStartFrame frame = InitialStartFrameFromMatrix(emission);
    const size_t count = p.GetParticleCount();
    const float times[4] = {t, t, t, t};
    // Separate axes need both the particle arrays to exist and the module to ask for them. These
    // flags also decide how many draws a group takes.
    const bool sizes3D = p.has3DSize && size3D;
    const bool rotations3D = p.has3DRotation && rotation3D;
    const Vector3f& scale = overrideSizeScale;
    const Vector3f& offset = overrideRotationOffset;
    const Vector3f& a = overrideRotationAxis;
    // An axis with a squared length of 0.00001 or less counts as unset, and the particles then get
    // (0, 0, 1).
    const bool noAxis = a.x * a.x + a.y * a.y + a.z * a.z <= 0.00001f;
    // One colour for every particle: modulated once.
    const bool constantColor = startColor.GetMode() == kMinMaxGradientColor;
    const uint32_t fixedColor = constantColor ? ModulateInitialColor(startColor.Evaluate(t, 0.0f).GetUInt32(), overrideColor) : 0u;
    const float lifetimeScale = overrideLifetimeScale;

    // The values of one group, written to lanes [0, L) of the group at g (L is 4 for every
    // group but the last, so that the common case has a fixed trip count).
    uint32_t seeds[4], colors[4];
    float lifetime[4], sx[4], sy[4], sz[4], rz[4], rx[4], ry[4], sign[4];
    auto write = [&](size_t g, auto lanes) {
        // __restrict promises the compiler that these arrays do not overlap, which lets it
        // vectorize the loop below; pointing two of them at the same storage would break that
        // promise.
        float* __restrict px = p.position[0].data() + g;
        float* __restrict py = p.position[1].data() + g;
        float* __restrict pz = p.position[2].data() + g;
        float* __restrict vx = p.velocity[0].data() + g;
        float* __restrict vy = p.velocity[1].data() + g;
        float* __restrict vz = p.velocity[2].data() + g;
        float* __restrict ax = p.animatedVelocity[0].data() + g;
        float* __restrict ay = p.animatedVelocity[1].data() + g;
        float* __restrict az = p.animatedVelocity[2].data() + g;
        float* __restrict age = p.agePercent.data() + g;
        float* __restrict inverse = p.invStartLifetime.data() + g;
        float* __restrict size0 = p.startSize[0].data() + g;
        float* __restrict rotationZ = p.rotation[2].data() + g;
        uint32_t* __restrict seed = p.randomSeed.data() + g;
        uint32_t* __restrict color = p.color.data() + g;
        for (size_t j = 0; j < lanes; ++j)
        {
            seed[j] = seeds[j];
            px[j] = frame.position.x;
            py[j] = frame.position.y;
            pz[j] = frame.position.z;
            vx[j] = frame.direction.x;
            vy[j] = frame.direction.y;
            vz[j] = frame.direction.z;
            ax[j] = 0.0f;
            ay[j] = 0.0f;
            az[j] = 0.0f;
            age[j] = 0.0f;
            // The reciprocal is stored so that ageing needs no division. A lifetime of 5 with
            // scale 0.5 gives 1 / 2.5 = 0.4; the floor keeps a zero or negative lifetime from
            // dividing by zero.
            inverse[j] = 1.0f / std::max(kMinimumParticleLifetime, lifetimeScale * lifetime[j]);
            size0[j] = sx[j];
            // The sign applies to the inherited offset as well as to the particle's own rotation:
            // offset 0.1 and rotation 0.4 with sign -1 give -0.5.
            rotationZ[j] = sign[j] * (offset.z + rz[j]);
            color[j] = colors[j];
        }
        if (p.has3DSize)
            for (size_t j = 0; j < lanes; ++j)
            {
                p.startSize[1][g + j] = sy[j];
                p.startSize[2][g + j] = sz[j];
            }
        // The current size starts out equal to the start size, so it holds a valid value before
        // any later step changes it.
        if (p.hasSize)
            for (size_t j = 0; j < lanes; ++j)
            {
                p.size[0][g + j] = sx[j];
                if (p.has3DSize)
                {
                    p.size[1][g + j] = sy[j];
                    p.size[2][g + j] = sz[j];
                }
            }
        if (p.has3DRotation)
            for (size_t j = 0; j < lanes; ++j)
            {
                // rx and ry are filled only when rotations3D is set, so the test also prevents
                // reading uninitialized lanes.
                p.rotation[0][g + j] = rotations3D ? sign[j] * (offset.x + rx[j]) : 0.0f;
                p.rotation[1][g + j] = rotations3D ? sign[j] * (offset.y + ry[j]) : 0.0f;
            }
        // Without 3D rotation only the z array is touched, hence the start at axis 2.
        if (p.hasAngularVelocity)
            for (int axis = p.has3DRotation ? 0 : 2; axis < 3; ++axis)
                for (size_t j = 0; j < lanes; ++j)
                    p.angularVelocity[axis][g + j] = 0.0f;
        if (p.hasRotationAxis)
            for (size_t j = 0; j < lanes; ++j)
            {
                p.rotationAxis[0][g + j] = noAxis ? 0.0f : a.x;
                p.rotationAxis[1][g + j] = noAxis ? 0.0f : a.y;
                p.rotationAxis[2][g + j] = noAxis ? 1.0f : a.z;
            }
    };

    for (size_t g = first; g < count; g += 4)
    {
        float r[4];
        // The seeds come first, then lifetime, size, rotation and colour. This order is part of
        // what makes a seed repeatable.
        GetParticleRandomWords4(random, seeds);
        DrawStartRandom(random, r);
        EvaluateInitialStart4(startLifetime, times, r, lifetime);
        DrawStartRandom(random, r);
        EvaluateInitialStart4(startSize, times, r, sx);
        // A curve that dips below zero gives size 0 rather than a negative size.
        for (int j = 0; j < 4; ++j)
            sx[j] = scale.x * std::max(0.0f, sx[j]);
        if (sizes3D)
        {
            DrawStartRandom(random, r);
            EvaluateInitialStart4(startSizeY, times, r, sy);
            DrawStartRandom(random, r);
            EvaluateInitialStart4(startSizeZ, times, r, sz);
            for (int j = 0; j < 4; ++j)
            {
                sy[j] = scale.y * std::max(0.0f, sy[j]);
                sz[j] = scale.z * std::max(0.0f, sz[j]);
            }
        }
        else
            for (int j = 0; j < 4; ++j)
            {
                sy[j] = scale.y * std::max(0.0f, sx[j]);
                sz[j] = scale.z * std::max(0.0f, sx[j]);
            }
#if defined(__SSE2__)
        {
            // The sign comes from the particle's seed plus an offset, not from a generator step,
            // so it does not shift the draws after it. With randomizeRotationDirection at 0.25, a
            // value of 0.6 gives 1 and a value of 0.1 gives -1. The comparison yields a mask of
            // all ones or all zeros per lane, which picks between the two constants.
            const __m128i shifted = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds)), _mm_set1_epi32(int32_t(kRotationSignOffset)));
            const __m128 above = _mm_cmpgt_ps(ParticleRandomBitsToFloat4(ParticleRandomFirstBits4(shifted)), _mm_set1_ps(randomizeRotationDirection));
            _mm_storeu_ps(sign, _mm_or_ps(_mm_and_ps(above, _mm_set1_ps(1.0f)), _mm_andnot_ps(above, _mm_set1_ps(-1.0f))));
        }
#else
        // Must keep the same strict comparison as the SSE2 branch, or the same seed would turn
        // particles differently from one platform to another.
        for (int j = 0; j < 4; ++j)
            sign[j] = ParticleRandomBitsToFloat(ParticleRandomFirstBits(seeds[j] + kRotationSignOffset)) > randomizeRotationDirection ? 1.0f : -1.0f;
#endif
        DrawStartRandom(random, r);
        EvaluateInitialStart4(startRotation, times, r, rz);
        if (rotations3D)
        {
            DrawStartRandom(random, r);
            EvaluateInitialStart4(startRotationX, times, r, rx);
            DrawStartRandom(random, r);
            EvaluateInitialStart4(startRotationY, times, r, ry);
        }
        // Drawn even for a constant colour that ignores it, so that the generator moves on equally
        // in every colour mode.
        DrawStartRandom(random, r);
        if (constantColor)
        {
            for (int j = 0; j < 4; ++j)
                colors[j] = fixedColor;
        }
        else
        {
            ColorRGBA32 evaluated[4];
            startColor.Evaluate4Any(times, r, evaluated);
            for (int j = 0; j < 4; ++j)
                colors[j] = ModulateInitialColor(evaluated[j].GetUInt32(), overrideColor);
        }
        // integral_constant carries the 4 in its type, so this call gets its own copy of the
        // lambda with a fixed loop length. A remainder of 1 to 3 uses the runtime count and leaves
        // the slots past the end untouched.
        if (count - g >= 4)
            write(g, std::integral_constant<size_t, 4>());
        else
            write(g, count - g);
    }
}

// Differs from Start in that it appends its particles, gives them an age that may already be above
// 0 and ignores the emit overrides. The caller's generator is advanced, so the result depends on
// the state it is passed in.
size_t InitialModule::UpdateProcedural(ParticleSystemParticles& p, float t, ParticleRandom4& random, const Matrix4x4f& emission, float age,
    float offset, float interval, size_t count, size_t spacedCount) const
{
    const InitialStartFrame frame = InitialStartFrameFromMatrix(emission);
    const float times[4] = {t, t, t, t};
    const bool sizes3D = p.has3DSize && size3D;
    const bool rotations3D = p.has3DRotation && rotation3D;
    size_t created = 0;
    for (size_t g = 0; g < count; g += 4)
    {
        const size_t lanes = std::min<size_t>(4, count - g);
        float r[4], lifetime[4], ages[4];
        DrawStartRandom(random, r);
        startLifetime.Evaluate4(times, r, lifetime);
        bool anyAlive = false;
        for (size_t j = 0; j < 4; ++j)
        {
            // The floor is applied before the age test and keeps the divisions by lifetime further
            // down from dividing by zero.
            lifetime[j] = std::max(kMinimumProceduralLifetime, lifetime[j]);
            const size_t lane = g + j;
            // With age 0.5, interval 0.1 and offset 0.5, lane 0 is 0.55 old and lane 2 is 0.75
            // old. Lanes from spacedCount on have the plain age.
            ages[j] = lane < spacedCount ? age + interval * (offset + float(lane)) : age;
            // Padding lanes past the count must not keep a group alive, hence the test on lanes.
            anyAlive |= j < lanes && lifetime[j] - ages[j] > 0.0f;
        }
        // The choice is made for the whole group. A dropped group has taken just the lifetime
        // draw, while a group with one living lane is kept entire, its expired lanes included.
        if (!anyAlive)
            continue;
        uint32_t seeds[4];
        // The seeds are drawn after the lifetime here and before it in Start, so the two paths do
        // not give matching particles from the same generator state.
        random.Get(seeds);
        float sx[4], sy[4], sz[4], rz[4], rx[4] = {0, 0, 0, 0}, ry[4] = {0, 0, 0, 0};
        DrawStartRandom(random, r);
        startSize.Evaluate4(times, r, sx);
        for (int j = 0; j < 4; ++j)
            sx[j] = std::max(0.0f, sx[j]);
        if (sizes3D)
        {
            DrawStartRandom(random, r);
            startSizeY.Evaluate4(times, r, sy);
            DrawStartRandom(random, r);
            startSizeZ.Evaluate4(times, r, sz);
        }
        else
            for (int j = 0; j < 4; ++j)
                sy[j] = sz[j] = sx[j];
        DrawStartRandom(random, r);
        startRotation.Evaluate4(times, r, rz);
        if (rotations3D)
        {
            DrawStartRandom(random, r);
            startRotationX.Evaluate4(times, r, rx);
            DrawStartRandom(random, r);
            startRotationY.Evaluate4(times, r, ry);
        }
        DrawStartRandom(random, r);
        ColorRGBA32 colors[4];
        startColor.Evaluate4Any(times, r, colors);
        const size_t base = p.GetParticleCount();
        // Storage grows only for groups that are kept, so dropped ones leave no gap. base has to
        // be read before the resize, as it is the index of the first new slot.
        p.Resize(base + lanes);
        for (size_t j = 0; j < lanes; ++j)
        {
            const size_t i = base + j;
            const float sign = GenerateParticleRandom(seeds[j], kRotationSignOffset) > randomizeRotationDirection ? 1.0f : -1.0f;
            const float remaining = lifetime[j] - ages[j];
            p.randomSeed[i] = seeds[j];
            p.position[0][i] = frame.position.x;
            p.position[1][i] = frame.position.y;
            p.position[2][i] = frame.position.z;
            p.velocity[0][i] = frame.direction.x;
            p.velocity[1][i] = frame.direction.y;
            p.velocity[2][i] = frame.direction.z;
            for (int axis = 0; axis < 3; ++axis)
                p.animatedVelocity[axis][i] = 0.0f;
            // A lifetime of 4 and an age of 1 leave 3 remaining: (1 - 3 / 4) × 100 = 25. An
            // expired lane in a kept group ends up at 100 or more.
            p.agePercent[i] = (1.0f - remaining / lifetime[j]) * 100.0f;
            p.invStartLifetime[i] = 1.0f / lifetime[j];
            p.startSize[0][i] = std::max(0.0f, sx[j]);
            if (p.has3DSize)
            {
                // With separate axes only x was clamped after its evaluation, so y and z are kept
                // from going negative here.
                p.startSize[1][i] = std::max(0.0f, sy[j]);
                p.startSize[2][i] = std::max(0.0f, sz[j]);
            }
            if (p.hasSize)
                for (int axis = 0; axis < (p.has3DSize ? 3 : 1); ++axis)
                    p.size[axis][i] = p.startSize[axis][i];
            p.rotation[2][i] = sign * rz[j];
            if (p.has3DRotation)
            {
                p.rotation[0][i] = rotations3D ? sign * rx[j] : 0.0f;
                p.rotation[1][i] = rotations3D ? sign * ry[j] : 0.0f;
            }
            if (p.hasAngularVelocity)
                for (int axis = p.has3DRotation ? 0 : 2; axis < 3; ++axis)
                    p.angularVelocity[axis][i] = 0.0f;
            p.color[i] = colors[j].GetUInt32();
            if (p.hasRotationAxis)
            {
                p.rotationAxis[0][i] = 0.0f;
                p.rotationAxis[1][i] = 0.0f;
                p.rotationAxis[2][i] = 1.0f;
            }
        }
        created += lanes;
    }
    // Counts the slots appended, which is the amount by which the particle count has grown.
    return created;
}

Vector3f InitialModule::GetGravity() const
{
    // Leaving early also means that a system without gravity neither asks for the physics module
    // nor sets off the warning.
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        return physics->GetGravity();
    // exchange returns the previous value, so exactly one caller sees false and logs, even when
    // several arrive together.
    if (!s_LoggedGravityFallback.exchange(true))
        WarningString("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
                      "for gravity. Disable stripping in Player Settings to fix this.");
    return Vector3f(0.0f, kStandardGravity, 0.0f);
}

void InitialModule::ResetGravityWarningForTests()
{
    s_LoggedGravityFallback.store(false);
}

void InitialModule::Update(ParticleSystemParticles& p, size_t from, size_t to, float t, float dt, const Vector3f& gravity,
    bool rotationModuleEnabled) const
{
    // Only these two modes give particles different modifiers; otherwise one evaluation serves the
    // whole range.
    const bool random = gravityModifier.minMaxState == kMinMaxCurveTwoConstants || gravityModifier.minMaxState == kMinMaxCurveTwoCurves;
    const float squared = gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z;
    float* __restrict vx = p.velocity[0].data();
    float* __restrict vy = p.velocity[1].data();
    float* __restrict vz = p.velocity[2].data();
    float* __restrict ax = p.animatedVelocity[0].data();
    float* __restrict ay = p.animatedVelocity[1].data();
    float* __restrict az = p.animatedVelocity[2].data();
    // Cleared only when a rotation module is going to add to it; otherwise the existing values are
    // left alone. The range is used as given, so to must not exceed the particle count.
    if (rotationModuleEnabled && p.hasAngularVelocity)
        for (int axis = p.has3DRotation ? 0 : 2; axis < 3; ++axis)
            std::fill(p.angularVelocity[axis].data() + from, p.angularVelocity[axis].data() + to, 0.0f);
    if (random)
    {
        const float gx = gravity.x * dt, gy = gravity.y * dt, gz = gravity.z * dt;
        for (size_t i = from; i < to; ++i)
        {
            // The random value is derived from the particle's seed, so a particle keeps the same
            // one from step to step instead of jittering between its limits.
            const float m = gravityModifier.Evaluate(t, GenerateParticleRandom(p.randomSeed[i], kGravityModifierOffset));
            vx[i] += gx * m;
            vy[i] += gy * m;
            vz[i] += gz * m;
            ax[i] = 0.0f;
            ay[i] = 0.0f;
            az[i] = 0.0f;
        }
        return;
    }
    // Gravity weaker than about 0.0001 in length counts as none, which avoids the curve evaluation
    // and the velocity writes.
    if (squared > 1e-8f)
    {
        // One step for every particle: the loop is one add per lane.
        const float m = gravityModifier.Evaluate(t, 0.0f);
        // With gravity y at -9.81, modifier 2 and dt 0.02, each particle gets -0.3924 added to its
        // y velocity.
        const float gx = gravity.x * m * dt, gy = gravity.y * m * dt, gz = gravity.z * m * dt;
        size_t i = from;
#if defined(__SSE2__)
        const __m128 g4[3] = {_mm_set1_ps(gx), _mm_set1_ps(gy), _mm_set1_ps(gz)};
        const __m128 zero = _mm_setzero_ps();
        // Loads and stores are the unaligned kind because from can be any index. For a range of 0
        // to 10 this loop handles 0 to 7 and the scalar loop below takes 8 and 9.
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
        // Finishes the remainder, or does the whole range when SSE2 is not available.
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
    // Even without gravity the animated velocity has to be cleared, or what the later modules add
    // would pile up from step to step.
    for (size_t i = from; i < to; ++i)
    {
        ax[i] = 0.0f;
        ay[i] = 0.0f;
        az[i] = 0.0f;
    }
}
