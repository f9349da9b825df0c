// Custom data: two streams of four values per particle (vectors of curves or a colour) for the
// renderer's vertex streams. Update writes them for particles [from, to) in the system's job:
// every live particle each step and each new one right after its start values. The streams hold
// the floats' bits (the renderer copies them as words).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

class CustomDataModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CustomDataModule"; }
    static constexpr int kStreamCount = 2;
    static constexpr int kComponentCount = 4;
    static constexpr int32_t kModeDisabled = 0;
    static constexpr int32_t kModeVector = 1;
    static constexpr int32_t kModeColor = 2;
    // Component c of stream s draws with offset + 1 + 4s + c, the colour of stream s with offset − s.
    static constexpr uint32_t kSeedOffset = 0x73A7F7BAu;

    explicit CustomDataModule(MemLabelId label)
        : vectors{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
              {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}},
          colors{MinMaxGradient(label), MinMaxGradient(label)}
    {
    }

    bool Reset()
    {
        enabled = false;
        bool ok = true;
        for (int stream = 0; stream < kStreamCount; ++stream)
        {
            modes[stream] = kModeDisabled;
            vectorComponentCounts[stream] = kComponentCount;
            ok &= colors[stream].Reset(kMinMaxGradientColor);
            for (MinMaxCurve& component : vectors[stream])
                ok &= component.Reset(kMinMaxCurveConstant, 0.0f);
        }
        return ok;
    }

    // Stream 0 then stream 1: "mode%d" (kept in [0, 2]), "vectorComponentCount%d" (kept in
    // [1, 4]), "color%d", "vector%d_0" … "vector%d_3" (optimized forms rebuilt).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The streams of particles [from, to): disabled streams are left as they are, vector streams
    // get their first vectorComponentCount components, colour streams all four channels as
    // floats (not clamped).
    void Update(ParticleSystemParticles& particles, size_t from, size_t to) const;

    // "mode%d", "vectorComponentCount%d", "vector%d_%d" and "color%d" of the two streams.
    int32_t modes[kStreamCount] = {0, 0};
    int32_t vectorComponentCounts[kStreamCount] = {kComponentCount, kComponentCount};
    MinMaxCurve vectors[kStreamCount][kComponentCount];
    MinMaxGradient colors[kStreamCount];
};

// The 33 rows: "CustomDataModule.enabled", the scalar and minScalar of the eight vector
// components, then the min and max colours of the two streams by channel.
class CustomDataModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 33;
    // Row names as the binding table hashes them ("CustomDataModule.vector0_0.scalar", ...).
    static const char* GetName(int32_t index);

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

template<class TransferFunction>
void CustomDataModule::Transfer(TransferFunction& transfer)
{
    // The names are formatted "mode%d", "vectorComponentCount%d", "color%d" and "vector%d_%d".
    static const char* const kModes[kStreamCount] = {"mode0", "mode1"};
    static const char* const kCounts[kStreamCount] = {"vectorComponentCount0", "vectorComponentCount1"};
    static const char* const kColors[kStreamCount] = {"color0", "color1"};
    static const char* const kVectors[kStreamCount][kComponentCount] = {
        {"vector0_0", "vector0_1", "vector0_2", "vector0_3"}, {"vector1_0", "vector1_1", "vector1_2", "vector1_3"}};
    TransferEnabled(transfer);
    for (int s = 0; s < kStreamCount; ++s)
    {
        TransferIntZeroToTwo(transfer, modes[s], kModes[s]);
        TransferIntOneToFour(transfer, vectorComponentCounts[s], kCounts[s]);
        transfer.Transfer(colors[s], kColors[s]);
        for (int c = 0; c < kComponentCount; ++c)
            TransferMinMaxCurve(transfer, vectors[s][c], kVectors[s][c]);
    }
}
