/*
 * Turns a pointer position into hit records for the graphics of one canvas. Raycast maps the
 * position to a display and a viewport and leaves early when either does not match.
 * BlockingDistance then asks physics how far the view is free, and CollectHitGraphics gathers the
 * graphics under the point, highest depth first. Raycast last drops graphics that face away or lie
 * behind a blocker and appends the rest to the caller's list. The per-instance hit list and the
 * shared sort scratch are reused between calls, so a raycast must finish before another begins.
 */
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Display.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/UI/Events/PhysicsQueryCache.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

namespace OndrelEngine::UI
{
namespace
{
// The largest finite float: with no blocker, ordinary hit distances stay below it and pass the
// distance test in Raycast.
constexpr float kNoBlocker = 3.4028235e38f;
constexpr float kBlockingDistanceWithoutCamera = 100.0f;
constexpr int32_t kLowestPriority = std::numeric_limits<int32_t>::min();
const Vector3 kForward(0.0f, 0.0f, 1.0f);
} // namespace

void CanvasGraphicRaycaster::cctor()
{
    S().sortedGraphics = mr::New<GraphicRefList>();
}

void CanvasGraphicRaycaster::ctor()
{
    // The fields get their values before the base constructor runs, which is the order of managed
    // field initializers.
    hitGraphics = mr::New<GraphicRefList>();
    ignoreReversedGraphics = true;
    blockingObjects = RaycastBlockers::NoBlockers;
    // All bits are set, so the mask leaves out no layer until it is changed.
    blockingMask = -1;
    Base::ctor();
}

mr::Ref<Canvas> CanvasGraphicRaycaster::get_Canvas()
{
    // The lookup runs again when the cached canvas is absent or destroyed.
    if (IsNull(cachedCanvas))
        cachedCanvas = GetComponent<Canvas>();
    return cachedCanvas;
}

mr::Ref<Camera> CanvasGraphicRaycaster::get_raycastCamera()
{
    mr::Ref<Canvas> canvas = get_Canvas();
    if (IsNull(canvas) || IsOverlay(canvas))
        return nullptr;
    mr::Ref<Camera> world = canvas->get_worldCamera();
    // A camera-space canvas without a camera gets null, as an overlay canvas does, and Raycast
    // then works in plain screen coordinates. In the remaining case, a canvas without its own
    // camera falls back to the main camera.
    if (canvas->get_renderMode() == RenderMode::ScreenSpaceCamera && IsNull(world))
        return nullptr;
    return IsNull(world) ? Camera::get_main() : world;
}

int32_t CanvasGraphicRaycaster::get_sortOrderPriority()
{
    mr::Ref<Canvas> canvas = get_Canvas();
    // Only an overlay canvas is ranked by its sorting order; others report the lowest value, which
    // leaves this priority without effect between them.
    return !IsNull(canvas) && IsOverlay(canvas) ? canvas->get_sortingOrder() : kLowestPriority;
}

int32_t CanvasGraphicRaycaster::get_renderOrderPriority()
{
    mr::Ref<Canvas> canvas = get_Canvas();
    // The value comes from the root canvas, so overlay canvases nested under the same root report
    // the same render order.
    return !IsNull(canvas) && IsOverlay(canvas) ? canvas->get_rootCanvas()->get_renderOrder() : kLowestPriority;
}

// Returns the distance along the ray at which colliders start to block, or kNoBlocker when nothing
// does. Overlay canvases and the NoBlockers setting return before any physics query is made.
float CanvasGraphicRaycaster::BlockingDistance(mr::Ref<Canvas> canvas, mr::Ref<Camera> camera, Ray ray)
{
    float hitDistance = kNoBlocker;
    if (IsOverlay(canvas) || blockingObjects == RaycastBlockers::NoBlockers)
        return hitDistance;
    float maxDistance = kBlockingDistanceWithoutCamera;
    if (!IsNull(camera))
    {
        const float dz = ray.m_Direction.z;
        // The clip range is measured along z, so dividing by the direction's z turns it into a
        // length along the ray. With planes at 1 and 101 and dz 0.5, the length is 100 / 0.5 =
        // 200. A dz near zero would make the division blow up, so the length is then set to
        // infinity outright.
        maxDistance = Mathf::Approximately(0.0f, dz) ? std::numeric_limits<float>::infinity()
                                                     : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
    }
    mr::Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_Instance();
    // When the query delegate is null, this kind of collider is skipped and blocks nothing.
    if ((blockingObjects == RaycastBlockers::Colliders3D || blockingObjects == RaycastBlockers::AllColliders) &&
        queries->raycastAll3D.ObjectStart() != nullptr)
    {
        PhysicsQueryCache::Hits3D hits = queries->raycastAll3D->Invoke(ray, maxDistance, blockingMask);
        if (hits.ObjectStart() != nullptr && hits.get_Length() > 0)
            hitDistance = hits[0].m_Distance;
    }
    if ((blockingObjects == RaycastBlockers::Colliders2D || blockingObjects == RaycastBlockers::AllColliders) &&
        queries->rayIntersectionAll2D.ObjectStart() != nullptr)
    {
        PhysicsQueryCache::Hits2D hits = queries->rayIntersectionAll2D->Invoke(ray, maxDistance, blockingMask);
        if (hits.ObjectStart() != nullptr && hits.get_Length() > 0)
            hitDistance = hits[0].m_Distance;
    }
    return hitDistance;
}

void CanvasGraphicRaycaster::Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results)
{
    mr::Ref<Canvas> canvas = get_Canvas();
    if (IsNull(canvas))
        return;
    mr::Ref<GraphicCanvasTable::GraphicList> graphics = GraphicCanvasTable::GetGraphicsForCanvas(canvas);
    if (graphics.ObjectStart() == nullptr || graphics->get_Count() == 0)
        return;
    mr::Ref<Camera> camera = get_raycastCamera();
    const bool overlay = IsOverlay(canvas);
    const int32_t displayIndex = overlay || IsNull(camera) ? canvas->get_targetDisplay() : camera->get_targetDisplay();

    // A pointer position that is not finite lies in no view (and is no display coordinate).
    if (!std::isfinite(record->position.x) || !std::isfinite(record->position.y))
        return;
    Vector3 eventPosition = Display::RelativeMouseAt(Vector3(record->position.x, record->position.y, 0.0f));
    // A zero vector is taken as no answer from the display lookup, and the raw position is used
    // instead. Otherwise z carries the display index, and a pointer on another display gives no
    // hits.
    if (eventPosition.x != 0.0f || eventPosition.y != 0.0f || eventPosition.z != 0.0f)
    {
        if (int32_t(eventPosition.z) != displayIndex)
            return;
    }
    else
    {
        eventPosition = Vector3(record->position.x, record->position.y, 0.0f);
    }

    Vector2 viewport;
    if (IsNull(camera))
    {
        float w = float(Screen::get_width());
        float h = float(Screen::get_height());
        mr::Array<mr::Ref<Display>> displays = Display::get_displays();
        // Display 0 and indexes beyond the array keep the Screen size set above; the bound check
        // also guards the array access.
        if (displayIndex > 0 && displays.ObjectStart() != nullptr && displayIndex < displays.get_Length())
        {
            w = float(displays[displayIndex]->get_systemWidth());
            h = float(displays[displayIndex]->get_systemHeight());
        }
        // On a 1920 by 1080 display, the position (960, 540) gives (0.5, 0.5).
        viewport = Vector2(eventPosition.x / w, eventPosition.y / h);
    }
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(eventPosition);
        viewport = Vector2(v.x, v.y);
    }
    // Written so that a viewport position that is not a number (a NaN pointer, a zero-sized
    // screen) counts as outside.
    if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
        return;

    const Ray ray = IsNull(camera) ? Ray() : camera->ScreenPointToRay(eventPosition);
    const float hitDistance = BlockingDistance(canvas, camera, ray);

    // CollectHitGraphics only appends, so hits of the previous raycast must be removed first.
    hitGraphics->Clear();
    const Vector2 point(eventPosition.x, eventPosition.y);
    CollectHitGraphics(camera, point, graphics, hitGraphics);

    const Vector3 viewForward = IsNull(camera) ? kForward : camera->get_transform()->get_rotation() * kForward;
    // The canvas's sorting is the same for every hit.
    const int32_t sortingLayer = hitGraphics->get_Count() > 0 ? canvas->get_sortingLayerID() : 0;
    const int32_t sortingOrder = hitGraphics->get_Count() > 0 ? canvas->get_sortingOrder() : 0;
    for (int32_t i = 0; i < hitGraphics->get_Count(); ++i)
    {
        mr::Ref<UiGraphic> graphic = hitGraphics->get_Item(i);
        mr::Ref<GameObject> go = graphic->get_gameObject();
        mr::Ref<Transform> t = go->get_transform();
        // The dot product of the two forward vectors is 1 for a graphic facing the same way as the
        // view and -1 for one turned by 180 degrees. An edge-on graphic gives 0 and is dropped
        // too.
        if (ignoreReversedGraphics && !(Vector3::Dot(viewForward, t->get_rotation() * kForward) > 0.0f))
            continue;
        float distance = 0.0f;
        if (!IsNull(camera) && !overlay)
        {
            const Vector3 f = t->get_forward();
            // Distance along the ray to the graphic's plane. With the origin at z -10, the graphic
            // at z 0, its forward (0, 0, 1) and a ray direction z of 0.8, this is 10 / 0.8 = 12.5.
            // Negative values lie behind the origin.
            distance = Vector3::Dot(f, t->get_position() - ray.m_Origin) / Vector3::Dot(f, ray.m_Direction);
            // A ray along the graphic's plane gives an infinite or undefined distance: no hit.
            if (!std::isfinite(distance) || distance < 0.0f)
                continue;
        }
        // A graphic at exactly the blocker's distance counts as blocked.
        if (distance >= hitDistance)
            continue;
        RaycastResultRecord result{};
        result.hitObject = go;
        result.raycaster = mr::Ref<UiRaycaster>(this);
        result.distance = distance;
        result.index = float(results->get_Count());
        result.depth = graphic->get_depth();
        result.sortingLayer = sortingLayer;
        result.sortingOrder = sortingOrder;
        // This is the position after the display mapping, which can differ from the one in the
        // pointer record.
        result.screenPosition = point;
        results->Add(result);
    }
}

