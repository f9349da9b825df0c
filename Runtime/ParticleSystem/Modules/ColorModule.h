// Colour over lifetime: multiplies particle colours by a gradient of their normalized age, at
// render time into the renderer's colour output (the stored colours stay as they are), or for one
// particle record (lights and trails). Settings change on the main thread after the system's jobs
// synced; the updates only read them.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ScriptParticle;

// p × g / 255 rounded exactly per 8-bit channel (the bulk path's product).
inline uint8_t MultiplyColorChannelExact(uint32_t p, uint32_t g)
{
    const uint32_t u = p * g + 128u;
    return static_cast<uint8_t>((u + (u >> 8)) >> 8);
}
// (p × (g + 1)) >> 8 per channel (the one-particle path's product).
inline uint8_t MultiplyColorChannelFast(uint32_t p, uint32_t g)
{
    return static_cast<uint8_t>((p * (g + 1u)) >> 8);
}
inline ColorRGBA32 MultiplyColor32Exact(ColorRGBA32 p, ColorRGBA32 g)
{
    return ColorRGBA32(MultiplyColorChannelExact(p.r, g.r), MultiplyColorChannelExact(p.g, g.g), MultiplyColorChannelExact(p.b, g.b),
        MultiplyColorChannelExact(p.a, g.a));
}
inline ColorRGBA32 MultiplyColor32Fast(ColorRGBA32 p, ColorRGBA32 g)
{
    return ColorRGBA32(MultiplyColorChannelFast(p.r, g.r), MultiplyColorChannelFast(p.g, g.g), MultiplyColorChannelFast(p.b, g.b),
        MultiplyColorChannelFast(p.a, g.a));
}

// The colour of one prepared gradient at time t: blended between the two entries around t, or
// (stepping) the first entry after t.
ColorRGBA32 LookupOptimizedGradientBlend(const OptimizedGradient& table, float t);
ColorRGBA32 LookupOptimizedGradientFixed(const OptimizedGradient& table, float t);

class ColorModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorModule"; }
    static constexpr uint32_t kSeedOffset = 0x591BC05Cu;

    explicit ColorModule(MemLabelId label) : gradient(label) {}

    bool Reset()
    {
        enabled = false;
        return gradient.Reset(kMinMaxGradientGradient);
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    // colours[i] × the gradient at particle i's normalized age, for every particle.
    void UpdateColors(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    // colour × the module's colour for the particle (in place); returns the module's colour.
    ColorRGBA32 UpdateSingleParticleColor(const ScriptParticle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
};

class ColorModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 9;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

// The colour rows both colour modules share: 1-4 the min colour's, 5-8 the max colour's channels.
float* ParticleGradientColorComponent(MinMaxGradient& gradient, int32_t index);
