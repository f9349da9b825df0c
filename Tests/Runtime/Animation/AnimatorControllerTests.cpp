// [AnimatorController] The controller asset: its class record, the empty constant a write of a
// fresh controller leaves, the first stored name of a hash winning, cleanup and a second read,
// the animation set built only with a constant, unresolved clips kept and skipped, stored data
// refused with a log, behaviour ranges sorted on load, the change messages its users hear, and a
// two-state controller written to a serialized file, loaded and stepped at 60 Hz, directly and
// through a controller playable's cross-fade.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace animator_controller_tests
{
using namespace quorrel;
using namespace controller_test;

// The type name handed to the transfer wrapper, the same one ClipsOnly reports for its stored
// form.
struct ControllerTypeName
{
    static constexpr const char* kTypeName = "AnimatorController";
};
using Via = ObjectTransferVia<ControllerTypeName>;

// Name ids of the two-state controller, as zlib.crc32 gives them.
constexpr UInt32 kIdle = 0x7c161a2bu, kWalk = 0x2da3d56bu, kMoving = 0x3f30e086u;

// The recording callback is a plain function without access to the fixture, so the receivers are
// kept in a static list. It outlives a single test, which is why SetUp clears it.
std::vector<Object*>& Received()
{
    static std::vector<Object*> received;
    return received;
}
// Notes who was told, in order, and a receiver told twice appears twice. The tests compare the
// whole list, so an extra message fails them as well.
void RecordControllerMessage(Object* receiver, int, MessageData&)
{
    Received().push_back(receiver);
}

// A minimal object that can be put among a controller's dependents. Being a NamedObject, it is
// reached by the callback that SetUp registers for that class.
class ControllerUser : public NamedObject
{
public:
    // The tests construct it directly on the stack and not through Object::Produce, so the
    // constructor caches the type index itself.
    explicit ControllerUser(MemLabelId label) : NamedObject(label), links(this) { CacheTypeIndex(); }
    UserList links;
};

/// Idle and Walk: Idle -> Walk while "moving", Walk -> Idle while not, both without exit time
/// and with a fixed duration of 0.25 s.
ControllerConstant* TwoStateController(memory::Allocator& arena)
{
    // Destinations are indices into the state list below: 0 is Idle and 1 is Walk.
    TransitionSpec toWalk, toIdle;
    toWalk.destination = 1;
    toWalk.conditions = {Condition(arena, kConditionIf, kMoving)};
    toWalk.duration = 0.25f;
    toWalk.fixedDuration = true;
    toIdle.destination = 0;
    toIdle.conditions = {Condition(arena, kConditionIfNot, kMoving)};
    toIdle.duration = 0.25f;
    toIdle.fixedDuration = true;
    // The leaf trees name clip 0 for Idle and clip 1 for Walk. The playable test adds its clips in
    // that order.
    StateMachineConstant* machine = Machine(arena, {State(arena, {kIdle, {LeafTree(arena, {0})}, {Transition(arena, toWalk)}}),
                                                    State(arena, {kWalk, {LeafTree(arena, {1})}, {Transition(arena, toIdle)}})});
    // The one parameter is a bool and therefore the first bool value; the stepping test switches
    // it through m_BoolValues[0].
    return Controller(arena, {machine}, {{0}}, {{kMoving, kBoolType}});
}

// Sets up the class table, the built-in names and the messages a controller needs, and takes them
// down in roughly the reverse order. Objects made through New() belong to the fixture.
class AnimatorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left in the global class state before it is set up
        // again. All classes have to be registered before the types are initialized.
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        InitBuiltinBindingNames();
        for (MessageIdentifier* message : {&kDidModifyAnimatorController, &kDidModifyMotion, &kDidDeleteMotion})
        {
            // The identifiers are globals, so their ids are saved before the registry takes them
            // and put back in TearDown.
            m_Saved.push_back(message->messageID);
            m_Registry.Add(message);
        }
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        handler.Initialize(&ClassType::Object, &m_Registry);
        // The controller's own callbacks and the recording one are registered between Initialize
        // and ResolveCallbacks, so that resolving sees both.
        AnimatorController::InitializeClass();
        handler.RegisterMessageCallback(&ClassType::NamedObject, kDidModifyAnimatorController, &RecordControllerMessage, nullptr);
        handler.ResolveCallbacks();
        Received().clear();
    }
    void TearDown() override
    {
        // The objects go first, while the message handler and the class records still exist.
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        m_Objects.clear();
        GetMessageHandler().Cleanup();
        // The indices follow the order of the list in SetUp.
        kDidModifyAnimatorController.messageID = m_Saved[0];
        kDidModifyMotion.messageID = m_Saved[1];
        kDidDeleteMotion.messageID = m_Saved[2];
        CleanupBuiltinBindingNames();
        CleanupObjectClass();
    }

    // Creates an object that TearDown deletes. The cast is unchecked, so T has to be the class
    // that the type record describes.
    template<class T>
    T* New(const TypeRecord& type)
    {
        Object* object = Object::Produce(&type, &type, 0, kMemAnimation, kCreateObjectDefault);
        m_Objects.push_back(object);
        return static_cast<T*>(object);
    }
    AnimatorController* NewController() { return New<AnimatorController>(ClassType::AnimatorController); }
    // Takes a mutable controller because a write can change it: a fresh one is left with an empty
    // constant.
    std::vector<uint8_t> Write(AnimatorController& controller)
    {
        Via via{&controller};
        return WriteBytes(via);
    }
    // Reads the plain binary form, which has no type tree, so the bytes must hold exactly the
    // controller's current layout. Passing a controller reads into that one, as the cleanup test
    // does, instead of a new one.
    AnimatorController* Read(const std::vector<uint8_t>& bytes, AnimatorController* into = nullptr)
    {
        AnimatorController* controller = into != nullptr ? into : NewController();
        Via via{controller};
        ReadBytes<BinaryReadTransfer>(bytes, via);
        return controller;
    }
    /// A controller holding the two-state constant and its names.
    AnimatorController* TwoStateAsset()
    {
        memory::ChainedAllocator arena(kMemAnimation);
        AnimatorController* controller = NewController();
        controller->SetName("Locomotion");
        EXPECT_TRUE(controller->SetControllerConstant(*TwoStateController(arena)));
        // The names are not part of the constant, which only knows hashes. Each has to be added
        // under its CRC-32 value for NameFromHash to find it.
        controller->AddName(kIdle, "Idle");
        controller->AddName(kWalk, "Walk");
        controller->AddName(kMoving, "moving");
        return controller;
    }

    std::vector<Object*> m_Objects;
    // The handler is given a pointer to this registry, so it is a member and lives until TearDown
    // has cleaned the handler up.
    MessageIdentifierRegistry m_Registry;
    std::vector<int> m_Saved;
};

