// Colour by speed: multiplies particle colours by a gradient of their speed within a range.
// Record and defaults.
#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    explicit ColorBySpeedModule(MemLabelId label) : gradient(label) {}

    bool Reset()
    {
        enabled = false;
        range = Vector2f(0.0f, 1.0f);
        return gradient.Reset(kMinMaxGradientGradient);
    }

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
