// Reads arbitrary bytes as stored lightmap settings (bit 0 of the first byte: the checked reader
// under the settings' own type tree, else the plain reader), runs the after-load step, then
// merges the result as an additively loaded scene into an empty active instance and unloads it:
// every count the stored form can claim, the lightmap limit and the scene mapping's indices.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t* bytes = data + 1;
    const size_t byteCount = size - 1;
    auto produce = [] {
        return static_cast<LightmapSettings*>(
            Object::Produce(&ClassType::LightmapSettings, &ClassType::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
    };
    LightmapSettings* loaded = produce();
    LightmapSettings* active = produce();
    if (loaded == nullptr || active == nullptr)
        return 0;
    {
        FuzzBlocks copy(bytes, byteCount, byteCount + 16);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), byteCount, byteCount + 16);
        if ((flags & 1) != 0)
        {
            TypeTree tree(kMemTempAlloc);
            GenerateTypeTree(*loaded, tree, 0);
            tree.NodeAt(0).m_Version = static_cast<int16_t>(1 + ((flags >> 1) & 15));
            TypeTreeCheckedReadTransfer transfer;
            transfer.Init(tree.Root(), 0, byteCount, 0).InitRead(cacher, 0, byteCount);
            loaded->TransferCheckedRead(transfer);
            transfer.GetCache().End();
        }
        else
        {
            BinaryReadTransfer transfer;
            transfer.SetupRead(0).InitRead(cacher, 0, byteCount);
            loaded->TransferRead(transfer);
            transfer.GetCache().End();
        }
    }
    loaded->AfterLoad(0);
    if (loaded->GetLightmaps().size() > static_cast<size_t>(LightmapSettings::kMaxLightmaps) ||
        loaded->GetSharedData().m_BakedTextureIDs.size() != loaded->GetLightmaps().size())
        __builtin_trap();

    SetGameManager(LightmapSettings::kManagerIndex, active);
    LoadIntegrationQueues queues(kMemTempAlloc);
    queues.Add(*loaded);
    LightmapSettings::OnSceneLoaded(7, queues, 1);
    if (!active->GetEnlightenSceneMapping().IsConsistent())
        __builtin_trap();
    LightmapSettings::OnSceneUnloaded(7);
    if (!active->GetLightmaps().empty())
        __builtin_trap();
    SetGameManager(LightmapSettings::kManagerIndex, nullptr);
    DeleteObjectInternal(loaded);
    DeleteObjectInternal(active);
    return 0;
}
