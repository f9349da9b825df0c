#include "Runtime/Geometry/FrustumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectFrustumNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Corners of the box [-1,1]x[-2,2]x[-3,3] in frustum numbering.
void BoxFrustum(Vector3f c[8])
{
    const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-2, -2, 2, 2};
    for (int i = 0; i < 4; ++i)
    {
        c[i] = Vector3f(xs[i], ys[i], -3);
        c[i + 4] = Vector3f(xs[i], ys[i], 3);
    }
}
}

TEST(FrustumGeometry, CornersOfAnInverseOrthoAreItsBoxAndZeroWGivesZero)
{
    Matrix4x4f ortho, inverse;
    ortho.SetOrtho(-2, 4, -1, 3, 1, 10);
    ASSERT_TRUE(InvertMatrix4x4Full(ortho, inverse));
    Vector3f c[8];
    GetFrustumCorners(inverse, c);
    const float xs[4] = {-2, 4, 4, -2}, ys[4] = {-1, -1, 3, 3};
    for (int i = 0; i < 4; ++i)
    {
        // The view looks down -z: the near plane lies at z = -1 and the far one at z = -10.
        ExpectFrustumNear(c[i], Vector3f(xs[i], ys[i], -1));
        ExpectFrustumNear(c[i + 4], Vector3f(xs[i], ys[i], -10));
    }

    Matrix4x4f flat;
    flat.SetIdentity();
    flat[15] = 0.0f; // w = z for every corner: ±1, never 0...
    flat[11] = 0.0f; // ...and now w = 0 everywhere
    GetFrustumCorners(flat, c);
    for (const Vector3f& v : c)
        EXPECT_EQ(v, Vector3f(0, 0, 0));
}

TEST(FrustumGeometry, InterpolationSlicesEachEdge)
{
    Vector3f c[8], out[8];
    BoxFrustum(c);
    InterpolateFrustumCorners(c, out, 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], c[i]);
    InterpolateFrustumCorners(c, out, 0.25f, 0.5f);
    EXPECT_EQ(out[0], Vector3f(-1, -2, -1.5f));
    EXPECT_EQ(out[6], Vector3f(1, 2, 0));
}

TEST(FrustumGeometry, ClipPolygonByPlaneEmitsCapsAndHandlesDegenerateInput)
{
    dynamic_array<Vector3f> square{Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    dynamic_array<Vector3f> out, caps;
    // Keep x >= 0.
    ASSERT_TRUE(ClipPolygonByPlane(square, Vector4f(1, 0, 0, 0), out, caps));
    ASSERT_EQ(out.size(), 4u);
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0], Vector3f(0, -1, 0));
    EXPECT_EQ(caps[1], Vector3f(0, 1, 0));
    EXPECT_EQ(out[0], Vector3f(0, -1, 0));
    EXPECT_EQ(out[1], Vector3f(1, -1, 0));

    caps.clear();
    EXPECT_FALSE(ClipPolygonByPlane(square, Vector4f(1, 0, 0, -5), out, caps)); // all outside
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(caps.empty());
    dynamic_array<Vector3f> segment{Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    EXPECT_FALSE(ClipPolygonByPlane(segment, Vector4f(1, 0, 0, 0), out, caps));
}