TEST_F(AnimatorControllerTest, ClassRecordAndAFreshController)
{
    EXPECT_EQ(ClassType::AnimatorController.persistentTypeID, 91);
    EXPECT_EQ(ClassType::AnimatorController.base, &ClassType::RuntimeAnimatorController);
    AnimatorController* controller = NewController();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(controller) % 16, 0u);
    EXPECT_EQ(controller->GetControllerConstant(1), nullptr);
    EXPECT_EQ(controller->GetAnimationSet(), nullptr);
    EXPECT_TRUE(controller->IsMultiThreaded());
    // An unknown hash, 0 included, gives an empty string and not null.
    for (UInt32 hash : {0u, 5u, kIdle})
        EXPECT_STREQ(controller->NameFromHash(hash), "");
    // The type tree: version 5, the seven members in order.
    TypeTree tree;
    GenerateTypeTree(*controller, tree, 0);
    EXPECT_EQ(tree.NodeAt(0).m_Version, 5);
    std::vector<std::string> members;
    // Node 0 is the root. Keeping only level 1 leaves the direct members and drops the nodes
    // nested inside them; m_Name comes ahead of the controller's own seven.
    for (size_t i = 1; i < tree.GetNodeCount(); ++i)
    {
        if (tree.NodeAt(i).m_Level == 1)
            members.push_back(tree.GetString(tree.NodeAt(i).m_NameStrOffset));
    }
    EXPECT_EQ(members, (std::vector<std::string>{"m_Name", "m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips",
                                                 "m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviours", "m_MultiThreadedStateMachine"}));
}

