// The bindings of OndrelEngine.CanvasGroup and RectTransformUtility's pixel snapping, and the
// descriptions of those and of RaycastLocationFilter.
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using GroupRef = mr::Ref<CanvasGroup>;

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

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, mr::Ref<Transform> elementTransform, mr::Ref<Canvas> canvas)
{
    Vector2 result;
    MR_ICALL("OndrelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(OndrelEngine.Vector2&,OndrelEngine.Transform,OndrelEngine.Canvas,"
             "OndrelEngine.Vector2&)",
        void (*)(Vector2&, mr::Ref<Transform>, mr::Ref<Canvas>, Vector2&))(point, elementTransform, canvas, result);
    return result;
}
Rect RectTransformUtility::PixelAdjustRect(mr::Ref<RectTransform> rectTransform, mr::Ref<Canvas> canvas)
{
    Rect result;
    MR_ICALL("OndrelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(OndrelEngine.RectTransform,OndrelEngine.Canvas,OndrelEngine.Rect&)",
        void (*)(mr::Ref<RectTransform>, mr::Ref<Canvas>, Rect&))(rectTransform, canvas, result);
    return result;
}
} // namespace OndrelEngine

MR_DESCRIBE_INTERFACE(OndrelEngine::RaycastLocationFilter, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "RaycastLocationFilter");
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::CanvasGroup, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "CanvasGroup").Sealed();
    c.Implements<OndrelEngine::RaycastLocationFilter>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, alpha);
    MR_PROPERTY(c, interactable);
    MR_PROPERTY(c, blocksRaycasts);
    MR_PROPERTY_GET(c, ignoreParentGroups);
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::RectTransformUtility, c)
{
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "RectTransformUtility").Sealed();
    MR_STATIC_METHOD(c, PixelAdjustPoint, mr::Public);
    MR_STATIC_METHOD(c, PixelAdjustRect, mr::Public);
}
