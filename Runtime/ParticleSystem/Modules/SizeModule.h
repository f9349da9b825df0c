// Size over lifetime: scales particles by curves of their normalized age. Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeModule"; }
    explicit SizeModule(MemLabelId label) : curve(label), y(label), z(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = curve.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= y.Reset(kMinMaxCurveCurve, 1.0f);
        ok &= z.Reset(kMinMaxCurveCurve, 1.0f);
        separateAxes = false;
        return ok;
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;
};
