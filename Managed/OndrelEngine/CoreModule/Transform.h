// OndrelEngine.Transform: position, rotation and scale in local and world space, the parent and
// child hierarchy, sibling order, conversions between spaces and a child enumerator; the
// Transform/Enumerator class and the Space selector of Translate. Every member forwards to an
// internal call or combines them with the value types' math. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Math/Matrix4x4.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine
{
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

class Transform : public Component
{
    MR_CLASS(Transform, Component)
public:
    class Enumerator;

    void ctor() { Base::ctor(); }

    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    // The hierarchy normalises: (0, 0, 0, 0) stores the identity.
    void set_localRotation(Quaternion value);
    Vector3 get_localEulerAngles() { return get_localRotation().get_eulerAngles(); }
    void set_localEulerAngles(Vector3 value) { set_localRotation(Quaternion::Euler(value)); }
    Vector3 get_right() { return get_rotation() * Vector3(1.0f, 0.0f, 0.0f); }
    Vector3 get_up() { return get_rotation() * Vector3(0.0f, 1.0f, 0.0f); }
    Vector3 get_forward() { return get_rotation() * Vector3(0.0f, 0.0f, 1.0f); }
    // The world position and rotation through one internal call: each the same as its own property.
    void GetPositionAndRotation(Vector3& position, Quaternion& rotation);
    static void INTERNAL_CALL_GetPositionAndRotation(mr::Ref<Transform> self, Vector3& position, Quaternion& rotation);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);

    mr::Ref<Transform> get_parent() { return get_parentInternal(); }
    // Keeps the world pose. On a RectTransform it first warns that SetParent is the call to use.
    void set_parent(mr::Ref<Transform> value);
    mr::Ref<Transform> get_parentInternal();
    void set_parentInternal(mr::Ref<Transform> value);
    void SetParent(mr::Ref<Transform> parent) { SetParent(parent, true); }
    void SetParent(mr::Ref<Transform> parent, bool worldPositionStays);

    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    void Translate(Vector3 translation, Space relativeTo);
    void Translate(Vector3 translation) { Translate(translation, Space::Self); }
    // angle in degrees; a zero axis changes nothing.
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    static void INTERNAL_CALL_RotateAroundInternal(mr::Ref<Transform> self, Vector3& axis, float angle);

    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);

    int32_t get_childCount();
    // Outside [0, childCount): OndrelException "Transform child out of bounds".
    mr::Ref<Transform> GetChild(int32_t index);
    int32_t GetSiblingIndex();
    void SetAsFirstSibling();
    void SetAsLastSibling();
    // True for this transform and its ancestors; a null or destroyed parent throws NullReferenceException.
    bool IsChildOf(mr::Ref<Transform> parent);
    mr::Ref<System::Collections::IEnumerator> GetEnumerator();
};

// Walks outer's children, reading the child list afresh at every step.
class Transform::Enumerator : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(Enumerator, mr::Object)
public:
    mr::Ref<Transform> outer;
    int32_t currentIndex;

    void ctor(mr::Ref<Transform> outerTransform)
    {
        Base::ctor();
        outer = outerTransform;
        currentIndex = -1;
    }
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override;
    void Reset() override { currentIndex = -1; }
};
} // namespace OndrelEngine
