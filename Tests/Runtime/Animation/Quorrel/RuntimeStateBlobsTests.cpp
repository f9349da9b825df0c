// Runtime-state records packed by CopyBlob: record sizes, the block order of a packed
// controller memory, relocation, null and empty members, the per-type map's copy against the
// field-by-field packer, and the check of copied blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Quorrel/Memory/InPlaceAllocator.h"
#include "Runtime/Animation/Quorrel/RuntimeStateBlobs.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"

using namespace quorrel;

namespace
{
// Reads through memcpy because the bytes may sit in a vector of uint8_t, where neither an int64_t
// object nor its alignment can be assumed.
int64_t OffsetAt(const void* block, size_t at)
{
    int64_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + at, 8);
    return value;
}

// One state machine with one motion set, one layer, and two float values.
struct ExampleControllerMemory
{
    // Provides the storage for the blocks that memory points to, so the example has to stay alive
    // while its memory is read or packed.
    memory::ChainedAllocator allocator{kMemAnimation};
    ControllerMemory memory;

    ExampleControllerMemory()
    {
        // Each count is set together with its array: the packer takes the length from the count,
        // and a count of 0 drops the array.
        memory.m_StateMachineCount = 1;
        memory.m_StateMachineMemory.Set(AllocateBlobElements<OffsetPtr<StateMachineMemory>>(&allocator, 1));
        StateMachineMemory* machine = AllocateBlobRecord<StateMachineMemory>(&allocator);
        machine->m_MotionSetCount = 1;
        machine->m_MotionSetAutoWeightArray.Set(AllocateBlobElements<float>(&allocator, 1));
        machine->m_MotionSetAutoWeightArray[0] = 0.25f;
        // The values differ from zero and from each other, so a field that is skipped or read from
        // the wrong place shows up; -3 also checks that the sign survives.
        machine->m_TransitionIndex = -3;
        machine->m_TransitionDuration = 1.5f;
        machine->m_ResetPlayableGraph = true;
        memory.m_StateMachineMemory[0].Set(machine);
        memory.m_LayerCount = 1;
        memory.m_LayerWeights.Set(AllocateBlobElements<float>(&allocator, 1));
        memory.m_LayerWeights[0] = 0.75f;
        ValueArray* values = AllocateBlobRecord<ValueArray>(&allocator);
        values->m_FloatCount = 2;
        values->m_FloatValues.Set(AllocateBlobElements<float>(&allocator, 2));
        values->m_FloatValues[0] = 3.0f;
        values->m_FloatValues[1] = 4.0f;
        memory.m_Values.Set(values);
        memory.m_FirstEval = 1;
        memory.m_InPlayback = true;
    }
};

// The count and the entry are asserted before anything is read through them. A failed ASSERT
// leaves this helper only, and the calling test continues.
void ExpectExampleValues(const ControllerMemory& m)
{
    ASSERT_EQ(m.m_StateMachineCount, 1u);
    const StateMachineMemory* machine = m.m_StateMachineMemory[0].Get();
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->m_MotionSetAutoWeightArray[0], 0.25f);
    EXPECT_EQ(machine->m_TransitionIndex, -3);
    EXPECT_EQ(machine->m_TransitionDuration, 1.5f);
    EXPECT_TRUE(machine->m_ResetPlayableGraph);
    EXPECT_EQ(m.m_LayerWeights[0], 0.75f);
    EXPECT_EQ(m.m_Values->m_FloatValues[1], 4.0f);
    EXPECT_EQ(m.m_FirstEval, 1);
    EXPECT_TRUE(m.m_InPlayback);
}

// Returns the packed bytes by value because the target allocator ends with this call. A vector of
// bytes does not promise 16-byte alignment, so callers go through AlignedBlock before reading them
// as records. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
// value.
template<class T>
std::vector<uint8_t> Pack(T& root)
{
    memory::ChainedAllocator target(kMemAnimation);
    size_t size = 0;
    void* block = CopyBlob(root, target, size);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    return std::vector<uint8_t>(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
}

/// Bytes at a 16-aligned address, as a copy made from an allocator holds them.
struct AlignedBlock
{
    // Rounding up costs at most 15 bytes, so the 32 spare bytes plus shift leave room for the
    // whole copy. A non-zero shift places the data off the 16-byte boundary on purpose.
    explicit AlignedBlock(const std::vector<uint8_t>& bytes, size_t shift = 0) : storage(bytes.size() + 32 + shift)
    {
        // Adding 15 and clearing the low four bits rounds up: 0x1009 becomes 0x1018, then 0x1010.
        // An address that is already aligned stays as it is.
        uintptr_t at = (reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15);
        data = reinterpret_cast<uint8_t*>(at) + shift;
        std::memcpy(data, bytes.data(), bytes.size());
    }
    std::vector<uint8_t> storage;
    // Points into storage's buffer, so it is valid only while this object lives and storage is not
    // resized.
    uint8_t* data;
};
}

