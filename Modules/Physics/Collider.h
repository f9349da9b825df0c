// Collider: the abstract component that gives a game object a shape in the kit scene. It owns at
// most one kit shape, on the kit actor of the nearest rigid body of an active game object (its own
// game object, then its ancestors) or on a static actor it makes for itself. The base keeps the
// material, trigger and enabled state, builds and destroys the shape, writes the filter data the
// filter function reads, follows transform changes and answers bounds and raycasts; the geometry
// classes (box, capsule, sphere here; the mesh collider of a later stage) supply the geometry
// through Create, ScaleChanged, TransformChanged, GetShapeOffset and UpdateStaticActorPose. A collider with a shape is in the collider shape
// table, which the transform sync walks.
// Main thread only; the filter function reads the filter data and the ignore lists from the
// kit's step thread, and both change only between steps.
//
// For the later stages: the contact stage reads FromFilterData, IsIgnoring and the requested
// contact flags of word 0; the rigid body calls SetDetectCollisions, SetCollisionDetectionMode
// and RecreateIfRigidbodyChanged and answers FindAttachedRigidbody through IPhysicsBody; the mesh
// collider overrides Create, ScaleChanged, TransformChanged and GetDescribedMeshName.
#pragma once

#include <cstdint>

#include "Modules/Physics/ColliderShapeTable.h"
#include "Modules/Physics/PhysicsBody.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include "Modules/Physics/PhysicMaterial.h"

class Transform;

// Sent to a game object's colliders to build their shapes again ("ForceRecreateCollider").
extern MessageIdentifier kForceRecreateCollider;

// Word 0 bits 8-31 of the filter data: the contact reports the game objects' scripts ask for.
constexpr uint32_t kColliderReportStayFlags = 0x21C00;  // touch found, persists, lost; points
constexpr uint32_t kColliderReportEnterExitFlags = 0x21400; // touch found, lost; points
// Word 2 bits of the simulation filter data.
enum ColliderFilterWord2 : uint32_t
{
    kColliderFilterStaticActor = 1,
    kColliderFilterDynamicActor = 2,
    kColliderFilterContinuous = 4,
    kColliderFilterContinuousDynamic = 12,
    kColliderFilterContinuousMask = 12,
    kColliderFilterNoCollisions = 16,
    kColliderFilterMeshGeometry = 32,
};
// Flags every shape is created with: simulation, scene query, visualisation.
constexpr uint8_t kColliderCreationShapeFlags = 11;
// The most shapes the kit may hold before new colliders are refused.
constexpr uint32_t kColliderShapeLimit = 262143;
// Lowers (or restores) the limit for tests; returns the previous one.
uint32_t SetColliderShapeLimit(uint32_t limit);

