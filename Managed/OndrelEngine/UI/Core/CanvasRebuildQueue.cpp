// The per-frame rebuild run, registration and removal, the clip registry and the clip rectangle
// math, and their descriptions.
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::UI
{
// Gathers elements with pending layout or graphic work in two duplicate-free lists and drains both
// in PerformUpdate, which the constructor hooks to the canvases' will-render event. A run drops
// dead entries, sorts the layout list by transform depth, runs the layout phases, then the
// clippers, then the graphic phases. RunPhase walks the live lists by index, so a flag is up
// during each half to refuse removals from the list in use and, in the graphic half, additions
// too. ClipRegistry keeps the clippers from frame to frame, while ClipRectMath is stateless and
// intersects mask rectangles.
void CanvasRebuildQueue::cctor()
{
    // Created once and kept in the statics, so the sort in each run reuses the same delegate.
    StaticsStorage().compareByDepth = mr::New<DepthComparison>(mr::Bind<&CanvasRebuildQueue::CompareByDepth>());
}

void CanvasRebuildQueue::ctor()
{
    Base::ctor();
    layoutQueue = mr::New<ElementList>();
    graphicQueue = mr::New<ElementList>();
    // Never removed: the queue lives as long as the program.
    Canvas::add_onWillRenderCanvases(mr::New<Canvas::WillRenderCanvasesHandler>(mr::Bind<&CanvasRebuildQueue::PerformUpdate>(this)));
}

mr::Ref<CanvasRebuildQueue> CanvasRebuildQueue::get_Instance()
{
    Statics& s = S();
    if (!s.instance.ObjectStart())
        s.instance = mr::New<CanvasRebuildQueue>();
    return s.instance;
}

bool CanvasRebuildQueue::TryRegisterForLayoutRebuild(ElementRef element)
{
    // Allowed even while layout runs: RunPhase then still reaches the new entry, but phases
    // already finished are not repeated for it. One added during Layout gets Layout and
    // AfterLayout without BeforeLayout, and stands behind the sorted entries.
    return get_Instance()->layoutQueue->AddUnique(element);
}

bool CanvasRebuildQueue::TryRegisterForGraphicRebuild(ElementRef element)
{
    mr::Ref<CanvasRebuildQueue> queue = get_Instance();
    // Only the graphic half refuses. A graphic registered during layout or clipping is still
    // rebuilt in the same frame, because the graphic phases come later.
    if (queue->performingGraphicUpdate)
    {
        LogRefusal(CanvasRebuildQueueText::kGraphicRefused, element);
        return false;
    }
    return queue->graphicQueue->AddUnique(element);
}

// The two halves are handled apart: during the layout run the element stays in the layout queue
// but still leaves the graphic queue, and the other way round. The done callbacks are called
// whether or not the element was queued.
void CanvasRebuildQueue::Unregister(ElementRef element)
{
    mr::Ref<CanvasRebuildQueue> queue = get_Instance();
    if (queue->performingLayoutUpdate)
    {
        LogRefusal(CanvasRebuildQueueText::kUnregisterRefused, element);
    }
    else
    {
        element->OnLayoutRebuildDone();
        queue->layoutQueue->Remove(element);
    }
    if (queue->performingGraphicUpdate)
    {
        LogRefusal(CanvasRebuildQueueText::kUnregisterRefused, element);
    }
    else
    {
        element->OnGraphicRebuildDone();
        queue->graphicQueue->Remove(element);
    }
}

void CanvasRebuildQueue::LogRefusal(const char* text, ElementRef element)
{
    mr::Ref<mr::Object> named = mr::Ref<mr::Object>::FromObject(element.ObjectStart());
    Debug::LogError(mr::String::Format(mr::String::FromUtf8(text), named));
}

bool CanvasRebuildQueue::IsElementValidForUpdate(ElementRef element)
{
    mr::Object* object = element.ObjectStart();
    if (object == nullptr)
        return false;
    // An engine object can be destroyed while references to it remain, so a non-null reference is
    // not enough for it. Other elements, such as plain tasks, count as valid when they are not
    // null.
    if (object->GetClass()->IsSubclassOf(mr::ClassOf<OndrelEngine::Object>()))
        return static_cast<OndrelEngine::Object*>(object)->IsAlive();
    return true;
}

// Counts the parents up to the root: 0 for a root or a null transform, 2 for a child of a root's
// child.
int32_t CanvasRebuildQueue::CountAncestors(mr::Ref<Transform> transform)
{
    if (!transform.ObjectStart())
        return 0;
    int32_t count = 0;
    for (mr::Ref<Transform> parent = transform->get_parent(); parent.ObjectStart() != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

int32_t CanvasRebuildQueue::CompareByDepth(ElementRef a, ElementRef b)
{
    // Negative when a is nearer the root, which puts parents before their children. Equal depths
    // compare as 0, so nothing is promised about the order of siblings. Both counts start at 0, so
    // the difference cannot overflow.
    return CountAncestors(a->GetTransform()) - CountAncestors(b->GetTransform());
}

void CanvasRebuildQueue::DropInvalidElements(mr::Ref<ElementList> queue, bool layoutSide)
{
    // Goes from the end because RemoveAt(i) leaves the entries below i in place, so none is
    // skipped.
    for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
    {
        ElementRef element = queue->get_Item(i);
        if (!element.ObjectStart())
        {
            queue->RemoveAt(i);
            continue;
        }
        if (element->IsDestroyed())
        {
            // Removed before the callback, so the element is already out of the list when it is
            // told so.
            queue->RemoveAt(i);
            if (layoutSide)
                element->OnLayoutRebuildDone();
            else
                element->OnGraphicRebuildDone();
        }
    }
}

// The count is read again on every step: an element may register others (or itself) meanwhile.
void CanvasRebuildQueue::RunPhase(mr::Ref<ElementList> queue, CanvasRebuildPhase phase)
{
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        ElementRef element = queue->get_Item(i);
        // Asked again in each phase, since an earlier phase or another element may have destroyed
        // this one in the meantime.
        if (!IsElementValidForUpdate(element))
            continue;
        try
        {
            element->RunRebuildPhase(phase);
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            // One failing element is logged with its transform as context, and the loop goes on
            // with the next.
            Debug::LogException(mr::Ref<System::Exception>::FromObject(e.Object()), element->GetTransform());
        }
    }
}

void CanvasRebuildQueue::PerformUpdate()
{
    UISystemProfilerApi::BeginSample(UISystemProfilerApi::SampleType::Layout);
    // Has to come before the sort, which calls GetTransform() on the entries and could not do so
    // on a null one.
    DropInvalidElements(layoutQueue, true);
    DropInvalidElements(graphicQueue, false);

    performingLayoutUpdate = true;
    layoutQueue->Sort(S().compareByDepth);
    // Relies on the layout phases having consecutive values, 0 to 2, with the render phases
    // following as 3 and 4. The whole queue finishes one phase before the next begins.
    for (int32_t phase = int32_t(CanvasRebuildPhase::BeforeLayout); phase <= int32_t(CanvasRebuildPhase::AfterLayout); ++phase)
        RunPhase(layoutQueue, CanvasRebuildPhase(phase));
    for (int32_t i = 0; i < layoutQueue->get_Count(); ++i)
        layoutQueue->get_Item(i)->OnLayoutRebuildDone();
    // Cleared while the flag is still up, so an Unregister call from a done callback cannot take
    // entries out of the list being walked.
    layoutQueue->Clear();
    performingLayoutUpdate = false;

    // Runs when layout is finished, so clippers work with the frame's final rectangles. Neither
    // flag is up here: a graphic they register is rebuilt below, while a layout they register
    // waits for the next run.
    ClipRegistry::get_Instance()->RunAllClippers();

    performingGraphicUpdate = true;
    // The graphic queue is not sorted, so elements must not count on parents being rebuilt first
    // here.
    for (int32_t phase = int32_t(CanvasRebuildPhase::BeforeRender); phase <= int32_t(CanvasRebuildPhase::LateBeforeRender); ++phase)
        RunPhase(graphicQueue, CanvasRebuildPhase(phase));
    for (int32_t i = 0; i < graphicQueue->get_Count(); ++i)
        graphicQueue->get_Item(i)->OnGraphicRebuildDone();
    graphicQueue->Clear();
    performingGraphicUpdate = false;
    UISystemProfilerApi::EndSample(UISystemProfilerApi::SampleType::Layout);
}

void ClipRegistry::ctor()
{
    Base::ctor();
    clippers = mr::New<ClipperList>();
}

mr::Ref<ClipRegistry> ClipRegistry::get_Instance()
{
    Statics& s = S();
    if (!s.instance.ObjectStart())
        s.instance = mr::New<ClipRegistry>();
    return s.instance;
}

void ClipRegistry::Register(mr::Ref<ClipperElement> clipper)
{
    if (!clipper.ObjectStart())
        return;
    // AddUnique keeps one entry for each clipper, so registering twice does not clip twice, and a
    // single Unregister is enough.
    get_Instance()->clippers->AddUnique(clipper);
}

void ClipRegistry::Unregister(mr::Ref<ClipperElement> clipper)
{
    get_Instance()->clippers->Remove(clipper);
}

// A clipper that throws is logged with itself as the context; the others and the render phases
// still run.
void ClipRegistry::RunAllClippers()
{
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
    {
        mr::Ref<ClipperElement> clipper = clippers->get_Item(i);
        try
        {
            clipper->ApplyClipping();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            // ClipperElement is an interface that a class outside the engine objects may
            // implement, hence the checked cast for the log context.
            mr::Ref<OndrelEngine::Object> context = mr::As<OndrelEngine::Object>(mr::Ref<mr::Object>::FromObject(clipper.ObjectStart()));
            Debug::LogException(mr::Ref<System::Exception>::FromObject(e.Object()), context);
        }
    }
}

Rect ClipRectMath::FindClipRect(mr::Ref<MaskList> masks, bool& valid)
{
    // Set first, so that each early return below reports an invalid result.
    valid = false;
    if (!masks.ObjectStart() || masks->get_Count() == 0)
        return Rect();
    // Starts from a real mask, since an empty Rect() would make every intersection empty. Masks
    // (0, 0, 100, 50) and (60, 20, 100, 100) give (60, 20, 40, 30).
    Rect common = masks->get_Item(0)->GetCanvasRect();
    for (int32_t i = 0; i < masks->get_Count(); ++i)
        common = IntersectRects(common, masks->get_Item(i)->GetCanvasRect());
    // A NaN edge passes the comparisons below, so a result that is not finite is refused first.
    const bool finite = std::isfinite(common.m_XMin) && std::isfinite(common.m_YMin) && std::isfinite(common.m_Width) &&
                        std::isfinite(common.m_Height);
    // Zero size is refused here because IntersectRects lets touching edges through with a width or
    // height of 0.
    if (!finite || common.m_Width <= 0.0f || common.m_Height <= 0.0f)
        return Rect();
    valid = true;
    return Rect(common.m_XMin, common.m_YMin, common.m_Width, common.m_Height);
}

Rect ClipRectMath::IntersectRects(Rect a, Rect b)
{
    // Works on edges rather than sizes: the larger minimum and the smaller maximum bound the
    // overlap, and the size is taken from them at the end. Without an overlap the maximum falls
    // below the minimum, and the result is the empty Rect().
    const float xMin = std::max(a.m_XMin, b.m_XMin);
    const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float yMin = std::max(a.m_YMin, b.m_YMin);
    const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    if (xMax >= xMin && yMax >= yMin)
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    return Rect();
}
} // namespace OndrelEngine::UI

// A method added to the interface in the header needs its own line here to be part of the
// description.
MR_DESCRIBE_INTERFACE(OndrelEngine::UI::CanvasRebuildElement, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CanvasRebuildElement");
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::ClipperElement, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ClipperElement");
    MR_METHOD(c, ApplyClipping, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::ClipRectSource, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ClipRectSource");
    MR_METHOD(c, GetCanvasRect, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::CanvasRebuildQueue, c)
{
    using OndrelEngine::UI::CanvasRebuildQueue;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CanvasRebuildQueue").Sealed();
    MR_FIELD(c, performingLayoutUpdate, mr::Private);
    MR_FIELD(c, performingGraphicUpdate, mr::Private);
    MR_FIELD(c, layoutQueue, mr::Private);
    MR_FIELD(c, graphicQueue, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_STATIC_FIELD(c, compareByDepth, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Instance);
    MR_STATIC_METHOD(c, TryRegisterForLayoutRebuild, mr::Public);
    MR_STATIC_METHOD(c, RegisterForLayoutRebuild, mr::Public);
    MR_STATIC_METHOD(c, TryRegisterForGraphicRebuild, mr::Public);
    MR_STATIC_METHOD(c, RegisterForGraphicRebuild, mr::Public);
    MR_STATIC_METHOD(c, Unregister, mr::Public);
    MR_STATIC_METHOD(c, IsRebuildingLayout, mr::Public);
    MR_STATIC_METHOD(c, IsRebuildingGraphics, mr::Public);
    // Both are private and are reached through delegates: this one from the layout sort,
    // PerformUpdate from the will-render event.
    MR_STATIC_METHOD(c, CompareByDepth, mr::Private);
    MR_METHOD(c, PerformUpdate, mr::Private);
}

MR_DESCRIBE(OndrelEngine::UI::ClipRegistry, c)
{
    using OndrelEngine::UI::ClipRegistry;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ClipRegistry").Sealed();
    MR_FIELD(c, clippers, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Instance);
    MR_STATIC_METHOD(c, Register, mr::Public);
    MR_STATIC_METHOD(c, Unregister, mr::Public);
    MR_METHOD(c, RunAllClippers, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::ClipRectMath, c)
{
    using OndrelEngine::UI::ClipRectMath;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ClipRectMath");
    // Added by OR, so the attributes already set are kept. The class has only static methods and
    // describes no constructor.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, FindClipRect, mr::Public);
    MR_STATIC_METHOD(c, IntersectRects, mr::Public);
}
