// LayerTable: the engine layer numbers and masks the game's picking and ray tests use. The game
// names its layers; Initialize (once, at start-up) turns the names into numbers, so every later
// test is an integer comparison or a mask test. A name the engine does not know gives -1, which
// stands for layer 31 in a mask. Zero until Initialize. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

namespace Brelloq
{
class LayerTable : public mr::Object
{
    MR_CLASS(LayerTable, mr::Object)
public:
    static constexpr int32_t kEntryCount = 8;

    struct Statics
    {
        // Entry 0 is the walkers' layer, entry 1 the pieces' (pieceLayer), then the hidden,
        // overlay, handle, blocker, backdrop and effect layers.
        mr::Array<int32_t> layerEntries;
        int32_t pieceLayer;
        // Every layer but entries 2, 3, 4 and 7: what the pointer picks.
        int32_t pickMask;
        // Every layer but entries 2, 3, 4 and 5: what the game's rays see.
        int32_t rayMask;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().layerEntries = mr::Array<int32_t>::New(kEntryCount); }

    static void Initialize();
    // The OR of 1 << (layer AND 31) over the layers, as a bit pattern.
    static int32_t MaskOf(mr::Array<int32_t> layers);
    static int32_t MaskOfUnion(mr::Array<int32_t> first, mr::Array<int32_t> second);
    // Whether every bit of bits is set in mask.
    static bool ContainsAll(int32_t mask, int32_t bits) { return (bits & ~mask) == 0; }

    static int32_t GetLayer(int32_t entry) { return S().layerEntries[entry]; }
    static int32_t get_pieceLayer() { return S().pieceLayer; }
    static int32_t get_pickMask() { return S().pickMask; }
    static int32_t get_rayMask() { return S().rayMask; }
};
} // namespace Brelloq
