/*
 * Answers whether a screen point hits a rect transform, and rounds points and rectangles to a
 * canvas's pixel grid. The hit test turns the rectangle into four world corners, then either casts
 * the camera's ray at two triangles or runs a flat polygon test on x and y. Both snapping calls
 * pass the Snaps gate first, then build a Snapper that carries element coordinates into canvas
 * space, rounds them there and carries them back. What they learn about a canvas comes through the
 * shared g_Queries table, so replacing it changes every later snapping call.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"

namespace RectTransformUtility
{
namespace
{
// The cast is unchecked, so the object passed must really be a UI::Canvas.
UI::Canvas& AsCanvas(Object& canvas)
{
    return static_cast<UI::Canvas&>(canvas);
}

// The canvas module's own answers (the bindings pass canvases only).
CanvasPixelQueries CanvasModuleQueries()
{
    CanvasPixelQueries q;
    q.isWorldSpace = [](Object& c) { return AsCanvas(c).GetRenderMode() == UI::kRenderModeWorldSpace; };
    q.rootScaleFactor = [](Object& c) { return AsCanvas(c).GetScaleFactor(); };
    q.isPixelPerfect = [](Object& c) { return AsCanvas(c).GetPixelPerfect(); };
    q.parentCanvas = [](Object& c) -> Object* { return AsCanvas(c).GetParentCanvas(); };
    q.transform = [](Object& c) -> Transform* { return AsCanvas(c).GetTransformPtr(); };
    return q;
}

// Shared by all the snapping helpers and read anew at each use; a Snapper keeps the results it
// computed, not the table.
CanvasPixelQueries g_Queries = CanvasModuleQueries();

// The first three entries are checked here, and HighestPixelPerfect relies on that when it calls
// isPixelPerfect. The parentCanvas and transform entries are not checked here, so their users test
// them. A zero scale is refused because Snap divides by it.
bool Snaps(Object* canvas)
{
    if (canvas == nullptr || g_Queries.isWorldSpace == nullptr || g_Queries.rootScaleFactor == nullptr || g_Queries.isPixelPerfect == nullptr)
        return false;
    return !g_Queries.isWorldSpace(*canvas) && g_Queries.rootScaleFactor(*canvas) != 0.0f && g_Queries.isPixelPerfect(*canvas);
}

// The highest canvas of the pixel-perfect chain above this one.
Object* HighestPixelPerfect(Object& canvas)
{
    Object* highest = &canvas;
    if (g_Queries.parentCanvas == nullptr)
        return highest;
    // The climb stops at the first parent that is not pixel perfect, even if a canvas further up
    // is. With no such parent the starting canvas itself is the result.
    for (Object* up = g_Queries.parentCanvas(canvas); up != nullptr && g_Queries.isPixelPerfect(*up); up = g_Queries.parentCanvas(*up))
        highest = up;
    return highest;
}

// p x M with the perspective divide; (0, 0, 0) for a divisor of magnitude at most 1e-7.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

// Holds the mapping between an element's space and the space of the topmost pixel-perfect canvas.
// Build it only after Snaps has accepted the canvas, and call Snap only when valid is true: the
// constructor leaves early without setting rectMin and scale.
struct Snapper
{
    Matrix4x4f toCanvas, fromCanvas;
    Vector2f rectMin;
    float scale;
    bool valid = false;

    Snapper(Transform& element, Object& canvas)
    {
        Object* top = HighestPixelPerfect(canvas);
        Transform* topTransform = g_Queries.transform != nullptr ? g_Queries.transform(*top) : nullptr;
        // The type test comes before the downcast, since a plain Transform has no rectangle to
        // take the grid's origin from.
        if (topTransform == nullptr || topTransform->GetType() != &ClassType::RectTransform)
            return;
        UI::RectTransform& rect = *static_cast<UI::RectTransform*>(topTransform);
        // Element space goes to world space and then into the canvas's local space. The inverse is
        // needed for the way back, so a matrix that cannot be inverted, such as one from an
        // element scaled to zero, leaves the snapper invalid.
        MultiplyMatrices4x4(rect.GetWorldToLocalMatrix(), element.GetLocalToWorldMatrix(), toCanvas);
        if (!InvertMatrix4x4Full(toCanvas, fromCanvas))
            return;
        const Rectf r = rect.GetRect();
        rectMin = Vector2f(r.x, r.y);
        // The scale is asked of the canvas passed in, while the rectangle and the matrices belong
        // to the topmost one.
        scale = g_Queries.rootScaleFactor(canvas);
        valid = true;
    }
    Vector3f Snap(const Vector3f& p) const
    {
        Vector3f q = ProjectPoint(toCanvas, p);
        // Rounds to the nearest pixel counted from the rectangle's minimum corner, not from the
        // canvas's pivot. With rectMin.x -50, scale 2 and q.x -39.7, the offset 10.3 becomes 20.6
        // pixels, rounds to 21, and returns as 10.5, giving -39.5. Halves go up because of the
        // floor after adding 0.5.
        q.x = rectMin.x + std::floor(scale * (q.x - rectMin.x) + 0.5f) / scale;
        q.y = rectMin.y + std::floor(scale * (q.y - rectMin.y) + 0.5f) / scale;
        return ProjectPoint(fromCanvas, q);
    }
};

float SegmentDistance(Vector2f p, Vector2f a, Vector2f b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // t is the position of the nearest point along the line, and the clamp keeps it on the
    // segment. For p (5, 3), a (0, 0) and b (4, 0), t is 20 / 16 = 1.25, clamped to 1, so the
    // distance is measured to b. A segment of no length keeps t at 0 and measures to a.
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}
} // namespace

// Replaces the whole table; null entries are not filled in from the canvas module. Pass the
// returned table back in to restore the earlier state.
CanvasPixelQueries SetCanvasPixelQueries(const CanvasPixelQueries& queries)
{
    const CanvasPixelQueries previous = g_Queries;
    g_Queries = queries;
    return previous;
}

bool RectangleContainsScreenPoint(UI::RectTransform* rectTransform, Vector2f point, Camera* camera)
{
    if (rectTransform == nullptr)
        return false;
    const Rectf r = rectTransform->GetRect();
    // The corners run around the outline, so neighbours in the array share an edge. Both the
    // triangle split along the 0-2 diagonal and the edge loops below depend on this order.
    const Vector3f local[4] = {Vector3f(r.x, r.y, 0.0f), Vector3f(r.x, r.y + r.height, 0.0f), Vector3f(r.x + r.width, r.y + r.height, 0.0f),
        Vector3f(r.x + r.width, r.y, 0.0f)};
    Vector3f corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = rectTransform->TransformPoint(local[i]);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(point);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) || IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    // Even-odd test: each edge crossed to the right of the point flips the result. For a square
    // from 0 to 10 and the point (5, 5), only the edge at x = 10 counts, so the point is inside.
    bool inside = false;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[(i + 1) % 4];
        // The first half is true only when the edge's ends lie on different sides of point.y, so
        // horizontal edges are skipped and the division never has a zero divisor.
        if ((point.y < a.y) != (point.y < b.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return true;
    // The crossing test is strict and misses some edges: for the square above, (10, 5) crosses
    // nothing. An exact distance of 0 to an edge brings such points back in, with no tolerance.
    float nearest = SegmentDistance(point, Vector2f(corners[0].x, corners[0].y), Vector2f(corners[1].x, corners[1].y));
    for (int i = 1; i < 4; ++i)
        nearest = std::min(nearest, SegmentDistance(point, Vector2f(corners[i].x, corners[i].y),
                                        Vector2f(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y)));
    return nearest == 0.0f;
}

Vector2f PixelAdjustPoint(Vector2f point, Transform* element, Object* canvas)
{
    if (element == nullptr || !Snaps(canvas))
        return point;
    const Snapper snapper(*element, *canvas);
    if (!snapper.valid)
        return point;
    const Vector3f q = snapper.Snap(Vector3f(point.x, point.y, 0.0f));
    return Vector2f(q.x, q.y);
}

Rectf PixelAdjustRect(UI::RectTransform* rectTransform, Object* canvas)
{
    if (rectTransform == nullptr)
        return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    const Rectf r = rectTransform->GetRect();
    if (!Snaps(canvas))
        return r;
    const Snapper snapper(*rectTransform, *canvas);
    if (!snapper.valid)
        return r;
    // Snaps the midpoints of the four sides, taking x from left and right and y from bottom and
    // top. The size can therefore change: at scale 1, with both spaces aligned and the grid
    // starting at 0, a side from 0.3 to 10.7 becomes 0 to 11, so the width goes from 10.4 to 11.
    const Vector3f left = snapper.Snap(Vector3f(r.x, r.y + r.height * 0.5f, 0.0f));
    const Vector3f bottom = snapper.Snap(Vector3f(r.x + r.width * 0.5f, r.y, 0.0f));
    const Vector3f right = snapper.Snap(Vector3f(r.x + r.width, r.y + r.height * 0.5f, 0.0f));
    const Vector3f top = snapper.Snap(Vector3f(r.x + r.width * 0.5f, r.y + r.height, 0.0f));
    return Rectf{left.x, bottom.y, right.x - left.x, top.y - bottom.y};
}
} // namespace RectTransformUtility