namespace
{
// A hit's sort key: its depth, read once while collecting, and its place in the collection, so
// that an ordinary sort on (depth falling, place rising) gives the stable depth order without a
// merge buffer or a depth read per comparison.
struct HitOrderKey
{
    int32_t depth;
    int32_t place;
};

std::vector<HitOrderKey>& HitOrderScratch()
{
    // The vector keeps its capacity between raycasts. It holds plain numbers only; the graphics
    // themselves stay in the managed list.
    static std::vector<HitOrderKey> scratch;
    return scratch;
}
} // namespace

void CanvasGraphicRaycaster::CollectHitGraphics(mr::Ref<Camera> camera, Vector2 point, mr::Ref<GraphicCanvasTable::GraphicList> graphics,
    mr::Ref<GraphicRefList> out)
{
    // The managed scratch list keeps the hits reachable for the collector while they are sorted.
    mr::Ref<GraphicRefList> sorted = S().sortedGraphics;
    std::vector<HitOrderKey>& keys = HitOrderScratch();
    keys.clear();
    const bool withCamera = !IsNull(camera);
    const float farPlane = withCamera ? camera->get_farClipPlane() : 0.0f;
    const int32_t count = graphics->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<UiGraphic> graphic = graphics->get_Item(i);
        const int32_t depth = graphic->get_depth();
        // These checks come first, so graphics that cannot be hit skip the rectangle and hit
        // tests.
        if (depth == -1 || !graphic->get_receivesRaycasts())
            continue;
        if (graphic->get_canvasRenderer()->get_cull())
            continue;
        mr::Ref<RectTransform> rect = graphic->get_rectTransform();
        if (!RectTransformUtility::RectangleContainsScreenPoint(rect, point, camera))
            continue;
        // The z of a screen point is its distance in front of the camera. Only the rectangle's
        // position is tested, so with a far plane of 1000 a graphic positioned at 1200 is left out
        // even if a part of it is nearer.
        if (withCamera && camera->WorldToScreenPoint(rect->get_position()).z > farPlane)
            continue;
        if (!graphic->HitTest(point, camera))
            continue;
        // The count is read before Add, so place equals the index the graphic is about to get.
        // Swapping the two lines would make each key point one too far.
        keys.push_back(HitOrderKey{depth, sorted->get_Count()});
        sorted->Add(graphic);
    }
    // Depths 2, 5, 5 at places 0, 1, 2 come out as places 1, 2, 0. Places are unique, so no two
    // keys compare equal and the result does not depend on the sort being stable.
    std::sort(keys.begin(), keys.end(), [](const HitOrderKey& a, const HitOrderKey& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.place < b.place;
    });
    for (const HitOrderKey& key : keys)
        out->Add(sorted->get_Item(key.place));
    // Emptying the shared list restarts places at 0 for the next call and stops the static list
    // from keeping graphics alive.
    sorted->Clear();
    keys.clear();
}

