/*
 * Builds the object model anew for each test and takes it down afterwards. SetUp binds test
 * factories to existing class records, rebuilds the type registry, starts the game object and
 * behaviour systems and then numbers the messages; TearDown deletes the objects that Make noted
 * and undoes the rest. The recording classes append text to one shared event list, so a test can
 * compare the order of callbacks across several objects. Objects should come from Make or the
 * helpers built on it, as those are the ones TearDown knows about.
 */
#pragma once
// A fresh object model for game-object, component and behaviour tests: the real GameObject,
// Component and Transform classes, a recording component, a recording behaviour that joins the
// update list, the rect transform, and a message table holding the object model's messages.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace ObjectModelTest
{
// Shared by all recorders and, being inline, by all translation units that include this header.
// Entries read like "c.AfterLoad1": tag, callback, then the mode or mask where there is one.
inline std::vector<std::string> g_Events;

// A plain component (bound to MeshFilter) that records what the game object does to it.
class RecordingComponent : public Component
{
public:
    explicit RecordingComponent(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::MeshFilter; }
    void AfterLoad(int mode) override { g_Events.push_back(Tag() + ".AfterLoad" + std::to_string(mode)); }
    void Deactivate(int mode) override
    {
        // Recorded before the hook runs, so events the hook causes come later in the list.
        g_Events.push_back(Tag() + ".Deactivate" + std::to_string(mode));
        if (onDeactivate)
            onDeactivate(*this);
    }
    // Answers from a plain field, so a test can alter the mask while the component is in use.
    uint32_t GetSupportedMessages() override { return supported; }
    void SupportedMessagesDidChange(uint32_t mask) override { g_Events.push_back(Tag() + ".Supported" + std::to_string(mask)); }
    void WillDestroyComponent() override { g_Events.push_back(Tag() + ".WillDestroy"); }
    // Counts the read and leaves the transfer itself to the base class; TransferCheckedRead shares
    // the counter.
    void TransferRead(BinaryReadTransfer& transfer) override
    {
        ++reads;
        Component::TransferRead(transfer);
    }
    void TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) override
    {
        ++reads;
        Component::TransferCheckedRead(transfer);
    }
    // Unnamed components appear as "c", which keeps events readable for objects made directly with
    // Make.
    std::string Tag() const { return name.empty() ? "c" : name; }

    std::string name;
    uint32_t supported = 0;
    int reads = 0; // reads from stored data
    // A plain function pointer takes only functions or lambdas without captures, so a hook works
    // through the component passed to it.
    void (*onDeactivate)(RecordingComponent&) = nullptr;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(RecordingComponent, label)(label); }
};

// A behaviour (bound to Light) that enrols one update node with the process-wide update list.
class RecordingBehaviour : public Behaviour
{
public:
    // The node gets the address of its owner and is a member of it, so both have the same
    // lifetime.
    explicit RecordingBehaviour(MemLabelId label) : Behaviour(label), node(this) {}
    const TypeRecord* GetType() const override { return &ClassType::Light; }
    void AddToManager() override
    {
        // The sign tells whether the behaviour counted as active and enabled at the moment of the
        // call: "b.Add+" if so, "b.Add-" if not.
        g_Events.push_back(name + ".Add" + (IsActiveAndEnabled() ? "+" : "-"));
        // Order is read at this point; changing the field later does not by itself move a node
        // already enrolled.
        GetBehaviourManager()->AddBehaviour(node, order);
    }
    void RemoveFromManager() override
    {
        g_Events.push_back(name + ".Remove" + (IsActiveAndEnabled() ? "+" : "-"));
        node.RemoveFromList();
    }
    void Update() override
    {
        g_Events.push_back(name + ".Update");
        if (onUpdate)
            onUpdate(*this);
    }
    // Stores 1 or 0 directly, with no call to AddToManager or RemoveFromManager.
    void SetEnabledRaw(bool enabled) { m_Enabled = enabled ? 1 : 0; }

    std::string name = "b";
    int order = 0;
    BehaviourUpdateNode node;
    void (*onUpdate)(RecordingBehaviour&) = nullptr;
    // Gives an onUpdate hook without captures a way to reach the test's own state.
    void* userData = nullptr;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(RecordingBehaviour, label)(label); }
};

class ObjectModelFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Factories are bound before the registry is rebuilt, and the registry must be initialized
        // before the class and manager set-up that follows.
        Bind(ClassType::MeshFilter, &RecordingComponent::Produce);
        Bind(ClassType::Light, &RecordingBehaviour::Produce);
        Bind(ClassType::RectTransform, &UI::RectTransform::Produce);
        Bind(ClassType::Transform, &Transform::Produce);
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        RegisterFixtureTypes(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        GameObject::InitializeClass();
        InitializeBehaviourManagers();

        // Our registry renumbers the shared identifiers; TearDown puts their ids back.
        for (int i = 0; i < kSharedCount; ++i)
            m_SavedIDs[i] = kShared[i]->messageID;
        // OnMessage is static and has no fixture to ask, so it finds the registry through this
        // pointer.
        s_Registry = &m_Registry;
        m_Registry.Add(&kLayersChanged);
        m_Registry.Add(&kDidAddComponent);
        m_Registry.Add(&kDidRemoveComponent);
        m_Registry.Add(&kCullSceneChanged);
        // The ping message is marked kDoNotRegister and so is added by hand, to this registry
        // alone.
        m_Registry.Add(&m_Ping);
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(&ClassType::Object, &m_Registry);
        // Only three of the five messages have a callback here; kDidAddComponent and
        // kCullSceneChanged get ids but leave no events through OnMessage.
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kLayersChanged, &OnMessage, nullptr);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kDidRemoveComponent, &OnMessage, &ClassType::Component);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, m_Ping, &OnMessage, nullptr);
        // Comes after the last registration, so that the callbacks above are all included.
        handler.ResolveCallbacks();
        // Drops whatever set-up recorded, so a test starts with an empty list.
        g_Events.clear();
    }
    void TearDown() override
    {
        // Newest first: a component made after its game object still has a live game object
        // when it is taken out of the systems it joined.
        for (auto id = m_Owned.rbegin(); id != m_Owned.rend(); ++id)
        {
            // Looked up by id rather than kept as a pointer: an object the test or its game object
            // has already deleted is not found and is skipped.
            if (Object* o = GetInstanceIDMap()->Find(*id))
                DeleteObjectInternal(o);
        }
        GetMessageHandler().Cleanup();
        for (int i = 0; i < kSharedCount; ++i)
            kShared[i]->messageID = m_SavedIDs[i];
        CleanupBehaviourManagers();
        GameObject::CleanupClass();
        CleanupObjectClass();
        // Latest first, so that a class bound twice gets its original implementation back.
        for (auto it = m_Bindings.rbegin(); it != m_Bindings.rend(); ++it)
            AttachClassImplementation(*it->first, it->second);
        m_Bindings.clear();
        g_Events.clear();
    }

    // Makes the class of the list produce objects with this factory until TearDown.
    void Bind(const TypeRecord& type, ObjectFactory factory)
    {
        // Saves the implementation in force now. After two binds of one class the second entry
        // holds the first test factory, which is why TearDown walks the list backwards.
        m_Bindings.emplace_back(&type, GetClassImplementation(type));
        ClassImplementation implementation = m_Bindings.back().second;
        implementation.factory = factory;
        AttachClassImplementation(type, implementation);
    }
    // Fixtures register their own types here, before the registry numbers the classes.
    virtual void RegisterFixtureTypes(TypeManager& manager) {}

    template <class T>
    T* Make(const TypeRecord& type)
    {
        // Passing 0 leaves the choice of id to the object system; the resulting id is noted for
        // TearDown. The cast is unchecked, so T must match what the factory bound to this type
        // produces.
        Object* o = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
        m_Owned.push_back(o->GetInstanceID());
        return static_cast<T*>(o);
    }
    GameObject* MakeGameObject(const char* name, bool active = true, bool withTransform = true)
    {
        GameObject* go = Make<GameObject>(ClassType::GameObject);
        go->SetName(name);
        // Added before anything else, so the transform sits at index 0 and the first component a
        // test adds at index 1. With withTransform false, the first component takes index 0.
        if (withTransform)
            go->AddComponentInternal(Make<Transform>(ClassType::Transform));
        // Activation comes last, once the name and the transform are in place.
        if (active)
            go->Activate();
        return go;
    }
    RecordingComponent* AddRecording(GameObject& go, const char* name)
    {
        RecordingComponent* c = Make<RecordingComponent>(ClassType::MeshFilter);
        // Named before it is added, so events raised during the add already carry the name.
        c->name = name;
        go.AddComponentInternal(c);
        return c;
    }
    RecordingBehaviour* AddBehaviour(GameObject& go, const char* name, int order = 0)
    {
        RecordingBehaviour* b = Make<RecordingBehaviour>(ClassType::Light);
        b->name = name;
        // Must be set before the add, because AddToManager reads it and an active game object may
        // enrol the behaviour at once.
        b->order = order;
        go.AddComponentInternal(b);
        return b;
    }
    static void Parent(GameObject& child, GameObject& parent)
    {
        // Both objects need a transform; one made with withTransform false cannot be used here.
        parent.QueryTransform()->AttachChildInternal(*child.QueryTransform());
    }

    static void OnMessage(Object* receiver, int messageID, MessageData&)
    {
        // Turns the number back into a name for the event; an id the registry does not know is
        // shown as "?". The cast below holds because the callbacks are registered for MeshFilter,
        // whose factory makes RecordingComponent.
        const MessageIdentifier* m = s_Registry->GetIdentifierFromID(messageID);
        g_Events.push_back(static_cast<RecordingComponent*>(receiver)->Tag() + "." + (m ? m->name : "?"));
    }

    static constexpr int kSharedCount = 4;
    // Process-wide identifiers, held as pointers because their ids are overwritten for the test
    // and restored by index from m_SavedIDs.
    MessageIdentifier* const kShared[kSharedCount] = {&kLayersChanged, &kDidAddComponent, &kDidRemoveComponent,
        &kCullSceneChanged};
    int32_t m_SavedIDs[kSharedCount] = {};
    std::vector<std::pair<const TypeRecord*, ClassImplementation>> m_Bindings;
    MessageIdentifierRegistry m_Registry;
    MessageIdentifier m_Ping{"OnTestPing", MessageIdentifier::kNoOptions, nullptr, nullptr, MessageIdentifier::kDoNotRegister};
    // Ids in order of creation; TearDown depends on that order when it deletes from the back.
    std::vector<int32_t> m_Owned;
    static inline MessageIdentifierRegistry* s_Registry = nullptr;
};
} // namespace ObjectModelTest
