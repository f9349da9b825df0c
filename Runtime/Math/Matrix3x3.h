// 3×3 float matrix, column-major (element (row r, column c) at c·3 + r), and the rotation
// constructions built on it. Plain value type; any thread.
#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
struct Quaternionf;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }
    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // this = this·rhs; rhs may be this.
    Matrix3x3f& operator*=(const Matrix3x3f& rhs);
    Vector3f MultiplyVector3(const Vector3f& v) const;

    // False and the zero matrix when singular.
    bool Invert();
    // The inverse, transposed; false and the zero matrix when singular.
    bool InvertTranspose();
};

// a·b.
inline Matrix3x3f operator*(Matrix3x3f a, const Matrix3x3f& b)
{
    return a *= b;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out);
// Ry(y)·Rx(x)·Rz(z): Z applied first, then X, then Y. Radians.
void EulerToMatrix(const Vector3f& angles, Matrix3x3f& out);
// Both inputs unit length.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// Orthonormal basis with Z along view and Y towards up. False for a zero view or a view
// parallel to up (out becomes the identity) or a non-orthonormal result (out untouched).
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out);
