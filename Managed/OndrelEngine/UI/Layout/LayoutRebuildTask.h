// OndrelEngine.UI.LayoutRebuildTask: nothing sets rect transforms when a layout value changes.
// A component whose layout input changed calls MarkForRebuild; the task finds the topmost object
// whose layout depends on the change (the layout root), queues one pooled task for it in the
// canvas rebuild queue, and in the Layout phase runs four passes over the root's subtree:
// horizontal sizes bottom-up, horizontal placement top-down, vertical sizes, vertical placement.
// Two tasks for the same root are equal, so a root is queued at most once per frame. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Core/ObjectPool.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

namespace OndrelEngine::UI
{
class LayoutRebuildTask : public mr::Object, public CanvasRebuildElement
{
    MR_CLASS(LayoutRebuildTask, mr::Object)
public:
    using RectRef = mr::Ref<RectTransform>;
    using TaskPool = ObjectPool<LayoutRebuildTask>;
    using PassAction = System::Action<mr::Ref<Component>>;

    RectRef root;
    int32_t rootHash;

    struct Statics
    {
        mr::Ref<TaskPool> taskPool;
        mr::Ref<TaskPool::Callback> clearTask;
        mr::Ref<RectTransform::ReapplyDrivenProperties> reapplyHandler;
        mr::Ref<PassAction> computeHorizontal;
        mr::Ref<PassAction> applyHorizontal;
        mr::Ref<PassAction> computeVertical;
        mr::Ref<PassAction> applyVertical;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor() { Base::ctor(); }

    static void MarkForRebuild(RectRef rect);
    static void MarkRootForRebuild(RectRef rootRect);
    // Settles the layout below the root within the call.
    static void RebuildNow(RectRef rootRect);
    static void OnDrivenPropertiesReapplied(RectRef rect) { MarkForRebuild(rect); }
    static void RunCalculationPass(RectRef rect, mr::Ref<PassAction> action);
    static void RunControlPass(RectRef rect, mr::Ref<PassAction> action);
    static bool HasActiveController(RectRef rect, mr::Ref<ComponentList> scratch);
    static void DropInactiveBehaviours(mr::Ref<ComponentList> list);

    void Initialize(RectRef rootRect);
    void Clear();

    void RunRebuildPhase(CanvasRebuildPhase phase) override;
    mr::Ref<Transform> GetTransform() override { return root; }
    void OnLayoutRebuildDone() override { S().taskPool->Release(mr::Ref<LayoutRebuildTask>(this)); }
    void OnGraphicRebuildDone() override {}
    bool IsDestroyed() override { return IsNull(root); }

    // Tasks are equal when they rebuild the same root (compared by reference: two live roots
    // can share an identity hash); the hash is the root's.
    bool Equals(mr::Ref<mr::Object> other) override;
    int32_t GetHashCode() override { return rootHash; }
    mr::String ToString() override;

    static void ComputeHorizontal(mr::Ref<Component> component);
    static void ApplyHorizontal(mr::Ref<Component> component);
    static void ComputeVertical(mr::Ref<Component> component);
    static void ApplyVertical(mr::Ref<Component> component);
    static void ClearTask(mr::Ref<LayoutRebuildTask> task) { task->Clear(); }
};
} // namespace OndrelEngine::UI
