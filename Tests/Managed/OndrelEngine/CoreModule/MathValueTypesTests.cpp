// The script value types against the engine's math: layouts, the static values, the edge cases
// of vectors, quaternions, matrices, Mathf, colours and the geometric types, with exact bit
// patterns where the result is exact.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Math/Matrix4x4.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace MathValueTypesTesting
{
using OndrelEngine::Bounds;
using OndrelEngine::Color;
using OndrelEngine::Color32;
using OndrelEngine::ColorUtility;
using OndrelEngine::Mathf;
using OndrelEngine::MathfFloatLimits;
using OndrelEngine::Matrix4x4;
using OndrelEngine::Plane;
using OndrelEngine::Quaternion;
using OndrelEngine::Ray;
using OndrelEngine::Rect;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using OndrelEngine::Vector4;
using ObjectModelTestSupport::ThrownMessage;

// Comparing bit patterns is stricter than comparing floats: it tells +0 from -0 and shows a
// difference in the last bit. It also lets a NaN equal a NaN of the same pattern.
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}
// Lets a test name one exact float, such as a limit, without relying on how a decimal literal is
// rounded.
float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tests box values, read class records and make managed strings, so the runtime must be up
// first. A failed assertion in SetUp keeps the test body from running.
class MathValueTypes : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime()); }
    ScriptingTestHarness::LogEntryCapture log;
};

// ---- layouts ----

#define EXPECT_SAME_FIELD(Managed, managedField, Engine, engineField) \
    static_assert(offsetof(Managed, managedField) == offsetof(Engine, engineField), #Managed "." #managedField)

// These checks run at compile time. Each compares one late field: if the last component sits at
// the same offset on both sides, nothing before it has grown or shrunk. The message names the
// managed type and field.
EXPECT_SAME_FIELD(Vector2, y, Vector2f, y);
EXPECT_SAME_FIELD(Vector3, z, Vector3f, z);
EXPECT_SAME_FIELD(Vector4, w, Vector4f, w);
EXPECT_SAME_FIELD(Quaternion, w, Quaternionf, w);
EXPECT_SAME_FIELD(Color, a, ColorRGBAf, a);
EXPECT_SAME_FIELD(Color32, a, ColorRGBA32, a);
// The two sides use different names here: the script's m_YMin lies where the engine keeps y.
EXPECT_SAME_FIELD(Rect, m_YMin, Rectf, y);
EXPECT_SAME_FIELD(Rect, m_Width, Rectf, width);
EXPECT_SAME_FIELD(Rect, m_Height, Rectf, height);
#undef EXPECT_SAME_FIELD

TEST_F(MathValueTypes, LayoutsMatchTheEngineTypes)
{
    EXPECT_EQ(sizeof(Vector2), sizeof(Vector2f));
    EXPECT_EQ(sizeof(Vector2), 8u);
    EXPECT_EQ(sizeof(Vector3), 12u);
    EXPECT_EQ(sizeof(Vector3), sizeof(Vector3f));
    EXPECT_EQ(sizeof(Vector4), 16u);
    EXPECT_EQ(sizeof(Quaternion), 16u);
    EXPECT_EQ(sizeof(Matrix4x4), sizeof(Matrix4x4f));
    EXPECT_EQ(alignof(Matrix4x4), 4u);
    EXPECT_EQ(sizeof(Color), 16u);
    EXPECT_EQ(sizeof(Color32), 4u);
    EXPECT_EQ(sizeof(Rect), sizeof(Rectf));
    EXPECT_EQ(sizeof(Bounds), 24u);
    EXPECT_EQ(sizeof(Ray), 24u);
    EXPECT_EQ(sizeof(Plane), 16u);
    // Offset 12 is the size of one Vector3, so the second member follows the first without
    // padding. The same holds for the ray and the plane.
    EXPECT_EQ(offsetof(Bounds, m_Extents), 12u);
    EXPECT_EQ(offsetof(Ray, m_Direction), 12u);
    EXPECT_EQ(offsetof(Plane, m_Distance), 12u);

    // Column-major: element (row r, column c) at c * 4 + r on both sides.
    const Matrix4x4 m(Vector4(0, 1, 2, 3), Vector4(4, 5, 6, 7), Vector4(8, 9, 10, 11), Vector4(12, 13, 14, 15));
    Matrix4x4f engine;
    // Each element's value is its own index in memory, so a raw copy shows the order directly: row
    // 1, column 0 holds 1, row 0, column 3 holds 12, and row 3, column 2 holds 2 * 4 + 3 = 11.
    std::memcpy(engine.GetPtr(), &m, sizeof(m));
    EXPECT_EQ(engine.Get(1, 0), m.m10);
    EXPECT_EQ(engine.Get(0, 3), m.m03);
    EXPECT_EQ(engine.Get(3, 2), m.m32);
    // The position is the fourth column, whose first element is at index 12.
    EXPECT_EQ(engine.GetPosition().x, 12.0f);

    // Color32 is r in bits 0-7 of the little-endian word, as the engine's colour.
    const Color32 c(0x11, 0x22, 0x33, 0x44);
    uint32_t word;
    // The bytes 11 22 33 44 in memory read back as 0x44332211 on a little-endian machine.
    std::memcpy(&word, &c, 4);
    EXPECT_EQ(word, 0x44332211u);
    EXPECT_EQ(word, ColorRGBA32(0x11, 0x22, 0x33, 0x44).GetUInt32());

    // The managed descriptions agree with the C++ layout.
    EXPECT_EQ(mr::ClassOf<Vector3>()->m_ValueSize, 12u);
    EXPECT_EQ(mr::ClassOf<Matrix4x4>()->m_ValueSize, 64u);
    EXPECT_EQ(mr::ClassOf<Bounds>()->m_ValueSize, 24u);
}

TEST_F(MathValueTypes, StaticValuesComeFromTheStaticConstructors)
{
    // With the flush-to-zero flag set, Epsilon is the smallest normal float. The smallest
    // denormal, with bit pattern 1, is kept apart as FLT_MIN_DENORMAL, since arithmetic that
    // flushes denormals would treat it as 0.
    EXPECT_EQ(Bits(Mathf::get_Epsilon()), 0x00800000u);
    EXPECT_TRUE(MathfFloatLimits::S().IsFlushToZeroEnabled);
    EXPECT_EQ(Bits(MathfFloatLimits::S().FLT_MIN_DENORMAL), 1u);
    EXPECT_TRUE(mr::IsClassInitialized(mr::ClassOf<Mathf>()));

    // Equals against a boxed value is the exact comparison. The == operator would also accept a
    // constant that is slightly off.
    EXPECT_TRUE(Vector3::get_forward().Equals(mr::Box(Vector3(0, 0, 1))));
    EXPECT_TRUE(Vector3::get_back().Equals(mr::Box(Vector3(0, 0, -1))));
    EXPECT_TRUE(Vector3::get_left().Equals(mr::Box(Vector3(-1, 0, 0))));
    EXPECT_EQ(Vector3::get_negativeInfinity().y, -kInf);
    EXPECT_TRUE(Vector2::get_down().Equals(mr::Box(Vector2(0, -1))));
    EXPECT_EQ(Vector2::get_positiveInfinity().x, kInf);
    EXPECT_TRUE(Vector4::get_one().Equals(mr::Box(Vector4(1, 1, 1, 1))));
    EXPECT_TRUE(Quaternion::get_identity().Equals(mr::Box(Quaternion(0, 0, 0, 1))));
    EXPECT_TRUE(Matrix4x4::get_identity().Equals(mr::Box(Matrix4x4(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)))));
    // A default-constructed matrix has zeros in all sixteen elements and is not the identity.
    EXPECT_TRUE(Matrix4x4::get_zero().Equals(mr::Box(Matrix4x4())));
    EXPECT_TRUE(mr::IsClassInitialized(mr::ClassOf<Vector3>()));
}