class Collider : public Component
{
public:
    explicit Collider(MemLabelId label);
    ~Collider() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    static void InitializeClass();
    static void CleanupClass();
    ONDREL_DECLARE_OBJECT_SERIALIZE(Collider)

    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int deactivationMode) override;
    bool SupportsEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // The rigid body that owns the shape's actor, or null (also without a shape).
    virtual IPhysicsBody* GetAttachedRigidbody() const;
    // World box of the shape (after a transform sync), or a zero box at the transform without one.
    virtual AABB GetBounds();
    // Destroys an existing shape and builds a new one (skipping the given body in the search).
    virtual void Create(const IPhysicsBody* skip) = 0;
    virtual void Cleanup();
    // Only with a shape: Cleanup, then Create.
    virtual void Recreate();
    // Without a shape, on an active game object, enabled: Create.
    virtual void CreateIfNeeded();
    virtual void RecreateIfRigidbodyChanged();
    virtual void ScaleChanged() {}
    virtual void TransformChanged(bool force) {}
    // Rotation and position of the shape's frame in the world: the shape offset placed in the
    // transform (GetWorldMatrix is its matrix). The transform sync computes the same from the
    // offset it keeps in the collider shape table.
    void GetWorldMatrix(Transform& transform, Matrix4x4f& out) const;
    void GetWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const;
    // The shape's frame in the transform's frame; a collider whose offset changes calls
    // TransformChanged(true), which hands the new one to the table.
    virtual ColliderShapeOffset GetShapeOffset() const { return ColliderShapeOffset(); }
    virtual void UpdateStaticActorPose();
    // The name of the mesh the collider's warnings describe, or null (mesh colliders).
    virtual const char* GetDescribedMeshName() const { return nullptr; }

    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    // Symmetric: both colliders' lists change, and a destroyed collider leaves every list.
    void IgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoring(const Collider& other) const;
    const dynamic_array<Collider*>& GetIgnoredColliders() const { return m_IgnoredColliders; }
    // A hit with distance > 0 within maxDistance; the hit's collider is this one.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, PhysicsKit::RaycastHit& hit, float maxDistance);
    void SetLayerFilter();
    void SetDetectCollisions(bool detect);
    void SetCollisionDetectionMode(int mode);
    void UpdateAttachedBodyMass();

    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    // Asks for the memory GetShape reads, for walks over many colliders that fetch ahead.
    void PrefetchShape() const { __builtin_prefetch(&m_Shape); }
    float GetContactOffset() const { return m_ContactOffset; }
    bool IsRegisteredForTransformInterest() const { return m_Registered; }

    // The collider whose address words 1 and 3 of filter data name (null for none).
    static Collider* FromFilterData(const PhysicsKit::FilterData& data)
    {
        const uint64_t address = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
        return reinterpret_cast<Collider*>(static_cast<uintptr_t>(address));
    }
    // The requested contact-report flags (word 0 bits 8-31) for a supported-message mask.
    static uint32_t RequestedReportFlags(uint32_t supportedMessages);

protected:
    // Finds the body, makes the actor (or the static one) and the shape; errors leave no shape.
    void CreateShapeAndActor(const PhysicsKit::Geometry& geometry, const IPhysicsBody* skip);
    void CreateShape(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor, int detectionMode, bool noCollide);
    // The shape's pose in its body's frame; false (reported) when not finite.
    bool ComputeRelativePose(const IPhysicsBody& body, PhysicsKit::Pose& pose);
    // Shared by the geometry classes' TransformChanged.
    void ApplyTransformChange(bool force);
    // The kit material for the stored reference (the kit's first material without one).
    PhysicsKit::Material* ResolveKitMaterial() const;
    // The static actor's pose from GetWorldPose, waking touching bodies.
    void SetStaticActorPoseFromWorldMatrix();
    // Flags for the current trigger state, geometry and actor (step 2 of shape creation).
    uint8_t ComputeShapeFlags(uint8_t current, PhysicsKit::GeometryType geometry) const;
    // The transform; null without a game object or transform.
    Transform* GetTransformPtr() const;

    PPtr<PhysicMaterial> m_Material;
    PhysicsKit::Shape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    dynamic_array<Collider*> m_IgnoredColliders;
    float m_ContactOffset = 0.0f;
    bool m_Registered = false;

private:
    void RegisterTransformInterest(bool on);
    void InsertIgnored(Collider& other);
    void EraseIgnored(const Collider& other);
    uint32_t FilterWord0(uint32_t supportedMessages) const;
};

// The body the collider's shape belongs on: the game object's own rigid body when its game
// object is active and it is not the skipped one, else the same test on each ancestor, nearest
// first; null for none.
IPhysicsBody* FindAttachedRigidbody(const Collider& collider, const IPhysicsBody* skip);

// Supported-mask bit of a message (0 for a message outside the mask range).
uint32_t SupportedMessageBit(const MessageIdentifier& message);

// Kit pose and engine rotation and position.
PhysicsKit::Pose ToKitPose(const Vector3f& position, const Quaternionf& rotation);
inline PhysicsKit::Vec3 ToKitVec(const Vector3f& v)
{
    return PhysicsKit::Vec3(v.x, v.y, v.z);
}
inline Vector3f FromKitVec(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
