/*
 * Keeps the shape module's settings in range, advances its radius and arc phases each step,
 * computes the box its particles can reach, and exposes its values to property animation. Reset
 * gives every setting a valid default, ApplyRules pulls values back into range, and AfterLoad ties
 * the module to its system and seeds it. Each Update then moves the phases on by one step, and
 * EndUpdate gives back the mesh and skinning data held for that step. Mesh deletion and
 * modification notices reach the module through two static handlers. The bindings address a value
 * by its row number alone, so the name table, the bool test and the two switches must keep the
 * same order.
 */
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

// Reset does not touch m_Random, so the generator is seeded here separately. Reset runs last and
// leaves the module enabled.
ShapeModule::ShapeModule(MemLabelId label)
    : ParticleSystemModule(false), radius(label), arc(label), m_Primitives(label), m_PrimitiveBuckets(label), m_SlotColors(label)
{
    // The generator of a seed of 0 in every lane until the system seeds it.
    m_Random.SetSeed(0);
    Reset();
}

// Restores the defaults and drops all runtime state. The result is false when either the radius or
// the arc parameter failed to reset; the remaining fields are still set in that case.
bool ShapeModule::Reset()
{
    enabled = true;
    type = kShapeCone;
    angle = 25.0f;
    length = 5.0f;
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    bool ok = radius.Reset(1.0f);
    // The &= form calls arc.Reset even after radius.Reset has failed, so neither parameter keeps
    // old values.
    ok &= arc.Reset(360.0f);
    m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    randomDirectionAmount = sphericalDirectionAmount = randomPositionAmount = 0.0f;
    alignToDirection = false;
    // Runtime state; the mesh data of a step is only ever held between PrepareUpdate and
    // EndUpdate, so none is held here.
    m_TotalWeight = 0.0f;
    // Three corners means triangles; it matches the default of MeshSamplingSource.
    m_CornersPerPrimitive = 3;
    m_CachedMesh = nullptr;
    m_MeshBoundsCenter = m_MeshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    // The cached copies are cleared, not matched to the settings above: m_UseMeshColors is true
    // here while its cached copy is false. AfterLoad is what copies the settings over.
    m_CachedUseMeshMaterialIndex = false;
    m_CachedMeshMaterialIndex = 0;
    m_CachedUseMeshColors = false;
    m_MeshData = nullptr;
    m_SkinningData = nullptr;
    m_Primitives.clear();
    m_PrimitiveBuckets.clear();
    m_SlotColors.clear();
    m_RadiusPhase = m_PreviousRadiusPhase = m_ArcPhase = m_PreviousArcPhase = 0.0f;
    return ok;
}

