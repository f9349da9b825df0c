// Writes the seed corpus of the blob fuzz target: for each owner shape a valid stream (nested
// pointers, empty arrays, a static vector), the same bytes for the checked readers, a packed
// copy for the copy check, a truncation and a stream whose first array count is 2^31; for the
// avatar constant also node and id counts that differ and a parent that comes after its node; for
// the controller constant also a state-machine index beyond its array and a selector loop.
// Usage: QuorrelBlobCorpusWriter Fuzz/Corpus/QuorrelBlobFuzzer
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/Support/QuorrelBlobFuzzFixture.h"
#include "Runtime/Core/CommonString.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"

namespace
{
using namespace quorrel;
using namespace quorrel_fuzz;

bool WriteCorpusFile(const std::string& folder, const std::string& name, uint8_t kind, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "QuorrelBlobCorpusWriter: cannot write %s\n", path.c_str());
        return false;
    }
    std::fputc(kind, file);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return true;
}

void FillValues(ValueArray& values, memory::Allocator& allocator, UInt32 floats)
{
    values.m_PositionCount = 2;
    values.m_PositionValues.Set(AllocateBlobElements<float3>(&allocator, 2));
    values.m_PositionValues[1] = {1, 2, 3, 0};
    values.m_QuaternionCount = 1;
    values.m_QuaternionValues.Set(AllocateBlobElements<float4>(&allocator, 1));
    values.m_QuaternionValues[0] = {0, 0, 0, 1};
    values.m_FloatCount = floats;
    values.m_FloatValues.Set(AllocateBlobElements<float>(&allocator, floats));
    values.m_BoolCount = 3;
    values.m_BoolValues.Set(AllocateBlobElements<bool>(&allocator, 3));
    values.m_BoolValues[2] = true;
}

