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
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace CanvasBindings
{
using TextRendering::TextVertex;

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

int32_t Canvas_get_renderMode(ScriptingObjectPtr self) { return CanvasOf(self).GetRenderMode(); }
float Canvas_get_scaleFactor(ScriptingObjectPtr self) { return CanvasOf(self).GetScaleFactor(); }
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self) { return CanvasOf(self).GetPixelPerfect(); }
bool Canvas_get_overrideSorting(ScriptingObjectPtr self) { return CanvasOf(self).GetOverrideSorting(); }
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self) { return CanvasOf(self).IsRoot(); }
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial() { return Scripting::WrapperOrNull(UI::Canvas::GetDefaultCanvasMaterial()); }

float CanvasGroup_get_alpha(ScriptingObjectPtr self) { return GroupOf(self).GetAlpha(); }
bool CanvasGroup_get_interactable(ScriptingObjectPtr self) { return GroupOf(self).GetInteractable(); }
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self) { return GroupOf(self).GetBlocksRaycasts(); }
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self) { return GroupOf(self).GetIgnoreParentGroups(); }

void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetMesh(Scripting::NativeOrNull<Mesh>(mesh));
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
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
void CanvasRenderer_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBAf& color) { color = RendererOf(self).GetColor(); }
void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBAf& color) { RendererOf(self).SetColor(color); }

namespace
{
// The channel lists in the order their fields are written.
struct ChannelLists
{
    ScriptingObjectPtr positions, normals, colors, uv0, uv1, uv2, uv3, tangents;
};

template <class T, class Field>
void FillChannel(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const std::vector<TextVertex>& vertices, Field field)
{
    if (list == nullptr)
        return;
    std::vector<T> values(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        values[i] = field(vertices[i]);
    Scripting::FillManagedList(list, elementClass, values.data(), values.size());
}

std::vector<TextVertex> ReadVertices(ScriptingObjectPtr list)
{
    const size_t n = Scripting::ManagedListCount(list);
    std::vector<TextVertex> vertices(n);
    for (size_t i = 0; i < n; ++i)
        vertices[i] = Scripting::ManagedListElement<TextVertex>(list, i);
    return vertices;
}

// Element k of a channel list, or the channel's default when k is outside the list.
template <class T>
T ChannelAt(ScriptingObjectPtr list, int32_t k, const T& fallback)
{
    if (k < 0 || static_cast<size_t>(k) >= Scripting::ManagedListCount(list))
        return fallback;
    return Scripting::ManagedListElement<T>(list, static_cast<size_t>(k));
}
} // namespace

void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
    ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
    ScriptingObjectPtr tangents)
{
    const std::vector<TextVertex> vertices = ReadVertices(verts);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    FillChannel<Vector3f>(positions, core.vector3, vertices, [](const TextVertex& v) { return v.position; });
    FillChannel<Vector3f>(normals, core.vector3, vertices, [](const TextVertex& v) { return v.normal; });
    FillChannel<ColorRGBA32>(colors, core.color32, vertices, [](const TextVertex& v) { return v.color; });
    FillChannel<Vector2f>(uv0, core.vector2, vertices, [](const TextVertex& v) { return v.uv0; });
    FillChannel<Vector2f>(uv1, core.vector2, vertices, [](const TextVertex& v) { return v.uv1; });
    FillChannel<Vector2f>(uv2, core.vector2, vertices, [](const TextVertex& v) { return v.uv2; });
    FillChannel<Vector2f>(uv3, core.vector2, vertices, [](const TextVertex& v) { return v.uv3; });
    FillChannel<Vector4f>(tangents, core.vector4, vertices, [](const TextVertex& v) { return v.tangent; });
}

void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    if (indices == nullptr)
        return;
    const size_t n = Scripting::ManagedListCount(verts);
    std::vector<int32_t> values(n);
    for (size_t i = 0; i < n; ++i)
        values[i] = static_cast<int32_t>(i);
    Scripting::FillManagedList(indices, GetCommonScriptingClasses().int32, values.data(), values.size());
}

void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
    ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
    ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    if (verts == nullptr)
        return;
    const TextVertex defaults;
    const size_t m = Scripting::ManagedListCount(indices);
    std::vector<TextVertex> vertices(m);
    for (size_t i = 0; i < m; ++i)
    {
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
    Scripting::FillManagedList(verts, nullptr, vertices.data(), vertices.size());
}

bool RectTransformUtility_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f& point, ScriptingObjectPtr camera)
{
    Object* rectObject = Scripting::NativeOrNull<Object>(rect);
    UI::RectTransform* rectTransform =
        rectObject != nullptr && rectObject->GetType() == &ClassType::RectTransform ? static_cast<UI::RectTransform*>(rectObject) : nullptr;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform, point, Scripting::NativeOrNull<Camera>(camera));
}

void RectTransformUtility_PixelAdjustPoint(const Vector2f& point, ScriptingObjectPtr element, ScriptingObjectPtr canvas, Vector2f& out)
{
    out = RectTransformUtility::PixelAdjustPoint(point, Scripting::NativeOrNull<Transform>(element), Scripting::NativeOrNull<Object>(canvas));
}

void RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf& out)
{
    Object* rectObject = Scripting::NativeOrNull<Object>(rect);
    UI::RectTransform* rectTransform =
        rectObject != nullptr && rectObject->GetType() == &ClassType::RectTransform ? static_cast<UI::RectTransform*>(rectObject) : nullptr;
    out = RectTransformUtility::PixelAdjustRect(rectTransform, Scripting::NativeOrNull<Object>(canvas));
}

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
ONDREL_CANVAS_ICALL(CanvasRenderer, INTERNAL_CALL_GetColor, CanvasRenderer_INTERNAL_CALL_GetColor);
ONDREL_CANVAS_ICALL(CanvasRenderer, INTERNAL_CALL_SetColor, CanvasRenderer_INTERNAL_CALL_SetColor);
ONDREL_CANVAS_ICALL(CanvasRenderer, SplitUIVertexStreamsInternal, CanvasRenderer_SplitUIVertexStreamsInternal);
ONDREL_CANVAS_ICALL(CanvasRenderer, SplitIndicesStreamsInternal, CanvasRenderer_SplitIndicesStreamsInternal);
ONDREL_CANVAS_ICALL(CanvasRenderer, CreateUIVertexStreamInternal, CanvasRenderer_CreateUIVertexStreamInternal);
ONDREL_CANVAS_ICALL(RectTransformUtility, INTERNAL_CALL_RectangleContainsScreenPoint, RectTransformUtility_RectangleContainsScreenPoint);
ONDREL_CANVAS_ICALL(RectTransformUtility, INTERNAL_CALL_PixelAdjustPoint, RectTransformUtility_PixelAdjustPoint);
ONDREL_CANVAS_ICALL(RectTransformUtility, INTERNAL_CALL_PixelAdjustRect, RectTransformUtility_PixelAdjustRect);
ONDREL_CANVAS_ICALL(UISystemProfilerApi, BeginSample, UISystemProfilerApi_BeginSample);
ONDREL_CANVAS_ICALL(UISystemProfilerApi, EndSample, UISystemProfilerApi_EndSample);
ONDREL_CANVAS_ICALL(UISystemProfilerApi, AddMarker, UISystemProfilerApi_AddMarker);
#undef ONDREL_CANVAS_ICALL
