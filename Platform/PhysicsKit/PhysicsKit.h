// The physics kit: an interface of our own for rigid-body simulation, shaped by what the engine's
// physics integration calls, over the dynamics library of the platform (libbullet). A foundation
// carries the application's allocator and error callbacks; the physics object makes materials,
// actors, shapes and scenes; a scene steps once per simulate call on the application's CPU
// dispatcher and hands its results over in fetchResults.
//
// Threads: every call is made from one thread (the application's main thread), except that the
// step itself and the filter function run on the thread the dispatcher picks, between simulate
// and fetchResults, while the caller touches nothing of that scene. The allocator and error
// callbacks may be called from the step's thread.
//
// How the kit's terms map onto the library (the engine's later stages rely on these):
// - An actor is one collision object (static actor) or rigid body (dynamic actor) carrying a
//   compound shape; each kit shape is one child with its local pose, and its user pointer names
//   the kit shape. An actor without shapes, or outside a scene, is not in the library's world.
// - The capsule geometry lies along local x (the library's x-axis capsule).
// - Contact offset: the collision margin of box shapes (capped at the box's smallest half
//   extent; spheres and capsules keep their radius as margin, so their surfaces stay exact) and
//   the actor's contact-processing threshold (the largest offset of its shapes). Rest offset is
//   kept and reported; the library rests surfaces at zero separation, which is rest offset 0.
// - Filtering: the filter function decides each new pair of shapes once (kept per pair until a
//   shape's filter data, flags or actor change); a pair of actors none of whose shape pairs
//   survive never becomes a broad-phase pair; surviving actor pairs generate contacts only for
//   shape pairs that asked for solve-contact. Trigger shapes generate no contacts (no response);
//   their pairs stay in the broad phase, where later stages find their overlaps.
// - Friction and restitution combine per contact point with the higher of the two shapes'
//   combine modes (average < min < multiply < max); the library has one friction coefficient,
//   which takes the dynamic friction. Restitution acts above the scene's bounce threshold.
// - Sleep: a body sleeps after 0.4 s with |v| and |w| below sqrt(2 * sleep threshold).
// - The broad phase is the library's dynamic box tree for both broad-phase kinds; the regions of
//   the multi-box kind are validated and recorded.
// - Meshes (PhysicsKitMesh.h): a convex mesh's shape is the library's hull of the scaled vertices
//   shrunk by the collision margin (min(contact offset, 0.04)), which the library adds back, so
//   the surface stays in place with rounded corners; a triangle mesh's is the mesh's one
//   bounding-volume tree under a scaling wrapper; a height field's is the library's terrain in a
//   compound that puts sample (0, 0) at the shape's origin. Queries of meshes use the kit's own
//   geometry (PhysicsKitGeometryQuery.h), not the library shapes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKitSceneQuery.h"
#include "Platform/PhysicsKit/PhysicsKitTasks.h"
#include "Platform/PhysicsKit/PhysicsKitTypes.h"

class btDiscreteDynamicsWorld;

namespace PhysicsKit
{
// The version a foundation must be created with.
constexpr uint32_t kPhysicsKitVersion = 0x01000000;

class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() {}
    // A 16-byte aligned block, or null. typeName, file and line say who asked.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() {}
    virtual void reportError(ErrorCode code, const char* message, const char* file, int line) = 0;
};

// Lets the kit's allocation helpers reach the private constructors and destructors.
#define PHYSICS_KIT_ALLOCATED_BY_KIT                                                   \
    template<class KitT, class... KitArgs>                                            \
    friend KitT* KitNew(const char* typeName, const char* file, int line, KitArgs&&... args); \
    template<class KitT>                                                              \
    friend void KitDelete(KitT* object);

class Physics;
class Scene;
class RigidActor;
class Shape;

// What a step reports to the simulation event callback, from fetchResults on the caller's
// thread. Touches are found by comparing the shape pairs with contact points after the step with
// those of the step before: found, persisting (still touching) and lost. A pair is reported only
// for the notify flags its filter decision asked for (triggers: found and lost). A shape removed
// from the scene while touching gives a lost report with its removed flag set; its pointer then
// names the shape for lookups only and must not be read.
enum ReportFlags : uint8_t
{
    kReportRemovedShape0 = 1, // ContactPair: shapes[0]; TriggerPair: the trigger shape
    kReportRemovedShape1 = 2, // ContactPair: shapes[1]; TriggerPair: the other shape
    kReportHasImpulses = 4,
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    RigidActor* triggerActor = nullptr;
    Shape* otherShape = nullptr;
    RigidActor* otherActor = nullptr;
    uint16_t status = 0; // kPairNotifyTouchFound or kPairNotifyTouchLost
    uint8_t flags = 0;   // ReportFlags
};