// ---- vectors ----

TEST_F(MathValueTypes, VectorEqualityIsApproximateAndEqualsExact)
{
    // The limit of == lies between a distance of 9e-6 and one of 1.1e-5. The same pair that passes
    // == here fails Equals on the next line.
    EXPECT_TRUE(Vector3(0, 0, 0) == Vector3(9e-6f, 0, 0));
    EXPECT_FALSE(Vector3(0, 0, 0).Equals(mr::Box(Vector3(9e-6f, 0, 0))));
    EXPECT_FALSE(Vector3(0, 0, 0) == Vector3(1.1e-5f, 0, 0));
    EXPECT_TRUE(Vector3(0, 0, 0) != Vector3(1.1e-5f, 0, 0));
    EXPECT_TRUE(Vector2(1, 1) == Vector2(1, 1.000005f));
    EXPECT_TRUE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.000005f));

    // Equals: NaN equals NaN, +0 equals -0; other types and null are false.
    EXPECT_TRUE(Vector3(kNaN, 0, 0).Equals(mr::Box(Vector3(kNaN, 0, 0))));
    // The difference of two NaNs is NaN, and no comparison with a limit holds for it, so == is
    // false where Equals is true.
    EXPECT_FALSE(Vector3(kNaN, 0, 0) == Vector3(kNaN, 0, 0));
    EXPECT_TRUE(Vector2(0.0f, 1).Equals(mr::Box(Vector2(-0.0f, 1))));
    // The type is compared before the components: a Vector2 with the same x and y isn't equal to a
    // Vector3 whose z is 0, nor the other way round.
    EXPECT_FALSE(Vector3(1, 2, 0).Equals(mr::Box(Vector2(1, 2))));
    EXPECT_FALSE(Vector4(0, 0, 0, 0).Equals(mr::Ref<mr::Object>()));
    EXPECT_FALSE(Vector2(0, 0).Equals(mr::Box(Vector3(0, 0, 0))));

    // Through the box, as managed code compares them.
    EXPECT_TRUE(mr::Box(Vector3(1, 2, 3))->Equals(mr::Box(Vector3(1, 2, 3))));
    // The hash must be the same through the box, or a value used as a key in a managed table would
    // not be found again.
    EXPECT_EQ(mr::Box(Vector3(1, 2, 3))->GetHashCode(), Vector3(1, 2, 3).GetHashCode());
}

// The hash is x ^ (y << 2) ^ (z >> 2) ^ (w >> 1) on the bit patterns, with as many terms as there
// are components. For -1, y gives 0xFE000000, z gives 0xEFE00000 and w gives 0xDFC00000. A logical
// shift would turn the z term into 0x2FE00000 and change the hash.
TEST_F(MathValueTypes, VectorHashesCombineTheBitPatternsWithArithmeticShifts)
{
    // -1 is 0xBF800000: the right shifts keep the sign.
    // 1 is 0x3F800000, 2 is 0x40000000 (shifted left by 2 it leaves the word).
    EXPECT_EQ(Vector2(1, -1).GetHashCode(), static_cast<int32_t>(0x3F800000u ^ 0xFE000000u));
    EXPECT_EQ(Vector3(1, 2, -1).GetHashCode(), static_cast<int32_t>(0x3F800000u ^ 0x00000000u ^ 0xEFE00000u));
    EXPECT_EQ(Vector4(1, 2, -1, -1).GetHashCode(), static_cast<int32_t>(0x3F800000u ^ 0xEFE00000u ^ 0xDFC00000u));
    EXPECT_EQ(Quaternion(1, 2, -1, -1).GetHashCode(), Vector4(1, 2, -1, -1).GetHashCode());
    EXPECT_EQ(Color(1, 2, -1, -1).GetHashCode(), Vector4(1, 2, -1, -1).GetHashCode());
}

