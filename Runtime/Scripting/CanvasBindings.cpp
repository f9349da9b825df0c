// The natives of the managed canvas API's internal calls (OndrelEngine.Canvas, CanvasGroup,
// CanvasRenderer, RectTransformUtility and UISystemProfilerApi): an instance call resolves its
// managed receiver to the engine object (NullReferenceException for a null or destroyed one) and
// calls the canvas module; object arguments resolve to their engine objects, null for none. The
// canvas renderer's whole-list conversions between UI vertex records and vertex channel lists and
// the rect-transform computations do their work here; the UI profiler's calls do nothing. Main
// thread.
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/CanvasBindings.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace CanvasBindings
{
using TextRendering::TextVertex;

// This and the two helpers below are how the instance natives reach their engine object. Each
// returns a reference, so the calls chained onto it need no null test.
UI::Canvas& CanvasOf(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<UI::Canvas>(self);
}
UI::CanvasGroup& GroupOf(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<UI::CanvasGroup>(self);
}
UI::CanvasRenderer& RendererOf(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<UI::CanvasRenderer>(self);
}

// The one-line natives below only resolve the receiver and forward. Clamping, change detection or
// marking for a rebuild, where there is any, is up to the canvas module.
int32_t Canvas_get_renderMode(ScriptingObjectPtr self) { return CanvasOf(self).GetRenderMode(); }
float Canvas_get_scaleFactor(ScriptingObjectPtr self) { return CanvasOf(self).GetScaleFactor(); }
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self) { return CanvasOf(self).GetPixelPerfect(); }
bool Canvas_get_overrideSorting(ScriptingObjectPtr self) { return CanvasOf(self).GetOverrideSorting(); }
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self) { return CanvasOf(self).IsRoot(); }
// A static call without a receiver, so nothing raises for a missing object; a missing material
// comes back as null.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial() { return Scripting::WrapperOrNull(UI::Canvas::GetDefaultCanvasMaterial()); }

float CanvasGroup_get_alpha(ScriptingObjectPtr self) { return GroupOf(self).GetAlpha(); }
bool CanvasGroup_get_interactable(ScriptingObjectPtr self) { return GroupOf(self).GetInteractable(); }
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self) { return GroupOf(self).GetBlocksRaycasts(); }
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self) { return GroupOf(self).GetIgnoreParentGroups(); }

void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // The receiver is resolved in a statement of its own, before the argument, so a destroyed
    // renderer raises whatever the second argument is. The other renderer natives that take an
    // object follow the same order.
    UI::CanvasRenderer& renderer = RendererOf(self);
    // A null or destroyed mesh is handed on as null and not refused.
    renderer.SetMesh(Scripting::NativeOrNull<Mesh>(mesh));
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    // The index is passed on unchanged, with no range test at this level.
    renderer.SetMaterial(Scripting::NativeOrNull<Material>(material), index);
}
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t count) { RendererOf(self).SetMaterialCount(count); }
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self) { return RendererOf(self).GetMaterialCount(); }
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetTexture(Scripting::NativeOrNull<Texture>(texture));
}
void CanvasRenderer_Clear(ScriptingObjectPtr self) { RendererOf(self).Clear(); }
bool CanvasRenderer_get_cull(ScriptingObjectPtr self) { return RendererOf(self).GetCull(); }
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool cull) { RendererOf(self).SetCull(cull); }
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self) { return RendererOf(self).GetAbsoluteDepth(); }
// The colour is returned through the reference parameter. The receiver is resolved before the
// assignment takes place, so a raise leaves the caller's colour as it was.
void CanvasRenderer_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBAf& color) { color = RendererOf(self).GetColor(); }
void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBAf& color) { RendererOf(self).SetColor(color); }