// Set for the side of a pair whose shape was removed; that side's actor is then null (it may
// have been released with its shape).
enum ContactHeaderFlags : uint8_t
{
    kContactHeaderRemovedActor0 = 1,
    kContactHeaderRemovedActor1 = 2,
};

struct ContactPairHeader
{
    RigidActor* actors[2] = {nullptr, nullptr};
    uint8_t flags = 0; // ContactHeaderFlags
};

struct ContactPairPoint
{
    Vec3 position;
    float separation = 0.0f;
    Vec3 normal;    // points from shape 1 towards shape 0
    Vec3 impulse;   // along the normal
};

struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    uint16_t events = 0; // kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost
    uint8_t flags = 0;   // ReportFlags
    uint32_t contactCount = 0;
    const ContactPairPoint* contacts = nullptr;
    // Copies up to capacity points; returns how many.
    uint32_t extractContacts(ContactPairPoint* out, uint32_t capacity) const;
};

struct ConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    uint32_t type = 0;
};

// One per process at a time: every kit allocation (the library's own included) goes through its
// allocator while it lives.
class Foundation
{
public:
    // Null (reported through errorCallback) for another version or while one exists.
    static Foundation* create(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errorCallback);
    static Foundation* get();
    // Everything made through the foundation must be released first.
    void release();

    // Codes outside the mask are not reported.
    void setErrorLevel(int32_t mask) { m_ErrorLevel = mask; }
    int32_t getErrorLevel() const { return m_ErrorLevel; }
    void error(ErrorCode code, const char* file, int line, const char* format, ...) __attribute__((format(printf, 5, 6)));

    AllocatorCallback& getAllocator() { return m_Allocator; }
    ErrorCallback& getErrorCallback() { return m_ErrorCallback; }

private:
    Foundation(AllocatorCallback& allocator, ErrorCallback& errorCallback) : m_Allocator(allocator), m_ErrorCallback(errorCallback) {}
    AllocatorCallback& m_Allocator;
    ErrorCallback& m_ErrorCallback;
    int32_t m_ErrorLevel = kErrorMaskAll;
};

class Material
{
public:
    void release();
    void setStaticFriction(float value);
    void setDynamicFriction(float value);
    void setRestitution(float value);
    void setFrictionCombineMode(CombineMode mode);
    void setRestitutionCombineMode(CombineMode mode);
    float getStaticFriction() const { return m_StaticFriction; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getRestitution() const { return m_Restitution; }
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    Physics& getPhysics() const { return m_Physics; }

    // Shapes hold references; the material goes when the last one and the creator's are gone.
    void acquireReference() { ++m_References; }
    void releaseReference();

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class Physics;
    Material(Physics& physics, float staticFriction, float dynamicFriction, float restitution);
    Physics& m_Physics;
    float m_StaticFriction;
    float m_DynamicFriction;
    float m_Restitution;
    CombineMode m_FrictionCombine = kCombineAverage;
    CombineMode m_RestitutionCombine = kCombineAverage;
    int32_t m_References = 1;
    bool m_Released = false;
    Material* m_Next = nullptr; // in the physics object's list, oldest first
};

class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() {}
    virtual void onConstraintBreak(ConstraintInfo* constraints, uint32_t count) = 0;
    virtual void onWake(RigidActor** actors, uint32_t count) = 0;
    virtual void onSleep(RigidActor** actors, uint32_t count) = 0;
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void onTrigger(TriggerPair* pairs, uint32_t count) = 0;
};

struct SceneDesc
{
    explicit SceneDesc(const TolerancesScale& scale) : bounceThresholdVelocity(0.2f * scale.speed) {}
    Vec3 gravity;
    SimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    CpuDispatcher* cpuDispatcher = nullptr;
    SimulationEventCallback* simulationEventCallback = nullptr;
    uint32_t flags = 0;             // SceneFlags
    float bounceThresholdVelocity;  // restitution acts only above this relative speed
    int32_t broadPhaseType = 0;     // 0 sweep and prune, 1 multi-box with regions
    // A filter function, a dispatcher, finite gravity and a positive bounce threshold.
    bool isValid() const;
};

