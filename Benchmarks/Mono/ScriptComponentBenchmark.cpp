// Script components' hot paths beside their native counterparts: script Update calls through the
// update list against native behaviours' virtual Update through the same kind of list, a message
// to eight script components against eight native components with a native handler, and a
// method-name cache hit against a standard hash map on (class, name hash).
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include <xxhash.h>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// Sets the cost of reaching script code against that of reaching native code through the same
// engine entry points. Every benchmark creates its objects ahead of its loop, and the update and
// method-name pairs also make an untimed first pass, so that pending lists and empty caches do not
// distort the result. The native message case swaps MeshFilter's entry in the global class table
// for CountingComponent and has to put the old one back when done.
constexpr int kUpdateCount = 10000;
constexpr int kMessageReceivers = 8;


// A native behaviour doing the script's work in its virtual Update.
class CountingBehaviour final : public Behaviour
{
public:
    // The node holds a pointer back to its behaviour, which is how a walk over the update list
    // gets from a node to Update.
    explicit CountingBehaviour(MemLabelId label) : Behaviour(label), node(this) {}
    // Does nothing because the benchmark adds the node itself, to a local manager.
    void AddToManager() override {}
    void RemoveFromManager() override { node.RemoveFromList(); }
    void Update() override { ++count; }
    BehaviourUpdateNode node;
    int32_t count = 0;
};

// A native component (in MeshFilter's row, which has no implementation here) with a native
// message handler.
class CountingComponent final : public Component
{
public:
    explicit CountingComponent(MemLabelId label) : Component(label) {}
    // Reports MeshFilter, so a message callback registered for that type applies to this
    // component.
    const TypeRecord* GetType() const override { return &ClassType::MeshFilter; }
    // Has the form of a class factory, so it can be installed in the class table; the creation
    // mode is ignored.
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(CountingComponent, label)(label); }
    int32_t count = 0;
};

// Total of handler calls over all components, which lets the benchmark check that every send
// reached every receiver.
int32_t g_NativeMessages = 0;
void CountNativeMessage(Object* receiver, int, MessageData&)
{
    // The cast holds because the callback is registered for MeshFilter only, and objects of that
    // type come from CountingComponent::Produce while this benchmark runs.
    ++static_cast<CountingComponent*>(receiver)->count;
    ++g_NativeMessages;
}

struct QuietHarness
{
    // Declared before the harness, so it is constructed first and destroyed last, and covers the
    // harness's start and shutdown as well.
    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
};
} // namespace

static void BM_UpdateDispatch_Engine(benchmark::State& state)
{
    QuietHarness world;
    for (int i = 0; i < kUpdateCount; ++i)
        world.harness.AddScript<ScriptFixture::BenchCounter>(world.harness.NewGameObject("counter"));
    BehaviourManager& manager = *GetBehaviourManager();
    manager.Update(); // integrates the pending lists and runs every Start first
    // Read after the warm-up pass, so the counter below shows only what the timed passes allocate
    // per pass; zero means none of them allocated.
    const int64_t before = EngineAllocations();
    for (auto _ : state)
        manager.Update();
    state.counters["engineAllocationsPerPass"] = static_cast<double>(EngineAllocations() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kUpdateCount);
}
BENCHMARK(BM_UpdateDispatch_Engine)->Unit(benchmark::kMicrosecond);

static void BM_UpdateDispatch_Baseline(benchmark::State& state)
{
    std::vector<CountingBehaviour*> behaviours;
    BehaviourManager manager;
    for (int i = 0; i < kUpdateCount; ++i)
    {
        behaviours.push_back(new CountingBehaviour(kMemBaseObject));
        manager.AddBehaviour(behaviours.back()->node, 0);
    }
    // Same untimed first pass as the engine case, so the timed ones find the nodes already in
    // their list.
    manager.Update();
    for (auto _ : state)
        manager.Update();
    benchmark::DoNotOptimize(behaviours.front()->count);
    for (CountingBehaviour* behaviour : behaviours)
    {
        // Each node must leave the list before its behaviour is deleted, since the node is a
        // member of it and the list would be left pointing at freed memory.
        behaviour->node.RemoveFromList();
        delete behaviour;
    }
    state.SetItemsProcessed(state.iterations() * kUpdateCount);
}
BENCHMARK(BM_UpdateDispatch_Baseline)->Unit(benchmark::kMicrosecond);

