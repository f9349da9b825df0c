// Reference remapping, checked reading and type-tree building of script fields beside plain work:
// remapping a script of 1,000 plain fields and 10 references against a loop visiting all 1,010
// field values through the binary-read list; an Int32[100,000] field read by the checked reader
// against the binary reader on the same bytes; the type tree of a 500-field script against pushing
// 500 node records onto a std::vector.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

// Element count shared by the stored script and by both checked-read cases. The stored bytes, the
// target arrays, the last-element reads and the byte rates all depend on it, so a change here
// moves them together.
constexpr int kCheckedArrayLength = 100000;

// Made on the first call and kept for the rest of the process, as nothing here deletes it. Cases
// that create scripts call this before New so that the world exists by then.
ScriptFieldWorld& KindsWorld()
{
    static ScriptFieldWorld* world = new ScriptFieldWorld();
    return *world;
}

// Maps each id to itself, so a remap pass over id 503 writes 503's wrapper back. The script
// therefore holds the same ten references after a pass as before it, and each timed iteration does
// equal work.
class KeepingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override { return instanceID; }
};

// The ten texture wrappers under ids 500..509; the bridge answers from them directly, as the
// engine's bridge does from the wrapper and the object map (the test world's bridge searches).
ScriptingObjectPtr g_RemapTextures[10];
// Linear search of at most ten slots: the wrapper in slot 3 gives 503, and one that is not in the
// table gives 0.
int32_t RemapBenchInstanceID(ScriptingObjectPtr wrapper)
{
    for (int i = 0; i < 10; ++i)
    {
        if (g_RemapTextures[i] == wrapper)
            return 500 + i;
    }
    return 0;
}
ScriptingObjectPtr RemapBenchWrapper(int32_t instanceID)
{
    // The half-open range check keeps the index within the ten slots: 509 reads slot 9, while 499
    // and 510 give nullptr.
    return instanceID >= 500 && instanceID < 510 ? g_RemapTextures[instanceID - 500] : nullptr;
}

// Both remap cases share the one script built by the first call. That call also fills the texture
// table and changes the bridge, so it has to come before any remap pass; later calls only return
// the pointer.
F::Plain1000Refs10* FilledRemapScript()
{
    KindsWorld();
    static F::Plain1000Refs10* script = [] {
        F::Plain1000Refs10* s = New<F::Plain1000Refs10>();
        for (int i = 0; i < 1000; ++i)
            s->values[i] = i;
        for (int i = 0; i < 10; ++i)
        {
            g_RemapTextures[i] = KindsWorld().AddObject(500 + i, mr::ClassOf<F::Texture>());
            s->references[i] = mr::Ref<F::Texture>::FromObject(static_cast<mr::Object*>(g_RemapTextures[i]));
        }
        // Starts from a copy of the current bridge so that only these three callbacks change and
        // the others keep their values. It is installed after the loop above because the callbacks
        // answer from the table which that loop fills. The new bridge stays installed after this
        // function returns.
        ScriptFieldBridge bridge = GetScriptFieldBridge();
        bridge.getInstanceIDFromWrapper = &RemapBenchInstanceID;
        bridge.getWrapperForInstanceID = &RemapBenchWrapper;
        bridge.getLiveWrapperForInstanceID = &RemapBenchWrapper;
        SetScriptFieldBridge(bridge);
        return s;
    }();
    return script;
}

void BM_Remap1010Fields_Engine(benchmark::State& state)
{
    F::Plain1000Refs10* script = FilledRemapScript();
    ScriptingClassPtr klass = mr::ClassOf<F::Plain1000Refs10>();
    // Starts empty for this case alone. The command set is obtained once, outside the loop, so the
    // timing covers running the commands and not building them.
    std::atomic<ScriptFieldCommandSet*> slot{nullptr};
    bool warning = false;
    const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey::FromValue(263), warning);
    const ScriptFieldInstance instance{true, script, klass, -1};
    // Declared before the transfer, which is given its address, so the functor is destroyed after
    // the transfer.
    KeepingFunctor functor;
    // One pass over many objects keeps its transfer.
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    for (auto _ : state)
    {
        ExecuteScriptFieldCommands(list->commands.begin(), list->commands.end(), instance, &transfer);
        benchmark::DoNotOptimize(script->references[9].get());
    }
    // The loop runs commands from this set through list, so the set can be freed only after the
    // last pass.
    FreeScriptFieldCommandSetNow(slot.load());
}
BENCHMARK(BM_Remap1010Fields_Engine);