TEST_F(AnimatorControllerTest, WritingAFreshControllerWritesAnEmptyConstant)
{
    AnimatorController* controller = NewController();
    const std::vector<uint8_t> bytes = Write(*controller);
    // Name (empty), size 0, then the constant: no layers, no state machines, an empty parameter
    // description and six empty value arrays.
    ASSERT_GE(bytes.size(), 44u);
    // Skips the 4-byte length of the empty name. The next 40 bytes are ten 32-bit zeros: the size,
    // the layer count, the state machine count, the parameter count and the six array lengths.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 44), std::vector<uint8_t>(40, 0));
    const ControllerConstant* constant = controller->GetControllerConstant(1);
    ASSERT_NE(constant, nullptr); // left allocated by the write
    EXPECT_EQ(constant->m_LayerCount, 0u);
    EXPECT_EQ(constant->m_StateMachineCount, 0u);
    // Empty is not null here: the parameter description and the default values exist and hold
    // nothing, so code that follows these pointers works on a fresh controller too.
    ASSERT_FALSE(constant->m_Values.IsNull());
    EXPECT_EQ(constant->m_Values->m_ValueCount, 0u);
    ASSERT_FALSE(constant->m_DefaultValues.IsNull());
    // The size stays 0 although a constant now exists, so a size of 0 does not mean that there is
    // none.
    EXPECT_EQ(controller->GetControllerSize(), 0u);
}

// Makes a name table with a duplicate key by editing the stored bytes, then reads it in both ways,
// streamed and checked against a type tree, as both have to keep the first name.
TEST_F(AnimatorControllerTest, TheFirstStoredNameOfAHashWins)
{
    AnimatorController* source = NewController();
    source->AddName(5, "first");
    source->AddName(6, "second");
    std::vector<uint8_t> bytes = Write(*source);
    // The second entry's key 6 becomes 5.
    const uint8_t six[] = {6, 0, 0, 0, 6, 0, 0, 0, 's'};
    // The pattern is the key 6, the length 6 of "second" and its first letter. Searching for more
    // than the key avoids stopping at another 6 in the data. The values are little-endian, so
    // changing the first byte changes the key.
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(six), std::end(six));
    ASSERT_NE(at, bytes.end());
    *at = 5;
    AnimatorController* streamed = Read(bytes);
    EXPECT_STREQ(streamed->NameFromHash(5), "first");
    // The duplicate is dropped, not stored beside the first.
    EXPECT_EQ(streamed->GetNameTable().size(), 1u);

    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    AnimatorController* checked = NewController();
    Via checkedVia{checked};
    CheckedRead(tree, bytes, checkedVia);
    EXPECT_STREQ(checked->NameFromHash(5), "first");
    // No entry has the key 6 any more, which shows that the edit reached the second entry.
    EXPECT_STREQ(checked->NameFromHash(6), "");
}

TEST_F(AnimatorControllerTest, CleanupThenReadGivesTheSameConstant)
{
    AnimatorController* source = TwoStateAsset();
    // The size is already known before any write; setting the constant has computed it.
    const UInt32 size = source->GetControllerSize();
    EXPECT_GT(size, 0u);
    const std::vector<uint8_t> bytes = Write(*source);
    AnimatorController* loaded = Read(bytes);
    // Writing the loaded controller again must give identical bytes, which compares the constant,
    // the names and the lists in one go.
    EXPECT_EQ(Write(*loaded), bytes);
    EXPECT_STREQ(loaded->NameFromHash(kWalk), "Walk");

    ControllerUser user(kMemAnimation);
    loaded->GetDependents().AddUser(user.links);
    // The cleanup tells the controller's users and drops the constant and the names.
    loaded->CleanupOnMainThread();
    EXPECT_EQ(Received(), (std::vector<Object*>{&user}));
    EXPECT_EQ(loaded->GetControllerConstant(1), nullptr);
    EXPECT_STREQ(loaded->NameFromHash(kWalk), "");
    EXPECT_EQ(loaded->GetControllerSize(), size); // survives the cleanup
    // Reads into the controller that was just cleaned up, to show that nothing left over from the
    // first load affects the second.
    Read(bytes, loaded);
    EXPECT_EQ(Write(*loaded), bytes);
    core::string reason;
    EXPECT_TRUE(CheckControllerConstant(*loaded->GetControllerConstant(1), reason)) << reason.c_str();
}