// Negative when a has the greater depth: depths 7 and 3 give -1. Comparing instead of subtracting
// cannot overflow.
int32_t CanvasGraphicRaycaster::CompareDepthDescending(mr::Ref<UiGraphic> a, mr::Ref<UiGraphic> b)
{
    const int32_t da = a->get_depth();
    const int32_t db = b->get_depth();
    return db < da ? -1 : (db > da ? 1 : 0);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::RaycastBlockers, c)
{
    using OndrelEngine::UI::RaycastBlockers;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RaycastBlockers");
    c.Value("NoBlockers", RaycastBlockers::NoBlockers)
        .Value("Colliders2D", RaycastBlockers::Colliders2D)
        .Value("Colliders3D", RaycastBlockers::Colliders3D)
        .Value("AllColliders", RaycastBlockers::AllColliders);
}

MR_DESCRIBE(OndrelEngine::UI::CanvasGraphicRaycaster, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CanvasGraphicRaycaster");
    MR_CTOR(c, ctor);
    // The three settings are private but carry SerializeField, so they are saved with the
    // component. The canvas cache and the hit lists below lack it and are rebuilt at run time.
    MR_FIELD(c, ignoreReversedGraphics, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, blockingObjects, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, blockingMask, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, cachedCanvas, mr::Private);
    MR_FIELD(c, hitGraphics, mr::Private);
    MR_STATIC_FIELD(c, sortedGraphics, mr::Private);
    MR_PROPERTY(c, IgnoreReversedGraphics);
    MR_PROPERTY(c, BlockingObjects);
    MR_PROPERTY_GET(c, Canvas);
    MR_STATIC_METHOD(c, CollectHitGraphics, mr::Public);
    MR_STATIC_METHOD(c, CompareDepthDescending, mr::Public);
}
