// Custom data: two streams of four values per particle (vectors or a colour) for shaders.
// Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class CustomDataModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CustomDataModule"; }
    static constexpr int kStreamCount = 2;
    static constexpr int kComponentCount = 4;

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
            modes[stream] = 0;
            vectorComponentCounts[stream] = kComponentCount;
            ok &= colors[stream].Reset(kMinMaxGradientColor);
            for (MinMaxCurve& component : vectors[stream])
                ok &= component.Reset(kMinMaxCurveConstant, 0.0f);
        }
        return ok;
    }

    // "mode%d", "vectorComponentCount%d", "vector%d_%d" and "color%d" of the two streams.
    int32_t modes[kStreamCount] = {0, 0};
    int32_t vectorComponentCounts[kStreamCount] = {kComponentCount, kComponentCount};
    MinMaxCurve vectors[kStreamCount][kComponentCount];
    MinMaxGradient colors[kStreamCount];
};
