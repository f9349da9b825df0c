/*
 * Builds 4×4 transforms and projections, composes and inverts them, classifies their scale and
 * applies them to strided arrays. Rotations come from the 3×3 quaternion conversion and are
 * widened here; full products go to the vector kernel in MatrixKernels. Two inverses share one
 * failure convention, false plus a zeroed output: the full one eliminates on any 4×4, the affine
 * one takes the bottom row as (0, 0, 0, 1) without looking at it. The default constructor leaves
 * the elements unset, so each builder has to write all sixteen. The shared constants sit in one
 * static object built on first use.
 */
#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MatrixKernels.h"

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        // The 3×3 source has no fourth row, and these elements hold nothing defined until they are
        // written here.
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    // The diagonal of a 4×4 array lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m_Data[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const float data[16] = {x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(m_Data, data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // For orthonormal axes this is the inverse of what SetBasis builds from the same vectors.
    const float data[16] = {x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(m_Data, data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // SetBasis zeroes elements 12 to 14, so the position has to be written after it.
    SetBasis(x, y, z);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    // Scaling the columns applies s before the existing transform, and column 3 keeps the
    // translation as it was. With translation (10, 0, 0) and s = 2, the point (1, 0, 0) lands at x
    // = 12. The bottom row is included so that projections are handled too.
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& v)
{
    SetIdentity();
    m_Data[12] = v.x;
    m_Data[13] = v.y;
    m_Data[14] = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    // v passes through the existing axes: on a matrix that scales by 2, translating by (1, 0, 0)
    // adds 2 to element 12. Each row reads columns 0 to 2 and writes column 3, so no temporary is
    // needed.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return *this;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    out = Matrix4x4f(m);
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& q)
{
    // The conversion overwrites all sixteen elements, translation included, so the position must
    // follow it.
    QuaternionToMatrix(q, *this);
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    // Scaling the columns of the rotation gives R·S, so scale acts along the object's own axes
    // before the turn. The position is stored afterwards and stays unscaled.
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    m_Data[12] = position.x;
    m_Data[13] = position.y;
    m_Data[14] = position.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& q)
{
    // The inverse rotation, then its rows times -position as the translation (one pass, where a
    // rotation matrix then Translate would take three).
    Matrix3x3f r;
    // The conjugate equals the inverse rotation for a unit quaternion; any other length breaks the
    // result.
    QuaternionToMatrix(Conjugate(q), r);
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            Get(row, c) = r.Get(row, c);
        Get(3, c) = 0.0f;
    }
    // Inverting p → R·p + t gives R⁻¹·p - R⁻¹·t, hence the rotated, negated position. Without
    // rotation, (1, 2, 3) becomes (-1, -2, -3).
    for (int row = 0; row < 3; ++row)
        Get(row, 3) = -(r.Get(row, 0) * position.x + r.Get(row, 1) * position.y + r.Get(row, 2) * position.z);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Half the angle, in radians: 90 degrees gives about 0.785 and a cotangent of 1.
    const float halfAngle = fovYDegrees * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow the call above, which clears the matrix and sets element 0 for a square view. A
    // cotangent of 1 and an aspect of 2 leave 0.5 here and 1 in element 5.
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // The planes must differ, as this is a divisor. With planes 1 and 3 it is -2, so element 10 is
    // -2 and element 14 is -3. Element 11 makes w = -z: z = -1 gives -1 / 1 = -1 and z = -3 gives
    // 3 / 3 = 1.
    const float depth = zNear - zFar;
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zNear + zFar) / depth;
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * zNear * zFar / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // Each axis is scaled to a width of 2 and then centred. Left 0 and right 10 give 0.2 and an
    // offset of -1, so x = 0 maps to -1 and x = 10 to 1. Opposite planes must differ.
    m_Data[0] = 2.0f / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[12] = -(left + right) / (right - left);
    m_Data[13] = -(bottom + top) / (top - bottom);
    m_Data[14] = -(zFar + zNear) / (zFar - zNear);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    // Elements 3, 7, 11 and 15 are the bottom row; anything but (0, 0, 0, 1) there counts as
    // perspective. The two branches repeat the depth terms of SetPerspectiveCotan and SetOrtho, so
    // a change to either belongs here as well.
    const bool perspective = m_Data[3] != 0.0f || m_Data[7] != 0.0f || m_Data[11] != 0.0f || m_Data[15] != 1.0f;
    if (perspective)
    {
        m_Data[10] = -(zNear + zFar) / (zFar - zNear);
        m_Data[14] = -2.0f * zNear * zFar / (zFar - zNear);
    }
    else
    {
        m_Data[10] = -2.0f / (zFar - zNear);
        m_Data[14] = -(zNear + zFar) / (zFar - zNear);
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
    Matrix4x4f product;
    MultiplyMatrices4x4(*this, rhs, product);
    *this = product;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Visiting only the elements above the diagonal swaps each pair once; a full sweep would swap
    // them back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // Sum over the 24 permutations of the columns, each product of four widened elements.
    static const int kPermutations[24][4] = {
        {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1},
        {1, 0, 2, 3}, {1, 0, 3, 2}, {1, 2, 0, 3}, {1, 2, 3, 0}, {1, 3, 0, 2}, {1, 3, 2, 0},
        {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 1, 0, 3}, {2, 1, 3, 0}, {2, 3, 0, 1}, {2, 3, 1, 0},
        {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0}};
    double det = 0.0;
    for (const int* p : kPermutations)
    {
        // p[r] is the column taken from row r. An odd number of out-of-order pairs makes the term
        // negative: {1, 0, 2, 3} has one and is subtracted, {1, 2, 0, 3} has two and is added.
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                inversions += p[i] > p[j];
        const double product = double(Get(0, p[0])) * double(Get(1, p[1])) * double(Get(2, p[2])) * double(Get(3, p[3]));
        det += (inversions & 1) ? -product : product;
    }
    return static_cast<float>(det);
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Collecting the product in a local lets out be the same matrix as a or b.
    Matrix4x4f result;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        // b's translation is carried through a's upper 3×3 and then offset by a's own translation.
        result.Get(r, 3) = a.Get(r, 3) + a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3);
    }
    result.m_Data[3] = result.m_Data[7] = result.m_Data[11] = 0.0f;
    result.m_Data[15] = 1.0f;
    out = result;
}

bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Augmented rows [row of M | row of I].
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = in.Get(r, c);
            rows[r][c + 4] = (r == c) ? 1.0f : 0.0f;
        }
    // Row exchanges swap these pointers and leave the eight floats of each row in place.
    float* row[4] = {rows[0], rows[1], rows[2], rows[3]};

    // Runs after in has been copied into rows, so zeroing out is harmless even when both are the
    // same matrix.
    auto fail = [&out]() {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    };

    for (int col = 0; col < 3; ++col)
    {
        // Bubble the largest magnitude up from the bottom; strict comparisons keep the upper
        // row on ties.
        for (int r = 3; r > col; --r)
            if (std::fabs(row[r][col]) > std::fabs(row[r - 1][col]))
                std::swap(row[r], row[r - 1]);
        const float pivot = row[col][col];
        // Only an exact zero counts as singular; a nearly singular matrix still goes through and
        // returns true.
        if (pivot == 0.0f)
            return fail();
        for (int r = col + 1; r < 4; ++r)
        {
            const float factor = row[r][col] / pivot;
            for (int c = col; c < 8; ++c)
                if (row[col][c] != 0.0f)
                    row[r][c] -= factor * row[col][c];
            // Back-substitution runs over all eight columns, so a rounding residue left here would
            // leak into the rows above, their pivots included.
            row[r][col] = 0.0f;
        }
    }
    // The loop stops at column 2 because the last row has nothing below it to eliminate, so its
    // pivot is tested here.
    if (row[3][3] == 0.0f)
        return fail();

    // Back-substitute from the last row upwards, scaling each row by its pivot's reciprocal.
    for (int r = 3; r >= 0; --r)
    {
        const float scale = 1.0f / row[r][r];
        for (int c = 0; c < 8; ++c)
            row[r][c] *= scale;
        // Going upwards, row r has already been cleared to the right of its pivot, so this step
        // zeroes column r above it and leaves the other finished columns alone.
        for (int above = r - 1; above >= 0; --above)
        {
            const float factor = row[above][r];
            if (factor == 0.0f)
                continue;
            for (int c = 0; c < 8; ++c)
                if (row[r][c] != 0.0f)
                    row[above][c] -= factor * row[r][c];
        }
    }

    // The left half is now the identity and the right half the inverse. out is first written here,
    // after the last read of in.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = row[r][c + 4];
    return true;
}

