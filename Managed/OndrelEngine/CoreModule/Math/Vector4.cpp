// OndrelEngine.Vector4's members and description.
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"

#include <limits>

#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Implements the 4D vector's shared constants, indexing, exact equality, hash and text, and
// describes the type to the managed runtime. The constants follow the same path as in the smaller
// vectors: cctor fills one storage object, and the getters have the class initialised before they
// read it. Equality and hashing are delegated to two free functions that work on four plain floats
// and know nothing of the vector type.
Vector4Statics& Vector4StaticsStorage()
{
    // Created once and never moved, so the addresses given to StaticField remain usable.
    static Vector4Statics statics;
    return statics;
}

// Getters must come through here; reading the storage directly could see zeros in place of the
// constants.
static const Vector4Statics& Vector4StaticsInitialized()
{
    mr::EnsureClassInitialized(mr::ClassOf<Vector4>());
    return Vector4StaticsStorage();
}

void Vector4::cctor()
{
    const float inf = std::numeric_limits<float>::infinity();
    // The raw accessor is used because initialisation is already running at this point.
    Vector4Statics& s = Vector4StaticsStorage();
    s.zeroVector = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    s.oneVector = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    s.positiveInfinityVector = Vector4(inf, inf, inf, inf);
    s.negativeInfinityVector = Vector4(-inf, -inf, -inf, -inf);
}

Vector4 Vector4::get_zero() { return Vector4StaticsInitialized().zeroVector; }
Vector4 Vector4::get_one() { return Vector4StaticsInitialized().oneVector; }
Vector4 Vector4::get_positiveInfinity() { return Vector4StaticsInitialized().positiveInfinityVector; }
Vector4 Vector4::get_negativeInfinity() { return Vector4StaticsInitialized().negativeInfinityVector; }

// Indices 0 to 3 are x, y, z and w; the noreturn throw covers all others, so control never falls
// off the end.
float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    default: ThrowValueIndexOutOfRange(u"Invalid Vector4 index!"_ms);
    }
}

// A rejected index leaves all four components as they were.
void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    case 3: w = value; break;
    default: ThrowValueIndexOutOfRange(u"Invalid Vector4 index!"_ms);
    }
}

// Takes loose floats, so it is not tied to one type. With w at 0 the last term is 0 and the result
// matches Vector3's hash of x, y and z. The argument order matters, since each position has its
// own shift.
int32_t HashFourFloats(float x, float y, float z, float w)
{
    return FloatHashBits(x) ^ HashShiftLeft(FloatHashBits(y), 2) ^ (FloatHashBits(z) >> 2) ^ (FloatHashBits(w) >> 1);
}

// Both pointers must be non-null and lead to four consecutive floats. The comparison stops at the
// first pair that differs, and NaN matches NaN.
bool ExactFourFloatsEqual(const float* a, const float* b)
{
    return ExactFloatEquals(a[0], b[0]) && ExactFloatEquals(a[1], b[1]) && ExactFloatEquals(a[2], b[2]) && ExactFloatEquals(a[3], b[3]);
}

bool Vector4::Equals(mr::Ref<mr::Object> other) const
{
    const Vector4* o = BoxedValueOf<Vector4>(other);
    // The null test must stay first, as o is dereferenced right after it. The comparison starts at
    // x and reads four floats, so it relies on y, z and w following x in that order without gaps.
    return o != nullptr && ExactFourFloatsEqual(&x, &o->x);
}

int32_t Vector4::GetHashCode() const
{
    return HashFourFloats(x, y, z, w);
}

// Each component is boxed for the formatter and printed with one decimal, so nearby values can
// give the same text.
mr::String Vector4::ToString() const
{
    return mr::String::Format(u"({0:F1}, {1:F1}, {2:F1}, {3:F1})"_ms, mr::Box(x), mr::Box(y), mr::Box(z), mr::Box(w));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Vector4, c)
{
    using OndrelEngine::Vector4StaticsStorage;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Vector4");
    // Ties cctor to the class so that EnsureClassInitialized has something to run before the first
    // constant is read.
    c.Class()->m_StaticConstructor = &OndrelEngine::Vector4::cctor;
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
    MR_FIELD(c, z, mr::Public);
    MR_FIELD(c, w, mr::Public);
    // These entries point into the storage, so the constants that cctor writes later are the ones
    // seen through the fields.
    c.StaticField("zeroVector", &Vector4StaticsStorage().zeroVector, mr::Private);
    c.StaticField("oneVector", &Vector4StaticsStorage().oneVector, mr::Private);
    c.StaticField("positiveInfinityVector", &Vector4StaticsStorage().positiveInfinityVector, mr::Private);
    c.StaticField("negativeInfinityVector", &Vector4StaticsStorage().negativeInfinityVector, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Item, mr::Public);
    MR_METHOD(c, set_Item, mr::Public);
    MR_METHOD(c, Dot, mr::Public);
    MR_METHOD(c, SqrMagnitude, mr::Public);
    MR_PROPERTY_GET(c, sqrMagnitude);
    MR_PROPERTY_GET(c, zero);
    MR_PROPERTY_GET(c, one);
    MR_PROPERTY_GET(c, positiveInfinity);
    MR_PROPERTY_GET(c, negativeInfinity);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