TEST(FrustumGeometry, ClippedScreenBoundsClipsBehindTheEyeAndRefusesOverCapacity)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);

    // A quad at z = -10 in view space fills the middle of the screen.
    const Vector3f front[4] = {Vector3f(-5, -5, -10), Vector3f(5, -5, -10), Vector3f(5, 5, -10), Vector3f(-5, 5, -10)};
    const uint8_t four[1] = {4};
    MinMaxAABB box;
    CalculateClippedScreenBounds(front, four, 1, projection, box);
    EXPECT_NEAR(box.m_Min.x, -0.5f, 1e-5f);
    EXPECT_NEAR(box.m_Max.y, 0.5f, 1e-5f);

    // Entirely behind the eye: the box is only clamped.
    const Vector3f behind[4] = {Vector3f(-5, -5, 10), Vector3f(5, -5, 10), Vector3f(5, 5, 10), Vector3f(-5, 5, 10)};
    MinMaxAABB untouched(Vector3f(-3, 0.1f, 0.2f), Vector3f(0.3f, 0.4f, 5));
    CalculateClippedScreenBounds(behind, four, 1, projection, untouched);
    EXPECT_EQ(untouched.m_Min, Vector3f(-1, 0.1f, 0.2f));
    EXPECT_EQ(untouched.m_Max, Vector3f(0.3f, 0.4f, 1));

    // Crossing the eye plane: the visible part reaches the screen edges, which clamp to ±1.
    const Vector3f crossing[4] = {Vector3f(-5, -1, -10), Vector3f(5, -1, -10), Vector3f(5, -1, 10), Vector3f(-5, -1, 10)};
    MinMaxAABB crossed;
    CalculateClippedScreenBounds(crossing, four, 1, projection, crossed);
    EXPECT_EQ(crossed.m_Min.x, -1.0f);
    EXPECT_EQ(crossed.m_Max.x, 1.0f);
    EXPECT_EQ(crossed.m_Min.y, -1.0f);

    // The empty box stays empty: clamping only raises min and lowers max.
    MinMaxAABB empty;
    CalculateClippedScreenBounds(behind, four, 1, projection, empty);
    EXPECT_FALSE(empty.IsValid());

    // Over capacity: 9 polygons, or 65 vertices.
    Vector3f many[80];
    for (int i = 0; i < 80; ++i)
        many[i] = Vector3f(0, 0, -10);
    uint8_t counts[9] = {3, 3, 3, 3, 3, 3, 3, 3, 3};
    const MinMaxAABB wide(Vector3f(-3, -3, -3), Vector3f(3, 3, 3));
    MinMaxAABB refused = wide;
    CalculateClippedScreenBounds(many, counts, 9, projection, refused);
    EXPECT_EQ(refused.m_Min, Vector3f(-1, -1, -1));
    uint8_t big[2] = {40, 25};
    MinMaxAABB refused2 = wide;
    CalculateClippedScreenBounds(many, big, 2, projection, refused2);
    EXPECT_EQ(refused2.m_Max, Vector3f(1, 1, 1));
    EXPECT_EQ(refused2.m_Min, Vector3f(-1, -1, -1));

    // Clipping can add vertices: 64 vertices crossing the eye plane overflow the second stage.
    Vector3f zigzag[64];
    for (int i = 0; i < 64; ++i)
        zigzag[i] = Vector3f(static_cast<float>(i), 0, (i & 1) ? 10.0f : -10.0f);
    uint8_t one[1] = {64};
    MinMaxAABB overflow = wide;
    CalculateClippedScreenBounds(zigzag, one, 1, projection, overflow);
    EXPECT_EQ(overflow.m_Min, Vector3f(-1, -1, -1));
}

TEST(FrustumGeometry, FrustumBoxIntersectionKeepsTheFrustumInsideTheBoxAndItsExitPoints)
{
    Vector3f c[8];
    BoxFrustum(c);
    const MinMaxAABB big(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    dynamic_array<Vector3f> points;
    CalculateFrustumBoxIntersectionPoints(c, Vector3f(0, -1, 0), big, points);
    // Six untouched faces: 24 vertices, each followed by where the ray up (+y) leaves the box.
    ASSERT_EQ(points.size(), 48u);
    for (size_t i = 0; i < points.size(); i += 2)
    {
        EXPECT_EQ(points[i + 1].y, 10.0f);
        EXPECT_EQ(points[i + 1].x, points[i].x);
    }

    // A box cutting the frustum at y <= 0: every point lies in it and a cap closes the cut.
    const MinMaxAABB half(Vector3f(-10, -10, -10), Vector3f(10, 0, 10));
    points.clear();
    CalculateFrustumBoxIntersectionPoints(c, Vector3f(1, 0, 0), half, points);
    ASSERT_FALSE(points.empty());
    bool sawCut = false;
    for (const Vector3f& p : points)
    {
        EXPECT_LE(p.y, 0.0f);
        sawCut |= p.y == 0.0f;
    }
    EXPECT_TRUE(sawCut);

    // One plane halves the frustum: the untouched face keeps 4 vertices, the four cut faces 4 each,
    // and a cap of the 8 cut points closes the hole, except for the last plane (z <= max.z),
    // which adds no cap. Every vertex lies in the box and gets its exit point.
    struct Cut
    {
        const char* plane;
        MinMaxAABB box;
        size_t expectedPoints;
    };
    const Cut cuts[] = {
        {"y <= max.y (2nd)", MinMaxAABB(Vector3f(-10, -10, -10), Vector3f(10, 0, 10)), 2 * (4 + 16 + 8)},
        {"x >= min.x (3rd)", MinMaxAABB(Vector3f(0, -10, -10), Vector3f(10, 10, 10)), 2 * (4 + 16 + 8)},
        {"z >= min.z (5th)", MinMaxAABB(Vector3f(-10, -10, 0), Vector3f(10, 10, 10)), 2 * (4 + 16 + 8)},
        {"z <= max.z (6th)", MinMaxAABB(Vector3f(-10, -10, -10), Vector3f(10, 10, 0)), 2 * (4 + 16)},
    };
    for (const Cut& cut : cuts)
    {
        points.clear();
        CalculateFrustumBoxIntersectionPoints(c, Vector3f(1, 0, 0), cut.box, points);
        EXPECT_EQ(points.size(), cut.expectedPoints) << cut.plane;
    }

    // Disjoint: nothing appended.
    points.clear();
    CalculateFrustumBoxIntersectionPoints(c, Vector3f(1, 0, 0), MinMaxAABB(Vector3f(50, 50, 50), Vector3f(60, 60, 60)), points);
    EXPECT_TRUE(points.empty());
}

TEST(FrustumGeometry, BoundingSphereOfACubeAndFourPointSpheres)
{
    Vector3f cube[8];
    const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        cube[i] = Vector3f(xs[i] + 2, ys[i], -1);
        cube[i + 4] = Vector3f(xs[i] + 2, ys[i], 1);
    }
    Vector3f centre;
    float radius;
    CalculateFrustumBoundingSphere(cube, centre, radius);
    ExpectFrustumNear(centre, Vector3f(2, 0, 0));
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);

    const Vector3f tetra[4] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f offset[4];
    for (int i = 0; i < 4; ++i)
        offset[i] = tetra[i] + Vector3f(3, 4, 5);
    ASSERT_TRUE(CalculateSphereFrom4Points(offset, centre, radius));
    ExpectFrustumNear(centre, Vector3f(3, 4, 5));
    EXPECT_NEAR(radius, 1.0f, 1e-4f);

    // Coplanar sets, also ones on a tilted plane where rounding leaves the determinant just off 0.
    const Vector3f p0(0.3f, 0.7f, 1.1f), u(1.3f, 0.2f, 0.7f), v(0.1f, 2.9f, 0.4f);
    const Vector3f flats[][4] = {
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)},
        {p0, p0 + u, p0 + v, p0 + u + v},
        {p0, p0 + u * 3.0f, p0 + v * 0.5f, p0 + u * 0.25f + v * 7.0f},
    };
    for (const auto& flat : flats)
    {
        centre = Vector3f(9, 9, 9);
        EXPECT_FALSE(CalculateSphereFrom4Points(flat, centre, radius)) << flat[1].x;
        EXPECT_EQ(radius, 0.0f);
        EXPECT_EQ(centre, flat[0]);
    }
}

TEST(FrustumGeometry, SpotLightPyramidIsApexThenFarCorners)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f p[5];
    CalculateSpotLightPyramid(m, 4.0f, 2.0f, p);
    EXPECT_EQ(p[0], Vector3f(1, 2, 3));
    EXPECT_EQ(p[1], Vector3f(-1, 0, 7));
    EXPECT_EQ(p[2], Vector3f(3, 0, 7));
    EXPECT_EQ(p[3], Vector3f(3, 4, 7));
    EXPECT_EQ(p[4], Vector3f(-1, 4, 7));
}
