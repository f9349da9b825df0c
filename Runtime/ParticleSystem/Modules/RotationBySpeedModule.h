// Rotation by speed: adds angular speed to particles by curves of their speed mapped through a
// speed range, late in the step so that it reads the velocities the earlier modules produced.
// Settings change on the main thread after the system's jobs synced; the update only reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFlags.h"

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    static constexpr uint32_t kSeedOffset = 0xDEC4AEA1u;

    explicit RotationBySpeedModule(MemLabelId label) : x(label), y(label), curve(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= curve.Reset(kMinMaxCurveConstant, RotationModule::kDefaultAngularSpeed);
        range = Vector2f(0.0f, 1.0f);
        separateAxes = false;
        return ok;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferNamedBool(transfer, separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range", kMetaVectorValue);
        ClampSpeedRange(range);
    }

    void Update(ParticleSystemParticles& particles, size_t from, size_t to, float threshold) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);
    bool separateAxes = false;
};

class RotationBySpeedModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 9;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
