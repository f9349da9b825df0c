// Lights: a share of the particles carries a copy of a light. Record and defaults.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class LightsModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "LightsModule"; }
    explicit LightsModule(MemLabelId label) : rangeCurve(label), intensityCurve(label), lights(label), freeLights(label) {}

    bool Reset()
    {
        enabled = false;
        ratio = 0.0f;
        light = 0;
        randomDistribution = true;
        color = true;
        range = true;
        intensity = true;
        bool ok = rangeCurve.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= intensityCurve.Reset(kMinMaxCurveConstant, 1.0f);
        maxLights = 20;
        return ok;
    }

    float ratio = 0.0f;
    ParticleObjectReference light = 0;
    bool randomDistribution = true;
    bool color = true;
    bool range = true;
    bool intensity = true;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights = 20;
    // Seeded with 0 at construction.
    ParticleRandom random;
    // The lights made for particles, in use and kept for reuse, and the cache they share.
    dynamic_array<ParticleObjectReference> lights;
    dynamic_array<ParticleObjectReference> freeLights;
    void* sharedLightCache = nullptr;
};
