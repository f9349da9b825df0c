// The stored form of a particle system: the component base, the main settings inline, then the
// twenty-two modules, each a node named after its class, in their stored order (which differs
// from the block's order: trails come after the trigger, sub-emitter and lights modules). After a
// read the procedural test runs again, procedural mode waits for the next restart, and a changed
// scaling mode asks for a fresh transform snapshot.
#include <cmath>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr int kParticleSystemVersion = 5;

// A stored value clamped to [low, high]; NaN takes the fallback. True when it changed.
template<class T>
bool ClampStoredParticleValue(T& value, T low, T high, T fallback)
{
    T clamped = value;
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(value))
            clamped = fallback;
    clamped = clamped < low ? low : (clamped > high ? high : clamped);
    if (clamped == value)
        return false;
    value = clamped;
    return true;
}

// A curve's scalars not below 0.
bool ClampCurveNonNegative(MinMaxCurve& curve)
{
    bool changed = ClampStoredParticleValue(curve.scalar, 0.0f, INFINITY, 0.0f);
    changed |= ClampStoredParticleValue(curve.minScalar, 0.0f, INFINITY, 0.0f);
    return changed;
}
} // namespace

// ---- main settings ------------------------------------------------------------------------------

template<class TransferFunction>
void ParticleSystemMainSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    transfer.Transfer(stopAction, "stopAction");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();
    transfer.Transfer(startDelay, "startDelay");
    transfer.Align();
    transfer.Transfer(moveWithTransform, "moveWithTransform");
    transfer.Align();
    PPtr<Transform> custom(moveWithCustomTransform);
    transfer.Transfer(custom, "moveWithCustomTransform");
    moveWithCustomTransform = custom.GetInstanceID();
    transfer.Transfer(scalingMode, "scalingMode");
    int32_t seed = static_cast<int32_t>(randomSeed);
    transfer.Transfer(seed, "randomSeed");
    randomSeed = static_cast<uint32_t>(seed);
    if constexpr (TransferFunction::IsReading())
    {
        const char* clamped = nullptr;
        if (ClampStoredParticleValue(lengthInSec, 0.0001f, 100000.0f, 5.0f))
            clamped = "lengthInSec";
        if (ClampStoredParticleValue(simulationSpeed, 0.0f, 100.0f, 1.0f))
            clamped = "simulationSpeed";
        if (ClampStoredParticleValue<int32_t>(stopAction, 0, 3, 0))
            clamped = "stopAction";
        if (ClampStoredParticleValue<int32_t>(moveWithTransform, 0, 2, 0))
            clamped = "moveWithTransform";
        if (ClampStoredParticleValue<int32_t>(scalingMode, 0, 2, 1))
            clamped = "scalingMode";
        if (ClampCurveNonNegative(startDelay))
            clamped = "startDelay";
        if (clamped != nullptr && !loggedOutOfRange)
        {
            loggedOutOfRange = true;
            WarningStringObject(Format("A stored particle system's \"%s\" was out of range and has been clamped.", clamped), ownerInstanceID);
        }
    }
}

// ---- modules with stored fields -----------------------------------------------------------------

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsReading())
        enabled = true;
    TransferEnabled(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            float modifier = 0.0f;
            transfer.Transfer(modifier, "gravityModifier");
            gravityModifier.Reset(kMinMaxCurveConstant, modifier);
        }
        else
            transfer.Transfer(gravityModifier, "gravityModifier");
        legacyInheritVelocity = 0.0f;
        transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
    }
    else
        transfer.Transfer(gravityModifier, "gravityModifier");
    if constexpr (TransferFunction::IsReading())
        ClampStoredParticleValue<int32_t>(maxNumParticles, 0, kMaxParticlesPerSystem, kDefaultMaxNumParticles);
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    TransferEnabled(transfer);
    transfer.Transfer(rateOverTime, "rateOverTime");
    transfer.Transfer(rateOverDistance, "rateOverDistance");
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        ClampCurveNonNegative(rateOverTime);
        ClampCurveNonNegative(rateOverDistance);
        ClampStoredParticleValue<int32_t>(m_BurstCount, 0, kMaxNumBursts, 0);
    }
}

template<class TransferFunction>
void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}

// ---- the component ------------------------------------------------------------------------------

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(kParticleSystemVersion);
    const int32_t scalingModeBefore = m_MainSettings->scalingMode;
    m_MainSettings->SetOwner(GetInstanceID());
    m_MainSettings->Transfer(transfer);
    ParticleSystemModules& m = *m_Modules;
    transfer.Transfer(m.initial, "InitialModule");
    transfer.Transfer(m.shape, "ShapeModule");
    transfer.Transfer(m.emission, "EmissionModule");
    transfer.Transfer(m.size, "SizeModule");
    transfer.Transfer(m.rotation, "RotationModule");
    transfer.Transfer(m.color, "ColorModule");
    transfer.Transfer(m.uv, "UVModule");
    transfer.Transfer(m.velocity, "VelocityModule");
    transfer.Transfer(m.inheritVelocity, "InheritVelocityModule");
    transfer.Transfer(m.force, "ForceModule");
    transfer.Transfer(m.externalForces, "ExternalForcesModule");
    transfer.Transfer(m.clampVelocity, "ClampVelocityModule");
    transfer.Transfer(m.noise, "NoiseModule");
    transfer.Transfer(m.sizeBySpeed, "SizeBySpeedModule");
    transfer.Transfer(m.rotationBySpeed, "RotationBySpeedModule");
    transfer.Transfer(m.colorBySpeed, "ColorBySpeedModule");
    transfer.Transfer(m.collision, "CollisionModule");
    transfer.Transfer(m.trigger, "TriggerModule");
    transfer.Transfer(m.sub, "SubModule");
    transfer.Transfer(m.lights, "LightsModule");
    transfer.Transfer(m.trail, "TrailModule");
    transfer.Transfer(m.customData, "CustomDataModule");
    if constexpr (TransferFunction::IsReading())
    {
        m_State->supportsProcedural = CanUseProceduralMode();
        m_State->invalidateProcedural = true;
        if (m_MainSettings->scalingMode != scalingModeBefore)
            m_State->transformDirty = true;
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            if (transfer.IsVersionSmallerOrEqual(1) && m.initial.legacyInheritVelocity > 0.0f)
            {
                m.inheritVelocity.enabled = true;
                m.inheritVelocity.m_Curve.Reset(kMinMaxCurveConstant, m.initial.legacyInheritVelocity);
            }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