TEST(QuorrelRuntimeStateBlobs, BlobSizesEqualMemorySizes)
{
    // Default records have zero counts and null pointers, so each computed size is the root record
    // alone. The next test builds its positions from the same sizes: 48, 120 and 96.
    AvatarFrameState frame;
    ControllerMemory controller;
    StateMachineMemory machine;
    ValueArray values;
    ValueArrayConstant constants;
    ValueConstant constant;
    EXPECT_EQ(ComputeBlobSize(frame), 176u);
    EXPECT_EQ(ComputeBlobSize(controller), 48u);
    EXPECT_EQ(ComputeBlobSize(machine), 120u);
    EXPECT_EQ(ComputeBlobSize(values), 96u);
    EXPECT_EQ(ComputeBlobSize(constants), 16u);
    EXPECT_EQ(ComputeBlobSize(constant), 12u);
}

TEST(QuorrelRuntimeStateBlobs, PackedControllerBlockOrder)
{
    ExampleControllerMemory example;
    const std::vector<uint8_t> packed = Pack(example.memory);
    // ControllerMemory [0,48), entry array [48,56), StateMachineMemory [56,176), its weight
    // [176,180), the layer weight [180,184), ValueArray [184,280), its floats [280,288).
    ASSERT_EQ(packed.size(), 288u);
    // at is the position of a pointer field within the block, offset the value expected in it.
    struct Case
    {
        size_t at;
        int64_t offset;
    };
    // An offset counts from the pointer's own position, not from the start of the block: the field
    // at 24 holds 156 and leads to 180, the layer weight. The field at 64 is the machine's pointer
    // at 56 + 8, and 64 + 112 = 176. The last two belong to empty arrays of the ValueArray and
    // stay 0.
    for (Case c : {Case{8, 40}, Case{48, 8}, Case{64, 112}, Case{24, 156}, Case{32, 152}, Case{184 + 56, 40}, Case{184 + 8, 0}, Case{184 + 88, 0}})
        EXPECT_EQ(OffsetAt(packed.data(), c.at), c.offset) << c.at;
    float weight;
    std::memcpy(&weight, packed.data() + 176, 4);
    EXPECT_EQ(weight, 0.25f);

    // Moved to two other 16-aligned addresses, every pointer resolves to equal values.
    for (int copy = 0; copy < 2; ++copy)
    {
        // Relative offsets let the block move as plain bytes, with no pointer patched afterwards.
        // Validation is asserted first because the cast below reads through those offsets.
        AlignedBlock moved(packed);
        ASSERT_TRUE(ValidateBlob<ControllerMemory>(moved.data, packed.size()));
        ExpectExampleValues(*reinterpret_cast<ControllerMemory*>(moved.data));
    }
}

TEST(QuorrelRuntimeStateBlobs, NullAndEmptyMembersCopyAsZero)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    ControllerMemory memory;
    // A count of 0 is a null array whatever the pointer holds.
    memory.m_LayerWeights.Set(AllocateBlobElements<float>(&allocator, 1));
    std::vector<uint8_t> packed = Pack(memory);
    // The weight allocated above has no count, so the root is the whole block and its three
    // pointers are 0.
    ASSERT_EQ(packed.size(), 48u);
    EXPECT_EQ(OffsetAt(packed.data(), 8), 0);
    EXPECT_EQ(OffsetAt(packed.data(), 24), 0);
    EXPECT_EQ(OffsetAt(packed.data(), 32), 0);

    // A null state-machine entry stays 0 and gets no block.
    memory.m_StateMachineCount = 2;
    // Entry 0 stays null and entry 1 gets a machine. The block is then 48 for the root, 2 * 8 for
    // the entries and 120 for one machine; entry 1 lies at 56 and its offset of 8 leads to the
    // machine at 64.
    memory.m_StateMachineMemory.Set(AllocateBlobElements<OffsetPtr<StateMachineMemory>>(&allocator, 2));
    memory.m_StateMachineMemory[1].Set(AllocateBlobRecord<StateMachineMemory>(&allocator));
    packed = Pack(memory);
    ASSERT_EQ(packed.size(), 48u + 16 + 120);
    EXPECT_EQ(OffsetAt(packed.data(), 48), 0);
    EXPECT_EQ(OffsetAt(packed.data(), 56), 8);
}

