// The base of the particle modules: an `enabled` flag first after the dispatch table, the names of
// the operations through which the particle core drives a module, and the validated field
// transfers every module uses: each transfers one named field in any transfer kind and then
// applies the field's rule to the value in memory (the write and remap kinds therefore store the
// value as it was before the rule). Each module is a record in its system's module block,
// constructed with the system's memory label; main thread, read by the system's jobs.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

class TypeTreeCheckedReadTransfer;

// What animation bindings and scripts see of a module's properties.
class IParticleSystemProperties
{
public:
    virtual ~IParticleSystemProperties() {}
};

// The entry points of a module, one name per kind, in the order the core's step meets them.
enum ParticleModuleOperation : int
{
    kParticleModuleReset,
    kParticleModuleAfterLoad,
    kParticleModuleResetSeed,
    kParticleModuleCheckConsistency,
    kParticleModuleCleanup,
    kParticleModuleTransfer,
    kParticleModulePrepareUpdate,
    kParticleModuleStart,
    kParticleModuleUpdate,
    kParticleModulePostUpdate,
    kParticleModuleUpdateSize,
    kParticleModuleUpdateProcedural,
    kParticleModuleCalculateProceduralBounds,
    kParticleModuleEndUpdate,
    kParticleModuleUpdateColors,
    kParticleModuleUpdateUVs,
    kParticleModulePrepareRender,
    kParticleModuleOperationCount
};

inline const char* GetParticleModuleOperationName(int operation)
{
    static const char* const kNames[kParticleModuleOperationCount] = {"Reset", "AfterLoad", "ResetSeed", "CheckConsistency", "Cleanup",
        "Transfer", "PrepareUpdate", "Start", "Update", "PostUpdate", "UpdateSize", "UpdateProcedural", "CalculateProceduralBounds",
        "EndUpdate", "UpdateColors", "UpdateUVs", "PrepareRender"};
    return operation >= 0 && operation < kParticleModuleOperationCount ? kNames[operation] : "";
}

// ---- the shared clamp rule -----------------------------------------------------------------------
// Stored and animated values are outside data: NaN takes the rule's lower bound, ±∞ the nearest
// bound where the rule has one, and everything else is clamped. Every module's rules go through
// these two so that no NaN survives a rule.
inline float ClampParticleValue(float value, float low, float high)
{
    if (!(value >= low)) // below, or NaN
        return low;
    return value > high ? high : value;
}

// A float truncated toward zero, then clamped into [low, high] (NaN gives low); for integer
// settings written through float bindings.
inline int32_t ParticleFloatToClampedInt(float value, int32_t low, int32_t high)
{
    if (!(value >= static_cast<float>(low)))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    const int32_t truncated = static_cast<int32_t>(value);
    return truncated < low ? low : (truncated > high ? high : truncated);
}

