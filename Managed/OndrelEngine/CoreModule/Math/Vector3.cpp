// OndrelEngine.Vector3's members and description.
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Implements the 3D vector's shared constants, indexing, interpolation, distance, angle and
// component-wise bounds, and describes the type to the managed runtime. As with the 2D vector,
// cctor fills a single storage object and the constant getters initialise the class before reading
// it. The angle builds on the inline normalising and dot product, and the exact equality and the
// hash build on the shared float helpers. Several names are overloaded, so the description spells
// out signatures where a name alone would be ambiguous.
Vector3Statics& Vector3StaticsStorage()
{
    // The object never moves, so the field addresses registered in the description stay valid; it
    // holds zeros until cctor runs.
    static Vector3Statics statics;
    return statics;
}

// Used by the constant getters only. The check runs on each call, so a loop that needs a constant
// often can read it once into a local.
static const Vector3Statics& Vector3StaticsInitialized()
{
    mr::EnsureClassInitialized(mr::ClassOf<Vector3>());
    return Vector3StaticsStorage();
}

void Vector3::cctor()
{
    const float inf = std::numeric_limits<float>::infinity();
    // Written through the raw storage because this function is itself the initialisation that the
    // other helper asks for.
    Vector3Statics& s = Vector3StaticsStorage();
    s.zeroVector = Vector3(0.0f, 0.0f, 0.0f);
    s.oneVector = Vector3(1.0f, 1.0f, 1.0f);
    s.upVector = Vector3(0.0f, 1.0f, 0.0f);
    s.downVector = Vector3(0.0f, -1.0f, 0.0f);
    s.leftVector = Vector3(-1.0f, 0.0f, 0.0f);
    s.rightVector = Vector3(1.0f, 0.0f, 0.0f);
    // Forward is +z, with up +y and right +x; Cross(right, up) yields forward under this choice.
    s.forwardVector = Vector3(0.0f, 0.0f, 1.0f);
    s.backVector = Vector3(0.0f, 0.0f, -1.0f);
    s.positiveInfinityVector = Vector3(inf, inf, inf);
    s.negativeInfinityVector = Vector3(-inf, -inf, -inf);
}

Vector3 Vector3::get_zero() { return Vector3StaticsInitialized().zeroVector; }
Vector3 Vector3::get_one() { return Vector3StaticsInitialized().oneVector; }
Vector3 Vector3::get_up() { return Vector3StaticsInitialized().upVector; }
Vector3 Vector3::get_down() { return Vector3StaticsInitialized().downVector; }
Vector3 Vector3::get_left() { return Vector3StaticsInitialized().leftVector; }
Vector3 Vector3::get_right() { return Vector3StaticsInitialized().rightVector; }
Vector3 Vector3::get_forward() { return Vector3StaticsInitialized().forwardVector; }
Vector3 Vector3::get_back() { return Vector3StaticsInitialized().backVector; }
Vector3 Vector3::get_positiveInfinity() { return Vector3StaticsInitialized().positiveInfinityVector; }
Vector3 Vector3::get_negativeInfinity() { return Vector3StaticsInitialized().negativeInfinityVector; }

// Indices 0, 1 and 2 are x, y and z; anything else, negative values included, throws.
float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: ThrowValueIndexOutOfRange(u"Invalid Vector3 index!"_ms);
    }
}

// The throw happens instead of a store, so a bad index changes nothing.
void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    default: ThrowValueIndexOutOfRange(u"Invalid Vector3 index!"_ms);
    }
}

// Clamps t, then moves each component by the same fraction: from (0, 0, 0) to (4, 8, 12) with t
// 0.5 gives (2, 4, 6).
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Straight-line length of the difference: (1, 2, 3) and (1, 5, 7) differ by (0, -3, -4), which
// gives 5. The order of the arguments does not matter.
float Vector3::Distance(Vector3 a, Vector3 b)
{
    const Vector3 d(a.x - b.x, a.y - b.y, a.z - b.z);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    // Both inputs are normalised so that the dot product is the cosine. Rounding can push it
    // slightly past 1 or -1, where the arc cosine is NaN, hence the clamp. The factor turns
    // radians into degrees: (1, 0, 0) and (0, 2, 0) give cosine 0 and so 90. A vector too short to
    // normalise becomes zero and also yields 90.
    return Mathf::Acos(Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f)) * 57.29578f;
}

// Works per component, so the result may be neither input: (1, 5, 3) and (2, 4, 3) give (1, 4, 3).
Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
}

