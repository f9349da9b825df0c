// Transform: the component that places a game object in the hierarchy. This is the hierarchy
// skeleton the object model needs (parent and children); the storage of world and local values
// plugs in through ITransformHierarchySteps. Main thread only.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/DynamicArray.h"

class Transform;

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

    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const { return m_Children[index]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = parent; }
    Transform& GetRoot();
    // Links child under this transform (at the end) after unlinking it from its old parent.
    void AttachChildInternal(Transform& child);
    void DetachFromParentInternal();

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

protected:
    Transform* m_Father = nullptr;
    dynamic_array<Transform*> m_Children;
};
