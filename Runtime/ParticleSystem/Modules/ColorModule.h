// Colour over lifetime: multiplies particle colours by a gradient of their normalized age. Record
// and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ColorModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorModule"; }
    explicit ColorModule(MemLabelId label) : gradient(label) {}

    bool Reset()
    {
        enabled = false;
        return gradient.Reset(kMinMaxGradientGradient);
    }

    MinMaxGradient gradient;
};
