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
#include "Runtime/ParticleSystem/Modules/CollisionModuleTransfer.h"
#include "Runtime/ParticleSystem/Modules/EmissionModuleTransfer.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModuleTransfer.h"
#include "Runtime/ParticleSystem/Modules/SubModuleTransfer.h"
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
// One templated function per record serves reading, writing, type tree building and reference
// remapping, so the order of its calls is the stored layout, and a changed order changes the
// format. The component sets its version, lets the main settings put their fields into its own
// node, and then hands over the modules one by one. Old layouts are recognised only by the type
// tree checked read; the other transfers take the current branches. Values with a range rule are
// corrected right after they pass through, and what depends on several parts is settled at the
// end.
constexpr int kParticleSystemVersion = 5;

// Used with if constexpr around the version questions, so IsVersionSmallerOrEqual is compiled only
// for the checked read and the other transfer types need not offer it.
template<class TransferFunction>
constexpr bool kParticleTransferIsCheckedRead = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;

// Applies a setting's rule and remembers the first field a stored value had to be changed for.
struct ParticleMainSettingsRules
{
    const char* clamped = nullptr;
    void Float(float& value, float low, float high, const char* name)
    {
        const float ruled = ClampParticleValue(value, low, high);
        // Written as a negated equality because NaN compares unequal to everything: a stored NaN
        // is therefore noted, as is a 150 that a limit of 100 brings down.
        Note(!(ruled == value), name);
        value = ruled;
    }
    void Int(int32_t& value, int32_t low, int32_t high, const char* name)
    {
        const int32_t ruled = ClampParticleInt(value, low, high);
        Note(ruled != value, name);
        value = ruled;
    }
    void CurveNonNegative(MinMaxCurve& curve, const char* name)
    {
        Note(!(curve.scalar >= 0.0f) || !(curve.minScalar >= 0.0f), name);
        ValidateMinMaxCurveNonNegative(curve);
    }
    void Note(bool changed, const char* name)
    {
        if (changed && clamped == nullptr)
            clamped = name;
    }
};
} // namespace

// ---- main settings ------------------------------------------------------------------------------

