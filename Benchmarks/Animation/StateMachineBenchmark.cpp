// The state machines of a controller: (a) one step of a 5-layer controller whose layers each run
// a state machine of 20 states (a clip each, three transitions per state on float, integer and
// boolean parameters, some with exit times), counting the allocations of every label during the
// steps, beside a plain loop that evaluates the same conditions and exit times over flat arrays;
// (b) the streamed read of a controller constant of about 1 MB whose size member is its real
// size, counting the allocations of its label, beside a plain copy of its bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"

namespace state_machine_bench
{
using namespace quorrel;
using namespace controller_test;

// Measures stepping a layered controller and loading a large one, each beside a minimal plain
// counterpart. TransitionOf is the single source of the transition rules: BuildController turns
// them into engine constants, and the plain step loop reads them from a flat table. SetParameters
// drives both step runs with the same frame sequence. The read runs share one serialized stream,
// built once from 40 such controllers and written through the same Transfer that later reads it.
constexpr UInt32 kLayers = 5, kStates = 20;
constexpr UInt32 kSpeed = 1, kTurn = 2, kCount = 3, kGrounded = 4;

/// Transition k of state s: its destination, condition and exit time.
struct FlatTransition
{
    UInt32 destination;
    // Only the engine side uses the mode. The plain loop picks its comparison from the parameter,
    // so a new mode in TransitionOf needs a matching branch there.
    UInt32 mode;
    UInt32 parameter; // 0 float speed, 1 float turn, 2 int count, 3 bool grounded
    float threshold;
    bool hasExitTime;
    // Counted in clip lengths, not seconds: 0.9 is reached after 90% of a loop.
    float exitTime;
};

// State 13 goes to 14 when speed exceeds 0.3 at exit time 0.9, to 0 when the count equals 1, and
// to 6 when grounded, without an exit time because 13 is odd. The offsets 1, 7 and 13 are not
// multiples of 20, so no state targets itself.
FlatTransition TransitionOf(UInt32 s, UInt32 k)
{
    switch (k)
    {
    case 0: return {(s + 1) % kStates, kConditionGreater, 0, 0.1f * float(s % 10), true, 0.9f};
    case 1: return {(s + 7) % kStates, kConditionEquals, 2, float(s % 4), false, 0.0f};
    default: return {(s + 13) % kStates, kConditionIf, 3, 0.0f, s % 2 == 0, 0.5f};
    }
}

UInt32 ParameterID(UInt32 parameter)
{
    const UInt32 ids[] = {kSpeed, kTurn, kCount, kGrounded};
    return ids[parameter];
}

// The constants are built in the arena, so it must outlive the returned controller; the vectors
// here are only scratch.
ControllerConstant* BuildController(memory::Allocator& arena)
{
    std::vector<StateMachineConstant*> machines;
    std::vector<LayerSpec> layers;
    for (UInt32 l = 0; l < kLayers; ++l)
    {
        std::vector<StateConstant*> states;
        for (UInt32 s = 0; s < kStates; ++s)
        {
            std::vector<TransitionConstant*> transitions;
            for (UInt32 k = 0; k < 3; ++k)
            {
                const FlatTransition flat = TransitionOf(s, k);
                TransitionSpec spec;
                spec.destination = flat.destination;
                spec.conditions = {Condition(arena, flat.mode, ParameterID(flat.parameter), flat.threshold)};
                spec.hasExitTime = flat.hasExitTime;
                spec.exitTime = flat.exitTime;
                // The plain loop divides its fade step by the same 0.1, so the two must change
                // together.
                spec.duration = 0.1f;
                transitions.push_back(Transition(arena, spec));
            }
            // The first argument differs for each state across layers: layer 2, state 5 gives 206.
            // States share four clips through s % 4, and the plain loop picks its clip lengths the
            // same way.
            states.push_back(State(arena, StateSpec(100 * l + s + 1, {LeafTree(arena, {s % 4})}, transitions)));
        }
        machines.push_back(Machine(arena, states));
        layers.push_back({l, 0, 1.0f});
    }
    // The order within a type matters: the step benchmark writes speed to float slot 0, turn to
    // float slot 1, and the count and grounded to slot 0 of their types.
    return Controller(arena, machines, layers, {{kSpeed, kFloatType}, {kTurn, kFloatType}, {kCount, kIntType}, {kGrounded, kBoolType}});
}

int CountAllocations()
{
    MemoryManager& manager = GetMemoryManager();
    int total = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        if (BaseAllocator* allocator = manager.GetAllocatorAt(i))
            total += allocator->GetNumberOfAllocations();
    }
    return total;
}

