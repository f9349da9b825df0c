// PhysicsManager: the project-wide manager of 3D physics (entry 9 of the manager table). It keeps
// the stored physics settings, runs the fixed step on the module's one kit scene, pushes
// transform edits into the kit before anything reads kit state, writes simulated poses back
// parent first, interpolates or extrapolates bodies between steps, and prints the warnings
// colliders queue while they build shapes, once per step. The module's process-wide kit objects
// (foundation, physics object, scene, default material, transform systems) live beside it and
// are made by InitializePhysics. Main thread only; the kit steps on job threads in between.
//
// For the later stages: the contact, trigger and joint-break records (collected by the kit
// callbacks, delivered in ProcessEvents), the trigger-pair maps and their removal lists are
// fields here; the rigid body registers itself through SetBodyHierarchyDepth,
// AddInterpolatedBody and SetBodyTransformInterest.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsBody.h"
#include "Modules/Physics/SceneQueries.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Core/String.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class GameObject;
class Object;
class Transform;
struct TransformAccess;

// A warning a collider raises while it builds its shape; printed at the start of the next step
// while it stays queued (the collider owns the record).
struct DeferredPhysicsWarning
{
    ListNode<DeferredPhysicsWarning> link{this};
    core::string message;
    Object* context = nullptr;
    bool isWarning = true; // false: printed as an error
};

// A touching trigger pair as the later stages keep it.
struct TriggerPairState
{
    bool removed = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};
using TriggerPairKey = std::pair<const PhysicsKit::Shape*, const PhysicsKit::Shape*>;

// A trigger touch the kit reported in the step's result fetch, delivered after the write-back.
struct TriggerEvent
{
    int status = 0; // the kit's touch found or touch lost
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// One contact point of a collision record, seen from collider 0.
struct CollisionContact
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point;
    Vector3f normal; // from collider 1 towards collider 0
    float separation = 0.0f;
};

// A contact pair the kit reported in the step's result fetch: the argument of the collision
// messages, told to side 0 and then side 1 (flipped says which side is being told).
struct CollisionRecord
{
    int events = 0; // the kit's touch found, persists and lost
    bool flipped = false;
    IPhysicsBody* bodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f impulse;
    Vector3f relativeVelocity; // body 0's velocity less body 1's (non-bodies count as still)
    size_t firstContact = 0;   // into the manager's collision contacts
    size_t contactCount = 0;
    // Who is told on each side: the game object of the body, else of the collider (found when
    // the record is made, so that delivery reads the records in order without following them).
    GameObject* receivers[2] = {nullptr, nullptr};
};

// Where the step is, for the tests' recording seam.
enum PhysicsStepPhase : int
{
    kPhysicsStepSync = 0,
    kPhysicsStepPreviousPoses = 1,
    kPhysicsStepKit = 2,
    kPhysicsStepWriteBack = 3, // detail: the bucket
    kPhysicsStepClearChanges = 4,
    kPhysicsStepEvents = 5,
};
using PhysicsStepSeam = void (*)(PhysicsStepPhase phase, int detail);
// Returns the previous seam; null removes it.
PhysicsStepSeam SetPhysicsStepSeam(PhysicsStepSeam seam);

// The three clock values the manager reads; the default source is the time manager.
struct PhysicsClock
{
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0.0;
    double currentTime = 0.0;
    bool fixedStepThisFrame = false;
};
using PhysicsClockSource = PhysicsClock (*)();
PhysicsClockSource SetPhysicsClockSource(PhysicsClockSource source);
PhysicsClock GetPhysicsClock();

namespace PhysicsKit
{
class Cooking;
}

class PhysicsManager final : public GlobalGameManager, public PhysicsKit::SimulationEventCallback
{
public:
    static constexpr int kManagerIndex = 9;
    static constexpr int kClassVersion = 7;
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthBucketCount = 64;
    static constexpr int kMaxSolverIterations = 255;
    // Regions of the multi-box broad phase: subdivisions × subdivisions, at most the kit's 256.
    static constexpr int kMaxWorldSubdivisions = 16;

    explicit PhysicsManager(MemLabelId label);
    ~PhysicsManager() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    ONDREL_DECLARE_OBJECT_SERIALIZE(PhysicsManager)

