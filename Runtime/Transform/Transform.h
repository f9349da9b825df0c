// Transform: the component that places a game object in space and in the object tree. It keeps
// the tree links and a slot in its root's TransformHierarchy, where its local values live; world
// values are computed by walking the parent slots. Main thread only.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/String.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

class Transform;
class Scene;
struct MessageData;

// Sent to scripts and components when a transform's place in the tree changes (no parameter).
extern MessageIdentifier kBeforeTransformParentChanged;
extern MessageIdentifier kTransformParentChanged;
extern MessageIdentifier kTransformChildrenChanged;

// The hierarchy-storage steps of replacing and merging transforms. The default does nothing
// (a transform without storage keeps its values in its own fields).
class ITransformHierarchySteps
{
public:
    virtual ~ITransformHierarchySteps() {}
    // Gives the transform hierarchy storage when it has none.
    virtual void EnsureHierarchy(Transform& transform) = 0;
    // `replacement` takes over `old`'s storage slot and copies its local values; a rect transform
    // also sets its anchored position from the inherited local position.
    virtual void TakeOverSlot(Transform& old, Transform& replacement) = 0;
    // After a replacement: refreshes the change-dispatch interest and sends the replaced notice.
    virtual void DidReplaceTransform(Transform& replacement) = 0;
    // Drops the storage, keeping local values in the transform's own fields.
    virtual void ReleaseHierarchy(Transform& transform) = 0;
    // Rebuilds storage for the hierarchy under `root`.
    virtual void RebuildHierarchy(Transform& root) = 0;
    // Copies `from`'s local position, rotation and scale to `to` without change notices.
    virtual void CopyLocalState(const Transform& from, Transform& to) = 0;
};
ITransformHierarchySteps& GetTransformHierarchySteps();
// Null restores the default; returns the previous steps.
ITransformHierarchySteps* SetTransformHierarchySteps(ITransformHierarchySteps* steps);

class Transform : public Component
{
public:
    explicit Transform(MemLabelId label);
    ~Transform() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Does nothing here; the rect transform lays itself out again.
    virtual void ResetLayout();

    // Storage slot; hierarchy null and index -1 until a hierarchy is built.
    const TransformAccess& GetTransformAccess() const { return m_TransformData; }
    void SetTransformAccessInternal(const TransformAccess& access) { m_TransformData = access; }
    // Builds the tree's hierarchy when this transform has none.
    void EnsureHierarchy();
    void CopyHierarchyToSerializedFields();
    void QueueChanges();

    // The serialized copies (authoritative only without a hierarchy).
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }
    void SetSerializedLocalValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    // Local values.
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    // Inline: the hottest setter (see the definition below this class).
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // Without queuing; extraSystems join the marked systems. Callers queue once afterwards.
    void SetLocalPositionInternal(const Vector3f& position, uint64_t extraSystems);
    void SetLocalRotationInternal(const Quaternionf& rotation, uint64_t extraSystems);
    void SetLocalScaleInternal(const Vector3f& scale, uint64_t extraSystems);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // World values, computed on every call.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Matrix3x3f GetWorldScaleMatrix();
    Vector3f GetLossyScale();
    Matrix4x4f GetLocalToWorldMatrix();
    void GetLocalToWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionInternal(const Vector3f& position);
    void SetRotationInternal(const Quaternionf& rotation);
    // Rotates the world rotation by angle radians about the world axis; the position stays.
    void RotateAround(const Vector3f& axis, float angle);
    uint32_t GetWorldTransformType();

    // The change-dispatch system whose bits say "changed since last cleared" (-1 before start-up).
    static int GetHasChangedSystem();
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Transform)

    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const { return m_Children[index]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = parent; }
    Transform& GetRoot();
    // Levels a walk towards the root goes at most. Loading refuses parent cycles, so a walk only
    // gets this far over links changed behind the transform's back: it then reports one line
    // (ReportHierarchyTooDeep) and stops where it is.
    static constexpr int kMaxHierarchyDepth = 1 << 20;
    static void ReportHierarchyTooDeep(const Transform& start);
    // The children rules of CheckConsistency: a null child, a child whose father is another
    // transform and a second link to the same child are removed, each with its error.
    void RemoveInconsistentChildren();
    // Links child under this transform (at the end) after unlinking it from its old parent.
    void AttachChildInternal(Transform& child);
    void DetachFromParentInternal();

    // Tree operations.
    enum SetParentOption
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
    };
    // Moves this transform under newParent (null: a root), last among its children. False when
    // the move is refused (a game object being destroyed or (de)activating, or a cycle).
    bool SetParent(Transform* newParent, int flags = kWorldPositionStays);
    // Clamps the index to the siblings; negative indices mean the last place. Nothing happens only
    // when the index (unclamped) is this transform's own place.
    void SetSiblingIndex(int index, bool notify = true);
    int GetSiblingIndex() const;
    void SetAsFirstSibling() { SetSiblingIndex(0, true); }
    void SetAsLastSibling() { SetSiblingIndex(0x7FFFFFFF, true); }
    // Unlinks the subtree from its father before its objects are destroyed.
    void RemoveFromParentForDestroy();
    // True for this transform itself and its ancestors; false for null.
    bool IsChildOf(const Transform* ancestor) const;
    int GetDepth() const;
    uint32_t CountTransformsInTree() const;
    // The scene whose root list holds this transform or its root; null outside scenes.
    Scene* GetScene() const;
    // Path of game-object names below this transform ("a/b", ".." for the father, a leading "/"
    // searches from the roots); null when nothing matches or the nesting is too deep.
    Transform* FindRelative(const char* path, bool activeOnly);
    // Searches from every tagged or active game object; a leading "/" asks for a root.
    static Transform* FindByPath(const char* path);
    // Names from below stop (or from the root when stop is not an ancestor) down to this one.
    core::string GetPathTo(const Transform* stop) const;
    // Sends to this game object and then to every descendant's, in child order.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    // Calls of FindRelative that may be active at once.
    static constexpr int kMaxFindRecursion = 2000;
    // Calls and candidates one search may visit: ".." and empty components let a path revisit
    // the same transforms, so without a bound its cost can double with every component.
    static constexpr uint32_t kMaxFindSteps = 1u << 22;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

