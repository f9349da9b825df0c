// [Avatar] The avatar asset: its class record and human name tables, the default constant a read
// or a write leaves, round trips of a set constant with its names, stored constants refused with
// a message (each leaving a default one), the consistency repair of the human index array, and
// the message its users hear when it goes.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"

namespace avatar_asset_tests
{
using namespace quorrel;
using namespace avatar_test;
using animation_clip_test::LogRecorder;

struct AvatarTypeName
{
    static constexpr const char* kTypeName = "Avatar";
};
using Via = ObjectTransferVia<AvatarTypeName>;

// The message callback is a plain function with no fixture to write to, so receivers collect in
// this static list. It outlives a test, which is why SetUp clears it.
std::vector<Object*>& Received()
{
    static std::vector<Object*> received;
    return received;
}
void RecordAvatarMessage(Object* receiver, int, MessageData&)
{
    Received().push_back(receiver);
}

// Deriving from NamedObject lets the callback registered for that class receive the messages sent
// to this user.
class AvatarUser : public NamedObject
{
public:
    explicit AvatarUser(MemLabelId label) : NamedObject(label), links(this) { CacheTypeIndex(); }
    UserList links;
};

class AvatarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        // The identifier is a global that this fixture adds to a registry of its own. Its ID is
        // saved first and put back in TearDown, so that tests run later in the same process find
        // it unchanged.
        m_SavedMessage = kDidModifyAvatar.messageID;
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        m_Registry.Add(&kDidModifyAvatar);
        handler.Initialize(&ClassType::Object, &m_Registry);
        handler.RegisterMessageCallback(&ClassType::NamedObject, kDidModifyAvatar, &RecordAvatarMessage, nullptr);
        // Comes after the registration above, so that the new callback is among those resolved.
        handler.ResolveCallbacks();
        Received().clear();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the handler goes before the classes its callbacks
        // are registered for.
        GetMessageHandler().Cleanup();
        kDidModifyAvatar.messageID = m_SavedMessage;
        CleanupObjectClass();
    }

    // Each avatar made here is also listed in m_Objects, and a test that calls this must see to
    // its deletion, usually with a Deleter at the top of its body.
    Avatar* NewAvatar()
    {
        Object* object = Object::Produce(&ClassType::Avatar, &ClassType::Avatar, 0, kMemAnimation, kCreateObjectDefault);
        m_Objects.push_back(object);
        return static_cast<Avatar*>(object);
    }
    // The stored bytes of an avatar whose constant streams as `constant` does, under `size`.
    std::vector<uint8_t> StoredAvatar(AvatarConstant& constant, UInt32 size)
    {
        // The bytes are spliced together. A plain avatar is written and cut just before
        // m_AvatarSize, then the given size, the given constant and an empty m_TOS are appended.
        // Size and constant can thus disagree in ways that a normal write would not produce.
        Avatar* plain = NewAvatar();
        Via via{plain};
        const std::vector<uint8_t> whole = WriteBytes(via);
        memory::ChainedAllocator arena(kMemAnimation);
        AvatarConstant empty;
        const size_t defaultLength = quorrel_test::WriteStream(empty, &arena).size();
        // Counted from the end: the default constant's stream, 4 bytes for the m_TOS count and 4
        // for m_AvatarSize. A field stored after m_AvatarSize must be added to this sum, or the
        // cut lands in the wrong place.
        const size_t prefix = whole.size() - defaultLength - 4 - 4; // the constant, m_TOS's count, m_AvatarSize
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(prefix));
        StoredBytes sizeBytes;
        sizeBytes.Put<UInt32>(size);
        bytes.insert(bytes.end(), sizeBytes.bytes.begin(), sizeBytes.bytes.end());
        const std::vector<uint8_t> stream = quorrel_test::WriteStream(constant, &arena);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        // A count of zero for m_TOS, so no names follow.
        bytes.insert(bytes.end(), {0, 0, 0, 0});
        return bytes;
    }
    TypeTree AvatarTree()
    {
        TypeTree tree;
        GenerateTypeTree(*NewAvatar(), tree, 0);
        return tree;
    }

    // Deletes the avatars when the test body ends, even when an ASSERT returns early, and so
    // before TearDown cleans up the classes. It refers to the list itself, so avatars made after
    // it are covered too.
    struct Deleter
    {
        std::vector<Object*>& objects;
        ~Deleter()
        {
            for (Object* object : objects)
                DeleteObjectInternal(object);
            objects.clear();
        }
    };
    std::vector<Object*> m_Objects;
    // The handler is given this registry's address. As a fixture member it lives until after
    // TearDown has cleaned the handler up.
    MessageIdentifierRegistry m_Registry;
    int m_SavedMessage = -1;
};