template<class TRoot>
bool WriteShape(const std::string& folder, const char* name, BlobFuzzShape shape, BlobOwner<TRoot>& owner, size_t firstCountAt)
{
    const std::vector<uint8_t> stream = WriteOwnerStream(owner);
    bool ok = WriteCorpusFile(folder, std::string(name) + "-streamed.bin", BlobFuzzKindByte(shape, kFuzzStreamedRead), stream);
    ok &= WriteCorpusFile(folder, std::string(name) + "-checked.bin", BlobFuzzKindByte(shape, kFuzzCheckedRead), stream);
    std::vector<uint8_t> swapped = stream;
    for (size_t at = 0; at + 4 <= swapped.size(); at += 4)
        std::swap(swapped[at], swapped[at + 3]), std::swap(swapped[at + 1], swapped[at + 2]);
    ok &= WriteCorpusFile(folder, std::string(name) + "-swapped.bin", BlobFuzzKindByte(shape, kFuzzSwappedCheckedRead), swapped);
    ok &= WriteCorpusFile(folder, std::string(name) + "-truncated.bin", BlobFuzzKindByte(shape, kFuzzStreamedRead),
                          std::vector<uint8_t>(stream.begin(), stream.begin() + stream.size() / 2));
    std::vector<uint8_t> huge = stream;
    const UInt32 count = 0x80000000u;
    if (firstCountAt + 4 <= huge.size())
        std::memcpy(huge.data() + firstCountAt, &count, 4);
    ok &= WriteCorpusFile(folder, std::string(name) + "-count-2-31.bin", BlobFuzzKindByte(shape, kFuzzStreamedRead), huge);
    ok &= WriteCorpusFile(folder, std::string(name) + "-count-2-31-checked.bin", BlobFuzzKindByte(shape, kFuzzCheckedRead), huge);

    memory::ChainedAllocator target(kMemAnimation);
    size_t packedSize = 0;
    const uint8_t* packed = static_cast<const uint8_t*>(CopyBlob(*owner.m_Blob, target, packedSize));
    ok &= packed != nullptr &&
          WriteCorpusFile(folder, std::string(name) + "-packed.bin", BlobFuzzKindByte(shape, kFuzzPackedCheck), std::vector<uint8_t>(packed, packed + packedSize));
    return ok;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: QuorrelBlobCorpusWriter <corpus folder>\n");
        return 2;
    }
    InitializeMemory();
    if (GetCommonStringTable() == nullptr)
        InitializeCommonStringTable();
    const std::string folder = argv[1];
    bool ok = true;
    {
        // Two state machines, one with motion-set weights and one without, three layers and a
        // value array.
        BlobOwner<ControllerMemory> owner;
        owner.m_BlobSize = 1024;
        ControllerMemory* memory = AllocateBlobRecord<ControllerMemory>(&owner.allocator);
        owner.m_Blob = memory;
        memory->m_StateMachineCount = 2;
        memory->m_StateMachineMemory.Set(AllocateBlobElements<OffsetPtr<StateMachineMemory>>(&owner.allocator, 2));
        for (int i = 0; i < 2; ++i)
        {
            StateMachineMemory* machine = AllocateBlobRecord<StateMachineMemory>(&owner.allocator);
            machine->m_MotionSetCount = i == 0 ? 2 : 0;
            machine->m_MotionSetAutoWeightArray.Set(AllocateBlobElements<float>(&owner.allocator, machine->m_MotionSetCount));
            machine->m_TransitionIndex = -1;
            machine->m_InTransition = i == 1;
            memory->m_StateMachineMemory[i].Set(machine);
        }
        memory->m_LayerCount = 3;
        memory->m_LayerWeights.Set(AllocateBlobElements<float>(&owner.allocator, 3));
        ValueArray* values = AllocateBlobRecord<ValueArray>(&owner.allocator);
        FillValues(*values, owner.allocator, 4);
        memory->m_Values.Set(values);
        // The first count is the state-machine count right after the size member.
        ok &= WriteShape(folder, "controller", kFuzzControllerShape, owner, 4);
    }
    {
        BlobOwner<ValueArray> owner;
        owner.m_BlobSize = 256;
        owner.m_Blob = AllocateBlobRecord<ValueArray>(&owner.allocator);
        FillValues(*owner.m_Blob, owner.allocator, 0);
        ok &= WriteShape(folder, "values", kFuzzValueArrayShape, owner, 4);
    }
    {
        BlobOwner<HandShaped> owner;
        owner.m_BlobSize = 128;
        owner.m_Blob = AllocateBlobRecord<HandShaped>(&owner.allocator);
        for (int i = 0; i < 15; ++i)
            owner.m_Blob->m_HandBoneIndex[i] = i - 1;
        ValueArray* values = AllocateBlobRecord<ValueArray>(&owner.allocator);
        FillValues(*values, owner.allocator, 1);
        owner.m_Blob->m_Values.Set(values);
        // The static-vector count follows the size member.
        ok &= WriteShape(folder, "hand", kFuzzHandShape, owner, 4);
    }
    {
        // A muscle clip with a two-frame stream, a dense table, constants and value deltas; the
        // first count is that of the goal array inside the delta pose.
        BlobOwner<ClipMuscleConstant> owner;
        owner.m_BlobSize = 4096;
        ClipMuscleConstant* blob = AllocateBlobRecord<ClipMuscleConstant>(&owner.allocator);
        owner.m_Blob = blob;
        Clip* store = AllocateBlobRecord<Clip>(&owner.allocator);
        blob->m_Clip.Set(store);
        const float times[2] = {0.0f, 2.0f};
        UInt32 words[14] = {};
        std::memcpy(&words[0], &times[0], 4);
        words[1] = 1;
        std::memcpy(&words[7], &times[1], 4);
        words[8] = 1;
        const float c3 = 1.5f;
        std::memcpy(&words[6], &c3, 4);
        store->m_StreamedClip.dataSize = 14;
        store->m_StreamedClip.data.Set(AllocateBlobElements<UInt32>(&owner.allocator, 14));
        std::memcpy(store->m_StreamedClip.data.Get(), words, sizeof(words));
        store->m_StreamedClip.curveCount = 1;
        store->m_DenseClip.m_FrameCount = 2;
        store->m_DenseClip.m_CurveCount = 2;
        store->m_DenseClip.m_SampleRate = 30.0f;
        store->m_DenseClip.m_SampleArraySize = 4;
        store->m_DenseClip.m_SampleArray.Set(AllocateBlobElements<float>(&owner.allocator, 4));
        store->m_ConstantClip.dataSize = 2;
        store->m_ConstantClip.data.Set(AllocateBlobElements<float>(&owner.allocator, 2));
        ValueArrayConstant* binding = AllocateBlobRecord<ValueArrayConstant>(&owner.allocator);
        binding->m_ValueCount = 1;
        binding->m_ValueArray.Set(AllocateBlobElements<ValueConstant>(&owner.allocator, 1));
        store->m_Binding.Set(binding);
        blob->m_ValueArrayDeltaCount = 2;
        blob->m_ValueArrayDelta.Set(AllocateBlobElements<ValueDelta>(&owner.allocator, 2));
        blob->m_IndexArray[20] = 0;
        ok &= WriteShape(folder, "muscle-clip", kFuzzMuscleClipShape, owner, 4 + 68);
    }
    {
        // A 30-node avatar with its poses, a human of 5 nodes and root-motion records; the first
        // count is the avatar skeleton's node count.
        BlobOwner<AvatarConstant> owner;
        owner.m_BlobSize = 8192;
        owner.m_Blob = avatar_test::MakeStoredAvatarConstant(owner.allocator, 5);
        ok &= WriteShape(folder, "avatar", kFuzzAvatarShape, owner, 4);
        owner.m_Blob->m_AvatarSkeleton->m_IDCount = 29;
        const std::vector<uint8_t> counts = WriteOwnerStream(owner);
        ok &= WriteCorpusFile(folder, "avatar-id-count.bin", BlobFuzzKindByte(kFuzzAvatarShape, kFuzzStreamedRead), counts);
        owner.m_Blob->m_AvatarSkeleton->m_IDCount = 30;
        owner.m_Blob->m_AvatarSkeleton->m_Node[3].m_ParentId = 12;
        const std::vector<uint8_t> parent = WriteOwnerStream(owner);
        ok &= WriteCorpusFile(folder, "avatar-parent-after.bin", BlobFuzzKindByte(kFuzzAvatarShape, kFuzzCheckedRead), parent);
    }
    {
        // The sample controller: two motion sets, a blend tree, selectors; the first count is the
        // layer count.
        BlobOwner<ControllerConstant> owner;
        owner.m_BlobSize = 4096;
        owner.m_Blob = controller_test::SampleController(owner.allocator);
        ok &= WriteShape(folder, "controller-constant", kFuzzControllerConstantShape, owner, 4);
        // The first layer runs a state machine that does not exist.
        owner.m_Blob->m_LayerArray[0]->m_StateMachineIndex = 7;
        ok &= WriteCorpusFile(folder, "controller-constant-machine-index.bin", BlobFuzzKindByte(kFuzzControllerConstantShape, kFuzzStreamedRead),
                              WriteOwnerStream(owner));
        owner.m_Blob->m_LayerArray[0]->m_StateMachineIndex = 0;
        // The entry node leads to the exit node and back: the resolution must stop.
        StateMachineConstant& machine = *owner.m_Blob->m_StateMachineArray[0];
        machine.m_SelectorStateConstantArray[1]->m_TransitionConstantArray[0]->m_Destination = 30000;
        ok &= WriteCorpusFile(folder, "controller-constant-selector-loop.bin", BlobFuzzKindByte(kFuzzControllerConstantShape, kFuzzCheckedRead),
                              WriteOwnerStream(owner));
    }
    return ok ? 0 : 1;
}
