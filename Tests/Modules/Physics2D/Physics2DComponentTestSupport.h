/*
 * Lets a gtest case build 2D bodies and colliders whose shapes come from plain public fields, then
 * see how the physics module responds through recorded messages and captured logs.
 * Physics2DFixture::SetUp installs the dispatches, clock, play state, settings and manager, and
 * TearDown undoes this in an order that keeps installed pointers valid. The test colliders read
 * their fields when shapes or paths are extracted, so a test sets them before activation or
 * rebuilds afterwards. Delivered messages pass through RecordMessage into g_Received and on to
 * g_OnReceive. Recorder, clock and play flag are process-wide globals, so SetUp resets them for
 * each test.
 */
#pragma once
// Shared by the 2D component tests: an object model with private transform dispatches, a 2D
// manager with its world and settings, test collider classes (box, circle, a polygon list, a
// path list and a composite), a recording receiver of the 2D messages, a fake clock and a log
// capture. Everything the fixture installs is put back in TearDown.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/ContactPairs2D.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Modules/Physics2D/Engine/b2Settings.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Platform/Console/Console.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace Physics2DComponentTest
{
// Where a test collider's shape sits in its body's frame: at the body's origin for a collider on
// the rigid body's own game object (the matrix then still holds the rotated world position),
// else at the matrix's translation.
inline physics2d::b2Vec2 ShapeOffset(const Collider2D& collider, const Matrix4x4f& m)
{
    const GameObject* go = collider.GetGameObject();
    const Component* own = go != nullptr ? go->QueryComponentByType(ClassType::Rigidbody2D) : nullptr;
    // The component alone is not enough: its body must exist already. With a body on the same
    // object at (3, 4) the offset is (0, 0); without one, a matrix translation of (1, 2) gives (1,
    // 2).
    if (own != nullptr && static_cast<const Rigidbody2D*>(own)->GetBody() != nullptr)
        return physics2d::b2Vec2(0.0f, 0.0f);
    return physics2d::b2Vec2(m.Get(0, 3), m.Get(1, 3));
}

// GetType returns the addresses of these records and RegisterFixtureTypes passes the same ones as
// live records, so a type is identified by one shared object across translation units.
inline TypeRecord TestBoxType, TestCircleType, TestPolygonsType, TestPathsType, TestCompositeType;

// Collects engine log entries while it lives and keeps them off the console.
class Physics2DLogCapture
{
public:
    Physics2DLogCapture()
    {
        m_SavedHook = GetConsolePrintHook();
        SetConsolePrintHook(&Silent);
        // The list holds this object's address, so a capture must stay at one place while it
        // lives; the destructor unregisters with the same function and pointer.
        EngineCallbackLists::Get().logMessage.Register(&Physics2DLogCapture::OnLog, this);
    }
    ~Physics2DLogCapture()
    {
        EngineCallbackLists::Get().logMessage.Unregister(&Physics2DLogCapture::OnLog, this);
        // Puts back the hook found at construction, so overlapping captures must end in reverse
        // order, as nested locals do.
        SetConsolePrintHook(m_SavedHook);
    }
    // Counts entries whose whole text equals the message. For a logged "bad shape", Count("bad")
    // is 0 while CountContaining("bad") is 1.
    size_t Count(const std::string& message) const
    {
        size_t n = 0;
        for (const std::string& m : messages)
            n += m == message ? 1 : 0;
        return n;
    }
    // An entry counts once however often the text occurs in it, and an empty text matches each
    // entry.
    size_t CountContaining(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& m : messages)
            n += m.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> messages;
    // Parallel to messages: index i in both belongs to the same log entry.
    std::vector<int> instanceIDs;

private:
    static int Silent(int, const char*, va_list) { return 0; }
    static void OnLog(const void* self, const LogEntry& entry, LogType, bool)
    {
        // The callback list passes user data as a const pointer, so const is cast away to append
        // to the capture given to Register.
        Physics2DLogCapture* capture = const_cast<Physics2DLogCapture*>(static_cast<const Physics2DLogCapture*>(self));
        capture->messages.push_back(entry.message);
        capture->instanceIDs.push_back(entry.instanceID);
    }
    ConsolePrintHook m_SavedHook;
};

// A box of half extents (hx, hy) at the collider's position, in the body's frame.
class TestBoxCollider2D : public Collider2D
{
public:
    explicit TestBoxCollider2D(MemLabelId label) : Collider2D(label) {}
    const TypeRecord* GetType() const override { return &TestBoxType; }
    int GetCompositeMode() const override { return compositeMode; }
    bool ExtractShapes(const Matrix4x4f& m, dynamic_array<physics2d::b2Shape*>& shapes) override
    {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // extents; no shape is added then.
        if (!(hx > 0.0f) || !(hy > 0.0f))
            return false;
        for (int i = 0; i < copies; ++i)
        {
            physics2d::b2PolygonShape* box = NewTemporaryShape<physics2d::b2PolygonShape>();
            // The rotation is read from the matrix's first column: a quarter turn makes it (0, 1),
            // and atan2(1, 0) is pi/2.
            const float angle = std::atan2(m.Get(1, 0), m.Get(0, 0));
            // Column lengths supply the scale, so with hx = 0.5 and a first column of (0, 2) the
            // half width becomes 1. Shear is not carried over.
            box->SetAsBox(hx * Length(m, 0), hy * Length(m, 1), ShapeOffset(*this, m), angle);
            shapes.push_back(box);
        }
        return true;
    }
    static float Length(const Matrix4x4f& m, int column)
    {
        return std::sqrt(m.Get(0, column) * m.Get(0, column) + m.Get(1, column) * m.Get(1, column));
    }
    // Writes the flag alone; this call neither builds nor removes fixtures.
    void SetEnabledRaw(bool enabled) { m_Enabled = enabled ? 1 : 0; }
    float hx = 0.5f, hy = 0.5f;
    int copies = 1; // several identical fixtures on one collider
    // With the default the box stands alone; a test sets another mode before the shapes are built
    // to make it feed a composite.
    int compositeMode = kCompositeNone;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(TestBoxCollider2D, label)(label); }
};

