// The additive merge of a scene with 5,000 renderers and 64 lightmaps onto an active scene of 64
// lightmaps, then the removal of the active scene, which moves the loaded renderers back down:
// beside a plain loop that writes both 16-bit lightmap indices of the same 5,000 renderers twice.
// Each engine round puts the active scene's lightmaps back untimed.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// 5,000 is not a multiple of 64: 78 full rounds cover 4,992 renderers, so lightmaps 0 to 7 get 79
// renderers and the others 78.
constexpr int kMergeRendererCount = 5000;
constexpr int kMergeLightmapCount = 64;
constexpr int kActiveScene = 1;
constexpr int kLoadedScene = 2;

// The cast is unchecked, so T must be the class that the type record describes; the compiler
// accepts a mismatched pair.
template <class T>
T* MakeMergeObject(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

// The loaded scene's renderers, each on an inactive game object of its own with its transform.
class LightmapMergeWorld
{
public:
    LightmapSettings* active = nullptr;
    LightmapSettings* loaded = nullptr;
    std::vector<MeshRenderer*> renderers;

    // The memory manager, main thread id and class registration are set up before the first object
    // is produced, since production goes through the registered type records.
    LightmapMergeWorld()
    {
        InitializeMemory();
        SetMainThreadID();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GameObject::InitializeClass();
        active = MakeMergeObject<LightmapSettings>(ClassType::LightmapSettings);
        loaded = MakeSettings();
        // OnSceneLoaded and OnSceneUnloaded are static and are passed no settings object, so the
        // active one is registered as the manager before either runs.
        SetGameManager(LightmapSettings::kManagerIndex, active);
        for (int i = 0; i < kMergeRendererCount; ++i)
        {
            GameObject* go = MakeMergeObject<GameObject>(ClassType::GameObject);
            go->AddComponentInternalNoAwake(MakeMergeObject<Transform>(ClassType::Transform));
            MeshRenderer* r = MakeMergeObject<MeshRenderer>(ClassType::MeshRenderer);
            go->AddComponentInternalNoAwake(r);
            // Renderer 70 stores lightmap 6, for example; IndicesAreTheStoredOnes recomputes the
            // same remainder, so the two formulas must change together.
            r->SetLightmapIndex(static_cast<uint16_t>(i % kMergeLightmapCount));
            // Renderers 0, 7, 14 and so on store 0xFFFF, the others 0 to 2: renderer 8 stores 2.
            r->SetRealtimeLightmapIndex(i % 7 == 0 ? 0xFFFF : static_cast<uint16_t>(i % 3));
            renderers.push_back(r);
        }
        ResetActive();
    }
    LightmapSettings* MakeSettings()
    {
        LightmapSettings* s = MakeMergeObject<LightmapSettings>(ClassType::LightmapSettings);
        dynamic_array<LightmapData> data(kMemTempAlloc);
        data.resize_initialized(kMergeLightmapCount, LightmapData());
        s->SetLightmaps(data.data(), data.size());
        return s;
    }
    // The active scene alone again, holding its 64 lightmaps.
    void ResetActive()
    {
        // Both scenes are emptied before the append, so repeated calls leave 64 lightmaps rather
        // than a growing list. The two out values are not used.
        int first = 0, removed = 0;
        active->RemoveSceneLightmaps(kActiveScene, first, removed);
        active->RemoveSceneLightmaps(kLoadedScene, first, removed);
        dynamic_array<LightmapData> data(kMemTempAlloc);
        data.resize_initialized(kMergeLightmapCount, LightmapData());
        active->AppendLightmaps(kActiveScene, data);
    }
    // Compares the baked index alone; a changed realtime index would go unnoticed here.
    bool IndicesAreTheStoredOnes() const
    {
        for (int i = 0; i < kMergeRendererCount; ++i)
            if (renderers[size_t(i)]->GetLightmapIndex() != i % kMergeLightmapCount)
                return false;
        return true;
    }
};

LightmapMergeWorld& MergeWorld()
{
    // Built on first use and never deleted. Both benchmarks share its renderers, so each must
    // leave the indices as it found them.
    static LightmapMergeWorld* world = new LightmapMergeWorld();
    return *world;
}

void BM_LightmapMergeAndRemoval_Engine(benchmark::State& state)
{
    LightmapMergeWorld& world = MergeWorld();
    // Filled once, outside the timing, and passed again to every round.
    LoadIntegrationQueues queues(kMemTempAlloc);
    queues.Add(*world.loaded);
    for (MeshRenderer* r : world.renderers)
        queues.Add(*r);
    for (auto _ : state)
    {
        // The merge puts the loaded lightmaps after the active 64, so index 6 becomes 70;
        // unloading the active scene then brings it back to 6.
        LightmapSettings::OnSceneLoaded(kLoadedScene, queues, 1);
        LightmapSettings::OnSceneUnloaded(kActiveScene);
        state.PauseTiming();
        // The round has just removed the active scene's lightmaps and left the loaded ones, so
        // without this the next round would start from a different list.
        world.ResetActive();
        state.ResumeTiming();
    }
    if (!world.IndicesAreTheStoredOnes())
        state.SkipWithError("the renderers did not come back to their stored lightmaps");
    // A renderer counts once per round, although its indices move up and down again.
    state.SetItemsProcessed(state.iterations() * kMergeRendererCount);
}
BENCHMARK(BM_LightmapMergeAndRemoval_Engine);

void BM_LightmapMergeAndRemoval_Baseline(benchmark::State& state)
{
    LightmapMergeWorld& world = MergeWorld();
    for (auto _ : state)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            // Pass 0 adds 64 and pass 1 takes it off, so a full round changes nothing. The highest
            // value reached is 63 + 64 = 127, well inside 16 bits.
            const int shift = pass == 0 ? kMergeLightmapCount : -kMergeLightmapCount;
            for (MeshRenderer* r : world.renderers)
            {
                r->SetLightmapIndex(static_cast<uint16_t>(r->GetLightmapIndex() + shift));
                // Writes back the value just read, which keeps the second store in the loop while
                // leaving 0xFFFF entries as they are.
                r->SetRealtimeLightmapIndex(r->GetRealtimeLightmapIndex());
            }
        }
        // An empty pause and resume, so that this loop carries the same timer calls as the
        // engine's.
        state.PauseTiming();
        state.ResumeTiming();
    }
    if (!world.IndicesAreTheStoredOnes())
        state.SkipWithError("the plain loop changed the renderers' lightmaps");
    state.SetItemsProcessed(state.iterations() * kMergeRendererCount);
}
BENCHMARK(BM_LightmapMergeAndRemoval_Baseline);
} // namespace
