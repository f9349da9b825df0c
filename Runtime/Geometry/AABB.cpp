/*
 * Grows, measures, transforms and compares axis-aligned boxes. Transforms take one of two routes:
 * the centre/extent form moves the centre as a point and puts the half size through absolute
 * matrix elements, while the corner form maps all eight corners and gathers them with Encapsulate
 * in a box that starts empty. The functions share no mutable state, so calls need no order.
 */
#include "Runtime/Geometry/AABB.h"

#include <cmath>

const AABB AABB::zero = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

void AABB::GetCornerVertices(Vector3f out[8]) const
{
    for (int k = 0; k < 8; ++k)
    {
        out[k] = Vector3f((k & 1) ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
                          (k & 2) ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
                          (k & 4) ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
    }
}

void MinMaxAABB::Encapsulate(const Vector3f& p)
{
    for (int i = 0; i < 3; ++i)
    {
        // Both tests must run for one point: the first point added to an empty box has to replace
        // the infinities on both sides.
        if (p[i] < m_Min[i])
            m_Min[i] = p[i];
        if (p[i] > m_Max[i])
            m_Max[i] = p[i];
    }
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Negative between the two faces, so such an axis adds nothing. With centre 0 and half
        // size 1, the point (3, 0, 0) gives 2 on x and -1 on y and z, so the sum is 4.
        float v = std::fabs(point[i] - box.m_Center[i]) - box.m_Extent[i];
        if (v > 0.0f)
            sum += v * v;
    }
    return sum;
}

namespace
{
// Columns 0-2 of a column-major 4x4 give the rotation/scale part; element (row i, column j) is
// m[j * 4 + i].
inline Vector3f AbsExtent(const float* m, const Vector3f& e)
{
    // Absolute values keep terms of opposite sign from cancelling, which gives the largest reach
    // over all corners. A quarter turn about z takes half sizes (2, 1, 0) to (1, 2, 0).
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = std::fabs(m[i] * e.x) + std::fabs(m[4 + i] * e.y) + std::fabs(m[8 + i] * e.z);
    return r;
}

inline Vector3f Rotate(const float* m, const Vector3f& p)
{
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z,
                    m[1] * p.x + m[5] * p.y + m[9] * p.z,
                    m[2] * p.x + m[6] * p.y + m[10] * p.z);
}
}

void TransformAABB(const AABB& in, const Matrix4x4f& m, AABB& out)
{
    const Vector3f extent = AbsExtent(m.GetPtr(), in.m_Extent);
    out.m_Center = TransformPointAffine(m, in.m_Center);
    out.m_Extent = extent;
}

void TransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix4x4f r;
    QuaternionToMatrix(rotation, r);
    const Vector3f center = Rotate(r.GetPtr(), in.m_Center) + position;
    const Vector3f extent = AbsExtent(r.GetPtr(), in.m_Extent);
    out.m_Center = center;
    out.m_Extent = extent;
}

void InverseTransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix4x4f r;
    // The conjugate is the inverse only for a unit quaternion. Turning a box there and back
    // restores the centre but can grow the extent: half sizes 1, 1 become about 1.41 after 45
    // degrees, then 2 after the turn back.
    QuaternionToMatrix(Conjugate(rotation), r);
    const Vector3f center = Rotate(r.GetPtr(), in.m_Center - position);
    const Vector3f extent = AbsExtent(r.GetPtr(), in.m_Extent);
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformAABBSlow(const AABB& in, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    in.GetCornerVertices(corners);
    MinMaxAABB box;
    for (const Vector3f& c : corners)
        box.Encapsulate(TransformPointAffine(m, c));
    out.m_Center = (box.m_Min + box.m_Max) * 0.5f;
    out.m_Extent = (box.m_Max - box.m_Min) * 0.5f;
}

void TransformMinMaxAABB(const MinMaxAABB& in, const Matrix4x4f& m, MinMaxAABB& out)
{
    const Vector3f& a = in.m_Min;
    const Vector3f& b = in.m_Max;
    const Vector3f corners[8] = {
        Vector3f(a.x, a.y, a.z), Vector3f(b.x, a.y, a.z), Vector3f(b.x, b.y, a.z), Vector3f(a.x, b.y, a.z),
        Vector3f(a.x, a.y, b.z), Vector3f(b.x, a.y, b.z), Vector3f(b.x, b.y, b.z), Vector3f(a.x, b.y, b.z),
    };
    // A fresh empty box, so that whatever out held before does not widen the result.
    MinMaxAABB result;
    for (const Vector3f& c : corners)
        result.Encapsulate(TransformPointAffine(m, c));
    out = result;
}

bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        // Written so that a NaN anywhere makes the box not contained.
        if (!(innerMin[i] >= outerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    }
    return true;
}

bool TestBoxes4AgainstList(const AABB4& b, const AABB* list, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const AABB& o = list[i];
        for (int k = 0; k < 4; ++k)
        {
            // Lanes are tested one by one and the first hit ends the search. Centres 0 and 3 with
            // half sizes 1 and 2 give 3 <= 3, a touch that counts. A NaN fails its comparison, so
            // that pair never hits.
            if (std::fabs(b.centerX[k] - o.m_Center.x) <= b.extentX[k] + o.m_Extent.x &&
                std::fabs(b.centerY[k] - o.m_Center.y) <= b.extentY[k] + o.m_Extent.y &&
                std::fabs(b.centerZ[k] - o.m_Center.z) <= b.extentZ[k] + o.m_Extent.z)
                return true;
        }
    }
    return false;
}
