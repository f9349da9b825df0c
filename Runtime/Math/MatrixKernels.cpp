/*
 * Copies, transposes and multiplies 4×4 matrices by holding each one as four column registers.
 * Each routine loads its operands into Columns values, computes on those and stores last, which is
 * what makes in-place use work. The array versions repeat this per element.
 */
#include "Runtime/Math/MatrixKernels.h"

#include "Platform/Simd/Simd4.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// One matrix held by value, so later stores to memory cannot change it.
struct Columns
{
    simd::float4 c0, c1, c2, c3;
};

inline Columns LoadColumns(const Matrix4x4f& m)
{
    const float* p = m.GetPtr();
    return {simd::Load(p), simd::Load(p + 4), simd::Load(p + 8), simd::Load(p + 12)};
}

inline void StoreColumns(Matrix4x4f& m, const Columns& c)
{
    float* p = m.GetPtr();
    simd::Store(p, c.c0);
    simd::Store(p + 4, c.c1);
    simd::Store(p + 8, c.c2);
    simd::Store(p + 12, c.c3);
}

// Column j of lhs·rhs is the combination of lhs's columns weighted by rhs's column j.
inline Columns Multiply(const Columns& l, const Columns& r)
{
    return {simd::CombineColumns(l.c0, l.c1, l.c2, l.c3, r.c0), simd::CombineColumns(l.c0, l.c1, l.c2, l.c3, r.c1),
            simd::CombineColumns(l.c0, l.c1, l.c2, l.c3, r.c2), simd::CombineColumns(l.c0, l.c1, l.c2, l.c3, r.c3)};
}
} // namespace

void CopyMatrix4x4f(const Matrix4x4f& in, Matrix4x4f& out)
{
    StoreColumns(out, LoadColumns(in));
}

void TransposeMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out)
{
    Columns c = LoadColumns(in);
    simd::Transpose(c.c0, c.c1, c.c2, c.c3);
    StoreColumns(out, c);
}

void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    const Columns l = LoadColumns(lhs);
    const Columns r = LoadColumns(rhs);
    StoreColumns(out, Multiply(l, r));
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // out[i] is stored before a[i + 1] and b[i + 1] are loaded. out may therefore be either
        // input array itself, but must not start one element ahead of it.
        const Columns l = LoadColumns(a[i]);
        const Columns r = LoadColumns(b[i]);
        StoreColumns(out[i], Multiply(l, r));
    }
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    // Needed before the first load below, which reads a[0] whatever the count.
    if (count == 0)
        return;
    const Columns baseColumns = LoadColumns(base);
    // a[i + 1] is loaded before out[i] is stored, so out may alias a; the look-ahead index is
    // clamped to the last element.
    Columns next = LoadColumns(a[0]);
    for (size_t i = 0; i < count; ++i)
    {
        const Columns current = next;
        // base·a[i] is formed first and then multiplied by b[i]; regrouping the product could
        // change the rounding.
        const Columns t = Multiply(baseColumns, current);
        const Columns r = LoadColumns(b[i]);
        // With count 1 the index stays 0, and the reloaded value goes unused.
        next = LoadColumns(a[i + 1 < count ? i + 1 : i]);
        StoreColumns(out[i], Multiply(t, r));
    }
}
