/*
 * Owns the 2D physics world and keeps it in step with the scene's transforms. A step goes through
 * Simulate: pending transform edits are pulled into the bodies, the world is stepped, the
 * resulting poses are written back to the transforms, and then joints and contacts are handled.
 * Between steps InterpolatePoses writes smoothed poses to the transforms without touching the
 * bodies. Both paths write transforms themselves, so they pull outside edits first and discard the
 * change marks at the end; otherwise their own writes would come back as edits. The depth lists,
 * the interpolation list and m_BodyListChanged are the state these passes share.
 */
#include "Modules/Physics2D/PhysicsManager2D.h"

#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Modules/Physics2D/Engine/b2Joint.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace PhysicsManager2DDetail
{
// World units per axis. An interpolated body's transform must differ from the pose last seen by
// more than this before SyncRigidbodyTransforms counts it as moved.
constexpr float kInterpolationMoveTolerance = 0.0001f;
// Seconds. For shorter steps BreakJoints takes the reaction force and torque as zero instead of
// dividing by a tiny dt.
constexpr float kMinBreakDt = 0.0001f;
constexpr uint32_t kHierarchyParentKind = 4;

// Names and masks are parallel arrays, and SyncRigidbodyTransforms relies on their order: index 0
// is translation, 1 rotation, 2 scale, 3 animated. Reordering one means changing the other and the
// index reads there.
const char* const kRigidbodySystemNames[4] = {"m_RigidbodyTransformChangeSystemHandle_T",
    "m_RigidbodyTransformChangeSystemHandle_R", "m_RigidbodyTransformChangeSystemHandle_S",
    "m_RigidbodyTransformChangeSystemHandle_Anim"};
const uint32_t kRigidbodySystemMasks[4] = {TransformChangeDispatch::kTranslationChange, TransformChangeDispatch::kRotationChange,
    TransformChangeDispatch::kScaleChange, TransformChangeDispatch::kAnimatedChange};
const char* const kColliderSystemName = "m_ColliderTransformChangeSystemHandle_TRS";
const char* const kRigidbodyHierarchyName = "m_RigidbodyTransformChangeParentHierarchy";
const char* const kColliderHierarchyName = "m_ColliderTransformChangeParentHierarchy";

Physics2DClockSource g_ClockSource = nullptr;
Physics2DPlayingQuery g_PlayingQuery = nullptr;
Joint2DDestroyFunction g_JointDestroy = nullptr;

// Fallback used while no clock source is installed. Without a time manager the clock keeps its
// default-constructed values.
Physics2DClock ReadTimeManager()
{
    Physics2DClock clock;
    if (TimeManager* time = GetTimeManagerIfExists())
    {
        clock.fixedDeltaTime = time->GetFixedDeltaTime();
        clock.fixedTime = time->GetFixedCurTime();
        clock.currentTime = time->GetCurTime();
    }
    return clock;
}

// Turns a system handle into its bit in the dispatch masks: handle 3 gives 8. The handle -1 of an
// unregistered system gives 0, so it can be OR-ed in without effect. The 64-bit literal is needed
// for handles of 31 and up.
uint64_t Bit(int system)
{
    return system >= 0 ? (1ull << system) : 0ull;
}

Rigidbody2D* RigidbodyOfTransform(const Transform* transform)
{
    GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
    return go != nullptr ? static_cast<Rigidbody2D*>(go->QueryComponentByType(ClassType::Rigidbody2D)) : nullptr;
}

Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy != nullptr ? access.hierarchy->transformObjects[access.index] : nullptr;
}

bool Finite(const physics2d::b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Removes the first entry equal to value; true when there was one (order of the rest kept).
template <class T>
bool EraseFirst(dynamic_array<T*>& list, const T* value)
{
    for (T*& entry : list)
    {
        if (entry == value)
        {
            // The erase shifts the later entries while the loop still refers to this one, so the
            // function has to return at once.
            list.erase(&entry);
            return true;
        }
    }
    return false;
}

// Rotation about the world Z axis by angle radians.
Quaternionf RotationZ(float angle)
{
    // A quaternion holds the half angle: a quarter turn (pi/2) gives about (0, 0, 0.707, 0.707).
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// Forgets fixtures and joints the world destroys on its own (a body or the world going away).
class ManagerDestructionListener final : public physics2d::b2DestructionListener
{
public:
    void SayGoodbye(physics2d::b2Joint* joint) override
    {
        // The rigidbody of body B is the one told to forget the joint. A body without user data
        // has no component to tell.
        physics2d::b2Body* body = joint->GetBodyB();
        if (Rigidbody2D* owner = body != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr)
            owner->ForgetJoint(joint);
    }
    void SayGoodbye(physics2d::b2Fixture* fixture) override
    {
        if (Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData()))
            collider->ForgetFixture(fixture);
    }
};
ManagerDestructionListener g_DestructionListener;

void StaticallyLinkedModuleStartup()
{
    PhysicsManager2D::ModuleStartup();
}

void StaticallyLinkedModuleShutdown()
{
    PhysicsManager2D::ModuleShutdown();
}

void NothingToDo()
{
}

// Initialising this constant installs the hooks, so it happens during static initialisation,
// before anything calls into the module.
const bool kModuleHooksInstalled =
    SetStaticallyLinkedModuleHooks("Physics2D", &StaticallyLinkedModuleStartup, &NothingToDo, &StaticallyLinkedModuleShutdown);
} // namespace PhysicsManager2DDetail