class Shape
{
public:
    GeometryType getGeometryType() const { return m_Geometry.type; }
    const Geometry& getGeometry() const { return m_Geometry; }
    // Refused (reported) unless valid and of the shape's own type.
    void setGeometry(const Geometry& geometry);
    const Pose& getLocalPose() const { return m_LocalPose; }
    void setLocalPose(const Pose& pose);
    // Setting either filter datas or the flags makes the kit decide the shape's pairs again.
    const FilterData& getSimulationFilterData() const { return m_SimulationFilter; }
    void setSimulationFilterData(const FilterData& data);
    const FilterData& getQueryFilterData() const { return m_QueryFilter; }
    void setQueryFilterData(const FilterData& data) { m_QueryFilter = data; }
    uint8_t getFlags() const { return m_Flags; }
    // Simulation and trigger together are refused.
    void setFlags(uint8_t flags);
    float getContactOffset() const { return m_ContactOffset; }
    // Must be finite, positive and above the rest offset.
    void setContactOffset(float offset);
    float getRestOffset() const { return m_RestOffset; }
    void setRestOffset(float offset);
    // One material (the kit keeps the first of the list).
    void setMaterials(Material* const* materials, uint16_t count);
    Material* getMaterial() const { return m_Material; }
    RigidActor* getActor() const { return m_Actor; }
    // Changes each time the shape's pairs must be decided again.
    uint32_t getFilterGeneration() const { return m_FilterGeneration; }
    uint64_t getSerial() const { return m_Serial; }

    void* userData = nullptr;

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class RigidActor;
    friend class RigidDynamic;
    friend class SceneImpl;
    friend class Scene;
    Shape(RigidActor& actor, const Geometry& geometry, Material& material, uint8_t flags, uint64_t serial);
    ~Shape();
    void Refilter();
    void RebuildLibraryShape();

    RigidActor* m_Actor;
    Geometry m_Geometry;
    Pose m_LocalPose;
    FilterData m_SimulationFilter;
    FilterData m_QueryFilter;
    Material* m_Material;
    float m_ContactOffset = 0.02f;
    float m_RestOffset = 0.0f;
    uint8_t m_Flags;
    uint32_t m_FilterGeneration = 0;
    uint64_t m_Serial;
    void* m_LibraryShape = nullptr; // the library's child shape
};

enum ActorType : int32_t
{
    kActorRigidStatic = 0,
    kActorRigidDynamic = 1,
};

enum ActorTypeFlags : uint32_t
{
    kActorTypeRigidStatic = 1,
    kActorTypeRigidDynamic = 2,
};

class RigidActor
{
public:
    ActorType getType() const { return m_Type; }
    // Removes the actor from its scene (waking what touched it) and frees it with its shapes.
    void release();
    Scene* getScene() const { return m_Scene; }
    Pose getGlobalPose() const;
    // Refused (reported) unless finite with a unit rotation.
    void setGlobalPose(const Pose& pose, bool autowake = true);
    // A new shape with the first material (the physics object's first one when null); null,
    // reported, for invalid geometry or flags.
    Shape* createShape(const Geometry& geometry, Material* const* materials, uint16_t materialCount, uint8_t flags);
    uint32_t getNbShapes() const { return m_ShapeCount; }
    uint32_t getShapes(Shape** out, uint32_t capacity, uint32_t start = 0) const;
    // Removes and frees one of this actor's shapes.
    void detachShape(Shape& shape, bool wakeOnLostTouch = true);
    // The actor's one shape while the library object carries it without a compound (one shape at
    // the identity local pose), else null. The step filters such pairs without child callbacks.
    const Shape* getDirectShape() const { return m_DirectShape; }
    Physics& getPhysics() const { return m_Physics; }

    void* userData = nullptr;

protected:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class Physics;
    friend class Shape;
    friend class Scene;
    friend class SceneImpl;
    // A static actor's collision object is made in the storage it passes.
    RigidActor(Physics& physics, ActorType type, const Pose& pose, void* staticObjectStorage = nullptr);
    virtual ~RigidActor();
    // Puts the library object into or out of the world as the scene and shapes say.
    void UpdateWorldMembership();
    void RemoveFromWorld();
    void AddToWorld();
    void WakeTouching();
    void RecomputeContactThreshold();
    // The library object carries the one shape's own library shape while the actor has exactly
    // one shape at the identity local pose, else the compound.
    void SelectLibraryShape();
    // Frees the shapes (their scene forgets them); the destructors' first step.
    void ReleaseShapes();
    // Static actors' world boxes are not recomputed by the step: every change of their pose or
    // shapes marks them, and the scene recomputes the marked ones before the next step (or when
    // asked, flushQueryUpdates).
    void RefreshStaticBounds();

