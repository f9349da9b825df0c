// The layout root search, the pooled tasks and the four layout passes, and their descriptions.
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"

#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::UI
{
namespace
{
// A parent that is not exactly a rect transform counts as none.
mr::Ref<RectTransform> LayoutParentOf(mr::Ref<Transform> transform)
{
    // The result is null at the top of the hierarchy too, so the climb in MarkForRebuild ends on
    // one test.
    return mr::As<RectTransform>(transform->get_parent());
}

// One of the listed components is a behaviour that is active and enabled.
bool HasActiveBehaviour(mr::Ref<ComponentList> list)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        mr::Object* object = list->get_Item(i).ObjectStart();
        // Stricter than CountsForLayout: a component that is not a behaviour is ignored here,
        // whereas the passes count it.
        if (object == nullptr || !IsOfLayoutKind<Behaviour>(object))
            continue;
        mr::Ref<Behaviour> behaviour = mr::Ref<Behaviour>::FromObject(object);
        // A managed object can outlive its engine object, so IsAlive is asked before the state is
        // read.
        if (behaviour->IsAlive() && behaviour->get_isActiveAndEnabled())
            return true;
    }
    return false;
}
} // namespace

void LayoutRebuildTask::cctor()
{
    Statics& s = StaticsStorage();
    s.clearTask = mr::New<TaskPool::Callback>(mr::Bind<&LayoutRebuildTask::ClearTask>());
    // The pool takes the clear callback in its constructor, so clearTask has to exist first.
    s.taskPool = mr::New<TaskPool>(nullptr, s.clearTask);
    s.reapplyHandler = mr::New<RectTransform::ReapplyDrivenProperties>(mr::Bind<&LayoutRebuildTask::OnDrivenPropertiesReapplied>());
    RectTransform::add_reapplyDrivenProperties(s.reapplyHandler);
    // One delegate per pass, shared by every rebuild and by the whole recursion, so walking a tree
    // allocates none.
    s.computeHorizontal = mr::New<PassAction>(mr::Bind<&LayoutRebuildTask::ComputeHorizontal>());
    s.applyHorizontal = mr::New<PassAction>(mr::Bind<&LayoutRebuildTask::ApplyHorizontal>());
    s.computeVertical = mr::New<PassAction>(mr::Bind<&LayoutRebuildTask::ComputeVertical>());
    s.applyVertical = mr::New<PassAction>(mr::Bind<&LayoutRebuildTask::ApplyVertical>());
}

void LayoutRebuildTask::ComputeHorizontal(mr::Ref<Component> component)
{
    // RunCalculationPass hands over only components collected as LayoutElementSource, so the type
    // is not tested again. ComputeVertical relies on the same.
    mr::Ref<LayoutElementSource>::FromObject(component.ObjectStart())->ComputeHorizontalSizes();
}
void LayoutRebuildTask::ApplyHorizontal(mr::Ref<Component> component)
{
    // RunControlPass collects by LayoutController, which makes this conversion valid here and in
    // ApplyVertical.
    mr::Ref<LayoutController>::FromObject(component.ObjectStart())->ApplyHorizontalLayout();
}
void LayoutRebuildTask::ComputeVertical(mr::Ref<Component> component)
{
    mr::Ref<LayoutElementSource>::FromObject(component.ObjectStart())->ComputeVerticalSizes();
}
void LayoutRebuildTask::ApplyVertical(mr::Ref<Component> component)
{
    mr::Ref<LayoutController>::FromObject(component.ObjectStart())->ApplyVerticalLayout();
}

void LayoutRebuildTask::Initialize(RectRef rootRect)
{
    root = rootRect;
    // The hash is stored rather than asked for later, so comparing tasks does not call into the
    // root. ObjectStart tests only the reference, so a destroyed root still gives its hash; a null
    // one gives 0.
    rootHash = rootRect.ObjectStart() != nullptr ? rootRect->GetHashCode() : 0;
}

// Drops the reference so that an idle task in the pool does not keep a rect transform reachable.
// It also changes what the task equals, so a task must not be cleared while it is still queued.
void LayoutRebuildTask::Clear()
{
    root = nullptr;
    rootHash = 0;
}

