// Rect-transform utilities of the canvas UI: whether a screen point lies in a rect transform
// (through a camera's ray, or in the plane without one), and points and rectangles snapped to
// the pixel grid of a pixel-perfect canvas. The canvas facts come through CanvasPixelQueries:
// the canvas module's own unless a test installs others. Main thread.
#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Camera;
class Object;
class Transform;
namespace UI
{
class RectTransform;
}

namespace RectTransformUtility
{
// What the snapping asks of a canvas (null canvases are never passed).
struct CanvasPixelQueries
{
    bool (*isWorldSpace)(Object& canvas) = nullptr;       // effective render mode WorldSpace
    float (*rootScaleFactor)(Object& canvas) = nullptr;   // the root canvas's scale factor
    bool (*isPixelPerfect)(Object& canvas) = nullptr;     // effective pixel perfect
    Object* (*parentCanvas)(Object& canvas) = nullptr;    // the nearest canvas above, or null
    Transform* (*transform)(Object& canvas) = nullptr;    // the canvas's game object's transform
};
/// Installs other queries (null entries: no canvas snaps); returns the previous ones.
CanvasPixelQueries SetCanvasPixelQueries(const CanvasPixelQueries& queries);

/// False without a rect transform; on an edge counts as inside.
bool RectangleContainsScreenPoint(UI::RectTransform* rectTransform, Vector2f point, Camera* camera);
/// The point in the element's space snapped to the canvas's pixels (unchanged unless it snaps).
Vector2f PixelAdjustPoint(Vector2f point, Transform* element, Object* canvas);
/// The rect transform's rectangle snapped (the zero rect without one).
Rectf PixelAdjustRect(UI::RectTransform* rectTransform, Object* canvas);
} // namespace RectTransformUtility