// Forces every setting into the range the placement and bounds code expects. Values are corrected
// silently, so a setting may read back differently from what was stored.
void ShapeModule::ApplyRules()
{
    // Distances, scales and offsets without an upper bound of their own are held at 100000: an
    // infinite one would turn the placement's products into NaN.
    type = ClampParticleInt(type, 0, kShapeTypeCount - 1);
    angle = ClampParticleValue(angle, 0.0f, 90.0f);
    length = ClampParticleValue(length, 0.0f, kShapeDistanceBound);
    boxThickness.x = ClampParticleValue(boxThickness.x, 0.0f, 1.0f);
    boxThickness.y = ClampParticleValue(boxThickness.y, 0.0f, 1.0f);
    boxThickness.z = ClampParticleValue(boxThickness.z, 0.0f, 1.0f);
    radiusThickness = ClampParticleValue(radiusThickness, 0.0f, 1.0f);
    donutRadius = ClampParticleValue(donutRadius, 0.01f, kShapeDistanceBound);
    // The shape's own transform must not carry NaN into every particle it places; infinite
    // positions and angles are kept finite the same way.
    for (Vector3f* v : {&m_Position, &m_Rotation})
    {
        // Negative positions and angles are legal, so the range is symmetric, unlike the scale
        // below, which may not go under 0.
        v->x = ClampParticleValue(v->x, -kParticleCurveBound, kParticleCurveBound);
        v->y = ClampParticleValue(v->y, -kParticleCurveBound, kParticleCurveBound);
        v->z = ClampParticleValue(v->z, -kParticleCurveBound, kParticleCurveBound);
    }
    m_Scale.x = ClampParticleValue(m_Scale.x, 0.0f, kShapeDistanceBound);
    m_Scale.y = ClampParticleValue(m_Scale.y, 0.0f, kShapeDistanceBound);
    m_Scale.z = ClampParticleValue(m_Scale.z, 0.0f, kShapeDistanceBound);
    placementMode = ClampParticleInt(placementMode, 0, 2);
    // Only the lower end can be fixed here, since the upper limit depends on the mesh's submesh
    // count; CheckConsistency applies that one.
    m_MeshMaterialIndex = m_MeshMaterialIndex < 0 ? 0 : m_MeshMaterialIndex;
    if (std::isnan(m_MeshNormalOffset))
        m_MeshNormalOffset = 0.0f;
    randomDirectionAmount = ClampParticleValue(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = ClampParticleValue(sphericalDirectionAmount, 0.0f, 1.0f);
    randomPositionAmount = ClampParticleValue(randomPositionAmount, 0.0f, kShapeDistanceBound);
    // The parameter's own rules run first and the shape's narrower range for the value second, so
    // the narrower range is the one that holds. A radius of 0 becomes 0.01.
    radius.ApplyRules();
    radius.value = ClampParticleValue(radius.value, 0.01f, kShapeDistanceBound);
    arc.ApplyRules();
    arc.value = ClampParticleValue(arc.value, 0.0f, 360.0f);
}

// Limits the material index to the submeshes of the cached mesh; without a cached mesh there is no
// limit to apply and the index stays as it is.
void ShapeModule::CheckConsistency()
{
    if (m_CachedMesh == nullptr)
        return;
    const int32_t last = static_cast<int32_t>(m_CachedMesh->GetSubMeshCount()) - 1;
    // The outer max decides when the mesh has no submeshes: last is then -1 and the index becomes
    // 0, not -1. With 3 submeshes an index of 5 becomes 2.
    m_MeshMaterialIndex = std::max(std::min(m_MeshMaterialIndex, last), 0);
}

// Puts the random lanes and the phases back to their start together, because placement that
// follows the phases can only repeat for a seed if both restart. Equal previous and current phases
// mean no distance has been covered yet.
void ShapeModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    InitializeRandomStates(m_Random, settings.randomSeed);
    m_RadiusPhase = m_PreviousRadiusPhase = m_ArcPhase = m_PreviousArcPhase = 0.0f;
}

// Reconnects the loaded settings to the owning system, whose address is kept after the call
// returns. The mesh source is resolved only for mesh shapes, and only while no step's mesh data is
// held.
void ShapeModule::AfterLoad(ParticleSystem& system, const ParticleSystemMainSettings& settings)
{
    m_MeshUserNode.Clear();
    m_System = &system;
    m_CachedUseMeshMaterialIndex = m_UseMeshMaterialIndex;
    m_CachedUseMeshColors = m_UseMeshColors;
    if (IsMeshShapeType(type) && m_MeshData == nullptr)
        ResolveMeshSource();
    // Copied after ResolveMeshSource, unlike the two flags above, so the cached value is the index
    // as it stands once the source has been resolved.
    m_CachedMeshMaterialIndex = m_MeshMaterialIndex;
    ResetSeed(settings);
}

namespace
{
// A speed curve at normalized time t with the random factor 1 (the two-curve mode's max curve,
// the two-constant mode's "scalar").
float EvaluatePhaseSpeed(const MinMaxCurve& speed, float t)
{
    // Both constant modes return before any curve evaluation, so t has no effect on them and
    // minScalar is ignored.
    switch (speed.minMaxState)
    {
    case kMinMaxCurveConstant:
    case kMinMaxCurveTwoConstants: return speed.scalar;
    default: return speed.Evaluate(t, 1.0f);
    }
}
} // namespace

