// [AvatarConstant] The avatar constant blob: the streamed skeleton, the repairs of older stored
// versions, the defaults a read leaves where the stored form is silent, static vectors cut at
// their capacity, and the check that refuses what the kernels could not walk.
#include <gtest/gtest.h>

#include <numeric>

#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"

namespace avatar_constant_tests
{
using namespace quorrel;
using namespace avatar_test;

// Pins the exact stream layout, so that a change of field order, width or padding is noticed.
TEST(AvatarConstant, OneNodeSkeletonStreamsAs24Bytes)
{
    memory::ChainedAllocator arena(kMemAnimation);
    Skeleton* skeleton = CreateSkeleton(1, 0, arena);
    skeleton->m_ID[0] = 0x1234;
    const std::vector<uint8_t> bytes = quorrel_test::WriteStream(*skeleton, &arena);
    // Little-endian words: a node count of 1, the node's parent and axes indices, both -1, an ID
    // count of 1, the ID 0x1234, and a zero for the empty axes array.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

// Stores the same avatar under several versions, reads each back and checks which parts were
// rebuilt and which were kept as stored.
TEST(AvatarConstant, StoredVersionTable)
{
    struct Case
    {
        int version;
        SInt32 rootMotionBone;
        bool rootMotionRebuilt;
        bool reverseRebuilt;
    };
    // Version 1 rebuilds the root-motion skeleton only when a root-motion bone is set, hence the
    // row with -1. The reverse index array is rebuilt for versions 1 and 2, and version 3 is left
    // untouched.
    const Case cases[] = {{1, 5, true, true}, {1, -1, false, true}, {2, 5, false, true}, {3, 5, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " bone " << c.rootMotionBone);
        memory::ChainedAllocator source(kMemAnimation);
        AvatarConstant* stored = MakeStoredAvatarConstant(source, c.rootMotionBone);
        const StoredObject form = StoreWithVersion(*stored, c.version, source);
        memory::ChainedAllocator arena(kMemAnimation);
        AvatarConstant read;
        quorrel_test::ReadChecked(form.tree, form.bytes, read, &arena);

        const Skeleton& avatar = *read.m_AvatarSkeleton;
        ASSERT_EQ(avatar.m_NodeCount, 30u);
        ASSERT_FALSE(read.m_RootMotionSkeleton.IsNull());
        const Skeleton& rootMotion = *read.m_RootMotionSkeleton;
        if (c.rootMotionRebuilt)
        {
            // The rebuilt root-motion skeleton is a full copy of the avatar skeleton, with its
            // axes and pose, so its index array has to map each node to itself.
            ASSERT_EQ(rootMotion.m_NodeCount, 30u);
            ASSERT_EQ(rootMotion.m_AxesCount, 12u);
            for (UInt32 i = 0; i < 30; ++i)
            {
                EXPECT_EQ(rootMotion.m_ID[i], avatar.m_ID[i]);
                EXPECT_EQ(rootMotion.m_Node[i].m_ParentId, avatar.m_Node[i].m_ParentId);
                EXPECT_EQ(rootMotion.m_Node[i].m_AxesId, avatar.m_Node[i].m_AxesId);
                EXPECT_EQ(read.m_RootMotionSkeletonPose->m_X[i].t.x, read.m_AvatarSkeletonPose->m_X[i].t.x);
                EXPECT_EQ(read.m_RootMotionSkeletonPose->m_X[i].t.z, read.m_AvatarSkeletonPose->m_X[i].t.z);
            }
            EXPECT_EQ(rootMotion.m_AxesArray[11].m_Length, 12.0f);
            std::vector<SInt32> identity(30);
            std::iota(identity.begin(), identity.end(), 0);
            EXPECT_EQ(Indices(read.m_RootMotionSkeletonIndexArray.Get(), read.m_RootMotionSkeletonIndexCount), identity);
        }
        else
        {
            // The fixture stores a small two-node skeleton, different from the avatar's, so its
            // survival shows that nothing was rebuilt.
            EXPECT_EQ(rootMotion.m_NodeCount, 2u);
            EXPECT_EQ(rootMotion.m_ID[1], 501u);
            EXPECT_EQ(read.m_RootMotionSkeletonPose->m_X[1].t.x, 10.0f);
            EXPECT_EQ(Indices(read.m_RootMotionSkeletonIndexArray.Get(), read.m_RootMotionSkeletonIndexCount), (std::vector<SInt32>{7, 7}));
        }
        // A rebuilt array holds -1 for avatar nodes without a human node; the stored array holds 1
        // in every entry, so the two outcomes cannot be confused.
        std::vector<SInt32> reverse(30, c.reverseRebuilt ? -1 : 1);
        if (c.reverseRebuilt)
        {
            reverse[0] = 0;
            reverse[3] = 2; // human nodes 1 and 2 both map to avatar node 3: the later one wins
            reverse[10] = 3;
        }
        EXPECT_EQ(Indices(read.m_HumanSkeletonReverseIndexArray.Get(), read.m_HumanSkeletonReverseIndexCount), reverse);
        core::string reason;
        // Whatever the version, the repaired constant has to pass the same check that guards the
        // kernels.
        EXPECT_TRUE(CheckAvatarConstant(read, reason)) << reason.c_str();
    }
}

/// A stored Human of an older build: only its bone indices, N of them.
template<size_t N>
struct StoredHumanBones
{
    StoredHumanBones()
    {
        for (size_t i = 0; i < N; ++i)
            m_HumanBoneIndex[i] = static_cast<SInt32>(100 + i);
    }
    StaticVector<SInt32, N> m_HumanBoneIndex;
    // Using the real type's name lets this cut-down record be read back into an actual Human.
    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticVector(m_HumanBoneIndex, "m_HumanBoneIndex", transfer);
    }
};

// Stores N bone indices under the given version, reads them into a real Human and returns all its
// entries, including those that the stored form did not supply.
template<size_t N>
std::vector<SInt32> ReadHumanBones(int version)
{
    memory::ChainedAllocator arena(kMemAnimation);
    StoredHumanBones<N> stored;
    const StoredObject form = StoreWithVersion(stored, version, arena);
    Human human;
    quorrel_test::ReadChecked(form.tree, form.bytes, human, &arena);
    return std::vector<SInt32>(human.m_HumanBoneIndex.data(), human.m_HumanBoneIndex.data() + kHumanBoneCount);
}

TEST(AvatarConstant, Version1HumanGainsTheUpperChestBone)
{
    std::vector<SInt32> shifted;
    for (int i = 0; i < 9; ++i)
        shifted.push_back(100 + i);
    // Version 1 with 24 bones has no entry for index 9, so -1 is inserted there and the old
    // entries 9 to 23 move to 10 to 24.
    shifted.push_back(-1);
    for (int i = 9; i < 24; ++i)
        shifted.push_back(100 + i);
    EXPECT_EQ(ReadHumanBones<24>(1), shifted);
    // The version alone does not trigger the shift: with 25 stored bones the array is already
    // complete and stays as it is.
    std::vector<SInt32> unchanged(25);
    std::iota(unchanged.begin(), unchanged.end(), 100);
    EXPECT_EQ(ReadHumanBones<25>(1), unchanged);
    // From version 2 on, 24 stored bones are not shifted; the last entry simply keeps its default
    // of -1.
    std::vector<SInt32> current(unchanged.begin(), unchanged.begin() + 24);
    current.push_back(-1);
    EXPECT_EQ(ReadHumanBones<24>(2), current);
}

// Records whose stored form lacks a field, under the type names of the real ones.
struct ScaleOnlyHuman
{
    float m_Scale = 2.0f;
    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Scale, "m_Scale");
    }
};
// Stores only the rotation and the length, so the limit and the type of the Axes read back can
// come only from defaults.
struct AxesWithoutLimit
{
    float4 m_PreQ{0.5f, 0.5f, 0.5f, 0.5f};
    float m_Length = 3.0f;
    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_Length, "m_Length");
    }
};

