// Trails: each particle (mode 0) or a ribbon through the particles (mode 1) leaves a trail. The
// module holds the settings of both modes (the trail geometry reads them); in mode 0 PostUpdate
// records and expires each chosen particle's points in the particle storage's trail rings, on the
// trail clock m_TrailTime (the sum of the steps recorded, so looping the system expires nothing).
// PostUpdate runs in the system's job; settings change on the main thread after the job synced.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;

class TrailModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TrailModule"; }
    static constexpr int32_t kModePerParticle = 0;
    static constexpr int32_t kModeRibbon = 1;
    // A particle's ring never grows beyond this many points: at the cap it overwrites its oldest.
    static constexpr uint64_t kMaxTrailPointsPerParticle = 4096;
    // The per-particle random values of the point lifetime and of the choice of trail particles.
    static constexpr uint32_t kLifetimeSeedOffset = 0x34BBAB1Bu;
    static constexpr uint32_t kRatioSeedOffset = 0x8ABFF360u;

    explicit TrailModule(MemLabelId label) : lifetime(label), colorOverLifetime(label), widthOverTrail(label), colorOverTrail(label) {}

    bool Reset()
    {
        enabled = false;
        mode = kModePerParticle;
        ratio = 1.0f;
        bool ok = lifetime.Reset(kMinMaxCurveConstant, 1.0f);
        minVertexDistance = 0.2f;
        textureMode = 0;
        ribbonCount = 1;
        worldSpace = false;
        dieWithParticles = true;
        sizeAffectsWidth = true;
        sizeAffectsLifetime = false;
        inheritParticleColor = true;
        generateLightingData = false;
        splitSubEmitterRibbons = false;
        ok &= colorOverLifetime.Reset(kMinMaxGradientColor);
        ok &= widthOverTrail.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= colorOverTrail.Reset(kMinMaxGradientColor);
        m_ResetTrails = false;
        m_TrailTime.store(0.0f);
        return ok;
    }

    // The stored form with each field's rule; a change of "mode" or "worldSpace" (its rule's
    // included) marks the recorded points for discarding, since they belong to the other space.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Expires and records the points of particles [first, count) (mode 0, module enabled), after
    // the step's integration; dt is the step (its first lane). ownerInstanceID names the system
    // in the one warning it gives when a ring reaches its cap.
    void PostUpdate(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
        size_t first, const float dt[4], int32_t ownerInstanceID);
    // The trail clock the geometry reads.
    float GetTrailTime() const { return m_TrailTime.load(std::memory_order_seq_cst); }

    int32_t mode = kModePerParticle;
    float ratio = 1.0f;
    MinMaxCurve lifetime;
    float minVertexDistance = 0.2f;
    int32_t textureMode = 0;
    int32_t ribbonCount = 1;
    bool worldSpace = false;
    bool dieWithParticles = true;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    bool generateLightingData = false;
    bool splitSubEmitterRibbons = false;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    // Not stored: the recorded points are to be discarded before the next recording.
    bool m_ResetTrails = false;
    // Not stored: the trail clock.
    std::atomic<float> m_TrailTime{0.0f};
    // Whether the cap's warning was given for this system.
    bool m_ReportedPointCap = false;
};

// The 27 rows: "TrailModule.enabled", ".ratio", ".lifetime.scalar", ".lifetime.minScalar",
// ".minVertexDistance", the four bools, the colour-over-lifetime channels, ".widthOverTrail"
// scalars and the colour-over-trail channels.
class TrailModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 27;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

template<class TransferFunction>
void TrailModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    const int32_t modeBefore = mode;
    transfer.Transfer(mode, "mode");
    mode = ClampParticleInt(mode, kModePerParticle, kModeRibbon);
    if (mode != modeBefore)
        m_ResetTrails = true;
    TransferFloatUnit(transfer, ratio, "ratio");
    transfer.Transfer(lifetime, "lifetime");
    ValidateMinMaxCurveUnit(lifetime);
    TransferFloatNonNegative(transfer, minVertexDistance, "minVertexDistance");
    transfer.Transfer(textureMode, "textureMode");
    textureMode = ClampParticleInt(textureMode, 0, 3);
    TransferIntAtLeastOne(transfer, ribbonCount, "ribbonCount");
    const bool worldSpaceBefore = worldSpace;
    TransferNamedBool(transfer, worldSpace, "worldSpace");
    if (worldSpace != worldSpaceBefore)
        m_ResetTrails = true;
    TransferNamedBool(transfer, dieWithParticles, "dieWithParticles");
    TransferNamedBool(transfer, sizeAffectsWidth, "sizeAffectsWidth");
    TransferNamedBool(transfer, sizeAffectsLifetime, "sizeAffectsLifetime");
    TransferNamedBool(transfer, inheritParticleColor, "inheritParticleColor");
    TransferNamedBool(transfer, generateLightingData, "generateLightingData");
    TransferNamedBool(transfer, splitSubEmitterRibbons, "splitSubEmitterRibbons");
    transfer.Align();
    transfer.Transfer(colorOverLifetime, "colorOverLifetime");
    TransferMinMaxCurveNonNegative(transfer, widthOverTrail, "widthOverTrail");
    transfer.Transfer(colorOverTrail, "colorOverTrail");
}