TEST(QuorrelRuntimeStateBlobs, PositionsAndFrameStateKeepEveryLane)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    ValueArray values;
    values.m_PositionCount = 3;
    // A float3 holds four floats, 16 bytes, so three of them add 48 to the 96 of the record. The
    // fourth lane gets 10 + i to show that it is carried along.
    values.m_PositionValues.Set(AllocateBlobElements<float3>(&allocator, 3));
    for (int i = 0; i < 3; ++i)
        values.m_PositionValues[i] = {1.0f, 2.0f, 3.0f, float(10 + i)};
    const std::vector<uint8_t> packed = Pack(values);
    ASSERT_EQ(packed.size(), 96u + 48);
    EXPECT_EQ(OffsetAt(packed.data(), 8), 96 - 8);
    float w;
    // The last position begins at 96 + 2 * 16 = 128 and its fourth lane 12 bytes later, at 140;
    // that is element 2, so the value is 10 + 2 = 12.
    std::memcpy(&w, packed.data() + 96 + 2 * 16 + 12, 4);
    EXPECT_EQ(w, 12.0f);

    AvatarFrameState frame;
    frame.m_LeftFootX.t = {1, 2, 3, 4};
    frame.m_RightFootX.q = {0, 1, 0, 0};
    frame.m_Pivot = {5, 6, 7, 8};
    frame.m_PivotWeight = 0.5f;
    frame.m_SkeletonPoseOutputReady = true;
    const std::vector<uint8_t> one = Pack(frame);
    ASSERT_EQ(one.size(), 176u);
    AlignedBlock moved(one);
    const AvatarFrameState& copy = *reinterpret_cast<AvatarFrameState*>(moved.data);
    // Compares raw bytes from m_AvatarX on, for the length of three transforms and one float3. It
    // therefore depends on these members lying back to back in the record.
    EXPECT_EQ(std::memcmp(&copy.m_AvatarX, &frame.m_AvatarX, 3 * sizeof(xform) + sizeof(float3)), 0);
    EXPECT_EQ(copy.m_PivotWeight, 0.5f);
    // Left at its default while m_SkeletonPoseOutputReady was set, so swapping the two flags would
    // be noticed.
    EXPECT_FALSE(copy.m_FirstEval);
    EXPECT_TRUE(copy.m_SkeletonPoseOutputReady);
}

TEST(QuorrelRuntimeStateBlobs, CopyBlobNeedsRoomInTheTargetAllocator)
{
    ExampleControllerMemory example;
    // The example packs to 288 bytes and cannot fit into 256. size starts at 1 so that the check
    // for 0 proves the failing call wrote it.
    alignas(16) unsigned char small[256];
    memory::InPlaceAllocator tooSmall(small, sizeof(small));
    size_t size = 1;
    EXPECT_EQ(CopyBlob(example.memory, tooSmall, size), nullptr);
    EXPECT_EQ(size, 0u);

    // Exactly the packed size. The buffer is 16-aligned already, so no byte is spent on alignment
    // and the block starts at the buffer's first byte.
    alignas(16) unsigned char room[288];
    memory::InPlaceAllocator exact(room, sizeof(room));
    EXPECT_EQ(CopyBlob(example.memory, exact, size), room);
    EXPECT_EQ(size, 288u);
}

namespace
{
// Records the animation blobs do not have but the map must handle: fields transferred in another
// order than they lie, an array of records that hold pointers, and a field written from a
// temporary (which no map can describe).
struct ReorderedRecord
{
    // Declared as tag, count, pointer, short, but transferred as short, array, tag. The packed
    // form therefore differs from the memory image, and an array of these records cannot be copied
    // as one run of bytes.
    UInt8 m_Tag = 0;
    UInt32 m_Count = 0;
    OffsetPtr<float> m_Values;
    UInt16 m_Short = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Short, "m_Short");
        TransferBlobArray(m_Values, m_Count, "m_Values", transfer);
        transfer.Transfer(m_Tag, "m_Tag");
    }
};

// Its items hold pointers of their own, so copying the array must also follow the pointer inside
// each element and place that element's payload.
struct RecordArrayOwner
{
    UInt8 m_Flag = 0;
    UInt32 m_Count = 0;
    OffsetPtr<ReorderedRecord> m_Items;
    OffsetPtr<ValueArray> m_Values;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        TransferBlobArray(m_Items, m_Count, "m_Items", transfer);
        TransferOffsetPtr(m_Values, "m_Values", transfer);
    }
};