    Physics& m_Physics;
    ActorType m_Type;
    Scene* m_Scene = nullptr;
    Shape** m_Shapes = nullptr;
    uint32_t m_ShapeCount = 0;
    uint32_t m_ShapeCapacity = 0;
    void* m_Compound = nullptr;       // the library's compound shape
    Shape* m_DirectShape = nullptr;   // the one shape the library object carries without the compound
    bool m_BoundsDirty = false;       // a static actor waiting for its world box
    void* m_LibraryObject = nullptr;  // the library's collision object or rigid body
    bool m_InWorld = false;
    uint32_t m_TriggerShapesInWorld = 0; // what this actor adds to its scene's trigger count
};

class RigidStatic final : public RigidActor
{
public:
    // setGlobalPose for each actor with its pose, in order, except that the actors whose world
    // boxes must now be recomputed are written to `pendingBounds` (room for `count`; the number
    // written is returned) instead of to their scene, which the caller then tells with
    // Scene::addPendingBounds on the scene's own thread. A sync of many moved statics so writes
    // distinct actors of one scene from several threads at once, while nothing else uses the
    // scene.
    static uint32_t setGlobalPoses(RigidStatic* const* actors, const Pose* poses, uint32_t count, RigidStatic** pendingBounds);

    // Room for the library's collision object, which a static actor holds in its own block: a
    // sync that moves many statics reaches the object's transforms at a fixed offset from the
    // actor instead of through one more pointer (checked against the library's size where the
    // object is made).
    static constexpr size_t kLibraryObjectStorage = 384;
    void* LibraryObjectStorage() { return m_LibraryObjectStorage; }

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class Physics;
    RigidStatic(Physics& physics, const Pose& pose);
    ~RigidStatic() override;
    alignas(16) unsigned char m_LibraryObjectStorage[kLibraryObjectStorage];
};

// How a force vector acts on a dynamic actor: a force or an acceleration over the next step, an
// impulse or a velocity change at once (acceleration and velocity change ignore the mass).
enum ForceMode : int32_t
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 3,
};

