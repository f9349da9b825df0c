// OndrelEngine.Transform's and Transform/Enumerator's members, bindings and descriptions.
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"

#include "Platform/ManagedRuntime/Corlib/Enumerables.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
namespace
{
const char kRectTransformParentWarning[] =
    "Setting the parent of a RectTransform through the parent property keeps its world pose and may distort its layout; "
    "use SetParent(parent, false) to keep its anchors, size and scale instead.";
}

using TransformRef = mr::Ref<Transform>;

// The binding names its native's own C++ type (the object start, the three floats written), so
// the call goes straight to the native with no invoker between them: scripts read many positions.
// The native writes all three floats, so they are not cleared first.
Vector3 Transform::get_position()
{
    float value[3];
    MR_ICALL("OndrelEngine.Transform::INTERNAL_get_position(OndrelEngine.Vector3&)", void (*)(void*, float*))(
        static_cast<void*>(TransformRef(this).ObjectStart()), value);
    return Vector3(value[0], value[1], value[2]);
}

void Transform::set_position(Vector3 value)
{
    MR_ICALL("OndrelEngine.Transform::INTERNAL_set_position(OndrelEngine.Vector3&)", void (*)(TransformRef, Vector3&))(TransformRef(this), value);
}

Vector3 Transform::get_localPosition()
{
    Vector3 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_get_localPosition(OndrelEngine.Vector3&)", void (*)(TransformRef, Vector3&))(TransformRef(this), value);
    return value;
}

void Transform::set_localPosition(Vector3 value)
{
    MR_ICALL("OndrelEngine.Transform::INTERNAL_set_localPosition(OndrelEngine.Vector3&)", void (*)(TransformRef, Vector3&))(TransformRef(this), value);
}

Quaternion Transform::get_rotation()
{
    Quaternion value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_get_rotation(OndrelEngine.Quaternion&)", void (*)(TransformRef, Quaternion&))(TransformRef(this), value);
    return value;
}

void Transform::set_rotation(Quaternion value)
{
    MR_ICALL("OndrelEngine.Transform::INTERNAL_set_rotation(OndrelEngine.Quaternion&)", void (*)(TransformRef, Quaternion&))(TransformRef(this), value);
}

Quaternion Transform::get_localRotation()
{
    Quaternion value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_get_localRotation(OndrelEngine.Quaternion&)", void (*)(TransformRef, Quaternion&))(
        TransformRef(this), value);
    return value;
}

void Transform::set_localRotation(Quaternion value)
{
    MR_ICALL("OndrelEngine.Transform::INTERNAL_set_localRotation(OndrelEngine.Quaternion&)", void (*)(TransformRef, Quaternion&))(
        TransformRef(this), value);
}

Vector3 Transform::get_localScale()
{
    Vector3 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_get_localScale(OndrelEngine.Vector3&)", void (*)(TransformRef, Vector3&))(TransformRef(this), value);
    return value;
}

void Transform::set_localScale(Vector3 value)
{
    MR_ICALL("OndrelEngine.Transform::INTERNAL_set_localScale(OndrelEngine.Vector3&)", void (*)(TransformRef, Vector3&))(TransformRef(this), value);
}

TransformRef Transform::get_parentInternal()
{
    return MR_ICALL("OndrelEngine.Transform::get_parentInternal()", TransformRef (*)(TransformRef))(TransformRef(this));
}

void Transform::set_parentInternal(TransformRef value)
{
    MR_ICALL("OndrelEngine.Transform::set_parentInternal(OndrelEngine.Transform)", void (*)(TransformRef, TransformRef))(TransformRef(this), value);
}

void Transform::set_parent(TransformRef value)
{
    // Rect transforms are laid out by anchors in their parent's rectangle; the setter keeps the
    // world pose, which is rarely what layout code wants, so say so and still re-parent.
    if (GetClass() == mr::ClassOf<RectTransform>())
        Debug::LogWarning(mr::String::FromUtf8(kRectTransformParentWarning), mr::Ref<Object>(this));
    set_parentInternal(value);
}

