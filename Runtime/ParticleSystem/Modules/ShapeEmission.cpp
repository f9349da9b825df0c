// Shape emission: the shape module's placement of new particles. Each emitter builds groups of
// four particles (positions local to the shape and directions) from the module's four-lane
// generator, and PlaceParticles, the step every emitter ends with, applies the direction and
// position modifiers, the shape's transform and the emission matrix, and writes the particles.
// The draw order per group is fixed, so a seed repeats the same placement.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

struct Vec4
{
    ShapeFloat4 x, y, z;
};

ShapeUInt4 DrawWords(ParticleRandom4& random)
{
#if defined(__SSE2__)
    return reinterpret_cast<ShapeUInt4>(StepParticleRandom4(random));
#else
    uint32_t words[4];
    GetParticleRandomWords4(random, words);
    return ShapeUInt4{words[0], words[1], words[2], words[3]};
#endif
}

ShapeFloat4 Load4(const float* p)
{
    ShapeFloat4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
void Store4(float* p, ShapeFloat4 v)
{
    std::memcpy(p, &v, sizeof(v));
}
ShapeFloat4 Draw(ParticleRandom4& random)
{
    return ShapeUniform(DrawWords(random));
}

// Unit vectors where the squared length is above 1e-30, +z elsewhere.
Vec4 Normalize(const Vec4& v)
{
    const ShapeFloat4 lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    const ShapeInt4 tiny = lengthSquared <= 1e-30f;
    const ShapeFloat4 inverse = ShapeRsqrt(ShapeSelect(tiny, ShapeSplat(1.0f), lengthSquared));
    return {ShapeSelect(tiny, ShapeSplat(0.0f), v.x * inverse), ShapeSelect(tiny, ShapeSplat(0.0f), v.y * inverse),
        ShapeSelect(tiny, ShapeSplat(1.0f), v.z * inverse)};
}

// Two draws: z = 1 − 2 u1, the angle 2π u2 around it.
Vec4 RandomUnitVector(ParticleRandom4& random)
{
    const ShapeFloat4 z = 1.0f - 2.0f * Draw(random);
    const ShapeFloat4 psi = kTwoPi * Draw(random);
    const ShapeFloat4 r = ShapeSqrt(1.0f - z * z);
    return {r * ShapeCos(psi), r * ShapeSin(psi), z};
}

struct ShapeTransform
{
    float m[3][3]; // rotation × scale, row r, column c
    float t[3];
};

// Rotation q = qy·qx·qz (a vector turns about z, then x, then y), then the per-axis scale.
ShapeTransform BuildShapeTransform(const ShapeModule& shape, const Vector3f& emitterScale)
{
    const float k = 0.017453292f * 0.5f;
    const float sx = std::sin(shape.m_Rotation.x * k), cx = std::cos(shape.m_Rotation.x * k);
    const float sy = std::sin(shape.m_Rotation.y * k), cy = std::cos(shape.m_Rotation.y * k);
    const float sz = std::sin(shape.m_Rotation.z * k), cz = std::cos(shape.m_Rotation.z * k);
    // qy·qx
    float qw = cy * cx, qx = cy * sx, qy = sy * cx, qz = -sy * sx;
    // (qy·qx)·qz
    const float w = qw * cz - qz * sz, x = qx * cz + qy * sz, y = qy * cz - qx * sz, z = qw * sz + qz * cz;
    qw = w, qx = x, qy = y, qz = z;
    ShapeTransform result;
    const float xx = qx * qx, yy = qy * qy, zz = qz * qz, xy = qx * qy, xz = qx * qz, yz = qy * qz, wx = qw * qx, wy = qw * qy, wz = qw * qz;
    const float rot[3][3] = {{1.0f - 2.0f * (yy + zz), 2.0f * (xy - wz), 2.0f * (xz + wy)},
        {2.0f * (xy + wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz - wx)}, {2.0f * (xz - wy), 2.0f * (yz + wx), 1.0f - 2.0f * (xx + yy)}};
    const float scale[3] = {shape.m_Scale.x * emitterScale.x, shape.m_Scale.y * emitterScale.y, shape.m_Scale.z * emitterScale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.m[r][c] = rot[r][c] * scale[c];
    result.t[0] = shape.m_Position.x;
    result.t[1] = shape.m_Position.y;
    result.t[2] = shape.m_Position.z;
    return result;
}

Vec4 Apply3x3(const float m[3][3], const Vec4& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
        m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}
Vec4 ApplyColumns(const Matrix3x3f& e, const Vec4& v)
{
    return {e.Get(0, 0) * v.x + e.Get(0, 1) * v.y + e.Get(0, 2) * v.z, e.Get(1, 0) * v.x + e.Get(1, 1) * v.y + e.Get(1, 2) * v.z,
        e.Get(2, 0) * v.x + e.Get(2, 1) * v.y + e.Get(2, 2) * v.z};
}

struct PlaceContext
{
    const Matrix3x3f& emission;
    const ShapeTransform& transform;
    ParticleSystemParticles& particles;
    ParticleRandom4& random;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    float randomPositionAmount;
    uint32_t flags; // bits 0-7 align to direction, bits 8-15 the emission flag
    size_t count;   // the particle count: lanes at or past it are not written
    // Shortcuts decided once per call: no emission matrix to apply (local space); the local
    // direction only matters through its transformed, normalized form (normalizing it first
    // changes the last bits only, and no emitter gives a zero direction); the emitter's
    // direction is one constant, whose transformed form is `fixedDirection`.
    bool identityEmission;
    bool directionOnlyTransformed;
    bool fixedDirectionKnown;
    float fixedDirection[3];
};

// The common last step of every emitter for the group starting at g.
void PlaceParticles(const PlaceContext& c, size_t g, Vec4 position, Vec4 direction)
{
    Vec4 d = c.directionOnlyTransformed ? direction : Normalize(direction);
    if (c.randomDirectionAmount > 0.0f)
    {
        const Vec4 v = RandomUnitVector(c.random);
        const float a = c.randomDirectionAmount;
        d = {d.x + a * (v.x - d.x), d.y + a * (v.y - d.y), d.z + a * (v.z - d.z)};
    }
    if (c.sphericalDirectionAmount > 0.0f)
    {
        const Vec4 s = Normalize(position);
        const float a = c.sphericalDirectionAmount;
        d = {d.x + a * (s.x - d.x), d.y + a * (s.y - d.y), d.z + a * (s.z - d.z)};
    }
    if (c.randomPositionAmount > 0.0f)
    {
        const Vec4 v = RandomUnitVector(c.random);
        const float a = c.randomPositionAmount;
        position = {position.x + a * v.x, position.y + a * v.y, position.z + a * v.z};
    }
    Vec4 q = Apply3x3(c.transform.m, position);
    q = {q.x + c.transform.t[0], q.y + c.transform.t[1], q.z + c.transform.t[2]};
    Vec4 w;
    if (c.fixedDirectionKnown)
        w = {ShapeSplat(c.fixedDirection[0]), ShapeSplat(c.fixedDirection[1]), ShapeSplat(c.fixedDirection[2])};
    else
        w = Normalize(Apply3x3(c.transform.m, d));
    if (!c.identityEmission)
    {
        q = ApplyColumns(c.emission, q);
        if (!c.fixedDirectionKnown)
            w = ApplyColumns(c.emission, w);
    }

    ParticleSystemParticles& p = c.particles;
    const size_t lanes = std::min<size_t>(4, c.count - g);
    float* const positions[3] = {p.position[0].data() + g, p.position[1].data() + g, p.position[2].data() + g};
    float* const velocities[3] = {p.velocity[0].data() + g, p.velocity[1].data() + g, p.velocity[2].data() + g};
    const ShapeFloat4 offsets[3] = {q.x, q.y, q.z};
    const ShapeFloat4 directions[3] = {w.x, w.y, w.z};
    if (lanes == 4)
        for (int axis = 0; axis < 3; ++axis)
        {
            Store4(positions[axis], Load4(positions[axis]) + offsets[axis]);
            Store4(velocities[axis], directions[axis]);
        }
    else
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = 0; i < lanes; ++i)
            {
                positions[axis][i] += offsets[axis][i];
                velocities[axis][i] = directions[axis][i];
            }
    if (p.has3DRotation && (c.flags & 0xFFu) != 0)
    {
        const ShapeFloat4 pitch = ShapeAtan2(-d.y, ShapeSqrt(d.x * d.x + d.z * d.z));
        // Straight up or down (up to rounding) has no heading: the yaw then follows the pitch.
        const ShapeInt4 vertical = d.x * d.x + d.z * d.z <= 1e-10f * (d.y * d.y);
        const ShapeFloat4 yaw = ShapeSelect(vertical, pitch, ShapeAtan2(d.x, -d.z));
        for (size_t i = 0; i < lanes; ++i)
        {
            p.rotation[0][g + i] += pitch[i];
            p.rotation[1][g + i] += yaw[i];
        }
    }
    if (p.hasRotationAxis && ((c.flags >> 8) & 0xFFu) != 0)
    {
        ShapeFloat4 ax = -d.y, ay = d.x;
        ShapeInt4 small = ax * ax + ay * ay <= 0.01f;
        ax = ShapeSelect(small, -q.y, ax);
        ay = ShapeSelect(small, q.x, ay);
        small = ax * ax + ay * ay <= 0.01f;
        const ShapeFloat4 inverse = ShapeRsqrt(ShapeSelect(small, ShapeSplat(1.0f), ax * ax + ay * ay));
        ax = ShapeSelect(small, ShapeSplat(0.0f), ax * inverse);
        ay = ShapeSelect(small, ShapeSplat(1.0f), ay * inverse);
        for (size_t i = 0; i < lanes; ++i)
        {
            p.rotationAxis[0][g + i] = ax[i];
            p.rotationAxis[1][g + i] = ay[i];
            p.rotationAxis[2][g + i] = 0.0f;
        }
    }
}

// Where a group lies along its range parameter (radius for the edge, arc for the others).
struct RangeWalk
{
    int32_t mode;
    float R, S, P, previousP, N;
    const float* accumulators;
    size_t first;

    ShapeFloat4 Next(ParticleRandom4& random, size_t g) const
    {
        const float k0 = static_cast<float>(g - first);
        const ShapeFloat4 k = ShapeFloat4{k0, k0 + 1.0f, k0 + 2.0f, k0 + 3.0f};
        switch (mode)
        {
        case kShapeModeLoop:
        case kShapeModePingPong:
        {
            ShapeFloat4 f = accumulators[0] * (accumulators[1] + k);
            f = ShapeSelect(f < 0.0f, ShapeSplat(0.0f), ShapeSelect(f > 1.0f, ShapeSplat(1.0f), f));
            return mode == kShapeModeLoop ? ShapeLoopRangeValue(f, R, P, previousP, S) : ShapePingPongRangeValue(f, R, P, previousP, S);
        }
        case kShapeModeBurstSpread: return ShapeBurstSpreadRangeValue(k, R, N, S);
        default: return RandomArcValue(Draw(random), R, S);
        }
    }
};
// The shape's settings the emitters read, gathered once per call.
struct EmitInputs
{
    int32_t type;
    size_t first;
    float r, T, m, sinA, cosA, A, length, donutRadius;
    Vector3f boxThickness;
};

// A sphere shell (a hemisphere keeps z non-negative): position and direction outward.
void EmitSphere(const EmitInputs& in, ParticleRandom4& random, const PlaceContext& c, const RangeWalk& walk)
{
    for (size_t g = in.first; g < c.count; g += 4)
    {
        const ShapeFloat4 cz = 1.0f - 2.0f * Draw(random);
        const ShapeFloat4 psi = kTwoPi * Draw(random);
        const ShapeFloat4 u3 = Draw(random);
        const ShapeFloat4 rho = in.r * ShapeCubeRoot(1.0f - u3 + in.m * u3);
        const ShapeFloat4 ring = ShapeSqrt(1.0f - cz * cz);
        Vec4 position{rho * ring * ShapeCos(psi), rho * ring * ShapeSin(psi), rho * cz};
        if (in.type == kShapeHemisphere)
            position.z = ShapeAbs(position.z);
        PlaceParticles(c, g, position, position);
    }
}

// The cone's disc, or the cone volume above it: directions leaning out by the angle.
void EmitCone(const EmitInputs& in, ParticleRandom4& random, const PlaceContext& c, const RangeWalk& walk)
{
    for (size_t g = in.first; g < c.count; g += 4)
    {
        const ShapeFloat4 phi = walk.Next(random, g);
        const ShapeFloat4 u = Draw(random);
        const ShapeFloat4 rho = ShapeSqrt(1.0f - u + in.m * u);
        const ShapeFloat4 x = rho * ShapeCos(phi), y = rho * ShapeSin(phi);
        if (in.type == kShapeCone)
        {
            ShapeFloat4 dx = x, dy = y;
            if (in.A > 0.0f)
            {
                const ShapeFloat4 psi = kTwoPi * Draw(random);
                const ShapeFloat4 u2 = Draw(random);
                const ShapeFloat4 sigma = ShapeSqrt(1.0f - u2 + 0.01f * u2);
                dx = x + in.A * (sigma * ShapeCos(psi) - x);
                dy = y + in.A * (sigma * ShapeSin(psi) - y);
            }
            PlaceParticles(c, g, Vec4{in.r * x, in.r * y, ShapeSplat(0.0f)}, Vec4{in.sinA * dx, in.sinA * dy, ShapeSplat(in.cosA)});
        }
        else
        {
            const ShapeFloat4 lambda = Draw(random);
            const Vec4 d{in.sinA * x, in.sinA * y, ShapeSplat(in.cosA)};
            const ShapeFloat4 lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
            const ShapeInt4 tiny = lengthSquared <= 1e-30f;
            const ShapeFloat4 along = ShapeSelect(tiny, ShapeSplat(0.0f), in.length * lambda * ShapeRsqrt(ShapeSelect(tiny, ShapeSplat(1.0f), lengthSquared)));
            PlaceParticles(c, g, Vec4{in.r * x + d.x * along, in.r * y + d.y * along, d.z * along}, d);
        }
    }
}

// Inside the unit box, leaving along +z.
void EmitBox(const EmitInputs& in, ParticleRandom4& random, const PlaceContext& c, const RangeWalk& walk)
{
    for (size_t g = in.first; g < c.count; g += 4)
    {
        const ShapeFloat4 x = 0.5f - Draw(random);
        const ShapeFloat4 y = 0.5f - Draw(random);
        const ShapeFloat4 z = 0.5f - Draw(random);
        PlaceParticles(c, g, Vec4{x, y, z}, Vec4{ShapeSplat(0.0f), ShapeSplat(0.0f), ShapeSplat(1.0f)});
    }
}

// On the box's faces (the shell) or edges, pulled inward by the box thickness.
void EmitBoxShell(const EmitInputs& in, ParticleRandom4& random, const PlaceContext& c, const RangeWalk& walk)
{
    for (size_t g = in.first; g < c.count; g += 4)
    {
        ShapeFloat4 v[3];
        v[0] = 0.5f - Draw(random);
        v[1] = 0.5f - Draw(random);
        v[2] = 0.5f - Draw(random);
        const ShapeUInt4 face = DrawWords(random) % 3u;
        for (int axis = 0; axis < 3; ++axis)
        {
            const ShapeInt4 chosen = reinterpret_cast<ShapeInt4>(face == uint32_t(axis));
            // The shell moves the chosen coordinate onto a face, the edge the two others.
            const ShapeInt4 onFace = in.type == kShapeBoxShell ? chosen : ~chosen;
            const ShapeFloat4 half = ShapeSelect(v[axis] < 0.0f, ShapeSplat(-0.5f), ShapeSplat(0.5f));
            v[axis] = ShapeSelect(onFace, half, v[axis]);
        }
        const float thickness[3] = {in.boxThickness.x, in.boxThickness.y, in.boxThickness.z};
        for (int axis = 0; axis < 3; ++axis)
            v[axis] = v[axis] * (1.0f - thickness[axis] * Draw(random));
        PlaceParticles(c, g, Vec4{v[0], v[1], v[2]}, Vec4{ShapeSplat(0.0f), ShapeSplat(0.0f), ShapeSplat(1.0f)});
    }
}

// On the disc, the distance chosen linearly between the inner and outer radius.
void EmitCircle(const EmitInputs& in, ParticleRandom4& random, const PlaceContext& c, const RangeWalk& walk)
{
    for (size_t g = in.first; g < c.count; g += 4)
    {
        const ShapeFloat4 phi = walk.Next(random, g);
        const ShapeFloat4 u = Draw(random);
        const ShapeFloat4 rho = std::max(in.r * (1.0f - in.T), 0.01f) * u + in.r * (1.0f - u);
        const Vec4 position{rho * ShapeCos(phi), rho * ShapeSin(phi), ShapeSplat(0.0f)};
        PlaceParticles(c, g, position, position);
    }
}

// Along the x axis from −r to r, leaving along +y.
void EmitEdge(const EmitInputs& in, ParticleRandom4& random, const PlaceContext& c, const RangeWalk& walk)
{
    for (size_t g = in.first; g < c.count; g += 4)
    {
        const ShapeFloat4 v = walk.Next(random, g);
        PlaceParticles(c, g, Vec4{2.0f * v - in.r, ShapeSplat(0.0f), ShapeSplat(0.0f)}, Vec4{ShapeSplat(0.0f), ShapeSplat(1.0f), ShapeSplat(0.0f)});
    }
}

// Inside the torus: the ring by the arc, the tube by a random angle and distance.
void EmitDonut(const EmitInputs& in, ParticleRandom4& random, const PlaceContext& c, const RangeWalk& walk)
{
    const float d = in.donutRadius;
    const float inner = std::max(d * (1.0f - in.T), 0.01f);
    for (size_t g = in.first; g < c.count; g += 4)
    {
        const ShapeFloat4 phi = walk.Next(random, g);
        const ShapeFloat4 theta = kTwoPi * Draw(random);
        const ShapeFloat4 u = Draw(random);
        const ShapeFloat4 tau = inner * u + d * (1.0f - u);
        const ShapeFloat4 cp = ShapeCos(phi), sp = ShapeSin(phi), ct = ShapeCos(theta), st = ShapeSin(theta);
        const ShapeFloat4 ring = in.r + tau * ct;
        PlaceParticles(c, g, Vec4{cp * ring, sp * ring, tau * st}, Vec4{cp * ct, sp * ct, st});
    }
}

} // namespace