TEST_F(AvatarTest, ClassRecordAndHumanNameTables)
{
    Deleter deleter{m_Objects};
    EXPECT_EQ(ClassType::Avatar.persistentTypeID, 90);
    EXPECT_EQ(ClassType::Avatar.base, &ClassType::NamedObject);
    Avatar* avatar = NewAvatar();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(avatar) % 16, 0u);
    EXPECT_EQ(avatar->GetAvatarConstant(), nullptr);

    InitializeHumanNameTables();
    // An empty name marks the end of a table, so counting up to it gives the table's length. The
    // limit of 200 stops the loop should no empty name turn up.
    int muscles = 0;
    while (muscles < 200 && GetHumanMuscleDisplayName(muscles)[0] != '\0')
        ++muscles;
    int bones = 0;
    while (bones < 200 && GetHumanBoneDisplayName(bones)[0] != '\0')
        ++bones;
    EXPECT_EQ(muscles, kHumanMuscleNameCount);
    EXPECT_EQ(bones, kHumanBoneNameCount);
    EXPECT_STREQ(GetHumanMuscleDisplayName(0), "Spine Front-Back");
    EXPECT_STREQ(GetHumanMuscleDisplayName(55), "Left Thumb 1 Stretched");
    EXPECT_STREQ(GetHumanMuscleDisplayName(60), "Left Index Spread");
    EXPECT_STREQ(GetHumanMuscleDisplayName(94), "Right Little 3 Stretched");
    EXPECT_STREQ(GetHumanBoneDisplayName(9), "UpperChest");
    EXPECT_STREQ(GetHumanBoneDisplayName(25), "Left Thumb Proximal");
    EXPECT_STREQ(GetHumanBoneDisplayName(54), "Right Little Distal");
    // Display order differs from bone order: bone 9, UpperChest, is shown last, at 54. Bone 10,
    // Neck, therefore moves up to position 9, while bone 8, ahead of the gap, keeps its place.
    EXPECT_EQ(GetHumanBoneDisplayPosition(9), 54);
    EXPECT_EQ(GetHumanBoneAtDisplayPosition(54), 9);
    EXPECT_EQ(GetHumanBoneAtDisplayPosition(9), 10);
    EXPECT_EQ(GetHumanBoneDisplayPosition(8), 8);
    EXPECT_STREQ(GetHumanBoneDisplayNameInOrder(9), "Neck");
    EXPECT_STREQ(GetHumanBoneDisplayNameInOrder(54), "UpperChest");
    // There are 55 bones, 0 to 54, so 55 is the first index out of range.
    EXPECT_EQ(GetHumanBoneDisplayPosition(55), -1);
    CleanupHumanNameTables();
    EXPECT_STREQ(GetHumanMuscleDisplayName(0), "");
}

// A stored avatar of nothing but its name.
struct NameOnly
{
    core::string m_Name{"bare"};
    // The same type name as an avatar's, so that the stored form differs in its fields and not in
    // its type.
    static const char* GetTypeString() { return "Avatar"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
    }
};

TEST_F(AvatarTest, ReadsAndWritesAlwaysLeaveAConstant)
{
    Deleter deleter{m_Objects};
    // Written without a constant: a default one is written (and now held).
    Avatar* written = NewAvatar();
    Via out{written};
    const StoredObject stored = Store(out);
    ASSERT_NE(written->GetAvatarConstant(), nullptr);
    // The root motion index of -1 identifies a default constant in these tests; the round trip
    // below uses 5 to be distinct from it.
    EXPECT_EQ(written->GetAvatarConstant()->m_RootMotionBoneIndex, -1);
    Avatar* streamed = NewAvatar();
    Via in{streamed};
    ReadBytes<BinaryReadTransfer>(stored.bytes, in);
    ASSERT_NE(streamed->GetAvatarConstant(), nullptr);
    EXPECT_EQ(streamed->GetAvatarConstant()->m_RootMotionBoneIndex, -1);
    // A default constant that has been through a stream has a skeleton record with no nodes. One
    // created because nothing was stored has a null skeleton, as checked further down, so code
    // that reads the node count must allow for both.
    EXPECT_EQ(streamed->GetAvatarConstant()->m_AvatarSkeleton->m_NodeCount, 0u);

    // A stored form without the constant at all still leaves a default one.
    NameOnly nameOnly;
    const StoredObject bare = Store(nameOnly);
    // Read with CheckedRead because it is given the stored type tree, which shows that the
    // constant is absent. ReadBytes gets the bytes alone.
    Avatar* checked = NewAvatar();
    Via checkedIn{checked};
    CheckedRead(bare.tree, bare.bytes, checkedIn);
    EXPECT_STREQ(checked->GetName(), "bare");
    ASSERT_NE(checked->GetAvatarConstant(), nullptr);
    EXPECT_EQ(checked->GetAvatarConstant()->m_RootMotionBoneIndex, -1);
    EXPECT_TRUE(checked->GetAvatarConstant()->m_AvatarSkeleton.IsNull());
}

