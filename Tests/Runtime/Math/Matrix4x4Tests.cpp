/*
 * Checks the matrix, vector and rectangle math against hand-computed numbers, or against the slow
 * reference product and sample transforms from the test helpers. Products and inverses are
 * compared within a tolerance, while failure results such as zeroed outputs are compared exactly.
 * Where a call must overwrite its output, the test first fills that output with other values, so
 * that a result left untouched would show up.
 */
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Runtime/Math/MathTestHelpers.h"

using namespace mathtest;

TEST(Matrix4x4f, SerializedTypeNames)
{
    EXPECT_STREQ(Vector2f::kTypeName, "Vector2f");
    EXPECT_STREQ(Vector3f::kTypeName, "Vector3f");
    EXPECT_STREQ(Vector4f::kTypeName, "Vector4f");
    EXPECT_STREQ(Matrix4x4f::kTypeName, "Matrix4x4f");
    EXPECT_STREQ(Rectf::kTypeName, "Rectf");
    EXPECT_STREQ(RectInt::kTypeName, "RectInt");
}

TEST(Matrix4x4f, LayoutIsColumnMajorWithTranslationIn12To14)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    // Get takes row and column, and the flat index is row + 4 * column, so row 0 of column 3 is
    // element 12.
    EXPECT_EQ(m.Get(0, 3), 1.0f);
    EXPECT_EQ(m[15], 1.0f);

    // The three vectors become rows, not columns: the first one lands in elements 0, 4 and 8.
    m.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 4.0f);
    EXPECT_EQ(m[2], 7.0f);
    EXPECT_EQ(m[4], 2.0f);
}

TEST(Matrix4x4f, ScaleAndTranslatePostMultiply)
{
    const Matrix4x4f base = SampleTRS(1);
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(3.0f, -1.0f, 2.0f));
    s.SetScale(Vector3f(2.0f, 3.0f, 4.0f));

    Matrix4x4f m = base;
    // Translate and Scale multiply on the right, so the new step acts on a point before the
    // existing transform does.
    m.Translate(Vector3f(3.0f, -1.0f, 2.0f));
    EXPECT_TRUE(MatricesNear(m, Product(base, t), 1e-5f));
    m = base;
    m.Scale(Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(MatricesNear(m, Product(base, s), 1e-5f));

    m = base;
    // Both operands are the same object, so the product must not read elements it has already
    // overwritten.
    m *= m;
    EXPECT_TRUE(MatricesNear(m, Product(base, base), 1e-4f));
}

TEST(Matrix4x4f, SetTRInverseUndoesSetTR)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f));
    const Vector3f p(4.0f, -5.0f, 6.0f);
    Matrix4x4f tr, inv;
    tr.SetTR(p, q);
    inv.SetTRInverse(p, q);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Checks that the inverse built directly from position and rotation cancels the forward
    // matrix, without going through a general inversion.
    EXPECT_TRUE(MatricesNear(Product(inv, tr), identity, 1e-5f));
}

TEST(Matrix4x4f, Projections)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.0f, 1.0f, 3.0f);
    // The cotangent of half the 60 degree angle, 1.7320508. With near 1 and far 3 the depth terms
    // are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) = -3.
    EXPECT_NEAR(m[0], 1.7320508f, 1e-6f);
    EXPECT_NEAR(m[5], 1.7320508f, 1e-6f);
    EXPECT_FLOAT_EQ(m[10], -2.0f);
    EXPECT_FLOAT_EQ(m[14], -3.0f);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[15], 0.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(m[i], 0.0f) << i;

    // Moving the planes of a perspective matrix equals building it with the new planes.
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1.0f, 0.5f, 10.0f);
    // Works on the finished matrix and gets only the new planes, so field of view and aspect must
    // come through unchanged.
    m.AdjustDepthRange(0.5f, 10.0f);
    EXPECT_TRUE(MatricesNear(m, expected, 1e-5f));

    Matrix4x4f ortho, orthoExpected;
    ortho.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.1f, 5.0f);
    EXPECT_FLOAT_EQ(ortho[0], 0.5f);
    // The depth scale is -2 / (far - near), here with 5 - 0.1 = 4.9. The same AdjustDepthRange
    // call must also handle this orthographic form, where element 15 is 1.
    EXPECT_FLOAT_EQ(ortho[10], -2.0f / 4.9f);
    EXPECT_EQ(ortho[15], 1.0f);
    orthoExpected.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 3.0f);
    ortho.AdjustDepthRange(1.0f, 3.0f);
    EXPECT_TRUE(MatricesNear(ortho, orthoExpected, 1e-6f));
}

