// The bindings of OndrelEngine.CanvasGroup, and the descriptions of it and of RaycastLocationFilter.
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using GroupRef = mr::Ref<CanvasGroup>;

// Forwards a canvas group's settings to engine natives bound by managed signature, and describes
// the group and the raycast filter interface to the managed runtime. The group keeps no copy of
// its settings, so its filter answer, which reads the blocks-raycasts flag, follows the engine's
// current value.
float CanvasGroup::get_alpha()
{
    return MR_ICALL("OndrelEngine.CanvasGroup::get_alpha()", float (*)(GroupRef))(GroupRef(this));
}
bool CanvasGroup::get_interactable()
{
    return MR_ICALL("OndrelEngine.CanvasGroup::get_interactable()", bool (*)(GroupRef))(GroupRef(this));
}
bool CanvasGroup::get_blocksRaycasts()
{
    return MR_ICALL("OndrelEngine.CanvasGroup::get_blocksRaycasts()", bool (*)(GroupRef))(GroupRef(this));
}
void CanvasGroup::set_alpha(float value)
{
    MR_ICALL("OndrelEngine.CanvasGroup::set_alpha(System.Single)", void (*)(GroupRef, float))(GroupRef(this), value);
}
void CanvasGroup::set_interactable(bool value)
{
    // System.Boolean in the text and bool in the pointer type are the same parameter and must stay
    // in step.
    MR_ICALL("OndrelEngine.CanvasGroup::set_interactable(System.Boolean)", void (*)(GroupRef, bool))(GroupRef(this), value);
}
void CanvasGroup::set_blocksRaycasts(bool value)
{
    MR_ICALL("OndrelEngine.CanvasGroup::set_blocksRaycasts(System.Boolean)", void (*)(GroupRef, bool))(GroupRef(this), value);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return MR_ICALL("OndrelEngine.CanvasGroup::get_ignoreParentGroups()", bool (*)(GroupRef))(GroupRef(this));
}
} // namespace OndrelEngine

MR_DESCRIBE_INTERFACE(OndrelEngine::RaycastLocationFilter, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "RaycastLocationFilter");
    // Marked virtual so that a call through the interface reaches the implementing class's
    // override.
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::CanvasGroup, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "CanvasGroup").Sealed();
    // Pairs with the virtual IsLocationValid below, which is the group's implementation of this
    // interface.
    c.Implements<OndrelEngine::RaycastLocationFilter>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, alpha);
    MR_PROPERTY(c, interactable);
    MR_PROPERTY(c, blocksRaycasts);
    // Described without a setter because the class offers none.
    MR_PROPERTY_GET(c, ignoreParentGroups);
    MR_METHOD(c, AcceptsRaycastAt, mr::Public);
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
}
