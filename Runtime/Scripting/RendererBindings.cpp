// The natives of OndrelEngine.Renderer's sorting calls and OndrelEngine.SortingLayer: sorting
// layers are kept by value (list position minus the position of "Default") on the renderer and
// by unique identifier in scripts; the tag manager holds the list. Main thread.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Renderer.h"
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
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SortingLayer_GetLayerValueFromID, "OndrelEngine.SortingLayer::GetLayerValueFromID",
    &RendererBindings::SortingLayer_GetLayerValueFromID);
