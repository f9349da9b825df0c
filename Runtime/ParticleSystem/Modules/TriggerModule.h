// Triggers: what happens to particles inside, outside, entering and leaving up to six collider
// shapes. Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class TriggerModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TriggerModule"; }
    static constexpr int kMaxCollisionShapes = 6;

    bool Reset()
    {
        enabled = false;
        for (ParticleObjectReference& shape : collisionShapes)
            shape = 0;
        inside = 1;
        outside = 0;
        enter = 0;
        exit = 0;
        radiusScale = 1.0f;
        return true;
    }

    ParticleObjectReference collisionShapes[kMaxCollisionShapes] = {};
    int32_t inside = 1;
    int32_t outside = 0;
    int32_t enter = 0;
    int32_t exit = 0;
    float radiusScale = 1.0f;
};
