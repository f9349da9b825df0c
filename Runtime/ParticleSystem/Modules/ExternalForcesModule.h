// External forces: how strongly wind zones and similar outside forces move particles. Record and
// defaults.
#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    bool Reset()
    {
        enabled = false;
        multiplier = 1.0f;
        return true;
    }

    float multiplier = 1.0f;
};
