// Rotation over lifetime: angular speed of particles by curves of their normalized age. Record
// and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class RotationModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationModule"; }
    static constexpr float kDefaultAngularSpeed = 0.7853982f; // a quarter of pi per second

    explicit RotationModule(MemLabelId label) : x(label), y(label), curve(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= curve.Reset(kMinMaxCurveConstant, kDefaultAngularSpeed);
        separateAxes = false;
        return ok;
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
};
