// Velocity over lifetime: extra velocity and a speed multiplier by curves of normalized age.
// Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class VelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "VelocityModule"; }
    explicit VelocityModule(MemLabelId label) : x(label), y(label), z(label), speedModifier(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= z.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= speedModifier.Reset(kMinMaxCurveConstant, 1.0f);
        inWorldSpace = false;
        return ok;
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve speedModifier;
    bool inWorldSpace = false;
};