/// The parameters of frame f: speed sweeps, the count cycles, grounded flips every 30 frames.
void SetParameters(int frame, float& speed, float& turn, SInt32& count, bool& grounded)
{
    // Speed stays between 0 and 1 and repeats about every 126 frames, so it sweeps across the
    // thresholds 0 to 0.9. At frame 45 the count is 2 and grounded is false.
    speed = 0.5f + 0.5f * std::sin(0.05f * float(frame));
    turn = 0.0f;
    count = (frame / 20) % 4;
    grounded = (frame / 30) % 2 == 0;
}

void BM_StateMachineStep_Engine(benchmark::State& state)
{
    memory::ChainedAllocator arena(kMemAnimation);
    const ControllerConstant* constant = BuildController(arena);
    ClipSet clips({1.0f, 0.8f, 1.2f, 2.0f});
    ControllerRun run(*constant, &clips.set);
    ValueArray& values = run.Values();
    int frame = 0;
    // Counted around the whole run: nothing else allocates in between.
    const int before = CountAllocations();
    for (auto _ : state)
    {
        SetParameters(frame++, values.m_FloatValues[0], values.m_FloatValues[1], values.m_IntValues[0], values.m_BoolValues[0]);
        run.Step(1.0f / 60.0f);
        benchmark::DoNotOptimize(run.Machine(0).m_CurrentStateIndex);
    }
    // This is the change over the whole run, not an average per step.
    state.counters["allocations"] = static_cast<double>(CountAllocations() - before);

}
BENCHMARK(BM_StateMachineStep_Engine)->Unit(benchmark::kNanosecond);