// The limit is a length of 1e-5, and that length itself still gives zero, while 2e-5 gives a full
// unit vector. This keeps a zero or tiny input from turning into NaN or a direction made of
// rounding noise.
TEST_F(MathValueTypes, NormaliseLeavesShortVectorsAtZero)
{
    struct Case
    {
        Vector3 in;
        Vector3 out;
    };
    const Case cases[] = {
        {Vector3(1e-6f, 0, 0), Vector3(0, 0, 0)},
        {Vector3(1e-5f, 0, 0), Vector3(0, 0, 0)},
        {Vector3(2e-5f, 0, 0), Vector3(1, 0, 0)},
        {Vector3(0, 0, 5), Vector3(0, 0, 1)},
        {Vector3(0, 0, 0), Vector3(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // The property, the static function and the in-place method must agree on every row,
        // including those at the limit.
        EXPECT_TRUE(c.in.get_normalized().Equals(mr::Box(c.out))) << c.in.x << "," << c.in.z;
        EXPECT_TRUE(Vector3::Normalize(c.in).Equals(mr::Box(c.out)));
        // The in-place method changes its own object, so it works on a copy and leaves the row
        // usable.
        Vector3 inPlace = c.in;
        inPlace.Normalize();
        EXPECT_TRUE(inPlace.Equals(mr::Box(c.out)));
    }
    EXPECT_TRUE(Vector2(1e-6f, 0).get_normalized().Equals(mr::Box(Vector2(0, 0))));
    EXPECT_TRUE(Vector2(0, 3).get_normalized().Equals(mr::Box(Vector2(0, 1))));
}

TEST_F(MathValueTypes, AnglesIndexersAndArrayLimits)
{
    // Opposite vectors must give exactly 180, while the right angle below gets a tolerance because
    // it passes through an inverse cosine and a conversion to degrees.
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(-1, 0, 0)), 180.0f);
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(1, 0, 0)), 0.0f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 3, 0)), 90.0f, 1e-4f);
    // Rounding can push the dot product of parallel unit vectors past 1: the clamp keeps it defined.
    const float angle = Vector3::Angle(Vector3(1, 1, 1), Vector3(3, 3, 3));
    // A NaN would fail both comparisons, so this pair also shows that the result is a number.
    EXPECT_GE(angle, 0.0f);
    EXPECT_LT(angle, 0.1f);

    EXPECT_EQ(Vector3(1, 2, 3)[2], 3.0f);
    // An index just past the end and a negative one both throw, with the type named in the
    // message. Setters and the matrix's column access make the same check.
    EXPECT_EQ(ThrownMessage([] { (void)Vector2(1, 2)[2]; }), "IndexOutOfRangeException: Invalid Vector2 index!");
    EXPECT_EQ(ThrownMessage([] { (void)Vector3(1, 2, 3)[-1]; }), "IndexOutOfRangeException: Invalid Vector3 index!");
    EXPECT_EQ(ThrownMessage([] { Vector4 v; v.set_Item(4, 1.0f); }), "IndexOutOfRangeException: Invalid Vector4 index!");
    EXPECT_EQ(ThrownMessage([] { (void)Matrix4x4().GetColumn(4); }), "IndexOutOfRangeException: Invalid column index!");

    // The first 22 characters are exactly the exception's type name, so the wording after it is
    // left open.
    EXPECT_EQ(ThrownMessage([] { Mathf::Min(mr::Array<float>()); }).substr(0, 22), "NullReferenceException");
    EXPECT_EQ(ThrownMessage([] { Mathf::Max(mr::Array<float>()); }).substr(0, 22), "NullReferenceException");
    // An empty array gives 0, not an infinity and not an exception, so a caller can't tell it from
    // an array whose smallest value is 0.
    EXPECT_EQ(Mathf::Min(mr::Array<float>::New(0)), 0.0f);
    mr::Array<float> values = mr::Array<float>::New(3);
    values[0] = 2.0f;
    values[1] = -4.0f;
    values[2] = 7.0f;
    EXPECT_EQ(Mathf::Min(values), -4.0f);
    EXPECT_EQ(Mathf::Max(values), 7.0f);

    // The minimum is taken per component, so the result (1, 2, -2) is neither of the two inputs.
    EXPECT_TRUE(Vector3::Min(Vector3(1, 5, -2), Vector3(3, 2, -1)).Equals(mr::Box(Vector3(1, 2, -2))));
    // The factor 2 is clamped to 1, so the result stops at the end point and doesn't run on to (4,
    // 8, 12).
    EXPECT_TRUE(Vector3::Lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 2.0f).Equals(mr::Box(Vector3(2, 4, 6))));
    EXPECT_TRUE(Vector2(Vector3(1, 2, 3)).Equals(mr::Box(Vector2(1, 2))));
    // Widening fills the new components with 0, and narrowing above simply drops z.
    EXPECT_TRUE(Vector3(Vector2(1, 2)).Equals(mr::Box(Vector3(1, 2, 0))));
    EXPECT_TRUE(Vector4(Vector2(1, 2)).Equals(mr::Box(Vector4(1, 2, 0, 0))));
    // Division by zero is not guarded.
    EXPECT_EQ((Vector3(1, -1, 0) / 0.0f).x, kInf);
    // 1 / 0 is infinite, but the zero component gives 0 / 0, which is NaN.
    EXPECT_TRUE(std::isnan((Vector3(1, -1, 0) / 0.0f).z));
}

// ---- quaternions and matrices ----

