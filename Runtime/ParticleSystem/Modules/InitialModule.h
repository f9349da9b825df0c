// The main module: the start values of new particles (lifetime, speed, colour, size, rotation),
// the particle limit and gravity. Record and defaults; its behaviour comes with the modules.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class InitialModule : public ParticleSystemModule
{
public:
    static constexpr int32_t kDefaultMaxNumParticles = 1000;

    explicit InitialModule(MemLabelId label)
        : startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label), startSizeZ(label),
          startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label)
    {
    }

    // The defaults of a new system; false when a parameter could not allocate.
    bool Reset()
    {
        enabled = true;
        bool ok = startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
        ok &= startSpeed.Reset(kMinMaxCurveConstant, 5.0f);
        ok &= startColor.Reset(kMinMaxGradientColor);
        ok &= startSize.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= startSizeY.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= startSizeZ.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= startRotationX.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= startRotationY.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= startRotation.Reset(kMinMaxCurveConstant, 0.0f);
        randomizeRotationDirection = 0.0f;
        maxNumParticles = kDefaultMaxNumParticles;
        size3D = false;
        rotation3D = false;
        ok &= gravityModifier.Reset(kMinMaxCurveConstant, 0.0f);
        return ok;
    }

    // The particle limit; a negative stored value counts as 0.
    int32_t GetMaxNumParticles() const { return maxNumParticles < 0 ? 0 : maxNumParticles; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = kDefaultMaxNumParticles;
    bool size3D = false;
    bool rotation3D = false;
};
