// 4×4 float matrix ("Matrix4x4f"), column-major with column vectors: element (row r, column c)
// at c·4 + r, translation in elements 12-14. Constructions, products, inverses and strided
// point transforms. Plain value type; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Matrix3x3f;

enum ScaleType
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
};

class alignas(16) Matrix4x4f
{
public:
    static constexpr const char* kTypeName = "Matrix4x4f"; // serialized type name

    float m_Data[16];

    Matrix4x4f() = default;
    // Sixteen floats in column-major order.
    explicit Matrix4x4f(const float data[16]);
    // Upper-left 3×3 from m, no translation, bottom row (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    float Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int i) { return m_Data[i]; }
    float operator[](int i) const { return m_Data[i]; }
    const float* GetPtr() const { return m_Data; }
    float* GetPtr() { return m_Data; }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    Matrix4x4f& SetIdentity();
    // Columns 0-2 = x, y, z (w = 0); column 3 = (0, 0, 0, 1).
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rows 0-2 = x, y, z; no translation; element 15 = 1.
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    // this = this·S.
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& v);
    // this = this·T.
    Matrix4x4f& Translate(const Vector3f& v);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& s);
    // Inverse of SetTR(position, q) for a unit quaternion.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& q);
    // Vertical field of view in degrees; depth maps to [-1, 1].
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Rewrites elements 10 and 14 of a perspective or orthographic projection for new planes.
    Matrix4x4f& AdjustDepthRange(float zNear, float zFar);

    // this = this·rhs; rhs may be this.
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);
    Matrix4x4f& Transpose();
    // Expanded in double precision.
    float GetDeterminant() const;
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is sixteen floats");

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);

// out = a·b for affine matrices; the bottom rows of the inputs are never read.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// Gauss-Jordan with partial pivoting. False and sixteen zeros when singular; out may be in.
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out);
// For affine matrices. False and sixteen zeros when det² < 1e-25; out may be in.
bool InvertMatrix4x4Affine(const Matrix4x4f& in, Matrix4x4f& out);

// Classifies the upper 3×3's column lengths (compared squared against 1 ± tolerance).
ScaleType ComputeScaleType(const Matrix4x4f& m, float tolerance);
// The transform-type bit set of a matrix: its ScaleType (0 none, 1 uniform, 2 non-uniform), with
// bit 4 added when its upper 3×3 mirrors (an odd number of negative scale axes).
uint32_t ComputeTransformType(const Matrix4x4f& m, float tolerance);
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// Strides in bytes; each element is three consecutive floats. The bottom row is not read.
void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count);
void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count);

// Read-only matrices set up when the module loads.
struct MathConstants
{
    static const Matrix4x4f& Identity4x4();
    static const Matrix3x3f& Identity3x3();
    static const Matrix3x3f& Zero3x3();
};
