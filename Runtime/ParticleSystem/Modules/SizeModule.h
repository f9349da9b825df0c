// Size over lifetime: scales particles by curves of their normalized age, from their start size,
// in the core's size pass. Settings change on the main thread after the system's jobs synced; the
// size pass (possibly on a job thread) only reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

class SizeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeModule"; }
    static constexpr uint32_t kSeedOffset = 0x8D2C8431u;

    explicit SizeModule(MemLabelId label) : curve(label), y(label), z(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = curve.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= y.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= z.Reset(kMinMaxCurveCurve, 1.0f);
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
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    // The curve of axis 0, 1 or 2.
    const MinMaxCurve& AxisCurve(int axis) const { return !separateAxes || axis == 0 ? curve : (axis == 1 ? y : z); }

    // size = start size × max(0, factor) for the particles [first, end) (x only without 3D size).
    void UpdateSize(ParticleSystemParticles& particles, size_t first, size_t end) const;

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;
};

// The scalar and min-scalar rows of three curves (rows 1-6 of both size modules), with their set
// rule: store, then rebuild the curve's polynomial form (a NaN stores 0).
MinMaxCurve* ParticleCurveRowCurve(MinMaxCurve& c0, MinMaxCurve& c1, MinMaxCurve& c2, int32_t index, bool& scalarRow);

class SizeModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 7;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