// A dynamic actor: one rigid body of the library (a kinematic one while kinematic).
// - Damping c (linear and angular) scales the velocity by 1 / (1 + c·dt) each step; the library's
//   own damping factor is derived from it for the step length.
// - Velocities are integrated semi-implicitly: v += (g + F/m)·dt, then x += v·dt.
// - The angular speed is capped at the maximum angular velocity before each step.
// - The centre-of-mass local pose and the maximum depenetration velocity are validated, kept and
//   reported; the library body turns about the actor's origin and separates overlaps at its own
//   speed, so neither changes the motion.
// - Continuous collision: the library's motion threshold and swept sphere, sized from the
//   actor's shapes, while the flag is set.
class RigidDynamic final : public RigidActor
{
public:
    float getLinearDamping() const { return m_LinearDamping; }
    float getAngularDamping() const { return m_AngularDamping; }
    // Refused (reported) unless finite and not negative.
    void setLinearDamping(float damping);
    void setAngularDamping(float damping);
    bool isGravityDisabled() const { return m_GravityDisabled; }
    void setGravityDisabled(bool disabled);
    bool isContinuousCollision() const { return m_Continuous; }
    void setContinuousCollision(bool enabled);
    const Pose& getCMassLocalPose() const { return m_CMassLocalPose; }
    // Refused (reported) unless finite with a unit rotation.
    void setCMassLocalPose(const Pose& pose);
    float getMaxAngularVelocity() const { return m_MaxAngularVelocity; }
    void setMaxAngularVelocity(float velocity);
    float getMaxDepenetrationVelocity() const { return m_MaxDepenetrationVelocity; }
    void setMaxDepenetrationVelocity(float velocity);
    // Nothing for a kinematic actor, one outside a scene or a vector that is not finite (reported).
    void addForce(const Vec3& force, ForceMode mode = kForceModeForce, bool autowake = true);
    // Force and impulse only (the others are refused, reported); the point is in world space and
    // the vector also turns the body about its centre.
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = kForceModeForce, bool autowake = true);
    // Mass and mass-space inertia from the shapes at uniform density (triggers are skipped, and
    // shapes that do not simulate unless asked); the centre of mass is the shapes' centroid, or
    // massLocalPosition when given. False, with mass and inertia set to (1, 1, 1), when no shape
    // counts.
    bool setMassAndUpdateInertia(float mass, const Vec3* massLocalPosition = nullptr, bool includeNonSimulationShapes = false);

    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    Vec3 getLinearVelocity() const;
    Vec3 getAngularVelocity() const;
    void setLinearVelocity(const Vec3& velocity, bool autowake = true);
    void setAngularVelocity(const Vec3& velocity, bool autowake = true);
    float getMass() const { return m_Mass; }
    void setMass(float mass);
    Vec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    void setMassSpaceInertiaTensor(const Vec3& inertia);
    bool isKinematic() const { return m_Kinematic; }
    // Asks the processor to fetch what isSleeping and getGlobalPose read, for a caller that is
    // about to walk many bodies (nothing else changes).
    void prefetchPose() const;
    void setKinematic(bool kinematic);
    // The pose a kinematic body moves to in the next step; refused for a non-kinematic body.
    void setKinematicTarget(const Pose& target);
    bool getKinematicTarget(Pose& target) const;
    float getSleepThreshold() const { return m_SleepThreshold; }
    void setSleepThreshold(float threshold);
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1);
    uint32_t getPositionIterations() const { return m_PositionIterations; }

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class Physics;
    friend class SceneImpl;
    RigidDynamic(Physics& physics, const Pose& pose);
    void ApplyMassProperties();
    // Brings the library's damping and the angular-speed cap up to date for a step of dt.
    void PrepareStep(float dt);
    float m_Mass = 1.0f;
    Vec3 m_Inertia = Vec3(1.0f, 1.0f, 1.0f);
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    float m_DampingStep = 0.0f; // the step length the library's damping was derived for
    float m_MaxAngularVelocity = 7.0f;
    float m_MaxDepenetrationVelocity = 1e32f;
    Pose m_CMassLocalPose;
    bool m_GravityDisabled = false;
    bool m_Continuous = false;
    float m_SleepThreshold = 0.005f;
    uint32_t m_PositionIterations = 4;
    uint32_t m_VelocityIterations = 1;
    bool m_Kinematic = false;
    bool m_HasTarget = false;
    Pose m_Target;
};

