/*
 * Checks the circle, edge, polygon and capsule shapes of the physics engine: ray casts, point
 * tests, bounding boxes, mass, the polygon builder, cloning and the validity check. Many
 * expectations sit in tables that a loop feeds to the shape, and the ray tables share one checker,
 * which also requires that a miss leaves the output alone. Two radii matter: the full m_radius,
 * and for edges and polygons a collision radius that drops a skin of 0.01 once the radius exceeds
 * it. Shapes are locals that later steps modify, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Tests/Modules/Physics2D/Physics2DTestSupport.h"

namespace physics2d
{
namespace ShapeTestsDetail
{
// The angle is in radians; the tests pass 1.5707964f for a quarter turn.
b2Transform Pose(float x, float y, float angle)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}

// A fraction f on this ray means the point p1 + f * (p2 - p1), so with the default maxFraction of
// 1 the ray ends at p2. Smaller values cut it short without changing what a fraction means.
b2RayCastInput Ray(float x1, float y1, float x2, float y2, float maxFraction = 1.0f)
{
    b2RayCastInput input;
    input.p1.Set(x1, y1);
    input.p2.Set(x2, y2);
    input.maxFraction = maxFraction;
    return input;
}

// A ray-cast expectation: hit, and then its fraction and normal.
struct RayRow
{
    const char* name;
    b2RayCastInput input;
    bool hit;
    // Compared only when hit is true, like the normal; rows that expect a miss fill both with
    // zeros.
    float fraction;
    b2Vec2 normal;
};

void CheckRays(const b2Shape& shape, const b2Transform& xf, const RayRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const RayRow& row = rows[i];
        // Nine is a sentinel no row expects: the expected fractions stay below 1 and the normals
        // have unit length. Any write by RayCast therefore shows up.
        b2RayCastOutput output{b2Vec2(9, 9), 9.0f};
        bool hit = shape.RayCast(&output, row.input, xf, 0);
        EXPECT_EQ(hit, row.hit) << row.name;
        // Branches on the expectation, not on the result, so an unexpected hit also reports that
        // the output was written.
        if (!row.hit)
        {
            EXPECT_EQ(output.fraction, 9.0f) << row.name << ": output written without a hit";
            continue;
        }
        // The missed hit is already reported above; comparing the sentinels would only add three
        // more failures for the same row.
        if (!hit)
            continue;
        EXPECT_NEAR(output.fraction, row.fraction, 1e-5f) << row.name;
        EXPECT_NEAR(output.normal.x, row.normal.x, 1e-5f) << row.name;
        EXPECT_NEAR(output.normal.y, row.normal.y, 1e-5f) << row.name;
    }
}

// The exact polar moment of a capsule about its centre, integrated slice by slice in double.
double IntegrateCapsuleMoment(double length, double r)
{
    // The capsule lies along x, centred on the origin, and is cut into thin vertical slices. A
    // polar moment does not depend on the direction of the axis, so one orientation serves every
    // row.
    const int kSlices = 2000000;
    double half = 0.5 * length + r;
    double dx = 2.0 * half / kSlices;
    double moment = 0.0;
    for (int i = 0; i < kSlices; ++i)
    {
        // Samples the middle of each slice, which keeps the error of the sum far below the
        // tolerance of the caller.
        double x = -half + (i + 0.5) * dx;
        double beyond = std::fabs(x) - 0.5 * length;
        // The half height of the slice is r along the straight part and follows the circle in the
        // caps. With length 2 and r 0.5, x = 1.3 is 0.3 beyond the core, so h = sqrt(0.25 - 0.09)
        // = 0.4. The fmax keeps rounding at the very tip from giving the root a negative argument.
        double h = beyond <= 0.0 ? r : std::sqrt(std::fmax(0.0, r * r - beyond * beyond));
        // The first term is the x² share of a slice of height 2h, the second is y² integrated from
        // -h to h.
        moment += (2.0 * h * x * x + 2.0 * h * h * h / 3.0) * dx;
    }
    return moment;
}
} // namespace ShapeTestsDetail

TEST(b2Shape, TypesCloneAndCollisionRadius)
{
    b2BlockAllocator allocator;
    b2CircleShape circle;
    circle.m_radius = 0.7f;
    circle.m_p.Set(1, 2);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(1, 0));
    edge.m_hasVertex3 = true;
    edge.m_vertex3.Set(2, 1);
    b2PolygonShape polygon;
    ASSERT_TRUE(polygon.SetAsBox(1.0f, 2.0f, b2Vec2(3, 4), 0.5f));
    b2CapsuleShape capsule;
    capsule.m_vertex1.Set(-1, 0);
    capsule.m_vertex2.Set(1, 0);
    capsule.m_radius = 0.25f;

    EXPECT_EQ(circle.GetType(), 0);
    EXPECT_EQ(edge.GetType(), 1);
    EXPECT_EQ(polygon.GetType(), 2);
    EXPECT_EQ(capsule.GetType(), 4);
    // The radius was never assigned here, so this pins the default, which equals the skin.
    EXPECT_EQ(edge.m_radius, 0.01f);
    EXPECT_EQ(capsule.m_radius, 0.25f);

    const b2Shape* shapes[] = {&circle, &edge, &polygon, &capsule};
    const size_t sizes[] = {sizeof(b2CircleShape), sizeof(b2EdgeShape), sizeof(b2PolygonShape), sizeof(b2CapsuleShape)};
    // Both arrays list the shapes in the same order; sizes[i] must be the concrete class size of
    // shapes[i], because Free needs the size that Clone allocated.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(shapes[i]->GetChildCount(), 1);
        b2Shape* clone = shapes[i]->Clone(&allocator);
        EXPECT_EQ(clone->GetType(), shapes[i]->GetType());
        EXPECT_EQ(clone->m_radius, shapes[i]->m_radius);
        // The block came from the allocator's chunks: the clone of one class sits where a fresh
        // block of that size would.
        b2AABB a, b;
        // Equal boxes under a shifted and turned pose stand in for comparing the geometry member
        // by member, which a b2Shape pointer does not allow.
        shapes[i]->ComputeAABB(&a, ShapeTestsDetail::Pose(0.5f, 0.25f, 0.3f), 0, true);
        clone->ComputeAABB(&b, ShapeTestsDetail::Pose(0.5f, 0.25f, 0.3f), 0, true);
        EXPECT_EQ(a.lowerBound, b.lowerBound);
        EXPECT_EQ(a.upperBound, b.upperBound);
        // The clone lives in allocator memory, so it is destroyed by an explicit destructor call
        // and its block handed back separately; delete would be wrong here.
        clone->~b2Shape();
        allocator.Free(clone, static_cast<int32>(sizes[i]));
        // A freed block is the first one reused for its size, so getting the same address back
        // shows that Clone took it from this allocator with this size.
        EXPECT_EQ(allocator.Allocate(static_cast<int32>(sizes[i])), static_cast<void*>(clone));
    }
    // The adjacent vertex flag affects neither type, radius nor box, so the loop above would not
    // notice if Clone lost it.
    EXPECT_TRUE(static_cast<b2EdgeShape*>(edge.Clone(&allocator))->m_hasVertex3);

    // Polygon and edge: up to the skin the radius is the collision radius; beyond it, the excess.
    struct Row
    {
        float radius;
        bool rounded;
        float collisionRadius;
    };
    // The limit itself is not rounded: 0.01 is returned whole, while 0.03 gives 0.03 - 0.01 =
    // 0.02. The collision radius therefore does not grow steadily with m_radius; just above the
    // limit it starts again near zero.
    const Row rows[] = {{0.0f, false, 0.0f}, {0.005f, false, 0.005f}, {0.01f, false, 0.01f}, {0.03f, true, 0.02f}};
    for (const Row& row : rows)
    {
        polygon.m_radius = row.radius;
        edge.m_radius = row.radius;
        EXPECT_EQ(b2IsRounded(row.radius), row.rounded) << row.radius;
        EXPECT_NEAR(polygon.GetCollisionRadius(), row.collisionRadius, 1e-7f) << row.radius;
        EXPECT_NEAR(edge.GetCollisionRadius(), row.collisionRadius, 1e-7f) << row.radius;
    }
    // Circles and capsules subtract no skin: both radii are well above 0.01 and come back whole.
    EXPECT_EQ(circle.GetCollisionRadius(), 0.7f);
    EXPECT_EQ(capsule.GetCollisionRadius(), 0.25f);
}

TEST(b2CircleShape, PointRayBoxMass)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    circle.m_p.Set(0.0f, 0.0f);
    b2Transform xf = ShapeTestsDetail::Pose(2.0f, 0.0f, 0.0f);
    // The boundary counts as inside: the centre is at x = 2, so x = 3 lies exactly one radius
    // away.
    EXPECT_TRUE(circle.TestPoint(xf, b2Vec2(3.0f, 0.0f)));
    EXPECT_FALSE(circle.TestPoint(xf, b2Vec2(3.001f, 0.0f)));

    // The world circle spans x = 1 to 3. The ray from -1 to 5 is 6 long and meets it after 2,
    // hence 2/6; cut at 0.3 it only reaches x = 0.8. A start inside the circle is a miss, and
    // zero-length or NaN rays must return false too.
    const ShapeTestsDetail::RayRow rays[] = {
        {"through", ShapeTestsDetail::Ray(-1, 0, 5, 0), true, 2.0f / 6.0f, b2Vec2(-1, 0)},
        {"short of it", ShapeTestsDetail::Ray(-1, 0, 5, 0, 0.3f), false, 0, b2Vec2(0, 0)},
        {"from inside", ShapeTestsDetail::Ray(2, 0, 5, 0), false, 0, b2Vec2(0, 0)},
        {"zero length", ShapeTestsDetail::Ray(-1, 0, -1, 0), false, 0, b2Vec2(0, 0)},
        {"NaN end", ShapeTestsDetail::Ray(-1, 0, NAN, 0), false, 0, b2Vec2(0, 0)},
        {"beside", ShapeTestsDetail::Ray(-1, 2, 5, 2), false, 0, b2Vec2(0, 0)},
    };
    ShapeTestsDetail::CheckRays(circle, xf, rays, std::size(rays));

    circle.m_p.Set(1.0f, 0.0f);
    b2MassData mass;
    circle.ComputeMass(&mass, 2.0f);
    EXPECT_FLOAT_EQ(mass.area, 3.1415927f);
    EXPECT_FLOAT_EQ(mass.mass, 2.0f * 3.1415927f);
    // The inertia is taken about the shape's origin, not the centre of mass: m * (r² / 2 + d²)
    // with r = 1 and d = 1 gives 1.5 m.
    EXPECT_FLOAT_EQ(mass.I, mass.mass * 1.5f);
    b2AABB box;
    // The final false does not remove a circle's radius, unlike for edges and polygons below. The
    // local centre (1, 0) lands at x = 3, so the box runs from 2 to 4.
    circle.ComputeAABB(&box, xf, 0, false);
    EXPECT_EQ(box.lowerBound, b2Vec2(2.0f, -1.0f));
    EXPECT_EQ(box.upperBound, b2Vec2(4.0f, 1.0f));
}

TEST(b2EdgeShape, ThinAndRoundedEdges)
{
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    b2Transform identity = ShapeTestsDetail::Pose(0, 0, 0);

    // The crossing is reported strictly between p1 and p2 whatever the maximum fraction.
    const ShapeTestsDetail::RayRow thin[] = {
        {"down, beyond the max fraction", ShapeTestsDetail::Ray(0, 1, 0, -1, 0.1f), true, 0.5f, b2Vec2(0, 1)},
        {"up", ShapeTestsDetail::Ray(0.5f, -1, 0.5f, 3), true, 0.25f, b2Vec2(0, -1)},
        {"ends at the edge", ShapeTestsDetail::Ray(0, 1, 0, 0), false, 0, b2Vec2(0, 0)},
        {"starts on the edge", ShapeTestsDetail::Ray(0, 0, 0, 1), false, 0, b2Vec2(0, 0)},
        {"beside", ShapeTestsDetail::Ray(2, 1, 2, -1), false, 0, b2Vec2(0, 0)},
        {"along", ShapeTestsDetail::Ray(-3, 0, 3, 0), false, 0, b2Vec2(0, 0)},
        {"zero length", ShapeTestsDetail::Ray(0, 0, 0, 0), false, 0, b2Vec2(0, 0)},
        {"NaN", ShapeTestsDetail::Ray(NAN, 1, 0, -1), false, 0, b2Vec2(0, 0)},
    };
    // The radius is still the default, so the edge is a bare line that can be hit from both sides,
    // with the normal facing the start of the ray: the one going up gets (0, -1). Touching at
    // fraction 0 or 1 is a miss.
    ShapeTestsDetail::CheckRays(edge, identity, thin, std::size(thin));
    // In a turned frame the normal turns too.
    b2RayCastOutput turned;
    // The quarter turn stands the edge along the y axis, so a ray towards +x hits it and the
    // normal points back along -x. ASSERT is used because a miss would leave turned unset.
    ASSERT_TRUE(edge.RayCast(&turned, ShapeTestsDetail::Ray(-1, 0, 1, 0), ShapeTestsDetail::Pose(0, 0, 1.5707964f), 0));
    EXPECT_NEAR(turned.normal.x, -1.0f, 1e-6f);

    // A thin edge still has its skin in the point test, boundary included.
    EXPECT_TRUE(edge.TestPoint(identity, b2Vec2(0.0f, 0.01f)));
    EXPECT_FALSE(edge.TestPoint(identity, b2Vec2(0.0f, 0.011f)));

    // Rounded: the point test uses the full radius, the ray cast the radius less the skin.
    edge.m_radius = 0.21f;
    EXPECT_TRUE(edge.TestPoint(identity, b2Vec2(0.5f, 0.21f)));
    // The collision radius is 0.2. Going down, the surface at y = 0.2 is 0.8 into a ray of length
    // 2, so 0.4; along the edge, the cap starts at x = -1.2, which is 1.8 of 6. Here maxFraction
    // does count, unlike for the thin edge: 0.3 stops at y = 0.4.
    const ShapeTestsDetail::RayRow rounded[] = {
        {"down", ShapeTestsDetail::Ray(0, 1, 0, -1), true, 0.4f, b2Vec2(0, 1)},
        {"past the end", ShapeTestsDetail::Ray(-3, 0, 3, 0), true, 1.8f / 6.0f, b2Vec2(-1, 0)},
        {"limited", ShapeTestsDetail::Ray(0, 1, 0, -1, 0.3f), false, 0, b2Vec2(0, 0)},
    };
    ShapeTestsDetail::CheckRays(edge, identity, rounded, std::size(rounded));

    b2AABB box;
    // The last argument chooses whether the box is widened by the collision radius, 0.2 here, or
    // wraps the bare vertices.
    edge.ComputeAABB(&box, identity, 0, true);
    EXPECT_NEAR(box.lowerBound.y, -0.2f, 1e-6f);
    edge.ComputeAABB(&box, identity, 0, false);
    EXPECT_EQ(box.lowerBound.y, 0.0f);
    b2MassData mass;
    edge.ComputeMass(&mass, 5.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.center, b2Vec2(0, 0));
}

TEST(b2PolygonShape, BuilderRefusals)
{
    // Counts logged errors while it is in scope; the loop compares the count before and after each
    // call.
    physics2d_test::ErrorLogCounter errors;
    const b2Vec2 collinear[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    // Four points but only two distinct places, since the last one is close enough to the first to
    // be welded to it.
    const b2Vec2 duplicates[] = {{0, 0}, {1, 0}, {1, 0}, {0.001f, 0.001f}};
    // (1, 0) lies on the line from (0.5, -0.5) to (2, 1), and (0, 0) on the line from (0.5, -0.5)
    // to (-1, 1). The outline thus has only seven true corners, and the row is about the number of
    // points passed in.
    const b2Vec2 nine[] = {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {0.5f, -0.5f}};
    const b2Vec2 nan[] = {{0, 0}, {1, 0}, {NAN, 1}};
    const b2Vec2 inf[] = {{0, 0}, {INFINITY, 0}, {1, 1}};
    // The area is about 5e-9, far below the float epsilon of roughly 1.2e-7.
    const b2Vec2 sliver[] = {{0, 0}, {1, 0}, {0.5f, 1e-8f}};
    struct Row
    {
        const char* name;
        const b2Vec2* points;
        int32 count;
    };
    const Row rows[] = {
        {"no points", collinear, 0}, {"one point", collinear, 1}, {"two points", collinear, 2},
        {"collinear", collinear, 4}, {"duplicates", duplicates, 4}, {"nine points", nine, 9},
        {"NaN", nan, 3}, {"infinite", inf, 3}, {"sliver below epsilon", sliver, 3}, {"null", nullptr, 3},
    };
    b2PolygonShape polygon;
    // Starts from a good box so that each refused call can be shown to leave the old shape whole.
    ASSERT_TRUE(polygon.SetAsBox(1.0f, 1.0f));
    for (const Row& row : rows)
    {
        int before = errors.Errors();
        EXPECT_FALSE(polygon.Set(row.points, row.count)) << row.name;
        EXPECT_EQ(errors.Errors(), before + 1) << row.name;
        EXPECT_EQ(polygon.m_count, 4) << row.name << ": the shape changed";
        EXPECT_EQ(polygon.m_vertices[2], b2Vec2(1, 1)) << row.name;
    }
    EXPECT_FALSE(polygon.SetAsBox(0.0f, 1.0f));
    EXPECT_FALSE(polygon.SetAsBox(NAN, 1.0f));
    EXPECT_FALSE(polygon.SetAsBox(1.0f, 1.0f, b2Vec2(INFINITY, 0), 0.0f));
    EXPECT_EQ(polygon.m_count, 4);
}

TEST(b2PolygonShape, BuilderHullWeldAndMass)
{
    // Clockwise input with an interior point and a point within the weld distance.
    const b2Vec2 points[] = {{-1, -1}, {-1, 1}, {0.2f, 0.1f}, {1, 1}, {1, -1}, {1.001f, -1.001f}};
    b2PolygonShape polygon;
    // Six points become four: (0.2, 0.1) is interior and (1.001, -1.001) is welded to the earlier
    // (1, -1), which keeps its exact coordinates.
    ASSERT_TRUE(polygon.Set(points, 6));
    ASSERT_EQ(polygon.m_count, 4);
    // Counter-clockwise from the rightmost, lowest point.
    EXPECT_EQ(polygon.m_vertices[0], b2Vec2(1, -1));
    EXPECT_EQ(polygon.m_vertices[1], b2Vec2(1, 1));
    EXPECT_EQ(polygon.m_vertices[2], b2Vec2(-1, 1));
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        EXPECT_NEAR(polygon.m_normals[i].Length(), 1.0f, 1e-6f);
        b2Vec2 edge = polygon.m_vertices[(i + 1) % 4] - polygon.m_vertices[i];
        EXPECT_NEAR(b2Dot(edge, polygon.m_normals[i]), 0.0f, 1e-6f);
        // The vertex after next lies strictly to the left of each edge, which means the order is
        // counter-clockwise with no straight corners.
        EXPECT_GT(b2Cross(edge, polygon.m_vertices[(i + 2) % 4] - polygon.m_vertices[i]), 0.0f);
    }
    EXPECT_NEAR(polygon.m_centroid.x, 0.0f, 1e-6f);
    EXPECT_TRUE(b2IsValidShape(polygon));

    // A right triangle: area 2, centroid (2/3, 2/3), inertia about the origin by hand.
    const b2Vec2 triangle[] = {{0, 2}, {2, 0}, {0, 0}};
    ASSERT_TRUE(polygon.Set(triangle, 3));
    b2MassData mass;
    polygon.ComputeMass(&mass, 3.0f);
    EXPECT_NEAR(mass.area, 2.0f, 1e-6f);
    EXPECT_NEAR(mass.mass, 6.0f, 1e-5f);
    EXPECT_NEAR(mass.center.x, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(mass.center.y, 2.0f / 3.0f, 1e-6f);
    // Polar moment of the triangle about its right-angle corner: density * (a^4 / 6).
    EXPECT_NEAR(mass.I, 3.0f * 16.0f / 6.0f, 1e-4f);

    // Raw clockwise vertices give the same mass, centre and a positive inertia.
    b2PolygonShape clockwise = polygon;
    // Writes the vertices directly because Set would put them back in counter-clockwise order.
    // Reversed, the signed area is negative, and that sign must not leak into mass or inertia.
    for (int32 i = 0; i < 3; ++i)
        clockwise.m_vertices[i] = polygon.m_vertices[2 - i];
    b2MassData mirrored;
    clockwise.ComputeMass(&mirrored, 3.0f);
    EXPECT_NEAR(mirrored.mass, mass.mass, 1e-5f);
    EXPECT_NEAR(mirrored.center.x, mass.center.x, 1e-6f);
    EXPECT_NEAR(mirrored.center.y, mass.center.y, 1e-6f);
    EXPECT_NEAR(mirrored.I, mass.I, 1e-4f);

    // A degenerate polygon: no mass, centre the vertex average, never NaN.
    b2PolygonShape flat;
    // Filled by hand since Set refuses collinear points. The area is zero, so a centroid divided
    // by it would be NaN; the average is (0 + 1 + 3) / 3.
    flat.m_count = 3;
    flat.m_vertices[0].Set(0, 0);
    flat.m_vertices[1].Set(1, 0);
    flat.m_vertices[2].Set(3, 0);
    flat.ComputeMass(&mass, 1.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);
    EXPECT_NEAR(mass.center.x, 4.0f / 3.0f, 1e-6f);
    EXPECT_EQ(mass.center.y, 0.0f);
}

TEST(b2PolygonShape, SegmentAndClosestPoint)
{
    b2PolygonShape segment;
    segment.SetAsSegment(b2Vec2(1, 1), b2Vec2(3, 1));
    EXPECT_EQ(segment.m_count, 2);
    EXPECT_EQ(segment.m_centroid, b2Vec2(2, 1));
    // The two vertices form an edge out and an edge back, so the normals are opposite.
    EXPECT_EQ(segment.m_normals[0], b2Vec2(0, -1));
    EXPECT_EQ(segment.m_normals[1], b2Vec2(0, 1));
    // In float, 1 + 1e-8f rounds to 1, so both ends coincide and there is no direction to
    // normalise.
    segment.SetAsSegment(b2Vec2(1, 1), b2Vec2(1, 1 + 1e-8f));
    EXPECT_LT(segment.m_normals[0].Length(), b2_epsilon); // too short to normalise: left as is

    struct Row
    {
        b2Vec2 a, b, p, expected;
    };
    // The projection is clamped to the segment: (-1, 1) projects to -0.5 of the length and gives
    // a, (5, 1) projects to 2.5 and gives b.
    const Row rows[] = {
        {{0, 0}, {2, 0}, {1, 5}, {1, 0}},
        {{0, 0}, {2, 0}, {-1, 1}, {0, 0}},
        {{0, 0}, {2, 0}, {5, 1}, {2, 0}},
        {{1, 1}, {1, 1.0000001f}, {5, 5}, {1, 1}}, // shorter than epsilon: a
    };
    for (const Row& row : rows)
    {
        b2Vec2 c = ClosestPointOnSegment(row.a, row.b, row.p);
        EXPECT_NEAR(c.x, row.expected.x, 1e-6f);
        EXPECT_NEAR(c.y, row.expected.y, 1e-6f);
    }
}

TEST(b2PolygonShape, PointAndRayTests)
{
    b2PolygonShape box;
    ASSERT_TRUE(box.SetAsBox(1.0f, 1.0f));
    b2Transform xf = ShapeTestsDetail::Pose(0, 0, 0);
    EXPECT_TRUE(box.TestPoint(xf, b2Vec2(1, 1)));
    // Unlike the thin edge, a sharp box grants no skin in the point test: 0.001 outside is already
    // out.
    EXPECT_FALSE(box.TestPoint(xf, b2Vec2(1.001f, 0)));

    const ShapeTestsDetail::RayRow sharp[] = {
        {"through", ShapeTestsDetail::Ray(-3, 0, 3, 0), true, 1.0f / 3.0f, b2Vec2(-1, 0)},
        {"short", ShapeTestsDetail::Ray(-3, 0, 3, 0, 0.3f), false, 0, b2Vec2(0, 0)},
        {"from inside", ShapeTestsDetail::Ray(0, 0, 3, 0), false, 0, b2Vec2(0, 0)},
        {"parallel outside", ShapeTestsDetail::Ray(-3, 2, 3, 2), false, 0, b2Vec2(0, 0)},
        {"NaN", ShapeTestsDetail::Ray(-3, NAN, 3, 0), false, 0, b2Vec2(0, 0)},
    };
    ShapeTestsDetail::CheckRays(box, xf, sharp, std::size(sharp));

    // Rounded box (collision radius 0.5): the union of capsules around its edges.
    box.m_radius = 0.51f;
    // The rounded face is at x = -1.5, 1.5 into a ray of length 6. On the diagonal the surface
    // lies 0.5 from the corner (1, 1), at about 1.354 on both axes, so the fraction is about
    // 0.549. A start at x = 1.2 is in the margin and counts as inside, although the ray goes on
    // through the core.
    const ShapeTestsDetail::RayRow rounded[] = {
        {"face", ShapeTestsDetail::Ray(-3, 0, 3, 0), true, 0.25f, b2Vec2(-1, 0)},
        {"corner", ShapeTestsDetail::Ray(3, 3, 0, 0), true, (2.0f - 0.5f / std::sqrt(2.0f)) / 3.0f,
            b2Vec2(0.70710677f, 0.70710677f)},
        {"from inside", ShapeTestsDetail::Ray(0, 0, 3, 0), false, 0, b2Vec2(0, 0)},
        {"from the rounded margin, across", ShapeTestsDetail::Ray(1.2f, 0, -3, 0), false, 0, b2Vec2(0, 0)},
    };
    ShapeTestsDetail::CheckRays(box, xf, rounded, std::size(rounded));
    // Distances from the corner (1, 1) are about 0.424 and 0.566, on either side of the radius.
    EXPECT_TRUE(box.TestPoint(xf, b2Vec2(1.3f, 1.3f)));
    EXPECT_FALSE(box.TestPoint(xf, b2Vec2(1.4f, 1.4f)));
    b2AABB aabb;
    box.ComputeAABB(&aabb, xf, 0, true);
    EXPECT_NEAR(aabb.upperBound.x, 1.5f, 1e-6f);
    box.ComputeAABB(&aabb, xf, 0, false);
    EXPECT_EQ(aabb.upperBound.x, 1.0f);

    // Only the first excluding edge decides: this point is within the radius of a later edge
    // but is first excluded by a short edge it is far from.
    const b2Vec2 quad[] = {{0, 0}, {1, 0}, {3, 0.5f}, {0, 2}};
    b2PolygonShape polygon;
    ASSERT_TRUE(polygon.Set(quad, 4));
    polygon.m_radius = b2_polygonRadius + 0.3f;
    // The point is just below the edge from (0, 0) to (1, 0), whose nearest point is 1 away, more
    // than the radius of about 0.31. The next edge, to (3, 0.5), is only about 0.25 away but is
    // not consulted.
    EXPECT_FALSE(polygon.TestPoint(xf, b2Vec2(2.0f, -0.01f)));
    // Now above the short edge's line, so the slanted edge is the first to exclude it, at a
    // distance of about 0.15.
    EXPECT_TRUE(polygon.TestPoint(xf, b2Vec2(2.0f, 0.1f)));
}

TEST(b2CapsuleShape, PointAndRayTables)
{
    b2CapsuleShape capsule;
    capsule.m_vertex1.Set(-1, 0);
    capsule.m_vertex2.Set(1, 0);
    capsule.m_radius = 0.5f;
    b2Transform identity = ShapeTestsDetail::Pose(0, 0, 0);

    struct PointRow
    {
        b2Vec2 p;
        bool inside;
    };
    // The full radius applies and the boundary is inside; (1.4, 0.4) is about 0.566 from the end
    // (1, 0), so it falls outside the round cap though a square end would contain it.
    const PointRow points[] = {
        {{0, 0.5f}, true}, {{1.5f, 0}, true}, {{-1.5f, 0}, true}, {{0, -0.5f}, true},
        {{1.0f, 0.5f}, true}, {{0, 0.501f}, false}, {{1.4f, 0.4f}, false}, {{NAN, 0}, false},
    };
    for (const PointRow& row : points)
        EXPECT_EQ(capsule.TestPoint(identity, row.p), row.inside) << row.p.x << "," << row.p.y;
    // Turned and moved: a surface point of the world capsule.
    EXPECT_TRUE(capsule.TestPoint(ShapeTestsDetail::Pose(5, 5, 1.5707964f), b2Vec2(5, 6.5f)));

    // At height 0.3 the right cap is met at x = 1 + sqrt(0.25 - 0.09) = 1.4, giving 1.6 / 6 and
    // the normal (0.4, 0.3) / 0.5. The slanted ray crosses y = 0.5 at x = -1.5, past the end of
    // the straight side, and then meets the left cap at (-1.4, 0.3).
    const ShapeTestsDetail::RayRow rays[] = {
        {"from inside, leaving", ShapeTestsDetail::Ray(0, 0, 0, 5), false, 0, b2Vec2(0, 0)},
        {"from inside the cap", ShapeTestsDetail::Ray(1.2f, 0, -5, 0), false, 0, b2Vec2(0, 0)},
        {"beside the slab, above", ShapeTestsDetail::Ray(0, 2, 0, -2), true, 0.375f, b2Vec2(0, 1)},
        {"beside the slab, below", ShapeTestsDetail::Ray(0.5f, -2, 0.5f, 2), true, 0.375f, b2Vec2(0, -1)},
        {"beside, limited", ShapeTestsDetail::Ray(0, 2, 0, -2, 0.3f), false, 0, b2Vec2(0, 0)},
        {"level with the core", ShapeTestsDetail::Ray(-3, 0, 3, 0), true, 0.25f, b2Vec2(-1, 0)},
        {"level, from the far end", ShapeTestsDetail::Ray(3, 0.3f, -3, 0.3f), true, (2.0f - 0.4f) / 6.0f,
            b2Vec2(0.8f, 0.6f)},
        {"misses the side, meets the cap", ShapeTestsDetail::Ray(-2, 1.5f, -1, -0.5f), true, 0.6f,
            b2Vec2(-0.8f, 0.6f)},
        {"parallel outside", ShapeTestsDetail::Ray(-3, 1, 3, 1), false, 0, b2Vec2(0, 0)},
        {"zero length", ShapeTestsDetail::Ray(0, 2, 0, 2), false, 0, b2Vec2(0, 0)},
        {"NaN", ShapeTestsDetail::Ray(0, 2, NAN, -2), false, 0, b2Vec2(0, 0)},
    };
    ShapeTestsDetail::CheckRays(capsule, identity, rays, std::size(rays));

    b2AABB box;
    // As with the circle, false keeps the radius: the left end is at -1 + 1 - 0.5 = -0.5.
    capsule.ComputeAABB(&box, ShapeTestsDetail::Pose(1, 1, 0), 0, false);
    EXPECT_EQ(box.lowerBound, b2Vec2(-0.5f, 0.5f));
    EXPECT_EQ(box.upperBound, b2Vec2(2.5f, 1.5f));
}

TEST(b2CapsuleShape, MassMatchesIntegration)
{
    struct Row
    {
        b2Vec2 v1, v2;
        float radius;
    };
    const Row rows[] = {
        {{1, 2}, {3, 3}, 0.5f},
        {{-1, 0}, {1, 0}, 0.1f},
        {{0, 0}, {0, 0}, 0.75f}, // a disc
        {{0, -4}, {0, 4}, 1.0f},
    };
    const float density = 2.0f;
    for (const Row& row : rows)
    {
        b2CapsuleShape capsule;
        capsule.m_vertex1 = row.v1;
        capsule.m_vertex2 = row.v2;
        capsule.m_radius = row.radius;
        b2MassData mass;
        capsule.ComputeMass(&mass, density);

        double length = b2Distance(row.v1, row.v2);
        double r = row.radius;
        double area = 2.0 * length * r + 3.14159265358979 * r * r;
        b2Vec2 c = 0.5f * (row.v1 + row.v2);
        // Parallel axis theorem: the moment about the centre plus mass times the squared distance
        // to the origin. For the first row the centre is (2, 2.5), which adds 10.25 times the
        // mass.
        double expectedI = density * ShapeTestsDetail::IntegrateCapsuleMoment(length, r) +
                           density * area * (double(c.x) * c.x + double(c.y) * c.y);
        EXPECT_NEAR(mass.mass, density * area, 1e-5 * density * area);
        EXPECT_NEAR(mass.area, area, 1e-5 * area);
        EXPECT_EQ(mass.center, c);
        EXPECT_NEAR(mass.I, expectedI, 1e-4 * expectedI) << row.v1.x << " " << row.radius;
    }
}

TEST(b2Shape, ValidityCheck)
{
    physics2d_test::ErrorLogCounter errors;
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    // The broken shapes start as copies of a good one with a single thing spoiled, so a refusal
    // can only come from that change.
    b2CircleShape nanCircle = circle;
    nanCircle.m_p.Set(NAN, 0);
    b2CircleShape negative = circle;
    negative.m_radius = -1.0f;
    b2CircleShape infinite = circle;
    infinite.m_radius = INFINITY;
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(1, 0));
    b2EdgeShape ghost = edge;
    ghost.m_hasVertex0 = true;
    ghost.m_vertex0.Set(INFINITY, 0);
    b2EdgeShape unusedGhost = edge;
    unusedGhost.m_vertex0.Set(NAN, 0); // ignored without the flag
    b2PolygonShape box;
    ASSERT_TRUE(box.SetAsBox(1, 1));
    // SetAsSegment builds this on purpose and the shape is usable for queries on two vertices, yet
    // the validity check does not accept it as a polygon.
    b2PolygonShape segment;
    segment.SetAsSegment(b2Vec2(0, 0), b2Vec2(1, 0));
    b2PolygonShape skewed = box;
    skewed.m_normals[1].Set(2, 0);
    b2PolygonShape nanVertex = box;
    nanVertex.m_vertices[3].Set(0, NAN);
    // Left as constructed, so this also states that a default capsule is valid.
    b2CapsuleShape capsule;
    b2CapsuleShape nanCapsule;
    nanCapsule.m_vertex2.Set(NAN, NAN);

    struct Row
    {
        const char* name;
        const b2Shape* shape;
        bool valid;
    };
    const Row rows[] = {
        {"circle", &circle, true}, {"NaN centre", &nanCircle, false}, {"negative radius", &negative, false},
        {"infinite radius", &infinite, false}, {"edge", &edge, true}, {"infinite ghost", &ghost, false},
        {"unused ghost", &unusedGhost, true}, {"box", &box, true}, {"two-vertex polygon", &segment, false},
        {"non-unit normal", &skewed, false}, {"NaN vertex", &nanVertex, false}, {"capsule", &capsule, true},
        {"NaN capsule", &nanCapsule, false},
    };
    for (const Row& row : rows)
    {
        int before = errors.Errors();
        EXPECT_EQ(b2IsValidShape(*row.shape), row.valid) << row.name;
        // A refusal logs exactly one error and an accepted shape logs none.
        EXPECT_EQ(errors.Errors(), before + (row.valid ? 0 : 1)) << row.name;
    }
}
} // namespace physics2d