    // Kit callbacks, in this order (the contact stage fills them; wake and sleep do nothing).
    virtual void OnTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count);
    virtual void OnContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count);
    virtual void OnConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count);
    virtual void OnWake(PhysicsKit::RigidActor** actors, uint32_t count) {}
    virtual void OnSleep(PhysicsKit::RigidActor** actors, uint32_t count) {}
    void onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count) override { OnConstraintBreak(constraints, count); }
    void onWake(PhysicsKit::RigidActor** actors, uint32_t count) override { OnWake(actors, count); }
    void onSleep(PhysicsKit::RigidActor** actors, uint32_t count) override { OnSleep(actors, count); }
    void onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count) override
    {
        OnContact(header, pairs, count);
    }
    void onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count) override { OnTrigger(pairs, count); }

    // ---- settings ----
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Refused ("The default contact offset must be greater than zero") for values ≤ 0 or not finite.
    void SetDefaultContactOffset(float offset);
    float GetClothInterCollisionDistance() const { return m_ClothInterCollisionDistance; }
    void SetClothInterCollisionDistance(float distance);
    void SetClothInterCollisionStiffness(float stiffness);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    int GetContactsGeneration() const { return m_ContactsGeneration; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    int GetContactPairsMode() const { return m_ContactPairsMode; }
    int GetBroadphaseType() const { return m_BroadphaseType; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    int GetWorldSubdivisions() const { return m_WorldSubdivisions; }
    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicMaterial> material) { m_DefaultMaterial = material; }
    bool GetKitErrorReporting() const { return m_KitErrorReporting; }
    void SetKitErrorReporting(bool value) { m_KitErrorReporting = value; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    PhysicsKit::Cooking* GetFastCooker() const { return m_FastCooker; }
    // The row of a layer (every layer collides for an out-of-range one).
    uint32_t GetLayerCollisionMask(int layer) const;
    // True when bit b of row a is clear; out-of-range layers report "layer numbers must be
    // between 0 and 31" and answer false.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetLayerCollisionMask(int layer, uint32_t mask);

    // Copies the referenced material (or 0.6 / 0.6 / 0 without one) into the default kit material.
    void ApplyDefaultMaterial();

    // ---- the step ----
    // One step: refused with a warning for step ≤ 0 (or not finite) and from inside the event
    // delivery; prints the deferred warnings; skips the kit for an empty scene.
    void Simulate(float step);
    // Pushes transform edits of bodies and colliders into the kit.
    void SyncTransforms();
    void AutoSyncTransforms();
    // The queries against this manager's scene (rays, sweeps, overlaps).
    SceneQueries& GetSceneQueries() { return m_SceneQueries; }
    // Moves interpolated bodies between the last step's poses (interpolate) or ahead of it
    // (extrapolate); returns the factor t used (0 before the first step).
    float Interpolate();
    // Sets interpolated bodies' transforms to their kit poses before the frame's fixed steps.
    void ResetInterpolatedPoses();
    bool IsSimulating() const { return m_InSimulation; }
    double GetLastStepTime() const { return m_LastStepTime; }
    float GetLastStepLength() const { return m_LastStepLength; }
    // Delivers the step's events (the contact stage) and then drops the removed trigger pairs.
    void ProcessEvents();
    void PurgeRemovedTriggerPairs();
    // The step's trigger messages: enter and exit in report order, then stay for the stay map.
    void ProcessTriggers();
    void ProcessTriggerStay();
    static void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message);
    // The step's collision messages, enter, exit and stay, each to side 0 and then side 1.
    void ProcessContacts();
    // "OnJointBreak" with the break force to the game object of each broken joint that still
    // resolves and is active, then the joint is destroyed; after the other messages.
    void ProcessJointBreaks();
    size_t GetBrokenJointCount() const { return m_BrokenJoints.size(); }
    void RemoveTriggerPairsForCollider(const Collider& collider);
    void AddStayPairsForCollider(const Collider& collider);

    // ---- bodies ----
    // Moves the body's bucket link to bucket min(depth, 63); 63 or more also reports "Too deep
    // hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange".
    void SetBodyHierarchyDepth(IPhysicsBody& body, int depth);
    void RemoveBody(IPhysicsBody& body);
    const List<IPhysicsBody>& GetDepthBucket(int bucket) const { return m_DepthBuckets[bucket]; }
    void AddInterpolatedBody(IPhysicsBody& body);
    void RemoveInterpolatedBody(IPhysicsBody& body);
    const List<PhysicsInterpolationRecord>& GetInterpolatedBodies() const { return m_InterpolatedBodies; }

    // ---- deferred warnings ----
    // (Re)queues a record at the end of the queue.
    void QueueDeferredWarning(DeferredPhysicsWarning& warning);
    size_t GetDeferredWarningCount() const { return m_DeferredWarnings.size_slow(); }

    // Recreates the kit scene after a scene unload when it holds no actor.
    static void RecreateSceneIfEmpty();

    // Events of the step (the contact stage fills and delivers them).
    std::map<TriggerPairKey, TriggerPairState>& GetStayTriggerPairs() { return m_StayTriggerPairs; }
    std::map<TriggerPairKey, TriggerPairState>& GetTouchingTriggerPairs() { return m_TouchingTriggerPairs; }
    // The points of a record a collision message carries (valid while the message is delivered).
    const CollisionContact* GetCollisionContacts(const CollisionRecord& record) const
    {
        return record.contactCount > 0 ? &m_CollisionContacts[record.firstContact] : nullptr;
    }

private:
    void ApplyStoredSettings(const Vector3f& gravity, float sleepThreshold, float contactOffset, int solverIterations,
        int velocityIterations, float clothDistance, float clothStiffness);
    void PrintDeferredWarnings();
    void WriteBackBodies();
    void RecordPreviousPoses();
    template<class TransferFunction>
    void TransferSettings(TransferFunction& transfer);

    Vector3f m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    float m_BounceThreshold = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    std::map<TriggerPairKey, TriggerPairState> m_StayTriggerPairs;
    std::map<TriggerPairKey, TriggerPairState> m_TouchingTriggerPairs;
    dynamic_array<TriggerPairKey> m_StayRemovals;
    dynamic_array<TriggerPairKey> m_TouchingRemovals;
    dynamic_array<TriggerEvent> m_TriggerEvents;
    dynamic_array<CollisionRecord> m_CollisionRecords;
    dynamic_array<CollisionContact> m_CollisionContacts;
    dynamic_array<int32_t> m_BrokenJoints; // instance ids of joints whose constraints broke
    int m_DefaultSolverIterations = 6;
    int m_DefaultSolverVelocityIterations = 1;
    List<PhysicsInterpolationRecord> m_InterpolatedBodies;
    List<IPhysicsBody> m_DepthBuckets[kDepthBucketCount];
    List<DeferredPhysicsWarning> m_DeferredWarnings;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    PhysicsKit::Cooking* m_FastCooker = nullptr; // the second cooker (nothing cooks with it yet)
    bool m_KitErrorReporting = true;
    int m_ContactsGeneration = 1;
    bool m_QueriesHitBackfaces = false;
    bool m_AutoSimulation = true;
    bool m_InSimulation = false;
    // The last write-back moved most of its bodies' transforms: the next one fetches their objects
    // ahead (where most bodies sleep there is little to write back, and fetching would only cost).
    bool m_WriteBackMoved = true;
    double m_LastStepTime = 0.0;
    float m_LastStepLength = 0.0f;
    bool m_AutoSyncTransforms = true;
    SceneQueries m_SceneQueries{*this};
    float m_ClothInterCollisionDistance = 0.0f;
    float m_ClothInterCollisionStiffness = 0.0f;
    bool m_ClothInterCollisionSettingsToggle = false;
    int m_ContactPairsMode = 0;
    int m_BroadphaseType = 0;
    AABB m_WorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(250.0f, 250.0f, 250.0f));
    int m_WorldSubdivisions = 8;
};