// Adapter that hands the engine's pair test to the manager. It keeps a reference, so it must not
// outlive the manager; DestroyWorld, which the manager's destructor also runs, deletes it.
class PhysicsManager2D::WorldContactFilter2D final : public physics2d::b2ContactFilter
{
public:
    explicit WorldContactFilter2D(PhysicsManager2D& manager) : m_Manager(manager) {}
    bool ShouldCollide(physics2d::b2Fixture* fixtureA, physics2d::b2Fixture* fixtureB) override
    {
        return m_Manager.ShouldCollide(fixtureA, fixtureB);
    }

private:
    PhysicsManager2D& m_Manager;
};

// Replaces the source of step and frame times and returns the former one, so a caller can put it
// back afterwards. Passing null returns to the time manager.
Physics2DClockSource SetPhysics2DClockSource(Physics2DClockSource source)
{
    Physics2DClockSource previous = PhysicsManager2DDetail::g_ClockSource;
    PhysicsManager2DDetail::g_ClockSource = source;
    return previous;
}

Physics2DClock GetPhysics2DClock()
{
    using namespace PhysicsManager2DDetail;
    return g_ClockSource != nullptr ? g_ClockSource() : ReadTimeManager();
}

Physics2DPlayingQuery SetPhysics2DPlayingQuery(Physics2DPlayingQuery query)
{
    Physics2DPlayingQuery previous = PhysicsManager2DDetail::g_PlayingQuery;
    PhysicsManager2DDetail::g_PlayingQuery = query;
    return previous;
}

Joint2DDestroyFunction SetJoint2DDestroyFunction(Joint2DDestroyFunction function)
{
    Joint2DDestroyFunction previous = PhysicsManager2DDetail::g_JointDestroy;
    PhysicsManager2DDetail::g_JointDestroy = function;
    return previous;
}

PhysicsManager2D* GetPhysicsManager2D()
{
    // The downcast relies on the installed interface being a PhysicsManager2D, as ModuleStartup
    // makes it. Null stays null, and callers test for it.
    return static_cast<PhysicsManager2D*>(GetIPhysics2D());
}

PhysicsManager2D::PhysicsManager2D(MemLabelId label)
    : m_IgnoredPairs(label), m_Label(label), m_ContactPairs(label), m_JointUpdateList(label), m_JointBreakList(label),
      m_InterpolationList(label), m_DispatchQueue(label), m_DispatchKeys(label)
{
    for (dynamic_array<Rigidbody2D*>& bucket : m_DepthLists)
        bucket.set_memory_label(label);
}

PhysicsManager2D::~PhysicsManager2D()
{
    DestroyWorld();
}

// ---- module and world lifecycle ---------------------------------------------------------------

void PhysicsManager2D::ModuleStartup()
{
    // An interface that is already installed is kept, so a second start-up call neither leaks nor
    // replaces a manager.
    if (GetIPhysics2D() != nullptr)
        return;
    SetIPhysics2D(ONDREL_NEW(PhysicsManager2D, kMemPhysics2D)(kMemPhysics2D));
}

void PhysicsManager2D::ModuleShutdown()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    // Cleared before the delete, so that code reached while the destructor tears the world down
    // finds no manager instead of a half-destroyed one.
    SetIPhysics2D(nullptr);
    ONDREL_DELETE(manager, kMemPhysics2D);
}

// Can be run again without harm to existing state: the unload callback is registered once, an
// existing world is kept, and the two loop slots are simply overwritten with the same hooks.
void PhysicsManager2D::InitializeWorldSetup()
{
    CallbackArray& unloaded = EngineCallbackLists::Get().sceneObjectsUnloaded;
    if (!unloaded.IsRegistered(&PhysicsManager2D::RecreateWorldCallback))
        unloaded.Register(&PhysicsManager2D::RecreateWorldCallback);
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
    {
        // The world starts without gravity; the settings supply theirs when they load.
        if (manager->GetWorld() == nullptr)
            manager->CreateWorld(physics2d::b2Vec2(0.0f, 0.0f));
    }
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.phases[kPlayerLoopPhysics2DSimulationSlot] = &PhysicsManager2D::FixedUpdateHook;
    loop.phases[kPlayerLoopPhysics2DPostStepSlot] = &PhysicsManager2D::PostStepHook;
}

void PhysicsManager2D::FixedUpdateHook()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    // Outside play no step is run, but transform edits still have to reach the bodies and
    // colliders so that they match the scene.
    if (IsWorldPlayingThisFrame())
        manager->FixedUpdate();
    else
        manager->SyncTransforms();
}

