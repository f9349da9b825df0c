// OndrelEngine.RectTransformUtility: the geometric questions of screen-space user interfaces
// (whether a screen point lies in a rectangle, where it falls in the rectangle's plane, how a point
// or rectangle snaps to a pixel-perfect canvas) and the mirroring and transposing of layouts.
// Without a camera a screen point is a ray from z = -100 along +z. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

namespace OndrelEngine
{
class RectTransformUtility : public mr::Object
{
    MR_CLASS(RectTransformUtility, mr::Object)
public:
    // False for a null rect; with a camera, the camera's ray through the point against the rect.
    static bool RectangleContainsScreenPoint(mr::Ref<RectTransform> rect, Vector2 screenPoint, mr::Ref<Camera> cam);
    // The point, in the transform's space, snapped to the pixel grid of a pixel-perfect canvas.
    static Vector2 PixelAdjustPoint(Vector2 point, mr::Ref<Transform> elementTransform, mr::Ref<Canvas> canvas);
    // The rect transform's rectangle snapped likewise (the zero rectangle for a null one).
    static Rect PixelAdjustRect(mr::Ref<RectTransform> rectTransform, mr::Ref<Canvas> canvas);

    static Ray RayFromScreenPoint(mr::Ref<Camera> cam, Vector2 screenPos);
    // False, with worldPoint zero, when the ray runs along the rect's plane or meets it behind its
    // origin. A null rect raises NullReferenceException (worldPoint stays zero).
    static bool ScreenPointToWorldPointOnRectangle(mr::Ref<RectTransform> rect, Vector2 screenPoint, mr::Ref<Camera> cam, Vector3& worldPoint);
    // The same point in the rect's local space (z dropped); localPoint zero when false.
    static bool ScreenPointToLocalPointInRectangle(mr::Ref<RectTransform> rect, Vector2 screenPoint, mr::Ref<Camera> cam, Vector2& localPoint);
    // Flips pivot, and unless keepPositioning the anchored position and anchors, on axis 0 (x)
    // or 1 (y); another axis raises IndexOutOfRangeException before anything changes. Recursion
    // flips the live RectTransform children first, always with keepPositioning false.
    static void MirrorLayoutOnAxis(mr::Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    // Swaps x and y of pivot and size, and unless keepPositioning of the anchored position and
    // anchors; recursion as MirrorLayoutOnAxis.
    static void SwapLayoutAxes(mr::Ref<RectTransform> rect, bool keepPositioning, bool recursive);
    static Vector2 SwapComponents(Vector2 input) { return Vector2(input.y, input.x); }

private:
    // Child i of rect when it is exactly a live RectTransform, else null.
    static mr::Ref<RectTransform> RectChild(mr::Ref<RectTransform> rect, int32_t index);
};
} // namespace OndrelEngine