// Integrates the two speeds over dt. The previous phase is saved before the advance, so each pair
// marks the start and end of this step. The phases are not wrapped here and keep growing, or
// falling with a negative speed.
void ShapeModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, float dt)
{
    // A cycleTime of 1 in a length of 5 gives t = 0.2; a length of 0 gives t = 0 instead of a
    // division by zero.
    const float t = settings.lengthInSec > 0.0f ? state.cycleTime / settings.lengthInSec : 0.0f;
    m_PreviousRadiusPhase = m_RadiusPhase;
    m_RadiusPhase += dt * EvaluatePhaseSpeed(radius.speed, t);
    m_PreviousArcPhase = m_ArcPhase;
    m_ArcPhase += dt * EvaluatePhaseSpeed(arc.speed, t);
}

namespace
{
// The scalar part w comes last, and the brace initialisers below depend on that order.
struct BoundsQuaternion
{
    float x, y, z, w;
};

// The Hamilton product, which is not commutative: the result turns by b first and then by a.
BoundsQuaternion Multiply(const BoundsQuaternion& a, const BoundsQuaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The 3×3 rotation of q (row r, column c at [r][c]).
void QuaternionToRows(const BoundsQuaternion& q, float m[3][3])
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    m[0][0] = 1.0f - 2.0f * (yy + zz);
    m[0][1] = 2.0f * (xy - wz);
    m[0][2] = 2.0f * (xz + wy);
    m[1][0] = 2.0f * (xy + wz);
    m[1][1] = 1.0f - 2.0f * (xx + zz);
    m[1][2] = 2.0f * (yz - wx);
    m[2][0] = 2.0f * (xz - wy);
    m[2][1] = 2.0f * (yz + wx);
    m[2][2] = 1.0f - 2.0f * (xx + yy);
}

// The axis-aligned box of a box turned by m (scaled per axis, then translated).
void TransformBox(const float m[3][3], const Vector3f& scale, const Vector3f& translation, float box[6])
{
    // Works in place on a box stored as three minima then three maxima. Centre and extent are
    // copied out first because the loop overwrites the box row by row.
    const float centre[3] = {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
    const float extent[3] = {(box[3] - box[0]) * 0.5f, (box[4] - box[1]) * 0.5f, (box[5] - box[2]) * 0.5f};
    const float s[3] = {scale.x, scale.y, scale.z};
    const float t[3] = {translation.x, translation.y, translation.z};
    for (int r = 0; r < 3; ++r)
    {
        float c = t[r], e = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            c += m[r][k] * s[k] * centre[k];
            // Absolute values add up the furthest reach of any corner, so the eight corners need
            // not be transformed one by one. A half extent of 0.5 in x and y, turned 45 degrees
            // about z, grows to about 0.707 in both.
            e += std::fabs(m[r][k] * s[k]) * extent[k];
        }
        box[r] = c - e;
        box[r + 3] = c + e;
    }
}
} // namespace

