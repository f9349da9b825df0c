// Noise: turbulence applied to positions, rotations and sizes. Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class NoiseModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "NoiseModule"; }
    explicit NoiseModule(MemLabelId label)
        : strength(label), strengthY(label), strengthZ(label), scrollSpeed(label), positionAmount(label), rotationAmount(label),
          sizeAmount(label), remap(label), remapY(label), remapZ(label)
    {
    }

    bool Reset()
    {
        enabled = false;
        bool ok = strength.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= strengthY.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= strengthZ.Reset(kMinMaxCurveConstant, 1.0f);
        separateAxes = false;
        frequency = 0.5f;
        damping = true;
        octaves = 1;
        octaveMultiplier = 0.5f;
        octaveScale = 2.0f;
        quality = 2;
        ok &= scrollSpeed.Reset(kMinMaxCurveConstant, 0.0f);
        remapEnabled = false;
        ok &= positionAmount.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= rotationAmount.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= sizeAmount.Reset(kMinMaxCurveConstant, 0.0f);
        // The remap curves start as the ramp from 0 to 1 until the module gives them its own shape.
        ok &= remap.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= remapY.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= remapZ.Reset(kMinMaxCurveCurve, 1.0f);
        return ok;
    }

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
    bool remapEnabled = false;
    MinMaxCurve positionAmount;
    MinMaxCurve rotationAmount;
    MinMaxCurve sizeAmount;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
};
