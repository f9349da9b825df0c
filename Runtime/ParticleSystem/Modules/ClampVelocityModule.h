// Limit velocity over lifetime: clamps particle speed per axis or by magnitude, with drag.
// Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ClampVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    explicit ClampVelocityModule(MemLabelId label) : x(label), y(label), z(label), magnitude(label), drag(label) {}

    bool Reset()
    {
        enabled = false;
        // The limits keep their constructed constant 1.
        const bool ok = drag.Reset(kMinMaxCurveConstant, 0.0f);
        separateAxis = false;
        inWorldSpace = false;
        multiplyDragByParticleSize = true;
        multiplyDragByParticleVelocity = true;
        dampen = 0.0f;
        return ok;
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    MinMaxCurve drag;
    bool separateAxis = false;
    bool inWorldSpace = false;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    float dampen = 0.0f;
};