TEST(Matrix4x4f, DeterminantMatchesProductRule)
{
    const Matrix4x4f a = SampleTRS(1), b = SampleTRS(2);
    EXPECT_NEAR(Product(a, b).GetDeterminant(), a.GetDeterminant() * b.GetDeterminant(), 1e-3f);
    Matrix4x4f s;
    s.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    // The determinant of a pure scale is the product of its factors, 2 * 3 * 4.
    EXPECT_FLOAT_EQ(s.GetDeterminant(), 24.0f);
}

TEST(Matrix4x4f, InversesTimesMatrixAreIdentity)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int seed = 0; seed < 6; ++seed)
    {
        const Matrix4x4f m = SampleTRS(seed);
        Matrix4x4f full, affine;
        ASSERT_TRUE(InvertMatrix4x4Full(m, full)) << seed;
        ASSERT_TRUE(InvertMatrix4x4Affine(m, affine)) << seed;
        EXPECT_TRUE(MatricesNear(Product(full, m), identity, 1e-5f)) << seed;
        EXPECT_TRUE(MatricesNear(Product(affine, m), identity, 1e-5f)) << seed;
    }

    // A projective matrix needs the full inverse and a pivot swap in every column.
    Matrix4x4f perspective;
    perspective.SetPerspective(70.0f, 1.5f, 0.3f, 100.0f);
    Matrix4x4f inv = perspective;
    // Source and destination are the same matrix, so the input must be taken in before results are
    // stored.
    ASSERT_TRUE(InvertMatrix4x4Full(inv, inv)); // in place
    EXPECT_TRUE(MatricesNear(Product(inv, perspective), identity, 1e-5f));

    // The main diagonal is all zero, so an elimination that never swapped rows would divide by
    // zero at the first column.
    const Matrix4x4f permutation = FromRows({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 0});
    ASSERT_TRUE(InvertMatrix4x4Full(permutation, inv));
    EXPECT_TRUE(MatricesNear(Product(inv, permutation), identity, 1e-6f));
}

TEST(Matrix4x4f, SingularInputsGiveFalseAndZeros)
{
    Matrix4x4f zero;
    std::memset(zero.m_Data, 0, sizeof(zero.m_Data));
    Matrix4x4f zeroColumn = SampleTRS(3);
    // Clears the second column of the upper 3x3 part, so neither the full nor the affine inverse
    // exists.
    zeroColumn.Get(0, 1) = zeroColumn.Get(1, 1) = zeroColumn.Get(2, 1) = 0.0f;
    // The second row is twice the first, which makes the matrix singular without any zero row or
    // column.
    Matrix4x4f dependentRows = FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1});

    for (const Matrix4x4f& m : {zero, zeroColumn, dependentRows})
    {
        // Starts as a valid transform, so the comparison with zero proves that a failed inversion
        // clears the output and does not leave the old values.
        Matrix4x4f out = SampleTRS(1);
        EXPECT_FALSE(InvertMatrix4x4Full(m, out));
        EXPECT_TRUE(CompareApproximately(out, zero, 0.0f));
        out = SampleTRS(1);
        EXPECT_FALSE(InvertMatrix4x4Affine(m, out));
        EXPECT_TRUE(CompareApproximately(out, zero, 0.0f));
    }

    // Takes over the 3x3 part with its zero column. Invert works in place, so on failure the
    // matrix's own contents are lost and become zero.
    Matrix3x3f m3(zeroColumn);
    EXPECT_FALSE(m3.Invert());
    for (float v : m3.m_Data)
        EXPECT_EQ(v, 0.0f);
}