// Builds the box of starting points, applies the shape's transform and the emitter's scale, then
// widens it by the directions particles leave in times the distances travelled. The output is
// three minima followed by three maxima.
void ShapeModule::CalculateProceduralBounds(float bounds[6], const Vector3f& emitterScale, float nearDistance, float farDistance) const
{
    // For legacy or out-of-range types bounds is left untouched, so the caller must have put
    // usable values in it beforehand.
    if (IsLegacyShapeType(type) || type < 0 || type >= kShapeTypeCount)
        return;
    const float r = radius.value;
    // Degrees to radians: the default 25 becomes about 0.436, whose sine is about 0.423.
    const float a = angle / 360.0f * 6.2831855f;
    const float L = length;
    const float d = donutRadius;
    const float sinA = std::sin(a);
    float box[6];
    auto set = [&box](float x0, float y0, float z0, float x1, float y1, float z1) {
        box[0] = x0, box[1] = y0, box[2] = z0, box[3] = x1, box[4] = y1, box[5] = z1;
    };
    switch (type)
    {
    case kShapeSphere: set(-r, -r, -r, r, r, r); break;
    case kShapeHemisphere: set(-r, -r, 0.0f, r, r, r); break;
    case kShapeCone: set(-r, -r, 0.0f, r, r, 0.0f); break;
    // With radius 1, length 5 and angle 25, R is 1 + 5 × 0.423, about 3.11, so the box spans ±3.11
    // in x and y and 0 to 5 in z.
    case kShapeConeVolume:
    {
        // Particles near the axis travel the whole length along it, higher than L cos a.
        const float R = r + L * sinA;
        set(-R, -R, 0.0f, R, R, L);
        break;
    }
    // The circle is flat and the edge below is a line, so 0.1 each way gives their boxes some
    // thickness.
    case kShapeCircle: set(-r, -r, -0.1f, r, r, 0.1f); break;
    case kShapeEdge: set(-r, -0.1f, -0.1f, r, 0.1f, 0.1f); break;
    // The tube's radius adds to the ring's: radius 1 with donutRadius 0.2 reaches ±1.2 in x and y,
    // but only ±0.2 in z.
    case kShapeDonut: set(-(r + d), -(r + d), -d, r + d, r + d, d); break;
    case kShapeFromMesh:
    case kShapeFromMeshRenderer:
    case kShapeFromSkinnedMeshRenderer:
    {
        // Centre and extent are both zero after Reset, so until mesh bounds are stored this box is
        // a single point.
        const Vector3f lo = m_MeshBoundsCenter - m_MeshBoundsExtent, hi = m_MeshBoundsCenter + m_MeshBoundsExtent;
        set(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        break;
    }
    // A box shape has no size field of its own in this switch; the unit cube gets its size from
    // m_Scale in TransformBox.
    default: set(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f); break; // the boxes
    }

    // The rotation: about x first, then y, then z.
    const float k = 0.017453292f * 0.5f;
    // A quaternion holds the sine and cosine of half the angle, hence the 0.5 in k: 90 degrees
    // becomes 0.785 radians.
    const BoundsQuaternion qx = {std::sin(m_Rotation.x * k), 0.0f, 0.0f, std::cos(m_Rotation.x * k)};
    const BoundsQuaternion qy = {0.0f, std::sin(m_Rotation.y * k), 0.0f, std::cos(m_Rotation.y * k)};
    const BoundsQuaternion qz = {0.0f, 0.0f, std::sin(m_Rotation.z * k), std::cos(m_Rotation.z * k)};
    // The rightmost factor acts first, which gives the x, y, z order. Swapping the factors would
    // change the box for any rotation about more than one axis.
    BoundsQuaternion q = Multiply(Multiply(qz, qy), qx);
    // Rounding can pull the product off unit length, which QuaternionToRows relies on. A length
    // near zero cannot be divided by, so it falls back to no rotation.
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (lengthSquared <= 1e-30f)
        q = {0.0f, 0.0f, 0.0f, 1.0f};
    else
    {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        q = {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
    }
    float m[3][3];
    QuaternionToRows(q, m);
    TransformBox(m, m_Scale, m_Position, box);
    // Applied after the shape's rotation and translation, so it stretches along the emitter's axes
    // and scales m_Position too.
    const float es[3] = {emitterScale.x, emitterScale.y, emitterScale.z};
    for (int i = 0; i < 3; ++i)
    {
        box[i] *= es[i];
        box[i + 3] *= es[i];
    }

    // The directions particles leave in.
    float dir[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    auto setDir = [&dir](float x0, float y0, float z0, float x1, float y1, float z1) {
        dir[0] = x0, dir[1] = y0, dir[2] = z0, dir[3] = x1, dir[4] = y1, dir[5] = z1;
    };
    // Any amount above 0 counts in full, with no blending by its size, because a single particle
    // may already leave in a direction outside the shape's usual range.
    if (randomDirectionAmount > 0.0f)
    {
        if (type == kShapeCone)
            setDir(-sinA, -sinA, 0.0f, sinA, sinA, 1.0f);
        else
        {
            setDir(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
            // With directions of -1 to 1, a far distance of -5 would move the low side up and the
            // high side down, and the tests below would then ignore both. The absolute value makes
            // it reach outwards.
            nearDistance = std::fabs(nearDistance);
            farDistance = std::fabs(farDistance);
        }
    }
    else
        switch (type)
        {
        case kShapeHemisphere: setDir(-1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f); break;
        case kShapeCone:
        case kShapeConeVolume: setDir(-sinA, -sinA, 0.0f, sinA, sinA, 1.0f); break;
        // Box particles leave along the local z axis. The lower limit of 0 keeps the near face in
        // place for a positive distance while the far face moves out.
        case kShapeBox:
        case kShapeBoxShell:
        case kShapeBoxEdge: setDir(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); break;
        case kShapeEdge: setDir(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f); break;
        default: setDir(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f); break;
        }
    // Directions are turned with the shape but neither scaled nor moved. The result is the box
    // around the turned box, so it can exceed length 1: ±1 turned 45 degrees about z becomes about
    // ±1.414.
    TransformBox(m, Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f), dir);

    // The starting box is only ever widened, never shrunk. An unrotated edge spans -0.1 to 0.1 in
    // y; with far distance 10 and direction 0 to 1 the low side stays and the high side becomes
    // 10.1.
    for (int i = 0; i < 3; ++i)
    {
        float lo = box[i], hi = box[i + 3];
        const float farLo = lo + farDistance * dir[i], farHi = hi + farDistance * dir[i + 3];
        if (farLo < lo)
            lo = farLo;
        if (farHi > hi)
            hi = farHi;
        for (const float candidate : {nearDistance * dir[i], nearDistance * dir[i + 3]})
        {
            if (candidate < lo)
                lo = candidate;
            if (candidate > hi)
                hi = candidate;
        }
        bounds[i] = lo;
        bounds[i + 3] = hi;
    }
}

// Ends the hold that PrepareUpdate began. Clearing each pointer after its release makes a second
// call harmless, and AfterLoad reads a null m_MeshData as no step in progress.
void ShapeModule::EndUpdate()
{
    if (m_MeshData != nullptr)
    {
        m_MeshData->Release();
        m_MeshData = nullptr;
    }
    if (m_SkinningData != nullptr)
    {
        SkinningData::ReleaseIfNotNull(m_SkinningData);
        m_SkinningData = nullptr;
    }
}

namespace
{
// The cast relies on RegisterMeshMessages registering this handler for ParticleSystem receivers;
// registering it for another class would make the cast invalid. The same holds for the handler
// below.
void OnParticleMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetModules().shape.OnMeshDeleted();
}

void OnParticleMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetModules().shape.OnMeshModified();
}
} // namespace

// Hooks the two handlers up to the mesh notices. A negative id marks a message that has not been
// given one yet, and then neither handler is registered.
void ShapeModule::RegisterMeshMessages()
{
    // Messages get their ids once, when the engine starts; a class set up before that (as test
    // programs do) has no mesh notices to follow.
    if (kDidModifyMeshDelete.messageID < 0 || kDidModifyMesh.messageID < 0)
        return;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::ParticleSystem, kDidModifyMeshDelete, &OnParticleMeshDeleted, &ClassType::Mesh);
    handler.RegisterMessageCallback(&ClassType::ParticleSystem, kDidModifyMesh, &OnParticleMeshModified, &ClassType::Mesh);
}