// Manager entry 9, or null when it does not exist (or holds another class).
PhysicsManager* GetPhysicsManagerIfExists();
PhysicsManager& GetPhysicsManager();

// ---- the module's kit objects ----------------------------------------------------------------

// Class initialisation and cleanup of the physics manager: the module's kit objects, scene,
// player-loop phases and the scene-unload callback.
void InitializePhysics();
void CleanupPhysics();
bool IsPhysicsInitialized();
PhysicsKit::Physics* GetPhysicsKit();
PhysicsKit::Scene* GetPhysicsScene();
PhysicsKit::Material* GetDefaultKitMaterial();
// Makes the one kit scene (releasing an earlier one) with the given settings.
void CreatePhysicsScene(bool adaptiveForce, bool persistentContacts, int broadphaseType, int contactPairsMode, const AABB& worldBounds,
    int subdivisions);
void DestroyPhysicsScene();

// The transform systems of the scene (-1 when not registered).
struct PhysicsTransformSystems
{
    int colliderScale = -1;       // "gColliderChangeHandle_S"
    int colliderMove = -1;        // "gColliderChangeHandle_TR"
    int body = -1;                // "gBodyChangeHandle"
    int bodyAnimation = -1;       // "gBodyPhysicsAnimationHandle"
    int colliderHierarchy = -1;   // "gColliderHierarchyChangeHandle"
    int colliderTransformReplaced = -1; // "gColliderTransformReplacedHandle"
};
const PhysicsTransformSystems& GetPhysicsTransformSystems();
// Sets or clears a body transform's interest in the two body systems.
void SetBodyTransformInterest(IPhysicsBody& body, bool on);

// Counts of enabled colliders per game object registered for transform interest.
int GetColliderInterestCount(int32_t gameObjectInstanceID);
void AddColliderInterest(int32_t gameObjectInstanceID, Transform* transform);
void RemoveColliderInterest(int32_t gameObjectInstanceID, Transform* transform);

// The three player-loop phases.
void PhysicsFixedUpdateStep();
void PhysicsInterpolationStep();
void PhysicsResetInterpolationStep();

// The filter function installed on the scene.
uint16_t PhysicsFilterShader(uint32_t attributes0, PhysicsKit::FilterData data0, uint32_t attributes1, PhysicsKit::FilterData data1,
    uint16_t& pairFlags, const void* constantBlock, uint32_t constantBlockSize);

// Whether the world plays this frame; the default asks the engine, tests install their own.
using PhysicsPlayingQuery = bool (*)();
PhysicsPlayingQuery SetPhysicsPlayingQuery(PhysicsPlayingQuery query);
// Whether the world plays, for the particle forces (the test seam when set; any thread).
bool IsPhysicsWorldPlaying();
