// Size by speed: scales particles by curves of their speed within a range. Record and defaults.
#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    explicit SizeBySpeedModule(MemLabelId label) : curve(label), y(label), z(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = curve.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= y.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= z.Reset(kMinMaxCurveCurve, 1.0f);
        range = Vector2f(0.0f, 1.0f);
        separateAxes = false;
        return ok;
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range = Vector2f(0.0f, 1.0f);
    bool separateAxes = false;
};