/// A stored controller of its name and clip list only.
struct ClipsOnly
{
    core::string m_Name{"clips"};
    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemAnimation};
    static const char* GetTypeString() { return "AnimatorController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A checked read matches members by name, so these strings have to be the ones in the
        // controller's own type tree.
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    }
};

TEST_F(AnimatorControllerTest, AnimationSetOnlyWithAConstantAndUnresolvedClipsSkipped)
{
    ClipsOnly stored;
    AnimationClip* clip = New<AnimationClip>(ClassType::AnimationClip);
    stored.m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    const StoredObject form = Store(stored);
    AnimatorController* bare = NewController();
    Via via{bare};
    // Only the checked read can take this form: it holds two members, and a plain binary read
    // would take the clip list for the controller size.
    CheckedRead(form.tree, form.bytes, via);
    // AfterLoad is the step that builds the animation set. Without a constant it builds none, but
    // the clip list is kept.
    bare->AfterLoad(0);
    EXPECT_EQ(bare->GetControllerConstant(1), nullptr);
    EXPECT_EQ(bare->GetAnimationSet(), nullptr);
    EXPECT_EQ(bare->GetAnimationClips().size(), 1u);

    AnimatorController* controller = TwoStateAsset();
    controller->GetClipReferences().push_back(PPtr<AnimationClip>(clip));
    controller->GetClipReferences().push_back(PPtr<AnimationClip>(987654)); // resolves to nothing
    // Writing and reading keeps both references, the dead one too, so positions in the clip list
    // stay the ones the constant refers to.
    AnimatorController* loaded = Read(Write(*controller));
    loaded->AfterLoad(0);
    ASSERT_NE(loaded->GetAnimationSet(), nullptr);
    EXPECT_EQ(loaded->GetAnimationClips().size(), 2u);
    EXPECT_EQ(loaded->GetClipLinks().Size(), 1u); // only the live clip
    AnimationSet* set = loaded->GetAnimationSet();
    loaded->AfterLoad(0); // a second one changes nothing
    EXPECT_EQ(loaded->GetAnimationSet(), set);

    // A clip that changes makes the controller tell its users.
    ControllerUser user(kMemAnimation);
    loaded->GetDependents().AddUser(user.links);
    // The change travels in two steps: the clip tells the controller through the link made in
    // AfterLoad, and the controller tells its own dependents.
    clip->NotifyDependents(kDidModifyMotion);
    EXPECT_EQ(Received(), (std::vector<Object*>{&user}));
}

