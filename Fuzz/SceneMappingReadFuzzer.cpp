// Reads arbitrary bytes as a stored lightmap scene mapping, then loads it as one scene, appends a
// second copy as another scene, asks every lookup and removes a scene: every count and
// cross-index the stored form can claim.
// Input: byte 0 chooses the scene range removed (bit 0) and whether the other goes too (bit 1);
// the rest is the mapping's stream form.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Graphics/GISceneMapping.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;

    GISceneMapping mapping;
    {
        FuzzBlocks copy(bytes, length, 256);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), length, 256);
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, length);
        mapping.Transfer(transfer);
        transfer.GetCache().End();
    }
    // A mapping that survived the read is consistent, and stays so through a load and an append.
    if (!mapping.IsConsistent())
        __builtin_trap();
    const GISceneMapping loaded = mapping;
    mapping.SetSingleSceneRange(1);
    mapping.AppendScene(2, loaded);
    if (!mapping.IsConsistent())
        __builtin_trap();

    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    mapping.GetProbesetHashes(hashes);
    for (const GISystemInformation& system : mapping.GetSystems())
    {
        (void)mapping.FindSystemAtlas(system.inputSystemHash);
        int x = 0, y = 0;
        (void)mapping.GetTerrainChunkCounts(x, y, system.inputSystemHash);
        for (const GIRendererInformation& renderer : mapping.GetRenderers())
        {
            float st[4];
            (void)mapping.GetTerrainChunkScaleOffset(st, renderer.renderer.GetInstanceID(), system.inputSystemHash);
        }
    }
    for (const GIRendererInformation& renderer : mapping.GetRenderers())
    {
        const int32_t id = renderer.renderer.GetInstanceID();
        (void)GetRendererDynamicLightmapST(nullptr, mapping.FindRendererInformation(id));
        (void)mapping.GetRendererInputSystemHash(id);
        int first = 0;
        (void)mapping.FindTerrainChunks(id, first);
    }
    for (int s = -1; s <= static_cast<int>(mapping.GetSystems().size()); ++s)
    {
        (void)mapping.GetSystemRenderers(s);
        (void)mapping.GetSystemRendererCount(s);
    }

    (void)mapping.RemoveSceneRange(mapping.FindSceneRange((mode & 1) != 0 ? 2 : 1));
    if ((mode & 2) != 0)
        (void)mapping.RemoveSceneRange(0);
    (void)mapping.RemoveSceneRange(5); // out of range: nothing
    (void)mapping.FindRendererInformation(0);
    return 0;
}