// ---- bindings -----------------------------------------------------------------------------------

const char* const ShapeModulePropertyBindings::kNames[kRowCount] = {
    "ShapeModule.enabled",
    "ShapeModule.radius.value",
    "ShapeModule.radius.spread",
    "ShapeModule.radius.speed.scalar",
    "ShapeModule.radius.speed.minScalar",
    "ShapeModule.radiusThickness",
    "ShapeModule.angle",
    "ShapeModule.length",
    "ShapeModule.boxThickness.x",
    "ShapeModule.boxThickness.y",
    "ShapeModule.boxThickness.z",
    "ShapeModule.arc.value",
    "ShapeModule.arc.spread",
    "ShapeModule.arc.speed.scalar",
    "ShapeModule.arc.speed.minScalar",
    "ShapeModule.m_MeshMaterialIndex",
    "ShapeModule.m_MeshNormalOffset",
    "ShapeModule.alignToDirection",
    "ShapeModule.randomDirectionAmount",
    "ShapeModule.sphericalDirectionAmount",
    "ShapeModule.randomPositionAmount",
    "ShapeModule.m_UseMeshMaterialIndex",
    "ShapeModule.m_UseMeshColors",
    "ShapeModule.m_Position.x",
    "ShapeModule.m_Position.y",
    "ShapeModule.m_Position.z",
    "ShapeModule.m_Rotation.x",
    "ShapeModule.m_Rotation.y",
    "ShapeModule.m_Rotation.z",
    "ShapeModule.m_Scale.x",
    "ShapeModule.m_Scale.y",
    "ShapeModule.m_Scale.z",
};

