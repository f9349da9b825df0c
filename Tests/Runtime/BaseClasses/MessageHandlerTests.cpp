/*
 * Drives message identifiers through the whole path from declaration to delivery and checks each
 * stage. A test declares identifiers into the fixture's own registry, Initialize sorts them and
 * hands out ids, callbacks are registered per class, and ResolveCallbacks builds the table that
 * lookups and HandleMessage read. That order matters: before resolving, lookups report no handler.
 * The test callbacks append to a shared global list, which shows which handler ran, for which id
 * and with what payload. The last two tests turn to the process-wide handler and to the registry
 * created at start-up.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
using MI = MessageIdentifier;
namespace MP = MessageParameterType;

// Every message the program declares: (name, options, parameter type, script parameter type).
#define ONDREL_ALL_MESSAGES(X) \
    X("OnLayersChanged", 0, nullptr, nullptr) \
    X("OnCullSceneChanged", 0, nullptr, nullptr) \
    X("OnDidAddComponent", 0, &ClassType::Component, nullptr) \
    X("OnDidRemoveComponent", 0, &ClassType::Component, nullptr) \
    X("OnPreCull", 5, nullptr, nullptr) \
    X("OnPostRender", 5, nullptr, nullptr) \
    X("OnPreRender", 5, nullptr, nullptr) \
    X("OnWillRenderObject", 13, nullptr, nullptr) \
    X("OnBecameVisible", 1, nullptr, nullptr) \
    X("OnBecameInvisible", 1, nullptr, nullptr) \
    X("OnDidModifyMeshDelete", 0, &ClassType::Mesh, nullptr) \
    X("OnDidModifyMeshBounds", 0, nullptr, nullptr) \
    X("OnDidModifyMesh", 0, nullptr, nullptr) \
    X("OnMeshFilterChanged", 0, nullptr, nullptr) \
    X("OnSetPolygon2D", 0, nullptr, nullptr) \
    X("OnSpriteTilingPropertyChange", 0, nullptr, nullptr) \
    X("OnAnimatorMove", 13, nullptr, nullptr) \
    X("OnAnimatorMoveBuiltin", 0, &MP::RootMotionData, nullptr) \
    X("OnAnimatorIK", 13, &MP::Int, nullptr) \
    X("OnParticleCollision", 1, &ClassType::GameObject, nullptr) \
    X("OnParticleTrigger", 1, nullptr, nullptr) \
    X("OnParticleSystemStopped", 1, nullptr, nullptr) \
    X("OnTriggerEnter", 1, &ClassType::Collider, nullptr) \
    X("OnTriggerExit", 1, &ClassType::Collider, nullptr) \
    X("OnTriggerStay", 9, &ClassType::Collider, nullptr) \
    X("OnCollisionEnter", 9, &MP::Collision, nullptr) \
    X("OnCollisionExit", 9, &MP::Collision, nullptr) \
    X("OnCollisionStay", 9, &MP::Collision, nullptr) \
    X("OnJointBreak", 1, &MP::Float, nullptr) \
    X("OnDidVelocityChange", 12, &MP::Vector3f, nullptr) \
    X("OnApplicationPause", 1, &MP::Bool, nullptr) \
    X("OnApplicationFocus", 1, &MP::Bool, nullptr) \
    X("OnApplicationQuit", 1, nullptr, nullptr) \
    X("OnFailedToConnectToMasterServer", 1, &MP::Int, "NetworkConnectionError") \
    X("OnDisconnectedFromMasterServer", 1, &MP::Int, "NetworkDisconnection") \
    X("OnMasterServerEvent", 1, &MP::Int, "MasterServerEvent") \
    X("OnServerInitialized", 1, &MP::Int, "NetworkPlayer") \
    X("OnPlayerConnected", 1, &MP::Int, "NetworkPlayer") \
    X("OnConnectedToServer", 1, nullptr, nullptr) \
    X("OnPlayerDisconnected", 1, &MP::Int, "NetworkPlayer") \
    X("OnDisconnectedFromServer", 1, &MP::Int, "NetworkDisconnection") \
    X("OnFailedToConnect", 1, &MP::Int, "NetworkConnectionError") \
    X("OnLevelWasLoaded", 1, &MP::Int, nullptr) \
    X("OnRectTransformRemoved", 1, nullptr, nullptr) \
    X("OnRectTransformDimensionsChange", 1, nullptr, nullptr) \
    X("OnBeforeTransformParentChanged", 1, nullptr, nullptr) \
    X("OnTransformParentChanged", 1, nullptr, nullptr) \
    X("OnTransformChildrenChanged", 1, nullptr, nullptr) \
    X("OnControllerColliderHit", 1, nullptr, nullptr) \
    X("ForceRecreateCollider", 0, nullptr, nullptr) \
    X("OnDidModifyMotion", 0, nullptr, nullptr) \
    X("OnDidDeleteMotion", 0, nullptr, nullptr) \
    X("OnDidModifyAvatar", 0, nullptr, nullptr) \
    X("OnDidModifyAnimatorController", 0, nullptr, nullptr) \
    X("OnDidModifyOverrideClip", 0, nullptr, nullptr) \
    X("OnCanvasHierarchyChanged", 1, nullptr, nullptr) \
    X("OnCanvasGroupChanged", 1, nullptr, nullptr) \
    X("OnGridDimensionsChanged", 0, nullptr, nullptr) \
    X("OnCollisionEnter2D", 9, &MP::Collision2D, nullptr) \
    X("OnCollisionExit2D", 9, &MP::Collision2D, nullptr) \
    X("OnCollisionStay2D", 9, &MP::Collision2D, nullptr) \
    X("OnTriggerEnter2D", 1, &ClassType::Collider2D, nullptr) \
    X("OnTriggerExit2D", 1, &ClassType::Collider2D, nullptr) \
    X("OnTriggerStay2D", 1, &ClassType::Collider2D, nullptr) \
    X("OnJointBreak2D", 1, nullptr, nullptr) \
    X("OnCompositeColliderAdded", 0, nullptr, nullptr) \
    X("OnCompositeColliderRemoved", 0, nullptr, nullptr) \
    X("OnTerrainChanged", 1, &MP::Int, "TerrainChangedFlags") \
    X("OnTilemapChanged", 0, nullptr, nullptr) \
    X("kOnTilemapTilePreChange", 0, nullptr, nullptr) \
    X("kOnTilemapTileChanged", 0, nullptr, nullptr)

// One row of the list above as data. A null parameter means the message carries no argument;
// scriptType is compared separately, so two declarations can conflict in it even when both
// parameters are null.
struct Declaration
{
    const char* name;
    // Bit flags. The tests show the effect of two: 8 puts a message in the mask group, which gets
    // the lowest ids, and 1 lets a class's general handler serve it. So 9 and 13 contain both, 12
    // only the first of the two and 5 only the second.
    int options;
    const TypeRecord* parameter;
    const char* scriptType;
};
// Each X(...) entry becomes one brace initialiser with a trailing comma, so the array length
// follows the list. Rows are in declaration order, not id order: OnLayersChanged is first here but
// gets an id behind all the mask messages.
const Declaration kAllMessages[] = {
#define ONDREL_MESSAGE_ROW(name, options, parameter, scriptType) {name, options, parameter, scriptType},
    ONDREL_ALL_MESSAGES(ONDREL_MESSAGE_ROW)
#undef ONDREL_MESSAGE_ROW
};

// A stand-in for an engine class: identifies as the live record it is bound to.
template<TypeRecord& Record>
class FakeComponent : public EditorExtension
{
public:
    explicit FakeComponent(MemLabelId label) : EditorExtension(label) {}
    const TypeRecord* GetType() const override { return &Record; }
    // Static, so that its address can serve as a plain factory pointer. Because the record is a
    // template argument, each instantiation has its own Produce and needs no extra state to know
    // its class. The creation mode is ignored.
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(FakeComponent, label)(label); }
};

// Deliveries in call order, each as tag:messageID:intValue, for example 7:0:3. It is global
// because the callbacks are plain function pointers and cannot reach the fixture.
std::vector<std::string> g_MessageCalls;
// Each Tag yields a separate function with its own address, so one body gives several handlers
// that can be told apart. The object is not used, which lets tests pass null for it.
template<int Tag>
void Record(Object*, int messageID, MessageData& data)
{
    g_MessageCalls.push_back(std::to_string(Tag) + ":" + std::to_string(messageID) + ":" + std::to_string(data.intValue));
}
// Switches the answer of CanHandle. SetUp puts it back to true because one test turns it off.
bool g_CanHandle = true;
// The query handed to SetGeneralMessage. It also demands a zero payload, so a WillHandleMessage
// that passed on anything but empty data would get false and fail the test.
bool CanHandle(Object*, int, MessageData& data)
{
    return g_CanHandle && data.data == 0;
}

class MessageTest : public ::testing::Test
{
protected:
    // Gives Transform a factory that builds the fake, then rebuilds the class system. The
    // replacement is attached before RegisterAllClasses so that registration runs with it in
    // place. Only the factory differs; the rest is copied from the saved implementation. If
    // InitializeAllTypes fails, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        m_SavedTransform = GetClassImplementation(ClassType::Transform);
        ClassImplementation implementation = m_SavedTransform;
        implementation.factory = &FakeComponent<ClassType::Transform>::Produce;
        AttachClassImplementation(ClassType::Transform, implementation);
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        g_MessageCalls.clear();
        g_CanHandle = true;
    }
    // Takes the class system down first and then puts the saved Transform implementation back, so
    // that the fake factory does not stay attached for later tests.
    void TearDown() override
    {
        CleanupObjectClass();
        AttachClassImplementation(ClassType::Transform, m_SavedTransform);
    }

    // kDoNotRegister keeps the identifier out of the start-up list; it is added to the fixture's
    // registry by hand, so ids count only what the test declares. The registry gets a raw pointer.
    // Holding each identifier in its own unique_ptr keeps that pointer and the returned reference
    // valid while m_Owned grows.
    MessageIdentifier& Declare(const char* name, int options, const TypeRecord* parameter = nullptr, const char* scriptType = nullptr)
    {
        m_Owned.push_back(std::make_unique<MessageIdentifier>(name, options, parameter, scriptType, MI::kDoNotRegister));
        m_Registry.Add(m_Owned.back().get());
        return *m_Owned.back();
    }
    static uint32_t Index(const TypeRecord& type) { return type.runtimeTypeIndex; }

    ClassImplementation m_SavedTransform;
    MessageIdentifierRegistry m_Registry;
    // Owns the identifiers in declaration order; the conflict test reads ids back by that
    // position.
    std::vector<std::unique_ptr<MessageIdentifier>> m_Owned;
    MessageHandler m_Handler;
};
} // namespace

TEST_F(MessageTest, FullDeclarationTableGetsMaskMessagesFirstThenByteOrder)
{
    for (const Declaration& d : kAllMessages)
        Declare(d.name, d.options, d.parameter, d.scriptType);
    // The id checks below rest on this number: 11 mask messages take ids 0 to 10 and the other 60
    // take 11 to 70.
    ASSERT_EQ(m_Owned.size(), 71u);
    ConsoleCapture capture;
    m_Handler.Initialize(&ClassType::Object, &m_Registry);
    EXPECT_EQ(capture.console, "");

    // The messages whose options contain 8, sorted by name. A name that is the start of another
    // comes first, so OnCollisionEnter precedes OnCollisionEnter2D. OnTriggerStay2D is absent
    // because its options are 1, while OnTriggerStay has 9.
    const char* const kMaskOrder[] = {"OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionEnter2D",
        "OnCollisionExit", "OnCollisionExit2D", "OnCollisionStay", "OnCollisionStay2D", "OnDidVelocityChange",
        "OnTriggerStay", "OnWillRenderObject"};
    EXPECT_EQ(m_Registry.GetSupportedMessageCount(), 11);
    for (int id = 0; id < 11; ++id)
        EXPECT_STREQ(m_Registry.GetIdentifierFromID(id)->name, kMaskOrder[id]);
    for (int id = 0; id < 71; ++id)
        EXPECT_EQ(m_Registry.GetIdentifierFromID(id)->messageID, id);
    // Starts at 12 because each id is compared with the one before it, and the name order begins
    // afresh at 11, behind the mask group. The strict comparison also shows that no name occurs
    // twice in this part.
    for (int id = 12; id < 71; ++id)
        EXPECT_LT(std::strcmp(m_Registry.GetIdentifierFromID(id - 1)->name, m_Registry.GetIdentifierFromID(id)->name), 0);
    // In byte order upper case sorts before lower case, so the F name leads, the On names follow
    // and the k names close the list. At the very end TileChanged comes before TilePreChange,
    // since C is below P.
    EXPECT_STREQ(m_Registry.GetIdentifierFromID(11)->name, "ForceRecreateCollider");
    EXPECT_STREQ(m_Registry.GetIdentifierFromID(70)->name, "kOnTilemapTilePreChange");
    // Both ends of the range are checked: 70 is the last valid id, so 71 and -1 give null.
    EXPECT_EQ(m_Registry.GetIdentifierFromID(71), nullptr);
    EXPECT_EQ(m_Registry.GetIdentifierFromID(-1), nullptr);
}

TEST_F(MessageTest, ConflictingDeclarationsAreReportedAndBothGetIds)
{
    // Each conflicting pair differs in one thing: OnB in the parameter type, OnA in the script
    // type alone, OnC in the options. OnD is declared twice identically, which is accepted without
    // a report.
    Declare("OnB", 1, &MessageParameterType::Int);
    Declare("OnB", 1, &MessageParameterType::Float);
    Declare("OnA", 1, nullptr, "NetworkPlayer");
    Declare("OnA", 1, nullptr, nullptr);
    Declare("OnC", 0);
    Declare("OnC", 1);
    Declare("OnD", 1);
    Declare("OnD", 1);
    ConsoleCapture capture;
    m_Handler.Initialize(&ClassType::Object, &m_Registry);
    const std::string definitions = ". The parameter of one message has to be the same across all definitions of that message.";
    EXPECT_NE(capture.console.find("There are conflicting definitions of the message: OnB" + definitions), std::string::npos);
    EXPECT_NE(capture.console.find("There are conflicting definitions of the message: OnA" + definitions), std::string::npos);
    EXPECT_NE(capture.console.find("There are conflicting options of the message: OnC"), std::string::npos);
    EXPECT_EQ(capture.console.find("OnD"), std::string::npos);
    std::vector<int> ids;
    // Ids are collected in declaration order, so the first two belong to OnB. OnA sorts ahead of
    // it and takes 0 and 1, which leaves 2 and 3 for OnB.
    for (auto& identifier : m_Owned)
        ids.push_back(identifier->messageID);
    // Sorted by name; repeated names keep their declaration order.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 0, 1, 4, 5, 6, 7}));
}

TEST_F(MessageTest, MoreMaskMessagesThanTheMaskHoldsAreReported)
{
    // All strings are built before any c_str() is taken, because a growing vector could move them
    // and leave earlier pointers dangling.
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i)
        names.push_back("OnMask" + std::to_string(100 + i));
    // Option 8 alone is enough to claim a place in the mask; OnMask100 to OnMask132 are one more
    // than the 32 it holds.
    for (const std::string& name : names)
        Declare(name.c_str(), 8);
    ConsoleCapture capture;
    m_Handler.Initialize(&ClassType::Object, &m_Registry);
    EXPECT_NE(capture.console.find("Too many messages use the supported-message mask: 33 are declared, the mask holds 32."), std::string::npos);
}

TEST_F(MessageTest, HandlersAreInheritedDownTheClassTree)
{
    // None of these options contains 8, so ids follow the names alone: added gets 0, nativeOnly 1,
    // unhandled 2 and script 3.
    MessageIdentifier& added = Declare("OnDidAddComponent", 0, &ClassType::Component);
    MessageIdentifier& script = Declare("OnScriptThing", 1);
    MessageIdentifier& nativeOnly = Declare("OnNativeThing", 0);
    MessageIdentifier& unhandled = Declare("OnNobodyListens", 0);
    m_Handler.Initialize(&ClassType::Object, &m_Registry);
    m_Handler.RegisterMessageCallback(&ClassType::Component, added, &Record<1>, &ClassType::Component);
    m_Handler.RegisterMessageCallback(&ClassType::RectTransform, added, &Record<2>, &ClassType::Component);
    m_Handler.RegisterMessageCallback(&ClassType::Camera, nativeOnly, &Record<3>, nullptr);
    m_Handler.RegisterMessageCallback(&ClassType::Camera, nativeOnly, &Record<4>, nullptr); // replaces
    // One handler for the messages with option 1 that reach MonoBehaviour, together with the query
    // that WillHandleMessage asks.
    m_Handler.SetGeneralMessage(&ClassType::MonoBehaviour, &Record<9>, &CanHandle);
    // Turns the registrations into the lookup table and lets a class without its own callback take
    // over the one from its base. It has to follow the registrations, as lookups see none of them
    // until it has run.
    m_Handler.ResolveCallbacks();
    // The table is indexed by runtimeTypeIndex, so this count is also the first index outside it.
    EXPECT_EQ(m_Handler.GetClassCount(), ClassType::Object.runtimeTypeIndex + ClassType::Object.descendantCount);

    struct Case
    {
        const TypeRecord* type;
        const MessageIdentifier* message;
        int expected; // handler tag, 0 = not handled
    };
    const Case cases[] = {
        {&ClassType::Component, &added, 1},
        {&ClassType::Transform, &added, 1},      // registers nothing: the base serves it
        {&ClassType::RectTransform, &added, 2},  // its own handler wins
        {&ClassType::Camera, &added, 1},
        {&ClassType::Camera, &nativeOnly, 4},
        {&ClassType::Behaviour, &nativeOnly, 0},
        {&ClassType::GameObject, &added, 0},     // not a component
        {&ClassType::MonoBehaviour, &script, 9}, // option 1 through the general handler
        {&ClassType::MonoBehaviour, &nativeOnly, 0}, // option 0 never through it
        {&ClassType::MonoBehaviour, &added, 1},
        {&ClassType::Transform, &script, 0},
    };
    for (const Case& c : cases)
    {
        const uint32_t index = Index(*c.type);
        // The lookup and the delivery are checked separately: an unhandled message must be
        // answered with false and leave the list empty.
        EXPECT_EQ(m_Handler.HasMessageCallback(index, c.message->messageID), c.expected != 0) << c.type->className << " " << c.message->name;
        g_MessageCalls.clear();
        MessageData data;
        data.intValue = 5;
        if (m_Handler.HasMessageCallback(index, c.message->messageID))
            m_Handler.HandleMessage(nullptr, index, *c.message, data);
        // For MonoBehaviour with script the expected line is 9:3:5, for RectTransform with added
        // 2:0:5. Comparing the whole list also catches a second delivery, such as the base's
        // handler running after the class's own.
        const std::vector<std::string> expected = c.expected ? std::vector<std::string>{std::to_string(c.expected) + ":" + std::to_string(c.message->messageID) + ":5"} : std::vector<std::string>{};
        EXPECT_EQ(g_MessageCalls, expected) << c.type->className << " " << c.message->name;
    }

    // WillHandleMessage asks the script component's query with an empty payload.
    const uint32_t script_index = Index(ClassType::MonoBehaviour);
    EXPECT_TRUE(m_Handler.WillHandleMessage(nullptr, script_index, script));
    g_CanHandle = false;
    EXPECT_FALSE(m_Handler.WillHandleMessage(nullptr, script_index, script));
    // Still true although the query now refuses: this message is served by the callback inherited
    // from Component, not by the general handler.
    EXPECT_TRUE(m_Handler.WillHandleMessage(nullptr, script_index, added));
    EXPECT_FALSE(m_Handler.WillHandleMessage(nullptr, Index(ClassType::Transform), script));

    // The per-message answer broadcasts use to skip their walk.
    EXPECT_TRUE(m_Handler.AnyClassHandles(added.messageID));
    EXPECT_TRUE(m_Handler.AnyClassHandles(script.messageID)); // only through the general handler
    EXPECT_TRUE(m_Handler.AnyClassHandles(nativeOnly.messageID));
    EXPECT_FALSE(m_Handler.AnyClassHandles(unhandled.messageID));
    EXPECT_FALSE(m_Handler.AnyClassHandles(-1));
    // Valid ids end at the count minus one, so the count itself is the first one past the end.
    EXPECT_FALSE(m_Handler.AnyClassHandles(m_Handler.GetMessageCount()));
}

TEST_F(MessageTest, ParameterMismatchIsReportedAndExcluded)
{
    MessageIdentifier& added = Declare("OnDidAddComponent", 0, &ClassType::Component);
    MessageIdentifier& bare = Declare("OnBare", 0);
    m_Handler.Initialize(&ClassType::Object, &m_Registry);
    m_Handler.RegisterMessageCallback(&ClassType::Transform, added, &Record<1>, &MessageParameterType::Int);
    m_Handler.RegisterMessageCallback(&ClassType::Camera, bare, &Record<2>, &ClassType::Component);
    // The reports are expected from ResolveCallbacks, so the capture starts just before it.
    ConsoleCapture capture;
    m_Handler.ResolveCallbacks();
    // The handler's type is printed first and the message's second. A message without a parameter
    // shows up as null, as in the OnBare report.
    EXPECT_NE(capture.console.find("The message: OnDidAddComponent in the class with type index: " + std::to_string(Index(ClassType::Transform)) +
                  " uses a parameter type that is different from the message's parameter type: int != Component."),
        std::string::npos)
        << capture.console;
    EXPECT_NE(capture.console.find("The message: OnBare in the class with type index: " + std::to_string(Index(ClassType::Camera)) +
                  " uses a parameter type that is different from the message's parameter type: Component != null."),
        std::string::npos);
    EXPECT_FALSE(m_Handler.HasMessageCallback(Index(ClassType::Transform), added.messageID));
    // RectTransform would take over Transform's callback, so this shows that a rejected callback
    // is not passed down either.
    EXPECT_FALSE(m_Handler.HasMessageCallback(Index(ClassType::RectTransform), added.messageID));
    EXPECT_FALSE(m_Handler.HasMessageCallback(Index(ClassType::Camera), bare.messageID));
    EXPECT_FALSE(m_Handler.AnyClassHandles(bare.messageID));
}

TEST_F(MessageTest, OutOfTableIndicesAndEarlySendsAreSkipped)
{
    MessageIdentifier& added = Declare("OnDidAddComponent", 0, &ClassType::Component);
    m_Handler.Initialize(&ClassType::Object, &m_Registry);
    m_Handler.RegisterMessageCallback(&ClassType::Component, added, &Record<1>, &ClassType::Component);
    // Before the table exists nothing is delivered.
    EXPECT_FALSE(m_Handler.HasMessageCallback(Index(ClassType::Component), added.messageID));
    m_Handler.ResolveCallbacks();
    EXPECT_TRUE(m_Handler.HasMessageCallback(Index(ClassType::Component), added.messageID));
    EXPECT_FALSE(m_Handler.HasMessageCallback(0x80000000u, added.messageID)); // a missing component
    EXPECT_FALSE(m_Handler.HasMessageCallback(m_Handler.GetClassCount(), added.messageID));
    EXPECT_FALSE(m_Handler.HasMessageCallback(Index(ClassType::Component), -1));
    // Only one message is declared, with id 0, so 1 is just past the end.
    EXPECT_FALSE(m_Handler.HasMessageCallback(Index(ClassType::Component), 1));
    // A class with neither handler: HandleMessage does nothing.
    MessageData data;
    // Called without asking HasMessageCallback first, so HandleMessage itself has to cope with a
    // class that has no handler and with an index outside the table.
    m_Handler.HandleMessage(nullptr, Index(ClassType::GameObject), added, data);
    m_Handler.HandleMessage(nullptr, 0x80000000u, added, data);
    EXPECT_TRUE(g_MessageCalls.empty());
    // After Cleanup, lookups answer as they did before ResolveCallbacks.
    m_Handler.Cleanup();
    EXPECT_FALSE(m_Handler.HasMessageCallback(Index(ClassType::Component), added.messageID));
}

TEST_F(MessageTest, SendMessageToObjectUsesTheObjectsOwnClass)
{
    // Through the process-wide handler and registry, as the engine does.
    MessageHandler& handler = GetMessageHandler();
    MessageIdentifier& added = Declare("OnDidAddComponent", 0, &ClassType::Component);
    // The process-wide handler outlives this test but is given the fixture's registry, which does
    // not. Hence the handler's own Cleanup at the end.
    handler.Initialize(&ClassType::Object, &m_Registry);
    handler.RegisterMessageCallback(&ClassType::Component, added, &Record<7>, &ClassType::Component);
    handler.ResolveCallbacks();
    // Runs the factory that SetUp attached, so the result is a FakeComponent that reports
    // Transform as its type.
    Object* transform = Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(transform, nullptr);
    MessageData data;
    data.intValue = 3;
    SendMessageToObject(*transform, added, data);
    // Tag 7 shows that Transform inherited the Component callback, 0 is the id of the only
    // declared message and 3 is the payload.
    EXPECT_EQ(g_MessageCalls, (std::vector<std::string>{"7:0:3"}));
    DeleteObjectWithoutUnpersist(transform);
    handler.Cleanup();
}

TEST(MessageRegistry, StartUpPassCreatesTheRegistryBeforeIdentifiersAppend)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ASSERT_NE(GetMessageIdentifierRegistry(), nullptr);
    int found = 0;
    // Identifiers are matched by address, so a different one with the same name would not count.
    // The checks inside the loop would pass silently if an identifier were absent, which is why
    // the hits are counted as well.
    for (const MessageIdentifier* identifier : GetMessageIdentifiers())
    {
        if (identifier == &kLayersChanged || identifier == &kCullSceneChanged)
        {
            ++found;
            EXPECT_EQ(identifier->parameterType, nullptr);
        }
        if (identifier == &kDidAddComponent || identifier == &kDidRemoveComponent)
        {
            ++found;
            EXPECT_EQ(identifier->parameterType, &ClassType::Component);
        }
    }
    EXPECT_EQ(found, 4);
    EXPECT_STREQ(kDidRemoveComponent.name, "OnDidRemoveComponent");
    EXPECT_EQ(kDidAddComponent.options, 0);
}