inline int32_t ClampParticleInt(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// ---- the rules of the curve fields ---------------------------------------------------------------
constexpr float kParticleCurveBound = 100000.0f;

// The polynomial form follows every change of a scalar, the mode or a curve.
inline void RebuildMinMaxCurve(MinMaxCurve& curve)
{
    curve.SetOptimized(curve.BuildCurves());
}
inline void ValidateMinMaxCurveNonNegative(MinMaxCurve& curve)
{
    curve.scalar = ClampParticleValue(curve.scalar, 0.0f, INFINITY);
    RebuildMinMaxCurve(curve);
    curve.minScalar = ClampParticleValue(curve.minScalar, 0.0f, INFINITY);
}
inline void ValidateMinMaxCurveBounded(MinMaxCurve& curve)
{
    curve.scalar = ClampParticleValue(curve.scalar, -kParticleCurveBound, kParticleCurveBound);
    RebuildMinMaxCurve(curve);
    curve.minScalar = ClampParticleValue(curve.minScalar, -kParticleCurveBound, kParticleCurveBound);
}
inline void ValidateMinMaxCurveRange(MinMaxCurve& curve)
{
    curve.scalar = ClampParticleValue(curve.scalar, 0.0f, kParticleCurveBound);
    RebuildMinMaxCurve(curve);
    curve.minScalar = ClampParticleValue(curve.minScalar, 0.0f, kParticleCurveBound);
}
// A curve whose scalars are kept at `minimum` or more (the start lifetime).
inline void ValidateMinMaxCurveMinimum(MinMaxCurve& curve, float minimum)
{
    curve.scalar = ClampParticleValue(curve.scalar, minimum, INFINITY);
    RebuildMinMaxCurve(curve);
    curve.minScalar = ClampParticleValue(curve.minScalar, minimum, INFINITY);
}
// Both scalars kept in [0, 1] (a share of something, such as a lifetime).
inline void ValidateMinMaxCurveUnit(MinMaxCurve& curve)
{
    curve.scalar = ClampParticleValue(curve.scalar, 0.0f, 1.0f);
    RebuildMinMaxCurve(curve);
    curve.minScalar = ClampParticleValue(curve.minScalar, 0.0f, 1.0f);
}
// A scalar without a range still must not be NaN: it would poison every particle it reaches.
inline void ValidateMinMaxCurveFinite(MinMaxCurve& curve)
{
    if (std::isnan(curve.scalar))
        curve.scalar = 0.0f;
    if (std::isnan(curve.minScalar))
        curve.minScalar = 0.0f;
    RebuildMinMaxCurve(curve);
}

// ---- the validated field transfers (any transfer kind) -------------------------------------------
template<class TransferFunction>
void TransferMinMaxCurveNonNegative(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    transfer.Transfer(curve, name);
    ValidateMinMaxCurveNonNegative(curve);
}
template<class TransferFunction>
void TransferMinMaxCurve(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    transfer.Transfer(curve, name);
    ValidateMinMaxCurveFinite(curve);
}
template<class TransferFunction>
void TransferMinMaxCurveBounded(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    transfer.Transfer(curve, name);
    ValidateMinMaxCurveBounded(curve);
}
template<class TransferFunction>
void TransferMinMaxCurveRange(TransferFunction& transfer, MinMaxCurve& curve, const char* name)
{
    transfer.Transfer(curve, name);
    ValidateMinMaxCurveRange(curve);
}
template<class TransferFunction>
void TransferFloatNonNegative(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    value = ClampParticleValue(value, 0.0f, INFINITY);
}
template<class TransferFunction>
void TransferFloatMinimum(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    value = ClampParticleValue(value, 0.0001f, INFINITY);
}
template<class TransferFunction>
void TransferFloatUnit(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    value = ClampParticleValue(value, 0.0f, 1.0f);
}
template<class TransferFunction>
void TransferFloatRange(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    value = ClampParticleValue(value, 0.0001f, kParticleCurveBound);
}
template<class TransferFunction>
void TransferFloatAtLeastOne(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    value = ClampParticleValue(value, 1.0f, INFINITY);
}
template<class TransferFunction>
void TransferIntNonNegative(TransferFunction& transfer, int32_t& value, const char* name)
{
    transfer.Transfer(value, name);
    value = value < 0 ? 0 : value;
}
template<class TransferFunction>
void TransferIntZeroToTwo(TransferFunction& transfer, int32_t& value, const char* name)
{
    transfer.Transfer(value, name);
    value = ClampParticleInt(value, 0, 2);
}
template<class TransferFunction>
void TransferIntOneToFour(TransferFunction& transfer, int32_t& value, const char* name)
{
    transfer.Transfer(value, name);
    value = ClampParticleInt(value, 1, 4);
}
template<class TransferFunction>
void TransferIntAtLeastOne(TransferFunction& transfer, int32_t& value, const char* name)
{
    transfer.Transfer(value, name);
    value = value < 1 ? 1 : value;
}
// A bool read by name in the checked reader; the other kinds transfer it as they would any bool.
template<class TransferFunction>
void TransferNamedBool(TransferFunction& transfer, bool& value, const char* name)
{
    transfer.Transfer(value, name);
}

class ParticleSystemModule : public IParticleSystemProperties
{
public:
    explicit ParticleSystemModule(bool isEnabled = false) : enabled(isEnabled) {}
    ~ParticleSystemModule() override {}
    ParticleSystemModule(const ParticleSystemModule&) = delete;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = delete;

    bool GetEnabled() const { return enabled; }

    // The stored form every module begins with; a module whose own fields are not stored yet
    // stores only this.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
    // "enabled" as one byte, then the stream is aligned to 4 (the writer pads with zeros); data
    // without the field keeps the value the module had.
    template<class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
    void SetEnabled(bool on) { enabled = on; }

    bool enabled;
};

// An object reference held by a module, as an instance id (0 = none).
using ParticleObjectReference = int32_t;