TEST(Matrix4x4f, AffineInverseDeterminantThreshold)
{
    Matrix4x4f small, out;
    // The determinant is the cube of the scale: 0.0001 gives 1e-12, whose square 1e-24 is still
    // accepted, while 0.00001 gives 1e-15 and its square 1e-30 is refused. The limit lies between
    // the two.
    small.SetScale(Vector3f(0.0001f, 0.0001f, 0.0001f)); // det² = 1e-24
    ASSERT_TRUE(InvertMatrix4x4Affine(small, out));
    EXPECT_NEAR(out[0], 10000.0f, 0.01f);
    small.SetScale(Vector3f(0.00001f, 0.00001f, 0.00001f)); // det² = 1e-30
    EXPECT_FALSE(InvertMatrix4x4Affine(small, out));
    // The output still held the earlier inverse, so a zero here shows that the failure cleared the
    // bottom row too.
    EXPECT_EQ(out[15], 0.0f);
}

TEST(Matrix4x4f, NonFiniteInputsDoNotTrap)
{
    Matrix4x4f m = SampleTRS(2);
    m[5] = std::numeric_limits<float>::quiet_NaN();
    Matrix4x4f out;
    // Comparisons with NaN are false, so the determinant check has to be phrased in a way that
    // lets NaN fail it.
    EXPECT_FALSE(InvertMatrix4x4Affine(m, out)); // the determinant is NaN
    EXPECT_EQ(out[0], 0.0f);
    InvertMatrix4x4Full(m, out); // any result is fine; it must simply return
    m[5] = std::numeric_limits<float>::infinity();
    InvertMatrix4x4Full(m, out);
}

TEST(Matrix4x4f, AffineProductIgnoresBottomRows)
{
    Matrix4x4f a = SampleTRS(1), b = SampleTRS(4);
    // Computed before the bottom rows are overwritten, so the result must match the product of the
    // clean transforms, including its bottom row.
    const Matrix4x4f expected = Product(a, b);
    a[3] = b[7] = 99.0f; // garbage in the bottom rows
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    EXPECT_TRUE(MatricesNear(out, expected, 1e-4f));
}

TEST(Matrix4x4f, ComputeScaleType)
{
    struct Case
    {
        Vector3f lengths;
        ScaleType expected;
    };
    // The first row differs from 1 by about 1e-7, which the tolerance of 1e-5 absorbs. Three zero
    // lengths are equal to each other, yet they count as non-uniform and not as uniform.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0000001f}, kNoScale},
        {{2.0f, 2.0f, 2.0f}, kUniformScale},
        {{1.0f, 2.0f, 1.0f}, kNonUniformScale},
        {{1.0f, 0.0f, 1.0f}, kNonUniformScale},
        {{0.0f, 0.0f, 0.0f}, kNonUniformScale},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 6, 7), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), c.lengths);
        EXPECT_EQ(ComputeScaleType(m, 1e-5f), c.expected) << c.lengths.x << " " << c.lengths.y << " " << c.lengths.z;
    }
}

TEST(Matrix4x4f, ComputeTransformTypeAddsTheMirrorBit)
{
    struct Case
    {
        Vector3f scale;
        uint32_t expected;
    };
    // The low values are 0 for no scale, 1 for uniform and 2 for non-uniform; 4 is added when the
    // transform mirrors. Three negative axes mirror, so -2 on all of them gives 1 + 4 = 5, while
    // two negative axes amount to a rotation and give 0.
    const Case cases[] = {
        {{1, 1, 1}, 0}, {{3, 3, 3}, 1}, {{1, 2, 1}, 2}, {{-1, 1, 1}, 4}, {{-2, -2, -2}, 5}, {{-1, -1, 1}, 0}, {{1, -3, 1}, 6},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), c.scale);
        EXPECT_EQ(ComputeTransformType(m, 1e-5f), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4f, StridedTransformsSkipTheGaps)
{
    const Matrix4x4f m = SampleTRS(2);
    // Input elements are five floats apart and outputs four, so the source and destination strides
    // must be applied separately.
    float in[2][5] = {{1, 2, 3, -7, -7}, {-4, 5, 0.5f, -7, -7}};
    float points[2][4], directions[2][4];
    std::memset(points, 0x55, sizeof(points));
    std::memset(directions, 0x55, sizeof(directions));
    TransformPointsStrided(m, in, sizeof(in[0]), points, sizeof(points[0]), 2);
    TransformDirectionsStrided(m, in, sizeof(in[0]), directions, sizeof(directions[0]), 2);
    for (int i = 0; i < 2; ++i)
    {
        for (int r = 0; r < 3; ++r)
        {
            const float dir = m.Get(r, 0) * in[i][0] + m.Get(r, 1) * in[i][1] + m.Get(r, 2) * in[i][2];
            // Points add the translation column, directions do not; otherwise both use the same
            // 3x3 part.
            EXPECT_NEAR(points[i][r], dir + m.Get(r, 3), 1e-5f);
            EXPECT_NEAR(directions[i][r], dir, 1e-5f);
        }
        uint32_t guard;
        // The fourth float of each output belongs to the gap. Its bytes are compared as an integer
        // with the 0x55 fill, so any write there is noticed.
        std::memcpy(&guard, &points[i][3], 4);
        EXPECT_EQ(guard, 0x55555555u);
    }
}

