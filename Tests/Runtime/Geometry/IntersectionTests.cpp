/*
 * Tests the intersection queries for boxes, triangles, spheres, planes, rays and segments. Tables
 * of hand-computed cases come first and concentrate on the borders: touching faces, tangent
 * spheres, parallel rays, empty plane sets and NaN input, which must give a miss. The last test
 * then draws random shapes and compares the float answers with a reference computed here in double
 * precision. It skips draws too close to a border, and counts the comparisons made so that it
 * cannot pass by skipping nearly everything.
 */
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Geometry/Intersection.h"

namespace
{
// Ordered comparisons with NaN are false, so a query written as "reject if greater" would let it
// through as a hit. The tests below expect a miss.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A matrix from three columns and a translation.
Matrix4x4f MatrixFromColumns(const Vector3f& c0, const Vector3f& c1, const Vector3f& c2, const Vector3f& t)
{
    Matrix4x4f m;
    // The loop writes rows 0 to 2 only; the bottom row 0, 0, 0, 1 of an affine matrix comes from
    // here.
    m.SetIdentity();
    const Vector3f columns[4] = {c0, c1, c2, t};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = columns[c][r];
    return m;
}

TEST(Intersection, BoxesTouchingOnAFaceAndNaN)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    const AABB overlapping(Vector3f(1.5f, 0.5f, -0.5f), Vector3f(1, 1, 1));
    const AABB apart(Vector3f(0, 3, 0), Vector3f(1, 1, 1));
    const AABB nan(Vector3f(kNaN, 0, 0), Vector3f(1, 1, 1));
    // Both boxes have a face at x = 1 (0 + 1 and 2 - 1). The plain test wants real overlap, while
    // the inclusive one and the min/max one accept contact.
    EXPECT_FALSE(IntersectAABBAABB(a, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, touching));
    EXPECT_TRUE(IntersectMinMaxAABB(MinMaxAABB(a.GetMin(), a.GetMax()), MinMaxAABB(touching.GetMin(), touching.GetMax())));
    EXPECT_TRUE(IntersectAABBAABB(a, overlapping));
    EXPECT_FALSE(IntersectAABBAABBInclusive(a, apart));
    EXPECT_FALSE(IntersectMinMaxAABB(MinMaxAABB(a.GetMin(), a.GetMax()), MinMaxAABB(apart.GetMin(), apart.GetMax())));
    EXPECT_FALSE(IntersectAABBAABB(a, nan));
    EXPECT_FALSE(IntersectAABBAABBInclusive(a, nan));
    EXPECT_FALSE(IntersectMinMaxAABB(MinMaxAABB(a.GetMin(), a.GetMax()), MinMaxAABB(nan.GetMin(), nan.GetMax())));

    // Starts at a value that neither input box contains, so the result can only come from the
    // call.
    MinMaxAABB common(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), MinMaxAABB(Vector3f(1, -1, 1), Vector3f(3, 1, 5)), common));
    // The larger of the two minima and the smaller of the two maxima, axis by axis: on y, max(0,
    // -1) = 0 and min(2, 1) = 1.
    EXPECT_EQ(common.m_Min, Vector3f(1, 0, 1));
    EXPECT_EQ(common.m_Max, Vector3f(2, 1, 2));
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), MinMaxAABB(Vector3f(2, 2, 2), Vector3f(3, 3, 3)), common));
    EXPECT_EQ(common.m_Min, Vector3f(1, 0, 1)) << "untouched without an intersection";
}

