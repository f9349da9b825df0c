/*
 * Reads and writes single float components of a rect transform's local z and layout values for
 * animation, through plain function pairs that the constructor registers under property names.
 * Each function narrows the untyped object with Target; for null or another type the getters
 * return 0 and the setters do nothing. A layout write takes the current two-component value,
 * replaces one component, passes it to the public setter and then asks for driven properties to be
 * reapplied.
 */
#include "Runtime/Transform/RectTransformAnimationBinding.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
using UI::RectTransform;

RectTransform* Target(Object* target)
{
    return target != nullptr && target->IsDerivedFrom(&ClassType::RectTransform) ? static_cast<RectTransform*>(target) : nullptr;
}

float GetLocalZ(Object* o)
{
    RectTransform* t = Target(o);
    return t != nullptr ? t->GetLocalPosition().z : 0.0f;
}
void SetLocalZ(Object* o, float value)
{
    RectTransform* t = Target(o);
    if (t == nullptr)
        return;
    const Vector3f p = t->GetLocalPosition();
    if (p.z == value)
        return;
    // The internal setter marks the change but does not queue the hierarchy. In
    // Transform::AfterLoad a mode other than 0 does not copy the serialized fields over the slot,
    // so the z stored here survives that step.
    t->SetLocalPositionInternal(Vector3f(p.x, p.y, value), 0);
    t->AfterLoad(16);
}

// One getter and setter pair per component of a layout value.
template <int Axis>
float AxisComponent(const Vector2f& v)
{
    return Axis == 0 ? v.x : v.y;
}
// Works on its own copy: With<1> on (3, 4) with value 9 returns (3, 9).
template <int Axis>
Vector2f With(Vector2f v, float value)
{
    (Axis == 0 ? v.x : v.y) = value;
    return v;
}

template <int Axis>
float GetAnchoredPosition(Object* o)
{
    RectTransform* t = Target(o);
    return t != nullptr ? AxisComponent<Axis>(t->GetAnchoredPosition()) : 0.0f;
}
template <int Axis>
void SetAnchoredPosition(Object* o, float value)
{
    if (RectTransform* t = Target(o))
    {
        // The getter brings pending outside moves in first, so the axis that is not animated is
        // written back with its current value.
        t->SetAnchoredPosition(With<Axis>(t->GetAnchoredPosition(), value));
        t->SendReapplyDrivenProperties();
    }
}

// Set takes no part in reading; it is a parameter so that RECT_FIELD can give getter and setter
// the same template arguments.
template <const Vector2f& (RectTransform::*Get)() const, void (RectTransform::*Set)(const Vector2f&), int Axis>
float GetField(Object* o)
{
    RectTransform* t = Target(o);
    return t != nullptr ? AxisComponent<Axis>((t->*Get)()) : 0.0f;
}
template <const Vector2f& (RectTransform::*Get)() const, void (RectTransform::*Set)(const Vector2f&), int Axis>
void SetField(Object* o, float value)
{
    if (RectTransform* t = Target(o))
    {
        (t->*Set)(With<Axis>((t->*Get)(), value));
        t->SendReapplyDrivenProperties();
    }
}

// Expands to two arguments, the getter's and the setter's address, in the order RegisterProperty
// takes them.
#define RECT_FIELD(Get, Set, Axis) \
    &GetField<&RectTransform::Get, &RectTransform::Set, Axis>, &SetField<&RectTransform::Get, &RectTransform::Set, Axis>
} // namespace

RectTransformPropertyBinding::RectTransformPropertyBinding()
{
    const TypeRecord* f = &MessageParameterType::Float;
    m_Properties.RegisterProperty("m_LocalPosition.z", f, &GetLocalZ, &SetLocalZ);
    m_Properties.RegisterProperty("m_AnchoredPosition.x", f, &GetAnchoredPosition<0>, &SetAnchoredPosition<0>);
    m_Properties.RegisterProperty("m_AnchoredPosition.y", f, &GetAnchoredPosition<1>, &SetAnchoredPosition<1>);
    m_Properties.RegisterProperty("m_AnchorMin.x", f, RECT_FIELD(GetAnchorMin, SetAnchorMin, 0));
    m_Properties.RegisterProperty("m_AnchorMin.y", f, RECT_FIELD(GetAnchorMin, SetAnchorMin, 1));
    m_Properties.RegisterProperty("m_AnchorMax.x", f, RECT_FIELD(GetAnchorMax, SetAnchorMax, 0));
    m_Properties.RegisterProperty("m_AnchorMax.y", f, RECT_FIELD(GetAnchorMax, SetAnchorMax, 1));
    m_Properties.RegisterProperty("m_SizeDelta.x", f, RECT_FIELD(GetSizeDelta, SetSizeDelta, 0));
    m_Properties.RegisterProperty("m_SizeDelta.y", f, RECT_FIELD(GetSizeDelta, SetSizeDelta, 1));
    m_Properties.RegisterProperty("m_Pivot.x", f, RECT_FIELD(GetPivot, SetPivot, 0));
    m_Properties.RegisterProperty("m_Pivot.y", f, RECT_FIELD(GetPivot, SetPivot, 1));
}

const TypeRecord* RectTransformPropertyBinding::BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const
{
    // The type is checked before the property lookup, so a foreign object yields null whatever the
    // binding names.
    if (Target(target) == nullptr)
        return nullptr;
    return m_Properties.BindTarget(target, binding, bound);
}
