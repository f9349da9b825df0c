// PhysicsManager2D: the 2D physics module's single object. It owns the world with its ground
// body, contact listener and filter, ties world bodies to Rigidbody2D components and their
// transforms, runs the fixed step, writes poses back, interpolates them between steps, pulls
// transform edits into the world and delivers contact messages. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics2D/ContactPairs2D.h"
#include "Modules/Physics2D/Engine/b2Math.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Math/Quaternion.h"

namespace physics2d
{
class b2World;
class b2Body;
class b2Joint;
} // namespace physics2d

class Component;
class Collider2D;
class Rigidbody2D;
class Transform;
struct TransformAccess;

// The three clock values the manager reads: the fixed step's length and time, and the frame's
// current time. The default source is the time manager (zeros without one).
struct Physics2DClock
{
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0.0;
    double currentTime = 0.0;
};
using Physics2DClockSource = Physics2DClock (*)();
// Returns the previous source; null restores the time manager.
Physics2DClockSource SetPhysics2DClockSource(Physics2DClockSource source);
Physics2DClock GetPhysics2DClock();

// Whether the world plays (messages are delivered, contacts survive a settings load). The
// default asks the engine; tests install their own answer.
using Physics2DPlayingQuery = bool (*)();
Physics2DPlayingQuery SetPhysics2DPlayingQuery(Physics2DPlayingQuery query);

// What the manager needs of a joint component (the joint components fill it).
class IJoint2DComponent
{
public:
    virtual ~IJoint2DComponent() {}
    virtual Component& GetJointComponent() = 0;
    // True when the joint wants its per-step update.
    virtual bool WantsStepUpdate() const { return false; }
    virtual void StepUpdate(float dt) { (void)dt; }
    // Infinite when unset.
    virtual float GetBreakForce() const = 0;
    virtual float GetBreakTorque() const = 0;
    virtual physics2d::b2Joint* GetJoint() const = 0;
    // Destroys and re-creates the engine joint (after a body moved or was reset).
    virtual void RecreateJoint() {}
};

// Destroys a broken joint's component; the default is the engine's high-level destruction.
using Joint2DDestroyFunction = void (*)(Component& component);
Joint2DDestroyFunction SetJoint2DDestroyFunction(Joint2DDestroyFunction function);

class PhysicsManager2D final : public IPhysics2D
{
public:
    static constexpr int kDepthBucketCount = 64;