// Together with Min this gives the two opposite corners of the axis-aligned box that spans a and
// b.
Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
}

// Exact, with NaN equal to NaN; operator== instead allows a small difference. A boxed Vector2 is a
// different type and gives false.
bool Vector3::Equals(mr::Ref<mr::Object> other) const
{
    const Vector3* o = BoxedValueOf<Vector3>(other);
    return o != nullptr && ExactFloatEquals(x, o->x) && ExactFloatEquals(y, o->y) && ExactFloatEquals(z, o->z);
}

int32_t Vector3::GetHashCode() const
{
    // Each component gets its own shift so that equal components do not cancel: (1, 1, 1) gives
    // 0xCE600000. The right shift is arithmetic, so a negative z also fills the top bits with
    // ones.
    return FloatHashBits(x) ^ HashShiftLeft(FloatHashBits(y), 2) ^ (FloatHashBits(z) >> 2);
}

mr::String Vector3::ToString() const
{
    return mr::String::Format(u"({0:F1}, {1:F1}, {2:F1})"_ms, mr::Box(x), mr::Box(y), mr::Box(z));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Vector3, c)
{
    using OndrelEngine::Vector3;
    using OndrelEngine::Vector3StaticsStorage;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Vector3");
    // Must name the function that fills the storage, since the getters rely on class
    // initialisation to run it.
    c.Class()->m_StaticConstructor = &Vector3::cctor;
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
    MR_FIELD(c, z, mr::Public);
    // Only addresses are taken here, which is why the raw storage is enough and the constants may
    // still be zero.
    c.StaticField("zeroVector", &Vector3StaticsStorage().zeroVector, mr::Private);
    c.StaticField("oneVector", &Vector3StaticsStorage().oneVector, mr::Private);
    c.StaticField("upVector", &Vector3StaticsStorage().upVector, mr::Private);
    c.StaticField("downVector", &Vector3StaticsStorage().downVector, mr::Private);
    c.StaticField("leftVector", &Vector3StaticsStorage().leftVector, mr::Private);
    c.StaticField("rightVector", &Vector3StaticsStorage().rightVector, mr::Private);
    c.StaticField("forwardVector", &Vector3StaticsStorage().forwardVector, mr::Private);
    c.StaticField("backVector", &Vector3StaticsStorage().backVector, mr::Private);
    c.StaticField("positiveInfinityVector", &Vector3StaticsStorage().positiveInfinityVector, mr::Private);
    c.StaticField("negativeInfinityVector", &Vector3StaticsStorage().negativeInfinityVector, mr::Private);
    // The overloaded ctor needs its signature written out; the two-argument form sets z to 0.
    MR_CTOR_SIG(c, ctor, void(float, float, float));
    MR_CTOR_SIG(c, ctor, void(float, float));
    MR_METHOD(c, get_Item, mr::Public);
    MR_METHOD(c, set_Item, mr::Public);
    MR_METHOD(c, Lerp, mr::Public);
    MR_METHOD(c, Scale, mr::Public);
    MR_METHOD(c, Cross, mr::Public);
    // A static Normalize that returns a vector and an instance one that changes its own share a
    // name, so each is picked by signature.
    MR_STATIC_METHOD_SIG(c, Normalize, mr::Public, Vector3(Vector3));
    MR_METHOD_SIG(c, Normalize, mr::Public, void());
    MR_PROPERTY_GET(c, normalized);
    MR_METHOD(c, Dot, mr::Public);
    MR_METHOD(c, Distance, mr::Public);
    // Magnitude is the static method taking a vector and magnitude the instance property; the
    // names differ only in case.
    MR_METHOD(c, Magnitude, mr::Public);
    MR_PROPERTY_GET(c, magnitude);
    MR_METHOD(c, SqrMagnitude, mr::Public);
    MR_PROPERTY_GET(c, sqrMagnitude);
    MR_METHOD(c, Angle, mr::Public);
    MR_METHOD(c, Min, mr::Public);
    MR_METHOD(c, Max, mr::Public);
    MR_PROPERTY_GET(c, zero);
    MR_PROPERTY_GET(c, one);
    MR_PROPERTY_GET(c, up);
    MR_PROPERTY_GET(c, down);
    MR_PROPERTY_GET(c, left);
    MR_PROPERTY_GET(c, right);
    MR_PROPERTY_GET(c, forward);
    MR_PROPERTY_GET(c, back);
    MR_PROPERTY_GET(c, positiveInfinity);
    MR_PROPERTY_GET(c, negativeInfinity);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