namespace
{
// The rows named enabled, alignToDirection, m_UseMeshMaterialIndex and m_UseMeshColors. Inserting
// a name into kNames shifts these numbers and the cases in GetValue and SetValue.
bool IsShapeBoolRow(int32_t index)
{
    return index == 0 || index == 17 || index == 21 || index == 22;
}

// Any axis other than 0 or 1 yields z, so callers must pass an index already reduced to 0, 1 or 2.
float* ShapeComponent(Vector3f& v, int32_t axis)
{
    return axis == 0 ? &v.x : (axis == 1 ? &v.y : &v.z);
}
} // namespace

// The loop index is registered with each name's hash and is the same number that GetValue and
// SetValue switch on.
void ShapeModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, IsShapeBoolRow(i) ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

// Every row is returned as a float: flags as 1 or 0, the material index converted, so indices
// above 2^24 may be rounded. An unknown row reads as 0.
float ShapeModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    // The const_cast is there to reach the modules through GetModules; nothing is written through
    // the reference.
    ShapeModule& m = const_cast<ParticleSystem&>(system).GetModules().shape;
    switch (index)
    {
    case 0: return m.enabled ? 1.0f : 0.0f;
    case 1: return m.radius.value;
    case 2: return m.radius.spread;
    case 3: return m.radius.speed.scalar;
    case 4: return m.radius.speed.minScalar;
    case 5: return m.radiusThickness;
    case 6: return m.angle;
    case 7: return m.length;
    // Subtracting the group's first row leaves the axis: row 9 gives 1, which is y.
    case 8: case 9: case 10: return *ShapeComponent(m.boxThickness, index - 8);
    case 11: return m.arc.value;
    case 12: return m.arc.spread;
    case 13: return m.arc.speed.scalar;
    case 14: return m.arc.speed.minScalar;
    case 15: return static_cast<float>(m.m_MeshMaterialIndex);
    case 16: return m.m_MeshNormalOffset;
    case 17: return m.alignToDirection ? 1.0f : 0.0f;
    case 18: return m.randomDirectionAmount;
    case 19: return m.sphericalDirectionAmount;
    case 20: return m.randomPositionAmount;
    case 21: return m.m_UseMeshMaterialIndex ? 1.0f : 0.0f;
    case 22: return m.m_UseMeshColors ? 1.0f : 0.0f;
    case 23: case 24: case 25: return *ShapeComponent(m.m_Position, index - 23);
    case 26: case 27: case 28: return *ShapeComponent(m.m_Rotation, index - 26);
    case 29: case 30: case 31: return *ShapeComponent(m.m_Scale, index - 29);
    default: return 0.0f;
    }
}

