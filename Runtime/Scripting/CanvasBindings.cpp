// The natives of the managed canvas API's internal calls (OndrelEngine.Canvas, CanvasGroup and
// CanvasRenderer): each resolves the managed receiver to its engine object (NullReferenceException
// for a null or destroyed one) and calls the canvas module. Object arguments resolve to their
// engine objects, null for none. Main thread.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace CanvasBindings
{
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
} // namespace CanvasBindings

#define ONDREL_CANVAS_ICALL(klass, method, function)                                                                       \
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
#undef ONDREL_CANVAS_ICALL
