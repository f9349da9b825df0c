// Vectorised 4×4 matrix kernels: copy, transpose and products, single and over arrays.
// Leaf routines over caller-owned memory; any thread. A count of 0 writes nothing.
#pragma once

#include <cstddef>

class Matrix4x4f;

void CopyMatrix4x4f(const Matrix4x4f& in, Matrix4x4f& out);
void TransposeMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out);
// out = lhs·rhs; every load happens before the stores, so out may alias lhs or rhs.
void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);
// out[i] = a[i]·b[i] for i < count.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = base·a[i]·b[i] for i < count; out may be the same array as a. Never reads past a[count - 1].
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
