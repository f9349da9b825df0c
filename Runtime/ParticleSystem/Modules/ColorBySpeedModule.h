// Colour by speed: multiplies particle colours by a gradient of their speed mapped through a speed
// range, at render time into the renderer's colour output or for one particle record. Settings
// change on the main thread after the system's jobs synced; the updates only read them.
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFlags.h"

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    static constexpr uint32_t kSeedOffset = 0x40EB95E4u;

    explicit ColorBySpeedModule(MemLabelId label) : gradient(label) {}

    bool Reset()
    {
        enabled = false;
        range = Vector2f(0.0f, 1.0f);
        return gradient.Reset(kMinMaxGradientGradient);
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", kMetaVectorValue);
        ClampSpeedRange(range);
    }

    void UpdateColors(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    ColorRGBA32 UpdateSingleParticleColor(const ScriptParticle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};

class ColorBySpeedModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 11;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