class Scene
{
public:
    void release();
    // Refused (reported) for an actor in another scene or already in this one.
    void addActor(RigidActor& actor);
    void removeActor(RigidActor& actor, bool wakeOnLostTouch = true);
    uint32_t getNbActors(uint32_t typeFlags) const;
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setBounceThresholdVelocity(float velocity);
    float getBounceThresholdVelocity() const;
    void setSimulationEventCallback(SimulationEventCallback* callback) { m_EventCallback = callback; }
    SimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }
    uint32_t getFlags() const { return m_Flags; }
    SimulationFilterShader getFilterShader() const { return m_FilterShader; }
    TaskManager* getTaskManager() { return &m_TaskManager; }

    // Starts one step of elapsedTime seconds (no sub-steps) on the dispatcher. A light completion
    // task gains a reference here and loses it when the step has ended; the caller then drops
    // its own to let it run. False (reported) for a step that is not finite and positive, or
    // while a step is pending.
    bool simulate(float elapsedTime, BaseTask* completionTask = nullptr, void* scratchMemory = nullptr, uint32_t scratchSize = 0,
        bool controlSimulation = true);
    // Whether the pending step has ended (waiting for it when block).
    bool checkResults(bool block = false);
    // Ends the pending step: waits for it when block, then hands over its results. False when
    // there is no step or it has not ended.
    bool fetchResults(bool block = false, uint32_t* errorState = nullptr);
    bool isSimulating() const { return m_Simulating; }
    uint32_t getStepCount() const { return m_StepCount; }

    void getSimulationStatistics(SimulationStatistics& out) const;
    // True when the statistics would count at least one static or one dynamic (not kinematic)
    // body: the answer of the first such actor, without counting the rest.
    bool hasStaticOrDynamicBodies() const;
    // Brings the world boxes of moved static actors up to date (each step does it first); a
    // query of the library's broad phase calls it before it reads.
    void flushQueryUpdates();
    // Records the static actors of this scene that RigidStatic::setGlobalPoses handed back for
    // their world boxes.
    void addPendingBounds(RigidStatic* const* actors, uint32_t count);
    // The regions of the multi-box broad phase; refused for an empty or non-finite box.
    uint32_t addBroadPhaseRegion(const Bounds3& bounds);
    uint32_t getNbBroadPhaseRegions() const { return m_RegionCount; }
    // The pair flags the filter function gave a live pair of the two shapes; false when the kit
    // decided no such pair (never met, or met and suppressed).
    bool getPairFlags(const Shape& a, const Shape& b, uint16_t& pairFlags) const;
    // Queries (PhysicsKitSceneQuery.h). Each first brings moved actors' world boxes up to date.
    // Without a filter callback every shape that answers queries gives a block. Non-finite input,
    // a non-unit direction, a negative distance or an invalid geometry finds nothing. True when
    // there is a block or a touch.
    bool raycast(const Vec3& origin, const Vec3& unitDirection, float distance, HitCallback<RaycastHit>& hits, uint16_t hitFlags,
        const QueryFilterData& filterData, QueryFilterCallback* filter = nullptr);
    // The geometry (box, sphere or capsule) moved from pose along the direction.
    bool sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, HitCallback<SweepHit>& hits,
        uint16_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter = nullptr);
    // Every shape answering queries of the actors whose world boxes (as the broad phase last
    // knew them: nothing is brought up to date) overlap the box goes to the filter's pre-filter
    // (with the filter data's static and dynamic flags); nothing further is tested or recorded.
    // It writes and allocates nothing, so that several threads may call it at once while no one
    // changes the scene.
    void overlapBroadPhase(const Bounds3& box, const QueryFilterData& filterData, QueryFilterCallback& filter) const;
    // The shapes the geometry (box, sphere or capsule) at pose overlaps.
    bool overlap(const Geometry& geometry, const Pose& pose, HitCallback<OverlapHit>& hits, const QueryFilterData& filterData,
        QueryFilterCallback* filter = nullptr);
    // The library's world under this scene, for tests and benchmarks that compare with it.
    btDiscreteDynamicsWorld* getDynamicsWorld() const;
    Physics& getPhysics() const { return m_Physics; }

protected:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class Physics;
    Scene(Physics& physics, const SceneDesc& desc);
    ~Scene();

    Physics& m_Physics;
    SimulationFilterShader m_FilterShader;
    const void* m_FilterShaderData;
    uint32_t m_FilterShaderDataSize;
    SimulationEventCallback* m_EventCallback;
    TaskManager m_TaskManager;
    uint32_t m_Flags;
    uint32_t m_RegionCount = 0;
    uint32_t m_StepCount = 0;
    bool m_Simulating = false;
};

class Physics
{
public:
    // Null (reported) when one exists or the tolerances are not positive and finite.
    static Physics* create(Foundation& foundation, const TolerancesScale& scale);
    void release();
    const TolerancesScale& getTolerancesScale() const { return m_Scale; }
    Foundation& getFoundation() const { return m_Foundation; }

    // Null (reported) for negative or non-finite coefficients.
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    // The oldest live material: what a shape without a material gets.
    Material* getFirstMaterial() const;
    uint32_t getNbMaterials() const;
    // Null (reported) for a pose that is not finite with a unit rotation.
    RigidStatic* createRigidStatic(const Pose& pose);
    RigidDynamic* createRigidDynamic(const Pose& pose);
    // Null (reported) for an invalid description.
    Scene* createScene(const SceneDesc& desc);
    uint32_t getNbScenes() const { return m_SceneCount; }
    uint32_t getNbShapes() const { return m_ShapeCount; }

private:
    PHYSICS_KIT_ALLOCATED_BY_KIT
    friend class Material;
    friend class RigidActor;
    friend class Shape;
    friend class Scene;
    friend class SceneImpl;
    Physics(Foundation& foundation, const TolerancesScale& scale) : m_Foundation(foundation), m_Scale(scale) {}
    void UnlinkMaterial(Material& material);

    Foundation& m_Foundation;
    TolerancesScale m_Scale;
    Material* m_Materials = nullptr;
    uint32_t m_SceneCount = 0;
    uint32_t m_ShapeCount = 0;
    uint32_t m_ActorCount = 0;
    uint64_t m_NextShapeSerial = 1;
};
} // namespace PhysicsKit
