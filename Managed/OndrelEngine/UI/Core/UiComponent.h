// OndrelEngine.UI.UiComponent: the base of every component of the UI library and of the game's
// screen scripts. It gives each engine message a UI component reacts to a virtual handler with an
// empty default, in a fixed order, and the two guards the library checks (IsActive, IsDestroyed).
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"

namespace OndrelEngine::UI
{
class UiComponent : public MonoBehaviour
{
    MR_CLASS(UiComponent, MonoBehaviour)
public:
    void ctor() { Base::ctor(); }

    // The engine's messages, by name. Overrides of OnEnable call the base first; overrides of
    // OnDisable call it last.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Enabled, and the game object active in the hierarchy.
    virtual bool IsActive() { return get_isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
    // True once the engine object behind this component is gone, while the reference is held.
    virtual bool IsDestroyed() { return Object::op_Equality(mr::Ref<Object>(this), nullptr); }
};

// Engine-object tests the library uses everywhere (inline: they run in every comparison and
// dispatch): a destroyed object counts as null, and two references are equal when both are null
// in that sense or both are the same object.
template <class A>
bool IsNull(mr::Ref<A> a)
{
    mr::Object* object = a.ObjectStart();
    return object == nullptr || !static_cast<Object*>(object)->IsAlive();
}
template <class A, class B>
bool SameObject(mr::Ref<A> a, mr::Ref<B> b)
{
    if (a.ObjectStart() != nullptr && b.ObjectStart() != nullptr)
        return a.ObjectStart() == b.ObjectStart();
    return IsNull(a) && IsNull(b);
}
} // namespace OndrelEngine::UI