struct TemporaryField
{
    float m_Value = 0.0f;
    OffsetPtr<float> m_Single;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The transferred value lives on the stack and no byte of the record holds it: an m_Value
        // of 1.5 is written as 3.0. A map from record bytes to blob bytes has no source position
        // for it.
        float doubled = m_Value * 2.0f;
        transfer.Transfer(doubled, "m_Doubled");
        TransferOffsetPtr(m_Single, "m_Single", transfer);
    }
};

// Packs the same root twice, through CopyBlob and through the field packer, into separate
// allocators. The sizes are asserted equal before memcmp, so it does not read past the shorter
// block. All bytes are compared, so padding must come out the same on both paths too.
template<class T>
void ExpectSameAsFieldCopy(T& root, const char* what)
{
    memory::ChainedAllocator fastTarget(kMemAnimation);
    memory::ChainedAllocator fieldTarget(kMemAnimation);
    size_t fastSize = 0;
    size_t fieldSize = 0;
    const void* fast = CopyBlob(root, fastTarget, fastSize);
    const void* fields = quorrel::detail::CopyBlobByFields(root, fieldTarget, fieldSize);
    ASSERT_NE(fast, nullptr) << what;
    ASSERT_NE(fields, nullptr) << what;
    ASSERT_EQ(fastSize, fieldSize) << what;
    EXPECT_EQ(std::memcmp(fast, fields, fastSize), 0) << what;
}
}

TEST(QuorrelRuntimeStateBlobs, MapCopyMatchesFieldCopy)
{
    ExampleControllerMemory example;
    ExpectSameAsFieldCopy(example.memory, "example controller memory");

    // Null and empty members: a count without a payload, a payload without a count, null entries.
    memory::ChainedAllocator allocator(kMemAnimation);
    ControllerMemory sparse;
    // A count of 3 with no array behind it. Below, the entry array has three slots with just the
    // last one filled, and that machine has a weight array but a count of 0.
    sparse.m_LayerCount = 3;
    sparse.m_StateMachineMemory.Set(AllocateBlobElements<OffsetPtr<StateMachineMemory>>(&allocator, 3));
    sparse.m_StateMachineCount = 3;
    StateMachineMemory* noWeights = AllocateBlobRecord<StateMachineMemory>(&allocator);
    noWeights->m_MotionSetAutoWeightArray.Set(AllocateBlobElements<float>(&allocator, 2));
    sparse.m_StateMachineMemory[2].Set(noWeights);
    ExpectSameAsFieldCopy(sparse, "sparse controller memory");

    // A controller like the recorder's, with padding bytes that hold garbage in the source.
    ControllerMemory large;
    large.m_StateMachineCount = 40;
    large.m_StateMachineMemory.Set(AllocateBlobElements<OffsetPtr<StateMachineMemory>>(&allocator, 40));
    for (UInt32 i = 0; i < 40; ++i)
    {
        void* bytes = allocator.Allocate(sizeof(StateMachineMemory), alignof(StateMachineMemory));
        // Fills the memory before construction, so bytes the constructor does not write are not
        // conveniently zero.
        std::memset(bytes, 0xCD, sizeof(StateMachineMemory));
        StateMachineMemory* machine = new (bytes) StateMachineMemory;
        // Bytes 4 to 7 lie just before the array pointer at offset 8. They are filled again
        // because construction may have written them; a map copy that took this padding along
        // would differ from the field packer's block.
        std::memset(reinterpret_cast<uint8_t*>(machine) + 4, 0xCD, 4);
        // Cycles through 0 to 4 weights, so payload sizes vary between machines and every fifth
        // machine has an empty array.
        machine->m_MotionSetCount = i % 5;
        machine->m_MotionSetAutoWeightArray.Set(AllocateBlobElements<float>(&allocator, i % 5));
        machine->m_CurrentStateIndex = i;
        machine->m_InTransition = (i & 1) != 0;
        large.m_StateMachineMemory[i].Set(machine);
    }
    large.m_Values.Set(AllocateBlobRecord<ValueArray>(&allocator));
    // Positions need a stricter alignment than bools, and three bools end at an odd size, so both
    // packers must agree on the gaps between payloads.
    large.m_Values->m_PositionCount = 3;
    large.m_Values->m_PositionValues.Set(AllocateBlobElements<float3>(&allocator, 3));
    large.m_Values->m_BoolCount = 3;
    large.m_Values->m_BoolValues.Set(AllocateBlobElements<bool>(&allocator, 3));
    ExpectSameAsFieldCopy(large, "large controller memory");

    AvatarFrameState frame;
    frame.m_Pivot = {5, 6, 7, 8};
    frame.m_FirstEval = true;
    ExpectSameAsFieldCopy(frame, "frame state");

    ControllerConstant* controller = controller_test::SampleController(allocator);
    ExpectSameAsFieldCopy(*controller, "controller constant");
    AvatarConstant* avatar = avatar_test::MakeStoredAvatarConstant(allocator, 3);
    ExpectSameAsFieldCopy(*avatar, "avatar constant");

    RecordArrayOwner owner;
    owner.m_Flag = 7;
    owner.m_Count = 3;
    owner.m_Items.Set(AllocateBlobElements<ReorderedRecord>(&allocator, 3));
    // Item i has i floats, so the first is empty and the others have payloads of different length.
    // 0x1000 + i has two different bytes, which shows a short that is cut or misplaced.
    for (UInt32 i = 0; i < 3; ++i)
    {
        owner.m_Items[i].m_Tag = static_cast<UInt8>(i + 1);
        owner.m_Items[i].m_Short = static_cast<UInt16>(0x1000 + i);
        owner.m_Items[i].m_Count = i;
        owner.m_Items[i].m_Values.Set(AllocateBlobElements<float>(&allocator, i));
    }
    ExpectSameAsFieldCopy(owner, "array of reordered records");
    // The transfer order differs from the member order, so the record must be marked as not
    // copyable in place.
    EXPECT_FALSE(GetBlobLayout<ReorderedRecord>().inPlace);

    TemporaryField temporary;
    temporary.m_Value = 1.5f;
    temporary.m_Single.Set(AllocateBlobElements<float>(&allocator, 1));
    ExpectSameAsFieldCopy(temporary, "field from a temporary");
    // No regular layout exists for this record, yet CopyBlob had to match the field packer just
    // above: irregular records still have to be packed correctly.
    EXPECT_FALSE(GetBlobLayout<TemporaryField>().regular);

    // The recorder's records take the map's path.
    EXPECT_TRUE(GetBlobLayout<ControllerMemory>().regular);
    // These layout checks give the comparisons above their meaning. If a record's layout were
    // irregular and CopyBlob went field by field, both sides would agree without the map being
    // tested.
    EXPECT_TRUE(GetBlobLayout<StateMachineMemory>().regular);
    EXPECT_TRUE(GetBlobLayout<ControllerConstant>().regular);
    EXPECT_TRUE(GetBlobLayout<AvatarConstant>().regular);
}