void Transform::SetParent(TransformRef parent, bool worldPositionStays)
{
    MR_ICALL("OndrelEngine.Transform::SetParent(OndrelEngine.Transform,System.Boolean)", void (*)(TransformRef, TransformRef, bool))(
        TransformRef(this), parent, worldPositionStays);
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_get_worldToLocalMatrix(OndrelEngine.Matrix4x4&)", void (*)(TransformRef, Matrix4x4&))(
        TransformRef(this), value);
    return value;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_get_localToWorldMatrix(OndrelEngine.Matrix4x4&)", void (*)(TransformRef, Matrix4x4&))(
        TransformRef(this), value);
    return value;
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    if (relativeTo == Space::World)
        set_position(get_position() + translation);
    else
        set_position(get_position() + TransformDirection(translation));
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    Vector3 position = get_position();
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    Vector3 offset = position - point;
    offset = q * offset;
    position = point + offset;
    set_position(position);
    INTERNAL_CALL_RotateAroundInternal(TransformRef(this), axis, angle * 0.017453292f);
}

void Transform::INTERNAL_CALL_RotateAroundInternal(TransformRef self, Vector3& axis, float angle)
{
    MR_ICALL("OndrelEngine.Transform::INTERNAL_CALL_RotateAroundInternal(OndrelEngine.Transform,OndrelEngine.Vector3&,System.Single)",
        void (*)(TransformRef, Vector3&, float))(self, axis, angle);
}

void Transform::GetPositionAndRotation(Vector3& position, Quaternion& rotation)
{
    INTERNAL_CALL_GetPositionAndRotation(TransformRef(this), position, rotation);
}

void Transform::INTERNAL_CALL_GetPositionAndRotation(TransformRef self, Vector3& position, Quaternion& rotation)
{
    MR_ICALL("OndrelEngine.Transform::INTERNAL_CALL_GetPositionAndRotation(OndrelEngine.Transform,OndrelEngine.Vector3&,OndrelEngine.Quaternion&)",
        void (*)(TransformRef, Vector3&, Quaternion&))(self, position, rotation);
}

Vector3 Transform::TransformDirection(Vector3 direction)
{
    Vector3 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_CALL_TransformDirection(OndrelEngine.Transform,OndrelEngine.Vector3&,OndrelEngine.Vector3&)",
        void (*)(TransformRef, Vector3&, Vector3&))(TransformRef(this), direction, value);
    return value;
}

Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    Vector3 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_CALL_InverseTransformDirection(OndrelEngine.Transform,OndrelEngine.Vector3&,OndrelEngine.Vector3&)",
        void (*)(TransformRef, Vector3&, Vector3&))(TransformRef(this), direction, value);
    return value;
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    Vector3 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_CALL_TransformPoint(OndrelEngine.Transform,OndrelEngine.Vector3&,OndrelEngine.Vector3&)",
        void (*)(TransformRef, Vector3&, Vector3&))(TransformRef(this), position, value);
    return value;
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    Vector3 value;
    MR_ICALL("OndrelEngine.Transform::INTERNAL_CALL_InverseTransformPoint(OndrelEngine.Transform,OndrelEngine.Vector3&,OndrelEngine.Vector3&)",
        void (*)(TransformRef, Vector3&, Vector3&))(TransformRef(this), position, value);
    return value;
}

int32_t Transform::get_childCount()
{
    return MR_ICALL("OndrelEngine.Transform::get_childCount()", int32_t (*)(TransformRef))(TransformRef(this));
}

TransformRef Transform::GetChild(int32_t index)
{
    return MR_ICALL("OndrelEngine.Transform::GetChild(System.Int32)", TransformRef (*)(TransformRef, int32_t))(TransformRef(this), index);
}

int32_t Transform::GetSiblingIndex()
{
    return MR_ICALL("OndrelEngine.Transform::GetSiblingIndex()", int32_t (*)(TransformRef))(TransformRef(this));
}