TEST(Intersection, RayTriangleTable)
{
    // The triangle lies in the plane z = 0 with its right angle at the origin, so a hit point's u
    // and v are simply its x and y.
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float t;
    };
    // Borders belong to the triangle: (0.5, 0.5) gives u + v = 1 and hits, (0.6, 0.6) gives 1.2
    // and misses. Both sides can be hit. The nearly parallel ray would need t = 1e-4 / 1e-7 = 1000
    // to reach the plane, by which point x = 999 is far outside.
    const Case cases[] = {
        {"inside", Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, -1)), true, 2.0f},
        {"edge u + v = 1", Ray(Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1)), true, 1.0f},
        {"vertex", Ray(Vector3f(0, 0, 1), Vector3f(0, 0, -1)), true, 1.0f},
        {"from behind", Ray(Vector3f(0.25f, 0.25f, -1), Vector3f(0, 0, 1)), true, 1.0f},
        {"parallel", Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(1, 0, 0)), false, 0},
        {"nearly parallel", Ray(Vector3f(-1, 0.25f, 1e-4f), Vector3f(1, 0, -1e-7f)), false, 0},
        {"pointing away", Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1)), false, 0},
        {"outside u + v", Ray(Vector3f(0.6f, 0.6f, 1), Vector3f(0, 0, -1)), false, 0},
        {"outside u", Ray(Vector3f(-0.1f, 0.5f, 1), Vector3f(0, 0, -1)), false, 0},
        {"NaN origin", Ray(Vector3f(kNaN, 0.25f, 1), Vector3f(0, 0, -1)), false, 0},
        {"NaN direction", Ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, kNaN)), false, 0},
    };
    for (const Case& k : cases)
    {
        float t = -5.0f;
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c, &t), k.hit) << k.name;
        // t is compared on a hit only, so the 0 in the table's miss rows says nothing about what
        // the call leaves there.
        if (k.hit)
        {
            EXPECT_FLOAT_EQ(t, k.t) << k.name;
        }
        // The distance pointer may be left out, and the answer must not depend on it.
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c), k.hit) << k.name << " without t";
    }
    EXPECT_FLOAT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(0, 4, 0)), 6.0f);
}