void Canvas_set_renderMode(ScriptingObjectPtr self, int32_t mode) { CanvasOf(self).SetRenderMode(mode); }
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    // Read from the root canvas, so a nested canvas reports its root's camera. The setter below
    // works on the receiver itself, without going to the root.
    return Scripting::WrapperOrNull(CanvasOf(self).GetRootCanvas().GetWorldCamera());
}
void Canvas_set_worldCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    UI::Canvas& canvas = CanvasOf(self);
    Object* native = Scripting::NativeOrNull<Object>(camera);
    // The canvas is given an instance id and not a pointer, with 0 for no camera. The argument is
    // resolved as a plain Object because only its id is needed.
    canvas.SetWorldCamera(native != nullptr ? native->GetInstanceID() : 0);
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value) { CanvasOf(self).SetScaleFactor(value); }
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self) { return CanvasOf(self).GetReferencePixelsPerUnit(); }
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value) { CanvasOf(self).SetReferencePixelsPerUnit(value); }
void Canvas_set_pixelPerfect(ScriptingObjectPtr self, bool value) { CanvasOf(self).SetPixelPerfect(value); }
float Canvas_get_planeDistance(ScriptingObjectPtr self) { return CanvasOf(self).GetPlaneDistance(); }
void Canvas_set_planeDistance(ScriptingObjectPtr self, float value) { CanvasOf(self).SetPlaneDistance(value); }
// The canvas's place in the manager's list; the list's length when it is not listed.
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    // Resolved first, so a destroyed canvas raises even when there is no manager.
    UI::Canvas& canvas = CanvasOf(self);
    UI::CanvasManager* manager = UI::GetCanvasManager();
    // Without a manager the result is 0, the same value the first canvas in the list would have.
    return manager != nullptr ? manager->IndexOf(canvas) : 0;
}
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value) { CanvasOf(self).SetOverrideSorting(value); }
// Values outside the 16-bit range wrap on their way in through the setter below: 40000 is handed
// on as 40000 - 65536 = -25536.
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self) { return CanvasOf(self).GetSortingOrder(); }
// The managed int32 is narrowed to the stored int16.
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value) { CanvasOf(self).SetSortingOrder(static_cast<int16_t>(value)); }
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self) { return CanvasOf(self).GetTargetDisplay(); }
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self) { return CanvasOf(self).GetSortingLayerID(); }
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t id) { CanvasOf(self).SetSortingLayerID(id); }
// The module returns the root by reference, so there is always a canvas to wrap here and the
// address is never null.
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self) { return Scripting::WrapperOrNull(&CanvasOf(self).GetRootCanvas()); }
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial() { return Scripting::WrapperOrNull(UI::Canvas::GetETC1SupportedCanvasMaterial()); }

void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value) { GroupOf(self).SetAlpha(value); }
void CanvasGroup_set_interactable(ScriptingObjectPtr self, bool value) { GroupOf(self).SetInteractable(value); }
void CanvasGroup_set_blocksRaycasts(ScriptingObjectPtr self, bool value) { GroupOf(self).SetBlocksRaycasts(value); }

void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const Rectf& rect)
{
    // The four components are position and size, not two corners: a rectangle at (10, 20) of 100
    // by 50 is passed as (10, 20, 100, 50) and not as (10, 20, 110, 70). Code that reads the
    // vector has to use the same convention.
    RendererOf(self).EnableRectClipping(Vector4f(rect.x, rect.y, rect.width, rect.height));
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self) { RendererOf(self).DisableRectClipping(); }
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value) { RendererOf(self).SetHasPopInstruction(value); }
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t count) { RendererOf(self).SetPopMaterialCount(count); }
// Works like SetMaterial but goes to the renderer's pop materials, whose count is set by its own
// native above.
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetPopMaterial(Scripting::NativeOrNull<Material>(material), index);
}
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    // A null or destroyed texture is handed on as null, as in SetTexture.
    renderer.SetAlphaTexture(Scripting::NativeOrNull<Texture>(texture));
}
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self) { return RendererOf(self).HasMoved(); }