template<class TransferFunction>
void ParticleSystemMainSettings::Transfer(TransferFunction& transfer)
{
    ParticleMainSettingsRules rules;
    transfer.Transfer(lengthInSec, "lengthInSec");
    // The lower limit keeps the cycle length above zero, since the update divides by it and wraps
    // time with it; a stored 0 becomes 0.0001.
    rules.Float(lengthInSec, 0.0001f, 100000.0f, "lengthInSec");
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    rules.Float(simulationSpeed, 0.0f, 100.0f, "simulationSpeed");
    transfer.Transfer(stopAction, "stopAction");
    rules.Int(stopAction, 0, 3, "stopAction");
    TransferNamedBool(transfer, looping, "looping");
    TransferNamedBool(transfer, prewarm, "prewarm");
    TransferNamedBool(transfer, playOnAwake, "playOnAwake");
    TransferNamedBool(transfer, useUnscaledTime, "useUnscaledTime");
    TransferNamedBool(transfer, autoRandomSeed, "autoRandomSeed");
    TransferNamedBool(transfer, useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();
    bool oldDelay = false;
    if constexpr (kParticleTransferIsCheckedRead<TransferFunction>)
        oldDelay = transfer.IsVersionSmallerOrEqual(1);
    if (oldDelay)
    {
        // The oldest data stored the delay as one number.
        float delay = 0.0f;
        transfer.Transfer(delay, "startDelay");
        // A NaN is replaced by 0 here because this branch skips the curve rule that the current
        // layout goes through.
        startDelay.Reset(kMinMaxCurveConstant, std::isnan(delay) ? 0.0f : delay);
    }
    else
    {
        transfer.Transfer(startDelay, "startDelay");
        rules.CurveNonNegative(startDelay, "startDelay");
    }
    transfer.Align();
    bool oldSpace = false;
    if constexpr (kParticleTransferIsCheckedRead<TransferFunction>)
        oldSpace = transfer.IsVersionSmallerOrEqual(4);
    if (oldSpace)
    {
        // Older data stored whether particles move with the transform: true is local space.
        bool withTransform = moveWithTransform == 0;
        transfer.Transfer(withTransform, "moveWithTransform");
        // Old data can only yield 0 or 1, so this branch needs no range rule and never selects the
        // custom space 2.
        moveWithTransform = withTransform ? 0 : 1;
    }
    else
    {
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        rules.Int(moveWithTransform, 0, 2, "moveWithTransform");
    }
    transfer.Align();
    // The setting keeps a bare instance id, but it travels as a PPtr so that the transfer treats
    // it as an object reference; the id is copied back because a read or a remap can change it.
    PPtr<Transform> custom(moveWithCustomTransform);
    transfer.Transfer(custom, "moveWithCustomTransform");
    moveWithCustomTransform = custom.GetInstanceID();
    bool oldScaling = false;
    bool oldSeed = false;
    if constexpr (kParticleTransferIsCheckedRead<TransferFunction>)
    {
        oldScaling = transfer.IsVersionSmallerOrEqual(1);
        oldSeed = transfer.IsVersionSmallerOrEqual(3);
    }
    // Data of component version 1 or older does not get a scaling mode read; it is given 2, shape
    // scaling, whatever the object held before.
    if (oldScaling)
        scalingMode = 2;
    else
    {
        transfer.Transfer(scalingMode, "scalingMode");
        rules.Int(scalingMode, 0, 2, "scalingMode");
    }
    // Stored as a signed number, with the casts keeping the bits: 0xFFFFFFFF travels as -1 and
    // comes back unchanged. For version 3 or older the seed then decides autoRandomSeed, replacing
    // the flag transferred earlier: 0 turns it on, 1234 turns it off.
    int32_t seed = oldSeed ? 0 : static_cast<int32_t>(randomSeed);
    transfer.Transfer(seed, "randomSeed");
    randomSeed = static_cast<uint32_t>(seed);
    // Before the flag was stored, a seed of 0 meant a new seed for each play.
    if (oldSeed)
        autoRandomSeed = seed == 0;
    // The rules above also run while writing, but only a read warns, and once per object: the flag
    // stays set, so later reads clamp silently. Only the first offending field is named.
    if constexpr (TransferFunction::IsReading())
        if (rules.clamped != nullptr && !loggedOutOfRange)
        {
            loggedOutOfRange = true;
            WarningStringObject(Format("A stored particle system's \"%s\" was out of range and has been clamped.", rules.clamped), ownerInstanceID);
        }
}

// ---- modules with stored fields -----------------------------------------------------------------

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // This module is a node of its own with its own version, so the gravity test below is about
    // this 3, not about the component's 5.
    transfer.SetVersion(3);
    // The core runs the main module whatever the stored flag says.
    enabled = true;
    // With the flag preset, a write stores true. A read may still change it, without effect on the
    // step, since UpdateModules calls this module without asking.
    TransferEnabled(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    ValidateMinMaxCurveMinimum(startLifetime, kMinimumStartLifetime);
    TransferMinMaxCurveBounded(transfer, startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    TransferMinMaxCurveRange(transfer, startSize, "startSize");
    TransferMinMaxCurveRange(transfer, startSizeY, "startSizeY");
    TransferMinMaxCurveRange(transfer, startSizeZ, "startSizeZ");
    TransferMinMaxCurve(transfer, startRotationX, "startRotationX");
    TransferMinMaxCurve(transfer, startRotationY, "startRotationY");
    TransferMinMaxCurve(transfer, startRotation, "startRotation");
    TransferFloatUnit(transfer, randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    ValidateMaxNumParticles(ownerInstanceID);
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    bool oldGravity = false;
    if constexpr (kParticleTransferIsCheckedRead<TransferFunction>)
        oldGravity = transfer.IsVersionSmallerOrEqual(2);
    if (oldGravity)
    {
        // Older data stored the modifier as one number.
        float modifier = 0.0f;
        transfer.Transfer(modifier, "gravityModifier");
        gravityModifier.Reset(kMinMaxCurveConstant, modifier);
        ValidateMinMaxCurveBounded(gravityModifier);
    }
    else
        TransferMinMaxCurveBounded(transfer, gravityModifier, "gravityModifier");
    if constexpr (kParticleTransferIsCheckedRead<TransferFunction>)
    {
        // Cleared first, so that a value from an earlier read cannot linger when the data has no
        // such field. The component's transfer picks the number up afterwards and turns it into
        // the separate module.
        legacyInheritVelocity = 0.0f;
        transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
    }
}

// ---- the component ------------------------------------------------------------------------------

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(kParticleSystemVersion);
    const int32_t scalingModeBefore = m_MainSettings->scalingMode;
    m_MainSettings->SetOwner(GetInstanceID());
    // Called directly rather than through the transfer, so the fields land in the component's node
    // and the version tests inside refer to the component's version set above.
    m_MainSettings->Transfer(transfer);
    ParticleSystemModules& m = *m_Modules;
    m.initial.ownerInstanceID = GetInstanceID();
    m.emission.ownerInstanceID = GetInstanceID();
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
        // A number of 0.5 in such old data switches the inherit module on with a constant curve of
        // 0.5; 0 leaves the module as it was read. This has to follow the module's own transfer,
        // which could otherwise overwrite it.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            if (transfer.IsVersionSmallerOrEqual(1) && m.initial.legacyInheritVelocity > 0.0f)
            {
                m.inheritVelocity.enabled = true;
                m.inheritVelocity.m_Curve.Reset(kMinMaxCurveConstant, m.initial.legacyInheritVelocity);
            }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