TEST(Intersection, SpheresAgainstBoxesIncludingTransformedBoxes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The face at x = 1 is exactly one radius away. The comparison is strict, so mere contact is a
    // miss.
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(2, 0, 0), 1.0f))) << "tangent";
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(2, 0, 0), 1.001f)));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(0.5f, 0, 0), 0.1f)));
    // The nearest point is the corner edge at (1, 1), sqrt(2) = 1.414 away. A test per axis would
    // call this a hit, as 2 - 1.4 = 0.6 is less than 1 on both axes.
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(2, 2, 0), 1.4f))) << "corner distance 1.414";
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(kNaN, 0, 0), 5.0f)));

    // Three different extents, so that mixing up the axes under a rotation changes the answer.
    const AABB local(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    // A quarter turn about z, moved to x = 10: local x runs along world y.
    const Matrix4x4f turned = MatrixFromColumns(Vector3f(0, 1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(10, 0, 0));
    // The same turn with all columns of length 2: the local x extent of 1 now reaches world y = 2.
    const Matrix4x4f turnedScaled = MatrixFromColumns(Vector3f(0, 2, 0), Vector3f(-2, 0, 0), Vector3f(0, 0, 2), Vector3f(10, 0, 0));
    // Only x is scaled, so the unit box covers world x from 8 to 12.
    const Matrix4x4f stretched = MatrixFromColumns(Vector3f(2, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(10, 0, 0));
    // World x is local x + local y, which tilts the box's x faces: the right one becomes x - y =
    // 1.
    const Matrix4x4f skewed = MatrixFromColumns(Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0));
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        const AABB* box;
        const Matrix4x4f* m;
        // Has to fit the matrix: in this table 0 goes with the plain turn, 1 with the uniform
        // scale and 2 with the stretched and skewed matrices.
        uint32_t flags;
        Sphere sphere;
        bool hit;
    };
    // In the first pair the box ends at world y = 1, leaving a gap of 1.5. With scale 2 it ends at
    // y = 2, and the gap of 0.5 is 0.25 in local units. The stretched corner is sqrt(0.5) = 0.707
    // away, just over 0.7. The slanted face is (2.5 - 1) / sqrt(2) = 1.06 from the centre, between
    // the radii 0.5 and 1.2.
    const Case cases[] = {
        {"uniform, 1.5 beyond local x", &local, &turned, 0, Sphere(Vector3f(10, 2.5f, 0), 1.6f), true},
        {"uniform, short of it", &local, &turned, 0, Sphere(Vector3f(10, 2.5f, 0), 1.4f), false},
        {"uniform scale 2 (bit 0), 0.25 beyond", &local, &turnedScaled, 1, Sphere(Vector3f(10, 2.5f, 0), 0.6f), true},
        {"uniform scale 2 (bit 0), short", &local, &turnedScaled, 1, Sphere(Vector3f(10, 2.5f, 0), 0.4f), false},
        {"general orthogonal, 0.5 beyond", &unit, &stretched, 2, Sphere(Vector3f(12.5f, 0, 0), 0.6f), true},
        {"general orthogonal, short", &unit, &stretched, 2, Sphere(Vector3f(12.5f, 0, 0), 0.4f), false},
        {"general orthogonal, corner", &unit, &stretched, 2, Sphere(Vector3f(12.5f, 1.5f, 0), 0.7f), false},
        {"general, centre inside the sphere", &unit, &stretched, 2, Sphere(Vector3f(10.1f, 0, 0), 0.2f), true},
        {"general skewed, 0.5 above", &unit, &skewed, 2, Sphere(Vector3f(0, 1.5f, 0), 0.6f), true},
        {"general skewed, short", &unit, &skewed, 2, Sphere(Vector3f(0, 1.5f, 0), 0.4f), false},
        {"general skewed, beyond the slanted face", &unit, &skewed, 2, Sphere(Vector3f(2.5f, 0, 0), 0.5f), false},
        {"general skewed, across the slanted face", &unit, &skewed, 2, Sphere(Vector3f(2.5f, 0, 0), 1.2f), true},
        {"uniform, NaN centre", &local, &turned, 0, Sphere(Vector3f(kNaN, 0, 0), 100.0f), false},
        {"general, NaN centre", &unit, &stretched, 2, Sphere(Vector3f(kNaN, 0, 0), 100.0f), false},
        {"general skewed, NaN radius", &unit, &skewed, 2, Sphere(Vector3f(0, 1.5f, 0), kNaN), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectTransformedAABBSphere(*c.box, *c.m, c.flags, c.sphere), c.hit) << c.name;
}

// Normals point inwards, and a point is inside when normal · point + distance >= 0. The six planes
// enclose |x| <= 5, |y| <= 5 and -1 <= z <= 100. Their order matters: the tests address them by
// mask bit and by lane.
std::vector<Plane> FrustumLikePlanes()
{
    return {Plane(Vector3f(1, 0, 0), 5), Plane(Vector3f(-1, 0, 0), 5), Plane(Vector3f(0, 1, 0), 5), Plane(Vector3f(0, -1, 0), 5),
        Plane(Vector3f(0, 0, 1), 1), Plane(Vector3f(0, 0, -1), 100)};
}

TEST(Intersection, PlaneTestsTable)
{
    const std::vector<Plane> planes = FrustumLikePlanes();
    PackedPlanes4 packed[2];
    // Six planes are rounded up to two packets of four. Repeating the last plane in the spare
    // lanes cannot change an answer, since testing a plane twice rejects nothing new.
    ASSERT_EQ(PackPlanes(planes.data(), 6, packed), 8);
    for (int lane = 2; lane < 4; ++lane)
    {
        EXPECT_EQ(packed[1].nz[lane], -1.0f);
        EXPECT_EQ(packed[1].d[lane], 100.0f) << "the last plane repeats";
    }
    EXPECT_EQ(packed[0].nx[1], -1.0f);
    // Nothing to pack returns 0. The packets filled above are still needed below, so these calls
    // must leave them as they are.
    EXPECT_EQ(PackPlanes(planes.data(), 0, packed), 0);
    EXPECT_EQ(PackPlanes(planes.data(), -3, packed), 0);

    struct BoxCase
    {
        AABB box;
        bool inside;
    };
    // A box is out only when it lies wholly behind one plane: 6.5 - 1 = 5.5 is past x = 5, but 5.5
    // - 1 = 4.5 is not. The last box starts at z = 100.5, so only plane 5 rejects it, which
    // exercises the second packet.
    const BoxCase boxes[] = {
        {AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), true},
        {AABB(Vector3f(6.5f, 0, 10), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(5.5f, 0, 10), Vector3f(1, 1, 1)), true}, // straddles a plane
        {AABB(Vector3f(0, 0, -3), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(0, 0, 101.5f), Vector3f(1, 1, 1)), false}, // behind only the last (repeated) plane
    };
    for (const BoxCase& c : boxes)
    {
        EXPECT_EQ(IntersectAABBPlanes(c.box, planes.data(), 6), c.inside) << c.box.m_Center.x << " " << c.box.m_Center.z;
        EXPECT_EQ(IntersectAABBPackedPlanes(c.box, packed, 8), c.inside) << c.box.m_Center.x << " " << c.box.m_Center.z;
        // 0x3F sets the six low bits and so selects all six planes; the three forms must agree.
        EXPECT_EQ(IntersectAABBPlaneMask(c.box, planes.data(), 0x3F), c.inside);
        EXPECT_TRUE(IntersectAABBPlanes(c.box, planes.data(), 0)) << "no planes reject nothing";
    }
    const AABB nanBox(Vector3f(0, kNaN, 10), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBPlanes(nanBox, planes.data(), 6));
    EXPECT_FALSE(IntersectAABBPackedPlanes(nanBox, packed, 8));
    EXPECT_FALSE(IntersectAABBPlaneMask(nanBox, planes.data(), 0x3F));
    EXPECT_FALSE(IntersectSpherePackedPlanes(Sphere(Vector3f(kNaN, 0, 10), 1.0f), packed, 8));
    const AABB right(Vector3f(6.5f, 0, 10), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBPlaneMask(right, planes.data(), 0));
    // 0x3D is 0x3F without bit 1, the plane x <= 5. The next check keeps that plane alone.
    EXPECT_TRUE(IntersectAABBPlaneMask(right, planes.data(), 0x3D)) << "without the plane that rejects it";
    EXPECT_FALSE(IntersectAABBPlaneMask(right, planes.data(), 0x02));

    // The centre is 0.5 behind the plane x <= 5, so a radius of 0.6 reaches back inside and 0.4
    // does not.
    EXPECT_TRUE(IntersectSpherePackedPlanes(Sphere(Vector3f(5.5f, 0, 10), 0.6f), packed, 8));
    EXPECT_FALSE(IntersectSpherePackedPlanes(Sphere(Vector3f(5.5f, 0, 10), 0.4f), packed, 8));
    EXPECT_FALSE(IntersectSpherePackedPlanes(Sphere(Vector3f(0, 0, 102), 1.5f), packed, 8));

    // Of the two distances the smaller is expected, which here also belongs to the earlier plane.
    EXPECT_FLOAT_EQ(PointBehindPlanesDistance(Vector3f(-5.5f, 0, -3), planes.data(), 6), 0.5f) << "behind by 0.5 and by 2";
    EXPECT_EQ(PointBehindPlanesDistance(Vector3f(0, 0, 10), planes.data(), 6), 0.0f);
    EXPECT_EQ(PointBehindPlanesDistance(Vector3f(-50, 0, -30), planes.data(), 0), 0.0f);
}