// Damages one field at a time in otherwise valid bytes. Each case must end with no constant, one
// log entry that names the cause and no animation set after AfterLoad.
TEST_F(AnimatorControllerTest, CorruptStoredDataLeavesAnEmptyController)
{
    AnimatorController* source = TwoStateAsset();
    const std::vector<uint8_t> valid = Write(*source);
    struct Case
    {
        const char* what;
        // Byte offset of the field to overwrite. The name takes a 4-byte length and 10 letters,
        // padded from 14 to 16, so the size is at 16, the layer count at 20 and the state machine
        // index at 24.
        size_t at;
        UInt32 value;
        const char* log;
    };
    // The name "Locomotion" takes 16 bytes; the size follows, then the layer count and the first
    // layer's state-machine index.
    const Case cases[] = {
        {"size above the bytes left", 16, 0x7FFFFFFFu, "has a corrupt controller constant (a stored size of 2147483647"},
        {"layer count above the bytes left", 20, 0x10000000u, "count 268435456 exceeds the"},
        {"state machine index beyond the array", 24, 7, "layer 0 runs state machine 7 of 1"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = valid;
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        // A new capture for each case, so that the count of 1 covers this read alone.
        LogCapture log;
        AnimatorController* read = Read(bytes);
        EXPECT_EQ(read->GetControllerConstant(1), nullptr) << c.what;
        EXPECT_EQ(log.CountContaining(c.log), 1u) << c.what;
        read->AfterLoad(0);
        EXPECT_EQ(read->GetAnimationSet(), nullptr) << c.what;
    }
}

TEST_F(AnimatorControllerTest, BehaviourRangesAreSortedOnLoad)
{
    AnimatorController* source = NewController();
    auto& ranges = source->GetBehaviourDescriptionForEdit().ranges;
    // Stored out of order, with the key (5, 0) twice: the first of the two is kept.
    for (quorrel::StateMachineBehaviourRange range : {quorrel::StateMachineBehaviourRange{5, 0, 0, 1}, {0xF0000000u, -1, 1, 1}, {2, 1, 2, 1},
                                                      {5, 0, 3, 1}, {2, -1, 4, 1}})
        ranges.push_back(range);
    // An index stored beside the ranges, to check that sorting them leaves the index list as it
    // was.
    source->GetBehaviourDescriptionForEdit().indices.push_back(9);
    AnimatorController* loaded = Read(Write(*source));
    const auto& sorted = loaded->GetBehaviourDescription()->ranges;
    ASSERT_EQ(sorted.size(), 4u);
    // The start values are the positions at which the ranges were added, so they identify each
    // entry after sorting; 3, the second (5, 0), is missing. Comparing ids as signed would put
    // 0xF0000000 first, and comparing layers as unsigned would put (2, -1) after (2, 1).
    const UInt32 expectedStarts[] = {4, 2, 0, 1}; // (2,-1) (2,1) (5,0) (0xF0000000,-1): ids unsigned, layers signed
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(sorted[i].start, expectedStarts[i]) << i;
    EXPECT_EQ(loaded->GetBehaviourDescription()->indices.size(), 1u);
}

// ---- the two-state controller from a serialized file ----

class AnimatorControllerFileTest : public AnimatorControllerTest
{
protected:
    void SetUp() override
    {
        AnimatorControllerTest::SetUp();
        // Takes the current manager out and remembers it, so that TearDown can put it back for
        // later tests.
        m_PreviousPersistent = SetObjectPersistentManager(nullptr);
        CreateFileSystem();
        // mkdtemp replaces the six X characters in place, so it needs a writable string. The new
        // folder's name is unique, which keeps parallel runs apart.
        std::string pattern = (std::filesystem::temp_directory_path() / "controllerXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    }
    void TearDown() override
    {
        // The manager goes before the folder it has read from is removed, and the base class is
        // taken down last, after the earlier manager is back.
        m_Manager.reset();
        // With an error code remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
        SetObjectPersistentManager(m_PreviousPersistent);
        AnimatorControllerTest::TearDown();
    }
    // Writes the controller as the only object of a serialized file with a type tree and loads it
    // back through the persistent manager. Gives null if the load yields no AnimatorController.
    AnimatorController* WriteAndLoad(AnimatorController& controller)
    {
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(controller, tree, 0);
        SerializedFileBuilder builder;
        BuilderType type;
        type.classID = ClassType::AnimatorController.persistentTypeID;
        type.tree = &tree;
        builder.types.push_back(type);
        BuilderObject object;
        object.pathID = 1;
        // An index into builder.types, which holds the controller's type alone.
        object.type = 0;
        object.classID = static_cast<uint16_t>(type.classID);
        object.bytes = WriteObjectBytes(controller, 0);
        builder.objects.push_back(object);
        const std::vector<uint8_t> file = builder.Build();
        const std::string path = m_Folder + "/controller.assets";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // Closed before the lookup, so that all bytes are on disk when the manager opens the file.
        out.close();
        // The path id has to be the one given to the object above. The lookup only yields an
        // instance id; the next line turns it into the object.
        const int32_t id = m_Manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 1);
        return dynamic_cast<AnimatorController*>(Object::IDToPointer(id));
    }

    IPersistentManager* m_PreviousPersistent = nullptr;
    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(AnimatorControllerFileTest, TwoStatesSteppedAt60Hz)
{
    // Ties the three constants at the top to the names they stand for; the name lookups and the
    // parameter rely on these values.
    EXPECT_EQ(ComputeCRC32("Idle", 4), kIdle);
    EXPECT_EQ(ComputeCRC32("Walk", 4), kWalk);
    EXPECT_EQ(ComputeCRC32("moving", 6), kMoving);
    AnimatorController* loaded = WriteAndLoad(*TwoStateAsset());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Locomotion");
    EXPECT_STREQ(loaded->NameFromHash(kMoving), "moving");
    const ControllerConstant* constant = loaded->GetControllerConstant(1);
    ASSERT_NE(constant, nullptr);
    ControllerRun run(*constant);

    // Per frame: current and next state, the transition time after the step and the messages.
    // "moving" is set before frame 10 and cleared before frame 40; a fixed 0.25 s at 60 Hz takes
    // 15 frames after the firing one (1/60 / 0.25 = 1/15 a frame).
    struct Row
    {
        int frame;
        UInt32 current;
        int next; // -1: no transition
        float time;
        SInt32 currentMessage;
        SInt32 nextMessage;
    };
    // The table lists only the frames around a change. The transition fires at frame 10 with time
    // 0, gains 1/15 a frame, stands at 14/15 at frame 24 and is finished at 25, where Walk becomes
    // current. The way back from 40 to 55 is the same.
    const Row rows[] = {
        {0, 0, -1, 0.0f, 25, 128},          {1, 0, -1, 0.0f, 28, 128},         {9, 0, -1, 0.0f, 28, 128},
        {10, 0, 1, 0.0f, 28, 25},           {11, 0, 1, 1.0f / 15, 28, 28},     {24, 0, 1, 14.0f / 15, 28, 28},
        {25, 1, -1, 0.0f, 26, 28},          {26, 1, -1, 0.0f, 28, 128},        {39, 1, -1, 0.0f, 28, 128},
        {40, 1, 0, 0.0f, 28, 25},           {41, 1, 0, 1.0f / 15, 28, 28},     {54, 1, 0, 14.0f / 15, 28, 28},
        {55, 0, -1, 0.0f, 26, 28},          {56, 0, -1, 0.0f, 28, 128},        {59, 0, -1, 0.0f, 28, 128},
    };
    size_t row = 0;
    int enters = 0, exits = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Set before the step, so the transition fires in that same frame. The expression is true
        // at frame 10 and false at frame 40.
        if (frame == 10 || frame == 40)
            run.Values().m_BoolValues[0] = frame == 10;
        ASSERT_TRUE(run.Step(1.0f / 60.0f));
        const StateMachineMemory& m = run.Machine();
        const StateMachineOutput& o = run.Output();
        // An enter can come from either side: Idle at frame 0 is the current state, while a state
        // entered by a transition is the next one, at frames 10 and 40.
        enters += (o.currentMessage == 25) + (o.nextMessage == 25);
        // In the frame that completes a transition the current message still belongs to the state
        // being left, although the current index has already moved on. This happens at frames 25
        // and 55.
        exits += o.currentMessage == 26;
        // Moves on only when the frame matches, so the rows have to be in rising order. A row that
        // is skipped stalls the rest, and the check after the loop then fails.
        if (row < std::size(rows) && rows[row].frame == frame)
        {
            const Row& r = rows[row++];
            EXPECT_EQ(m.m_CurrentStateIndex, r.current) << frame;
            EXPECT_EQ(m.m_InTransition, r.next >= 0) << frame;
            if (r.next >= 0)
            {
                // Compared only during a transition; otherwise the expected -1 stands for no next
                // state.
                EXPECT_EQ(m.m_NextStateIndex, static_cast<UInt32>(r.next)) << frame;
            }
            EXPECT_NEAR(m.m_TransitionTime, r.time, 1e-6f) << frame;
            EXPECT_EQ(o.currentMessage, r.currentMessage) << frame;
            EXPECT_EQ(o.nextMessage, r.nextMessage) << frame;
        }
    }
    EXPECT_EQ(row, std::size(rows));
    EXPECT_EQ(enters, 3); // Idle at start, Walk, Idle again
    EXPECT_EQ(exits, 2);
}
} // namespace animator_controller_tests

// ---- the same controller run by a controller playable on a hand-built graph ----

namespace animator_controller_tests
{
using animation_playable_test::Rig;

/// The controller loaded from the file drives a controller playable whose subgraph plays a clip
/// per state on a 4-bone generic rig; at 60 Hz with "moving" set at frame 10 and cleared at 40,
/// every frame's blended values equal the cross-fade of the two clips sampled by hand at the
/// state times and transition weight the state machine reports.
TEST_F(AnimatorControllerFileTest, TwoStatesCrossFadeThroughTheControllerPlayable)
{
    AnimatorController* loaded = WriteAndLoad(*TwoStateAsset());
    ASSERT_NE(loaded, nullptr);
    Rig rig(4, 0);
    // Idle: bone i runs x from i to i + 2 (y 1); Walk: bone i runs y from i to i + 4 (z 3).
    std::vector<float> idleStart, idleEnd, walkStart, walkEnd;
    // Each bone gets its own numbers and each state moves another axis, so swapped bones, clips or
    // weights show up in the comparison.
    for (int i = 0; i < 4; ++i)
    {
        const float b = static_cast<float>(i);
        idleStart.insert(idleStart.end(), {b, 1.0f, 0.0f});
        idleEnd.insert(idleEnd.end(), {b + 2.0f, 1.0f, 0.0f});
        walkStart.insert(walkStart.end(), {0.0f, b, 3.0f});
        walkEnd.insert(walkEnd.end(), {0.0f, b + 4.0f, 3.0f});
    }
    // The order matters: the controller's leaf trees refer to clip 0 for Idle and clip 1 for Walk.
    rig.AddClip(1.0f, idleStart, idleEnd);
    rig.AddClip(1.0f, walkStart, walkEnd);
    const auto sample = [&](int state, float normalizedTime, int bone) {
        const std::vector<float>& start = state == 0 ? idleStart : walkStart;
        const std::vector<float>& end = state == 0 ? idleEnd : walkEnd;
        // State time goes on past 1 while the clip repeats, so only the fraction counts: 1.25
        // samples at 0.25, where Idle puts bone 2 at x = 2 + 2 * 0.25 = 2.5.
        const float f = normalizedTime - std::floor(normalizedTime);
        return float3{start[3 * bone] + (end[3 * bone] - start[3 * bone]) * f, start[3 * bone + 1] + (end[3 * bone + 1] - start[3 * bone + 1]) * f,
                      start[3 * bone + 2] + (end[3 * bone + 2] - start[3 * bone + 2]) * f, 0.0f};
    };

    AnimatorControllerPlayable* playable = rig.New<AnimatorControllerPlayable>();
    playable->SetClipSet(&rig.clipSet);
    playable->SetController(loaded);
    ASSERT_TRUE(playable->IsValid());
    int transitionFrames = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        if (frame == 10 || frame == 40)
        {
            const bool moving = frame == 10;
            // The parameter is addressed by its hash. The result is checked because otherwise a
            // refused set would only show up as a transition that does not start.
            ASSERT_EQ(playable->SetBool(kMoving, &moving), kParameterDone);
        }
        // The state machine has to advance first, since the evaluation uses the states and weights
        // it leaves behind. The values are then read back from the rig.
        playable->UpdateController(1.0f / 60.0f);
        rig.Bind(*playable);
        rig.Evaluate(*playable);
        const StateMachineMemory& m = *playable->GetStateMachineMemory(0);
        // The transition time is already a fraction of the duration and serves as the weight of
        // the next state: 7/15, about 0.467, at frame 17. Outside a transition the current state
        // has all the weight.
        const float w = m.m_InTransition ? std::min(m.m_TransitionTime, 1.0f) : 0.0f;
        // Leaves out the firing frames 10 and 40, where a transition is running but its weight is
        // still 0.
        transitionFrames += m.m_InTransition && w > 0.0f ? 1 : 0;
        for (int bone = 0; bone < 4; ++bone)
        {
            // The previous time is the one at which the clip was sampled in this frame, so the
            // hand-made sample has to use it as well.
            const float3 current = sample(static_cast<int>(m.m_CurrentStateIndex), m.m_CurrentStatePreviousTime, bone);
            // Without a transition next equals current, and the formula below reduces to the
            // current sample.
            const float3 next = m.m_InTransition ? sample(static_cast<int>(m.m_NextStateIndex), m.m_NextStatePreviousTime, bone) : current;
            const float3 got = rig.Position(bone);
            EXPECT_NEAR(got.x, (1.0f - w) * current.x + w * next.x, 1e-5f) << "frame " << frame << " bone " << bone;
            EXPECT_NEAR(got.y, (1.0f - w) * current.y + w * next.y, 1e-5f) << "frame " << frame << " bone " << bone;
            EXPECT_NEAR(got.z, (1.0f - w) * current.z + w * next.z, 1e-5f) << "frame " << frame << " bone " << bone;
        }
    }
    EXPECT_EQ(transitionFrames, 28); // frames 11 to 24 and 41 to 54 blend both clips
    // The way back ends at frame 55, so the run finishes in Idle.
    EXPECT_EQ(playable->GetStateMachineMemory(0)->m_CurrentStateIndex, 0u);
}
} // namespace animator_controller_tests
