// [ClipMuscleConstant] Reading older stored versions (index entries moved up by three, loop time
// from loop blend, human pose offsets moved), fixed-capacity arrays stored longer or shorter
// than their capacity in both reading kinds, and the blob's round trip.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Tests/Runtime/Animation/Quorrel/QuorrelBlobTestSupport.h"

namespace clip_muscle_constant_tests
{
using namespace quorrel;
using namespace quorrel_test;

// A muscle clip as an older version stored it: only the fields a case needs, the index entries
// at any count, a trailing float that shows the reader stayed in step.
struct OldMuscleClip
{
    int version = 3;
    // A plain vector is used so that the stored count can be below, at or above the capacity of
    // the array that reads it.
    std::vector<SInt32> indices;
    bool loopBlend = false;
    bool storeLoopTime = true;
    float trailer = 42.0f;

    // Takes the name of the type that reads it, so the stored tree passes for an older
    // ClipMuscleConstant.
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(indices, "m_IndexArray");
        // Leaving the field out of the tree is what a version 1 clip looks like to the reader;
        // storing false would be a different case.
        if (storeLoopTime)
        {
            bool loopTime = false;
            transfer.Transfer(loopTime, "m_LoopTime");
        }
        transfer.Transfer(loopBlend, "m_LoopBlend");
        // One or two bools come before this, so the padding is needed to bring the float to a
        // 4-byte boundary.
        transfer.Align();
        // Stored under the name of a real field, so the reader delivers it in m_CycleOffset, where
        // the test can check it.
        transfer.Transfer(trailer, "m_CycleOffset");
    }
};

struct OldPose
{
    int version = 1;
    std::vector<Vector3f> tdof;
    static const char* GetTypeString() { return "HumanPose"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(tdof, "m_TDoFArray");
    }
};

// Wraps the pose in an owner fixed at version 3, so that the pose's own version is the one thing
// that varies.
struct OldPoseOwner
{
    OldPose pose;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(pose, "m_DeltaPose");
    }
};

// Entry i holds 1000 + i, so a value found after reading tells which stored entry it came from.
std::vector<SInt32> Numbered(size_t count)
{
    std::vector<SInt32> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = static_cast<SInt32>(1000 + i);
    return v;
}

TEST(ClipMuscleConstant, IndexVersionTable)
{
    struct Case
    {
        const char* what;
        int version;
        size_t stored;
        // expectations: entry -> value
        std::vector<std::pair<int, SInt32>> entries;
    } cases[] = {
        {"version 2, 197 entries: 48..196 move to 51..199", 2, 197,
         {{47, 1047}, {48, 1048}, {49, 1049}, {50, 1050}, {51, 1048}, {100, 1097}, {199, 1196}}},
        {"version 3 reads in place", 3, 200, {{48, 1048}, {51, 1051}, {199, 1199}}},
        {"more than the capacity: cut", 3, 210, {{0, 1000}, {199, 1199}}},
        {"fewer than the capacity: the rest unchanged", 3, 10, {{9, 1009}, {10, -1}, {199, -1}}},
    };
    // In version 2 stored entry 48 ends at 51 and 196 at 199, while 48 to 50 keep what was read.
    // The move must not read entries it has already written: entry 100 has to hold 1097, but an
    // ascending copy in place would carry 1049 there in steps of three.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldMuscleClip old;
        old.version = c.version;
        old.indices = Numbered(c.stored);
        const StoredObject stored = Store(old);
        memory::ChainedAllocator allocator(kMemAnimation);
        ClipMuscleConstant read;
        ReadChecked(stored.tree, stored.bytes, read, &allocator);
        // An entry the stream does not reach keeps the -1 it was constructed with.
        for (const auto& [entry, value] : c.entries)
            EXPECT_EQ(read.m_IndexArray[entry], value) << "entry " << entry;
        EXPECT_EQ(read.m_CycleOffset, 42.0f);
    }
}

TEST(ClipMuscleConstant, LoopTimeFromLoopBlendBeforeVersion2)
{
    for (int version : {1, 2})
    {
        OldMuscleClip old;
        old.version = version;
        // Version 2 stores loop time as false next to a true loop blend, so the two versions have
        // to give different results: version 1 takes true from loop blend, version 2 keeps its
        // stored false.
        old.storeLoopTime = version > 1;
        old.loopBlend = true;
        const StoredObject stored = Store(old);
        memory::ChainedAllocator allocator(kMemAnimation);
        ClipMuscleConstant read;
        ReadChecked(stored.tree, stored.bytes, read, &allocator);
        EXPECT_TRUE(read.m_LoopBlend);
        EXPECT_EQ(read.m_LoopTime, version == 1) << version;
    }
}

