// The instancing capability word and the instancing property names, set up at start-up.
#include <atomic>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace InstancingCapsDetail
{
std::atomic<uint32_t> g_Caps{0};
std::atomic<uint32_t> g_MaxConstantBufferSize{0};

// Indexed by InstancingBuiltin values 0 to 4, so the order has to match that enum: entry 3 is the
// object-to-world name because kInstancingBuiltinObjectToWorld is 3.
const char* const kBuiltinNames[kInstancingBuiltinNamedCount] = {
    "ondrel_LODFadeArray", "ondrel_SpriteFlipArray", "ondrel_SpriteRendererColorArray", "ondrel_ObjectToWorldArray",
    "ondrel_WorldToObjectArray",
};
FastPropertyName g_BuiltinNames[kInstancingBuiltinNamedCount];
FastPropertyName g_BaseInstanceIDName;

// The backend device is asked first, the other getter only when there is none. With no device at
// all the result is -1, which lands in the default case of the switch in UpdateInstancingCaps.
int RunningRenderer()
{
    GfxDevice* device = GetUncheckedBackendGfxDevice();
    if (device == nullptr)
        device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetRenderer() : -1;
}

void InitializeInstancing(void*)
{
    for (int i = 0; i < kInstancingBuiltinNamedCount; ++i)
        g_BuiltinNames[i].Init(kBuiltinNames[i]);
    g_BaseInstanceIDName.Init("ondrel_BaseInstanceID");
    EngineCallbackLists::Get().graphicsCapsFinal.Register(&UpdateInstancingCaps);
}

void CleanupInstancing(void*)
{
    // The callback goes before the values are cleared, so a later caps-final call cannot fill them
    // again.
    EngineCallbackLists::Get().graphicsCapsFinal.Unregister(&UpdateInstancingCaps);
    g_Caps.store(0);
    g_MaxConstantBufferSize.store(0);
}

// After the property names (order 0).
RegisterRuntimeInitializeAndCleanup s_InstancingRegistration(&InitializeInstancing, &CleanupInstancing, 1);
} // namespace InstancingCapsDetail

// Both values are built in locals and stored at the end, so no reader meets a half-built word.
// With instancing and a 131072-byte limit, renderer 11 gets a size of 65536 and the word 1 + 2 + 4
// = 7; renderer 16 gets 1 + 2 + 8 = 11 and renderer 2 gets 3.
void UpdateInstancingCaps()
{
    using namespace InstancingCapsDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t word = 0;
    uint32_t maxSize = 0;
    if (caps.hasInstancing)
    {
        word = kInstancingSupported;
        maxSize = caps.maxConstantBufferSize > 0 ? static_cast<uint32_t>(caps.maxConstantBufferSize) : 0u;
        if (maxSize > kInstancingMaxConstantBufferSize)
            maxSize = kInstancingMaxConstantBufferSize;
        // Without a usable constant-buffer size the word stays at kInstancingSupported alone, and
        // layouts then keep the array sizes their programs declare.
        if (maxSize != 0)
        {
            const int renderer = RunningRenderer();
            switch (renderer)
            {
            case 2: case 11: case 13: case 14: case 16: case 17: case 18: case 21: case 23:
                word |= kInstancingConstantBufferArrays;
                if (renderer == 11 || renderer == 17)
                    word |= kInstancingRoundInstanceCount;
                if (renderer == 16 || renderer == 21)
                    word |= kInstancingExactBufferSize;
                break;
            default:
                break;
            }
        }
    }
    // The size is stored before the word: a thread that loads the word with acquire and then reads
    // the size sees the size that belongs to it.
    g_MaxConstantBufferSize.store(maxSize, std::memory_order_relaxed);
    g_Caps.store(word, std::memory_order_release);
}

uint32_t GetInstancingCaps()
{
    return InstancingCapsDetail::g_Caps.load(std::memory_order_acquire);
}

uint32_t GetMaxInstancingConstantBufferSize()
{
    return InstancingCapsDetail::g_MaxConstantBufferSize.load(std::memory_order_relaxed);
}

bool IsInstancingSupported()
{
    return (GetInstancingCaps() & kInstancingSupported) != 0;
}

bool UsesRoundedInstancingArrays()
{
    // Comparing with the whole mask demands both bits; a non-zero test would also pass where only
    // the array bit is set.
    const uint32_t both = kInstancingConstantBufferArrays | kInstancingRoundInstanceCount;
    return (GetInstancingCaps() & both) == both;
}

FastPropertyName GetInstancingBuiltinName(int builtin)
{
    // The combined built-ins 5 and 6 and kInstancingBuiltinNone have no name of their own and get
    // a default-constructed one.
    if (builtin < 0 || builtin >= kInstancingBuiltinNamedCount)
        return FastPropertyName();
    return InstancingCapsDetail::g_BuiltinNames[builtin];
}

FastPropertyName GetBaseInstanceIDName()
{
    return InstancingCapsDetail::g_BaseInstanceIDName;
}