void Transform::SetAsFirstSibling()
{
    MR_ICALL("OndrelEngine.Transform::SetAsFirstSibling()", void (*)(TransformRef))(TransformRef(this));
}

void Transform::SetAsLastSibling()
{
    MR_ICALL("OndrelEngine.Transform::SetAsLastSibling()", void (*)(TransformRef))(TransformRef(this));
}

bool Transform::IsChildOf(TransformRef parent)
{
    return MR_ICALL("OndrelEngine.Transform::IsChildOf(OndrelEngine.Transform)", bool (*)(TransformRef, TransformRef))(TransformRef(this), parent);
}

mr::Ref<System::Collections::IEnumerator> Transform::GetEnumerator()
{
    return mr::Ref<System::Collections::IEnumerator>(mr::New<Enumerator>(TransformRef(this)));
}

bool Transform::Enumerator::MoveNext()
{
    const int32_t count = outer->get_childCount();
    return ++currentIndex < count;
}

mr::Ref<mr::Object> Transform::Enumerator::get_Current()
{
    return outer->GetChild(currentIndex);
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::Space, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Space").Value("World", OndrelEngine::Space::World).Value("Self", OndrelEngine::Space::Self);
}

MR_DESCRIBE(OndrelEngine::Transform, c)
{
    using OndrelEngine::Space;
    using OndrelEngine::Transform;
    using OndrelEngine::Vector3;
    using TransformRef = mr::Ref<Transform>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Transform").Nested<Transform::Enumerator>();
    c.ImplementsMetadataOnly<System::Collections::IEnumerable>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, position);
    MR_PROPERTY(c, localPosition);
    MR_PROPERTY(c, rotation);
    MR_PROPERTY(c, localRotation);
    MR_PROPERTY(c, localEulerAngles);
    MR_PROPERTY_GET(c, right);
    MR_PROPERTY_GET(c, up);
    MR_PROPERTY_GET(c, forward);
    MR_METHOD(c, GetPositionAndRotation, mr::Public);
    MR_METHOD(c, INTERNAL_CALL_GetPositionAndRotation, mr::Private);
    MR_PROPERTY(c, localScale);
    MR_PROPERTY(c, parent);
    c.Property("parentInternal", MR_METHOD(c, get_parentInternal, mr::Private).Info(), MR_METHOD(c, set_parentInternal, mr::Private).Info());
    MR_METHOD_SIG(c, SetParent, mr::Public, void(TransformRef));
    MR_METHOD_SIG(c, SetParent, mr::Public, void(TransformRef, bool));
    MR_PROPERTY_GET(c, worldToLocalMatrix);
    MR_PROPERTY_GET(c, localToWorldMatrix);
    MR_METHOD_SIG(c, Translate, mr::Public, void(Vector3, Space));
    MR_METHOD_SIG(c, Translate, mr::Public, void(Vector3));
    MR_METHOD(c, RotateAround, mr::Public);
    MR_METHOD(c, INTERNAL_CALL_RotateAroundInternal, mr::Private);
    MR_METHOD(c, TransformDirection, mr::Public);
    MR_METHOD(c, InverseTransformDirection, mr::Public);
    MR_METHOD(c, TransformPoint, mr::Public);
    MR_METHOD(c, InverseTransformPoint, mr::Public);
    MR_PROPERTY_GET(c, childCount);
    MR_METHOD(c, GetChild, mr::Public);
    MR_METHOD(c, GetSiblingIndex, mr::Public);
    MR_METHOD(c, SetAsFirstSibling, mr::Public);
    MR_METHOD(c, SetAsLastSibling, mr::Public);
    MR_METHOD(c, IsChildOf, mr::Public);
    MR_METHOD(c, GetEnumerator, mr::Public);
}

MR_DESCRIBE(OndrelEngine::Transform::Enumerator, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Enumerator").Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, outer, mr::Private);
    MR_FIELD(c, currentIndex, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public);
    MR_PROPERTY_GET(c, Current);
    MR_METHOD(c, Reset, mr::Public);
}