// A circle at the same offset as the box would have, but with a radius that ignores the matrix's
// scale.
class TestCircleCollider2D : public Collider2D
{
public:
    explicit TestCircleCollider2D(MemLabelId label) : Collider2D(label) {}
    const TypeRecord* GetType() const override { return &TestCircleType; }
    bool ExtractShapes(const Matrix4x4f& m, dynamic_array<physics2d::b2Shape*>& shapes) override
    {
        physics2d::b2CircleShape* circle = NewTemporaryShape<physics2d::b2CircleShape>();
        // Taken unchecked, so unlike the box a zero or negative radius still yields a shape and a
        // true result.
        circle->m_radius = radius;
        circle->m_p = ShapeOffset(*this, m);
        shapes.push_back(circle);
        return true;
    }
    float radius = 0.5f;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(TestCircleCollider2D, label)(label); }
};

// Contributes a list of polygons (raw vertices) to its composite.
class TestPolygonsCollider2D : public Collider2D
{
public:
    explicit TestPolygonsCollider2D(MemLabelId label) : Collider2D(label) {}
    const TypeRecord* GetType() const override { return &TestPolygonsType; }
    int GetCompositeMode() const override { return kCompositePolygons; }
    // The matrix is ignored: vertices go out exactly as listed, wherever the game object stands.
    bool ExtractShapes(const Matrix4x4f&, dynamic_array<physics2d::b2Shape*>& shapes) override
    {
        for (const std::vector<physics2d::b2Vec2>& poly : polygons)
        {
            physics2d::b2PolygonShape* shape = NewTemporaryShape<physics2d::b2PolygonShape>();
            // Raw vertices (no hull), so that bad coordinates reach the store as given.
            shape->m_count = static_cast<int32_t>(poly.size());
            // Only count and vertices are filled, without the normals and centroid that
            // b2PolygonShape::Set would compute. A polygon must have no more vertices than
            // m_vertices can hold.
            for (size_t i = 0; i < poly.size(); ++i)
                shape->m_vertices[i] = poly[i];
            shapes.push_back(shape);
        }
        // False only for an empty list; a listed polygon without vertices still adds a shape with
        // count 0.
        return !polygons.empty();
    }
    std::vector<std::vector<physics2d::b2Vec2>> polygons;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(TestPolygonsCollider2D, label)(label); }
};

// Contributes outlines instead of shapes: ExtractShapes refuses, and ExtractPaths appends copies
// of the listed paths, untransformed, after whatever the output already holds.
class TestPathsCollider2D : public Collider2D
{
public:
    explicit TestPathsCollider2D(MemLabelId label) : Collider2D(label) {}
    const TypeRecord* GetType() const override { return &TestPathsType; }
    int GetCompositeMode() const override { return kCompositePaths; }
    bool ExtractShapes(const Matrix4x4f&, dynamic_array<physics2d::b2Shape*>&) override { return false; }
    bool ExtractPaths(const Matrix4x4f&, CompositePaths& out) override
    {
        for (const CompositePath& p : paths)
            out.push_back(p);
        return !paths.empty();
    }
    std::vector<CompositePath> paths;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(TestPathsCollider2D, label)(label); }
};

