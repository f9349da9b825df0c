// Rotation by speed: angular speed of particles by curves of their speed within a range. Record
// and defaults.
#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    explicit RotationBySpeedModule(MemLabelId label) : x(label), y(label), curve(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= curve.Reset(kMinMaxCurveConstant, RotationModule::kDefaultAngularSpeed);
        range = Vector2f(0.0f, 1.0f);
        separateAxes = false;
        return ok;
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);
    bool separateAxes = false;
};