namespace
{
// The channel lists in the order their fields are written.
struct ChannelLists
{
    ScriptingObjectPtr positions, normals, colors, uv0, uv1, uv2, uv3, tangents;
};

// A channel list filled from the vertices in place (no copy of either side).
template <class T, class Field>
void FillChannel(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const TextVertex* vertices, size_t count, Field field)
{
    // A null list means that the script does not want this channel, so it is skipped without an
    // error and the other channels are still filled.
    if (list == nullptr)
        return;
    // Entry i of the list is taken from vertex i through the field selector. The vertices pointer
    // is null when count is 0, so the selector may run only for indices below count.
    Scripting::FillManagedListWith<T>(list, elementClass, count, [&](size_t i) { return field(vertices[i]); });
}

// Element k of a channel list, or the channel's default when k is outside the list.
template <class T>
T ChannelAt(ScriptingObjectPtr list, int32_t k, const T& fallback)
{
    // Both ends are tested, so with 3 elements the indices 0 to 2 read the list while -1 and 3
    // take the fallback. This lets a channel be shorter than the others, or empty, without
    // spoiling the vertex being built.
    if (k < 0 || static_cast<size_t>(k) >= Scripting::ManagedListCount(list))
        return fallback;
    // Returned by value, so the result does not depend on the managed list staying as it is.
    return Scripting::ManagedListElement<T>(list, static_cast<size_t>(k));
}
} // namespace

// Turns one list of whole vertices into parallel channel lists, in which entry i of each list
// belongs to vertex i. CreateUIVertexStreamInternal below does the reverse, going through an index
// list.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
    ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
    ScriptingObjectPtr tangents)
{
    // Read where the vertex list keeps them: the channel lists are other lists, and the collector
    // moves nothing, so the items stay put while the channels grow.
    const size_t n = Scripting::ManagedListCount(verts);
    // The address of element 0 is taken only when there is one. The remaining vertices are then
    // reached by plain indexing, which relies on the list keeping its items in one contiguous
    // block.
    const TextVertex* vertices = n > 0 ? &Scripting::ManagedListElement<TextVertex>(verts, 0) : nullptr;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The template type and the managed element class describe the same element from the two sides
    // and have to agree in layout: Vector3f goes with vector3, ColorRGBA32 with color32. A channel
    // changed on one side only would fill the list with misread data.
    FillChannel<Vector3f>(positions, core.vector3, vertices, n, [](const TextVertex& v) { return v.position; });
    FillChannel<Vector3f>(normals, core.vector3, vertices, n, [](const TextVertex& v) { return v.normal; });
    FillChannel<ColorRGBA32>(colors, core.color32, vertices, n, [](const TextVertex& v) { return v.color; });
    // The four texture coordinate sets share one element type, so swapping two of these lists
    // would compile without complaint; the argument order is the only guard.
    FillChannel<Vector2f>(uv0, core.vector2, vertices, n, [](const TextVertex& v) { return v.uv0; });
    FillChannel<Vector2f>(uv1, core.vector2, vertices, n, [](const TextVertex& v) { return v.uv1; });
    FillChannel<Vector2f>(uv2, core.vector2, vertices, n, [](const TextVertex& v) { return v.uv2; });
    FillChannel<Vector2f>(uv3, core.vector2, vertices, n, [](const TextVertex& v) { return v.uv3; });
    // Tangents have four components, unlike the normals, hence vector4 here.
    FillChannel<Vector4f>(tangents, core.vector4, vertices, n, [](const TextVertex& v) { return v.tangent; });
}

// Writes the identity sequence, one index for each vertex: 4 vertices give 0, 1, 2, 3. This fits
// the split above, which keeps every vertex as its own entry and merges no duplicates. Only the
// length of the vertex list matters; its contents are not read.
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    // As with the channels, a null list means the result is not wanted.
    if (indices == nullptr)
        return;
    const size_t n = Scripting::ManagedListCount(verts);
    Scripting::FillManagedListWith<int32_t>(indices, GetCommonScriptingClasses().int32, n, [](size_t i) { return static_cast<int32_t>(i); });
}

