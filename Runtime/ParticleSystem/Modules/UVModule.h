// Texture-sheet animation: which tile of a grid, or which sprite of a list, each particle shows
// over its life. The module has no part in the simulation step: the renderer calls PrepareRender
// once per frame (main thread, after the system's jobs) to build the sprite frame table and bind
// the sprites' texture, and UpdateUVs inside its geometry jobs, which only read the module.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class Renderer;

enum UVAnimationMode : int32_t
{
    kUVAnimationTileGrid = 0,
    kUVAnimationSpriteList = 1,
};

enum UVAnimationType : int32_t
{
    kUVAnimationAllTiles = 0,
    kUVAnimationOneRow = 1,
};

// One sprite frame as the geometry reads it: UV rectangle, pivot offset and size scale.
struct SpriteFrameInfo
{
    float uvMin[2];
    float uvMax[2];
    float pivotOffset[2];
    float sizeScale[2];
};
static_assert(sizeof(SpriteFrameInfo) == 32, "sprite frames are 32-byte records");

// One stored entry of the sprite list: a reference to any object (only sprites are used).
struct UVModuleSpriteData
{
    ParticleObjectReference sprite = 0;

    static const char* GetTypeString() { return "SpriteData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        PPtr<Object> reference(sprite);
        transfer.Transfer(reference, "sprite");
        sprite = reference.GetInstanceID();
    }
};

// The largest frame position a frame curve may hold: the last tile stays the last tile.
constexpr float kUVFrameLimit = 0.9999f;

// The frame curves' rule: both scalars clamped into [0, 0.9999] (NaN gives 0, as every stored
// value's rule does), the polynomial form rebuilt after the scalar.
inline void ValidateFrameCurve(MinMaxCurve& curve)
{
    curve.scalar = ClampParticleValue(curve.scalar, 0.0f, kUVFrameLimit);
    RebuildMinMaxCurve(curve);
    curve.minScalar = ClampParticleValue(curve.minScalar, 0.0f, kUVFrameLimit);
}

class UVModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "UVModule"; }
    static constexpr float kDefaultFrameOverTime = kUVFrameLimit;
    // Per-particle random values of the frame evaluation.
    static constexpr uint32_t kFrameOverTimeOffset = 0x13740583u;
    static constexpr uint32_t kStartFrameOffset = 0x56B3DBB0u;
    static constexpr uint32_t kRandomRowOffset = 0xAF502044u;

    explicit UVModule(MemLabelId label) : frameOverTime(label), startFrame(label), sprites(label), spriteFrameInfos(label) {}

    bool Reset()
    {
        enabled = false;
        mode = kUVAnimationTileGrid;
        bool ok = frameOverTime.Reset(kMinMaxCurveCurve, kDefaultFrameOverTime);
        ok &= startFrame.Reset(kMinMaxCurveConstant, 0.0f);
        tilesX = tilesY = 1;
        animationType = kUVAnimationAllTiles;
        rowIndex = 0;
        cycles = 1.0f;
        uvChannelMask = -1;
        flipU = flipV = 0.0f;
        randomRow = true;
        // The list keeps only its first entry, or a null sprite when it is empty.
        sprites.resize_initialized(1, UVModuleSpriteData());
        return ok;
    }

    // The row of the one-row layout back inside the grid.
    void CheckConsistency() { rowIndex = rowIndex < 0 ? 0 : (rowIndex < tilesY - 1 ? rowIndex : tilesY - 1); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(mode, "mode");
        mode = ClampParticleInt(mode, 0, 1);
        transfer.Transfer(frameOverTime, "frameOverTime");
        ValidateFrameCurve(frameOverTime);
        transfer.Transfer(startFrame, "startFrame");
        ValidateFrameCurve(startFrame);
        TransferIntAtLeastOne(transfer, tilesX, "tilesX");
        TransferIntAtLeastOne(transfer, tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        animationType = ClampParticleInt(animationType, 0, 1);
        transfer.Transfer(rowIndex, "rowIndex");
        TransferFloatAtLeastOne(transfer, cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        TransferFloatUnit(transfer, flipU, "flipU");
        TransferFloatUnit(transfer, flipV, "flipV");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
        transfer.Transfer(sprites, "sprites");
        transfer.Align();
    }

    // Whether the renderer asks for a frame array (and so calls UpdateUVs).
    bool NeedsFrames() const { return enabled && (tilesX > 1 || tilesY > 1 || mode == kUVAnimationSpriteList); }
    // The frame positions of every particle into `frames` (padded to a multiple of 4; whole groups
    // of four are written). Any thread; reads only.
    void UpdateUVs(const ParticleSystemParticles& particles, float* frames) const;
    // Sprite mode: the frame table and the sprites' texture as the renderer's "_MainTex";
    // otherwise that override released again. Main thread, after the system's jobs.
    void PrepareRender(Renderer& renderer);

    int32_t mode = kUVAnimationTileGrid;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kUVAnimationAllTiles;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
    bool randomRow = true;
    bool mainTexSet = false;
    dynamic_array<UVModuleSpriteData> sprites;
    // The frame table the geometry reads in sprite mode, prepared per frame.
    dynamic_array<SpriteFrameInfo> spriteFrameInfos;
};

class UVModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 5;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};
