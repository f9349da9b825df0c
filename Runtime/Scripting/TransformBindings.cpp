// The natives of OndrelEngine.Transform's internal calls: each turns the managed `this` into the
// engine Transform (NullReferenceException for a null or destroyed one) and calls the transform
// hierarchy. Values cross as pointers to the bindings' stack copies; matrices are copied, never
// read in place (the managed matrix is only 4-byte aligned). Main thread.
#include <cstring>

#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformSlotValues.h"

namespace TransformBindings
{
Transform& Self(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Transform>(self);
}

void CopyMatrixOut(const Matrix4x4f& m, float* out)
{
    std::memcpy(out, m.GetPtr(), sizeof(float) * 16);
}

// Of the exact type its binding calls (object start, three floats out): the hottest read scripts
// make goes to here without an invoker, and a root's position (Transform::GetPosition's first
// case) is read here without a further call. The value is written as one 12-byte copy, as the
// binding reads it back: three separate float stores would make that read wait until they retire,
// and a scan of many positions could then not overlap one position's reads with the next one's.
void Transform_get_position(ScriptingObjectPtr self, float* out)
{
    Transform& transform = Self(self);
    const TransformAccess& access = transform.GetTransformAccess();
    const Vector3f p = access.hierarchy != nullptr && access.index == 0 ? TransformSlotValues(*access.hierarchy, 0).position : transform.GetPosition();
    std::memcpy(out, &p, sizeof(float) * 3);
}
void Transform_set_position(ScriptingObjectPtr self, const Vector3f& value) { Self(self).SetPosition(value); }
void Transform_get_localPosition(ScriptingObjectPtr self, Vector3f& out) { out = Self(self).GetLocalPosition(); }
void Transform_set_localPosition(ScriptingObjectPtr self, const Vector3f& value) { Self(self).SetLocalPosition(value); }
void Transform_get_rotation(ScriptingObjectPtr self, Quaternionf& out) { out = Self(self).GetRotation(); }
void Transform_set_rotation(ScriptingObjectPtr self, const Quaternionf& value) { Self(self).SetRotation(value); }
void Transform_get_localRotation(ScriptingObjectPtr self, Quaternionf& out) { out = Self(self).GetLocalRotation(); }
// The hierarchy normalises (a zero quaternion becomes the identity).
void Transform_set_localRotation(ScriptingObjectPtr self, const Quaternionf& value) { Self(self).SetLocalRotation(value); }
void Transform_get_localScale(ScriptingObjectPtr self, Vector3f& out) { out = Self(self).GetLocalScale(); }
void Transform_set_localScale(ScriptingObjectPtr self, const Vector3f& value) { Self(self).SetLocalScale(value); }
void Transform_get_worldToLocalMatrix(ScriptingObjectPtr self, float* out) { CopyMatrixOut(Self(self).GetWorldToLocalMatrix(), out); }
void Transform_get_localToWorldMatrix(ScriptingObjectPtr self, float* out) { CopyMatrixOut(Self(self).GetLocalToWorldMatrix(), out); }

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    return Scripting::WrapperOrNull(Self(self).GetParent());
}

// A null or destroyed new parent makes the transform a root; refused moves (a cycle, an object
// being destroyed or activated) change nothing.
void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = Self(self);
    transform.SetParent(Scripting::NativeOrNull<Transform>(parent), Transform::kWorldPositionStays);
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform& transform = Self(self);
    transform.SetParent(Scripting::NativeOrNull<Transform>(parent),
        worldPositionStays ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

// angle in radians.
void Transform_RotateAroundInternal(ScriptingObjectPtr self, const Vector3f& axis, float angle) { Self(self).RotateAround(axis, angle); }
void Transform_TransformDirection(ScriptingObjectPtr self, const Vector3f& direction, Vector3f& out) { out = Self(self).TransformDirection(direction); }
void Transform_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f& direction, Vector3f& out)
{
    out = Self(self).InverseTransformDirection(direction);
}
void Transform_TransformPoint(ScriptingObjectPtr self, const Vector3f& point, Vector3f& out) { out = Self(self).TransformPoint(point); }
void Transform_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f& point, Vector3f& out) { out = Self(self).InverseTransformPoint(point); }
// Both in one walk up the hierarchy, each as its own read gives it.
void Transform_GetPositionAndRotation(ScriptingObjectPtr self, Vector3f& position, Quaternionf& rotation)
{
    Self(self).GetPositionAndRotation(position, rotation);
}