void ShapeModule::Start(const ParticleSystemState& state, ParticleSystemParticles& particles, const float accumulators[2],
    const Matrix3x3f& emission, size_t first, uint8_t flag, size_t count)
{
    const size_t end = particles.GetParticleCount();
    if (first >= end)
        return;
    // Mesh sources place particles only with mesh data held for the step; the older surface
    // types and values out of range place nothing.
    if (IsMeshShapeType(type))
    {
        EmitFromMesh(state, particles, emission, first, flag);
        return;
    }
    if (IsLegacyShapeType(type) || type < 0 || type >= kShapeTypeCount)
        return;
    const ShapeTransform transform = BuildShapeTransform(*this, state.emitterScale);

    const bool cone = type == kShapeCone || type == kShapeConeVolume;
    PlaceContext c{emission, transform, particles, m_Random, cone ? 0.0f : randomDirectionAmount, sphericalDirectionAmount,
        randomPositionAmount, uint32_t(alignToDirection ? 1u : 0u) | (uint32_t(flag) << 8), end, true, false, false, {0.0f, 0.0f, 0.0f}};
    const Matrix3x3f& identity = MathConstants::Identity3x3();
    for (int i = 0; i < 9; ++i)
        c.identityEmission = c.identityEmission && emission[i] == identity[i];
    const bool directionModified = c.randomDirectionAmount > 0.0f || sphericalDirectionAmount > 0.0f;
    const bool directionRead = (alignToDirection && particles.has3DRotation) || (flag != 0 && particles.hasRotationAxis);
    c.directionOnlyTransformed = !directionModified && !directionRead;
    const bool constantDirection = type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge || type == kShapeEdge;
    if (constantDirection && !directionModified)
    {
        // +z for the boxes, +y for the edge, through the shape's transform and the emission.
        const int axis = type == kShapeEdge ? 1 : 2;
        Vector3f w(transform.m[0][axis], transform.m[1][axis], transform.m[2][axis]);
        const float lengthSquared = w.x * w.x + w.y * w.y + w.z * w.z;
        w = lengthSquared <= 1e-30f ? Vector3f(0.0f, 0.0f, 1.0f) : w * (1.0f / std::sqrt(lengthSquared));
        w = emission.MultiplyVector3(w);
        c.fixedDirectionKnown = true;
        c.fixedDirection[0] = w.x, c.fixedDirection[1] = w.y, c.fixedDirection[2] = w.z;
    }

    const bool edge = type == kShapeEdge;
    const MultiModeParameter& parameter = edge ? radius : arc;
    RangeWalk walk;
    walk.mode = parameter.mode;
    walk.R = edge ? radius.value : arc.value / 360.0f * kTwoPi;
    walk.S = walk.R * parameter.spread;
    walk.P = edge ? m_RadiusPhase : m_ArcPhase * kTwoPi;
    walk.previousP = edge ? m_PreviousRadiusPhase : m_PreviousArcPhase * kTwoPi;
    const float places = edge || arc.value != 360.0f ? float(count) - 1.0f : float(count);
    walk.N = count <= 1 || places < 1.0f ? 1.0f : places;
    walk.accumulators = accumulators;
    walk.first = first;

    EmitInputs in;
    in.type = type;
    in.first = first;
    in.r = radius.value;
    in.T = radiusThickness;
    in.m = std::max(1.0f - in.T, 0.01f);
    const float alpha = angle / 360.0f * kTwoPi;
    in.sinA = std::sin(alpha);
    in.cosA = std::cos(alpha);
    in.A = randomDirectionAmount;
    in.length = length;
    in.donutRadius = donutRadius;
    in.boxThickness = boxThickness;

    // One dispatch per call; each emitter's loop has no branch on the type.
    switch (type)
    {
    case kShapeSphere:
    case kShapeHemisphere: EmitSphere(in, m_Random, c, walk); break;
    case kShapeCone:
    case kShapeConeVolume: EmitCone(in, m_Random, c, walk); break;
    case kShapeBox: EmitBox(in, m_Random, c, walk); break;
    case kShapeBoxShell:
    case kShapeBoxEdge: EmitBoxShell(in, m_Random, c, walk); break;
    case kShapeCircle: EmitCircle(in, m_Random, c, walk); break;
    case kShapeEdge: EmitEdge(in, m_Random, c, walk); break;
    case kShapeDonut: EmitDonut(in, m_Random, c, walk); break;
    default: break;
    }
}