// Builds one whole vertex for each index, so the output is as long as the index list and not as
// the position list. Vertices shared through indices are written out once per use: indices 0, 1,
// 2, 2, 3, 0 over 4 positions give 6 vertices, of which the third and fourth are equal, as are the
// first and last.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
    ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
    ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    if (verts == nullptr)
        return;
    // A default-constructed vertex supplies the fallback for each field, so a change to the
    // defaults of TextVertex also changes what missing channel entries produce here.
    const TextVertex defaults;
    const size_t m = Scripting::ManagedListCount(indices);
    // The vertices are collected natively first, so the managed output list is not touched until
    // all channels have been read.
    std::vector<TextVertex> vertices(m);
    for (size_t i = 0; i < m; ++i)
    {
        // The index is kept signed and unchecked here; ChannelAt tests it against each list on its
        // own. An index of 5 can therefore find a position and still take the default tangent when
        // the tangent list has only 4 entries.
        const int32_t k = Scripting::ManagedListElement<int32_t>(indices, i);
        TextVertex& v = vertices[i];
        v.position = ChannelAt(positions, k, defaults.position);
        v.normal = ChannelAt(normals, k, defaults.normal);
        v.color = ChannelAt(colors, k, defaults.color);
        v.uv0 = ChannelAt(uv0, k, defaults.uv0);
        v.uv1 = ChannelAt(uv1, k, defaults.uv1);
        v.uv2 = ChannelAt(uv2, k, defaults.uv2);
        v.uv3 = ChannelAt(uv3, k, defaults.uv3);
        v.tangent = ChannelAt(tangents, k, defaults.tangent);
    }
    // One bulk fill from the contiguous vector. With no indices the vector is empty and data() may
    // be null, which is why the size is passed beside it.
    Scripting::FillManagedList(verts, nullptr, vertices.data(), vertices.size());
}

// A static call, so its object arguments are optional: a null or destroyed rect or camera reaches
// the utility as null instead of raising.
bool RectTransformUtility_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f& point, ScriptingObjectPtr camera)
{
    Object* rectObject = Scripting::NativeOrNull<Object>(rect);
    // Compares for the exact type, not for a derived one, and does so before the static_cast. Any
    // other object, a plain Transform for instance, is treated as no rect at all.
    UI::RectTransform* rectTransform =
        rectObject != nullptr && rectObject->GetType() == &ClassType::RectTransform ? static_cast<UI::RectTransform*>(rectObject) : nullptr;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform, point, Scripting::NativeOrNull<Camera>(camera));
}

namespace
{
// The canvas argument's engine canvas, or null.
Object* CanvasArgument(ScriptingObjectPtr canvas)
{
    Object* native = Scripting::NativeOrNull<Object>(canvas);
    return native != nullptr && native->GetType() == &ClassType::Canvas ? native : nullptr;
}
} // namespace

void RectTransformUtility_PixelAdjustPoint(const Vector2f& point, ScriptingObjectPtr element, ScriptingObjectPtr canvas, Vector2f& out)
{
    Object* elementObject = Scripting::NativeOrNull<Object>(element);
    // Wider than the tests for a rect: Transform and every type derived from it are accepted,
    // since this function works on a point and needs no rectangle from the element.
    Transform* transform =
        elementObject != nullptr && elementObject->IsDerivedFrom(&ClassType::Transform) ? static_cast<Transform*>(elementObject) : nullptr;
    // The result is assigned after the computation has read its input, so point and out may be the
    // same vector.
    out = RectTransformUtility::PixelAdjustPoint(point, transform, CanvasArgument(canvas));
}

void RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf& out)
{
    Object* rectObject = Scripting::NativeOrNull<Object>(rect);
    // The exact type again, as in the containment test, because the utility takes a RectTransform
    // here and a plain Transform could not be cast to one.
    UI::RectTransform* rectTransform =
        rectObject != nullptr && rectObject->GetType() == &ClassType::RectTransform ? static_cast<UI::RectTransform*>(rectObject) : nullptr;
    out = RectTransformUtility::PixelAdjustRect(rectTransform, CanvasArgument(canvas));
}

// This and the two calls below have empty bodies but still have to exist, since the registrations
// take their addresses and scripts may call them. The unnamed parameters keep the signatures in
// line with the managed declarations.
void UISystemProfilerApi_BeginSample(int32_t)
{
}
void UISystemProfilerApi_EndSample(int32_t)
{
}
void UISystemProfilerApi_AddMarker(ScriptingObjectPtr, ScriptingObjectPtr)
{
}
} // namespace CanvasBindings

