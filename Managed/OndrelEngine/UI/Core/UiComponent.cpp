/*
 * Describes the base UI component to the managed runtime: its name, its constructor and its
 * virtual handlers, which the class leaves empty except for the two state queries, IsActive and
 * IsDestroyed.
 */
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

MR_DESCRIBE(OndrelEngine::UI::UiComponent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "UiComponent");
    MR_CTOR(c, ctor);
    // The slot order every subclass shares.
    MR_METHOD(c, Awake, mr::Protected).Virtual();
    // Registration follows the declaration order of the class; a handler inserted here would move
    // the slots of those after it.
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnDestroy, mr::Protected).Virtual();
    MR_METHOD(c, IsActive, mr::Public).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, OnBeforeTransformParentChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnTransformParentChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnDidApplyAnimationProperties, mr::Protected).Virtual();
    MR_METHOD(c, OnCanvasGroupChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnCanvasHierarchyChanged, mr::Protected).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
}