void ShapeModule::EmitFromMesh(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix3x3f& emission, size_t first,
    uint8_t flag)
{
    const MeshSamplingSource source = GetMeshSamplingSource();
    const size_t end = particles.GetParticleCount();
    if (source.primitiveCount == 0 || first >= end)
        return;
    const ShapeTransform transform = BuildShapeTransform(*this, state.emitterScale);
    PlaceContext c{emission, transform, particles, m_Random, randomDirectionAmount, sphericalDirectionAmount, randomPositionAmount,
        uint32_t(alignToDirection ? 1u : 0u) | (uint32_t(flag) << 8), end, true, false, false, {0.0f, 0.0f, 0.0f}};
    const Matrix3x3f& identity = MathConstants::Identity3x3();
    for (int i = 0; i < 9; ++i)
        c.identityEmission = c.identityEmission && emission[i] == identity[i];
    uint32_t* colors = particles.color.data();
    for (size_t g = first; g < end; g += 4)
    {
        const MeshSampleGroup sample = placementMode == 0 ? SampleMeshVertices(source, m_Random)
            : placementMode == 1                          ? SampleMeshEdges(source, m_Random)
                                                          : SampleMeshTriangles(source, m_Random);
        PlaceParticles(c, g, Vec4{sample.position[0], sample.position[1], sample.position[2]},
            Vec4{sample.normal[0], sample.normal[1], sample.normal[2]});
        // The birth colour times the sampled one (white changes nothing).
        const size_t lanes = std::min<size_t>(4, end - g);
        ShapeUInt4 birth = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        for (size_t k = 0; k < lanes; ++k)
            birth[k] = colors[g + k];
        const ShapeUInt4 tinted = MultiplyMeshColors(birth, sample.color);
        for (size_t k = 0; k < lanes; ++k)
            colors[g + k] = tinted[k];
    }
}

void ShapeModule::UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix3x3f& emission)
{
    const float accumulators[2] = {0.0f, 0.0f};
    Start(state, particles, accumulators, emission, 0, 1, particles.GetParticleCount());
}
