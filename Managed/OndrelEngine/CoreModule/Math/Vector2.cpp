// OndrelEngine.Vector2's members and description.
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"

#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Implements the 2D vector's shared constants, indexing, interpolation, normalising, equality and
// text, and describes the type to the managed runtime. The constants live in one storage object
// that cctor fills. The constant getters go through a helper that asks the runtime to initialise
// the class first, while cctor and the description use the raw storage. The remaining members work
// only on their own values and arguments and need no initialised class.
Vector2Statics& Vector2StaticsStorage()
{
    // A function-local static keeps one address for the life of the program, which the static
    // field registrations below rely on. Its vectors are all zero until cctor has run.
    static Vector2Statics statics;
    return statics;
}

// The path for readers: the class must be initialised before the storage is read, or get_one could
// return (0, 0).
static const Vector2Statics& Vector2StaticsInitialized()
{
    mr::EnsureClassInitialized(mr::ClassOf<Vector2>());
    return Vector2StaticsStorage();
}

void Vector2::cctor()
{
    const float inf = std::numeric_limits<float>::infinity();
    // Uses the raw storage, since going through Vector2StaticsInitialized would ask for the very
    // initialisation that is under way.
    Vector2Statics& s = Vector2StaticsStorage();
    s.zeroVector = Vector2(0.0f, 0.0f);
    s.oneVector = Vector2(1.0f, 1.0f);
    s.upVector = Vector2(0.0f, 1.0f);
    s.downVector = Vector2(0.0f, -1.0f);
    s.leftVector = Vector2(-1.0f, 0.0f);
    s.rightVector = Vector2(1.0f, 0.0f);
    s.positiveInfinityVector = Vector2(inf, inf);
    s.negativeInfinityVector = Vector2(-inf, -inf);
}

Vector2 Vector2::get_zero() { return Vector2StaticsInitialized().zeroVector; }
Vector2 Vector2::get_one() { return Vector2StaticsInitialized().oneVector; }
Vector2 Vector2::get_up() { return Vector2StaticsInitialized().upVector; }
Vector2 Vector2::get_down() { return Vector2StaticsInitialized().downVector; }
Vector2 Vector2::get_left() { return Vector2StaticsInitialized().leftVector; }
Vector2 Vector2::get_right() { return Vector2StaticsInitialized().rightVector; }
Vector2 Vector2::get_positiveInfinity() { return Vector2StaticsInitialized().positiveInfinityVector; }
Vector2 Vector2::get_negativeInfinity() { return Vector2StaticsInitialized().negativeInfinityVector; }

float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    // The throw helper is declared noreturn, so no return value is needed after the switch.
    default: ThrowValueIndexOutOfRange(u"Invalid Vector2 index!"_ms);
    }
}

// An invalid index throws before any store, so the vector is left unchanged.
void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    default: ThrowValueIndexOutOfRange(u"Invalid Vector2 index!"_ms);
    }
}

// With a (0, 0), b (10, 20) and t 0.25 the result is (2.5, 5). Clamping t first keeps the result
// from running past either end, so this cannot be used to extrapolate.
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

float Vector2::get_magnitude() const
{
    return std::sqrt(x * x + y * y);
}

// Divides by the length in place: (3, 4) has length 5 and becomes (0.6, 0.8). Lengths of 1e-5 or
// less become exactly zero instead of being divided by a tiny number. A NaN length also ends up
// there, because its comparison is false.
void Vector2::Normalize()
{
    const float m = get_magnitude();
    if (m > 1e-5f)
        *this = *this / m;
    else
        *this = Vector2(0.0f, 0.0f);
}

// Normalises a copy, so this vector keeps its length.
Vector2 Vector2::get_normalized() const
{
    Vector2 copy = *this;
    copy.Normalize();
    return copy;
}

bool Vector2::Equals(mr::Ref<mr::Object> other) const
{
    const Vector2* o = BoxedValueOf<Vector2>(other);
    // The null test comes first because BoxedValueOf returns null both for a null reference and
    // for a box of another type, such as a Vector3.
    return o != nullptr && ExactFloatEquals(x, o->x) && ExactFloatEquals(y, o->y);
}

// The shift makes the order of components matter: (1, 2) gives 0x3F800000 and (2, 1) gives
// 0xBE000000. Without it, each vector with x equal to y would hash to 0.
int32_t Vector2::GetHashCode() const
{
    return FloatHashBits(x) ^ HashShiftLeft(FloatHashBits(y), 2);
}

// One decimal is kept, so 0.12 and 0.14 both print as 0.1; the text is not suited to comparing or
// restoring values.
mr::String Vector2::ToString() const
{
    return mr::String::Format(u"({0:F1}, {1:F1})"_ms, mr::Box(x), mr::Box(y));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Vector2, c)
{
    using OndrelEngine::Vector2;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Vector2");
    // Registers the function that fills the constants; the getters depend on it through
    // EnsureClassInitialized.
    c.Class()->m_StaticConstructor = &Vector2::cctor;
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
    // Registers addresses inside the storage, not values, so describing the class does not need
    // cctor to have run.
    c.StaticField("zeroVector", &OndrelEngine::Vector2StaticsStorage().zeroVector, mr::Private);
    c.StaticField("oneVector", &OndrelEngine::Vector2StaticsStorage().oneVector, mr::Private);
    c.StaticField("upVector", &OndrelEngine::Vector2StaticsStorage().upVector, mr::Private);
    c.StaticField("downVector", &OndrelEngine::Vector2StaticsStorage().downVector, mr::Private);
    c.StaticField("leftVector", &OndrelEngine::Vector2StaticsStorage().leftVector, mr::Private);
    c.StaticField("rightVector", &OndrelEngine::Vector2StaticsStorage().rightVector, mr::Private);
    c.StaticField("positiveInfinityVector", &OndrelEngine::Vector2StaticsStorage().positiveInfinityVector, mr::Private);
    c.StaticField("negativeInfinityVector", &OndrelEngine::Vector2StaticsStorage().negativeInfinityVector, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Item, mr::Public);
    MR_METHOD(c, set_Item, mr::Public);
    MR_METHOD(c, Lerp, mr::Public);
    MR_METHOD(c, Scale, mr::Public);
    MR_METHOD(c, Normalize, mr::Public);
    MR_PROPERTY_GET(c, normalized);
    MR_PROPERTY_GET(c, magnitude);
    MR_PROPERTY_GET(c, sqrMagnitude);
    MR_METHOD(c, Dot, mr::Public);
    MR_METHOD(c, Distance, mr::Public);
    MR_PROPERTY_GET(c, zero);
    MR_PROPERTY_GET(c, one);
    MR_PROPERTY_GET(c, up);
    MR_PROPERTY_GET(c, down);
    MR_PROPERTY_GET(c, left);
    MR_PROPERTY_GET(c, right);
    MR_PROPERTY_GET(c, positiveInfinity);
    MR_PROPERTY_GET(c, negativeInfinity);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