TEST(AvatarConstant, FieldsTheStoredFormLacksKeepTheirDefaults)
{
    memory::ChainedAllocator arena(kMemAnimation);
    ScaleOnlyHuman storedHuman;
    const StoredObject humanForm = Store(storedHuman);
    Human human;
    quorrel_test::ReadChecked(humanForm.tree, humanForm.bytes, human, &arena);
    EXPECT_EQ(human.m_Scale, 2.0f);
    float sum = 0.0f;
    for (int i = 0; i < kHumanBoneCount; ++i)
        sum += human.m_HumanBoneMass[i];
    // The default masses are fractions of the whole body, so they must add up to 1; the first is
    // 12 / 82.5, about 0.145.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[0], 12.0f / 82.5f);
    EXPECT_EQ(human.m_HumanBoneIndex[24], -1);

    AxesWithoutLimit storedAxes;
    const StoredObject axesForm = Store(storedAxes);
    Axes axes;
    quorrel_test::ReadChecked(axesForm.tree, axesForm.bytes, axes, &arena);
    EXPECT_EQ(axes.m_Length, 3.0f);
    EXPECT_EQ(axes.m_PreQ.x, 0.5f);
    // The default limit is inverted, with a minimum of 1 above a maximum of -1, and a reader must
    // leave it that way.
    EXPECT_EQ(axes.m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Min.z, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.y, -1.0f);
    EXPECT_EQ(axes.m_Type, 3u);
}

