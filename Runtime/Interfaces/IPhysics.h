// The 3D physics module's interface object, published through SetIPhysics: how code outside 3D
// physics reaches it without linking to it. The operations come in the module's slot order (there
// is no destructor slot: the module deletes its object by its own type); two operations for the
// player's and the audio sources' callers follow them. Each does nothing (null, false, zero) until
// the module overrides it, so that test doubles override only what they stand in for. Kit
// objects (meshes, height fields) cross it as opaque pointers. Reached through
// ModuleInterfaces.h; main thread.
#pragma once

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

class CapsuleCollider;
class Collider;
class GameObject;
class Mesh;
class MeshCollider;
class Object;
class OverlapCollector;
class Rigidbody;
struct CollisionRecord;

// What GetColliderDescription fills, fields in this order.
struct ColliderDescription
{
    enum Kind : int32_t
    {
        kMesh = 0,
        kBox = 1,
        kSphere = 2,
        kCapsule = 3,
    };
    Collider* collider = nullptr;
    int32_t kind = kBox;
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);   // world space
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f size = Vector3f(0.0f, 0.0f, 0.0f);
    Mesh* mesh = nullptr; // kind 0 only
};

// A rigid body's state as state synchronisation writes and applies it.
struct RigidbodyState
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
};

// A height field's description for CreateHeightField: rows × columns 16-bit samples, row after row.
struct HeightFieldDescription
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    const int16_t* samples = nullptr;
};

class IPhysics
{
public:
    // The colliders the box (centre, half extents, rotation) overlaps, handed to the collector.
    virtual void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
        int32_t triggerInteraction, OverlapCollector& collector) {}
    // False unless the object is a box, sphere, capsule or mesh collider (the mesh collider with a mesh).
    virtual bool GetColliderDescription(Object& object, ColliderDescription& out) { return false; }
    // Appends the colliders of the game object and its children; without includeDisabled every
    // entry (earlier ones too) whose collider is disabled is removed by moving the last one into its place.
    virtual void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled, dynamic_array<Collider*>& out) {}
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) {}
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) {}
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetGravity() { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual bool IsRigidbodyKinematic(Rigidbody& body) { return false; }
    virtual void SetCapsuleHeight(CapsuleCollider& capsule, float height) {}
    // The managed Collision argument of a collision message (null while there is none).
    virtual ScriptingObjectPtr ConvertCollisionToManaged(const CollisionRecord* collision) { return nullptr; }
    virtual int32_t GetMaterialInstanceID(Collider& collider) { return 0; }
    virtual int32_t GetMeshInstanceID(MeshCollider& collider) { return 0; }
    // A kit mesh cooked from the mesh (the transform's scale in `matrix` baked in when
    // transformType is not 0); null when refused.
    virtual void* CookMeshToKitMesh(Mesh& mesh, bool convex, int32_t options, const Matrix4x4f& matrix, uint32_t transformType, float skinWidth) { return nullptr; }
    // The mesh's baked collision bytes (cleared when refused); the platform flag cooks for target 2.
    virtual void CookMeshToBytes(Mesh& mesh, bool convex, int32_t options, bool platformFlag, dynamic_array<uint8_t>& out) {}
    virtual void NoOperation() {}
    virtual void ReleaseKitObject(void* kitObject) {}
    virtual void* CreateHeightField(const HeightFieldDescription& description) { return nullptr; }
    virtual void ReleaseTriangleMesh(void* kitMesh) {}
    virtual void ReleaseConvexMesh(void* kitMesh) {}
    // A kit mesh from baked bytes (null, with a logged error, for a null, short or refused buffer).
    virtual void* CreateMeshFromBakedBytes(bool convex, const void* bytes, size_t length) { return nullptr; }
    virtual void FreeBakedBytes(void* bytes) {}
    virtual void AutoSyncTransforms() {}
    virtual bool GetAutoSyncTransforms() { return false; }
    virtual void SetAutoSyncTransforms(bool sync) {}

    // For the player's and the sources' callers:
    // The world box of a 3D collider's shape as centre and half size (a zero box at its
    // transform while it has no shape); false for an object that is not a 3D collider.
    virtual bool GetColliderBounds(Object& collider, Vector3f& center, Vector3f& extents) { return false; }
    // Whether the game object has a rigid body, with the body's velocity; false without one.
    // Audio sources and listeners that move with a body follow the fixed step and its velocity.
    virtual bool GetGameObjectRigidbodyVelocity(GameObject& gameObject, Vector3f& velocity) { return false; }

protected:
    IPhysics() = default;
    ~IPhysics() = default;
    IPhysics(const IPhysics&) = delete;
    IPhysics& operator=(const IPhysics&) = delete;
};
