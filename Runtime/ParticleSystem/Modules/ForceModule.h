// Force over lifetime: an acceleration by curves of normalized age added to the particles'
// velocity each step (two-constant and two-curve modes draw one value per particle, or new ones
// every step from the module's own generator); on the closed-form path the force's first and
// second integrals since birth. Settings change on the main thread after the system's jobs
// synced; Update (which advances the generator) and the closed form run in the system's job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class Matrix4x4f;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;

class ForceModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ForceModule"; }
    static constexpr uint32_t kSeedOffset = 0x12460F3Bu;

    explicit ForceModule(MemLabelId label) : x(label), y(label), z(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= z.Reset(kMinMaxCurveConstant, 0.0f);
        inWorldSpace = false;
        randomizePerFrame = false;
        return ok;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        TransferNamedBool(transfer, inWorldSpace, "inWorldSpace");
        TransferNamedBool(transfer, randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    // The per-step generator from the system's seed (lane i from seed + 367 × i).
    void AfterLoad(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }
    void ResetSeed(const ParticleSystemMainSettings& settings);
    // velocity += dt × force for particles [from, to) (dt per lane of each group of four: equal
    // lanes in the step, each new particle's own remaining step at birth). The mode of x decides
    // how all three components are read.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
        size_t to, const float dt[4]);
    // Closed-form path: velocity += L × ∫force, position += L² × ∫∫force since birth (L the
    // lifetime), per-particle random values only. Particles with an inverse lifetime of 0 keep
    // their state (reported once per system).
    void UpdateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box (minimum corner, maximum corner) the force can move a particle over the largest
    // lifetime; a world-space module's box goes through the matrix (its translation ignored).
    void CalculateProceduralBounds(float box[6], const Matrix4x4f& matrix, float largestLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    // Four lanes, each seeded with 0 at construction; advanced only with randomizePerFrame.
    ParticleRandom4 random;
    mutable bool m_ReportedZeroInverseLifetime = false;
};

class ForceModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 8;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