    explicit PhysicsManager2D(MemLabelId label);
    ~PhysicsManager2D() override;
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // IPhysics2D, in slot order.
    void FixedUpdate() override;
    void InterpolatePoses() override;
    ScriptingObjectPtr ConvertContactToCollision2D(void* contact) override;
    bool GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
        RaycastHit2DRecord& hit) override;
    GameObject* GetRaycastHitGameObject(const RaycastHit2DRecord& hit) override;
    void CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
        const ParticleCollisionParams& params, ParticleCollisionEvents& events, dynamic_array<ParticleForceRecord2D, 16>& forces) override;
    void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider2D* const* colliders, int colliderCount) override;
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>& forces) override;
    Vector2f GetRigidbodyVelocity(Component* rigidbody) override;
    bool IsRigidbodyKinematic(Component* rigidbody) override;
    void AutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool value) override;
    bool GetAutoSyncTransforms() override;
    void Unused16() override {}

    // One fixed step; true when the world is empty or the step ran, false when refused.
    bool Simulate(float dt);
    void SyncTransforms();

    void CreateWorld(const physics2d::b2Vec2& gravity);
    void DestroyWorld();
    void RecreateWorld();
    bool IsWorldEmpty() const;
    bool IsPlaying() const;

    physics2d::b2World* GetWorld() const { return m_World; }
    physics2d::b2Body* GetGroundBody() const { return m_GroundBody; }
    bool IsSimulating() const { return m_Simulating; }

    void AddToDepthList(Rigidbody2D& body);
    void RemoveFromLists(Rigidbody2D& body);
    void SetTransformInterest(Rigidbody2D& body, bool interested);
    // Makes a collider's transform report its moves and re-parenting to the collider systems.
    void SetColliderTransformInterest(Transform& transform, bool interested);
    void ClearTransformChanges();
    // Position in the depth lists (-1 when absent); for checks.
    int GetDepthBucket(const Rigidbody2D& body) const;
    const dynamic_array<Rigidbody2D*>& GetDepthList(int bucket) const { return m_DepthLists[bucket]; }

    void AddJointForUpdates(IJoint2DComponent& joint);
    void AddJointForBreaks(IJoint2DComponent& joint);
    void RemoveJoint(IJoint2DComponent& joint);

    // Contacts (ContactPairs2D.cpp).
    void OnBeginContact(physics2d::b2Contact* contact);
    void OnEndContact(physics2d::b2Contact* contact);
    void OnPreSolve(physics2d::b2Contact* contact);
    void OnPostSolve(physics2d::b2Contact* contact, const physics2d::b2ContactImpulse* impulse);
    bool ShouldCollide(physics2d::b2Fixture* fixtureA, physics2d::b2Fixture* fixtureB);
    void DispatchContacts(const Collider2D* filter, bool deliver);
    // Delivers the first count queued records; a nested call (from a handler) does nothing.
    void SendContactMessages(dynamic_array<ContactPair2D>& queue, size_t count);
    void MarkContactsRemoved(const Collider2D& collider);
    bool IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const;
    void SetCollisionIgnored(const Collider2D& a, const Collider2D& b, bool ignored);
    // The native collision record of a queued contact as its receiver sees it.
    static void ConvertContactToCollision2D(const ContactPair2D& record, Collision2DRecord& out);
    const ContactPair2D* FindContactPair(const Collider2D& a, const Collider2D& b) const;
    uint32_t GetContactPairCount() const { return m_ContactPairs.Size(); }

    // Refreshes contacts after a body or collider change outside play mode, so that stored
    // contacts do not survive edits made while the world is not stepped.
    void RefreshContactsOutsideSimulation();

    // The module's start-up and shut-down callbacks, and the settings class's world set-up.
    static void ModuleStartup();
    static void ModuleShutdown();
    static void InitializeWorldSetup();
    static void FixedUpdateHook();
    static void PostStepHook();
    static void RecreateWorldCallback();

    // Handles of the transform systems (-1 when not registered).
    int GetRigidbodySystem(int which) const { return m_RigidbodySystems[which]; }
    int GetColliderSystem() const { return m_ColliderSystem; }
    int GetRigidbodyHierarchySystem() const { return m_RigidbodyHierarchySystem; }
    int GetColliderHierarchySystem() const { return m_ColliderHierarchySystem; }

private:
    class WorldContactFilter2D;
    friend class WorldContactListener2D;

    void WriteBackPoses();
    void BreakJoints(float dt);
    void SyncRigidbodyTransforms();
    void SyncColliderTransforms();
    static void RigidbodyHierarchyChanged(const TransformAccess* transforms, uint32_t count);
    static void ColliderHierarchyChanged(const TransformAccess* transforms, uint32_t count);
    ContactPair2D* FindPair(const ContactPairKey& key) const;
    void DeletePair(const ContactPairKey& key);

    ContactIgnoredPairSet m_IgnoredPairs;
    MemLabelId m_Label;
    physics2d::b2World* m_World = nullptr;
    physics2d::b2Body* m_GroundBody = nullptr;
    WorldContactFilter2D* m_ContactFilter = nullptr;
    WorldContactListener2D* m_ContactListener = nullptr;
    ContactPairMap m_ContactPairs;
    dynamic_array<Rigidbody2D*> m_DepthLists[kDepthBucketCount];
    dynamic_array<IJoint2DComponent*> m_JointUpdateList;
    dynamic_array<IJoint2DComponent*> m_JointBreakList;
    dynamic_array<Rigidbody2D*> m_InterpolationList;
    double m_StepTime = 0.0;
    float m_StepLength = 0.0f;
    bool m_BodyListChanged = true;
    bool m_Simulating = false;
    bool m_Dispatching = false;
    int m_RigidbodySystems[4] = {-1, -1, -1, -1};
    int m_ColliderSystem = -1;
    int m_RigidbodyHierarchySystem = -1;
    int m_ColliderHierarchySystem = -1;
    // Kept between dispatches so that a steady scene allocates nothing per step.
    dynamic_array<ContactPair2D> m_DispatchQueue;
    dynamic_array<ContactPairKey> m_DispatchKeys;
};

// The manager published as the 2D physics interface, or null.
PhysicsManager2D* GetPhysicsManager2D();
// Z angle of a rotation quaternion: 2 * atan2(z, |w|), z's sign flipped when w is negative.
float ZAngleOfRotation(const Quaternionf& q);
