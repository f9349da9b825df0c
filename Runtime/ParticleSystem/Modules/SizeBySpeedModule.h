// Size by speed: scales particles by curves of their speed mapped through a speed range, in the
// core's size pass after the size over lifetime. Settings change on the main thread after the
// system's jobs synced; the size pass only reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFlags.h"

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    static constexpr uint32_t kSeedOffset = 0xF3857F6Fu;

    explicit SizeBySpeedModule(MemLabelId label) : curve(label), y(label), z(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = curve.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= y.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= z.Reset(kMinMaxCurveCurve, 1.0f);
        range = Vector2f(0.0f, 1.0f);
        separateAxes = false;
        return ok;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        transfer.Transfer(range, "range", kMetaVectorValue);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        ClampSpeedRange(range);
    }

    const MinMaxCurve& AxisCurve(int axis) const { return !separateAxes || axis == 0 ? curve : (axis == 1 ? y : z); }

    // size = (sizeWritten ? size : start size) × max(0, factor) for the particles [first, end).
    void UpdateSize(ParticleSystemParticles& particles, size_t first, size_t end, bool sizeWritten) const;

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range = Vector2f(0.0f, 1.0f);
    bool separateAxes = false;
};

class SizeBySpeedModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 9;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