void PhysicsManager2D::PostStepHook()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager != nullptr && IsWorldPlayingThisFrame())
        manager->InterpolatePoses();
}

void PhysicsManager2D::RecreateWorldCallback()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->RecreateWorld();
}

bool PhysicsManager2D::IsPlaying() const
{
    return PhysicsManager2DDetail::g_PlayingQuery != nullptr ? PhysicsManager2DDetail::g_PlayingQuery() : IsWorldPlaying();
}

// Replaces an existing world, then creates the listener, the filter, the ground body and the
// transform-change systems. DestroyWorld undoes each of these, so anything added here needs its
// counterpart there.
void PhysicsManager2D::CreateWorld(const physics2d::b2Vec2& gravity)
{
    using namespace PhysicsManager2DDetail;
    if (m_World != nullptr)
        DestroyWorld();
    m_World = ONDREL_NEW(physics2d::b2World, m_Label)(gravity);
    m_ContactListener = ONDREL_NEW(WorldContactListener2D, m_Label)(this);
    m_World->SetContactListener(m_ContactListener);
    m_ContactFilter = ONDREL_NEW(WorldContactFilter2D, m_Label)(*this);
    m_World->SetContactFilter(m_ContactFilter);
    m_World->SetDestructionListener(&g_DestructionListener);

    // A static body with no owner component. It is the one body IsWorldEmpty expects to find in a
    // world without content.
    physics2d::b2BodyDef ground;
    ground.type = physics2d::b2_staticBody;
    ground.allowSleep = true;
    ground.active = true;
    ground.gravityScale = 1.0f;
    m_GroundBody = m_World->CreateBody(&ground);

    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        for (int i = 0; i < 4; ++i)
            m_RigidbodySystems[i] = dispatch->RegisterSystem(kRigidbodySystemNames[i], kRigidbodySystemMasks[i]);
        m_ColliderSystem = dispatch->RegisterSystem(kColliderSystemName,
            TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatch())
    {
        m_RigidbodyHierarchySystem = hierarchy->RegisterSystem(kRigidbodyHierarchyName, kHierarchyParentKind, &RigidbodyHierarchyChanged);
        m_ColliderHierarchySystem = hierarchy->RegisterSystem(kColliderHierarchyName, kHierarchyParentKind, &ColliderHierarchyChanged);
    }
    m_BodyListChanged = true;
}

// Takes the world down in dependency order: change systems, then callbacks, then the components'
// hold on their bodies, then the world itself. Does nothing when there is no world, so the
// destructor may call it after an earlier teardown.
void PhysicsManager2D::DestroyWorld()
{
    if (m_World == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        for (int& system : m_RigidbodySystems)
            dispatch->UnregisterSystem(system);
        dispatch->UnregisterSystem(m_ColliderSystem);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatch())
    {
        hierarchy->UnregisterSystem(m_RigidbodyHierarchySystem);
        hierarchy->UnregisterSystem(m_ColliderHierarchySystem);
    }
    // The handles return to -1 because Bit and the interest setters treat a negative handle as
    // unregistered; a stale one could name a system registered later by someone else.
    for (int& system : m_RigidbodySystems)
        system = -1;
    m_ColliderSystem = m_RigidbodyHierarchySystem = m_ColliderHierarchySystem = -1;

    // The world is unhooked from the listener and the filter before they are deleted, since
    // destroying the bodies below could otherwise call into freed objects.
    m_World->SetContactListener(nullptr);
    ONDREL_DELETE(m_ContactListener, m_Label);
    m_ContactListener = nullptr;
    m_World->SetContactFilter(nullptr);
    ONDREL_DELETE(m_ContactFilter, m_Label);
    m_ContactFilter = nullptr;

    // Components still holding bodies let go of them before the world frees them.
    for (physics2d::b2Body* body = m_World->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // The loop reads GetNext from this body afterwards, so DetachFromWorld must leave the body
        // itself alive and in the world's list.
        if (Rigidbody2D* owner = static_cast<Rigidbody2D*>(body->GetUserData()))
            owner->DetachFromWorld();
    }
    m_World->DestroyBody(m_GroundBody);
    m_GroundBody = nullptr;
    ONDREL_DELETE(m_World, m_Label);
    m_World = nullptr;

    m_ContactPairs.ForEach([](const ContactPairKey&, ContactPair2D* pair) { ONDREL_DELETE(pair, kMemPhysics2D); });
    m_ContactPairs.Clear();
    for (dynamic_array<Rigidbody2D*>& bucket : m_DepthLists)
        bucket.clear();
    // A flag left set would keep the body out of the next world's interpolation list, because
    // WriteBackPoses adds just those bodies that are not linked yet.
    for (Rigidbody2D* body : m_InterpolationList)
        body->GetInterpolationRecord().linked = false;
    m_InterpolationList.clear();
    m_BodyListChanged = true;
}