class TestCompositeCollider2D : public CompositeCollider2D
{
public:
    explicit TestCompositeCollider2D(MemLabelId label) : CompositeCollider2D(label) {}
    const TypeRecord* GetType() const override { return &TestCompositeType; }
    bool ExtractShapes(const Matrix4x4f&, dynamic_array<physics2d::b2Shape*>&) override { return false; }
    void Regenerate() override
    {
        // Counted before the base class does its work, so the number is of calls made, whatever
        // their outcome.
        ++regenerations;
        CompositeCollider2D::Regenerate();
    }
    int regenerations = 0;
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(TestCompositeCollider2D, label)(label); }
};

// One delivered message as a receiver saw it.
struct Received
{
    std::string receiver; // the recording component's name
    std::string message;
    // Stays 0 when the message carries no object.
    int32_t argument = 0; // the other collider (triggers) or the record's other collider (collisions)
    Collision2DRecord collision;
    // Borrowed from the message data, not owned; null for messages other than collisions.
    ContactPair2D* record = nullptr; // the queued record of a collision message
};

inline std::vector<Received> g_Received;
// Optional hook, run after each message is stored, which lets a test act in the middle of a
// delivery.
inline std::function<void(const Received&)> g_OnReceive;

// Turns a delivered message into a Received entry. The payload's type decides how its pointer is
// read: a Collision2D parameter is a ContactPair2D, and any other non-null pointer is taken as an
// Object.
inline void RecordMessage(Object* receiver, int messageID, MessageData& data)
{
    const MessageIdentifier* m = ObjectModelTest::ObjectModelFixture::s_Registry->GetIdentifierFromID(messageID);
    Received r;
    // The cast is unchecked, so a receiver must be a RecordingComponent; SetUp therefore ties this
    // callback to the one type used for recording.
    r.receiver = static_cast<ObjectModelTest::RecordingComponent*>(receiver)->Tag();
    r.message = m != nullptr ? m->name : "?";
    if (data.type == &MessageParameterType::Collision2D)
    {
        r.record = static_cast<ContactPair2D*>(data.pointerValue);
        // The conversion fills r.collision, so it has to come before otherCollider is read from
        // it.
        PhysicsManager2D::ConvertContactToCollision2D(*r.record, r.collision);
        r.argument = r.collision.otherCollider;
    }
    else if (data.pointerValue != nullptr)
        r.argument = static_cast<Object*>(data.pointerValue)->GetInstanceID();
    g_Received.push_back(r);
    // Calling an empty std::function would throw. The hook gets a reference into g_Received, so it
    // must not use its argument after clearing the vector or causing further messages, which may
    // move the entries.
    if (g_OnReceive)
        g_OnReceive(g_Received.back());
}

inline Physics2DClock g_Clock;
// Returns a copy of g_Clock at each call, so a test moves time by assigning to the global.
inline Physics2DClock FakeClock()
{
    return g_Clock;
}
inline bool g_Playing = true;
inline bool FakePlaying()
{
    return g_Playing;
}

class Physics2DFixture : public ObjectModelTest::ObjectModelFixture
{
public:
    static constexpr int kMessageCount = 11;
    // Order matters: SetUp registers the recorder for the first seven entries, up to
    // kJointBreak2D, while the last four only get ids.
    MessageIdentifier* const kMessages[kMessageCount] = {&kCollisionEnter2D, &kCollisionExit2D, &kCollisionStay2D,
        &kTriggerEnter2D, &kTriggerExit2D, &kTriggerStay2D, &kJointBreak2D, &kAnimatorMoveBuiltin, &kSetPolygon2D,
        &kCompositeColliderAdded, &kCompositeColliderRemoved};