TEST(Intersection, RaysAndSegmentsAgainstPlanes)
{
    const Plane floor(Vector3f(0, 1, 0), 0); // y = 0, front above
    float t = -7.0f;
    EXPECT_TRUE(IntersectRayPlaneFrontFacing(Ray(Vector3f(0, 2, 0), Vector3f(0, -1, 0)), floor, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(IntersectRayPlaneFrontFacing(Ray(Vector3f(0, -2, 0), Vector3f(0, 1, 0)), floor, t)) << "from behind";
    EXPECT_FALSE(IntersectRayPlaneFrontFacing(Ray(Vector3f(0, 2, 0), Vector3f(1, 0, 0)), floor, t)) << "parallel";
    EXPECT_FALSE(IntersectRayPlaneFrontFacing(Ray(Vector3f(0, -2, 0), Vector3f(0, -1, 0)), floor, t)) << "hit behind the origin";
    // The direction is not of unit length, and t counts in multiples of it: 2 / 0.5 = 4.
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, -2, 0), Vector3f(0, 0.5f, 0)), floor, t)) << "two-sided";
    EXPECT_FLOAT_EQ(t, 4.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(1, 1e-7f, 0)), floor, t));
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, kNaN, 0), Vector3f(0, -1, 0)), floor, t));

    // The planes y = 0 and y = 1 face up, and y = 10 faces down. The falling ray from y = 3 meets
    // y = 1 at t = 2 and y = 0 at t = 3, so the nearer one, index 1, wins although it is not
    // first.
    const Plane planes[3] = {Plane(Vector3f(0, 1, 0), 0), Plane(Vector3f(0, 1, 0), -1), Plane(Vector3f(0, -1, 0), 10)};
    int index = 5;
    EXPECT_FLOAT_EQ(IntersectRayPlanes(Ray(Vector3f(0, 3, 0), Vector3f(0, -1, 0)), planes, 3, index), 2.0f);
    EXPECT_EQ(index, 1);
    // A count of 2 leaves out the plane y = 10, which this rising ray would meet from the front.
    EXPECT_EQ(IntersectRayPlanes(Ray(Vector3f(0, 3, 0), Vector3f(0, 1, 0)), planes, 2, index), -1.0f);
    EXPECT_EQ(index, -1) << "no front-facing plane";
    // Set to a wrong value again, so that the -1 checked below must come from the call with no
    // planes.
    index = 5;
    EXPECT_EQ(IntersectRayPlanes(Ray(Vector3f(0, 3, 0), Vector3f(0, -1, 0)), planes, 0, index), -1.0f);
    EXPECT_EQ(index, -1);

    Vector3f point(9, 9, 9);
    // y runs from 1 to -3 and reaches 0 after a quarter of the segment.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 1, 0), Vector3f(1, -3, 0), floor, point));
    EXPECT_EQ(point, Vector3f(1, 0, 0));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, -3, 0), floor, point)) << "an end on the plane";
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 1, 0), Vector3f(1, 0.5f, 0), floor, point)) << "stops short";
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 1, 0), Vector3f(4, 1, 0), floor, point)) << "parallel";
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(kNaN, 1, 0), Vector3f(1, -1, kNaN), floor, point));
}

