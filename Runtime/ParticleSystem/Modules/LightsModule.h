// Lights: a share of the particles carries a copy of a template light. PrepareUpdate (main
// thread, before the system's job) takes a counted reference to the template's record; Start
// decides once per new particle whether it carries a light; PostUpdate (in the job) builds one
// pooled light record per lit particle, placed at the particle and sized and tinted by it; the
// light gathering of a camera asks SubmitLights (main thread) for up to maxLights of them that
// pass the camera's tests. The pool never holds more lights than the step's lit particles plus
// those the lighting system still holds: spares left after a step are released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class ActiveLights;
class Light;
class ParticleSystemMainSettings;
class ParticleSystemModules;
class ParticleSystemParticles;
class SharedLightData;
struct LightCullingContext;
struct LightCullingParameters;
struct ParticleSystemState;

class LightsModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "LightsModule"; }
    static constexpr uint32_t kRangeSeedOffset = 0xAAA0982Au;
    static constexpr uint32_t kIntensitySeedOffset = 0x5B5B290Au;

    explicit LightsModule(MemLabelId label)
        : rangeCurve(label), intensityCurve(label), m_ActiveLights(label), m_FreeLights(label), m_Label(label)
    {
    }
    ~LightsModule() override { ReleaseAll(); }

    bool Reset()
    {
        enabled = false;
        ratio = 0.0f;
        randomDistribution = true;
        useParticleColor = true;
        sizeAffectsRange = true;
        alphaAffectsIntensity = true;
        bool ok = rangeCurve.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= intensityCurve.Reset(kMinMaxCurveConstant, 1.0f);
        maxLights = 20;
        m_RatioAccumulator = 0.0f;
        ReleaseAll();
        return ok;
    }

    // "ratio" kept in [0, 1], "light", the four flags as four bytes, the two curves (kept at 0 or
    // more) and "maxLights" (0 or more).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferFloatUnit(transfer, ratio, "ratio");
        TransferLightReference(transfer);
        TransferNamedBool(transfer, randomDistribution, "randomDistribution");
        TransferNamedBool(transfer, useParticleColor, "color");
        TransferNamedBool(transfer, sizeAffectsRange, "range");
        TransferNamedBool(transfer, alphaAffectsIntensity, "intensity");
        transfer.Align();
        TransferMinMaxCurveNonNegative(transfer, rangeCurve, "rangeCurve");
        TransferMinMaxCurveNonNegative(transfer, intensityCurve, "intensityCurve");
        TransferIntNonNegative(transfer, maxLights, "maxLights");
    }
    template<class TransferFunction>
    void TransferLightReference(TransferFunction& transfer)
    {
        PPtr<Light> reference(light);
        transfer.Transfer(reference, "light");
        light = reference.GetInstanceID();
    }

    // The generator from the system's seed, the even count from 0.
    void AfterLoad(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }
    void ResetSeed(const ParticleSystemMainSettings& settings);
    // Main-thread clean-up: the template and every pooled light released.
    void Cleanup() { ReleaseAll(); }

    // Main thread: a new reference to the template's record (none when "light" names no live
    // Light); a template of another light empties the pool.
    void PrepareUpdate();
    // The step's template: a new reference to `data` (null: none, and no lights are built); the
    // record of another light than the pool's empties the pool.
    void UseTemplate(SharedLightData* data, int32_t lightInstanceID);
    // The light flags of the new particles [first, count) (n of them decided by the even count).
    void Start(ParticleSystemParticles& particles, size_t first, size_t n);
    // Recycles the lights the lighting system let go, then builds one light per flagged particle.
    // rendersMeshes: the system's renderer draws meshes (a 3D size then scales the range by its
    // cube root, else by the square root of x × y).
    void PostUpdate(const ParticleSystemModules& modules, const ParticleSystemMainSettings& settings, const ParticleSystemState& state,
        ParticleSystemParticles& particles, bool rendersMeshes);
    // Answers the light gathering of a camera for lights of one type: appends up to maxLights
    // visible pooled lights to `out`, each with a reference of its own, and adds their number to
    // count. Main thread.
    void SubmitLights(const LightCullingParameters& params, const LightCullingContext& context, ActiveLights& out, int& count,
        int lightType) const;

    size_t GetActiveLightCount() const { return m_ActiveLights.size(); }
    size_t GetFreeLightCount() const { return m_FreeLights.size(); }
    const SharedLightData* GetActiveLight(size_t i) const { return m_ActiveLights[i]; }
    const SharedLightData* GetTemplateLightData() const { return m_TemplateLightData; }

    float ratio = 0.0f;
    ParticleObjectReference light = 0;
    bool randomDistribution = true;
    bool useParticleColor = true;
    bool sizeAffectsRange = true;
    bool alphaAffectsIntensity = true;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights = 20;
    // Seeded with 0 at construction.
    ParticleRandom random;
    float m_RatioAccumulator = 0.0f;

private:
    void ReleaseAll();
    void EmptyPool();

    dynamic_array<SharedLightData*> m_ActiveLights;
    dynamic_array<SharedLightData*> m_FreeLights;
    SharedLightData* m_TemplateLightData = nullptr;
    int32_t m_TemplateLightId = 0;
    MemLabelId m_Label;
};

// Rows 0 and 2–5 are bools: "LightsModule.enabled", ".ratio", ".randomDistribution",
// ".useParticleColor", ".sizeAffectsRange", ".alphaAffectsIntensity", then the curves' scalars.
class LightsModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 10;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

// The lighting system's callback for particle lights: every visible particle renderer of the
// camera whose system has its lights module on submits its lights.
void CollectParticleLights(const LightCullingParameters& params, const LightCullingContext& context, ActiveLights& out, int& count,
    int lightType, void* userData);
