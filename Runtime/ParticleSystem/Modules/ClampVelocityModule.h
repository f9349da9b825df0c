// Limit velocity over lifetime: once per step, after every other module added its velocity, the
// particles' total speed (or each component, in the system's or the world's axes) is pulled
// toward a limit by curves of normalized age (the excess shrinks by the dampen fraction per
// 1/30 s), and drag slows them by the step times a coefficient (optionally times the cross-section
// and the squared speed). Only the velocity arrays are written. Settings change on the main thread
// after the system's jobs synced; Update runs in the system's job and only reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    static constexpr uint32_t kLimitSeedOffset = 0x13371337u;
    static constexpr uint32_t kDragSeedOffset = 0xA6790296u;

    // Every curve starts as the constant 1.
    explicit ClampVelocityModule(MemLabelId label) : x(label), y(label), z(label), magnitude(label), drag(label) {}

    bool Reset()
    {
        enabled = false;
        // The limits keep what they hold (constant 1 in a new module).
        const bool ok = drag.Reset(kMinMaxCurveConstant, 0.0f);
        separateAxis = false;
        inWorldSpace = false;
        multiplyDragByParticleSize = true;
        multiplyDragByParticleVelocity = true;
        dampen = 0.0f;
        return ok;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurveNonNegative(transfer, x, "x");
        TransferMinMaxCurveNonNegative(transfer, y, "y");
        TransferMinMaxCurveNonNegative(transfer, z, "z");
        TransferMinMaxCurveNonNegative(transfer, magnitude, "magnitude");
        TransferNamedBool(transfer, separateAxis, "separateAxis");
        TransferNamedBool(transfer, inWorldSpace, "inWorldSpace");
        TransferNamedBool(transfer, multiplyDragByParticleSize, "multiplyDragByParticleSize");
        TransferNamedBool(transfer, multiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        TransferFloatUnit(transfer, dampen, "dampen");
        TransferMinMaxCurveRange(transfer, drag, "drag");
    }

    // The limit pass (with dampen above 0) and then the drag pass (with a drag scalar other than
    // 0) over particles [from, to); dt per lane of each group of four.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
        size_t to, const float dt[4]) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    MinMaxCurve drag;
    bool separateAxis = false;
    bool inWorldSpace = false;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    float dampen = 0.0f;
};

class ClampVelocityModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 12;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
