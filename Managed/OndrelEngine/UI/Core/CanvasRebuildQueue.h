// OndrelEngine.UI.CanvasRebuildQueue: layout and geometry are never rebuilt when a property
// changes. A component registers itself here, and once per rendered frame, just before the engine
// renders its canvases, the queue runs the pending work in a fixed order: three layout phases over
// the layout queue (parents before children), every clipper of ClipRegistry, then two render
// phases over the graphic queue. Registration is idempotent, so any number of changes in a frame
// cost one rebuild. ClipRectMath holds the rectangle helpers of the rect clip mask. Main thread
// only; the two flags are the only re-entrancy guard.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/UI/Core/IndexedUniqueList.h"

namespace OndrelEngine::UI
{
enum class CanvasRebuildPhase : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};

// Something the queue rebuilds: a graphic, a layout rebuild task, a scroll view, a text entry field.
class CanvasRebuildElement : public virtual mr::Interface
{
public:
    virtual void RunRebuildPhase(CanvasRebuildPhase phase) = 0;
    // The sort key of the layout queue and the context of error logs.
    virtual mr::Ref<Transform> GetTransform() = 0;
    // The element has left the layout queue, or the graphic queue.
    virtual void OnLayoutRebuildDone() = 0;
    virtual void OnGraphicRebuildDone() = 0;
    virtual bool IsDestroyed() = 0;
};

// Something that applies clipping between the layout and the render phases (the rect clip mask).
class ClipperElement : public virtual mr::Interface
{
public:
    virtual void ApplyClipping() = 0;
};

// A mask that gives its clip rectangle in its canvas's space.
class ClipRectSource : public virtual mr::Interface
{
public:
    virtual Rect GetCanvasRect() = 0;
};

namespace CanvasRebuildQueueText
{
// {0}: the element.
inline constexpr const char* kGraphicRefused =
    "Trying to add {0} for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.";
inline constexpr const char* kUnregisterRefused =
    "Trying to remove {0} from rebuild list while we are already inside a rebuild loop. This is not supported.";
} // namespace CanvasRebuildQueueText

class CanvasRebuildQueue : public mr::Object
{
    MR_CLASS(CanvasRebuildQueue, mr::Object)
public:
    using ElementRef = mr::Ref<CanvasRebuildElement>;
    using ElementList = IndexedUniqueList<ElementRef>;
    using DepthComparison = System::Comparison<ElementRef>;

    bool performingLayoutUpdate;
    bool performingGraphicUpdate;
    mr::Ref<ElementList> layoutQueue;
    mr::Ref<ElementList> graphicQueue;

    struct Statics
    {
        mr::Ref<CanvasRebuildQueue> instance;
        mr::Ref<DepthComparison> compareByDepth;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();

    static mr::Ref<CanvasRebuildQueue> get_Instance();
    static bool TryRegisterForLayoutRebuild(ElementRef element);
    static void RegisterForLayoutRebuild(ElementRef element) { TryRegisterForLayoutRebuild(element); }
    static bool TryRegisterForGraphicRebuild(ElementRef element);
    static void RegisterForGraphicRebuild(ElementRef element) { TryRegisterForGraphicRebuild(element); }
    static void Unregister(ElementRef element);
    static bool IsRebuildingLayout() { return get_Instance()->performingLayoutUpdate; }
    static bool IsRebuildingGraphics() { return get_Instance()->performingGraphicUpdate; }

    static bool IsElementValidForUpdate(ElementRef element);
    static int32_t CountAncestors(mr::Ref<Transform> transform);
    static int32_t CompareByDepth(ElementRef a, ElementRef b);

    // The per-frame run, subscribed to the canvases' will-render event.
    void PerformUpdate();
    static void DropInvalidElements(mr::Ref<ElementList> queue, bool layoutSide);
    static void RunPhase(mr::Ref<ElementList> queue, CanvasRebuildPhase phase);
    static void LogRefusal(const char* text, ElementRef element);
};

class ClipRegistry : public mr::Object
{
    MR_CLASS(ClipRegistry, mr::Object)
public:
    using ClipperList = IndexedUniqueList<mr::Ref<ClipperElement>>;
    mr::Ref<ClipperList> clippers;

    struct Statics
    {
        mr::Ref<ClipRegistry> instance;
    };
    MR_STATICS(Statics)

public:
    void ctor();
    static mr::Ref<ClipRegistry> get_Instance();
    static void Register(mr::Ref<ClipperElement> clipper);
    static void Unregister(mr::Ref<ClipperElement> clipper);
    void RunAllClippers();
};

class ClipRectMath : public mr::Object
{
    MR_CLASS(ClipRectMath, mr::Object)
public:
    using MaskList = System::Collections::Generic::List<mr::Ref<ClipRectSource>>;
    // The common area of the masks' rectangles; an empty list, no overlap, a touching edge or a
    // result that is not finite is invalid and gives (0, 0, 0, 0).
    static Rect FindClipRect(mr::Ref<MaskList> masks, bool& valid);
    static Rect IntersectRects(Rect a, Rect b);
};
} // namespace OndrelEngine::UI
