// The 3D physics module's interface object: made when the engine initialises its modules and
// published through SetIPhysics, destroyed (and unpublished) at engine shutdown. The core and the
// other modules reach 3D physics only through it; every operation forwards to the physics
// manager, a collider, the scene queries, a rigid body or the kit. Main thread only.
#pragma once

#include "Runtime/Interfaces/IPhysics.h"

class PhysicsModule final : public IPhysics
{
public:
    PhysicsModule() = default;
    ~PhysicsModule() = default;

    void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
        int32_t triggerInteraction, OverlapCollector& collector) override;
    bool GetColliderDescription(Object& object, ColliderDescription& out) override;
    void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out) override;
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) override;
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    bool IsRigidbodyKinematic(Rigidbody& body) override;
    void SetCapsuleHeight(CapsuleCollider& capsule, float height) override;
    ScriptingObjectPtr ConvertCollisionToManaged(const CollisionRecord* collision) override;
    int32_t GetMaterialInstanceID(Collider& collider) override;
    int32_t GetMeshInstanceID(MeshCollider& collider) override;
    void* CookMeshToKitMesh(Mesh& mesh, bool convex, int32_t options, const Matrix4x4f& matrix, uint32_t transformType, float skinWidth) override;
    void CookMeshToBytes(Mesh& mesh, bool convex, int32_t options, bool platformFlag, dynamic_array<uint8_t>& out) override;
    void NoOperation() override {}
    void ReleaseKitObject(void* kitObject) override;
    void* CreateHeightField(const HeightFieldDescription& description) override;
    void ReleaseTriangleMesh(void* kitMesh) override { ReleaseKitObject(kitMesh); }
    void ReleaseConvexMesh(void* kitMesh) override { ReleaseKitObject(kitMesh); }
    void* CreateMeshFromBakedBytes(bool convex, const void* bytes, size_t length) override;
    void FreeBakedBytes(void* bytes) override;
    // The manager's automatic sync, then the kit's broad phase brought up to date: the particle
    // queries that follow run on worker threads and must not write to the kit.
    void AutoSyncTransforms() override;
    bool GetAutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool sync) override;

    bool GetColliderBounds(Object& collider, Vector3f& center, Vector3f& extents) override;
    bool GetGameObjectRigidbodyVelocity(GameObject& gameObject, Vector3f& velocity) override;
};
