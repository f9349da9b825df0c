// User lists linked both ways, the abstract motion and controller classes, the controller's
// cleanup telling its users before it unlinks them, and relinking the clips a subclass names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"

namespace
{
// The least that makes the abstract Motion instantiable. The answers are fixed because these tests
// only look at its links and its instance ID.
class TestClip : public Motion
{
public:
    explicit TestClip(MemLabelId label) : Motion(label) {}
    float GetAverageDuration() override { return 1.0f; }
    float GetAverageAngularSpeed() override { return 0.0f; }
    Vector3f GetAverageSpeed() override { return Vector3f(0, 0, 0); }
    float GetApparentSpeed() override { return 0.0f; }
    bool IsHumanMotion() override { return false; }
    bool IsLooping() override { return false; }
    bool IsLegacy() override { return false; }
};

// A concrete controller whose clip list the test fills directly. GetAnimationClips hands out that
// same list by reference, so relinking sees whatever was pushed into it.
class TestController : public RuntimeAnimatorController
{
public:
    explicit TestController(MemLabelId label) : RuntimeAnimatorController(label) {}
    quorrel::ControllerConstant* GetControllerConstant(int) override { return nullptr; }
    AnimationSet* GetAnimationSet() override { return nullptr; }
    AnimationClipVector& GetAnimationClips() override { return clips; }
    const char* NameFromHash(uint32_t) const override { return ""; }
    StateMachineBehaviourVector* GetStateMachineBehaviourList() override { return nullptr; }
    const quorrel::StateMachineBehaviourDescription* GetBehaviourDescription() const override { return nullptr; }
    bool IsMultiThreaded() const override { return false; }
    AnimationClipVector CopyAnimationClips() const override { return clips; }

    AnimationClipVector clips{kMemDynamicArray};
};

// A user of controllers: an asset whose list the controller links, and which records the
// messages it receives with whether it was still linked at that moment.
class TestUser : public NamedObject
{
public:
    // The list is given this object as its owner, which is how a message sent to the linked lists
    // arrives at the user itself.
    explicit TestUser(MemLabelId label) : NamedObject(label), links(this) { CacheTypeIndex(); }
    UserList links;
};

// The link count has to be captured on delivery, since by the time cleanup returns the lists are
// empty and the order of the two steps can no longer be seen.
struct ReceivedMessage
{
    Object* receiver;
    int messageID;
    size_t linksAtDelivery;
};
// Global because the callback is a plain function without access to the fixture. SetUp empties it,
// so no test sees messages of an earlier one.
std::vector<ReceivedMessage> g_ReceivedMessages;

// The cast holds only while every receiver is a TestUser. The callback is registered for
// NamedObject, so a test that links another kind of object must not route messages here.
void RecordControllerMessage(Object* receiver, int messageID, MessageData&)
{
    g_ReceivedMessages.push_back({receiver, messageID, static_cast<TestUser*>(receiver)->links.Size()});
}

// Gives each test freshly registered classes and a message handler that knows one message, and
// takes both down again afterwards.
class RuntimeAnimatorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        // The identifier is a global object, so its ID is saved before the handler is set up and
        // put back in TearDown.
        m_SavedID = kDidModifyAnimatorController.messageID;
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        // The order matters: the registry must hold the message before the handler is initialized
        // from it, and callbacks must be registered before they are resolved. Registering for
        // NamedObject also covers TestUser, which derives from it.
        m_Registry.Add(&kDidModifyAnimatorController);
        handler.Initialize(&ClassType::Object, &m_Registry);
        handler.RegisterMessageCallback(&ClassType::NamedObject, kDidModifyAnimatorController, &RecordControllerMessage, nullptr);
        handler.ResolveCallbacks();
        g_ReceivedMessages.clear();
    }
    void TearDown() override
    {
        // The handler goes first, since it was set up with class types that the last call cleans
        // up.
        GetMessageHandler().Cleanup();
        kDidModifyAnimatorController.messageID = m_SavedID;
        CleanupObjectClass();
    }

    // The handler receives a pointer to this registry, so it is a member and outlives the cleanup
    // in TearDown.
    MessageIdentifierRegistry m_Registry;
    int m_SavedID = -1;
};
} // namespace

