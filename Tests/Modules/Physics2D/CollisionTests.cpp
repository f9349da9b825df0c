/*
 * Checks the manifold, distance and time-of-impact routines against the reference in box2d_oracle
 * and against results worked out by hand. Random shapes from fixed seeds go through both sides,
 * and ExpectSameManifold compares the manifolds and counts the outcomes, so a run made up of
 * misses cannot pass. Ties, ghost vertices, rounded shapes and the simplex cache use hand-placed
 * shapes whose distances can be computed. The order of the random draws is part of the test data:
 * one more draw inside a loop changes all later pairs. The last test measures global counters as
 * differences, since other tests may already have advanced them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2Distance.h"
#include "Modules/Physics2D/Engine/b2TimeOfImpact.h"
#include "Tests/Modules/Physics2D/Physics2DTestSupport.h"

namespace physics2d
{
namespace CollisionTestsDetail
{
// The minimum hit counts are fractions of this: with 3000 pairs, /30 asks for more than 100
// touching, /5 allows fewer than 600 skipped, and /4 asks for more than 750.
constexpr int kPairs = 3000;
constexpr float kTolerance = 1e-5f;
// The reference chooses a two-sided edge's side by the deeper separation, these routines by the
// polygon centroid's side; the two agree except when the polygon is pushed deep through the
// edge, so edge-polygon pairs deeper than this are left out of the comparison (and counted).
constexpr float kEdgePolygonDepthLimit = -0.1f;

box2d_oracle::Pose RandomPose(physics2d_test::Random& random)
{
    // A braced list is evaluated left to right, so x, y and angle take their draws in a fixed
    // order.
    return {random.Uniform(-5, 5), random.Uniform(-5, 5), random.Uniform(-3.1415927f, 3.1415927f)};
}

box2d_oracle::Pose NearPose(physics2d_test::Random& random, const box2d_oracle::Pose& p, float spread)
{
    // The offset is bounded on each axis, so the spread decides how often shapes about one unit in
    // size meet. The angle is drawn anew and does not follow p.
    return {p.x + random.Uniform(-spread, spread), p.y + random.Uniform(-spread, spread),
        random.Uniform(-3.1415927f, 3.1415927f)};
}

b2CircleShape RandomCircle(physics2d_test::Random& random)
{
    b2CircleShape circle;
    circle.m_radius = random.Uniform(0.2f, 1.0f);
    // The centre is off the local origin, so a routine that forgot to rotate it by the body's
    // angle would give a wrong contact.
    circle.m_p.Set(random.Uniform(-0.5f, 0.5f), random.Uniform(-0.5f, 0.5f));
    return circle;
}

b2EdgeShape RandomEdge(physics2d_test::Random& random)
{
    for (;;)
    {
        b2Vec2 a(random.Uniform(-1.5f, 1.5f), random.Uniform(-1.5f, 1.5f));
        b2Vec2 b(random.Uniform(-1.5f, 1.5f), random.Uniform(-1.5f, 1.5f));
        // Draws again when the end points are nearly the same: such an edge has no dependable
        // direction, and its normal would be mostly rounding error.
        if (b2Distance(a, b) < 0.2f)
            continue;
        b2EdgeShape edge;
        edge.Set(a, b);
        return edge;
    }
}

struct Counts
{
    const char* name;
    // Compared pairs with at least one contact point. Misses raise only the compared count, and
    // skipped pairs raise neither.
    int touching = 0;
    int compared = 0;
    int deepSkipped = 0;
};

// Compares our manifold (and its world form) with the reference's; ids and manifold type
// only when asked, and point order only with ids. With a depth limit, pairs where either side
// penetrates deeper are counted and left out.
void ExpectSameManifold(const b2Manifold& ours, float radiusA, float radiusB, const box2d_oracle::Pose& pa,
    const box2d_oracle::Pose& pb, const box2d_oracle::ManifoldResult& reference, bool compareIds, int pairIndex,
    Counts* counts, float depthLimit = -INFINITY)
{
    std::string pair = std::string(counts->name) + " " + std::to_string(pairIndex);
    // Minus infinity is the default and means no limit, so the extra world manifold is built just
    // for the edge-polygon pairs.
    if (depthLimit > -INFINITY)
    {
        b2WorldManifold deep;
        InitializeWorldManifold(&deep, ours, physics2d_test::ToTransform(pa), radiusA, physics2d_test::ToTransform(pb),
            radiusB);
        // Starts at 0, so only penetration can lower it and a pair without points is never
        // skipped. Separations of -0.03 and -0.12 give -0.12, which is below -0.1, and the pair is
        // left out.
        float deepest = 0.0f;
        for (int i = 0; i < ours.pointCount; ++i)
            deepest = std::min(deepest, deep.separations[i]);
        // Both results are looked at because the two may push out on opposite sides, where one is
        // shallow and the other deep.
        for (int i = 0; i < reference.pointCount; ++i)
            deepest = std::min(deepest, reference.separations[i]);
        if (deepest < depthLimit)
        {
            ++counts->deepSkipped;
            return;
        }
    }
    ++counts->compared;
    // ASSERT returns from this helper only; the calling loop has to ask HasFatalFailure to stop.
    ASSERT_EQ(ours.pointCount, reference.pointCount) << "pair " << pair;
    // Without points the normal and type carry no meaning, so they are not compared.
    if (ours.pointCount == 0)
        return;
    ++counts->touching;
    b2WorldManifold world;
    // The comparison is made in world space, where normals and separations can be matched even if
    // the two sides keep them relative to different shapes.
    InitializeWorldManifold(&world, ours, physics2d_test::ToTransform(pa), radiusA, physics2d_test::ToTransform(pb),
        radiusB);
    EXPECT_NEAR(world.normal.x, reference.worldNormal.x, kTolerance) << "pair " << pair;
    EXPECT_NEAR(world.normal.y, reference.worldNormal.y, kTolerance) << "pair " << pair;
    std::vector<float> ourSeparations(world.separations, world.separations + ours.pointCount);
    std::vector<float> theirSeparations(reference.separations, reference.separations + reference.pointCount);
    // With ids, point i must match point i. Without them the same two points may come in either
    // order, so both lists are sorted and matched by depth.
    if (compareIds)
    {
        EXPECT_EQ(static_cast<int>(ours.type), reference.type) << "pair " << pair;
        for (int i = 0; i < ours.pointCount; ++i)
            EXPECT_EQ(ours.points[i].id.key, reference.keys[i]) << "pair " << pair << " point " << i;
    }
    else
    {
        std::sort(ourSeparations.begin(), ourSeparations.end());
        std::sort(theirSeparations.begin(), theirSeparations.end());
    }
    for (int i = 0; i < ours.pointCount; ++i)
        EXPECT_NEAR(ourSeparations[i], theirSeparations[i], kTolerance) << "pair " << pair << " point " << i;
}

// Closest distance of segments p1-q1 and p2-q2, in double.
double SegmentDistance(b2Vec2 p1, b2Vec2 q1, b2Vec2 p2, b2Vec2 q2)
{
    auto pointSegment = [](double px, double py, double ax, double ay, double bx, double by) {
        double ex = bx - ax, ey = by - ay;
        double ee = ex * ex + ey * ey;
        // Projects the point on the segment as a fraction of its length; a zero-length segment
        // gives t = 0 and so the distance to its single point. For (2, 1) and the segment
        // (0,0)-(1,0), t = 2 is clamped to 1 and the distance is sqrt(2).
        double t = ee > 0 ? ((px - ax) * ex + (py - ay) * ey) / ee : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        double dx = px - (ax + t * ex), dy = py - (ay + t * ey);
        return std::sqrt(dx * dx + dy * dy);
    };
    auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
    // The signs of d1 and d2 tell on which side of the first segment's line the ends of the second
    // lie; d3 and d4 ask the same with the segments exchanged.
    double d1 = cross(q1.x - p1.x, q1.y - p1.y, p2.x - p1.x, p2.y - p1.y);
    double d2 = cross(q1.x - p1.x, q1.y - p1.y, q2.x - p1.x, q2.y - p1.y);
    double d3 = cross(q2.x - p2.x, q2.y - p2.y, p1.x - p2.x, p1.y - p2.y);
    double d4 = cross(q2.x - p2.x, q2.y - p2.y, q1.x - p2.x, q1.y - p2.y);
    // Opposite signs in both pairs mean a true crossing. When an end merely touches, a product is
    // 0 and the test fails, but the end-point distances below then give 0 as well.
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return 0.0;
    // Segments that do not cross have a closest pair that includes an end point, so four
    // point-to-segment distances cover the remaining cases.
    return std::min({pointSegment(p1.x, p1.y, p2.x, p2.y, q2.x, q2.y), pointSegment(q1.x, q1.y, p2.x, p2.y, q2.x, q2.y),
        pointSegment(p2.x, p2.y, p1.x, p1.y, q1.x, q1.y), pointSegment(q2.x, q2.y, p1.x, p1.y, q1.x, q1.y)});
}

b2CapsuleShape Capsule(b2Vec2 v1, b2Vec2 v2, float radius)
{
    b2CapsuleShape capsule;
    capsule.m_vertex1 = v1;
    capsule.m_vertex2 = v2;
    capsule.m_radius = radius;
    return capsule;
}

// Turns a capsule into a two-vertex polygon carrying the capsule's radius, the form
// CollideRoundedPolygons takes. The radius is assigned after SetAsSegment so that it is the value
// that stands.
b2PolygonShape AsSegment(const b2CapsuleShape& capsule)
{
    b2PolygonShape polygon;
    polygon.SetAsSegment(capsule.m_vertex1, capsule.m_vertex2);
    polygon.m_radius = capsule.m_radius;
    return polygon;
}

b2Transform Identity()
{
    b2Transform xf;
    xf.SetIdentity();
    return xf;
}
} // namespace CollisionTestsDetail

TEST(Collision, ManifoldsMatchReference)
{
    using namespace CollisionTestsDetail;
    physics2d_test::Random random(2024);
    Counts circles{"circles"}, polygonCircle{"polygon-circle"}, polygons{"polygons"}, edgeCircle{"edge-circle"},
        edgePolygon{"edge-polygon"};
    for (int i = 0; i < kPairs; ++i)
    {
        box2d_oracle::Pose pa = RandomPose(random);
        // Within 2 units on each axis, close enough for shapes of about one unit to touch often
        // while still leaving misses.
        box2d_oracle::Pose pb = NearPose(random, pa, 2.0f);
        b2Transform xfA = physics2d_test::ToTransform(pa), xfB = physics2d_test::ToTransform(pb);
        b2CircleShape circleA = RandomCircle(random), circleB = RandomCircle(random);
        b2PolygonShape polygonA = random.Polygon(1.0f), polygonB = random.Polygon(1.0f);
        b2EdgeShape edge = RandomEdge(random);
        // Reused by all five calls without being cleared, so each routine has to write pointCount
        // itself, on a miss too.
        b2Manifold m;

        CollideCircles(&m, &circleA, xfA, &circleB, xfB);
        ExpectSameManifold(m, circleA.m_radius, circleB.m_radius, pa, pb,
            box2d_oracle::Collide(physics2d_test::Describe(circleA), pa, physics2d_test::Describe(circleB), pb), true, i,
            &circles);
        CollidePolygonAndCircle(&m, &polygonA, xfA, &circleB, xfB);
        ExpectSameManifold(m, polygonA.m_radius, circleB.m_radius, pa, pb,
            box2d_oracle::Collide(physics2d_test::Describe(polygonA), pa, physics2d_test::Describe(circleB), pb), true,
            i, &polygonCircle);
        CollidePolygons(&m, &polygonA, xfA, &polygonB, xfB);
        ExpectSameManifold(m, polygonA.m_radius, polygonB.m_radius, pa, pb,
            box2d_oracle::Collide(physics2d_test::Describe(polygonA), pa, physics2d_test::Describe(polygonB), pb), true,
            i, &polygons);
        CollideEdgeAndCircle(&m, &edge, xfA, &circleB, xfB);
        ExpectSameManifold(m, edge.m_radius, circleB.m_radius, pa, pb,
            box2d_oracle::Collide(physics2d_test::Describe(edge), pa, physics2d_test::Describe(circleB), pb), true, i,
            &edgeCircle);
        // Passes false for ids and type, so only the point count, world normal and sorted
        // separations must agree, and only down to the depth limit.
        CollideEdgeAndPolygon(&m, &edge, xfA, &polygonB, xfB);
        ExpectSameManifold(m, edge.m_radius, polygonB.m_radius, pa, pb,
            box2d_oracle::Collide(physics2d_test::Describe(edge), pa, physics2d_test::Describe(polygonB), pb), false, i,
            &edgePolygon, kEdgePolygonDepthLimit);
        // Ends the test at the first pair whose point counts differ, instead of reporting
        // thousands of follow-on failures.
        if (HasFatalFailure())
            return;
    }
    // The tables exercise contacts, not only misses.
    for (const Counts* counts : {&circles, &polygonCircle, &polygons, &edgeCircle, &edgePolygon})
        EXPECT_GT(counts->touching, kPairs / 30) << counts->name;
    // Keeps the depth limit honest: if a fifth or more of the pairs were skipped, the comparison
    // would say little about this routine.
    EXPECT_LT(edgePolygon.deepSkipped, kPairs / 5);
}

TEST(Collision, CircleAndPolygonRules)
{
    using namespace CollisionTestsDetail;
    b2CircleShape a, b;
    a.m_radius = 1.0f;
    b.m_radius = 1.0f;
    b2Transform xfB;
    // The centres are 2 apart and the radii add up to 2, so the separation is exactly 0 and still
    // counts as a contact; 2.001 below is just past it.
    xfB.Set(b2Vec2(2.0f, 0.0f), 0.0f);
    b2Manifold m;
    // Surfaces that just touch make a contact.
    CollideCircles(&m, &a, Identity(), &b, xfB);
    EXPECT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.points[0].id.key, 0u);
    xfB.p.x = 2.001f;
    CollideCircles(&m, &a, Identity(), &b, xfB);
    EXPECT_EQ(m.pointCount, 0);

    // A centre inside the polygon gets the least-penetrated face; equal faces: the first.
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2CircleShape small;
    small.m_radius = 0.1f;
    b2Transform inside;
    // From (0.5, 0.1) the right face is at -0.5, the top at -0.9, the bottom at -1.1 and the left
    // at -1.5. The largest value wins, hence the normal (1, 0).
    inside.Set(b2Vec2(0.5f, 0.1f), 0.0f);
    CollidePolygonAndCircle(&m, &box, Identity(), &small, inside);
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.type, b2Manifold::e_faceA);
    EXPECT_EQ(m.localNormal, b2Vec2(1, 0));
    // At the centre all four faces are at -1, so only the order of the faces decides. A search
    // that replaced its best on equality would end on the last one.
    CollidePolygonAndCircle(&m, &box, Identity(), &small, Identity());
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.localNormal, box.m_normals[0]);
}

TEST(Collision, PolygonReferenceAndIncidentTies)
{
    using namespace CollisionTestsDetail;
    // A small box A and a large box B turned 45 degrees, its lower corner pressed into A's top.
    // B's two lower faces are equally anti-parallel to A's top face: the later face (from the
    // left corner down) is incident, so a clipped point lies on A's left side plane (moved out
    // by the radii).
    b2PolygonShape a, b;
    a.SetAsBox(0.1f, 0.1f);
    b.SetAsBox(1.0f, 1.0f);
    b2Transform xfB;
    xfB.q.s = 0.70710677f;
    xfB.q.c = 0.70710677f;
    // Vertex 0 is (-1, -1) and turns to (0, -1.414). Subtracting its height puts that corner at y
    // = -0.05, which is 0.15 below A's top at 0.1.
    xfB.p.Set(0.0f, -0.05f - b2Mul(xfB.q, b.m_vertices[0]).y);
    b2Manifold m;
    CollidePolygons(&m, &a, Identity(), &b, xfB);
    ASSERT_EQ(m.type, b2Manifold::e_faceA);
    ASSERT_EQ(m.pointCount, 2);
    b2WorldManifold world;
    InitializeWorldManifold(&world, m, Identity(), a.m_radius, xfB, b.m_radius);
    float minX = std::min(world.points[0].x, world.points[1].x);
    // A's left side is at -0.1, and the side plane used for clipping lies further out by both
    // radii. The tied face on the other side would not reach this plane.
    EXPECT_NEAR(minX, -0.1f - a.m_radius - b.m_radius, 1e-3f);
    // The tied lower faces of B are 0 and 3; index 3 shows that the later one was taken.
    EXPECT_EQ(m.points[1].id.cf.indexB, 3);
}

TEST(Collision, EdgeGhostVertices)
{
    using namespace CollisionTestsDetail;
    // A box sliding right has just crossed the seam between two collinear edges.
    b2PolygonShape box;
    box.SetAsBox(0.3525f, 0.5f, b2Vec2(0.6525f, 0.48f), 0.0f); // x 0.3 .. 1.005, y -0.02 .. 0.98
    b2EdgeShape seam;
    seam.Set(b2Vec2(1, 0), b2Vec2(2, 0));
    b2Manifold m;
    b2WorldManifold world;

    // Alone, the edge catches the box's leading face: a sideways normal.
    CollideEdgeAndPolygon(&m, &seam, Identity(), &box, Identity());
    ASSERT_GT(m.pointCount, 0);
    InitializeWorldManifold(&world, m, Identity(), seam.m_radius, Identity(), box.m_radius);
    EXPECT_NEAR(std::fabs(world.normal.x), 1.0f, 1e-5f);

    // With its neighbours as ghosts, the sideways axis lies outside the limits: the box is held
    // up.
    seam.m_hasVertex0 = true;
    // The ghosts at (0, 0) and (3, 0) continue the edge in a straight line, so straight up is the
    // only front normal the corners leave open.
    seam.m_vertex0.Set(0, 0);
    seam.m_hasVertex3 = true;
    seam.m_vertex3.Set(3, 0);
    CollideEdgeAndPolygon(&m, &seam, Identity(), &box, Identity());
    ASSERT_GT(m.pointCount, 0);
    EXPECT_EQ(m.type, b2Manifold::e_faceA);
    InitializeWorldManifold(&world, m, Identity(), seam.m_radius, Identity(), box.m_radius);
    EXPECT_NEAR(world.normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-5f);

    // Only one ghost, on the left and convex: the same.
    seam.m_hasVertex3 = false;
    CollideEdgeAndPolygon(&m, &seam, Identity(), &box, Identity());
    InitializeWorldManifold(&world, m, Identity(), seam.m_radius, Identity(), box.m_radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-5f);

    // A box below the ghosted edge meets its back side.
    b2PolygonShape below;
    // The box spans y -0.59 to 0.01 and x 1.2 to 1.8: its centre is below the edge though its top
    // pokes through, and it lies within the edge's length, which gives two points.
    below.SetAsBox(0.3f, 0.3f, b2Vec2(1.5f, -0.29f), 0.0f);
    seam.m_hasVertex3 = true;
    CollideEdgeAndPolygon(&m, &seam, Identity(), &below, Identity());
    ASSERT_EQ(m.pointCount, 2);
    InitializeWorldManifold(&world, m, Identity(), seam.m_radius, Identity(), below.m_radius);
    EXPECT_NEAR(world.normal.y, -1.0f, 1e-5f);

    // A circle in a vertex region that a ghost neighbour owns makes no contact on this edge.
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2Transform nearV1;
    // The centre is sqrt(0.3 * 0.3 + 0.3 * 0.3) = 0.424 from the vertex (1, 0), less than the
    // radius of 0.5. The circle does reach the vertex, so a missing contact can only come from the
    // ghost rule.
    nearV1.Set(b2Vec2(0.7f, 0.3f), 0.0f);
    b2Transform nearV2;
    nearV2.Set(b2Vec2(2.3f, 0.3f), 0.0f);
    CollideEdgeAndCircle(&m, &seam, Identity(), &circle, nearV1);
    EXPECT_EQ(m.pointCount, 0);
    CollideEdgeAndCircle(&m, &seam, Identity(), &circle, nearV2);
    EXPECT_EQ(m.pointCount, 0);
    // The same two positions without ghosts now give a contact each, which proves that the misses
    // above were not a matter of distance.
    seam.m_hasVertex0 = false;
    seam.m_hasVertex3 = false;
    CollideEdgeAndCircle(&m, &seam, Identity(), &circle, nearV1);
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.type, b2Manifold::e_circles);
    EXPECT_EQ(m.points[0].id.cf.typeA, b2ContactFeature::e_vertex);
    CollideEdgeAndCircle(&m, &seam, Identity(), &circle, nearV2);
    ASSERT_EQ(m.pointCount, 1);
    // Feature index 1 is the edge's second vertex, as this circle sits past the right end.
    EXPECT_EQ(m.points[0].id.cf.indexA, 1);
}

TEST(Collision, RoundedPolygonsAndCapsules)
{
    using namespace CollisionTestsDetail;
    b2Manifold m;
    b2WorldManifold world;
    struct Row
    {
        const char* name;
        b2CapsuleShape a, b;
        int points;
        // Expected manifold type, checked only in rows that have points.
        b2Manifold::Type type;
    };
    // Each pair of radii adds up to 0.2. The L-shaped cores are sqrt(0.15 * 0.15 + 0.1 * 0.1) =
    // 0.180 apart and touch; moved out to 1.25 they are 0.269 apart and do not. The parallel rows
    // use gaps of 0.15 and 0.25 in the same way.
    const Row rows[] = {
        // Crossing at right angles beyond A's end: the rounded ends meet at one point.
        {"L-shaped", Capsule({-1, 0}, {1, 0}, 0.1f), Capsule({1.15f, 0.1f}, {1.15f, 1.0f}, 0.1f), 1,
            b2Manifold::e_circles},
        // Parallel, overlapping along their length: two face points.
        {"parallel", Capsule({-1, 0}, {1, 0}, 0.1f), Capsule({-0.5f, 0.15f}, {1.5f, 0.15f}, 0.1f), 2,
            b2Manifold::e_faceA},
        {"parallel apart", Capsule({-1, 0}, {1, 0}, 0.1f), Capsule({-0.5f, 0.25f}, {1.5f, 0.25f}, 0.1f), 0,
            b2Manifold::e_faceA},
        {"ends apart", Capsule({-1, 0}, {1, 0}, 0.1f), Capsule({1.25f, 0.1f}, {1.25f, 1.0f}, 0.1f), 0,
            b2Manifold::e_circles},
        {"collinear, end to end", Capsule({-1, 0}, {1, 0}, 0.1f), Capsule({1.15f, 0}, {3, 0}, 0.1f), 1,
            b2Manifold::e_circles},
    };
    for (const Row& row : rows)
    {
        b2PolygonShape a = AsSegment(row.a), b = AsSegment(row.b);
        CollideRoundedPolygons(&m, &a, Identity(), &b, Identity());
        ASSERT_EQ(m.pointCount, row.points) << row.name;
        if (row.points == 0)
            continue;
        EXPECT_EQ(m.type, row.type) << row.name;
        InitializeWorldManifold(&world, m, Identity(), a.m_radius, Identity(), b.m_radius);
        // The deepest point is as deep as the core segments' distance less the radii.
        double expected = SegmentDistance(row.a.m_vertex1, row.a.m_vertex2, row.b.m_vertex1, row.b.m_vertex2) -
                          row.a.m_radius - row.b.m_radius;
        // A face contact has two points that may differ in depth, and only the deeper one equals
        // the distance between the cores.
        float deepest = world.separations[0];
        for (int i = 1; i < m.pointCount; ++i)
            deepest = std::min(deepest, world.separations[i]);
        EXPECT_NEAR(deepest, expected, 1e-5) << row.name;
        if (row.type == b2Manifold::e_circles)
        {
            // A contact between two rounded ends has a single point, so there is no feature to
            // tell apart and the key is 0.
            EXPECT_EQ(m.points[0].id.key, 0u) << row.name;
        }
    }

    // A capsule lying on a box: two face points; the same capsule turned and raised over the
    // box's corner: one rounded point.
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // The capsule's core lies 0.2 above the box's top at y = 1, and its radius of 0.25 makes it
    // overlap by 0.05 plus the box's own radius.
    b2PolygonShape lying = AsSegment(Capsule({-0.5f, 1.2f}, {0.5f, 1.2f}, 0.25f));
    CollideRoundedPolygons(&m, &box, Identity(), &lying, Identity());
    ASSERT_EQ(m.pointCount, 2);
    InitializeWorldManifold(&world, m, Identity(), box.m_radius, Identity(), lying.m_radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(world.separations[0], 0.2f - 0.25f - box.m_radius, 1e-5f);
    // The core starts at (1.1, 1.1) and runs away diagonally, so the nearest features are its end
    // and the box's corner (1, 1), sqrt(0.02) = 0.141 apart.
    b2PolygonShape corner = AsSegment(Capsule({1.1f, 1.1f}, {2.0f, 2.0f}, 0.25f));
    CollideRoundedPolygons(&m, &box, Identity(), &corner, Identity());
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.type, b2Manifold::e_circles);
    InitializeWorldManifold(&world, m, Identity(), box.m_radius, Identity(), corner.m_radius);
    EXPECT_NEAR(world.separations[0], std::sqrt(0.02f) - 0.25f - box.m_radius, 1e-5f);
}

TEST(Distance, MatchesReferenceAndCapsulesAnalytically)
{
    using namespace CollisionTestsDetail;
    physics2d_test::Random random(7);
    int separated = 0;
    for (int i = 0; i < kPairs; ++i)
    {
        box2d_oracle::Pose pa = RandomPose(random);
        // A wider spread than in the manifold test, so that many pairs are apart and have a real
        // distance to compare.
        box2d_oracle::Pose pb = NearPose(random, pa, 4.0f);
        b2PolygonShape polygon = random.Polygon(1.0f);
        b2CircleShape circle = RandomCircle(random);
        b2PolygonShape other = random.Polygon(1.0f);
        const b2Shape* shapesB[] = {&circle, &other};
        for (const b2Shape* shapeB : shapesB)
        {
            b2DistanceInput input;
            input.proxyA.Set(&polygon, 0);
            input.proxyB.Set(shapeB, 0);
            input.transformA = physics2d_test::ToTransform(pa);
            input.transformB = physics2d_test::ToTransform(pb);
            input.useRadii = true;
            b2SimplexCache cache;
            // A count of 0 marks the cache as empty and gives a cold start; it has to be set
            // before the call because Distance reads the cache as well as writing it.
            cache.count = 0;
            b2DistanceOutput output;
            Distance(&output, &cache, &input);
            // Describe needs the concrete shape type, so the pointer is compared with circle to
            // choose the right object.
            box2d_oracle::ShapeDesc descB = shapeB == &circle ? physics2d_test::Describe(circle)
                                                                : physics2d_test::Describe(other);
            box2d_oracle::DistanceResult reference =
                box2d_oracle::Distance(physics2d_test::Describe(polygon), pa, descB, pb, true);
            ASSERT_NEAR(output.distance, reference.distance, kTolerance) << i;
            EXPECT_NEAR(output.pointA.x, reference.pointA.x, kTolerance) << i;
            EXPECT_NEAR(output.pointA.y, reference.pointA.y, kTolerance) << i;
            EXPECT_NEAR(output.pointB.x, reference.pointB.x, kTolerance) << i;
            EXPECT_NEAR(output.pointB.y, reference.pointB.y, kTolerance) << i;
            EXPECT_LE(output.iterations, 20);
            separated += output.distance > 0.0f;
        }

        // Capsules: the core segments' distance less the radii.
        b2CapsuleShape capsuleA = Capsule({random.Uniform(-1, 1), random.Uniform(-1, 1)},
            {random.Uniform(-1, 1), random.Uniform(-1, 1)}, random.Uniform(0.05f, 0.4f));
        // These vertices already place the capsules in the world, so both transforms can be the
        // identity.
        b2CapsuleShape capsuleB = Capsule({random.Uniform(-2, 2), random.Uniform(-2, 2)},
            {random.Uniform(-2, 2), random.Uniform(-2, 2)}, random.Uniform(0.05f, 0.4f));
        b2DistanceInput input;
        input.proxyA.Set(&capsuleA, 0);
        input.proxyB.Set(&capsuleB, 0);
        input.transformA = Identity();
        input.transformB = Identity();
        input.useRadii = true;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput output;
        Distance(&output, &cache, &input);
        // Overlapping shapes report 0, not a negative distance: cores 0.3 apart with radii of 0.2
        // each would give -0.1 and are clamped.
        double expected = std::max(0.0, SegmentDistance(capsuleA.m_vertex1, capsuleA.m_vertex2, capsuleB.m_vertex1,
                                            capsuleB.m_vertex2) - capsuleA.m_radius - capsuleB.m_radius);
        EXPECT_NEAR(output.distance, expected, 1e-4) << i;
        EXPECT_EQ(TestOverlap(&capsuleA, 0, &capsuleB, 0, Identity(), Identity()), expected < 1e-6) << i;
    }
    // Counts two comparisons per pair, so more than 750 of the 6000 distances must be above zero.
    EXPECT_GT(separated, kPairs / 4);
}

TEST(Distance, WarmCacheAndItsMetricRule)
{
    using namespace CollisionTestsDetail;
    b2PolygonShape a, b;
    a.SetAsBox(1.0f, 0.5f);
    b.SetAsBox(0.5f, 0.5f);
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = Identity();
    // Turned by 0.3, b points its lowest corner at a's top face, about 0.875 away. The closest
    // features are one vertex and one face, which is why the cached simplex is expected to hold
    // two points.
    input.transformB.Set(b2Vec2(0.3f, 2.0f), 0.3f);
    input.useRadii = false;

    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput cold;
    Distance(&cold, &cache, &input);
    // The cold run needs at least two iterations, or a warm start could not be shown to take
    // fewer.
    ASSERT_GE(cold.iterations, 2);
    ASSERT_EQ(cache.count, 2);
    // Distance writes the cache back, so a copy is passed and the original stays intact for the
    // stale cases below.
    b2SimplexCache warmCache = cache;

    b2DistanceOutput warm;
    Distance(&warm, &warmCache, &input);
    EXPECT_LT(warm.iterations, cold.iterations);
    EXPECT_NEAR(warm.distance, cold.distance, 1e-6f);

    // A cached metric more than twice, or less than half, the current one drops the cache.
    for (float factor : {2.5f, 0.4f})
    {
        b2SimplexCache stale = cache;
        // 2.5 and 0.4 lie just outside the accepted range of half to twice the current metric.
        stale.metric = cache.metric * factor;
        b2DistanceOutput fresh;
        Distance(&fresh, &stale, &input);
        // Once the cache is dropped the search begins from the cold starting point, so it must
        // take exactly as many iterations as the first run.
        EXPECT_EQ(fresh.iterations, cold.iterations) << factor;
        EXPECT_NEAR(fresh.distance, cold.distance, 1e-6f);
    }
}

TEST(TimeOfImpact, MatchesReferenceAndOverlapAtStart)
{
    using namespace CollisionTestsDetail;
    physics2d_test::Random random(99);
    int touching = 0;
    for (int i = 0; i < kPairs; ++i)
    {
        b2PolygonShape a = random.Polygon(0.5f);
        b2PolygonShape b = random.Polygon(0.5f);
        b2Sweep sweepA, sweepB;
        sweepA.localCenter.SetZero();
        sweepA.c0.Set(random.Uniform(-6, -2), random.Uniform(-2, 2));
        // A travels from x in -6..-2 to x in -1..3 while B stays near the origin, so many of the
        // sweeps run into it.
        sweepA.c.Set(random.Uniform(-1, 3), random.Uniform(-2, 2));
        sweepA.a0 = random.Uniform(-3, 3);
        sweepA.a = sweepA.a0 + random.Uniform(-2, 2);
        sweepA.alpha0 = 0.0f;
        // The centre of mass is off the origin, so turning the sweep also shifts the shape, and a
        // mix-up of the two points would show.
        sweepB.localCenter.Set(random.Uniform(-0.1f, 0.1f), 0.0f);
        sweepB.c0.Set(random.Uniform(-0.5f, 0.5f), random.Uniform(-0.5f, 0.5f));
        sweepB.c = sweepB.c0;
        sweepB.c.x += random.Uniform(-0.5f, 0.5f);
        sweepB.a0 = random.Uniform(-3, 3);
        sweepB.a = sweepB.a0 + random.Uniform(-0.5f, 0.5f);
        sweepB.alpha0 = 0.0f;

        b2TOIInput input;
        input.proxyA.Set(&a, 0);
        input.proxyB.Set(&b, 0);
        input.sweepA = sweepA;
        input.sweepB = sweepB;
        input.tMax = 1.0f;
        b2TOIOutput output;
        TimeOfImpact(&output, &input);

        auto describeSweep = [](const b2Sweep& s) {
            return box2d_oracle::SweepDesc{physics2d_test::ToOracle(s.localCenter), physics2d_test::ToOracle(s.c0),
                physics2d_test::ToOracle(s.c), s.a0, s.a, s.alpha0};
        };
        box2d_oracle::ToiResult reference = box2d_oracle::TimeOfImpact(physics2d_test::Describe(a),
            describeSweep(sweepA), physics2d_test::Describe(b), describeSweep(sweepB), 1.0f);
        // The states are compared as integers, so the enum here has to keep the same numbering as
        // the reference.
        ASSERT_EQ(static_cast<int>(output.state), reference.state) << i;
        EXPECT_NEAR(output.t, reference.t, 1e-4f) << i;
        touching += output.state == b2TOIOutput::e_touching;
    }
    EXPECT_GT(touching, kPairs / 4);

    // Shapes that overlap at the start: overlapped, t = 0.
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2TOIInput input;
    input.proxyA.Set(&box, 0);
    input.proxyB.Set(&box, 0);
    // Members in order are localCenter, c0, c, a0, a and alpha0. A starts at x = 0 and B at 0.5,
    // each with a half width of 1, so they overlap by 1.5 before A moves off.
    input.sweepA = b2Sweep{b2Vec2(0, 0), b2Vec2(0, 0), b2Vec2(5, 0), 0.0f, 0.0f, 0.0f};
    input.sweepB = b2Sweep{b2Vec2(0, 0), b2Vec2(0.5f, 0), b2Vec2(0.5f, 0), 0.0f, 0.0f, 0.0f};
    input.tMax = 1.0f;
    b2TOIOutput output;
    TimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, b2TOIOutput::e_overlapped);
    EXPECT_EQ(output.t, 0.0f);
}

TEST(Collision, DiagnosticCountersUnderThreads)
{
    using namespace CollisionTestsDetail;
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    // The counters are global and other tests may have raised them, so the checks use differences
    // from these values.
    int32 distanceCalls = b2_gjkCalls.load();
    int32 toiCalls = b2_toiCalls.load();
    constexpr int kThreads = 4;
    constexpr int kCallsPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The threads share box by reference and pass it only as proxy input; they are joined
        // before it goes out of scope.
        threads.emplace_back([&box] {
            for (int i = 0; i < kCallsPerThread; ++i)
            {
                b2TOIInput input;
                input.proxyA.Set(&box, 0);
                input.proxyB.Set(&box, 0);
                // A sweeps from x = -4 to 4 while turning, past B at rest on the origin. They
                // start clearly apart, so each call has to do real distance work.
                input.sweepA = b2Sweep{b2Vec2(0, 0), b2Vec2(-4, 0), b2Vec2(4, 0), 0.0f, 1.0f, 0.0f};
                input.sweepB = b2Sweep{b2Vec2(0, 0), b2Vec2(0, 0), b2Vec2(0, 0), 0.0f, 0.0f, 0.0f};
                input.tMax = 1.0f;
                b2TOIOutput output;
                TimeOfImpact(&output, &input);
            }
        });
    }
    // Joining comes before the counters are read, so the totals are final; destroying a thread
    // that is still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    // Exactly 4 * 500 = 2000 calls: an increment lost between threads would make the sum fall
    // short.
    EXPECT_EQ(b2_toiCalls.load() - toiCalls, kThreads * kCallsPerThread);
    // At least one distance query per call is certain, but the number depends on how many steps
    // each sweep takes, hence no exact value.
    EXPECT_GE(b2_gjkCalls.load() - distanceCalls, kThreads * kCallsPerThread);
    EXPECT_GE(b2_toiMaxIters.load(), 1);
    EXPECT_GE(b2_gjkMaxIters.load(), 1);
    // The elapsed time depends on the machine and clock, so only its sign can be checked.
    EXPECT_GE(b2_toiTime.load(), 0.0f);
}
} // namespace physics2d
