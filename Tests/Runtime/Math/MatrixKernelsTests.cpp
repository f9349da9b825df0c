/*
 * Checks the 4x4 multiply, copy, transpose and array kernels on seeded sample matrices.
 * Multiplication results are compared within a tolerance with matrices built by Product, while
 * copies, transposes and guard matrices must match exactly. The array tests also cover a count of
 * zero and output written over an input.
 */
#include "Runtime/Math/MatrixKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Math/MathTestHelpers.h"

using namespace mathtest;

namespace
{
// Fills the bottom row (elements 3, 7, 11 and 15), so a kernel that assumes 0, 0, 0, 1 there gives
// a wrong product.
Matrix4x4f Projective(int seed)
{
    Matrix4x4f m = SampleTRS(seed);
    m[3] = 0.1f * float(seed);
    m[7] = -0.2f;
    m[11] = 0.05f;
    m[15] = 1.5f;
    return m;
}
} // namespace

TEST(MatrixKernels, MultiplyMatchesReferenceIncludingAliasing)
{
    const Matrix4x4f a = Projective(1), b = Projective(2);
    const Matrix4x4f expected = Product(a, b);
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    EXPECT_TRUE(MatricesNear(out, expected, 1e-4f));

    // The output may be either input. A kernel that stored results before it had read all it needs
    // from that matrix would spoil the rest of the product.
    Matrix4x4f lhsInPlace = a;
    MultiplyMatrices4x4(lhsInPlace, b, lhsInPlace);
    EXPECT_TRUE(MatricesNear(lhsInPlace, expected, 1e-4f));
    Matrix4x4f rhsInPlace = b;
    MultiplyMatrices4x4(a, rhsInPlace, rhsInPlace);
    EXPECT_TRUE(MatricesNear(rhsInPlace, expected, 1e-4f));
}

TEST(MatrixKernels, CopyAndTranspose)
{
    const Matrix4x4f a = Projective(3);
    Matrix4x4f copy, transposed;
    CopyMatrix4x4f(a, copy);
    EXPECT_EQ(std::memcmp(&copy, &a, sizeof(a)), 0);
    TransposeMatrix4x4(a, transposed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed.Get(r, c), a.Get(c, r));
    Matrix4x4f twice = a;
    twice.Transpose();
    EXPECT_EQ(std::memcmp(&twice, &transposed, sizeof(a)), 0);
}

TEST(MatrixKernels, ArraysWriteExactlyCountMatrices)
{
    const Matrix4x4f guardValue = Projective(9);
    for (size_t count : {size_t(0), size_t(1), size_t(5)})
    {
        // Exactly sized inputs so any read past the end shows under the address sanitizer.
        std::vector<Matrix4x4f> a(count ? count : 1), b(count ? count : 1);
        for (size_t i = 0; i < a.size(); ++i)
        {
            a[i] = Projective(int(i));
            b[i] = SampleTRS(int(i) + 2);
        }
        // One matrix more than count: the last must keep guardValue, and with count 0 that is
        // out[0].
        std::vector<Matrix4x4f> out(count + 1, guardValue);
        MultiplyMatrixArray4x4(a.data(), b.data(), out.data(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(MatricesNear(out[i], Product(a[i], b[i]), 1e-4f)) << i;
        EXPECT_EQ(std::memcmp(&out[count], &guardValue, sizeof(guardValue)), 0) << count;

        const Matrix4x4f base = Projective(4);
        // Restore the guard value everywhere, so results left by the first kernel cannot pass for
        // those of the second.
        std::fill(out.begin(), out.end(), guardValue);
        MultiplyMatrixArrayWithBase4x4(base, a.data(), b.data(), out.data(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(MatricesNear(out[i], Product(Product(base, a[i]), b[i]), 1e-3f)) << i;
        EXPECT_EQ(std::memcmp(&out[count], &guardValue, sizeof(guardValue)), 0) << count;
    }
}

TEST(MatrixKernels, ArrayWithBaseInPlace)
{
    const Matrix4x4f base = Projective(5);
    std::vector<Matrix4x4f> a(4), b(4), expected(4);
    for (int i = 0; i < 4; ++i)
    {
        a[i] = SampleTRS(i);
        b[i] = Projective(i + 1);
        expected[i] = Product(Product(base, a[i]), b[i]);
    }
    // The output overwrites a, which is why expected is filled beforehand.
    MultiplyMatrixArrayWithBase4x4(base, a.data(), b.data(), a.data(), a.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(MatricesNear(a[i], expected[i], 1e-3f)) << i;
}