int32_t Transform_get_childCount(ScriptingObjectPtr self) { return Self(self).GetChildrenCount(); }
void Transform_SetAsFirstSibling(ScriptingObjectPtr self) { Self(self).SetAsFirstSibling(); }
void Transform_SetAsLastSibling(ScriptingObjectPtr self) { Self(self).SetAsLastSibling(); }
int32_t Transform_GetSiblingIndex(ScriptingObjectPtr self) { return Self(self).GetSiblingIndex(); }

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = Self(self);
    return transform.IsChildOf(&Scripting::NativeOrRaise<Transform>(parent));
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = Self(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        Scripting::RaiseOndrelException("Transform child out of bounds");
    return Scripting::WrapperOrNull(transform.GetChild(index));
}
} // namespace TransformBindings

#define ONDREL_TRANSFORM_ICALL(method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_Transform_##method, "OndrelEngine.Transform::" #method, &TransformBindings::function)
ONDREL_TRANSFORM_ICALL(INTERNAL_get_position, Transform_get_position);
ONDREL_TRANSFORM_ICALL(INTERNAL_set_position, Transform_set_position);
ONDREL_TRANSFORM_ICALL(INTERNAL_get_localPosition, Transform_get_localPosition);
ONDREL_TRANSFORM_ICALL(INTERNAL_set_localPosition, Transform_set_localPosition);
ONDREL_TRANSFORM_ICALL(INTERNAL_get_rotation, Transform_get_rotation);
ONDREL_TRANSFORM_ICALL(INTERNAL_set_rotation, Transform_set_rotation);
ONDREL_TRANSFORM_ICALL(INTERNAL_get_localRotation, Transform_get_localRotation);
ONDREL_TRANSFORM_ICALL(INTERNAL_set_localRotation, Transform_set_localRotation);
ONDREL_TRANSFORM_ICALL(INTERNAL_get_localScale, Transform_get_localScale);
ONDREL_TRANSFORM_ICALL(INTERNAL_set_localScale, Transform_set_localScale);
ONDREL_TRANSFORM_ICALL(INTERNAL_get_worldToLocalMatrix, Transform_get_worldToLocalMatrix);
ONDREL_TRANSFORM_ICALL(INTERNAL_get_localToWorldMatrix, Transform_get_localToWorldMatrix);
ONDREL_TRANSFORM_ICALL(get_parentInternal, Transform_get_parentInternal);
ONDREL_TRANSFORM_ICALL(set_parentInternal, Transform_set_parentInternal);
ONDREL_TRANSFORM_ICALL(SetParent, Transform_SetParent);
ONDREL_TRANSFORM_ICALL(INTERNAL_CALL_RotateAroundInternal, Transform_RotateAroundInternal);
ONDREL_TRANSFORM_ICALL(INTERNAL_CALL_TransformDirection, Transform_TransformDirection);
ONDREL_TRANSFORM_ICALL(INTERNAL_CALL_InverseTransformDirection, Transform_InverseTransformDirection);
ONDREL_TRANSFORM_ICALL(INTERNAL_CALL_TransformPoint, Transform_TransformPoint);
ONDREL_TRANSFORM_ICALL(INTERNAL_CALL_InverseTransformPoint, Transform_InverseTransformPoint);
ONDREL_TRANSFORM_ICALL(INTERNAL_CALL_GetPositionAndRotation, Transform_GetPositionAndRotation);
ONDREL_TRANSFORM_ICALL(get_childCount, Transform_get_childCount);
ONDREL_TRANSFORM_ICALL(SetAsFirstSibling, Transform_SetAsFirstSibling);
ONDREL_TRANSFORM_ICALL(SetAsLastSibling, Transform_SetAsLastSibling);
ONDREL_TRANSFORM_ICALL(GetSiblingIndex, Transform_GetSiblingIndex);
ONDREL_TRANSFORM_ICALL(IsChildOf, Transform_IsChildOf);
ONDREL_TRANSFORM_ICALL(GetChild, Transform_GetChild);
#undef ONDREL_TRANSFORM_ICALL