TEST_F(MathValueTypes, QuaternionEqualityAngleAxisAndProducts)
{
    // Both quaternions stand for the same rotation, yet == tells them apart because their dot
    // product is -1. Angle ignores the sign and gives 0, so it is the one to use for comparing
    // rotations.
    EXPECT_FALSE(Quaternion(0, 0, 0, 1) == Quaternion(0, 0, 0, -1));
    EXPECT_EQ(Quaternion::Angle(Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, -1)), 0.0f);
    // The dot product of these two is exactly 1 although z differs by 0.0001, so == can't see the
    // difference.
    EXPECT_TRUE(Quaternion(0, 0, 0, 1) == Quaternion(0, 0, 0.0001f, 1));

    // An axis that is zero or too short to normalise gives the identity, not a quaternion full of
    // NaN.
    EXPECT_TRUE(Quaternion::AngleAxis(90, Vector3(0, 0, 0)).Equals(mr::Box(Quaternion(0, 0, 0, 1))));
    EXPECT_TRUE(Quaternion::AngleAxis(90, Vector3(0, 0, 1e-7f)).Equals(mr::Box(Quaternion(0, 0, 0, 1))));
    const Quaternion longAxis = Quaternion::AngleAxis(90, Vector3(0, 0, 5));
    const Quaternion unitAxis = Quaternion::AngleAxis(90, Vector3(0, 0, 1));
    // The axis is normalised before use: (0, 0, 5) becomes (0, 0, 1), and the two results match
    // exactly.
    EXPECT_TRUE(longAxis.Equals(mr::Box(unitAxis)));
    // half = ((90 / 360) * 2) * pi * 0.5, in that order.
    const float half = ((90.0f / 360.0f) * 2.0f) * 3.1415927f * 0.5f;
    // For 90 degrees, half is 0.5 * pi * 0.5, about 0.785. The bits are compared, so a different
    // order of the multiplications could fail here by one rounding step.
    EXPECT_EQ(Bits(unitAxis.z), Bits(std::sin(half)));
    EXPECT_EQ(Bits(unitAxis.w), Bits(std::cos(half)));

    // The point rotation uses the quaternion as it is: a non-unit one scales and shears.
    const Vector3 rotated = unitAxis * Vector3(1, 0, 0);
    EXPECT_NEAR(rotated.y, 1.0f, 1e-6f);
    EXPECT_NEAR(rotated.x, 0.0f, 1e-6f);
    const Vector3 scaled = Quaternion(0, 0, 1, 1) * Vector3(1, 0, 0); // |q|^2 = 2
    // With z = w = 1 the usual formula gives x = 1 - 2 * z * z = -1 and y = 2 * w * z = 2. A unit
    // quaternion would have kept the length at 1.
    EXPECT_EQ(scaled.x, -1.0f);
    EXPECT_EQ(scaled.y, 2.0f);

    const Quaternion composed = unitAxis * unitAxis;
    // Two quarter turns about z make a half turn, whose quaternion is (0, 0, 1, 0).
    EXPECT_NEAR(composed.z, 1.0f, 1e-6f);
    // The inverse just negates x, y and z. It doesn't divide by the squared length, 30 here, so it
    // is a true inverse for unit quaternions alone.
    EXPECT_TRUE(Quaternion::Inverse(Quaternion(1, 2, 3, 4)).Equals(mr::Box(Quaternion(-1, -2, -3, 4))));

    // The blend clamps t, takes the shorter way and normalises.
    const Quaternion blended = Quaternion::Lerp(Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, -2), 5.0f);
    // The factor 5 is clamped to 1, which selects (0, 0, 0, -2). Its dot product with the start is
    // negative, so it is negated to (0, 0, 0, 2) and then normalised to the identity.
    EXPECT_TRUE(blended.Equals(mr::Box(Quaternion(0, 0, 0, 1))));
    EXPECT_TRUE(Quaternion::Lerp(Quaternion(0, 0, 0, 1), unitAxis, -1.0f).Equals(mr::Box(Quaternion(0, 0, 0, 1))));
    // Two zero quaternions blend to NaN (no guard).
    EXPECT_TRUE(std::isnan(Quaternion::Lerp(Quaternion(0, 0, 0, 0), Quaternion(0, 0, 0, 0), 0.5f).w));
}

// Covers the directions from which no ordinary rotation can be built. A zero direction gives the
// identity and one plain log entry, while a direction parallel to up still gives a usable rotation
// and logs nothing.
TEST_F(MathValueTypes, LookRotationFallbacks)
{
    const Quaternion zero = Quaternion::LookRotation(Vector3(0, 0, 0), Vector3(0, 1, 0));
    EXPECT_TRUE(zero.Equals(mr::Box(Quaternion(0, 0, 0, 1))));
    ASSERT_EQ(log.Count("Look rotation viewing vector is zero"), 1u);
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.type, LogType_Log);
    // Cleared so that the emptiness check below speaks for the parallel case alone.
    log.Clear();

    // Forward parallel to up: the from-to rotation of +z onto +y, silently.
    const Quaternion up = Quaternion::LookRotation(Vector3(0, 1, 0), Vector3(0, 1, 0));
    const Vector3 forward = up * Vector3(0, 0, 1);
    EXPECT_NEAR(forward.y, 1.0f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-6f);
    EXPECT_TRUE(log.Entries().empty());

    // Without an up argument +y is used, as the second check shows. The direction has length 3, so
    // it needn't be normalised by the caller.
    const Quaternion right = Quaternion::LookRotation(Vector3(3, 0, 0));
    EXPECT_NEAR((right * Vector3(0, 0, 1)).x, 1.0f, 1e-6f);
    EXPECT_NEAR((right * Vector3(0, 1, 0)).y, 1.0f, 1e-6f);
}

// Angles below a small negative limit get 360 added, and those above a limit just under 360 get
// 360 taken off. So -0.005 stays as it is, 359.995 becomes about -0.005, and rounding noise around
// 0 doesn't jump to almost 360. The results can therefore be slightly negative.
TEST_F(MathValueTypes, EulerAnglesArePositive)
{
    struct Case
    {
        float in;
        float out;
    };
    const Case cases[] = {
        {-90.0f, 270.0f},
        {-0.005f, -0.005f},
        {359.995f, 359.995f - 360.0f},
        {FromBits(0xBBBBBF2Fu), FromBits(0xBBBBBF2Fu)},                 // the lower limit itself stays
        {std::nextafter(FromBits(0xBBBBBF2Fu), -1.0f), std::nextafter(FromBits(0xBBBBBF2Fu), -1.0f) + 360.0f},
        {FromBits(0x43B3FF44u), FromBits(0x43B3FF44u)},                 // the upper limit itself stays
        {180.0f, 180.0f},
    };
    for (const Case& c : cases)
    {
        const Vector3 out = Quaternion::Internal_MakePositive(Vector3(c.in, 0, 0));
        // The comparison is by bits because two rows sit exactly on a limit and a third is the
        // next float below the lower one, which must already wrap.
        EXPECT_EQ(Bits(out.x), Bits(c.out)) << c.in;
    }

    const Vector3 turned = Quaternion::Euler(-90, 0, 0).get_eulerAngles();
    // Euler angles don't come back as they went in: -90 returns as the equal angle 270.
    EXPECT_NEAR(turned.x, 270.0f, 1e-3f);
    const Vector3 around = Quaternion::Euler(Vector3(10, 20, 30)).get_eulerAngles();
    EXPECT_NEAR(around.x, 10.0f, 1e-3f);
    EXPECT_NEAR(around.y, 20.0f, 1e-3f);
    EXPECT_NEAR(around.z, 30.0f, 1e-3f);
    // A near-zero quaternion counts as the identity; a long one is normalised first.
    EXPECT_TRUE(Quaternion(0, 0, 0, 1e-6f).get_eulerAngles().Equals(mr::Box(Vector3(0, 0, 0))));
    // The quaternion is four times as long as a unit one. Without normalising it first, the
    // products inside the conversion would be 16 times too large.
    EXPECT_NEAR(Quaternion(0, 0, 0.7071068f * 4, 0.7071068f * 4).get_eulerAngles().z, 90.0f, 1e-3f);
}

