// Noise: turbulence from a curl noise field sampled at each particle's position, added to the
// animated velocity, to the rotation and (through the stored noise value) to the size. Settings
// change on the main thread after the system's jobs synced; the noise jobs and the size pass only
// read them. The scroll offset is written by the system's own update, before its noise jobs run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;
class ParticleSystemMainSettings;
class ParticleSystemParticles;

class NoiseModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "NoiseModule"; }
    static constexpr float kMinFrequency = 0.0001f;
    static constexpr float kMaxFrequency = 100000.0f;
    static constexpr uint32_t kSizeSeedOffset = 0x38683AAFu;
    static constexpr uint32_t kStrengthSeedOffset = 0x3EDCBA94u;
    static constexpr uint32_t kPositionSeedOffset = 0xB77CE39Au;
    static constexpr uint32_t kRotationSeedOffset = 0xA92BEDCBu;
    // Particles per noise job.
    static constexpr size_t kBatchSize = 500;

    explicit NoiseModule(MemLabelId label)
        : strength(label), strengthY(label), strengthZ(label), scrollSpeed(label), remap(label), remapY(label), remapZ(label),
          positionAmount(label), rotationAmount(label), sizeAmount(label)
    {
    }

    bool Reset();
    void AfterLoad(ParticleSystem&, const ParticleSystemMainSettings&) { scrollOffset = 0.0f; }
    void ResetSeed(const ParticleSystemMainSettings&) { scrollOffset = 0.0f; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurveBounded(transfer, strength, "strength");
        TransferMinMaxCurveBounded(transfer, strengthY, "strengthY");
        TransferMinMaxCurveBounded(transfer, strengthZ, "strengthZ");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        frequency = ClampParticleValue(frequency, kMinFrequency, kMaxFrequency);
        transfer.Transfer(damping, "damping");
        transfer.Align();
        TransferIntOneToFour(transfer, octaves, "octaves");
        TransferFloatUnit(transfer, octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        octaveScale = ClampParticleValue(octaveScale, 1.0f, 4.0f);
        TransferIntZeroToTwo(transfer, quality, "quality");
        TransferMinMaxCurveBounded(transfer, scrollSpeed, "scrollSpeed");
        TransferMinMaxCurveBounded(transfer, remap, "remap");
        TransferMinMaxCurveBounded(transfer, remapY, "remapY");
        TransferMinMaxCurveBounded(transfer, remapZ, "remapZ");
        transfer.Transfer(remapEnabled, "remapEnabled");
        transfer.Align();
        TransferMinMaxCurve(transfer, positionAmount, "positionAmount");
        TransferMinMaxCurve(transfer, rotationAmount, "rotationAmount");
        TransferMinMaxCurve(transfer, sizeAmount, "sizeAmount");
    }

    // One step of the particles [from, to): advances the scroll when perStep (once per simulation
    // step), then moves and turns the particles and fills the noise channels, in jobs of at most
    // 500 particles that have all finished when it returns. `deltaTime` holds each lane's step.
    void Update(ParticleSystemParticles& particles, const ParticleSystemMainSettings& settings, size_t from, size_t to,
        const float deltaTime[4], bool perStep, float playbackTime) const;
    // The module's part of the size pass; false when it wrote nothing (size amount 0 or no noise
    // value channel).
    bool UpdateSize(ParticleSystemParticles& particles, size_t from, size_t to, bool sizeWritten) const;

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes = false;
    float frequency = 0.5f;
    bool damping = true;
    int32_t octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int32_t quality = 2;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled = false;
    MinMaxCurve positionAmount;
    MinMaxCurve rotationAmount;
    MinMaxCurve sizeAmount;
    // How far the field has scrolled (not stored); written only by the owning system's update.
    mutable float scrollOffset = 0.0f;
};

class NoiseModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 25;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
