// OndrelEngine.Quaternion's members, bindings and description.
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"

#include <bit>

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Gives scripts their rotation type: conversions, blending, angles, comparison and text, plus its
// description for the managed runtime. The heavier operations pass references to local copies into
// engine calls that write a local result. Euler angles are degrees outside and radians inside, so
// Euler scales before its internal call, and get_eulerAngles scales after its own and then wraps
// the angles. The identity sits in a function-local static that cctor fills and get_identity reads
// once the class is initialised.
QuaternionStatics& QuaternionStaticsStorage()
{
    static QuaternionStatics statics;
    return statics;
}

void Quaternion::cctor()
{
    // The default constructor leaves w at 0, and a product with an all-zero quaternion is all
    // zero, so the identity needs w = 1 set explicitly.
    QuaternionStaticsStorage().identityQuaternion = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

Quaternion Quaternion::get_identity()
{
    // Without this the first caller could read the still all-zero storage.
    mr::EnsureClassInitialized(mr::ClassOf<Quaternion>());
    return QuaternionStaticsStorage().identityQuaternion;
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Quaternion result;
    // The angle is handed on in degrees, unlike the Euler calls below, which take radians.
    MR_ICALL("OndrelEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OndrelEngine.Vector3&,OndrelEngine.Quaternion&)",
        void (*)(float, Vector3&, Quaternion&))(angle, axis, result);
    return result;
}

// The one-argument overload and both SetLookRotation forms end here, the shorter ones with
// Vector3's up.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion result;
    MR_ICALL("OndrelEngine.Quaternion::INTERNAL_CALL_LookRotation(OndrelEngine.Vector3&,OndrelEngine.Vector3&,OndrelEngine.Quaternion&)",
        void (*)(Vector3&, Vector3&, Quaternion&))(forward, upwards, result);
    return result;
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    Quaternion result;
    // t is passed on as given; no clamping happens on this side.
    MR_ICALL("OndrelEngine.Quaternion::INTERNAL_CALL_Lerp(OndrelEngine.Quaternion&,OndrelEngine.Quaternion&,System.Single,OndrelEngine.Quaternion&)",
        void (*)(Quaternion&, Quaternion&, float, Quaternion&))(a, b, t, result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion rotation)
{
    Quaternion result;
    MR_ICALL("OndrelEngine.Quaternion::INTERNAL_CALL_Inverse(OndrelEngine.Quaternion&,OndrelEngine.Quaternion&)",
        void (*)(Quaternion&, Quaternion&))(rotation, result);
    return result;
}

// Returns radians that may be negative; get_eulerAngles turns them into the degrees scripts see.
Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result;
    MR_ICALL("OndrelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(OndrelEngine.Quaternion&,OndrelEngine.Vector3&)",
        void (*)(Quaternion&, Vector3&))(rotation, result);
    return result;
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result;
    MR_ICALL("OndrelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OndrelEngine.Vector3&,OndrelEngine.Quaternion&)",
        void (*)(Vector3&, Quaternion&))(euler, result);
    return result;
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    // The factor is pi / 180, so 90 degrees becomes about 1.5708.
    return Internal_FromEulerRad(Vector3(x, y, z) * 0.017453292f);
}

Quaternion Quaternion::Euler(Vector3 euler)
{
    return Internal_FromEulerRad(euler * 0.017453292f);
}

// Shifts by one turn at most, so it expects input within about a turn of the range: -90 gives 270,
// but -400 gives only -40. Values just below zero are left alone, so -0.001 from rounding does not
// jump to 359.999.
static float QuaternionMakePositiveAngle(float degrees)
{
    const float negativeFlip = std::bit_cast<float>(0xBBBBBF2Fu); // -0.005729578
    // This is 360 plus the negative threshold, rounded to float, so 359.995 becomes about -0.005
    // and both ends of the range treat near-zero angles alike.
    const float positiveFlip = std::bit_cast<float>(0x43B3FF44u); // 359.99426
    if (degrees < negativeFlip)
        return degrees + 360.0f;
    if (degrees > positiveFlip)
        return degrees - 360.0f;
    return degrees;
}

Vector3 Quaternion::Internal_MakePositive(Vector3 euler)
{
    return Vector3(QuaternionMakePositiveAngle(euler.x), QuaternionMakePositiveAngle(euler.y), QuaternionMakePositiveAngle(euler.z));
}

Vector3 Quaternion::get_eulerAngles() const
{
    // Conversion to degrees comes first because the wrapping thresholds are in degrees.
    return Internal_MakePositive(Internal_ToEulerRad(*this) * 57.29578f);
}

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    const float dot = Dot(a, b);
    // For unit quaternions the dot product is the cosine of half the angle, hence the factor 2:
    // 0.7071 gives 45, then 90 degrees. Abs treats q and -q as the same rotation, keeping the
    // result within 0..180, and Min stops a rounded 1.0000001 from turning Acos into NaN.
    return Mathf::Acos(Mathf::Min(Mathf::Abs(dot), 1.0f)) * 2.0f * 57.29578f;
}

bool Quaternion::Equals(mr::Ref<mr::Object> other) const
{
    const Quaternion* o = BoxedValueOf<Quaternion>(other);
    // Compares components, unlike ==, which needs a dot product near 1: an all-zero quaternion
    // equals itself here but not under ==. Passing &x relies on x, y, z, w being adjacent.
    return o != nullptr && ExactFourFloatsEqual(&x, &o->x);
}

int32_t Quaternion::GetHashCode() const
{
    return HashFourFloats(x, y, z, w);
}

mr::String Quaternion::ToString() const
{
    // One decimal only, so small components such as 0.04 print as 0.0; the text cannot restore the
    // value.
    return mr::String::Format(u"({0:F1}, {1:F1}, {2:F1}, {3:F1})"_ms, mr::Box(x), mr::Box(y), mr::Box(z), mr::Box(w));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Quaternion, c)
{
    using OndrelEngine::Quaternion;
    using OndrelEngine::Vector3;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Quaternion");
    // Ties cctor to the class; get_identity depends on it having run.
    c.Class()->m_StaticConstructor = &Quaternion::cctor;
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
    MR_FIELD(c, z, mr::Public);
    MR_FIELD(c, w, mr::Public);
    c.StaticField("identityQuaternion", &OndrelEngine::QuaternionStaticsStorage().identityQuaternion, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, identity);
    MR_METHOD(c, AngleAxis, mr::Public);
    MR_STATIC_METHOD_SIG(c, LookRotation, mr::Public, Quaternion(Vector3, Vector3));
    MR_STATIC_METHOD_SIG(c, LookRotation, mr::Public, Quaternion(Vector3));
    MR_METHOD_SIG(c, SetLookRotation, mr::Public, void(Vector3, Vector3));
    MR_METHOD_SIG(c, SetLookRotation, mr::Public, void(Vector3));
    MR_METHOD(c, Lerp, mr::Public);
    MR_METHOD(c, Inverse, mr::Public);
    MR_STATIC_METHOD_SIG(c, Euler, mr::Public, Quaternion(float, float, float));
    MR_STATIC_METHOD_SIG(c, Euler, mr::Public, Quaternion(Vector3));
    MR_PROPERTY_GET(c, eulerAngles);
    MR_METHOD(c, Dot, mr::Public);
    MR_METHOD(c, Angle, mr::Public);
    MR_METHOD(c, Internal_ToEulerRad, mr::Private);
    MR_METHOD(c, Internal_FromEulerRad, mr::Private);
    MR_METHOD(c, Internal_MakePositive, mr::Private);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