static void BM_MessageDispatch_Engine(benchmark::State& state)
{
    QuietHarness world;
    GameObject& go = world.harness.NewGameObject("receiver");
    for (int i = 0; i < kMessageReceivers; ++i)
        world.harness.AddScript<ScriptFixture::BenchCounter>(go);
    MessageData data;
    for (auto _ : state)
        go.SendMessageAny(kPlayerQuit, data);
}
BENCHMARK(BM_MessageDispatch_Engine);

static void BM_MessageDispatch_Baseline(benchmark::State& state)
{
    // A full copy of the current entry, kept for restoring at the end; the replacement starts from
    // it and changes only the factory and the size.
    const ClassImplementation saved = GetClassImplementation(ClassType::MeshFilter);
    ClassImplementation counting = saved;
    counting.factory = &CountingComponent::Produce;
    counting.size = sizeof(CountingComponent);
    // The table must be changed before any component is produced, because Object::Produce below
    // relies on it to create a CountingComponent.
    AttachClassImplementation(ClassType::MeshFilter, counting);
    QuietHarness world;
    MessageHandler& handler = GetMessageHandler();
    // The callback is registered first and resolved next, both ahead of the first send.
    handler.RegisterMessageCallback(&ClassType::MeshFilter, kPlayerQuit, &CountNativeMessage, nullptr);
    handler.ResolveCallbacks();
    GameObject& go = world.harness.NewGameObject("receiver");
    for (int i = 0; i < kMessageReceivers; ++i)
    {
        Object* component = Object::Produce(&ClassType::MeshFilter, &ClassType::MeshFilter, 0, kMemBaseObject, kCreateObjectDefault);
        go.AddComponentInternal(static_cast<Component*>(component));
    }
    MessageData data;
    // The library may run this function several times with different iteration counts, so the
    // total starts from zero each time.
    g_NativeMessages = 0;
    for (auto _ : state)
        go.SendMessageAny(kPlayerQuit, data);
    // Guards against timing sends that reach no handler: 1,000 iterations must give exactly 8,000
    // calls. SkipWithError does not return, so the class table is restored on this path too.
    if (g_NativeMessages != static_cast<int32_t>(state.iterations()) * kMessageReceivers)
        state.SkipWithError("the native handler did not run for every component");
    AttachClassImplementation(ClassType::MeshFilter, saved);
}
BENCHMARK(BM_MessageDispatch_Baseline);

static void BM_FindMethodCachedHit_Engine(benchmark::State& state)
{
    QuietHarness world;
    ScriptingClassPtr klass = mr::ClassOf<ScriptFixture::Messages>();
    const char* names[] = {"TakeInt", "TakeFloat", "TakeDouble", "TakeString"};
    // The first look-up of each name fills the cache, so the loop measures hits.
    for (const char* name : names)
        FindMethodCached(klass, name);
    size_t i = 0;
    // The mask cycles through the four names and works only while their number is four.
    for (auto _ : state)
        benchmark::DoNotOptimize(FindMethodCached(klass, names[i++ & 3]));
}
BENCHMARK(BM_FindMethodCachedHit_Engine);

static void BM_FindMethodCachedHit_Baseline(benchmark::State& state)
{
    QuietHarness world;
    ScriptingClassPtr klass = mr::ClassOf<ScriptFixture::Messages>();
    // The name is represented by its 32-bit hash alone, so the map compares no strings.
    struct Key
    {
        ScriptingClassPtr klass;
        uint32_t nameHash;
        bool operator==(const Key& other) const { return klass == other.klass && nameHash == other.nameHash; }
    };
    struct KeyHash
    {
        // The multiplication spreads the 32-bit name hash over the whole word before it is
        // combined with the hash of the class pointer.
        size_t operator()(const Key& key) const { return std::hash<const void*>()(key.klass) ^ (static_cast<size_t>(key.nameHash) * 0x9E3779B97F4A7C15ull); }
    };
    std::unordered_map<Key, ScriptingMethodPtr, KeyHash> map;
    const char* names[] = {"TakeInt", "TakeFloat", "TakeDouble", "TakeString"};
    // Must use the same hash seed as the look-up in the loop. With another, find would return
    // end(), which the loop dereferences without a check.
    for (const char* name : names)
        map[{klass, XXH32(name, std::strlen(name), 0x8f37154bu)}] = FindMethodCached(klass, name);
    size_t i = 0;
    for (auto _ : state)
    {
        // The hash is computed inside the loop because the caller of a method look-up starts from
        // a name, as in the engine case.
        const char* name = names[i++ & 3];
        benchmark::DoNotOptimize(map.find({klass, XXH32(name, std::strlen(name), 0x8f37154bu)})->second);
    }
}
BENCHMARK(BM_FindMethodCachedHit_Baseline);