// Unlike a macro for a single class, this one also takes the class, which goes into both the
// identifier and the managed name. Canvas with get_alpha would collide with nothing in
// CanvasGroup: the latter gives Register_CanvasGroup_get_alpha and
// "OndrelEngine.CanvasGroup::get_alpha".
#define ONDREL_CANVAS_ICALL(klass, method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_##klass##_##method, "OndrelEngine." #klass "::" #method, &CanvasBindings::function)
ONDREL_CANVAS_ICALL(Canvas, get_renderMode, Canvas_get_renderMode);
ONDREL_CANVAS_ICALL(Canvas, get_scaleFactor, Canvas_get_scaleFactor);
ONDREL_CANVAS_ICALL(Canvas, get_pixelPerfect, Canvas_get_pixelPerfect);
ONDREL_CANVAS_ICALL(Canvas, get_overrideSorting, Canvas_get_overrideSorting);
ONDREL_CANVAS_ICALL(Canvas, get_isRootCanvas, Canvas_get_isRootCanvas);
ONDREL_CANVAS_ICALL(Canvas, GetDefaultCanvasMaterial, Canvas_GetDefaultCanvasMaterial);
ONDREL_CANVAS_ICALL(CanvasGroup, get_alpha, CanvasGroup_get_alpha);
ONDREL_CANVAS_ICALL(CanvasGroup, get_interactable, CanvasGroup_get_interactable);
ONDREL_CANVAS_ICALL(CanvasGroup, get_blocksRaycasts, CanvasGroup_get_blocksRaycasts);
ONDREL_CANVAS_ICALL(CanvasGroup, get_ignoreParentGroups, CanvasGroup_get_ignoreParentGroups);
ONDREL_CANVAS_ICALL(CanvasRenderer, SetMesh, CanvasRenderer_SetMesh);
ONDREL_CANVAS_ICALL(CanvasRenderer, SetMaterial, CanvasRenderer_SetMaterial);
ONDREL_CANVAS_ICALL(CanvasRenderer, set_materialCount, CanvasRenderer_set_materialCount);
ONDREL_CANVAS_ICALL(CanvasRenderer, get_materialCount, CanvasRenderer_get_materialCount);
ONDREL_CANVAS_ICALL(CanvasRenderer, SetTexture, CanvasRenderer_SetTexture);
ONDREL_CANVAS_ICALL(CanvasRenderer, Clear, CanvasRenderer_Clear);
ONDREL_CANVAS_ICALL(CanvasRenderer, get_cull, CanvasRenderer_get_cull);
ONDREL_CANVAS_ICALL(CanvasRenderer, set_cull, CanvasRenderer_set_cull);
ONDREL_CANVAS_ICALL(CanvasRenderer, get_absoluteDepth, CanvasRenderer_get_absoluteDepth);
// The managed name keeps its INTERNAL_CALL_ prefix, and here the native repeats it. The
// rect-transform natives below leave the prefix out, so their two names differ.
ONDREL_CANVAS_ICALL(CanvasRenderer, INTERNAL_CALL_GetColor, CanvasRenderer_INTERNAL_CALL_GetColor);
ONDREL_CANVAS_ICALL(CanvasRenderer, INTERNAL_CALL_SetColor, CanvasRenderer_INTERNAL_CALL_SetColor);
ONDREL_CANVAS_ICALL(CanvasRenderer, SplitUIVertexStreamsInternal, CanvasRenderer_SplitUIVertexStreamsInternal);
ONDREL_CANVAS_ICALL(CanvasRenderer, SplitIndicesStreamsInternal, CanvasRenderer_SplitIndicesStreamsInternal);
ONDREL_CANVAS_ICALL(CanvasRenderer, CreateUIVertexStreamInternal, CanvasRenderer_CreateUIVertexStreamInternal);
ONDREL_CANVAS_ICALL(RectTransformUtility, INTERNAL_CALL_RectangleContainsScreenPoint, RectTransformUtility_RectangleContainsScreenPoint);
ONDREL_CANVAS_ICALL(RectTransformUtility, INTERNAL_CALL_PixelAdjustPoint, RectTransformUtility_PixelAdjustPoint);
ONDREL_CANVAS_ICALL(RectTransformUtility, INTERNAL_CALL_PixelAdjustRect, RectTransformUtility_PixelAdjustRect);
// Registered although the natives do nothing, so that a script's profiler calls find a native to
// run.
ONDREL_CANVAS_ICALL(UISystemProfilerApi, BeginSample, UISystemProfilerApi_BeginSample);
ONDREL_CANVAS_ICALL(UISystemProfilerApi, EndSample, UISystemProfilerApi_EndSample);
ONDREL_CANVAS_ICALL(UISystemProfilerApi, AddMarker, UISystemProfilerApi_AddMarker);
ONDREL_CANVAS_ICALL(Canvas, set_renderMode, Canvas_set_renderMode);
ONDREL_CANVAS_ICALL(Canvas, get_worldCamera, Canvas_get_worldCamera);
ONDREL_CANVAS_ICALL(Canvas, set_worldCamera, Canvas_set_worldCamera);
ONDREL_CANVAS_ICALL(Canvas, set_scaleFactor, Canvas_set_scaleFactor);
ONDREL_CANVAS_ICALL(Canvas, get_referencePixelsPerUnit, Canvas_get_referencePixelsPerUnit);
ONDREL_CANVAS_ICALL(Canvas, set_referencePixelsPerUnit, Canvas_set_referencePixelsPerUnit);
ONDREL_CANVAS_ICALL(Canvas, set_pixelPerfect, Canvas_set_pixelPerfect);
ONDREL_CANVAS_ICALL(Canvas, get_planeDistance, Canvas_get_planeDistance);
ONDREL_CANVAS_ICALL(Canvas, set_planeDistance, Canvas_set_planeDistance);
ONDREL_CANVAS_ICALL(Canvas, get_renderOrder, Canvas_get_renderOrder);
ONDREL_CANVAS_ICALL(Canvas, set_overrideSorting, Canvas_set_overrideSorting);
ONDREL_CANVAS_ICALL(Canvas, get_sortingOrder, Canvas_get_sortingOrder);
ONDREL_CANVAS_ICALL(Canvas, set_sortingOrder, Canvas_set_sortingOrder);
ONDREL_CANVAS_ICALL(Canvas, get_targetDisplay, Canvas_get_targetDisplay);
ONDREL_CANVAS_ICALL(Canvas, get_sortingLayerID, Canvas_get_sortingLayerID);
ONDREL_CANVAS_ICALL(Canvas, set_sortingLayerID, Canvas_set_sortingLayerID);
ONDREL_CANVAS_ICALL(Canvas, get_rootCanvas, Canvas_get_rootCanvas);
ONDREL_CANVAS_ICALL(Canvas, GetETC1SupportedCanvasMaterial, Canvas_GetETC1SupportedCanvasMaterial);
ONDREL_CANVAS_ICALL(CanvasGroup, set_alpha, CanvasGroup_set_alpha);
ONDREL_CANVAS_ICALL(CanvasGroup, set_interactable, CanvasGroup_set_interactable);
ONDREL_CANVAS_ICALL(CanvasGroup, set_blocksRaycasts, CanvasGroup_set_blocksRaycasts);
// The rectangle crosses by reference, so this goes by the prefixed managed name, while
// DisableRectClipping below passes no struct and uses its plain one.
ONDREL_CANVAS_ICALL(CanvasRenderer, INTERNAL_CALL_EnableRectClipping, CanvasRenderer_INTERNAL_CALL_EnableRectClipping);
ONDREL_CANVAS_ICALL(CanvasRenderer, DisableRectClipping, CanvasRenderer_DisableRectClipping);
ONDREL_CANVAS_ICALL(CanvasRenderer, set_hasPopInstruction, CanvasRenderer_set_hasPopInstruction);
ONDREL_CANVAS_ICALL(CanvasRenderer, set_popMaterialCount, CanvasRenderer_set_popMaterialCount);
ONDREL_CANVAS_ICALL(CanvasRenderer, SetPopMaterial, CanvasRenderer_SetPopMaterial);
ONDREL_CANVAS_ICALL(CanvasRenderer, SetAlphaTexture, CanvasRenderer_SetAlphaTexture);
ONDREL_CANVAS_ICALL(CanvasRenderer, get_hasMoved, CanvasRenderer_get_hasMoved);
#undef ONDREL_CANVAS_ICALL