void BM_Remap1010Fields_Baseline(benchmark::State& state)
{
    F::Plain1000Refs10* script = FilledRemapScript();
    ScriptingClassPtr klass = mr::ClassOf<F::Plain1000Refs10>();
    // This list is a local value and not a cached set, so it needs no explicit free at the end.
    const ScriptFieldCommandList list = BuildList(klass, kScriptFieldBinaryRead);
    const ScriptFieldInstance instance{true, script, klass, -1};
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (const ScriptFieldCommand& command : list.commands)
        {
            uint32_t value = 0;
            // Copies four bytes from wherever the field lies in the script. For a reference field
            // these are bytes of the stored reference, not an instance id, so this loop measures
            // visiting fields without any lookup.
            std::memcpy(&value, instance.FieldAddress(command.descriptor.offset), sizeof(value));
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Remap1010Fields_Baseline);

struct CheckedArrayData
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

// Tree and bytes come from the same script, so the tree describes exactly the bytes it is used to
// read. Built on the first call, ahead of the timed loops, and shared by both cases.
CheckedArrayData& StoredIntArray()
{
    static CheckedArrayData data = [] {
        KindsWorld();
        F::IntArray* script = New<F::IntArray>();
        script->a = mr::Array<int32_t>::New(kCheckedArrayLength);
        for (int i = 0; i < kCheckedArrayLength; ++i)
            script->a.Data()[i] = i;
        CheckedArrayData out;
        out.tree = BuildTree(script, mr::ClassOf<F::IntArray>());
        out.bytes = WriteFields(script);
        // These 16 extra bytes lie past the stored data. Both readers subtract the same 16 to get
        // the length they may read, so the two numbers must change together.
        out.bytes.resize(out.bytes.size() + 16);
        return out;
    }();
    return data;
}

void BM_CheckedReadIntArray_Engine(benchmark::State& state)
{
    CheckedArrayData& data = StoredIntArray();
    F::IntArray* script = New<F::IntArray>();
    script->a = mr::Array<int32_t>::New(kCheckedArrayLength);
    ScriptingClassPtr klass = mr::ClassOf<F::IntArray>();
    const ScriptFieldCommandList list = BuildList(klass, kScriptFieldTypeTreeCheckedRead);
    const ScriptFieldInstance instance{true, script, klass, -1};
    const size_t length = data.bytes.size() - 16;
    // The cacher takes an array of block pointers. Here the whole buffer is one block, so the
    // address of this single pointer serves as that array, and the pointer must outlive every
    // cacher made in the loop.
    uint8_t* block = data.bytes.data();
    for (auto _ : state)
    {
        MemoryCacherReadBlocks cacher(&block, length, data.bytes.size());
        TypeTreeCheckedReadTransfer transfer;
        transfer.Init(data.tree.Root(), 0, length, 0).InitRead(cacher, 0, length);
        // Opens the root node that the field commands then read under. The EndTransfer below
        // closes it, so the pair has to enclose the whole command run.
        transfer.BeginTransfer("Base", "IntArray", nullptr, true);
        ExecuteScriptFieldCommands(list.commands.begin(), list.commands.end(), instance, &transfer);
        transfer.EndTransfer();
        // Goes through script->a again instead of a saved pointer, so it reads the array the field
        // holds after the transfer.
        benchmark::DoNotOptimize(script->a.Data()[kCheckedArrayLength - 1]);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kCheckedArrayLength) * 4);
}
BENCHMARK(BM_CheckedReadIntArray_Engine)->Unit(benchmark::kMicrosecond);

void BM_CheckedReadIntArray_Baseline(benchmark::State& state)
{
    CheckedArrayData& data = StoredIntArray();
    const size_t length = data.bytes.size() - 16;
    uint8_t* block = data.bytes.data();
    dynamic_array<int32_t> values(kMemTempAlloc);
    for (auto _ : state)
    {
        MemoryCacherReadBlocks cacher(&block, length, data.bytes.size());
        BinaryReadTransfer reader;
        reader.SetupRead(0).InitRead(cacher, 0, length);
        // Reads the array from offset 0 with no type tree or field commands, which relies on the
        // array being the first thing in the stored bytes.
        reader.TransferSTLStyleArray(values);
        benchmark::DoNotOptimize(values[kCheckedArrayLength - 1]);
    }
    // Counts element bytes only, 100,000 * 4 = 400,000 a pass, in both cases, so the two rates
    // compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(kCheckedArrayLength) * 4);
}
BENCHMARK(BM_CheckedReadIntArray_Baseline)->Unit(benchmark::kMicrosecond);

void BM_TypeTree500Fields_Engine(benchmark::State& state)
{
    KindsWorld();
    F::Ints500* script = New<F::Ints500>();
    ScriptingClassPtr klass = mr::ClassOf<F::Ints500>();
    std::atomic<ScriptFieldCommandSet*> slot{nullptr};
    bool warning = false;
    // Obtained before the loop, so the timing covers building the tree from ready commands. The
    // tree and its transfer are made anew in each pass, since a pass must begin with an empty
    // tree.
    const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{kScriptFieldTypeTreeBuild, 0}, warning);
    const ScriptFieldInstance instance{true, script, klass, -1};
    for (auto _ : state)
    {
        TypeTree tree;
        TypeTreeBuildTransfer transfer(tree, 0);
        transfer.BeginTransfer("Base", "Ints500", nullptr, kNoTransferMetaFlags);
        ExecuteScriptFieldCommands(list->commands.begin(), list->commands.end(), instance, &transfer);
        transfer.EndTransfer();
        benchmark::DoNotOptimize(tree.GetNodeCount());
    }
    FreeScriptFieldCommandSetNow(slot.load());
}
BENCHMARK(BM_TypeTree500Fields_Engine)->Unit(benchmark::kMicrosecond);

void BM_TypeTree500Fields_Baseline(benchmark::State& state)
{
    KindsWorld();
    F::Ints500* script = New<F::Ints500>();
    const TypeTree built = BuildTree(script, mr::ClassOf<F::Ints500>());
    for (auto _ : state)
    {
        std::vector<TypeTreeNode> nodes;
        // Starts at 1 to leave out the root node. The vector has no reserve, so its regrowth is
        // part of the baseline's time.
        for (size_t i = 1; i < built.GetNodeCount(); ++i)
            nodes.push_back(built.NodeAt(i));
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(BM_TypeTree500Fields_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace

