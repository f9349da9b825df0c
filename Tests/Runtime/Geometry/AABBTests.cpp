/*
 * Pins down the geometry of AABB and MinMaxAABB with results worked out by hand: point distance,
 * corner order, transforms and containment. A fast and a slow transform must give the same box,
 * and a rotation is undone again to test the inverse. Results that pass through a transform are
 * compared with a tolerance, the others exactly.
 */
#include "Runtime/Geometry/AABB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A quaternion holds half the angle, hence 360 and not 180 in the conversion to radians: 90
// degrees gives half = 0.785 and z = w = 0.707.
Quaternionf RotationZ(float degrees)
{
    const float half = degrees * 3.14159265358979f / 360.0f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Given as centre and extent, the extent being half the size: the box runs from -1 to 1 on each
// axis.
const AABB kUnit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}

TEST(AABB, SqrDistanceIsZeroInsideAndSquaredGapOutside)
{
    EXPECT_EQ(CalculateSqrDistance(Vector3f(3, 0, 0), kUnit), 4.0f);
    EXPECT_EQ(CalculateSqrDistance(Vector3f(0.5f, -0.5f, 1.0f), kUnit), 0.0f);
    // x misses the box by 2 - 1 = 1 and y by 3 - 1 = 2, so the result is 1 + 4 = 5.
    EXPECT_EQ(CalculateSqrDistance(Vector3f(-2, 3, 0), kUnit), 5.0f);
    EXPECT_EQ(CalculateSqrDistance(Vector3f(0, 0, 0), AABB::zero), 0.0f);
    EXPECT_STREQ(AABB::kTypeName, "AABB");
}

TEST(AABB, CornerNumberingFollowsTheBitsOfTheIndex)
{
    Vector3f corners[8];
    AABB(Vector3f(10, 20, 30), Vector3f(1, 2, 3)).GetCornerVertices(corners);
    for (int k = 0; k < 8; ++k)
    {
        // For k = 5 the bits 1 and 4 are set: x = 11, y = 18, z = 33.
        EXPECT_EQ(corners[k].x, (k & 1) ? 11.0f : 9.0f) << k;
        EXPECT_EQ(corners[k].y, (k & 2) ? 22.0f : 18.0f) << k;
        EXPECT_EQ(corners[k].z, (k & 4) ? 33.0f : 27.0f) << k;
    }
}

TEST(AABB, TransformsKeepOrGrowTheExtentAsTheRotationDemands)
{
    struct Case
    {
        Quaternionf rotation;
        Vector3f scale;
        Vector3f extent;
    };
    const float r2 = std::sqrt(2.0f);
    // At 45 degrees x and y each reach |cos| + |sin| = 1.414.
    const Case cases[] = {
        {RotationZ(90), Vector3f(1, 1, 1), Vector3f(1, 1, 1)},
        {RotationZ(45), Vector3f(1, 1, 1), Vector3f(r2, r2, 1)},
        {Quaternionf::Identity(), Vector3f(2, 1, 1), Vector3f(2, 1, 1)},
    };
    const Vector3f position(5, -3, 2);
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(position, c.rotation, c.scale);
        AABB fast, slow;
        TransformAABB(kUnit, m, fast);
        TransformAABBSlow(kUnit, m, slow);
        ExpectNear(fast.m_Center, position);
        ExpectNear(fast.m_Extent, c.extent);
        ExpectNear(slow.m_Center, position);
        ExpectNear(slow.m_Extent, c.extent);

        // The overload with position and rotation takes no scale, so the round trip is kept to
        // unscaled cases.
        if (c.scale == Vector3f(1, 1, 1))
        {
            AABB rotated, back;
            const AABB offCentre(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
            TransformAABB(offCentre, position, c.rotation, rotated);
            InverseTransformAABB(rotated, position, c.rotation, back);
            ExpectNear(back.m_Center, offCentre.m_Center);
            // A 45° turn widens the box, so only the 90° and identity cases come back exactly.
            if (c.extent == Vector3f(1, 1, 1))
                ExpectNear(back.m_Extent, offCentre.m_Extent);
        }
    }
}

TEST(AABB, TransformMinMaxAABBIsTightUnderSkewAndStaysEmptyForTheEmptyBox)
{
    Matrix4x4f skew;
    skew.SetIdentity();
    skew.Get(0, 1) = 1.0f; // x += y
    MinMaxAABB out;
    TransformMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), skew, out);
    ExpectNear(out.m_Min, Vector3f(0, 0, 0));
    // Corner (1, 1, 1) lands at x = 1 + 1 = 2; y and z keep their range.
    ExpectNear(out.m_Max, Vector3f(2, 1, 1));

    MinMaxAABB empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.m_Min.x, std::numeric_limits<float>::infinity());
}

TEST(AABB, ContainmentCountsTouchingFacesAndRejectsNaN)
{
    EXPECT_TRUE(IsContainedInAABB(kUnit, kUnit));
    // 0.5 + 0.5 = 1 just touches the face, while 0.6 + 0.5 = 1.1 in the next check passes it.
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), kUnit));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), kUnit));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(nan, 0, 0), Vector3f(0, 0, 0)), kUnit));
    EXPECT_FALSE(IsContainedInAABB(kUnit, AABB(Vector3f(0, 0, 0), Vector3f(nan, 1, 1))));
}