TEST_F(MathValueTypes, MatrixPointsAndTRS)
{
    const Vector3 position(1, 2, 3);
    const Quaternion rotation = Quaternion::AngleAxis(30, Vector3(0, 1, 0));
    const Vector3 scale(2, 3, 4);
    const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
    Matrix4x4f engine;
    engine.SetTRS(Vector3f(1, 2, 3), Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w), Vector3f(2, 3, 4));
    // All 64 bytes must equal the engine's own TRS matrix, so both sides have to round in the same
    // way. The rotation is handed over component by component to give them equal inputs.
    EXPECT_EQ(std::memcmp(&trs, engine.GetPtr(), 64), 0);
    EXPECT_TRUE(trs.GetColumn(3).Equals(mr::Box(Vector4(1, 2, 3, 1))));
    EXPECT_EQ(trs.m30, 0.0f);

    // The point is scaled first, from (1, 0, 0) to (2, 0, 0), then rotated and then moved. The
    // expected value spells out the same order.
    const Vector3 p = trs.MultiplyPoint3x4(Vector3(1, 0, 0));
    const Vector3 expected = position + rotation * Vector3(2, 0, 0);
    EXPECT_NEAR(p.x, expected.x, 1e-5f);
    EXPECT_NEAR(p.z, expected.z, 1e-5f);

    // Projective: divided by w, and w = 0 is not guarded.
    Matrix4x4 projective = Matrix4x4::get_identity();
    projective.m33 = 2.0f;
    // With m33 = 2 the point's w is 2, so (2, 4, 6) becomes (1, 2, 3).
    EXPECT_TRUE(projective.MultiplyPoint(Vector3(2, 4, 6)).Equals(mr::Box(Vector3(1, 2, 3))));
    projective.m33 = 0.0f;
    EXPECT_EQ(projective.MultiplyPoint(Vector3(2, 4, 6)).x, kInf);
    // The 3x4 form ignores the bottom row, so the zero in m33 has no effect on it. It suits
    // matrices whose last row is 0, 0, 0, 1.
    EXPECT_TRUE(projective.MultiplyPoint3x4(Vector3(2, 4, 6)).Equals(mr::Box(Vector3(2, 4, 6))));

    // The columns' hashes: 0x3F800000, 0x3F800000 << 2, 0x3F800000 >> 2 and 0x3F800000 >> 1, combined likewise.
    const uint32_t c0 = 0x3F800000u, c1 = 0xFE000000u, c2 = 0x0FE00000u, c3 = 0x1FC00000u;
    // The hash applies the vector's shifts a second time, now to the columns' hashes. c2 and c3
    // have a clear top bit, so the unsigned shifts written here equal arithmetic ones.
    EXPECT_EQ(Matrix4x4::get_identity().GetHashCode(), static_cast<int32_t>(c0 ^ (c1 << 2) ^ (c2 >> 2) ^ (c3 >> 1)));
}

// ---- Mathf ----

TEST_F(MathValueTypes, MathfEdgeCases)
{
    // One input with its expected result from four functions. Halves round to the even neighbour:
    // 0.5 gives 0, while 1.5 and 2.5 both give 2. The integer forms saturate, so 3e9 becomes
    // INT32_MAX, and NaN becomes 0.
    struct RoundCase
    {
        float in;
        float round;
        int32_t roundToInt, ceil, floor;
    };
    const RoundCase rounds[] = {
        {0.5f, 0.0f, 0, 1, 0},
        {1.5f, 2.0f, 2, 2, 1},
        {2.5f, 2.0f, 2, 3, 2},
        {-2.5f, -2.0f, -2, -2, -3},
        {3.5f, 4.0f, 4, 4, 3},
        {kNaN, kNaN, 0, 0, 0},
        {kInf, kInf, INT32_MAX, INT32_MAX, INT32_MAX},
        {-kInf, -kInf, INT32_MIN, INT32_MIN, INT32_MIN},
        {3e9f, 3e9f, INT32_MAX, INT32_MAX, INT32_MAX},
        {-3e9f, -3e9f, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const RoundCase& c : rounds)
    {
        // NaN is not equal to itself, so EXPECT_EQ can't be used for it. The integer columns are
        // still checked for that row.
        if (std::isnan(c.in))
            EXPECT_TRUE(std::isnan(Mathf::Round(c.in)));
        else
            EXPECT_EQ(Mathf::Round(c.in), c.round) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.roundToInt) << c.in;
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil) << c.in;
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor) << c.in;
    }

    // Just values below zero give -1. Neither -0 nor NaN compares below zero, so both give 1, and
    // Sign never returns 0 here.
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), 1.0f);
    EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
    // Repeat takes off whole lengths rounded down: -1 - floor(-1 / 3) * 3 = -1 + 3 = 2. The %
    // operator would keep the sign and give -1.
    EXPECT_EQ(Mathf::Repeat(-1, 3), 2.0f);
    // The value runs up to 3 and back again, so 4 is one step into the way back and gives 2.
    EXPECT_EQ(Mathf::PingPong(4, 3), 2.0f);
    // Equal ends give 0, which avoids a division by zero.
    EXPECT_EQ(Mathf::InverseLerp(1, 1, 5), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 5), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 50), 1.0f);
    // The tolerance grows with the operands. Near zero 1e-36 is already too far off, while at a
    // million a difference of 0.5 still counts as equal.
    EXPECT_TRUE(Mathf::Approximately(1e-39f, 0.0f));
    EXPECT_FALSE(Mathf::Approximately(1e-36f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(1000000.0f, 1000000.5f));
    EXPECT_EQ(Mathf::Clamp(5, 1, 3), 3);
    EXPECT_EQ(Mathf::Lerp(0, 10, -1), 0.0f);

    // Double precision, then rounded once.
    EXPECT_EQ(Bits(Mathf::Sin(1.0f)), Bits(static_cast<float>(std::sin(1.0))));
    // The float arguments are widened before the call, so the base is the double value of 1.1f,
    // not the double 1.1. Working in single precision could differ in the last bit.
    EXPECT_EQ(Bits(Mathf::Pow(1.1f, 3.3f)), Bits(static_cast<float>(std::pow(static_cast<double>(1.1f), static_cast<double>(3.3f)))));
    EXPECT_EQ(Bits(Mathf::Log(8.0f, 2.0f)), Bits(3.0f));
    EXPECT_EQ(Bits(Mathf::Atan2(1.0f, -1.0f)), Bits(static_cast<float>(std::atan2(1.0, -1.0))));
    // An input outside the domain gives NaN and isn't clamped to 1, so callers must clamp a
    // rounded cosine themselves.
    EXPECT_TRUE(std::isnan(Mathf::Acos(2.0f)));
}

