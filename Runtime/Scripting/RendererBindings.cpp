// The natives of OndrelEngine.Renderer's sorting and material calls and OndrelEngine.SortingLayer:
// sorting layers are kept by value (list position minus the position of "Default") on the
// renderer and by unique identifier in scripts; the tag manager holds the list. A renderer's
// material slot 0 is what "material" (its own copy, made on first read) and "sharedMaterial"
// stand for. Main thread.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace RendererBindings
{
Renderer& RendererOrRaise(ScriptingObjectPtr self)
{
    return static_cast<Renderer&>(Scripting::NativeOrRaise<Object>(self));
}

// 0 when the renderer's value lies outside the list.
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererOrRaise(self);
    TagManager* tags = GetTagManager();
    return tags != nullptr ? static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromValue(renderer.GetSortingLayer())) : 0;
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return RendererOrRaise(self).GetSortingOrder();
}

// The renderer's own copy of its first material (null when it has none).
ScriptingObjectPtr Renderer_GetMaterial(ScriptingObjectPtr self)
{
    return Scripting::WrapperOrNull(RendererOrRaise(self).GetMaterialInstance(0, false));
}

ScriptingObjectPtr Renderer_GetSharedMaterial(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererOrRaise(self);
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return Scripting::WrapperOrNull(Object::IDToPointer(renderer.GetMaterial(0)));
}

// Slot 0 becomes the material (null for none), the list growing to one entry when empty.
void Renderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = RendererOrRaise(self);
    Object* native = Scripting::NativeOrNull<Object>(material);
    if (renderer.GetMaterialCount() == 0)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(native != nullptr ? native->GetInstanceID() : 0, 0);
}

// Every slot's material (null entries for empty slots).
ScriptingArrayPtr Renderer_GetSharedMaterialArray(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererOrRaise(self);
    ScriptingClassPtr element = GetCoreScriptingClasses().material;
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = element != nullptr ? Scripting::NewArray(element, sizeof(ScriptingObjectPtr), static_cast<size_t>(count)) : nullptr;
    for (int i = 0; array != nullptr && i < count; ++i)
    {
        const int32_t id = renderer.GetMaterial(i);
        Scripting::SetArrayElement(array, static_cast<size_t>(i), id != 0 ? Scripting::WrapperOrNull(Object::IDToPointer(id)) : nullptr);
    }
    return array;
}

// 0 for the id 0 and for ids no layer carries.
int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)) : 0;
}
} // namespace RendererBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Renderer_get_sortingLayerID, "OndrelEngine.Renderer::get_sortingLayerID",
    &RendererBindings::Renderer_get_sortingLayerID);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Renderer_get_sortingOrder, "OndrelEngine.Renderer::get_sortingOrder",
    &RendererBindings::Renderer_get_sortingOrder);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Renderer_GetMaterial, "OndrelEngine.Renderer::GetMaterial", &RendererBindings::Renderer_GetMaterial);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Renderer_GetSharedMaterial, "OndrelEngine.Renderer::GetSharedMaterial",
    &RendererBindings::Renderer_GetSharedMaterial);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Renderer_SetMaterial, "OndrelEngine.Renderer::SetMaterial", &RendererBindings::Renderer_SetMaterial);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Renderer_GetSharedMaterialArray, "OndrelEngine.Renderer::GetSharedMaterialArray",
    &RendererBindings::Renderer_GetSharedMaterialArray);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SortingLayer_GetLayerValueFromID, "OndrelEngine.SortingLayer::GetLayerValueFromID",
    &RendererBindings::SortingLayer_GetLayerValueFromID);