// Swaps an empty world for a fresh one with the gravity from the settings. A world that still has
// bodies besides the ground is left alone, as its components would lose their bodies.
void PhysicsManager2D::RecreateWorld()
{
    if (m_World == nullptr || !IsWorldEmpty())
        return;
    DestroyWorld();
    const Vector2f g = GetPhysics2DSettingsValues().gravity;
    CreateWorld(physics2d::b2Vec2(g.x, g.y));
}

bool PhysicsManager2D::IsWorldEmpty() const
{
    if (m_World == nullptr)
        return true;
    // The count of 1 is the ground body. It must also be bare: a collider or joint attached
    // straight to it counts as content even when there is no other body.
    return m_World->GetBodyCount() == 1 && m_GroundBody != nullptr && m_GroundBody->GetFixtureCount() == 0 &&
        m_GroundBody->GetJointList() == nullptr;
}

// ---- bookkeeping ------------------------------------------------------------------------------

int PhysicsManager2D::GetDepthBucket(const Rigidbody2D& body) const
{
    // Linear search through the buckets; -1 means the body is in none of them.
    for (int i = 0; i < kDepthBucketCount; ++i)
    {
        for (const Rigidbody2D* b : m_DepthLists[i])
        {
            if (b == &body)
                return i;
        }
    }
    return -1;
}

// Files the body by the depth of its transform, so that WriteBackPoses handles shallower
// transforms before deeper ones. The body is first taken out of its old bucket, which makes the
// call usable for refiling and keeps it listed once.
void PhysicsManager2D::AddToDepthList(Rigidbody2D& body)
{
    for (dynamic_array<Rigidbody2D*>& bucket : m_DepthLists)
    {
        if (PhysicsManager2DDetail::EraseFirst(bucket, &body))
            break;
    }
    Transform* transform = body.GetTransformPtr();
    const int depth = transform != nullptr ? transform->GetDepth() : 0;
    // Depths from kDepthBucketCount - 1 upwards share the last bucket, in the order they were
    // added. A body without a transform goes to bucket 0.
    m_DepthLists[depth < kDepthBucketCount - 1 ? depth : kDepthBucketCount - 1].push_back(&body);
    m_BodyListChanged = true;
}

// Must run before a listed body goes away, because the lists hold plain pointers. Raising
// m_BodyListChanged makes the next step rebuild the interpolation list.
void PhysicsManager2D::RemoveFromLists(Rigidbody2D& body)
{
    for (dynamic_array<Rigidbody2D*>& bucket : m_DepthLists)
    {
        if (PhysicsManager2DDetail::EraseFirst(bucket, &body))
            break;
    }
    PhysicsManager2DDetail::EraseFirst(m_InterpolationList, &body);
    body.GetInterpolationRecord().linked = false;
    m_BodyListChanged = true;
}

// Subscribes the body's transform to the four change systems and to parent changes, or ends the
// subscription. A hierarchy is created when interest is being added; when it is removed, a missing
// hierarchy means there is nothing to undo.
void PhysicsManager2D::SetTransformInterest(Rigidbody2D& body, bool interested)
{
    Transform* transform = body.GetTransformPtr();
    if (transform == nullptr)
        return;
    if (interested)
        transform->EnsureHierarchy();
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        for (int system : m_RigidbodySystems)
        {
            if (system >= 0)
                dispatch->SetSystemInterested(*access.hierarchy, access.index, system, interested);
        }
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatch())
    {
        if (m_RigidbodyHierarchySystem >= 0)
            hierarchy->SetSystemInterested(*access.hierarchy, access.index, m_RigidbodyHierarchySystem, interested);
    }
}

void PhysicsManager2D::SetColliderTransformInterest(Transform& transform, bool interested)
{
    if (interested)
        transform.EnsureHierarchy();
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
    {
        if (m_ColliderSystem >= 0)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, m_ColliderSystem, interested);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatch())
    {
        if (m_ColliderHierarchySystem >= 0)
            hierarchy->SetSystemInterested(*access.hierarchy, access.index, m_ColliderHierarchySystem, interested);
    }
}

// Drops the pending marks of the rigidbody and collider systems by collecting them and ignoring
// the result. Call it right after the manager's own transform writes, and call SyncTransforms
// before those writes: an outside edit still pending here would be lost.
void PhysicsManager2D::ClearTransformChanges()
{
    using PhysicsManager2DDetail::Bit;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr)
        return;
    uint64_t systems = Bit(m_ColliderSystem);
    for (int system : m_RigidbodySystems)
        systems |= Bit(system);
    // Collecting clears the marks (a separate test for changes would consume them too).
    if (systems == 0 || (dispatch->GetPendingSystems() & systems) == 0)
        return;
    dynamic_array<TransformAccess> transforms(kMemTempAlloc);
    dynamic_array<uint64_t> changed(kMemTempAlloc);
    dispatch->GetChangedTransformsForSystems(systems, transforms, changed);
}

void PhysicsManager2D::AddJointForUpdates(IJoint2DComponent& joint)
{
    // Duplicates are not checked, and RemoveJoint takes out one entry per list, so a joint must be
    // added to each list at most once.
    m_JointUpdateList.push_back(&joint);
}