TEST_F(MathValueTypes, SmoothDampLandsOnTheTargetWhenItWouldPassIt)
{
    // Moving fast towards the target, the step would pass it: the output is the target, the
    // velocity 0 (from either side).
    float velocity = 100.0f;
    // The velocity is passed by reference and updated by the call. With omega 2 and a step of 0.1,
    // the unlimited result would be 1 + (-1 + 9.8) * 0.819, about 8.2. That is past the target, so
    // the target itself is returned.
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, velocity, 1.0f, kInf, 0.1f), 1.0f);
    EXPECT_EQ(velocity, 0.0f);
    velocity = -100.0f;
    // The same case mirrored: the check for passing the target must also work when moving down.
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, -1.0f, velocity, 1.0f, kInf, 0.1f), -1.0f);
    EXPECT_EQ(velocity, 0.0f);

    // smoothTime 0 behaves as 0.0001.
    float v1 = 0.5f, v2 = 0.5f;
    // Each call gets its own velocity variable, since the first call would otherwise change the
    // input of the second.
    EXPECT_EQ(Bits(Mathf::SmoothDamp(0.0f, 1.0f, v1, 0.0f, 100.0f, 0.00001f)), Bits(Mathf::SmoothDamp(0.0f, 1.0f, v2, 0.0001f, 100.0f, 0.00001f)));
    EXPECT_EQ(Bits(v1), Bits(v2));

    // One ordinary step, by the six steps with the constants 0.48 and 0.235.
    velocity = 0.0f;
    const float out = Mathf::SmoothDamp(0.0f, 10.0f, velocity, 1.0f, 100.0f, 0.1f);
    const float omega = 2.0f, x = 0.2f;
    // k approximates exp(-x), here about 0.819. The products are grouped just so because the
    // results are compared by bits.
    const float k = 1.0f / (1.0f + x + x * (x * 0.48f) + x * (x * (x * 0.235f)));
    const float change = -10.0f;
    const float temp = (0.0f + omega * change) * 0.1f;
    // In numbers, temp is 2 * -10 * 0.1 = -2, the result is 10 - 12 * 0.819, about 0.17, and the
    // new velocity is 4 * 0.819, about 3.28.
    EXPECT_EQ(Bits(out), Bits(10.0f + (change + temp) * k));
    EXPECT_EQ(Bits(velocity), Bits((0.0f - omega * temp) * k));
    // maxSpeed limits the change considered.
    velocity = 0.0f;
    EXPECT_LT(Mathf::SmoothDamp(0.0f, 10.0f, velocity, 1.0f, 1.0f, 0.1f), 0.2f);
}

TEST_F(MathValueTypes, GammaAndLinearCurves)
{
    // The two directions treat negative input differently: this one clamps it to 0, while the
    // other carries on along its straight part.
    EXPECT_EQ(Mathf::LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_EQ(Bits(Mathf::GammaToLinearSpace(-1.0f)), Bits(-1.0f / 12.92f));
    // The threshold value itself belongs to the straight part in both directions, so it is divided
    // or multiplied by 12.92 and doesn't go through the power curve.
    EXPECT_EQ(Bits(Mathf::GammaToLinearSpace(0.04045f)), Bits(0.04045f / 12.92f));
    EXPECT_EQ(Bits(Mathf::LinearToGammaSpace(0.0031308f)), Bits(0.0031308f * 12.92f));
    EXPECT_EQ(Mathf::GammaToLinearSpace(1.0f), 1.0f);
    // Above 1 the curve becomes a plain power of 2.2.
    EXPECT_EQ(Bits(Mathf::GammaToLinearSpace(2.0f)), Bits(std::pow(2.0f, 2.2f)));
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(0.5f)), 0.5f, 1e-6f);
}

// ---- colours ----

TEST_F(MathValueTypes, ColoursAndTheirConversions)
{
    // Yellow is not (1, 1, 0): its green is about 0.92 and its blue about 0.016.
    EXPECT_EQ(Bits(Color::get_yellow().g), 0x3F6BEBECu);
    EXPECT_EQ(Bits(Color::get_yellow().b), 0x3C808081u);
    EXPECT_TRUE(Color::get_clear().Equals(mr::Box(Color(0, 0, 0, 0))));
    EXPECT_EQ(Color(1, 2, 3).a, 1.0f);

    // Scaling a colour scales its alpha as well.
    EXPECT_TRUE((Color(0.5f, 0.5f, 0.5f, 0.5f) * 2.0f).Equals(mr::Box(Color(1, 1, 1, 1))));
    EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1) == Color(0.5f, 0.500001f, 0.5f, 1));
    EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f, 1).Equals(mr::Box(Color(0.5f, 0.500001f, 0.5f, 1))));
    EXPECT_FALSE(Color(0, 0, 0, 0).Equals(mr::Box(Vector4(0, 0, 0, 0))));

    struct Case
    {
        Color in;
        Color32 out;
    };
    // Channels are clamped to 0..1, multiplied by 255 and cut off, not rounded: 0.999 gives 254.7
    // and becomes 254, and 0.5 gives 127.5 and becomes 127. NaN becomes 0.
    const Case cases[] = {
        {Color(1.2f, -0.1f, 0.999f, 1.0f), Color32(255, 0, 254, 255)},
        {Color(kNaN, kInf, -kInf, 0.5f), Color32(0, 255, 0, 127)},
        {Color(1.0f / 255.0f, 0, 0, 0), Color32(1, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const Color32 out = Color32::FromColor(c.in);
        // The channels are cast to int for the message because a byte would be printed as a
        // character.
        EXPECT_EQ(std::memcmp(&out, &c.out, 4), 0) << int(out.r) << " " << int(out.g) << " " << int(out.b) << " " << int(out.a);
    }
    EXPECT_TRUE(Color32(255, 0, 51, 255).ToColor().Equals(mr::Box(Color(1, 0, 0.2f, 1))));

    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(0.5f, 0, 1, 1)).ToUtf8(), "8000FFFF");
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(-3, kNaN, 2, 0.2f)).ToUtf8(), "0000FF33");

    const Color yellowLinear = Color::get_yellow().get_linear();
    // The conversion changes red, green and blue, while alpha passes through as it is. The gamma
    // direction below does the same.
    EXPECT_EQ(yellowLinear.a, 1.0f);
    EXPECT_EQ(Bits(yellowLinear.g), Bits(GammaToLinearSpace(Color::get_yellow().g)));
    EXPECT_EQ(Color(0.2f, 0.2f, 0.2f, 0.3f).get_gamma().a, 0.3f);
    // Alpha is left out of the maximum: 5 is the largest value here, yet the answer is 0.7.
    EXPECT_EQ(Color(0.1f, 0.7f, 0.3f, 5.0f).get_maxColorComponent(), 0.7f);
}

