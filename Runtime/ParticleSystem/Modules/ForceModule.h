// Force over lifetime: an acceleration by curves of normalized age, optionally re-drawn every
// frame. Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class ForceModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ForceModule"; }
    explicit ForceModule(MemLabelId label) : x(label), y(label), z(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= z.Reset(kMinMaxCurveConstant, 0.0f);
        inWorldSpace = false;
        randomizePerFrame = false;
        return ok;
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    // Four lanes, each seeded with 0 at construction.
    ParticleRandom4 random;
};
