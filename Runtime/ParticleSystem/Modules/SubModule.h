// Sub-emitters: other particle systems that spawn at the birth, collision or death of this
// system's particles. Record and defaults.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSubEmitterEntry
{
    ParticleObjectReference emitter = 0; // the ParticleSystem
    int32_t type = 0;                    // birth, collision or death
    int32_t properties = 0;              // which values the spawned particles inherit
};

class SubModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SubModule"; }
    explicit SubModule(MemLabelId label) : subEmitters(label) {}

    bool Reset()
    {
        enabled = false;
        subEmitters.clear();
        return true;
    }

    dynamic_array<ParticleSubEmitterEntry> subEmitters;
};