TEST_F(AvatarTest, SetConstantRoundTripsWithItsNames)
{
    Deleter deleter{m_Objects};
    memory::ChainedAllocator source(kMemAnimation);
    AvatarConstant* constant = MakeStoredAvatarConstant(source, 5);
    Avatar* avatar = NewAvatar();
    ASSERT_TRUE(avatar->SetAvatarConstant(*constant));
    // The size takes in the records behind the constant's pointers, not just the top-level struct.
    EXPECT_GT(avatar->GetAvatarSize(), sizeof(AvatarConstant));
    avatar->AddName(0x1234u, "Hips");
    EXPECT_STREQ(avatar->NameFromHash(0x1234u), "Hips");
    // A hash that was not added yields an empty string, not null.
    EXPECT_STREQ(avatar->NameFromHash(7u), "");
    EXPECT_TRUE(avatar->IsHuman());
    Via out{avatar};
    const StoredObject stored = Store(out);
    Avatar* streamed = NewAvatar();
    Via streamedIn{streamed};
    ReadBytes<BinaryReadTransfer>(stored.bytes, streamedIn);
    Avatar* checked = NewAvatar();
    Via checkedIn{checked};
    CheckedRead(stored.tree, stored.bytes, checkedIn);
    // Both ways of reading, by bytes alone and against the type tree, must give the same avatar.
    for (Avatar* read : {streamed, checked})
    {
        const AvatarConstant* c = read->GetAvatarConstant();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_AvatarSkeleton->m_NodeCount, 30u);
        // The last of the 30 nodes, so the ID array must have come through to its end.
        EXPECT_EQ(c->m_AvatarSkeleton->m_ID[29], 129u);
        EXPECT_EQ(c->m_RootMotionBoneIndex, 5);
        EXPECT_EQ(c->m_Human->m_Skeleton->m_NodeCount, 5u);
        EXPECT_EQ(read->GetAvatarSize(), avatar->GetAvatarSize());
        EXPECT_STREQ(read->NameFromHash(0x1234u), "Hips");
    }
}