// Writes a default-constructed constant whose human is null. Reading it back must give allocated
// parts with default contents, so later code finds no null pointers there.
TEST(AvatarConstant, StreamedRoundTripFillsANullHuman)
{
    memory::ChainedAllocator source(kMemAnimation);
    AvatarConstant written;
    const std::vector<uint8_t> bytes = quorrel_test::WriteStream(written, &source);
    memory::ChainedAllocator arena(kMemAnimation);
    AvatarConstant read;
    quorrel_test::ReadStream(bytes, read, &arena);
    ASSERT_FALSE(read.m_Human.IsNull());
    const Human& human = *read.m_Human;
    EXPECT_FALSE(human.m_Skeleton.IsNull());
    EXPECT_FALSE(human.m_LeftHand.IsNull());
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[14], -1);
    for (int i = 0; i < kHumanBoneCount; ++i)
    {
        EXPECT_EQ(human.m_HumanBoneIndex[i], -1);
        EXPECT_FLOAT_EQ(human.m_HumanBoneMass[i], GetDefaultHumanBoneMass(i));
    }
    EXPECT_EQ(read.m_RootMotionBoneIndex, -1);
    EXPECT_FALSE(read.m_AvatarSkeleton.IsNull());
    EXPECT_FALSE(read.m_RootMotionSkeleton.IsNull());
    // An allocated human is not enough to make the avatar human: with every bone index at -1 the
    // answer stays false.
    EXPECT_FALSE(read.IsHuman());
}

/// A stored hand or human with more bone indices than the record holds, and a sentinel after.
template<size_t N>
struct LongHand
{
    LongHand()
    {
        for (size_t i = 0; i < N; ++i)
            m_HandBoneIndex[i] = static_cast<SInt32>(i);
    }
    StaticVector<SInt32, N> m_HandBoneIndex;
    // Follows the over-long array, so it reads back correctly only if the reader steps over the
    // entries it does not keep.
    UInt32 m_After = 0xABCD;
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticVector(m_HandBoneIndex, "m_HandBoneIndex", transfer);
        transfer.Transfer(m_After, "m_After");
    }
};
struct HandWithSentinel
{
    Hand hand;
    UInt32 m_After = 0;
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The hand's own fields are transferred inline, which puts m_After on the same level as in
        // LongHand.
        hand.Transfer(transfer);
        transfer.Transfer(m_After, "m_After");
    }
};