protected:
    // At load, before the hierarchy is built: when the parents above this transform run in a
    // circle, reports the transforms of the circle in one error and loads each without a parent.
    void RefuseParentCycle();
    // Marks the subtree for `systems` (masked by interest) and reports whether anything was new.
    void MarkChanged(uint64_t systems);
    // Converts a world position / rotation into this transform's parent space.
    Vector3f WorldToParentPosition(const Vector3f& position);
    Quaternionf WorldToParentRotation(const Quaternionf& rotation);
    bool StoreLocalPosition(const Vector3f& position);
    // SetLocalPosition's tails: the first set without storage, and marking and queuing a move.
    void SetLocalPositionBuildingHierarchy(const Vector3f& position);
    void MarkAndQueueMoved();
    bool StoreLocalRotation(const Quaternionf& rotation);
    bool StoreLocalScale(const Vector3f& scale);

    TransformAccess m_TransformData{nullptr, static_cast<uint32_t>(-1)};
    Quaternionf m_LocalRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_LocalPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_LocalScale{1.0f, 1.0f, 1.0f};
    Transform* m_Father = nullptr;
    dynamic_array<Transform*> m_Children;
};

// Compare, store, mark and queue. Inline, with nothing left to call in the common case of a
// transform that moves again before its changes are collected: a leaf whose bits, whose
// hierarchy's bits and whose dispatch's bits are set already, in a hierarchy that is queued
// already. The caller then keeps its values in registers; a call would make it spill them.
inline void Transform::SetLocalPosition(const Vector3f& position)
{
    TransformHierarchy* const h = m_TransformData.hierarchy;
    if (h == nullptr)
        return SetLocalPositionBuildingHierarchy(position);
    // Read once and stored component by component: callers build the vector just before the
    // call, and a wider load spanning their narrower stores would wait for them.
    const float x = position.x, y = position.y, z = position.z;
    const uint32_t index = m_TransformData.index;
    Vector3f& stored = h->localTRS[index].position;
    const bool same = stored.x == x && stored.y == y && stored.z == z; // IEEE: -0 == 0, NaN differs
    stored.x = x;
    stored.y = y;
    stored.z = z;
    if (same)
        return;
    const uint64_t bits = h->translationSystems & h->interestedSystems[index];
    const uint64_t pending = h->pendingSystems;
    const TransformChangeDispatch* const dispatch = GetTransformChangeDispatch();
    if (h->subtreeSize[index] == 1 && (h->changedSystems[index] & bits) == bits && (pending & bits) == bits &&
        h->queueSlot != -1 && dispatch != nullptr && (dispatch->GetPendingSystems() & pending) == pending)
        return;
    MarkAndQueueMoved();
}

// Normalises a rotation; lengths² at or below 1e-30 give the identity.
Quaternionf NormalizeTransformRotation(const Quaternionf& q);
// Rotates v by the unit quaternion q.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
// World values of a storage slot from the hierarchy arrays alone, composed as the Transform
// component composes them; jobs may call these while the hierarchy does not change.
void CalculateGlobalPositionAndRotation(const TransformHierarchy& hierarchy, uint32_t index, Vector3f& position,
    Quaternionf& rotation);
void CalculateGlobalMatrix(const TransformHierarchy& hierarchy, uint32_t index, Matrix4x4f& out);