bool LayoutRebuildTask::Equals(mr::Ref<mr::Object> other)
{
    mr::Ref<LayoutRebuildTask> task = mr::As<LayoutRebuildTask>(other);
    // Two tasks are equal when they stand for the same root object, which lets a duplicate request
    // be recognised although each request takes its own task. The hash is a quick first test; the
    // identity check settles collisions.
    return task.ObjectStart() != nullptr && task->rootHash == rootHash && task->root.ObjectStart() == root.ObjectStart();
}

mr::String LayoutRebuildTask::ToString()
{
    mr::String rootText = root.ObjectStart() != nullptr ? root->ToString() : mr::String::FromUtf8("null");
    return mr::String::Concat(mr::String::FromUtf8("(Layout Rebuilder for) "), rootText);
}

// Finds the highest object whose layout the change can affect. For a label inside a row group
// inside a column group on a plain panel, the candidate moves from label to row to column and
// stops there, since the panel has no group. One rebuild from the column then covers all three.
void LayoutRebuildTask::MarkForRebuild(RectRef rect)
{
    if (IsNull(rect) || IsNull(rect->get_gameObject()))
        return;
    BorrowedComponentList list;
    RectRef candidate = rect;
    for (;;)
    {
        RectRef parent = LayoutParentOf(candidate);
        if (IsNull(parent) || IsNull(parent->get_gameObject()))
            break;
        CollectImplementing<LayoutGroupMarker>(parent->get_gameObject(), list);
        // The climb needs an unbroken chain: a parent without an active group ends it, even if
        // there is a group further up.
        if (!HasActiveBehaviour(list))
            break;
        candidate = parent;
    }
    // A moved candidate proves that an active group sits above. If it did not move, a rebuild is
    // worthwhile only when the rect has an active controller of its own; otherwise nothing would
    // react and nothing is queued. The list is reused as scratch, because the climb is done with
    // it.
    const bool queue = candidate.ObjectStart() != rect.ObjectStart() || HasActiveController(rect, list);
    if (queue)
        MarkRootForRebuild(candidate);
}

bool LayoutRebuildTask::HasActiveController(RectRef rect, mr::Ref<ComponentList> scratch)
{
    if (IsNull(rect) || IsNull(rect->get_gameObject()))
        return false;
    // LayoutController covers both groups and fitters, so either kind is enough. Whatever the
    // scratch list held is replaced.
    CollectImplementing<LayoutController>(rect->get_gameObject(), scratch);
    return HasActiveBehaviour(scratch);
}

void LayoutRebuildTask::MarkRootForRebuild(RectRef rootRect)
{
    if (IsNull(rootRect))
        return;
    mr::Ref<LayoutRebuildTask> task = S().taskPool->Get();
    task->Initialize(rootRect);
    // A refused task goes straight back to the pool. An accepted one now belongs to the queue and
    // must not be released here, or it could be handed out again while still waiting.
    if (!CanvasRebuildQueue::TryRegisterForLayoutRebuild(CanvasRebuildQueue::ElementRef::FromObject(task.ObjectStart())))
        S().taskPool->Release(task);
}

void LayoutRebuildTask::RebuildNow(RectRef rootRect)
{
    mr::Ref<LayoutRebuildTask> task = S().taskPool->Get();
    // Runs at once without touching the queue. A null root is harmless, as each pass returns on
    // it.
    task->Initialize(rootRect);
    try
    {
        task->RunRebuildPhase(CanvasRebuildPhase::Layout);
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        S().taskPool->Release(task); // a script's failure does not cost the pool its task
        throw;
    }
    S().taskPool->Release(task);
}

// Compacts in place and keeps the order. The write index never passes the read index, so no unread
// entry is overwritten: from A, B (off), C, D (off), A and C move to slots 0 and 1, and
// RemoveRange(2, 2) cuts the rest.
void LayoutRebuildTask::DropInactiveBehaviours(mr::Ref<ComponentList> list)
{
    int32_t kept = 0;
    const int32_t count = list->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<Component> component = list->get_Item(i);
        if (CountsForLayout(component))
            list->set_Item(kept++, component);
    }
    if (kept < count)
        list->RemoveRange(kept, count - kept);
}

