// OndrelEngine.RectTransformUtility's bindings and layout helpers, and its description.
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using RectRef = mr::Ref<RectTransform>;

// The point goes by reference because the binding takes Vector2&. It is this method's own by-value
// copy, so the caller's vector is not exposed to the engine call.
bool RectTransformUtility::RectangleContainsScreenPoint(RectRef rect, Vector2 screenPoint, mr::Ref<Camera> cam)
{
    return MR_ICALL("OndrelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(OndrelEngine.RectTransform,"
                    "OndrelEngine.Vector2&,OndrelEngine.Camera)",
        bool (*)(RectRef, Vector2&, mr::Ref<Camera>))(rect, screenPoint, cam);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, mr::Ref<Transform> elementTransform, mr::Ref<Canvas> canvas)
{
    Vector2 result;
    MR_ICALL("OndrelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(OndrelEngine.Vector2&,OndrelEngine.Transform,OndrelEngine.Canvas,"
             "OndrelEngine.Vector2&)",
        void (*)(Vector2&, mr::Ref<Transform>, mr::Ref<Canvas>, Vector2&))(point, elementTransform, canvas, result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(RectRef rectTransform, mr::Ref<Canvas> canvas)
{
    Rect result;
    MR_ICALL("OndrelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(OndrelEngine.RectTransform,OndrelEngine.Canvas,OndrelEngine.Rect&)",
        void (*)(RectRef, mr::Ref<Canvas>, Rect&))(rectTransform, canvas, result);
    return result;
}

Ray RectTransformUtility::RayFromScreenPoint(mr::Ref<Camera> cam, Vector2 screenPos)
{
    // The test goes through the engine's object comparison. The fallback ray below has a unit
    // direction, so a distance along it equals the change in z.
    if (OndrelEngine::Object::op_Inequality(cam, nullptr))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    Ray ray;
    ray.m_Origin = Vector3(screenPos.x, screenPos.y, -100.0f);
    ray.m_Direction = Vector3(0.0f, 0.0f, 1.0f);
    return ray;
}

bool RectTransformUtility::ScreenPointToWorldPointOnRectangle(RectRef rect, Vector2 screenPoint, mr::Ref<Camera> cam, Vector3& worldPoint)
{
    // Cleared before anything can fail, so that an early exit, a raise included, leaves zero
    // behind.
    worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = RayFromScreenPoint(cam, screenPoint);
    // The plane passes through the rect's position and faces along its rotated -z axis. For an
    // unrotated rect at (10, 10, 0), no camera and screen point (30, 40), the ray starts at (30,
    // 40, -100), enter becomes 100 and worldPoint (30, 40, 0).
    const Plane plane(rect->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), rect->get_position());
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectRef rect, Vector2 screenPoint, mr::Ref<Camera> cam, Vector2& localPoint)
{
    localPoint = Vector2(0.0f, 0.0f);
    Vector3 world;
    if (!ScreenPointToWorldPointOnRectangle(rect, screenPoint, cam, world))
        return false;
    // The hit lies in the plane through the rect's own origin, so its local z carries nothing.
    // With an unrotated, unscaled rect at (10, 10, 0) and world point (30, 40, 0), localPoint is
    // (20, 30).
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2(local.x, local.y);
    return true;
}

RectRef RectTransformUtility::RectChild(RectRef rect, int32_t index)
{
    mr::Ref<Transform> child = rect->GetChild(index);
    mr::Object* object = child.ObjectStart();
    // Null is ruled out first because GetClass needs an object. The class must be RectTransform
    // itself, so a plain Transform child is skipped, and op_Implicit then drops a child that is no
    // longer live.
    if (object == nullptr || object->GetClass() != mr::ClassOf<RectTransform>() || !OndrelEngine::Object::op_Implicit(child))
        return nullptr;
    return RectRef::FromObject(object);
}

void RectTransformUtility::MirrorLayoutOnAxis(RectRef rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (OndrelEngine::Object::op_Equality(rect, nullptr))
        return;
    if (recursive)
    {
        // The child count is read again before each child: a flip may change the hierarchy.
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            // Children get keepPositioning false even when the caller passed true: that choice
            // holds for the outermost rect alone, while positions below it flip with the layout.
            if (RectRef child = RectChild(rect, i); child.ObjectStart() != nullptr)
                MirrorLayoutOnAxis(child, axis, false, true);
        }
    }
    Vector2 pivot = rect->get_pivot();
    // A pivot of 0.25 becomes 0.75, so mirroring twice restores it. The vector is a local copy,
    // hence the write back through set_pivot.
    pivot.set_Item(axis, 1.0f - pivot[axis]);
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 anchoredPosition = rect->get_anchoredPosition();
    anchoredPosition.set_Item(axis, -anchoredPosition[axis]);
    rect->set_anchoredPosition(anchoredPosition);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // The old minimum is saved because the next line overwrites it. Anchors 0.1 and 0.4 become 0.6
    // and 0.9, still in order; reading the new minimum instead would give a maximum of 0.4.
    const float min = anchorMin[axis];
    anchorMin.set_Item(axis, 1.0f - anchorMax[axis]);
    anchorMax.set_Item(axis, 1.0f - min);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::SwapLayoutAxes(RectRef rect, bool keepPositioning, bool recursive)
{
    if (OndrelEngine::Object::op_Equality(rect, nullptr))
        return;
    if (recursive)
    {
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            if (RectRef child = RectChild(rect, i); child.ObjectStart() != nullptr)
                SwapLayoutAxes(child, false, true);
        }
    }
    // A sizeDelta of (160, 30) with pivot (0, 1) becomes (30, 160) with pivot (1, 0), whether or
    // not keepPositioning is set.
    rect->set_pivot(SwapComponents(rect->get_pivot()));
    rect->set_sizeDelta(SwapComponents(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(SwapComponents(rect->get_anchoredPosition()));
    rect->set_anchorMin(SwapComponents(rect->get_anchorMin()));
    rect->set_anchorMax(SwapComponents(rect->get_anchorMax()));
}
} // namespace OndrelEngine

// RectChild is not described here, so it stays a helper of the C++ side.
MR_DESCRIBE(OndrelEngine::RectTransformUtility, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "RectTransformUtility").Sealed();
    MR_STATIC_METHOD(c, RectangleContainsScreenPoint, mr::Public);
    MR_STATIC_METHOD(c, PixelAdjustPoint, mr::Public);
    MR_STATIC_METHOD(c, PixelAdjustRect, mr::Public);
    MR_STATIC_METHOD(c, RayFromScreenPoint, mr::Public);
    MR_STATIC_METHOD(c, ScreenPointToWorldPointOnRectangle, mr::Public);
    MR_STATIC_METHOD(c, ScreenPointToLocalPointInRectangle, mr::Public);
    MR_STATIC_METHOD(c, MirrorLayoutOnAxis, mr::Public);
    MR_STATIC_METHOD(c, SwapLayoutAxes, mr::Public);
    MR_STATIC_METHOD(c, SwapComponents, mr::Public);
}
