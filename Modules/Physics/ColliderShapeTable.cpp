/*
 * Stores collider entries in a dense array, with one map from collider to array index and another
 * from transform to the first entry of a chain linked through the entries' next indices. Removal
 * fills the hole with the last entry, so an index is good only until the next removal, and every
 * change must keep the array, both maps and the chains in step. The world pose of a shape offset
 * is also computed here, straight from the transform hierarchy.
 */
#include "Modules/Physics/ColliderShapeTable.h"

#include "Runtime/Transform/Transform.h"

namespace ColliderShapeTableDetail
{
bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool IsIdentity(const Quaternionf& q)
{
    // The comparison is exact: (0, 0, 0, -1) is the same rotation but fails it, which costs a
    // multiplication and still gives a correct pose.
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

bool IsIdentityOffset(const ColliderShapeOffset& offset)
{
    return IsZero(offset.center) && IsIdentity(offset.rotation);
}
} // namespace ColliderShapeTableDetail

void CalculateColliderWorldPose(const TransformHierarchy& h, uint32_t index, const ColliderShapeOffset& offset,
    Vector3f& position, Quaternionf& rotation)
{
    using namespace ColliderShapeTableDetail;
    CalculateGlobalPositionAndRotation(h, index, position, rotation);
    if (!IsZero(offset.center))
    {
        Vector3f p = offset.center;
        // Carries the centre up to the root, applying scale, rotation and translation at each
        // level, so non-uniform scale under a rotated parent is kept. Without rotation, centre (1,
        // 0, 0) under scale 2 and position (5, 0, 0) becomes (7, 0, 0); a parent with scale 3 at
        // the origin makes it (21, 0, 0).
        for (int32_t a = static_cast<int32_t>(index); a != -1; a = h.parentIndex[a])
        {
            const TransformTRS& trs = h.localTRS[a];
            p = trs.position + RotateVectorByQuat(trs.rotation, Vector3f(trs.scale.x * p.x, trs.scale.y * p.y, trs.scale.z * p.z));
        }
        position = p;
    }
    // The offset rotation is in the transform's own frame, so it multiplies on the right.
    if (!IsIdentity(offset.rotation))
        rotation = rotation * offset.rotation;
}

using ColliderShapeTableDetail::IsIdentityOffset;

ColliderShapeTable::ColliderShapeTable() : m_Entries(kMemPhysics), m_Heads(kMemPhysics), m_Indices(kMemPhysics)
{
}

int32_t ColliderShapeTable::Find(const Collider& collider) const
{
    const int32_t* index = m_Indices.Find(&collider);
    return index != nullptr ? *index : -1;
}

void ColliderShapeTable::Add(Collider& collider, const Transform& transform, PhysicsKit::RigidStatic* staticActor, const ColliderShapeOffset& offset)
{
    // Adding a collider again replaces its entry. This must precede reading the size below, since
    // a removal shrinks the array.
    Remove(collider);
    const int32_t index = static_cast<int32_t>(m_Entries.size());
    m_Entries.push_back(Entry{&transform, &collider, staticActor, offset, -1, IsIdentityOffset(offset)});
    m_Indices.Insert(&collider, index);
    Link(index);
}

// Puts the entry at the head of its transform's chain.
void ColliderShapeTable::Link(int32_t index)
{
    Entry& entry = m_Entries[static_cast<size_t>(index)];
    entry.next = -1;
    if (int32_t* head = m_Heads.Find(entry.transform))
    {
        entry.next = *head;
        *head = index;
    }
    else
        m_Heads.Insert(entry.transform, index);
}

void ColliderShapeTable::SetTransform(const Collider& collider, const Transform& transform)
{
    const int32_t index = Find(collider);
    if (index < 0 || m_Entries[static_cast<size_t>(index)].transform == &transform)
        return;
    // Unlink finds the chain through the entry's current transform, so it has to run before that
    // pointer changes.
    Unlink(index);
    m_Entries[static_cast<size_t>(index)].transform = &transform;
    Link(index);
}

void ColliderShapeTable::SetOffset(const Collider& collider, const ColliderShapeOffset& offset)
{
    const int32_t index = Find(collider);
    if (index >= 0)
    {
        m_Entries[static_cast<size_t>(index)].offset = offset;
        // The cached flag has to change together with the offset it describes.
        m_Entries[static_cast<size_t>(index)].identityOffset = IsIdentityOffset(offset);
    }
}

// Takes the entry out of its transform's chain (the entry itself stays where it is).
void ColliderShapeTable::Unlink(int32_t index)
{
    const Entry& entry = m_Entries[static_cast<size_t>(index)];
    int32_t* head = m_Heads.Find(entry.transform);
    if (head == nullptr)
        return;
    // When the last entry of a chain goes, the map key goes too, so no head stays behind for a
    // transform without colliders.
    if (*head == index)
    {
        if (entry.next >= 0)
            *head = entry.next;
        else
            m_Heads.Erase(entry.transform);
        return;
    }
    // Links run one way only, so the predecessor is found by walking from the head.
    for (int32_t i = *head; i >= 0; i = m_Entries[static_cast<size_t>(i)].next)
    {
        Entry& previous = m_Entries[static_cast<size_t>(i)];
        if (previous.next == index)
        {
            previous.next = entry.next;
            return;
        }
    }
}

void ColliderShapeTable::Remove(Collider& collider)
{
    const int32_t index = Find(collider);
    if (index < 0)
        return;
    // Unlinking first means no chain refers to this slot when the last entry moves into it, and
    // the copy taken below already has its final next index.
    Unlink(index);
    m_Indices.Erase(&collider);
    const int32_t last = static_cast<int32_t>(m_Entries.size()) - 1;
    // With five entries, removing index 1 copies entry 4 into slot 1; the head or next index that
    // held 4, and the collider's map value, become 1.
    if (index != last)
    {
        // The last entry fills the hole: whatever pointed at it points at its new place.
        const Entry moved = m_Entries[static_cast<size_t>(last)];
        int32_t* head = m_Heads.Find(moved.transform);
        if (head != nullptr && *head == last)
            *head = index;
        else if (head != nullptr)
        {
            for (int32_t i = *head; i >= 0; i = m_Entries[static_cast<size_t>(i)].next)
            {
                if (m_Entries[static_cast<size_t>(i)].next == last)
                {
                    m_Entries[static_cast<size_t>(i)].next = index;
                    break;
                }
            }
        }
        m_Entries[static_cast<size_t>(index)] = moved;
        if (int32_t* movedIndex = m_Indices.Find(moved.collider))
            *movedIndex = index;
    }
    m_Entries.pop_back();
}

bool ColliderShapeTable::CheckConsistency() const
{
    if (m_Indices.Size() != m_Entries.size())
        return false;
    size_t chained = 0;
    bool consistent = true;
    m_Heads.ForEach([&](const Transform* transform, int32_t head) {
        for (int32_t i = head; i >= 0 && consistent; i = m_Entries[static_cast<size_t>(i)].next)
        {
            // The running count also ends the walk when a chain loops back on itself.
            if (static_cast<size_t>(i) >= m_Entries.size() || m_Entries[static_cast<size_t>(i)].transform != transform || chained > m_Entries.size())
                consistent = false;
            ++chained;
        }
    });
    // Sizes were found equal above, so if each entry's collider maps back to its own index, the
    // map holds no stale keys.
    for (size_t i = 0; i < m_Entries.size() && consistent; ++i)
    {
        const int32_t* index = m_Indices.Find(m_Entries[i].collider);
        consistent = index != nullptr && *index == static_cast<int32_t>(i);
    }
    return consistent && chained == m_Entries.size();
}

ColliderShapeTable& GetColliderShapeTable()
{
    // Created on first use and never deleted, so it remains usable while static objects are
    // destroyed at exit.
    static ColliderShapeTable* table = new ColliderShapeTable;
    return *table;
}