// Writes one animated value, applying the limits for its row at once instead of waiting for
// ApplyRules.
void ShapeModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // The switch below sends every row it does not list to m_Scale, so rows outside the table have
    // to be turned away here.
    if (index < 0 || index >= kRowCount)
        return;
    SyncParticleSystemForSet(system);
    ShapeModule& m = system.GetModules().shape;
    // Animated flags arrive as floats, so values within 0.001 of zero count as off: 0.0005 is off,
    // 0.5 and -1 are on. NaN fails both comparisons and is off too.
    const bool on = value < -0.001f || value > 0.001f;
    // Values without a range still may not be NaN: a NaN offset or angle would reach every
    // particle the shape places.
    const float finite = std::isnan(value) ? 0.0f : value;
    // Shared by the scalar and minScalar rows of both speeds. It stores the NaN-free value, and
    // the curve is rebuilt on each side of the second sync.
    auto speedRow = [&](MinMaxCurve& curve, bool scalar) {
        (scalar ? curve.scalar : curve.minScalar) = finite;
        RebuildMinMaxCurve(curve);
        SyncParticleSystemForSet(system);
        RebuildMinMaxCurve(curve);
    };
    switch (index)
    {
    case 0: m.enabled = on; break;
    case 1: m.radius.value = ClampParticleValue(value, 0.01f, kShapeDistanceBound); break;
    case 2: m.radius.spread = ClampParticleValue(value, 0.0f, 1.0f); break;
    case 3: speedRow(m.radius.speed, true); break;
    case 4: speedRow(m.radius.speed, false); break;
    case 5: m.radiusThickness = ClampParticleValue(value, 0.0f, 1.0f); break;
    case 6: m.angle = ClampParticleValue(value, 0.0f, 90.0f); break;
    case 7: m.length = ClampParticleValue(value, 0.0f, kShapeDistanceBound); break;
    // The raw value is stored first and then all three axes are clamped, so the two axes not being
    // written are brought into range as well.
    case 8: case 9: case 10:
        *ShapeComponent(m.boxThickness, index - 8) = value;
        for (int axis = 0; axis < 3; ++axis)
            *ShapeComponent(m.boxThickness, axis) = ClampParticleValue(*ShapeComponent(m.boxThickness, axis), 0.0f, 1.0f);
        break;
    case 11: m.arc.value = ClampParticleValue(value, 0.0f, 360.0f); break;
    case 12: m.arc.spread = ClampParticleValue(value, 0.0f, 1.0f); break;
    case 13: speedRow(m.arc.speed, true); break;
    case 14: speedRow(m.arc.speed, false); break;
    // The limit here is only that of a non-negative int; the mesh's submesh count is not
    // consulted, which is left to CheckConsistency.
    case 15: m.m_MeshMaterialIndex = ParticleFloatToClampedInt(value, 0, 0x7FFFFFFF); break;
    case 16: m.m_MeshNormalOffset = finite; break;
    case 17: m.alignToDirection = on; break;
    case 18: m.randomDirectionAmount = ClampParticleValue(value, 0.0f, 1.0f); break;
    case 19: m.sphericalDirectionAmount = ClampParticleValue(value, 0.0f, 1.0f); break;
    case 20: m.randomPositionAmount = ClampParticleValue(value, 0.0f, kShapeDistanceBound); break;
    case 21: m.m_UseMeshMaterialIndex = on; break;
    case 22: m.m_UseMeshColors = on; break;
    case 23: case 24: case 25: *ShapeComponent(m.m_Position, index - 23) = finite; break;
    case 26: case 27: case 28: *ShapeComponent(m.m_Rotation, index - 26) = finite; break;
    // Only rows 29 to 31 get here, thanks to the range test at the top. As with boxThickness, all
    // three axes are clamped after the write, so a negative scale becomes 0.
    default:
        *ShapeComponent(m.m_Scale, index - 29) = value;
        for (int axis = 0; axis < 3; ++axis)
            *ShapeComponent(m.m_Scale, axis) = ClampParticleValue(*ShapeComponent(m.m_Scale, axis), 0.0f, kShapeDistanceBound);
        break;
    }
}