TEST_F(AvatarTest, RefusedStoredConstantsLeaveADefaultOne)
{
    struct Case
    {
        const char* what;
        // Called twice per case: before storing, with null bytes, to alter the constant, and after
        // storing, with the bytes, to patch them. Spoilers that change the constant ignore the
        // bytes; their second call comes too late to affect what was stored.
        void (*spoil)(AvatarConstant&, std::vector<uint8_t>*);
        UInt32 size;
        const char* message;
    };
    // The messages carry the spoiled numbers in decimal: 0x40000000 is 1073741824 and 0x10000000
    // is 268435456. The parent case breaks the rule that a parent's index is lower than its
    // node's, as 9 is not below 7.
    const Case cases[] = {
        {"stored size beyond the bytes", [](AvatarConstant&, std::vector<uint8_t>*) {}, 0x40000000u, "a stored size of 1073741824"},
        {"node and id counts differ", [](AvatarConstant& c, std::vector<uint8_t>*) { c.m_AvatarSkeleton->m_IDCount = 12; }, 4096,
         "30 nodes but 12 node ids"},
        {"parent not before its node", [](AvatarConstant& c, std::vector<uint8_t>*) { c.m_AvatarSkeleton->m_Node[7].m_ParentId = 9; }, 4096,
         "node 7 names parent 9"},
        {"array count beyond the bytes", [](AvatarConstant&, std::vector<uint8_t>* bytes) {
             // On the first call there is nothing to patch yet, and the constant stays intact so
             // that it streams normally.
             if (bytes == nullptr)
                 return;
             // The name ids' count (30) is followed by 1000 + i: make it claim far more.
             for (size_t at = 0; at + 8 <= bytes->size(); ++at)
             {
                 // The scan moves one byte at a time, so the values are copied out with memcpy
                 // instead of being read through a possibly misaligned pointer. The count is
                 // matched together with the first element because 30 is also the skeleton's node
                 // count.
                 UInt32 count = 0, first = 0;
                 std::memcpy(&count, bytes->data() + at, 4);
                 std::memcpy(&first, bytes->data() + at + 4, 4);
                 if (count == 30 && first == 1000)
                 {
                     // Overwrites four bytes with four, so everything after the count keeps its
                     // offset and the claimed length alone is wrong.
                     const UInt32 huge = 0x10000000u;
                     std::memcpy(bytes->data() + at, &huge, 4);
                     return;
                 }
             }
             // Reached when the pattern is not in the stream. Without it the case would go on with
             // unspoiled bytes and fail later for a less obvious reason.
             FAIL() << "no name id array";
         },
         4096, "m_SkeletonNameIDArray count 268435456"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so each case deletes its own avatars, including those made by
        // StoredAvatar and AvatarTree.
        Deleter deleter{m_Objects};
        memory::ChainedAllocator source(kMemAnimation);
        AvatarConstant* constant = MakeStoredAvatarConstant(source, 5);
        c.spoil(*constant, nullptr);
        std::vector<uint8_t> bytes = StoredAvatar(*constant, c.size);
        c.spoil(*constant, &bytes);
        const TypeTree tree = AvatarTree();
        for (bool checkedRead : {false, true})
        {
            // One recorder per read, so that the single expected message is counted for this way
            // of reading alone.
            LogRecorder log;
            Avatar* avatar = NewAvatar();
            Via in{avatar};
            if (checkedRead)
                CheckedRead(tree, bytes, in);
            else
                ReadBytes<BinaryReadTransfer>(bytes, in);
            const AvatarConstant* read = avatar->GetAvatarConstant();
            ASSERT_NE(read, nullptr);
            // A null skeleton shows that the refused constant was dropped whole, with no partly
            // read data left behind.
            EXPECT_TRUE(read->m_AvatarSkeleton.IsNull()) << checkedRead;
            EXPECT_EQ(read->m_RootMotionBoneIndex, -1);
            // The first logged line is added to the failure text, with a check for an empty log
            // before it is indexed.
            EXPECT_EQ(log.Count(c.message), 1u) << checkedRead << ": " << (LogRecorder::Lines().empty() ? "" : LogRecorder::Lines()[0].text);
        }
    }
}

TEST_F(AvatarTest, ConsistencyRebuildsTheHumanIndexArray)
{
    Deleter deleter{m_Objects};
    memory::ChainedAllocator source(kMemAnimation);
    AvatarConstant* constant = MakeStoredAvatarConstant(source, -1);
    // A stored index array shorter than the human skeleton: rebuilt from the node ids.
    constant->m_HumanSkeletonIndexCount = 2;
    Avatar* avatar = NewAvatar();
    ASSERT_TRUE(avatar->SetAvatarConstant(*constant));
    avatar->CheckConsistency();
    const AvatarConstant* c = avatar->GetAvatarConstant();
    // The rebuilt array has five entries, one per human node, in place of the stored two. Two
    // human nodes may share an avatar node, as with 3 here, and -1 stands for no node.
    EXPECT_EQ(Indices(c->m_HumanSkeletonIndexArray.Get(), c->m_HumanSkeletonIndexCount), (std::vector<SInt32>{0, 3, 3, 10, -1}));

    // A human skeleton of no nodes keeps the array as it is.
    memory::ChainedAllocator other(kMemAnimation);
    AvatarConstant* empty = MakeStoredAvatarConstant(other, -1);
    // The node, ID, pose and reverse index counts are zeroed together so that they agree. The
    // index array keeps its five entries, which no longer match the node count, yet
    // CheckConsistency must leave them alone.
    empty->m_Human->m_Skeleton->m_NodeCount = 0;
    empty->m_Human->m_Skeleton->m_IDCount = 0;
    empty->m_Human->m_SkeletonPose->m_Count = 0;
    empty->m_HumanSkeletonReverseIndexCount = 0;
    Avatar* plain = NewAvatar();
    ASSERT_TRUE(plain->SetAvatarConstant(*empty));
    plain->CheckConsistency();
    const AvatarConstant* kept = plain->GetAvatarConstant();
    EXPECT_EQ(Indices(kept->m_HumanSkeletonIndexArray.Get(), kept->m_HumanSkeletonIndexCount), (std::vector<SInt32>{0, 3, 3, 10, -1}));
}

TEST_F(AvatarTest, UsersHearOfTheAvatarOnLoadAndCleanup)
{
    Avatar* avatar = NewAvatar();
    // This test deletes the avatar itself at the end, so it is taken off the list to keep a single
    // owner.
    m_Objects.clear();
    AvatarUser user(kMemAnimation);
    avatar->AddDependent(user.links);
    avatar->AfterLoad(0);
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0], &user);
    avatar->CleanupOnMainThread();
    // Cleanup sends a second message and then leaves the user with no links, so the avatar can be
    // deleted while the user still exists.
    EXPECT_EQ(Received().size(), 2u);
    EXPECT_EQ(user.links.Size(), 0u);
    DeleteObjectInternal(avatar);
    EXPECT_STREQ(kDidModifyAvatar.name, "OnDidModifyAvatar");
}
}