// A link is held by both lists, whichever side made it, and can be removed from either side.
TEST(UserList, LinksBothWaysAndClearsBothSides)
{
    UserList a(nullptr), b(nullptr), c(nullptr);
    a.AddUser(b);
    a.AddUser(b); // once only
    a.AddUser(a); // never with itself
    c.AddUser(a);
    // Two links count: b, added once despite the repeated call, and c, which made the link from
    // its own side. The attempt to link a with itself adds nothing.
    EXPECT_EQ(a.Size(), 2u);
    EXPECT_TRUE(b.IsLinkedWith(a));
    EXPECT_TRUE(c.IsLinkedWith(a));
    b.RemoveUser(a);
    EXPECT_FALSE(a.IsLinkedWith(b));
    EXPECT_EQ(b.Size(), 0u);
    {
        // The inner scope ends the life of this list before the next check, so c goes from two
        // links back to one purely through the destructor.
        UserList d(nullptr);
        d.AddUser(c);
        EXPECT_EQ(c.Size(), 2u);
    } // a list that goes unlinks itself
    EXPECT_EQ(c.Size(), 1u);
    a.Clear();
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(c.Size(), 0u);
}

// Both classes must be registered with their persistent IDs, directly below NamedObject and as
// abstract.
TEST_F(RuntimeAnimatorControllerTest, RegisteredAbstractInCore)
{
    struct Case
    {
        const char* name;
        int id;
    };
    for (Case c : {Case{"Motion", 207}, Case{"RuntimeAnimatorController", 93}})
    {
        const TypeRecord* type = GetTypeManager()->FindTypeByName(c.name);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->persistentTypeID, c.id);
        EXPECT_TRUE(type->isAbstract);
        EXPECT_EQ(type->base, &ClassType::NamedObject);
        // An abstract type has nothing to instantiate, so producing one returns null.
        EXPECT_EQ(Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    }
    EXPECT_STREQ(kDidModifyAnimatorController.name, "OnDidModifyAnimatorController");
    EXPECT_EQ(kDidModifyAnimatorController.options, 0);
    EXPECT_STREQ(kDidModifyOverrideClip.name, "OnDidModifyOverrideClip");
    EXPECT_EQ(kDidModifyOverrideClip.options, 0);
}

// The controller has two lists: its dependents, which use it, and its clip links, which tie it to
// the clips it uses. Cleanup must empty both but send messages only to the dependents.
TEST_F(RuntimeAnimatorControllerTest, CleanupTellsUsersBeforeUnlinking)
{
    TestController controller(kMemAnimation);
    TestUser first(kMemAnimation), second(kMemAnimation);
    controller.GetDependents().AddUser(first.links);
    controller.GetDependents().AddUser(second.links);
    TestClip clip(kMemAnimation);
    clip.AddDependent(controller.GetClipLinks());

    controller.CleanupOnMainThread();
    // Two users give two messages. The linked clip adds none.
    ASSERT_EQ(g_ReceivedMessages.size(), 2u);
    for (const ReceivedMessage& m : g_ReceivedMessages)
    {
        EXPECT_EQ(m.messageID, kDidModifyAnimatorController.messageID);
        // Each user has a single link, to the controller, so 1 here proves that the message came
        // before the unlinking. The checks after the loop then find 0.
        EXPECT_EQ(m.linksAtDelivery, 1u); // still linked when told
    }
    EXPECT_EQ(first.links.Size(), 0u);
    EXPECT_EQ(second.links.Size(), 0u);
    EXPECT_EQ(clip.GetDependents().Size(), 0u);

    // A motion's cleanup unlinks its dependents without a message.
    TestUser user(kMemAnimation);
    clip.AddDependent(user.links);
    clip.CleanupOnMainThread();
    EXPECT_EQ(user.links.Size(), 0u);
    // The total is still the two messages from the controller, so the clip's cleanup added none.
    EXPECT_EQ(g_ReceivedMessages.size(), 2u);
}

// Relinking rebuilds the clip links from the current clip list instead of adding to the links
// already there.
TEST_F(RuntimeAnimatorControllerTest, RelinkAnimationClips)
{
    TestController controller(kMemAnimation);
    TestClip walk(kMemAnimation), run(kMemAnimation), stale(kMemAnimation);
    // The list stores references by instance ID, so both clips need one before they can be found
    // through it. The stale clip is linked directly and needs none.
    for (Object* o : {static_cast<Object*>(&walk), static_cast<Object*>(&run)})
        Object::AllocateAndAssignInstanceID(o);
    stale.AddDependent(controller.GetClipLinks()); // from an earlier link: dropped
    controller.clips.push_back(PPtr<Motion>(walk.GetInstanceID()));
    controller.clips.push_back(PPtr<Motion>(0));       // resolves to nothing: skipped
    controller.clips.push_back(PPtr<Motion>(run.GetInstanceID()));

    controller.RelinkAnimationClips();
    // Three entries, one of them unresolvable, leave two links, and the earlier link is not
    // counted among them.
    EXPECT_EQ(controller.GetClipLinks().Size(), 2u);
    EXPECT_TRUE(walk.GetDependents().IsLinkedWith(controller.GetClipLinks()));
    EXPECT_TRUE(run.GetDependents().IsLinkedWith(controller.GetClipLinks()));
    EXPECT_EQ(stale.GetDependents().Size(), 0u);
}