// Of 20 stored hand indices the record keeps 0 to 14. The other five must still be consumed, both
// when reading with the type tree and when reading the plain stream.
TEST(AvatarConstant, StaticVectorsAreCutAtTheirCapacity)
{
    memory::ChainedAllocator arena(kMemAnimation);
    LongHand<20> stored;
    const StoredObject form = Store(stored);
    HandWithSentinel checked;
    quorrel_test::ReadChecked(form.tree, form.bytes, checked, &arena);
    HandWithSentinel streamed;
    quorrel_test::ReadStream(form.bytes, streamed, &arena);
    for (const HandWithSentinel* read : {&checked, &streamed})
    {
        EXPECT_EQ(read->hand.m_HandBoneIndex[0], 0);
        EXPECT_EQ(read->hand.m_HandBoneIndex[14], 14);
        EXPECT_EQ(read->m_After, 0xABCDu);
    }

    StoredHumanBones<30> bones;
    // Stored under the current version so that no repair of older data interferes: 30 bones from
    // 100 to 129 are cut to 25, which makes the last one 124.
    const StoredObject humanForm = StoreWithVersion(bones, Human::kVersion, arena);
    Human human;
    quorrel_test::ReadChecked(humanForm.tree, humanForm.bytes, human, &arena);
    EXPECT_EQ(human.m_HumanBoneIndex[0], 100);
    EXPECT_EQ(human.m_HumanBoneIndex[24], 124);
}

// Damages one field of a valid constant per case and expects a refusal whose reason names the
// damaged part.
TEST(AvatarConstant, CheckRefusesWhatTheKernelsCannotWalk)
{
    struct Case
    {
        const char* what;
        void (*spoil)(AvatarConstant&);
        // Part of the expected message; an empty string marks the case that must be accepted.
        const char* reason;
    };
    // Several rows sit right on a limit: 12 axes allow indices 0 to 11, 30 nodes allow 0 to 29,
    // and a parent must come before its child, so node 4 may not name itself.
    const Case cases[] = {
        {"sound", [](AvatarConstant&) {}, ""},
        {"node and id counts differ", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_IDCount = 29; }, "30 nodes but 29 node ids"},
        {"parent after its child", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[4].m_ParentId = 4; }, "node 4 names parent 4"},
        {"human parent after its child", [](AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[1].m_ParentId = 3; }, "human skeleton node 1"},
        {"axes out of range", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[2].m_AxesId = 12; }, "names axes 12 of 12"},
        {"short pose", [](AvatarConstant& c) { c.m_DefaultPose->m_Count = 3; }, "the default pose holds 3"},
        {"index past the avatar", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 30; }, "m_HumanSkeletonIndexArray entry 1"},
        {"root-motion bone past the avatar", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 30; }, "root-motion bone 30"},
        {"human bone past its skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[3] = 5; }, "m_HumanBoneIndex entry 3"},
    };
    for (const Case& c : cases)
    {
        memory::ChainedAllocator arena(kMemAnimation);
        // Built anew for each case, so damage from one row does not reach the next.
        AvatarConstant* constant = MakeStoredAvatarConstant(arena, 5);
        // The stored reverse array of the fixture names human node 1 everywhere: valid.
        c.spoil(*constant);
        core::string reason;
        const bool sound = CheckAvatarConstant(*constant, reason);
        EXPECT_EQ(sound, c.reason[0] == '\0') << c.what;
        // Searching for an empty string always succeeds, so for the sound row the comparison above
        // is the one that decides.
        EXPECT_NE(std::string(reason.c_str()).find(c.reason), std::string::npos) << c.what << ": " << reason.c_str();
    }
}
}