TEST(Matrix3x3f, InvertAndInvertTranspose)
{
    const Matrix3x3f m(SampleTRS(1));
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    Matrix3x3f product = inv;
    product *= m;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-5f);
    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(it.Get(r, c), inv.Get(c, r));
}

TEST(Matrix3x3f, FromToRotation)
{
    Matrix3x3f m;
    // Equal directions must give the exact identity, so this check uses no tolerance.
    FromToRotation(Vector3f(0, 0, 1), Vector3f(0, 0, 1), m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], (i % 4 == 0) ? 1.0f : 0.0f);

    // Opposite X vectors: a half turn about Y.
    FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), m);
    const float halfTurnY[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], halfTurnY[i], 1e-6f) << i;

    // Opposite vectors off the axes take the first perpendicular.
    const Vector3f from = Normalize(Vector3f(0.0f, 0.6f, 0.8f));
    FromToRotation(from, -from, m);
    const Vector3f mapped = m.MultiplyVector3(from);
    EXPECT_NEAR(mapped.y, -from.y, 1e-5f);
    EXPECT_NEAR(mapped.z, -from.z, 1e-5f);

    const Vector3f a = Normalize(Vector3f(1, 2, 3)), b = Normalize(Vector3f(-2, 0.5f, 1));
    // The general case: the matrix must carry the first unit vector onto the second.
    FromToRotation(a, b, m);
    const Vector3f r = m.MultiplyVector3(a);
    EXPECT_NEAR(r.x, b.x, 1e-5f);
    EXPECT_NEAR(r.y, b.y, 1e-5f);
    EXPECT_NEAR(r.z, b.z, 1e-5f);
}

TEST(Matrix3x3f, LookRotation)
{
    Matrix3x3f m;
    // Zeroed before each failing call, so the ones on the diagonal can only come from the call,
    // which writes the identity when it returns false.
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[4], 1.0f);
    m.SetZero();
    // Forward is parallel to up, so their cross product is zero and no side axis can be derived.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 2, 0), Vector3f(0, 1, 0), m));
    EXPECT_EQ(m[8], 1.0f);
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 1), Vector3f(0, 1, 0), m));

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(3, 0, 0), Vector3f(0, 1, 0), m));
    // Forward need not have unit length: (3, 0, 0) ends up as (1, 0, 0) in elements 6 to 8. Up is
    // in elements 3 to 5, and up × forward = (0, 0, -1) in elements 0 to 2.
    const float expected[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
}

TEST(Matrix3x3f, EulerToMatrixAppliesZThenXThenY)
{
    const Vector3f angles(0.3f, -0.7f, 1.1f);
    Matrix3x3f m, rx, ry, rz;
    EulerToMatrix(angles, m);
    EulerToMatrix(Vector3f(angles.x, 0, 0), rx);
    EulerToMatrix(Vector3f(0, angles.y, 0), ry);
    EulerToMatrix(Vector3f(0, 0, angles.z), rz);
    // The product is ry * rx * rz. Applied to a column vector, the rightmost factor acts first,
    // which gives the order Z, X, Y.
    Matrix3x3f composed = ry;
    composed *= rx;
    composed *= rz;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], composed[i], 1e-6f) << i;
}