void PhysicsManager2D::AddJointForBreaks(IJoint2DComponent& joint)
{
    m_JointBreakList.push_back(&joint);
}

void PhysicsManager2D::RemoveJoint(IJoint2DComponent& joint)
{
    PhysicsManager2DDetail::EraseFirst(m_JointUpdateList, &joint);
    PhysicsManager2DDetail::EraseFirst(m_JointBreakList, &joint);
}

void PhysicsManager2D::RefreshContactsOutsideSimulation()
{
    // Contacts are left alone during play, where the step maintains them, and while the world is
    // locked, because it may not be changed in the middle of a step.
    if (m_World != nullptr && !IsPlaying() && !m_World->IsLocked())
        m_World->DestroyAllContacts();
}

// ---- IPhysics2D -------------------------------------------------------------------------------

void PhysicsManager2D::FixedUpdate()
{
    if (GetPhysics2DSettingsValues().autoSimulation)
        Simulate(GetPhysics2DClock().fixedDeltaTime);
}

ScriptingObjectPtr PhysicsManager2D::ConvertContactToCollision2D(void*)
{
    // The managed Collision2D comes with the scripting class cache; without it scripts get null.
    return nullptr;
}

bool PhysicsManager2D::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
    RaycastHit2DRecord& hit)
{
    // The record passed in is written when something was hit and stays as it was when the result
    // is false.
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    if (PhysicsQuery2D::GetRayIntersection(origin, direction, distance, layerMask, nullptr, hits) == 0)
        return false;
    hit = hits[0];
    return true;
}

GameObject* PhysicsManager2D::GetRaycastHitGameObject(const RaycastHit2DRecord& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // A collider that belongs to a rigidbody reports the rigidbody's object, which may be a parent
    // of the object holding the collider.
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody(true))
        return body->GetGameObject();
    return hit.collider->GetGameObject();
}

Vector2f PhysicsManager2D::GetRigidbodyVelocity(Component* rigidbody)
{
    // Null and components of other types give a zero velocity, so callers need no type test before
    // the cast.
    if (rigidbody == nullptr || !rigidbody->IsDerivedFrom(&ClassType::Rigidbody2D))
        return Vector2f(0.0f, 0.0f);
    return static_cast<Rigidbody2D*>(rigidbody)->GetVelocity();
}

bool PhysicsManager2D::IsRigidbodyKinematic(Component* rigidbody)
{
    return rigidbody != nullptr && rigidbody->IsDerivedFrom(&ClassType::Rigidbody2D) &&
        static_cast<Rigidbody2D*>(rigidbody)->GetBodyType() == Rigidbody2D::kKinematic;
}

void PhysicsManager2D::AutoSyncTransforms()
{
    if (GetPhysics2DSettingsValues().autoSyncTransforms)
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool value)
{
    // Without a settings object the value is dropped, and the getter goes on returning the
    // default, true.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->GetValues().autoSyncTransforms = value;
}

bool PhysicsManager2D::GetAutoSyncTransforms()
{
    return GetPhysics2DSettingsValues().autoSyncTransforms;
}

// ---- the step ---------------------------------------------------------------------------------

bool PhysicsManager2D::Simulate(float dt)
{
    if (IsWorldEmpty())
        return true;
    // A NaN or infinite step would poison every body; it is refused like a negative one.
    if (!(dt >= 0.0f) || !std::isfinite(dt))
    {
        WarningString("Physics2D.Simulate(...) was called with a negative time.  This is not supported therefore the "
                      "simulation was not run.");
        return false;
    }
    if (m_Simulating)
    {
        WarningString("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as it can cause "
                      "many side effects therefore the simulation was not run.");
        return false;
    }
    // Stays set until the contacts have been dispatched, so a script that calls Simulate from a
    // collision or joint-break callback is refused instead of starting a nested step.
    m_Simulating = true;
    SyncTransforms();
    // InterpolatePoses measures the time since this step from these two values.
    m_StepTime = GetPhysics2DClock().fixedTime;
    m_StepLength = dt;

    // Shifts the pose history before the step: the last result becomes the start of the blend, and
    // WriteBackPoses then stores the new end. A body that joins the list during this step is not
    // marked valid by this loop until the next one, when it has two poses to blend.
    for (Rigidbody2D* body : m_InterpolationList)
    {
        if (!body->GetSimulated())
            continue;
        Rigidbody2DInterpolation& record = body->GetInterpolationRecord();
        if (body->GetInterpolation() != Rigidbody2D::kInterpolateNone)
        {
            record.previous = record.current;
            record.valid = true;
        }
        else
            record.valid = false;
    }

    const Physics2DSettingsValues& settings = GetPhysics2DSettingsValues();
    m_World->Step(settings.velocityIterations, settings.positionIterations, dt);

    // After a change to the body lists the interpolation list is emptied here and refilled by
    // WriteBackPoses, which does so while the flag is still set. The flag may therefore be cleared
    // only after that call.
    if (m_BodyListChanged)
    {
        for (Rigidbody2D* body : m_InterpolationList)
            body->GetInterpolationRecord().linked = false;
        m_InterpolationList.clear();
    }
    WriteBackPoses();
    m_BodyListChanged = false;
    ClearTransformChanges();

    // Walked by index with the size read each time, so the loop still works if a StepUpdate makes
    // the list grow and move its storage.
    for (size_t i = 0; i < m_JointUpdateList.size(); ++i)
    {
        if (m_JointUpdateList[i]->WantsStepUpdate())
            m_JointUpdateList[i]->StepUpdate(dt);
    }
    BreakJoints(dt);
    DispatchContacts(nullptr, IsPlaying());
    m_Simulating = false;
    return true;
}