TEST(QuorrelRuntimeStateBlobs, ValidatorRefusesMalformedBlocks)
{
    ExampleControllerMemory example;
    const std::vector<uint8_t> packed = Pack(example.memory);
    struct Case
    {
        // A case writes the first width bytes of value at position at, then validates with the
        // given size; width 0 changes nothing. shift moves the block off its alignment. Writing
        // fewer than 8 bytes relies on little-endian order, where the low bytes come first.
        const char* what;
        size_t at;
        int64_t value;
        size_t width;
        size_t size;
        size_t shift;
    };
    // Pointer cases add value to at: 32 + 4096 is far outside, 32 + 156 = 188 is no multiple of 8,
    // and 48 - 48 = 0 and 48 - 40 = 8 land in the root. A size of 284 cuts off the last float, and
    // 40 is less than the 48-byte root. The count 0x40000000 times 4 bytes is 2^32, which wraps to
    // 0 in 32 bits, so the size check needs wider arithmetic.
    const Case cases[] = {
        {"valid", 0, 0, 0, 288, 0},
        {"values outside", 32, 4096, 8, 288, 0},
        {"values misaligned", 32, 156, 8, 288, 0},
        {"entry backwards", 48, -48, 8, 288, 0},
        {"entry onto the root", 48, -40, 8, 288, 0},
        {"bool not 0 or 1", 44, 2, 1, 288, 0},
        {"payload past the end", 0, 0, 0, 284, 0},
        {"huge layer count", 16, 0x40000000, 4, 288, 0},
        {"array without payload", 24, 0, 8, 288, 0},
        {"block not 16-aligned", 0, 0, 0, 288, 8},
        {"smaller than the root", 0, 0, 0, 40, 0},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy of the packed bytes, so one case's change does not
        // carry over into the next.
        AlignedBlock block(packed, c.shift);
        if (c.width != 0)
            std::memcpy(block.data + c.at, &c.value, c.width);
        // The label decides the expected result: "valid" must pass and the other cases must be
        // refused. Renaming that entry would turn its expectation around.
        EXPECT_EQ(ValidateBlob<ControllerMemory>(block.data, c.size), std::strcmp(c.what, "valid") == 0) << c.what;
    }
    // A null block is refused even with a size that would otherwise fit.
    EXPECT_FALSE(ValidateBlob<ControllerMemory>(nullptr, 288));
}