// ---- Rect, Bounds, Ray, Plane ----

TEST_F(MathValueTypes, RectanglesContainHalfOpenAndOverlapStrictly)
{
    const Rect r(0, 0, 10, 10);
    // The lower edges belong to the rectangle and the upper ones don't, so a point on the border
    // of two adjoining rectangles lies in one of them.
    EXPECT_TRUE(r.Contains(Vector2(0, 0)));
    EXPECT_FALSE(r.Contains(Vector2(10, 5)));
    // With a negative width x would have to be at least 10 and below 0, so nothing is inside.
    // OrderMinMax moves the origin and makes the size positive, and an axis already in order is
    // left alone.
    EXPECT_FALSE(Rect(10, 0, -10, 10).Contains(Vector2(5, 5)));
    EXPECT_TRUE(Rect::OrderMinMax(Rect(10, 0, -10, 10)) == Rect(0, 0, 10, 10));
    EXPECT_TRUE(Rect::OrderMinMax(Rect(1, 10, 2, -5)) == Rect(1, 5, 2, 5));

    // Rectangles that just share an edge don't overlap.
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
    EXPECT_TRUE(r.Overlaps(Rect(9.5f, 0, 5, 5)));
    EXPECT_FALSE(Rect(10, 10, -5, -5).Overlaps(r));
    // The flag puts both rectangles in order first, so it makes no difference whether the inverted
    // one is the object or the argument.
    EXPECT_TRUE(Rect(10, 10, -5, -5).Overlaps(r, true));
    EXPECT_TRUE(r.Overlaps(Rect(10, 10, -5, -5), true));

    // Unlike the vectors, rectangles compare exactly with ==. NaN then equals nothing, though
    // Equals still accepts it.
    EXPECT_FALSE(Rect(0, 0, 1, 1) == Rect(0, 0, 1, 1.000001f));
    EXPECT_FALSE(Rect(kNaN, 0, 1, 1) == Rect(kNaN, 0, 1, 1));
    EXPECT_TRUE(Rect(kNaN, 0, 1, 1).Equals(mr::Box(Rect(kNaN, 0, 1, 1))));
    // x 1 (0x3F800000), width 3 (0x40400000) << 2, y 2 (0x40000000) >> 2, height 4 (0x40800000) >> 1.
    EXPECT_EQ(Rect(1, 2, 3, 4).GetHashCode(), static_cast<int32_t>(0x3F800000u ^ 0x01000000u ^ 0x10000000u ^ 0x20400000u));

    Rect moved(0, 0, 4, 2);
    // Moving the centre keeps the size: half of 4 x 2 is taken from (10, 10), which puts the
    // origin at (8, 9).
    moved.set_center(Vector2(10, 10));
    EXPECT_TRUE(moved == Rect(8, 9, 4, 2));
    EXPECT_TRUE(moved.get_max().Equals(mr::Box(Vector2(12, 11))));
}

TEST_F(MathValueTypes, BoundsRaysAndPlanes)
{
    // The second argument is the full size, so the box runs from -1 to 1. Taking in x = 3
    // stretches that axis to -1..3, which moves the centre to 1 and makes the size 4.
    Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_TRUE(b.get_min().Equals(mr::Box(Vector3(-1, -1, -1))));
    EXPECT_TRUE(b.get_max().Equals(mr::Box(Vector3(3, 1, 1))));
    EXPECT_TRUE(b.get_center().Equals(mr::Box(Vector3(1, 0, 0))));
    EXPECT_TRUE(b.get_size().Equals(mr::Box(Vector3(4, 2, 2))));
    EXPECT_TRUE(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)) == Bounds(Vector3(0, 0, 5e-6f), Vector3(2, 2, 2)));
    EXPECT_FALSE(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).Equals(mr::Box(Bounds(Vector3(0, 0, 5e-6f), Vector3(2, 2, 2)))));
    EXPECT_EQ(b.GetHashCode(), b.get_center().GetHashCode() ^ (b.get_extents().GetHashCode() << 2));

    EXPECT_TRUE(Ray(Vector3(0, 0, 0), Vector3(0, 0, 5)).get_direction().Equals(mr::Box(Vector3(0, 0, 1))));
    EXPECT_TRUE(Ray(Vector3(0, 0, 0), Vector3(0, 0, 0)).get_direction().Equals(mr::Box(Vector3(0, 0, 0))));
    // The direction (0, 2, 0) was normalised on construction, so 3 is a distance along the ray and
    // gives y = 3, not 6.
    EXPECT_TRUE(Ray(Vector3(1, 0, 0), Vector3(0, 2, 0)).GetPoint(3).Equals(mr::Box(Vector3(1, 3, 0))));

    const Plane ground(Vector3(0, 4, 0), Vector3(0, 0, 0));
    // The plane normalises the normal it is given, which keeps its distances in world units.
    EXPECT_TRUE(ground.get_normal().Equals(mr::Box(Vector3(0, 1, 0))));
    struct Case
    {
        Ray ray;
        float enter;
        bool hit;
    };
    const Case cases[] = {
        {Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), 5.0f, true},
        {Ray(Vector3(0, 5, 0), Vector3(0, 1, 0)), -5.0f, false},
        {Ray(Vector3(0, 5, 0), Vector3(1, 0, 0)), 0.0f, false},
    };
    for (const Case& c : cases)
    {
        // The start value appears in no row, so the check below shows that Raycast writes the
        // distance even when it returns false. A plane behind the ray gives -5 with no hit, and a
        // parallel ray gives 0.
        float enter = 123.0f;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_EQ(enter, c.enter);
    }
    EXPECT_TRUE(ground.GetSide(Vector3(0, 1, 0)));
    EXPECT_FALSE(ground.GetSide(Vector3(0, -1, 0)));
    // The distance is minus the dot product of normal and point, so a plane through y = 2 that
    // faces up has -2.
    EXPECT_EQ(Plane(Vector3(0, 1, 0), Vector3(0, 2, 0)).get_distance(), -2.0f);
}