// Copies the stepped poses to the transforms, shallow buckets first. Writing a parent moves its
// children along, so a child has to be written later to end up at its own body's pose.
void PhysicsManager2D::WriteBackPoses()
{
    using namespace PhysicsManager2DDetail;
    for (int bucket = 0; bucket < kDepthBucketCount; ++bucket)
    {
        for (size_t i = 0; i < m_DepthLists[bucket].size(); ++i)
        {
            Rigidbody2D& rb = *m_DepthLists[bucket][i];
            physics2d::b2Body* body = rb.GetBody();
            Transform* transform = rb.GetTransformPtr();
            if (body == nullptr || !rb.GetSimulated() || transform == nullptr)
                continue;
            Rigidbody2D* parent = rb.GetParentRigidbody();
            const bool isStatic = body->GetType() == physics2d::b2_staticBody;
            // A sleeping body without a parent rigidbody has not moved, so its transform is left
            // alone and gains no change mark. Bodies under another rigidbody, and static ones
            // below the root, are still written, because an ancestor may have carried their
            // transform away from the body.
            if (parent == nullptr && !body->IsAwake() && !(isStatic && bucket >= 1))
                continue;
            Rigidbody2DInterpolation& record = rb.GetInterpolationRecord();
            // A parent component without an engine body counts as awake, since nothing shows that
            // its transform is at rest.
            const bool parentAwake = parent != nullptr && (parent->GetBody() == nullptr || parent->GetBody()->IsAwake());
            // Here the direction is reversed: a kinematic body under a moving parent follows its
            // transform, which the parent has already moved, instead of pulling the transform back
            // to where the body was.
            if (body->GetType() == physics2d::b2_kinematicBody && parentAwake)
            {
                Rigidbody2DPose pose;
                transform->GetPositionAndRotation(pose.position, pose.rotation);
                body->SetTransform(physics2d::b2Vec2(pose.position.x, pose.position.y), ZAngleOfRotation(pose.rotation));
                body->SetAwake(true);
                record.current = pose;
                record.lastSeen = pose;
            }
            else
            {
                // A NaN or infinite pose would be written to the transform and spread to its
                // children. The velocities are zeroed as well, so the next step does not start
                // from the same bad state.
                if (!Finite(body->GetPosition()) || !std::isfinite(body->GetAngle()))
                {
                    WarningStringObject("Rigidbody2D: the body's position or rotation was not finite; it is reset to the origin.",
                        rb.GetInstanceID());
                    body->SetTransform(physics2d::b2Vec2(0.0f, 0.0f), 0.0f);
                    body->SetLinearVelocity(physics2d::b2Vec2(0.0f, 0.0f));
                    body->SetAngularVelocity(0.0f);
                    rb.RefreshJoints();
                }
                Vector3f position;
                Quaternionf q;
                transform->GetPositionAndRotation(position, q);
                // q and -q are the same rotation; the form with w >= 0 is used so that the angle
                // is read from one consistent sign.
                if (q.w < 0.0f)
                    q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
                const float c = ZAngleOfRotation(q);
                const physics2d::b2Vec2 p = body->GetPosition();
                Rigidbody2DPose pose;
                pose.position = Vector3f(p.x, p.y, position.z);
                // Turns the transform about world Z by just the difference between the two angles,
                // which keeps any tilt about X and Y. With the body at 90 degrees and the
                // transform at 30, it is turned by 60 more.
                pose.rotation = Normalize(RotationZ(body->GetAngle() - c) * q);
                transform->SetPositionAndRotation(pose.position, pose.rotation);
                record.current = pose;
                record.lastSeen = pose;
            }
            rb.ApplyPendingOverrides();
            // Rebuilds the list that Simulate emptied. The linked flag keeps a body from being
            // entered twice.
            if (m_BodyListChanged && rb.GetInterpolation() != Rigidbody2D::kInterpolateNone && !record.linked)
            {
                record.linked = true;
                m_InterpolationList.push_back(&rb);
            }
        }
    }
}

