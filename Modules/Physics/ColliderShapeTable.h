// ColliderShapeTable: every collider that holds a kit shape, in one dense array found by its game
// object's transform, so that the transform sync goes from a moved transform straight to the
// shapes it moves (the transform's pointer is in the hierarchy's storage the change collection
// walks; nothing else of the transform or game object is read). A game object keeps its transform
// unless the transform is replaced, which the physics manager hears of and re-keys.
// A static collider's entry carries what its pose needs (the actor, the shape's centre and
// rotation in the transform's frame), so that the sync reads the world pose from the transform
// hierarchy's own storage and writes it to the actor without visiting the collider; a collider on
// a rigid body is only named, and the sync asks it to follow.
// Colliders add themselves when they gain a shape and leave when they lose it. Main thread only.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"

class Collider;
class Transform;

// The shape's frame in the transform's frame: a centre that goes through the whole transform
// (scale included) and a rotation after the transform's own.
struct ColliderShapeOffset
{
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
};

// World position and rotation of the shape's frame for the transform in slot `index`.
void CalculateColliderWorldPose(const TransformHierarchy& hierarchy, uint32_t index, const ColliderShapeOffset& offset,
    Vector3f& position, Quaternionf& rotation);

class ColliderShapeTable
{
public:
    // One cache line each.
    struct alignas(64) Entry
    {
        const Transform* transform;
        Collider* collider;
        PhysicsKit::RigidStatic* staticActor; // null for a shape on a rigid body's actor
        ColliderShapeOffset offset;
        int32_t next;        // the next entry of the same game object, -1 at the end
        bool identityOffset; // the shape's frame is the transform's (no centre, no turn)
    };

    ColliderShapeTable();

    // Adds the collider or, when it is in already, moves its entry to the transform and actor.
    void Add(Collider& collider, const Transform& transform, PhysicsKit::RigidStatic* staticActor, const ColliderShapeOffset& offset);
    // Moves the collider's entry (when it has one) to another transform of its game object.
    void SetTransform(const Collider& collider, const Transform& transform);
    void Remove(Collider& collider);
    void SetOffset(const Collider& collider, const ColliderShapeOffset& offset);
    bool Contains(const Collider& collider) const { return Find(collider) >= 0; }

    // The transform's first entry, -1 for none; Entry::next walks the rest.
    int32_t First(const Transform* transform) const
    {
        const int32_t* head = m_Heads.Find(transform);
        return head != nullptr ? *head : -1;
    }
    void PrefetchFirst(const Transform* transform) const { m_Heads.PrefetchBucket(transform); }
    const Entry& At(int32_t index) const { return m_Entries[static_cast<size_t>(index)]; }
    size_t Size() const { return m_Entries.size(); }
    // Every entry in the chain of its transform and every chain's entries of one transform.
    bool CheckConsistency() const;

private:
    int32_t Find(const Collider& collider) const;
    void Unlink(int32_t index);
    void Link(int32_t index);

    dynamic_array<Entry> m_Entries;
    HashMap<const Transform*, int32_t, PointerKeyHasher> m_Heads;
    HashMap<const Collider*, int32_t, PointerKeyHasher> m_Indices;
};

// The process's table (colliders of every scene share the one kit scene).
ColliderShapeTable& GetColliderShapeTable();
