// Texture-sheet animation: which tile or sprite of a sheet each particle shows over its life.
// Record and defaults.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// One sprite frame as the geometry reads it: UV rectangle, pivot offset and size scale.
struct ParticleSpriteFrame
{
    float uvMin[2];
    float uvMax[2];
    float pivotOffset[2];
    float sizeScale[2];
};
static_assert(sizeof(ParticleSpriteFrame) == 32, "sprite frames are 32-byte records");

class UVModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "UVModule"; }
    static constexpr float kDefaultFrameOverTime = 0.9999f;

    explicit UVModule(MemLabelId label) : frameOverTime(label), startFrame(label), sprites(label), spriteFrames(label) {}

    bool Reset()
    {
        enabled = false;
        mode = 0;
        bool ok = frameOverTime.Reset(kMinMaxCurveCurve, kDefaultFrameOverTime);
        ok &= startFrame.Reset(kMinMaxCurveConstant, 0.0f);
        tilesX = tilesY = 1;
        animationType = 0;
        rowIndex = 0;
        cycles = 1.0f;
        uvChannelMask = -1;
        flipU = flipV = 0.0f;
        randomRow = true;
        // The list keeps only its first entry, or a null sprite when it is empty.
        if (sprites.empty())
            sprites.push_back(0);
        else
            sprites.resize_uninitialized(1);
        ok &= sprites.size() == 1;
        return ok;
    }

    int32_t mode = 0;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
    bool randomRow = true;
    dynamic_array<ParticleObjectReference> sprites;
    // The frame table the geometry reads in sprite mode, prepared per frame.
    dynamic_array<ParticleSpriteFrame> spriteFrames;
};
