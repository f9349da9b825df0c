// The canvas natives the tests call directly. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace CanvasBindings
{
// Declares the canvas natives as plain functions, so that native callers can use them without
// going through a script. Managed objects come in as ScriptingObjectPtr, while points and
// rectangles use the engine's own math types.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
    ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
    ScriptingObjectPtr tangents);
// Takes the same kind of verts argument as the vertex split above but deals with the indices
// alone, so a caller that wants both makes two calls.
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices);
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
    ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
    ScriptingObjectPtr tangents, ScriptingObjectPtr indices);
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self);
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self);
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value);
bool RectTransformUtility_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f& point, ScriptingObjectPtr camera);
// Returns nothing: the adjusted point is handed back through out, and point itself is left as it
// was.
void RectTransformUtility_PixelAdjustPoint(const Vector2f& point, ScriptingObjectPtr element, ScriptingObjectPtr canvas, Vector2f& out);
void RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf& out);
} // namespace CanvasBindings