// The same questions in double precision, compared where the answer is clear (away from the
// decision boundary by a margin that float rounding cannot cross).
TEST(Intersection, RandomisedAgainstADoublePrecisionReference)
{
    // A fixed seed lets a failing trial number be reproduced with the same build.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f), size(0.0f, 3.0f), unit(-1.0f, 1.0f);
    constexpr double kMargin = 1e-3;
    int comparedPlanes = 0, comparedSpheres = 0, comparedRays = 0;
    for (int trial = 0; trial < 4000; ++trial)
    {
        Plane planes[6];
        for (Plane& p : planes)
            p = Plane(Vector3f(unit(random), unit(random), unit(random)), coordinate(random));
        PackedPlanes4 packed[2];
        PackPlanes(planes, 6, packed);
        const AABB box(Vector3f(coordinate(random), coordinate(random), coordinate(random)), Vector3f(size(random), size(random), size(random)));
        bool expected = true, clear = true;
        for (const Plane& p : planes)
        {
            double d = p.m_Distance;
            // Adding |normal| * extent gives the value at the box corner furthest along the
            // normal. If even that is negative, the whole box is behind the plane. For x <= 5 and
            // a box at 6.5 with extent 1: 5 - 6.5 + 1 = -0.5, so outside.
            for (int i = 0; i < 3; ++i)
                d += double(p.m_Normal[i]) * box.m_Center[i] + std::fabs(double(p.m_Normal[i])) * box.m_Extent[i];
            // One plane too close to call drops the plane comparison for the whole trial.
            clear = clear && std::fabs(d) > kMargin;
            expected = expected && d >= 0.0;
        }
        if (clear)
        {
            ++comparedPlanes;
            ASSERT_EQ(IntersectAABBPlanes(box, planes, 6), expected) << trial;
            ASSERT_EQ(IntersectAABBPackedPlanes(box, packed, 8), expected) << trial;
        }

        const Sphere sphere(Vector3f(coordinate(random), coordinate(random), coordinate(random)), size(random) * 2.0f);
        double squared = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            // Negative while the centre is within the box's range on this axis, in which case the
            // axis adds nothing to the distance.
            const double outside = std::fabs(double(sphere.m_Center[i]) - box.m_Center[i]) - box.m_Extent[i];
            squared += outside > 0.0 ? outside * outside : 0.0;
        }
        const double radiusSquared = double(sphere.m_Radius) * sphere.m_Radius;
        if (std::fabs(squared - radiusSquared) > kMargin)
        {
            ++comparedSpheres;
            // Strictly less, matching the tangent case in the table above.
            ASSERT_EQ(IntersectAABBSphere(box, sphere), squared < radiusSquared) << trial;
        }

        const Vector3f a(coordinate(random), coordinate(random), coordinate(random));
        const Vector3f b(coordinate(random), coordinate(random), coordinate(random));
        const Vector3f c(coordinate(random), coordinate(random), coordinate(random));
        const Ray ray(Vector3f(coordinate(random), coordinate(random), coordinate(random)), Vector3f(unit(random), unit(random), unit(random)));
        // The Möller-Trumbore solution in doubles: e1 and e2 are the triangle's edges from a, and
        // s leads from a to the ray origin.
        double e1[3], e2[3], s[3], d[3];
        for (int i = 0; i < 3; ++i)
        {
            e1[i] = double(b[i]) - a[i];
            e2[i] = double(c[i]) - a[i];
            s[i] = double(ray.m_Origin[i]) - a[i];
            d[i] = ray.m_Direction[i];
        }
        // Writes out while still reading x and y, so out must be a separate array.
        auto cross = [](const double* x, const double* y, double* out) {
            out[0] = x[1] * y[2] - x[2] * y[1];
            out[1] = x[2] * y[0] - x[0] * y[2];
            out[2] = x[0] * y[1] - x[1] * y[0];
        };
        auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        double p[3], q[3];
        cross(d, e2, p);
        const double det = dot(e1, p);
        // With the ray almost parallel to the triangle, dividing by det would magnify rounding
        // errors. This continue ends the trial, which costs nothing else only because planes and
        // spheres are compared earlier.
        if (std::fabs(det) < 1e-2)
            continue;
        const double u = dot(s, p) / det;
        cross(s, e1, q);
        const double v = dot(d, q) / det;
        const double t = dot(e2, q) / det;
        // Each value is zero on one border of the hit region, so a small one means that float
        // rounding could flip the answer.
        const double margins[] = {u, 1.0 - u, v, 1.0 - u - v, t};
        bool far = true;
        for (double m : margins)
            far = far && std::fabs(m) > kMargin;
        if (!far)
            continue;
        ++comparedRays;
        const bool hit = u >= 0 && u <= 1 && v >= 0 && u + v <= 1 && t >= 0;
        float tOut = 0.0f;
        ASSERT_EQ(IntersectRayTriangle(ray, a, b, c, &tOut), hit) << trial;
        if (hit)
        {
            // The tolerance is 1e-3 up to |t| = 1 and grows with t after that: at t = 50 it is
            // 0.05.
            EXPECT_NEAR(tOut, t, 1e-3 * std::fmax(1.0, std::fabs(t))) << trial;
        }
    }
    // The comparisons must not all have been skipped.
    EXPECT_GT(comparedPlanes, 3000);
    EXPECT_GT(comparedSpheres, 3000);
    // A lower floor than the others, because rays are dropped both for a small det and for a small
    // margin.
    EXPECT_GT(comparedRays, 2000);
}
} // namespace