TEST(ClipMuscleConstant, OldHumanPoseOffsetsMove)
{
    OldPoseOwner old;
    for (int i = 0; i < 20; ++i)
        old.pose.tdof.push_back(Vector3f(float(i), float(i) + 0.5f, 0.0f));
    const StoredObject stored = Store(old);
    memory::ChainedAllocator allocator(kMemAnimation);
    ClipMuscleConstant read;
    // Entry 20 is past the 20 stored ones. It is set to 9 beforehand so that the zero expected
    // below has to come from the read.
    read.m_DeltaPose.m_TDoFArray[20] = float4{9, 9, 9, 0};
    ReadChecked(stored.tree, stored.bytes, read, &allocator);
    const float4* t = read.m_DeltaPose.m_TDoFArray;
    EXPECT_EQ(t[20].x, 0.0f);
    // Stored 7 goes to 17, 6 to 13, 5 to 9 and 4 to 5, while entries 4 and 6 also keep their
    // values. Entry 5 is both a source and a destination, so 9 has to take its value before 5 is
    // overwritten; otherwise 9 would end up with 4.
    EXPECT_EQ(t[17].x, 7.0f);
    EXPECT_EQ(t[13].x, 6.0f);
    EXPECT_EQ(t[9].x, 5.0f);
    EXPECT_EQ(t[5].x, 4.0f);
    EXPECT_EQ(t[4].x, 4.0f);
    EXPECT_EQ(t[6].y, 6.5f);

    // The current version reads them in place.
    old.pose.version = 2;
    const StoredObject current = Store(old);
    ClipMuscleConstant again;
    ReadChecked(current.tree, current.bytes, again, &allocator);
    EXPECT_EQ(again.m_DeltaPose.m_TDoFArray[5].x, 5.0f);
}

TEST(ClipMuscleConstant, StreamedReadCutsAndSkipsSurplus)
{
    // The binary form of a pose whose goal array says 6 (two more than the capacity): the
    // surplus goals are stepped over and the hand that follows is read in place.
    memory::ChainedAllocator allocator(kMemAnimation);
    ClipMuscleConstant source;
    source.m_DeltaPose.m_LeftHandPose.m_Grab = 0.75f;
    source.m_StopTime = 2.5f;
    std::vector<uint8_t> bytes = WriteStream(source, &allocator);
    ASSERT_GE(bytes.size(), 72u);
    SInt32 count;
    std::memcpy(&count, bytes.data() + 68, 4);
    // The goal count is found by a fixed byte offset. If fields ahead of it change in size, the
    // test stops here and does not patch some other value.
    ASSERT_EQ(count, 4);
    count = 6;
    std::memcpy(bytes.data() + 68, &count, 4);
    std::vector<uint8_t> extra(2 * 64, 0);
    // The goals begin at 72 and take 64 bytes each, so the fifth belongs at 72 + 256 = 328. If the
    // two zero-filled extras were not passed over in full, the hand would be read from zeros and
    // m_Grab would not be 0.75.
    bytes.insert(bytes.begin() + 72 + 4 * 64, extra.begin(), extra.end());
    ClipMuscleConstant read;
    ReadStream(bytes, read, &allocator);
    EXPECT_EQ(read.m_DeltaPose.m_LeftHandPose.m_Grab, 0.75f);
    EXPECT_EQ(read.m_StopTime, 2.5f);
}

TEST(ClipMuscleConstant, PackedCopyPassesTheCheck)
{
    memory::ChainedAllocator allocator(kMemAnimation);
    ClipMuscleConstant* blob = AllocateBlobRecord<ClipMuscleConstant>(&allocator);
    Clip* store = AllocateBlobRecord<Clip>(&allocator);
    blob->m_Clip.Set(store);
    store->m_ConstantClip.dataSize = 3;
    store->m_ConstantClip.data.Set(AllocateBlobElements<float>(&allocator, 3));
    // The last of the three floats is set, so a copy that cut the array short would show.
    store->m_ConstantClip.data[2] = 7.5f;
    blob->m_DeltaPose.m_TDoFArray[20] = float4{1, 2, 3, 0};
    blob->m_DeltaPose.m_GoalArray[3].m_HintT = float4{4, 5, 6, 0};
    blob->m_IndexArray[150] = 9;
    blob->m_HeightFromFeet = true;
    memory::ChainedAllocator target(kMemAnimation);
    size_t size = 0;
    const void* packed = CopyBlob(*blob, target, size);
    ASSERT_NE(packed, nullptr);
    // The packed bytes are checked against their size before they are cast and their offsets
    // followed.
    ASSERT_TRUE(ValidateBlob<ClipMuscleConstant>(packed, size));
    const ClipMuscleConstant& copy = *static_cast<const ClipMuscleConstant*>(packed);
    // Goes through two offset pointers inside the copy, to the Clip and on to its floats, so both
    // had to be carried over and linked again.
    EXPECT_EQ(copy.m_Clip->m_ConstantClip.data[2], 7.5f);
    EXPECT_EQ(copy.m_DeltaPose.m_TDoFArray[20].z, 3.0f);
    EXPECT_EQ(copy.m_DeltaPose.m_GoalArray[3].m_HintT.y, 5.0f);
    EXPECT_EQ(copy.m_IndexArray[150], 9);
    EXPECT_TRUE(copy.m_HeightFromFeet);
    // The result covers the record alone, without the Clip and the three floats linked to it. It
    // is not the size of the packed copy.
    EXPECT_EQ(ComputeBlobSize(*blob), sizeof(ClipMuscleConstant));
}
}
