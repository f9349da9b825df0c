/*
 * Casts a pointer's screen position as a ray against colliders and appends a record for each hit
 * to the caller's list. Both Raycast overrides take the same path: find the camera, check maxHits,
 * compute the ray, call a query delegate from the cache, then convert the hits. The order matters,
 * because ComputeRay uses the camera unchecked and a negative maxHits must not reach the array
 * allocation. The 3D version orders its hits by distance, while the 2D version keeps the query's
 * order and adds sorting data from the renderer.
 */
#include "Managed/OndrelEngine/UI/Events/PhysicsEventRaycasters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"

namespace OndrelEngine::UI
{
namespace
{
void LogMaxHits(const char* text, int32_t value, mr::Ref<Object> context)
{
    Debug::LogError(mr::String::Format(mr::String::FromUtf8(text), value), context);
}

// A count a query reported, kept within the buffer it wrote into.
int32_t ClampCount(int32_t count, int32_t length)
{
    // std::clamp needs an upper bound no lower than its lower one, hence the inner max. For a
    // buffer of 8, a reported 12 becomes 8 and -1 becomes 0, so the loops stay inside the array.
    return std::clamp(count, 0, std::max(length, 0));
}
} // namespace

void PhysicsEventRaycaster::ctor()
{
    Base::ctor();
    eventMask = -1;
}

mr::Ref<Camera> PhysicsEventRaycaster::get_raycastCamera()
{
    // A destroyed camera counts as null and is looked up again. The main camera is returned below
    // but not cached, so a camera added to this object later, or a different main camera, is
    // picked up on the next call.
    if (IsNull(cachedCamera))
        cachedCamera = GetComponent<Camera>();
    if (!IsNull(cachedCamera))
        return cachedCamera;
    return Camera::get_main();
}

int32_t PhysicsEventRaycaster::get_CameraDepth()
{
    mr::Ref<Camera> camera = get_raycastCamera();
    // The conversion drops the fraction, so depths 1.2 and 1.8 both give 1.
    return IsNull(camera) ? kNoCameraDepth : int32_t(camera->get_depth());
}

int32_t PhysicsEventRaycaster::get_EffectiveLayerMask()
{
    mr::Ref<Camera> camera = get_raycastCamera();
    // A layer has to be in both masks: a culling mask of 7 with an eventMask of 5 leaves 5.
    // Without a camera every layer passes and eventMask plays no part.
    return IsNull(camera) ? -1 : (camera->get_cullingMask() & eventMask);
}

void PhysicsEventRaycaster::set_maxHits(int32_t value)
{
    if (value < 0)
    {
        LogMaxHits(PhysicsRaycasterText::kNegativeMaxHits, value, mr::Ref<Object>(this));
        return;
    }
    maxHits = value;
}

bool PhysicsEventRaycaster::MaxHitsUsable()
{
    if (maxHits >= 0)
        return true;
    // maxHits is serialized, so a negative value can be stored without passing through
    // set_maxHits. The flag keeps repeated casts from logging the same error each time.
    if (!negativeMaxHitsReported)
    {
        negativeMaxHitsReported = true;
        LogMaxHits(PhysicsRaycasterText::kNegativeStoredMaxHits, maxHits, mr::Ref<Object>(this));
    }
    return false;
}

void PhysicsEventRaycaster::ComputeRay(mr::Ref<PointerEventRecord> record, Ray& ray, float& distance)
{
    mr::Ref<Camera> camera = get_raycastCamera();
    ray = camera->ScreenPointToRay(Vector3(record->position.x, record->position.y, 0.0f));
    const float dz = ray.m_Direction.z;
    // A slanted ray has to be longer than the clip range to span it along z: planes at 0 and 100
    // with a z of 0.5 give 200. fabs covers rays that point towards negative z, and a z near zero
    // gives infinity instead of a division by zero.
    distance = Mathf::Approximately(0.0f, dz) ? std::numeric_limits<float>::infinity()
                                              : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
}

void PhysicsEventRaycaster::Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results)
{
    mr::Ref<Camera> camera = get_raycastCamera();
    if (IsNull(camera))
        return;
    // Half-open: a pointer on the right or top edge lies outside; NaN lies outside.
    const Rect pixels = camera->get_pixelRect();
    const Vector2 at = record->position;
    // Comparisons with NaN are false, so the negated conjunction rejects it; opposite tests joined
    // by || would let it through. With two cameras side by side, covering 0 to 960 and 960 to
    // 1920, x = 960 belongs to the second alone.
    if (!(at.x >= pixels.get_xMin() && at.x < pixels.get_xMax() && at.y >= pixels.get_yMin() && at.y < pixels.get_yMax()))
        return;
    if (!MaxHitsUsable())
        return;
    Ray ray;
    float distance = 0.0f;
    ComputeRay(record, ray, distance);
    mr::Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_Instance();
    int32_t count = 0;
    if (maxHits == 0)
    {
        if (queries->raycastAll3D.ObjectStart() == nullptr)
            return;
        hitBuffer3D = queries->raycastAll3D->Invoke(ray, distance, get_EffectiveLayerMask());
        count = hitBuffer3D.ObjectStart() != nullptr ? hitBuffer3D.get_Length() : 0;
    }
    else
    {
        if (queries->raycastIntoBuffer3D.ObjectStart() == nullptr)
            return;
        if (allocatedMaxHits != maxHits || hitBuffer3D.ObjectStart() == nullptr)
        {
            hitBuffer3D = mr::Array<RaycastHit>::New(maxHits);
            allocatedMaxHits = maxHits;
        }
        count = ClampCount(queries->raycastIntoBuffer3D->Invoke(ray, hitBuffer3D, distance, get_EffectiveLayerMask()), hitBuffer3D.get_Length());
    }
    if (count <= 0)
        return;
    RaycastHit* hits = hitBuffer3D.Data();
    // Only the first count entries belong to this cast; a reused buffer can hold older hits after
    // them. Sorting before the loop makes index rise with distance: with 3 results already in the
    // list, the nearest hit gets 3 and the next 4. Hits at equal distance come in no fixed order.
    if (count > 1)
        std::sort(hits, hits + count, [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit& hit = hits[i];
        // The braces zero the record, so depth, sortingLayer and sortingOrder stay 0 for 3D hits.
        RaycastResultRecord result{};
        mr::Ref<Collider> collider = hit.m_Collider;
        result.hitObject = IsNull(collider) ? nullptr : collider->get_gameObject();
        result.raycaster = mr::Ref<UiRaycaster>(this);
        result.distance = hit.m_Distance;
        result.index = float(results->get_Count());
        result.worldPosition = hit.m_Point;
        result.worldNormal = hit.m_Normal;
        result.screenPosition = record->position;
        results->Add(result);
    }
}

void Physics2DEventRaycaster::Raycast(mr::Ref<PointerEventRecord> record, mr::Ref<RaycastResultList> results)
{
    mr::Ref<Camera> camera = get_raycastCamera();
    if (IsNull(camera))
        return;
    if (!MaxHitsUsable())
        return;
    Ray ray;
    float distance = 0.0f;
    ComputeRay(record, ray, distance);
    mr::Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_Instance();
    int32_t count = 0;
    if (maxHits == 0)
    {
        if (queries->rayIntersectionAll2D.ObjectStart() == nullptr)
            return;
        hitBuffer2D = queries->rayIntersectionAll2D->Invoke(ray, distance, get_EffectiveLayerMask());
        count = hitBuffer2D.ObjectStart() != nullptr ? hitBuffer2D.get_Length() : 0;
    }
    else
    {
        if (queries->rayIntersectionIntoBuffer2D.ObjectStart() == nullptr)
            return;
        if (allocatedMaxHits != maxHits || hitBuffer2D.ObjectStart() == nullptr)
        {
            hitBuffer2D = mr::Array<RaycastHit2D>::New(maxHits);
            allocatedMaxHits = maxHits;
        }
        count = ClampCount(queries->rayIntersectionIntoBuffer2D->Invoke(ray, hitBuffer2D, distance, get_EffectiveLayerMask()), hitBuffer2D.get_Length());
    }
    const Vector3 cameraPosition = camera->get_transform()->get_position();
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit2D& hit = hitBuffer2D[i];
        mr::Ref<Collider2D> collider = hit.m_Collider;
        mr::Ref<GameObject> hitObject = IsNull(collider) ? nullptr : collider->get_gameObject();
        // Sorting data comes from a renderer on the hit object itself; without one, both sorting
        // values below are 0.
        mr::Ref<Renderer> renderer = IsNull(hitObject) ? nullptr : hitObject->GetComponent<Renderer>();
        const Vector3 point(hit.m_Point.x, hit.m_Point.y, 0.0f);
        RaycastResultRecord result{};
        result.hitObject = hitObject;
        result.raycaster = mr::Ref<UiRaycaster>(this);
        // Measured from the camera to the hit point on the z = 0 plane, not taken from the query.
        // A camera at (0, 0, -12) and a hit at (3, 4) give 13.
        result.distance = Vector3::Distance(cameraPosition, point);
        result.index = float(results->get_Count());
        result.sortingLayer = IsNull(renderer) ? 0 : renderer->get_sortingLayerID();
        result.sortingOrder = IsNull(renderer) ? 0 : renderer->get_sortingOrder();
        result.worldPosition = point;
        result.worldNormal = Vector3(hit.m_Normal.x, hit.m_Normal.y, 0.0f);
        result.screenPosition = record->position;
        results->Add(result);
    }
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::PhysicsEventRaycaster, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PhysicsEventRaycaster");
    MR_CTOR(c, ctor);
    MR_FIELD(c, cachedCamera, mr::Private);
    MR_FIELD(c, eventMask, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, maxHits, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, allocatedMaxHits, mr::Private);
    MR_FIELD(c, hitBuffer3D, mr::Private);
    MR_FIELD(c, negativeMaxHitsReported, mr::Private);
    MR_PROPERTY(c, eventMask);
    MR_PROPERTY(c, maxHits);
    MR_PROPERTY_GET(c, CameraDepth);
    MR_PROPERTY_GET(c, EffectiveLayerMask);
    MR_METHOD(c, ComputeRay, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::Physics2DEventRaycaster, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "Physics2DEventRaycaster");
    MR_CTOR(c, ctor);
    // The camera, mask and hit limit are inherited, so only the 2D buffer is registered here.
    MR_FIELD(c, hitBuffer2D, mr::Private);
}