    void RegisterFixtureTypes(TypeManager& manager) override
    {
        Register(manager, TestBoxType, "TestBoxCollider2D", 930001, ClassType::Collider2D, &TestBoxCollider2D::Produce,
            sizeof(TestBoxCollider2D));
        Register(manager, TestCircleType, "TestCircleCollider2D", 930002, ClassType::Collider2D, &TestCircleCollider2D::Produce,
            sizeof(TestCircleCollider2D));
        Register(manager, TestPolygonsType, "TestPolygonsCollider2D", 930003, ClassType::Collider2D,
            &TestPolygonsCollider2D::Produce, sizeof(TestPolygonsCollider2D));
        Register(manager, TestPathsType, "TestPathsCollider2D", 930004, ClassType::Collider2D, &TestPathsCollider2D::Produce,
            sizeof(TestPathsCollider2D));
        Register(manager, TestCompositeType, "TestCompositeCollider2D", 930005, ClassType::Collider2D,
            &TestCompositeCollider2D::Produce, sizeof(TestCompositeCollider2D));
        // The 2D messages join the fixture's registry (renumbered; TearDown puts the ids back).
        for (int i = 0; i < kMessageCount; ++i)
        {
            // Saved before Add, which changes the id.
            m_SavedMessageIDs[i] = kMessages[i]->messageID;
            m_Registry.Add(kMessages[i]);
        }
    }
    static void Register(TypeManager& manager, TypeRecord& record, const char* name, int32_t id, const TypeRecord& base,
        ObjectFactory factory, size_t size)
    {
        TypeRegistration registration;
        registration.image.base = &base;
        registration.image.factory = factory;
        registration.image.className = name;
        registration.image.persistentTypeID = id;
        registration.image.size = static_cast<int32_t>(size);
        // Must be the very record that the class's GetType returns.
        registration.liveRecord = &record;
        manager.RegisterType(registration);
    }

    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        // Both dispatches are in place before the InitializeClass calls, and TearDown keeps them
        // until CleanupClass has run.
        m_PreviousDispatch = SetTransformChangeDispatch(&m_Dispatch);
        m_PreviousHierarchyDispatch = SetTransformHierarchyChangeDispatch(&m_HierarchyDispatch);
        Transform::InitializeClass();
        Rigidbody2D::InitializeClass();
        Collider2D::InitializeClass();
        MessageHandler& handler = GetMessageHandler();
        for (int i = 0; i < 7; ++i)
            handler.RegisterMessageCallback(&ClassType::MeshFilter, *kMessages[i], &RecordMessage, kMessages[i]->parameterType);
        // Resolved once all seven recorders are registered.
        handler.ResolveCallbacks();

        m_PreviousClock = SetPhysics2DClockSource(&FakeClock);
        m_PreviousPlaying = SetPhysics2DPlayingQuery(&FakePlaying);
        g_Clock = Physics2DClock();
        g_Playing = true;
        g_Received.clear();
        g_OnReceive = nullptr;
        m_PreviousCompositeType = SetCompositeCollider2DIntegrationType(&TestCompositeType);

        // Saved before the settings object exists, since pushing settings overwrites these engine
        // globals.
        for (int i = 0; i < kTunableCount; ++i)
            m_SavedTunables[i] = *Tunables()[i];
        m_Settings = Make<Physics2DSettings>(ClassType::Physics2DSettings);
        m_Settings->Reset();
        SetGameManager(Physics2DSettings::kManagerIndex, m_Settings);