void LayoutRebuildTask::RunRebuildPhase(CanvasRebuildPhase phase)
{
    if (phase != CanvasRebuildPhase::Layout)
        return;
    const Statics& s = S();
    // The order is fixed: widths are computed and applied across the whole tree before any height
    // is computed, because a height may depend on the final width, as with wrapped text.
    RunCalculationPass(root, s.computeHorizontal);
    RunControlPass(root, s.applyHorizontal);
    RunCalculationPass(root, s.computeVertical);
    RunControlPass(root, s.applyVertical);
}

// Children before parents: a group's sizes read its children's.
void LayoutRebuildTask::RunCalculationPass(RectRef rect, mr::Ref<PassAction> action)
{
    if (IsNull(rect))
        return;
    // Every level of the recursion borrows its own list, since this one is still needed after the
    // children have run.
    BorrowedComponentList list;
    CollectImplementingOn<LayoutElementSource>(rect, list);
    DropInactiveBehaviours(list);
    if (list->get_Count() == 0)
    {
        // A subtree whose top has neither a source nor a layout group (enabled or not) is skipped.
        BorrowedComponentList groups;
        CollectImplementingOn<LayoutGroupMarker>(rect, groups);
        // Inactive groups are deliberately not dropped from this list, so the children below a
        // disabled group still get their sizes computed.
        const bool hasGroup = groups->get_Count() > 0;
        if (!hasGroup)
            return;
    }
    const int32_t children = rect->get_childCount();
    // A child that is not a rect transform becomes null and the recursive call returns at once,
    // skipping everything under it.
    for (int32_t i = 0; i < children; ++i)
        RunCalculationPass(mr::As<RectTransform>(rect->GetChild(i)), action);
    for (int32_t i = 0; i < list->get_Count(); ++i)
        action->Invoke(list->get_Item(i));
}

// Parents before children: a controller places by its own rectangle, which its parent has set.
// Fitters (self controllers) run before the other controllers of their object.
void LayoutRebuildTask::RunControlPass(RectRef rect, mr::Ref<PassAction> action)
{
    if (IsNull(rect))
        return;
    BorrowedComponentList list;
    CollectImplementingOn<LayoutController>(rect, list);
    DropInactiveBehaviours(list);
    // Ends the whole branch, so a group beneath an object without an active controller is not
    // reached from this root. MarkForRebuild stops its climb at the same kind of object, which
    // makes such a group a root of its own.
    if (list->get_Count() == 0)
        return;
    // A fitter may change the object's own size, and a group on the same object divides that size
    // among its children, so the fitters must finish first.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (IsOfLayoutKind<SelfLayoutController>(list->get_Item(i).ObjectStart()))
            action->Invoke(list->get_Item(i));
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (!IsOfLayoutKind<SelfLayoutController>(list->get_Item(i).ObjectStart()))
            action->Invoke(list->get_Item(i));
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        RunControlPass(mr::As<RectTransform>(rect->GetChild(i)), action);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::LayoutRebuildTask, c)
{
    using OndrelEngine::UI::LayoutRebuildTask;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "LayoutRebuildTask");
    // This interface is what allows MarkRootForRebuild to hand the task to the canvas rebuild
    // queue.
    c.template Implements<OndrelEngine::UI::CanvasRebuildElement>();
    MR_FIELD(c, root, mr::Private);
    MR_FIELD(c, rootHash, mr::Private);
    MR_STATIC_FIELD(c, taskPool, mr::Private);
    MR_STATIC_FIELD(c, clearTask, mr::Private);
    MR_STATIC_FIELD(c, reapplyHandler, mr::Private);
    MR_STATIC_FIELD(c, computeHorizontal, mr::Private);
    MR_STATIC_FIELD(c, applyHorizontal, mr::Private);
    MR_STATIC_FIELD(c, computeVertical, mr::Private);
    MR_STATIC_FIELD(c, applyVertical, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, MarkForRebuild, mr::Public);
    MR_STATIC_METHOD(c, MarkRootForRebuild, mr::Public);
    MR_STATIC_METHOD(c, RebuildNow, mr::Public);
    MR_STATIC_METHOD(c, OnDrivenPropertiesReapplied, mr::Private);
    MR_METHOD(c, Initialize, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
    // Equals and GetHashCode must agree: tasks for the same root have to return the same hash, or
    // a hashed lookup would miss the duplicate.
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