void PhysicsManager2D::BreakJoints(float dt)
{
    using namespace PhysicsManager2DDetail;
    // Turns the solver's impulses into forces: a dt of 0.02 gives 50, so an impulse of 3 counts as
    // a force of 30 x 5 = 150.
    const float inverseDt = dt < kMinBreakDt ? 0.0f : 1.0f / dt;
    // Copied: a broken joint's component leaves the list while it is walked.
    dynamic_array<IJoint2DComponent*> joints(m_JointBreakList, kMemTempAlloc);
    for (IJoint2DComponent* entry : joints)
    {
        // The copy may hold joints that an earlier break message or destruction removed. Their
        // pointers are compared with the live list and not followed until a match is found.
        bool stillListed = false;
        for (IJoint2DComponent* live : m_JointBreakList)
            stillListed = stillListed || live == entry;
        if (!stillListed)
            continue;
        physics2d::b2Joint* joint = entry->GetJoint();
        const float breakForce = entry->GetBreakForce();
        const float breakTorque = entry->GetBreakTorque();
        bool broken = false;
        // An infinite limit means unbreakable, so the reaction is not even computed. Force and
        // torque are tested separately, and either one is enough to break the joint.
        if (std::isfinite(breakForce))
        {
            const physics2d::b2Vec2 force =
                joint != nullptr && inverseDt > 0.0f ? joint->ReactionForce(inverseDt) : physics2d::b2Vec2(0.0f, 0.0f);
            broken = force.Length() > breakForce;
        }
        if (!broken && std::isfinite(breakTorque))
        {
            const float torque = joint != nullptr && inverseDt > 0.0f ? joint->ReactionTorque(inverseDt) : 0.0f;
            // The magnitude: a joint twisted either way breaks.
            broken = std::fabs(torque) > breakTorque;
        }
        if (!broken)
            continue;
        Component& component = entry->GetJointComponent();
        const int32_t instanceID = component.GetInstanceID();
        {
            // Scripts hear of the break while the joint still exists, so immediate destruction is
            // disallowed during the message.
            ScriptCallRestrictionsScope restrict(kDisallowImmediateDestruction);
            MessageData data;
            data.type = nullptr;
            data.pointerValue = &component;
            component.SendMessageAny(kJointBreak2D, data);
        }
        // The message ran user code, so the component is looked up again by its ID instead of
        // trusting the old pointer. If it is gone or has no object, there is nothing left to
        // destroy.
        Object* live = Object::IDToPointer(instanceID);
        if (live == nullptr || static_cast<Component*>(live)->GetGameObject() == nullptr)
            continue;
        RemoveJoint(*entry);
        if (g_JointDestroy != nullptr)
            g_JointDestroy(*static_cast<Component*>(live));
        else
            DestroyObjectHighLevel(live);
    }
}

// ---- pulling transform edits ------------------------------------------------------------------

void PhysicsManager2D::SyncTransforms()
{
    if (m_World == nullptr)
        return;
    // Bodies go first, so the colliders are synced against bodies that already have their new
    // poses.
    SyncRigidbodyTransforms();
    SyncColliderTransforms();
}

// Moves the bodies to the poses their transforms were given from outside. Collecting consumes the
// marks, so each edit is handled once, and the bits in changed tell which of the four systems
// reported the transform.
void PhysicsManager2D::SyncRigidbodyTransforms()
{
    using namespace PhysicsManager2DDetail;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr)
        return;
    uint64_t systems = 0;
    for (int system : m_RigidbodySystems)
        systems |= Bit(system);
    // Collecting clears the marks (a separate test for changes would consume them too).
    if (systems == 0 || (dispatch->GetPendingSystems() & systems) == 0)
        return;
    dynamic_array<TransformAccess> transforms(kMemTempAlloc);
    dynamic_array<uint64_t> changed(kMemTempAlloc);
    dispatch->GetChangedTransformsForSystems(systems, transforms, changed);
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        Rigidbody2D* rb = RigidbodyOfTransform(transform);
        if (rb == nullptr || rb->GetBody() == nullptr)
            continue;
        physics2d::b2Body* body = rb->GetBody();
        const uint64_t bits = changed[i];
        const bool t = (bits & Bit(m_RigidbodySystems[0])) != 0;
        const bool r = (bits & Bit(m_RigidbodySystems[1])) != 0;
        const bool s = (bits & Bit(m_RigidbodySystems[2])) != 0;
        const bool a = (bits & Bit(m_RigidbodySystems[3])) != 0;
        const bool animated = a && body->GetType() != physics2d::b2_staticBody;
        Rigidbody2DInterpolation& record = rb->GetInterpolationRecord();

        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        // Between steps an interpolated body's transform shows a blended pose, so a translation
        // mark alone is no proof of an edit. With x last seen at 2.0, a value of 2.00005 is within
        // the tolerance and leaves the body alone, while 2.001 moves it.
        bool moved = t;
        if (t && record.valid && rb->GetInterpolation() == Rigidbody2D::kInterpolate)
            moved = std::fabs(position.x - record.lastSeen.position.x) > kInterpolationMoveTolerance ||
                std::fabs(position.y - record.lastSeen.position.y) > kInterpolationMoveTolerance;
        bool bodySet = false;
        if (t || r)
        {
            record.lastSeen.position = position;
            record.lastSeen.rotation = rotation;
            // The part that was not marked comes from the body, so a pure rotation edit does not
            // drag the body to a smoothed transform position.
            const physics2d::b2Vec2 bodyPosition = t ? physics2d::b2Vec2(position.x, position.y) : body->GetPosition();
            const float angle = r ? ZAngleOfRotation(rotation) : body->GetAngle();
            if (r || moved)
            {
                body->SetTransform(bodyPosition, angle);
                rb->RefreshAttachedColliders();
                rb->UpdateConstraints();
                bodySet = true;
            }
        }
        // For an animated, non-static body the pose history, the overrides and the joints are left
        // as they are, so its motion can still be blended from the previous pose.
        if (!animated)
        {
            if (bodySet)
            {
                // After a direct move both ends of the blend become the new pose; otherwise the
                // body would be seen sliding from its old place to the new one.
                record.previous = record.lastSeen;
                record.current = record.lastSeen;
            }
            rb->ApplyPendingOverrides(t, r);
            if (t || r || s)
                rb->RefreshJoints();
        }
    }
}