        m_PreviousInterface = GetIPhysics2D();
        m_Manager = ONDREL_NEW(PhysicsManager2D, kMemPhysics2D)(kMemPhysics2D);
        // The manager becomes the current interface before its world is created, so code reached
        // from CreateWorld finds this one.
        SetIPhysics2D(m_Manager);
        m_Manager->CreateWorld(physics2d::b2Vec2(0.0f, 0.0f));
    }
    void TearDown() override
    {
        // The hook may capture locals of a test body that has already returned, so it goes before
        // teardown can deliver anything.
        g_OnReceive = nullptr;
        // Components let go of their bodies and fixtures before the objects go.
        m_Manager->DestroyWorld();
        // Replaced before the manager is deleted, so the global interface pointer never refers to
        // a freed object.
        SetIPhysics2D(m_PreviousInterface);
        ONDREL_DELETE(m_Manager, kMemPhysics2D);
        SetGameManager(Physics2DSettings::kManagerIndex, nullptr);
        // The engine's tunables as they were (settings pushes differ from the engine's initial values).
        for (int i = 0; i < kTunableCount; ++i)
            *Tunables()[i] = m_SavedTunables[i];
        SetCompositeCollider2DIntegrationType(m_PreviousCompositeType);
        SetPhysics2DClockSource(m_PreviousClock);
        SetPhysics2DPlayingQuery(m_PreviousPlaying);
        ObjectModelFixture::TearDown();
        Transform::CleanupClass();
        SetTransformChangeDispatch(m_PreviousDispatch);
        SetTransformHierarchyChangeDispatch(m_PreviousHierarchyDispatch);
        for (int i = 0; i < kMessageCount; ++i)
            kMessages[i]->messageID = m_SavedMessageIDs[i];
        // Cleared last, which also drops entries recorded during teardown.
        g_Received.clear();
    }

    // Re-parents through the transform's own operation (hierarchies merge, dispatches run).
    static void Attach(GameObject& child, GameObject& parent)
    {
        child.QueryTransform()->SetParent(parent.QueryTransform());
    }
    // The receivers' names ordered as a pair's delivery goes: lower collider id first.
    static std::vector<std::string> InPairOrder(const Collider2D& a, const char* nameA, const Collider2D& b, const char* nameB,
        const char* suffix)
    {
        // With ids 10 for A and 7 for B and the suffix "!", the result is "B!", "A!".
        const bool aFirst = a.GetInstanceID() < b.GetInstanceID();
        return {std::string(aFirst ? nameA : nameB) + suffix, std::string(aFirst ? nameB : nameA) + suffix};
    }
    // A game object with a transform at (x, y, z), inactive until Activate.
    GameObject* MakeObject(const char* name, float x = 0.0f, float y = 0.0f, float z = 0.0f)
    {
        GameObject* go = MakeGameObject(name, false);
        go->QueryTransform()->SetPosition(Vector3f(x, y, z));
        return go;
    }
    Rigidbody2D* AddRigidbody(GameObject& go, int32_t type = Rigidbody2D::kDynamic)
    {
        Rigidbody2D* rb = Make<Rigidbody2D>(ClassType::Rigidbody2D);
        // Reset comes first so that it cannot overwrite the body type chosen by the caller.
        rb->Reset();
        rb->SetBodyType(type);
        go.AddComponentInternal(rb);
        return rb;
    }
    // T and the type record must describe the same class, such as TestBoxCollider2D with
    // TestBoxType; nothing here checks it.
    template <class T>
    T* AddCollider(GameObject& go, const TypeRecord& type)
    {
        T* c = Make<T>(type);
        go.AddComponentInternal(c);
        return c;
    }
    TestBoxCollider2D* AddBox(GameObject& go, float hx = 0.5f, float hy = 0.5f)
    {
        TestBoxCollider2D* box = AddCollider<TestBoxCollider2D>(go, TestBoxType);
        box->hx = hx;
        box->hy = hy;
        // Adding to an active object has built it already; build again with the set size.
        if (go.IsActive())
            box->Recreate(nullptr);
        return box;
    }
    // A dynamic body with a box, active.
    GameObject* MakeDynamicBox(const char* name, float x, float y, Rigidbody2D** body = nullptr, TestBoxCollider2D** box = nullptr)
    {
        GameObject* go = MakeObject(name, x, y);
        Rigidbody2D* rb = AddRigidbody(*go);
        TestBoxCollider2D* b = AddBox(*go);
        // Activated last, when the body and the box's size are already in place.
        go->Activate();
        if (body)
            *body = rb;
        if (box)
            *box = b;
        return go;
    }

    static constexpr int kTunableCount = 13;
    // Entry i matches m_SavedTunables[i]. The count must equal the number of entries: too few
    // would leave null pointers that SetUp and TearDown dereference. Squared limits are listed
    // beside their plain values so that both return together.
    static float* const* Tunables()
    {
        using namespace physics2d;
        static float* const kTunables[kTunableCount] = {&b2_polygonRadius, &b2_velocityThreshold, &b2_maxLinearCorrection,
            &b2_maxAngularCorrection, &b2_maxTranslation, &b2_maxTranslationSquared, &b2_maxRotation, &b2_maxRotationSquared,
            &b2_baumgarte, &b2_toiBaumgarte, &b2_timeToSleep, &b2_linearSleepTolerance, &b2_angularSleepTolerance};
        return kTunables;
    }
    float m_SavedTunables[kTunableCount] = {};
    // Owned by the fixture: created in SetUp and deleted in TearDown.
    PhysicsManager2D* m_Manager = nullptr;
    Physics2DSettings* m_Settings = nullptr;
    IPhysics2D* m_PreviousInterface = nullptr;
    Physics2DClockSource m_PreviousClock = nullptr;
    Physics2DPlayingQuery m_PreviousPlaying = nullptr;
    const TypeRecord* m_PreviousCompositeType = nullptr;
    // The engine holds the addresses of these two members during a test, so they must be
    // uninstalled before the fixture is destroyed.
    TransformChangeDispatch m_Dispatch;
    TransformHierarchyChangeDispatch m_HierarchyDispatch;
    TransformChangeDispatch* m_PreviousDispatch = nullptr;
    TransformHierarchyChangeDispatch* m_PreviousHierarchyDispatch = nullptr;
    int32_t m_SavedMessageIDs[kMessageCount] = {};
};
} // namespace Physics2DComponentTest