/// The same conditions and exit times over flat arrays: per layer a current state, its time and
/// a running cross-fade; per state its three transitions.
void BM_StateMachineStep_Baseline(benchmark::State& state)
{
    std::vector<FlatTransition> transitions(kStates * 3);
    for (UInt32 s = 0; s < kStates; ++s)
        for (UInt32 k = 0; k < 3; ++k)
            transitions[s * 3 + k] = TransitionOf(s, k);
    const float lengths[] = {1.0f, 0.8f, 1.2f, 2.0f};
    UInt32 current[kLayers] = {}, next[kLayers] = {};
    float time[kLayers] = {}, nextTime[kLayers] = {}, fade[kLayers] = {};
    bool fading[kLayers] = {};
    float speed = 0.0f, turn = 0.0f;
    SInt32 count = 0;
    bool grounded = false;
    int frame = 0;
    const float dt = 1.0f / 60.0f;
    for (auto _ : state)
    {
        SetParameters(frame++, speed, turn, count, grounded);
        const float floats[] = {speed, turn};
        for (UInt32 l = 0; l < kLayers; ++l)
        {
            // The exit time test needs the time at both ends of the step.
            const float previous = time[l];
            // Time advances in clip lengths: a 60 Hz step in the 1.2 second clip adds about
            // 0.0139.
            time[l] += dt / lengths[current[l] % 4];
            if (fading[l])
            {
                nextTime[l] += dt / lengths[next[l] % 4];
                // The fade lasts a tenth of the current clip's length, so leaving the one second
                // clip takes about six steps.
                fade[l] += dt / lengths[current[l] % 4] / 0.1f;
                if (fade[l] >= 1.0f)
                {
                    current[l] = next[l];
                    time[l] = nextTime[l];
                    fading[l] = false;
                }
                // A fading layer looks at no transitions, not even in the step that completes its
                // fade.
                continue;
            }
            for (UInt32 k = 0; k < 3; ++k)
            {
                const FlatTransition& t = transitions[current[l] * 3 + k];
                if (t.hasExitTime)
                {
                    // Tests whether the step crossed the exit time, in the loop it began in or the
                    // one it ended in. From 1.85 to 1.95, an exit time of 0.9 matches as 0.85 <
                    // 0.9 <= 0.95. From 0.97 to 1.02, one of 0.01 needs the second clause: -0.03 <
                    // 0.01 <= 0.02. The open lower end stops a hit from counting again in the next
                    // step.
                    const float p = std::trunc(previous), n = std::trunc(time[l]);
                    const bool reached = (previous - p < t.exitTime && t.exitTime <= time[l] - p) ||
                                         (p != n && previous - n < t.exitTime && t.exitTime <= time[l] - n);
                    // Exit time and condition must hold in the same step; if the condition fails
                    // then, this transition waits for the next loop.
                    if (!reached)
                        continue;
                }
                bool holds;
                if (t.parameter < 2)
                    holds = floats[t.parameter] > t.threshold;
                else if (t.parameter == 2)
                    holds = float(count) == t.threshold;
                else
                    holds = grounded;
                // Transitions are tried in order and the first that holds wins, so their order in
                // the table is their priority.
                if (holds && t.destination != current[l])
                {
                    next[l] = t.destination;
                    nextTime[l] = 0.0f;
                    fade[l] = 0.0f;
                    fading[l] = true;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(current);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StateMachineStep_Baseline)->Unit(benchmark::kNanosecond);

struct ControllerOwner
{
    // Uses the kMemAnimation label, whose allocation count the read benchmark samples.
    memory::ChainedAllocator allocator{kMemAnimation};
    UInt32 m_ControllerSize = 0;
    ControllerConstant* m_Controller = nullptr;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobRoot(transfer, m_ControllerSize, "m_ControllerSize", m_Controller, "m_Controller", allocator, "Benchmark");
    }
};

/// About 1 MB stored: 40 controllers' worth of layers in one constant.
struct LargeControllerStream
{
    std::vector<uint8_t> bytes;
    LargeControllerStream()
    {
        memory::ChainedAllocator arena(kMemAnimation);
        std::vector<StateMachineConstant*> machines;
        std::vector<LayerSpec> layers;
        for (UInt32 copy = 0; copy < 40; ++copy)
        {
            ControllerConstant* part = BuildController(arena);
            for (UInt32 m = 0; m < part->m_StateMachineCount; ++m)
            {
                // The index is taken before the push, so each layer points at its own machine:
                // machine 1 of copy 3 becomes 16. In all there are 200 layers and machines.
                layers.push_back({static_cast<UInt32>(machines.size()), 0, 1.0f});
                machines.push_back(part->m_StateMachineArray[m].Get());
            }
        }
        ControllerOwner owner;
        owner.m_Controller = Controller(arena, machines, layers, {{kSpeed, kFloatType}, {kTurn, kFloatType}, {kCount, kIntType}, {kGrounded, kBoolType}});
        // A first write gives every pointer its target, as a load does; the packed size of that
        // is the blob's real size.
        Write(owner);
        memory::ChainedAllocator packed(kMemAnimation);
        size_t size = 0;
        CopyBlob(*owner.m_Controller, packed, size);
        // Must be set before the second write, since the size member is part of the stored bytes.
        owner.m_ControllerSize = static_cast<UInt32>(size);
        bytes = Write(owner);
        // The controller lives in the local arena, not in the owner's allocator, so the owner lets
        // go of it before both go out of scope.
        owner.m_Controller = nullptr;
    }
    static std::vector<uint8_t> Write(ControllerOwner& owner)
    {
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(memory, 0);
        owner.Transfer(write);
        // Writing has to be completed before the length is taken and the blocks are copied into
        // one contiguous vector.
        write.CompleteWriting();
        std::vector<uint8_t> bytes(memory.GetFileLength());
        MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
        reader.DirectRead(bytes.data(), 0, bytes.size());
        return bytes;
    }
};

const LargeControllerStream& GetLargeControllerStream()
{
    static const LargeControllerStream stream;
    return stream;
}

void BM_ControllerConstantRead_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetLargeControllerStream().bytes;
    // The cacher takes pointers to mutable bytes while the shared stream is const, so the run
    // works on its own copy.
    std::vector<uint8_t> block(bytes);
    uint8_t* blocks[] = {block.data()};
    BaseAllocator* label = GetMemoryManager().GetAllocator(kMemAnimation);
    int allocations = 0;
    for (auto _ : state)
    {
        // The block size equals the stream size, so the whole read comes from a single block.
        MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size());
        ControllerOwner owner;
        // Sampled after the owner exists, so the difference covers the read alone. Each iteration
        // overwrites the result, and the counter reports the last one.
        const int before = label->GetNumberOfAllocations();
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, bytes.size());
        owner.Transfer(read);
        read.GetCache().End();
        allocations = label->GetNumberOfAllocations() - before;
        benchmark::DoNotOptimize(owner.m_Controller);
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["stored bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ControllerConstantRead_Engine)->Unit(benchmark::kMicrosecond);

void BM_ControllerConstantRead_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetLargeControllerStream().bytes;
    for (auto _ : state)
    {
        // Allocation and release are timed too, as the engine run also creates and destroys its
        // owner in each iteration.
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(copy, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        std::free(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ControllerConstantRead_Baseline)->Unit(benchmark::kMicrosecond);
}
