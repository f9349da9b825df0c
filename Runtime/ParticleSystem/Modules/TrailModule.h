// Trails: each particle (mode 0) or a ribbon through the particles (mode 1) leaves a trail.
// Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class TrailModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TrailModule"; }
    static constexpr int32_t kModePerParticle = 0;
    static constexpr int32_t kModeRibbon = 1;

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
        return ok;
    }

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
};