bool InvertMatrix4x4Affine(const Matrix4x4f& in, Matrix4x4f& out)
{
    // All inputs are copied to locals before out is touched, which is what allows out to be in.
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);
    const float tx = in.Get(0, 3), ty = in.Get(1, 3), tz = in.Get(2, 3);

    // Positive and negative terms are summed apart and meet in a single final addition.
    float positive = 0.0f, negative = 0.0f;
    float term = m00 * m11 * m22;
    (term >= 0.0f ? positive : negative) += term;
    term = m10 * m21 * m02;
    (term >= 0.0f ? positive : negative) += term;
    term = m20 * m01 * m12;
    (term >= 0.0f ? positive : negative) += term;
    term = -m20 * m11 * m02;
    (term >= 0.0f ? positive : negative) += term;
    term = -m10 * m01 * m22;
    (term >= 0.0f ? positive : negative) += term;
    term = -m00 * m21 * m12;
    (term >= 0.0f ? positive : negative) += term;
    const float det = positive + negative;

    const double detSquared = double(det) * double(det);
    // The limit is |det| of about 3.2e-13. A uniform scale of 1e-4 gives det² = 1e-24 and passes;
    // 5e-5 gives about 1.6e-26 and fails. The negated test also rejects NaN.
    if (!(detSquared >= 1e-25))
    {
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
        return false;
    }

    const float invDet = 1.0f / det;
    // These are the transposed cofactors of the upper 3×3 over the determinant.
    const float i00 = (m11 * m22 - m21 * m12) * invDet;
    const float i01 = -(m01 * m22 - m21 * m02) * invDet;
    const float i02 = (m01 * m12 - m11 * m02) * invDet;
    const float i10 = -(m10 * m22 - m20 * m12) * invDet;
    const float i11 = (m00 * m22 - m20 * m02) * invDet;
    const float i12 = -(m00 * m12 - m10 * m02) * invDet;
    const float i20 = (m10 * m21 - m20 * m11) * invDet;
    const float i21 = -(m00 * m21 - m20 * m01) * invDet;
    const float i22 = (m00 * m11 - m10 * m01) * invDet;

    Matrix4x4f& o = out;
    o.Get(0, 0) = i00; o.Get(0, 1) = i01; o.Get(0, 2) = i02;
    o.Get(1, 0) = i10; o.Get(1, 1) = i11; o.Get(1, 2) = i12;
    o.Get(2, 0) = i20; o.Get(2, 1) = i21; o.Get(2, 2) = i22;
    // The inverse translation is the inverted 3×3 times the negated translation: scale 2 with tx =
    // 4 gives -(0.5 · 4) = -2.
    o.Get(0, 3) = -(i00 * tx + i01 * ty + i02 * tz);
    o.Get(1, 3) = -(i10 * tx + i11 * ty + i12 * tz);
    o.Get(2, 3) = -(i20 * tx + i21 * ty + i22 * tz);
    o.m_Data[3] = o.m_Data[7] = o.m_Data[11] = 0.0f;
    o.m_Data[15] = 1.0f;
    return true;
}

ScaleType ComputeScaleType(const Matrix4x4f& m, float tolerance)
{
    const float a = SqrMagnitude(m.GetAxisX());
    const float b = SqrMagnitude(m.GetAxisY());
    const float c = SqrMagnitude(m.GetAxisZ());
    const float lo = std::fmin(a, std::fmin(b, c));
    const float hi = std::fmax(a, std::fmax(b, c));
    if (lo >= 1.0f - tolerance && hi <= 1.0f + tolerance)
        return kNoScale;
    // Compares the longest axis with the shortest. Scale (2, 2, 2) gives a ratio of 1 and is
    // uniform. The zero test guards the division, so a matrix with a collapsed axis is reported as
    // non-uniform.
    if (lo != 0.0f && 1.0f + tolerance > std::sqrt(hi) / std::sqrt(lo))
        return kUniformScale;
    return kNonUniformScale;
}

uint32_t ComputeTransformType(const Matrix4x4f& m, float tolerance)
{
    // ScaleType uses the values 0 to 2, so bit 4 can be combined with it without a clash.
    constexpr uint32_t kMirroredBit = 4;
    const Vector3f x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    // Column lengths lose the sign of a scale, but the triple product keeps it. Scale (-1, 1, 1)
    // yields 0 | 4 = 4, while (-1, -1, 1) is a plain half turn and yields 0.
    const float determinant = Dot(Cross(x, y), z);
    return static_cast<uint32_t>(ComputeScaleType(m, tolerance)) | (determinant < 0.0f ? kMirroredBit : 0u);
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // The tolerance is absolute per element, and the negated test makes any NaN compare as
    // different.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        // Copying through locals removes any alignment demand on the buffers and lets out be in
        // when the strides match. Bytes between elements stay untouched, and there is no division
        // by w.
        float p[3];
        std::memcpy(p, src, sizeof(p));
        float r[3];
        for (int row = 0; row < 3; ++row)
            r[row] = m.Get(row, 3) + m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2];
        std::memcpy(dst, r, sizeof(r));
    }
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride, size_t count)
{
    // Taking just the upper 3×3 drops the translation. Scale still applies, and results are not
    // normalised.
    const Matrix3x3f basis(m);
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f d;
        std::memcpy(&d, src, sizeof(d));
        const Vector3f r = basis.MultiplyVector3(d);
        std::memcpy(dst, &r, sizeof(r));
    }
}

namespace
{
struct MathConstantsStorage
{
    Matrix4x4f identity4x4;
    Matrix3x3f identity3x3;
    Matrix3x3f zero3x3;

    MathConstantsStorage()
    {
        identity4x4.SetIdentity();
        identity3x3.SetIdentity();
        zero3x3.SetZero();
    }
};

const MathConstantsStorage& GetMathConstants()
{
    // A function-local static is built on the first call, so a static initialiser elsewhere that
    // runs earlier still gets finished matrices.
    static const MathConstantsStorage constants;
    return constants;
}

// Built while the module loads, so readers never pay for the first-use guard's set-up.
[[maybe_unused]] const MathConstantsStorage& g_MathConstantsAtLoad = GetMathConstants();
} // namespace

const Matrix4x4f& MathConstants::Identity4x4() { return GetMathConstants().identity4x4; }
const Matrix3x3f& MathConstants::Identity3x3() { return GetMathConstants().identity3x3; }
const Matrix3x3f& MathConstants::Zero3x3() { return GetMathConstants().zero3x3; }