void PhysicsManager2D::SyncColliderTransforms()
{
    using namespace PhysicsManager2DDetail;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || m_ColliderSystem < 0 || (dispatch->GetPendingSystems() & Bit(m_ColliderSystem)) == 0)
        return;
    dynamic_array<TransformAccess> transforms(kMemTempAlloc);
    dispatch->GetChangedTransforms(m_ColliderSystem, transforms);
    for (const TransformAccess& access : transforms)
    {
        Transform* transform = TransformAt(access);
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (go == nullptr)
            continue;
        // The mark belongs to the transform, and one object may carry several colliders, so the
        // whole component list is gone through.
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (component != nullptr && component->IsDerivedFrom(&ClassType::Collider2D) && component->GetEnabled())
                static_cast<Collider2D*>(component)->SyncTransform();
        }
    }
}

// Places the transforms between or beyond the stepped poses for display, while the bodies keep
// their simulated state. A step length of zero, which Simulate allows, returns early because it is
// used as a divisor below.
void PhysicsManager2D::InterpolatePoses()
{
    if (IsWorldEmpty() || m_InterpolationList.empty() || !(m_StepLength > 0.0f))
        return;
    SyncTransforms();
    const double elapsed = GetPhysics2DClock().currentTime - m_StepTime;
    float t = static_cast<float>(elapsed / m_StepLength);
    // With a step at 1.00 of length 0.02 and a current time of 1.015, t is 0.75, so a body stepped
    // from x = 2 to x = 4 is shown at 3.5. The clamp keeps the blend between the two poses.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    for (Rigidbody2D* rb : m_InterpolationList)
    {
        physics2d::b2Body* body = rb->GetBody();
        Transform* transform = rb->GetTransformPtr();
        const Rigidbody2DInterpolation& record = rb->GetInterpolationRecord();
        if (body == nullptr || transform == nullptr || !rb->GetSimulated() || !record.valid || !body->IsAwake())
            continue;
        Vector3f position;
        Quaternionf rotation;
        const float z = transform->GetPosition().z;
        if (rb->GetInterpolation() == Rigidbody2D::kExtrapolate)
        {
            // Extrapolation goes on from the latest pose using the unclamped time: at 5 units per
            // second, 0.015 seconds adds 0.075. The rotation is not extrapolated.
            const physics2d::b2Vec2 v = body->GetLinearVelocity();
            position = Vector3f(record.current.position.x + v.x * static_cast<float>(elapsed),
                record.current.position.y + v.y * static_cast<float>(elapsed), z);
            rotation = record.current.rotation;
        }
        else if (rb->GetInterpolation() == Rigidbody2D::kInterpolate)
        {
            const Vector3f& a = record.previous.position;
            const Vector3f& b = record.current.position;
            position = Vector3f(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, z);
            rotation = Slerp(record.previous.rotation, record.current.rotation, t);
        }
        else
            continue;
        transform->SetPositionAndRotation(position, rotation);
    }
    // Without this the smoothed poses would be pulled into the bodies by the next sync.
    ClearTransformChanges();
}

// ---- hierarchy changes ------------------------------------------------------------------------

void PhysicsManager2D::RigidbodyHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = PhysicsManager2DDetail::TransformAt(transforms[i]);
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (component == nullptr || component->GetType() != &ClassType::Rigidbody2D)
                continue;
            Rigidbody2D& rb = *static_cast<Rigidbody2D*>(component);
            rb.FindParentRigidbody(nullptr);
            manager->RemoveFromLists(rb);
            if (rb.GetBody() != nullptr)
                manager->AddToDepthList(rb);
        }
    }
}

void PhysicsManager2D::ColliderHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = PhysicsManager2DDetail::TransformAt(transforms[i]);
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            // A new parent may put the collider under a different rigidbody, so it is attached
            // afresh.
            if (IsActiveEnabledCollider2D(component))
                static_cast<Collider2D*>(component)->Reattach();
        }
    }
}