// Vectors and quaternions print one decimal, rectangles two and matrices five with tabs between
// them. Bounds prints its extents, so a size of 2 appears as 1.0.
TEST_F(MathValueTypes, TextFormsListTheComponentsInOrder)
{
    EXPECT_EQ(Vector3(1, 2.2f, -3).ToString().ToUtf8(), "(1.0, 2.2, -3.0)");
    EXPECT_EQ(Vector2(1, 2).ToString().ToUtf8(), "(1.0, 2.0)");
    EXPECT_EQ(Quaternion(0, 0, 0, 1).ToString().ToUtf8(), "(0.0, 0.0, 0.0, 1.0)");
    EXPECT_EQ(Color32(1, 2, 3, 4).ToString().ToUtf8(), "RGBA(1, 2, 3, 4)");
    EXPECT_EQ(Rect(1, 2, 3, 4).ToString().ToUtf8(), "(x:1.00, y:2.00, width:3.00, height:4.00)");
    EXPECT_EQ(mr::Box(Vector3(1, 2, 3))->ToString().ToUtf8(), "(1.0, 2.0, 3.0)");
    EXPECT_EQ(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).ToString().ToUtf8(), "Center: (0.0, 0.0, 0.0), Extents: (1.0, 1.0, 1.0)");
    EXPECT_EQ(Matrix4x4::get_identity().ToString().ToUtf8().substr(0, 16), "1.00000\t0.00000\t");
}
} // namespace MathValueTypesTesting

namespace MathValueTypesTesting
{
// ---- exactness against the engine's math ----

// Fixed-seed inputs over many magnitudes, with the special values mixed in.
float ExactnessInput(std::mt19937& random)
{
    static const float kSpecials[] = {0.0f, -0.0f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1e-5f, 1.0f, -1.0f};
    // One draw serves three choices: the low four bits decide in one case of 16 for a special
    // value, the bits above them select which, and the bits from 8 upwards give the exponent.
    const uint32_t pick = random();
    if (pick % 16 == 0)
        return kSpecials[(pick >> 4) % (sizeof(kSpecials) / sizeof(kSpecials[0]))];
    const float mantissa = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
    // The exponent runs from -40 to 39, so sums meet operands of very different size and rounding
    // matters.
    return std::ldexp(mantissa, static_cast<int>((pick >> 8) % 80) - 40);
}

TEST_F(MathValueTypes, ArithmeticMatchesTheEngineBitForBit)
{
    std::mt19937 random(48);
    // Bit for bit, but any NaN equals any NaN: which operand's NaN an addition passes on (and so
    // its sign) depends on the order the compiler gives the operands, which IEEE leaves open.
    auto same = [](float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); };
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i)
    {
        // The order in which the three arguments are drawn is up to the compiler. That doesn't
        // affect the outcome, because the script's vectors are copied from these and so get equal
        // inputs.
        const Vector3f ea(ExactnessInput(random), ExactnessInput(random), ExactnessInput(random));
        const Vector3f eb(ExactnessInput(random), ExactnessInput(random), ExactnessInput(random));
        const Vector3 ma(ea.x, ea.y, ea.z), mb(eb.x, eb.y, eb.z);
        const Vector3f ecross = Cross(ea, eb);
        const Vector3 mcross = Vector3::Cross(ma, mb);
        bool ok = same(Vector3::Dot(ma, mb), Dot(ea, eb)) && same(mcross.x, ecross.x) && same(mcross.y, ecross.y) && same(mcross.z, ecross.z) &&
            same(Vector3::Magnitude(ma), Magnitude(ea)) && same(ma.get_magnitude(), Magnitude(ea)) && same(Vector3::SqrMagnitude(ma), SqrMagnitude(ea));
        // Shorter vectors are left out because the script's version returns zero for them. A NaN
        // length fails this comparison too, so such inputs are skipped as well.
        if (Magnitude(ea) > 1e-5f)
        {
            const Vector3f en = Normalize(ea);
            const Vector3 mn = ma.get_normalized();
            // ok gathers the results for the whole round, so an input counts as one mismatch
            // however many operations differ.
            ok = ok && same(mn.x, en.x) && same(mn.y, en.y) && same(mn.z, en.z);
        }

        const Quaternionf eq(ExactnessInput(random), ExactnessInput(random), ExactnessInput(random), ExactnessInput(random));
        const Quaternionf er(ExactnessInput(random), ExactnessInput(random), ExactnessInput(random), ExactnessInput(random));
        const Quaternion mq(eq.x, eq.y, eq.z, eq.w), mr_(er.x, er.y, er.z, er.w);
        const Quaternionf eproduct = eq * er;
        const Quaternion mproduct = mq * mr_;
        ok = ok && same(mproduct.x, eproduct.x) && same(mproduct.y, eproduct.y) && same(mproduct.z, eproduct.z) && same(mproduct.w, eproduct.w) &&
            same(Quaternion::Dot(mq, mr_), Dot(eq, er));
        // At most five inputs are reported one by one, so a broken operation doesn't flood the
        // output with up to 100000 messages. The total is still counted and checked after the
        // loop.
        if (!ok && ++mismatches <= 5)
            ADD_FAILURE() << "input " << i << " differs from the engine";
    }
    EXPECT_EQ(mismatches, 0);
}
} // namespace MathValueTypesTesting