TEST(Vector3f, NormalizeRobust)
{
    struct Case
    {
        Vector3f in;
        float tolerance;
        Vector3f out;
        float inverseLength;
    };
    // Vectors no longer than the tolerance give (0, 1, 0) and an inverse length of 0. In the last
    // two rows the squares overflow or vanish in float, so the length cannot be taken directly:
    // (3e-39, 0, -4e-39) has length 5e-39 and inverse 2e38.
    const Case cases[] = {
        {{3, 4, 0}, 0.0f, {0.6f, 0.8f, 0}, 0.2f},
        {{0, 0, 0}, 0.0f, {0, 1, 0}, 0.0f},
        {{1e-7f, -1e-7f, 0}, 1e-6f, {0, 1, 0}, 0.0f},
        {{0, 0, -2}, 0.0f, {0, 0, -1}, 0.5f},
        {{3e38f, 3e38f, 0}, 0.0f, {0.70710677f, 0.70710677f, 0}, 0.70710677f / 3e38f},
        {{3e-39f, 0, -4e-39f}, 0.0f, {0.6f, 0, -0.8f}, 2e38f},
    };
    for (const Case& c : cases)
    {
        float inverseLength = -1.0f;
        const Vector3f r = NormalizeRobust(c.in, c.tolerance, inverseLength);
        EXPECT_NEAR(r.x, c.out.x, 1e-6f);
        EXPECT_NEAR(r.y, c.out.y, 1e-6f);
        EXPECT_NEAR(r.z, c.out.z, 1e-6f);
        // Inverse lengths run from about 1e-39 to 1e38, so they are compared as a ratio. An
        // expected 0 cannot be a divisor and is checked on its own.
        if (c.inverseLength == 0.0f)
            EXPECT_EQ(inverseLength, 0.0f);
        else
            EXPECT_NEAR(inverseLength / c.inverseLength, 1.0f, 1e-5f);
    }
}

TEST(RectInt, RoundRectToInt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Rectf in;
        RectInt out;
    };
    // Halves round up, so -0.5 gives 0 and 2.5 gives 3. The size comes from the rounded edges, not
    // from the rounded width: 1.4 + 2.2 = 3.6 rounds to 4, and 4 - 1 = 3. In the last row x is
    // held to INT32_MAX but its far edge is not, so the width is 3000000000 - 2147483647 =
    // 852516353.
    const Case cases[] = {
        {{-0.5f, 2.5f, 1, 1}, {0, 3, 1, 1}},
        {{1.4f, -1.6f, 2.2f, 3.0f}, {1, -2, 3, 3}},
        {{-10.0f, 0.0f, 7.0f, 1.0f}, {-10, 0, 10, 1}}, // far edge at -3 becomes 0
        {{nan, nan, nan, nan}, {0, 0, 0, 0}},
        {{-inf, 0.0f, inf, 1e30f}, {INT32_MIN, 0, INT32_MAX, INT32_MAX}},
        {{3e9f, -3e9f, 1.0f, 1.0f}, {INT32_MAX, INT32_MIN, 852516353, INT32_MAX}},
    };
    for (const Case& c : cases)
    {
        const RectInt r = RoundRectToInt(c.in);
        EXPECT_EQ(r.x, c.out.x) << c.in.x;
        EXPECT_EQ(r.y, c.out.y) << c.in.y;
        EXPECT_EQ(r.width, c.out.width) << c.in.x << " " << c.in.width;
        EXPECT_EQ(r.height, c.out.height) << c.in.y << " " << c.in.height;
    }
}

TEST(MathConstants, HoldIdentityAndZero)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Zero tolerance, so the shared constant must equal a freshly set identity exactly.
    EXPECT_TRUE(CompareApproximately(MathConstants::Identity4x4(), identity, 0.0f));
    EXPECT_EQ(MathConstants::Identity3x3()[4], 1.0f);
    EXPECT_EQ(MathConstants::Identity3x3()[1], 0.0f);
    EXPECT_EQ(MathConstants::Zero3x3()[0], 0.0f);
}
