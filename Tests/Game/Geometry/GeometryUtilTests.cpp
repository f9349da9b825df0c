// The geometry helpers: the edge cases of the collinearity, segment, ray-plane and rectangle
// tests; closest points, circumcircles, signed angles, line and segment intersections and frame
// moves against plain double references on seeded inputs; the scratch transforms; rectangle and
// bounds clamping; and the screen distances with a real camera and a scripted mouse.
#include <cmath>
#include <random>

#include "Game/Geometry/GeometryUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Tests/Game/Pieces/PieceTestSupport.h"

namespace
{
using Brelloq::GeometryUtil;
using OndrelEngine::Quaternion;
using OndrelEngine::Vector3;
using namespace PieceTestSupport;

// Checks the float geometry helpers in two ways: hand-picked edge cases with known answers, and
// thousands of random inputs compared with the same quantity worked out in double. D3, Q and their
// free functions are that second implementation, kept apart from the engine's vector types so that
// an error there cannot hide itself. The fixture draws the inputs from one seeded generator and
// rejects badly conditioned ones, and Close decides whether a float result is near enough. The
// remaining tests cover the shared scratch transforms, clamping, and screen distances through a
// camera and a faked mouse.
struct D3
{
    double x, y, z;
};
D3 ToD(Vector3 v) { return {v.x, v.y, v.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(D3 a) { return std::sqrt(Dot(a, a)); }

struct Q
{
    double x, y, z, w;
};
Q ToQ(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
// The Hamilton product, in x, y, z, w order: the result turns by b first and then by a. Swapping
// the operands gives a different rotation.
Q Mul(Q a, Q b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Computes q v q^-1 with the vector as a quaternion whose w is 0. The conjugate stands in for the
// inverse, which holds only for unit quaternions.
D3 Rotate(Q q, D3 v)
{
    const Q r = Mul(Mul(q, Q{v.x, v.y, v.z, 0.0}), Q{-q.x, -q.y, -q.z, q.w});
    return {r.x, r.y, r.z};
}

// |got - expected| within 1e-4 of the reference's size (or of 1 for small references).
::testing::AssertionResult Close(Vector3 got, D3 expected, double scale = 0.0)
{
    // The allowance grows with the numbers involved. A scale of 10 permits an error of 1e-3 even
    // where the result lies near the origin, since subtracting coordinates of that size loses
    // digits that the result's own length does not show.
    const double size = std::max({1.0, Length(expected), scale});
    const double error = Length(ToD(got) - expected);
    // Written so that NaN fails: a NaN error compares false here and falls through to the failure
    // message.
    if (error <= 1e-4 * size)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ") expected (" << expected.x << ", " << expected.y
                                         << ", " << expected.z << ") error " << error;
}

class GeometryTest : public PieceTest
{
protected:
    // Google Test builds a new fixture for each test, so each test starts the sequence afresh.
    // Within a test all draws share it: adding or removing one changes the inputs that follow.
    std::mt19937 random{20261220u};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    Vector3 Point(float range = 10.0f) { return Vector3(Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)); }
    // Draws from a cube and keeps only points in the unit ball, so that directions are spread
    // evenly; normalising the cube's corners as well would favour the diagonals. For example,
    // (0.9, 0.9, 0.9) has length 1.56 and is drawn again. Very short vectors go too, as dividing
    // by a tiny length magnifies rounding.
    Vector3 UnitVector()
    {
        for (;;)
        {
            const Vector3 v = Point(1.0f);
            const float length = Vector3::Magnitude(v);
            if (length > 0.2f && length <= 1.0f)
                return v / length;
        }
    }
    // Two unit directions at least 20 degrees from parallel.
    std::pair<Vector3, Vector3> Apart()
    {
        for (;;)
        {
            const Vector3 a = UnitVector(), b = UnitVector();
            // For unit vectors the length of the cross product is the sine of the angle, and 0.35
            // is the sine of about 20.5 degrees. Nearly opposite directions are rejected by the
            // same test.
            if (Vector3::Magnitude(Vector3::Cross(a, b)) > 0.35f)
                return {a, b};
        }
    }
};

TEST_F(GeometryTest, EdgeCasesOfTheTests)
{
    // An empty array is true but logs an error. That one error is counted again at the end of the
    // test, to show that no later case adds another.
    EXPECT_TRUE(GeometryUtil::AllCollinear(mr::Array<OndrelEngine::Ray>::New(0)));
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    mr::Array<OndrelEngine::Ray> rays = mr::Array<OndrelEngine::Ray>::New(3);
    rays[0] = OndrelEngine::Ray(Vector3(0, 0, 0), Vector3(1, 0, 0));
    // Parallel but pointing the other way, and 0.005 off the line: the direction's sign does not
    // matter and small offsets are tolerated. Half a unit off, further down, is not.
    rays[1] = OndrelEngine::Ray(Vector3(5, 0.005f, 0), Vector3(-1, 0, 0));
    rays[2] = OndrelEngine::Ray(Vector3(-3, 0, 0), Vector3(1, 0.001f, 0));
    EXPECT_TRUE(GeometryUtil::AllCollinear(rays));
    rays[2] = OndrelEngine::Ray(Vector3(-3, 0.5f, 0), Vector3(1, 0, 0));
    EXPECT_FALSE(GeometryUtil::AllCollinear(rays));

    // Beside the middle of a long segment, but farther from a than b is.
    EXPECT_EQ(GeometryUtil::ClassifyOnSegment(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(5, 9, 0)), 2);
    // From a to the point is about 5.1, shorter than the segment's 10, and the point lies forward
    // of a, hence 0.
    EXPECT_EQ(GeometryUtil::ClassifyOnSegment(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(5, 1, 0)), 0);
    // The offset (-1, 1, 0) points backwards along the segment, with a dot product of -10, hence
    // 1.
    EXPECT_EQ(GeometryUtil::ClassifyOnSegment(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(-1, 1, 0)), 1);

    // Starts away from zero, so the zeros checked after the failed call must have been written by
    // it.
    Vector3 point(7, 7, 7);
    EXPECT_FALSE(GeometryUtil::IntersectRayPlane(point, Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0)));
    EXPECT_EQ(point, Vector3());
    // A plane behind the origin counts.
    EXPECT_TRUE(GeometryUtil::IntersectRayPlane(point, Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(0, 1, 0)));
    EXPECT_TRUE(Close(point, {0, 0, 0}));

    // The 2 x 2 square: the border and a point half an edge above pass; too high or too far out fail.
    const Vector3 a(0, 0, 0), c(2, 2, 0), b(2, 0, 0), d(0, 2, 0);
    // PointInQuad takes the corners as two diagonal pairs, a and c, then b and d.
    // SegmentTouchesQuad further down takes them in order round the border. Mixing the two up
    // would describe a different shape.
    EXPECT_TRUE(GeometryUtil::PointInQuad(Vector3(1, 1, 0.5f), a, c, b, d));
    // Walks all four edges; 0 and 2 are the corners, where two edges meet and rounding could
    // easily turn a border point away.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f})
    {
        SCOPED_TRACE(t);
        EXPECT_TRUE(GeometryUtil::PointInQuad(Vector3(t, 0, 0), a, c, b, d));
        EXPECT_TRUE(GeometryUtil::PointInQuad(Vector3(t, 2, 0), a, c, b, d));
        EXPECT_TRUE(GeometryUtil::PointInQuad(Vector3(0, t, 0), a, c, b, d));
        EXPECT_TRUE(GeometryUtil::PointInQuad(Vector3(2, t, 0), a, c, b, d));
    }
    EXPECT_FALSE(GeometryUtil::PointInQuad(Vector3(1, 1, 1.5f), a, c, b, d));
    // In x and y this point is inside the square; its height is what has to rule it out.
    EXPECT_FALSE(GeometryUtil::PointInQuad(Vector3(1.8f, 1.8f, 0.8f), a, c, b, d));
    // A degenerate quad holds only its one point; NaN fails.
    EXPECT_TRUE(GeometryUtil::PointInQuad(a, a, a, a, a));
    EXPECT_FALSE(GeometryUtil::PointInQuad(Vector3(0.1f, 0, 0), a, a, a, a));
    EXPECT_FALSE(GeometryUtil::PointInQuad(Vector3(NAN, 0, 0), a, c, b, d));
    EXPECT_TRUE(GeometryUtil::SegmentTouchesQuad(Vector3(-1, 1, 0), Vector3(3, 1, 0), a, b, c, d));
    // The same stretch in x, but at y = 3, above the square's top edge at y = 2.
    EXPECT_FALSE(GeometryUtil::SegmentTouchesQuad(Vector3(-1, 3, 0), Vector3(3, 3, 0), a, b, c, d));

    // Unit vectors that rounding puts a hair apart past 1: a defined angle, not NaN.
    EXPECT_FLOAT_EQ(GeometryUtil::AngleFromPlane(Vector3(1.0000001f, 0, 0), Vector3(1, 0, 0)), 1.5707963f);
    // The result is in radians, here pi. SignedAngleAtan, tested below, gives degrees.
    EXPECT_FLOAT_EQ(GeometryUtil::AngleBetween(Vector3(-1.0000001f, 0, 0), Vector3(1, 0, 0)), 3.14159265f);
    // Zero and parallel inputs give false and zeros.
    Vector3 p1(1, 1, 1), p2(1, 1, 1), normal;
    // The directions (1, 0, 0) and (2, 0, 0) are parallel, so no single closest pair exists. The
    // outputs are reset, not left at (1, 1, 1).
    EXPECT_FALSE(GeometryUtil::ClosestPointsOnLines(p1, p2, Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(2, 0, 0)));
    EXPECT_EQ(p1, Vector3());
    EXPECT_FALSE(GeometryUtil::IntersectLines(p1, normal, Vector3(), Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    // Three points on one line have no circle through them.
    EXPECT_FALSE(GeometryUtil::Circumcircle(normal, p1, Vector3(), Vector3(1, 0, 0), Vector3(2, 0, 0)));
    EXPECT_EQ(GeometryUtil::Centroid(mr::Array<Vector3>::New(0)), Vector3());
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}

// Each block builds inputs whose answer is known by construction or easily solved in double, then
// compares. The blocks share one generator, so a new block is best put last in the loop if the
// earlier inputs are to stay as they are.
TEST_F(GeometryTest, SeededInputsAgreeWithDoubleReferences)
{
    for (int i = 0; i < 10000; ++i)
    {
        SCOPED_TRACE(i);
        // Closest points: the 2 x 2 normal equations in double.
        {
            const auto [d1, d2] = Apart();
            const Vector3 p1 = Point(), p2 = Point();
            // Directions of varied length, since the helper must not rely on unit vectors. The
            // lengths change t and u but not the closest points.
            const Vector3 s1 = d1 * Uniform(0.5f, 3.0f), s2 = d2 * Uniform(0.5f, 3.0f);
            Vector3 c1, c2;
            ASSERT_TRUE(GeometryUtil::ClosestPointsOnLines(c1, c2, p1, s1, p2, s2));
            const D3 a1 = ToD(s1), a2 = ToD(s2), r = ToD(p2) - ToD(p1);
            // [a1.a1  -a1.a2; a1.a2  -a2.a2] [t; u] = [a1.r; a2.r]
            const double m00 = Dot(a1, a1), m01 = -Dot(a1, a2), m10 = Dot(a1, a2), m11 = -Dot(a2, a2);
            // Equals minus the squared length of a1 x a2. Apart and the minimum length of 0.5 keep
            // that length above 0.35 x 0.25, so the divisions below never meet a zero.
            const double det = m00 * m11 - m01 * m10;
            const double t = (Dot(a1, r) * m11 - m01 * Dot(a2, r)) / det;
            const double u = (m00 * Dot(a2, r) - Dot(a1, r) * m10) / det;
            ASSERT_TRUE(Close(c1, ToD(p1) + a1 * t, 10.0));
            ASSERT_TRUE(Close(c2, ToD(p2) + a2 * u, 10.0));
        }
        // Circumcircle: the centre is equidistant from the three points and in their plane.
        {
            const Vector3 p0 = Point();
            const auto [e1, e2] = Apart();
            // The two sides are at least 1 long and well apart in direction, which rules out thin
            // triangles whose centre would run off to a great distance.
            const Vector3 q1 = p0 + e1 * Uniform(1.0f, 5.0f), q2 = p0 + e2 * Uniform(1.0f, 5.0f);
            Vector3 normal, centre;
            ASSERT_TRUE(GeometryUtil::Circumcircle(normal, centre, p0, q1, q2));
            const double r0 = Length(ToD(centre) - ToD(p0)), r1 = Length(ToD(centre) - ToD(q1)), r2 = Length(ToD(centre) - ToD(q2));
            // The allowance is a thousandth of the radius, or of 1 for small circles: a radius of
            // 5 allows 0.005.
            ASSERT_NEAR(r1, r0, 1e-4 * std::max(1.0, r0) * 10);
            ASSERT_NEAR(r2, r0, 1e-4 * std::max(1.0, r0) * 10);
            ASSERT_NEAR(Dot(ToD(centre) - ToD(p0), ToD(normal)), 0.0, 1e-3);
        }
        // Signed angle against atan2 in double.
        {
            const Vector3 from = UnitVector(), to = UnitVector(), axis = UnitVector();
            // The axis is random and generally not perpendicular to from and to, so this is not
            // the plain angle between them. What is checked is that the helper follows this same
            // formula, in degrees.
            const double expected = std::atan2(Dot(Cross(ToD(from), ToD(to)), ToD(axis)), Dot(ToD(from), ToD(to))) * 180.0 / 3.14159265358979323846;
            ASSERT_NEAR(GeometryUtil::SignedAngleAtan(from, to, axis), expected, 1e-4 * 180.0);
        }
        // Two lines through one point meet there; a segment across a line in its plane meets it.
        {
            const Vector3 x = Point();
            const auto [d1, d2] = Apart();
            // Both starting points are slid away from x along their own lines, so x is the meeting
            // point by construction.
            const Vector3 l1 = x + d1 * Uniform(-5.0f, 5.0f), l2 = x + d2 * Uniform(-5.0f, 5.0f);
            Vector3 met, normal;
            ASSERT_TRUE(GeometryUtil::IntersectLines(met, normal, l1, d1, l2, d2));
            ASSERT_TRUE(Close(met, ToD(x), 10.0));
            // The normal comes back as the raw cross product, first direction times second and not
            // normalised. Swapping the lines would flip it.
            ASSERT_TRUE(Close(normal, Cross(ToD(d1), ToD(d2))));
            const float s = Uniform(0.05f, 0.95f);
            // The segment is given as a start and a vector of length 4, not as two ends. Starting
            // 4s before x puts the crossing at fraction s: for s = 0.25 it starts 1 unit before x
            // and ends 3 beyond. Keeping s off 0 and 1 prevents rounding from pushing the crossing
            // past an end.
            const Vector3 start = x - d1 * (s * 4.0f);
            Vector3 crossing;
            // The other input is an endless line: l2 can be up to 5 units from x while its
            // direction is only 0.5 long, and the crossing must still be found.
            ASSERT_TRUE(GeometryUtil::IntersectSegmentLine(crossing, start, d1 * 4.0f, l2, d2 * 0.5f));
            ASSERT_TRUE(Close(crossing, ToD(x), 10.0));
            // Lifted off the line's plane: no meeting.
            ASSERT_FALSE(GeometryUtil::IntersectSegmentLine(crossing, start + Vector3::Normalize(Vector3::Cross(d1, d2)) * 0.5f, d1 * 4.0f, l2, d2));
        }
    }
    // Nearly parallel lines fall under the threshold.
    Vector3 met, normal;
    // The cross product of the directions is only 0.005 long, so this counts as parallel although
    // the lines would meet at x = -200. With 0.2 in its place they meet where 1 + 0.2t = 0, at t =
    // -5.
    EXPECT_FALSE(GeometryUtil::IntersectLines(met, normal, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0.005f, 0)));
    EXPECT_TRUE(GeometryUtil::IntersectLines(met, normal, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0.2f, 0)));
    EXPECT_TRUE(Close(met, {-5, 0, 0}));
}

TEST_F(GeometryTest, FramesMoveAPoseRigidlyAndTheScratchTransformsStayOnePair)
{
    GeometryUtil::Prepare();
    // Repeating the call must be harmless, as the pair is shared through the class's statics.
    GeometryUtil::Prepare();
    GeometryUtil::Statics& helpers = GeometryUtil::StaticsStorage();
    ASSERT_TRUE(Brelloq::IsLive(helpers.frameHelper) && Brelloq::IsLive(helpers.pivotHelper));
    EXPECT_EQ(static_cast<int>(GameTestSupport::NativeOf(helpers.frameHelper->get_gameObject())->GetHideFlags()), 61);
    EXPECT_EQ(static_cast<int>(GameTestSupport::NativeOf(helpers.pivotHelper->get_gameObject())->GetHideFlags()), 61);
    // The resting state: the frame helper hangs under the pivot helper. Methods that borrow it
    // must put it back, which is checked again below.
    EXPECT_EQ(helpers.frameHelper->get_parent(), helpers.pivotHelper);
    // Kept to compare after the scene is unloaded; a pair made anew would be live too, so being
    // live is not enough.
    const TransformRef frame = helpers.frameHelper;

    auto rotation = [&] { return Quaternion::Euler(Vector3(Uniform(-180, 180), Uniform(-180, 180), Uniform(-180, 180))); };
    for (int i = 0; i < 2000; ++i)
    {
        SCOPED_TRACE(i);
        const Quaternion rt = rotation(), rs = rotation(), rp = rotation();
        const Vector3 pt = Point(), ps = Point(), pp = Point();
        Quaternion movedRotation;
        Vector3 movedPosition;
        // The arguments are the two outputs, then the target frame, the source frame and the pose,
        // each as rotation and position. Without rotation, a pose at x = 3 seen from a source at 1
        // sits 2 along, and lands at 7 for a target at 5.
        GeometryUtil::MovePoseBetweenFrames(movedRotation, movedPosition, rt, pt, rs, ps, rp, pp);
        // target x source^-1 x pose, as rigid transforms in double.
        const Q dt = ToQ(rt), ds = ToQ(rs), dp = ToQ(rp);
        // The conjugate, which is the inverse for the unit quaternions that Euler gives.
        const Q sourceInverse{-ds.x, -ds.y, -ds.z, ds.w};
        const D3 expectedPosition = Rotate(dt, Rotate(sourceInverse, ToD(pp) - ToD(ps))) + ToD(pt);
        const Q expectedRotation = Mul(dt, Mul(sourceInverse, dp));
        ASSERT_TRUE(Close(movedPosition, expectedPosition, 30.0));
        const double dot = movedRotation.x * expectedRotation.x + movedRotation.y * expectedRotation.y + movedRotation.z * expectedRotation.z +
                           movedRotation.w * expectedRotation.w;
        // The sign is dropped because q and -q are the same rotation. A dot product of 0.9999
        // corresponds to about 1.6 degrees between the two.
        ASSERT_GT(std::fabs(dot), 1.0 - 1e-4);
    }

    // The rotation conversions under another parent give the helper back to its former parent.
    const TransformRef parent = Object("Parent");
    parent->set_rotation(Quaternion::Euler(Vector3(0, 90, 0)));
    const Quaternion world = Quaternion::Euler(Vector3(0, 90, 30));
    const Quaternion local = GeometryUtil::WorldToLocalRotation(parent, world);
    EXPECT_EQ(helpers.frameHelper->get_parent(), helpers.pivotHelper);
    // Euler angles turn about z first and y last, so the world rotation is the parent's 90 degrees
    // about y applied after 30 about z. Taking the parent's part away leaves just the 30.
    EXPECT_TRUE(local == Quaternion::Euler(Vector3(0, 0, 30)));
    EXPECT_TRUE(GeometryUtil::LocalToWorldRotation(parent, local) == world);
    EXPECT_EQ(helpers.frameHelper->get_parent(), helpers.pivotHelper);

    // Kept across a scene load: the same pair afterwards.
    harness.UnloadScene();
    GeometryUtil::Prepare();
    EXPECT_TRUE(Brelloq::IsLive(frame));
    EXPECT_EQ(helpers.frameHelper, frame);
}

TEST_F(GeometryTest, RectanglesAndBoundsAreKeptInside)
{
    using OndrelEngine::Rect;
    const Rect outer(0, 0, 10, 10);
    const struct
    {
        const char* name;
        Rect inner;
        float x, y;
    } rows[] = {
        {"inside", Rect(2, 3, 4, 4), 2, 3},
        {"over the left", Rect(-2, 3, 4, 4), 0, 3},
        {"over the right", Rect(8, 3, 4, 4), 6, 3},
        {"over the bottom", Rect(2, -1, 4, 4), 2, 0},
        {"over the top", Rect(2, 9, 4, 4), 2, 6},
        {"larger than the outer", Rect(-3, -3, 20, 20), -7, -7}, // both pushes apply: +3 - 7
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each side's overlap is measured on the rectangle as given and the shifts are added up.
        // "Over the right" spans 8 to 12, 2 too far, so x becomes 6. The oversized one is 3 out on
        // the left and 7 out on the right: -3 + 3 - 7 = -7.
        const Rect kept = GeometryUtil::KeepRectInside(outer, row.inner);
        EXPECT_FLOAT_EQ(kept.get_x(), row.x);
        EXPECT_FLOAT_EQ(kept.get_y(), row.y);
        EXPECT_FLOAT_EQ(kept.get_width(), row.inner.get_width());
        // The companion method returns the shift as a vector, which must stay in the plane.
        EXPECT_EQ(GeometryUtil::KeepRectInsideOffset(outer, row.inner).z, 0.0f);
    }
    const OndrelEngine::Bounds outerBounds(Vector3(5, 5, 0), Vector3(10, 10, 2));
    // Bounds are given by centre and size: this box spans 9 to 13 in x against an outer edge at
    // 10, so its centre moves from 11 to 8. In z it lies wholly outside, yet 7 is kept, because
    // only x and y are clamped.
    const OndrelEngine::Bounds kept = GeometryUtil::KeepBoundsInside(outerBounds, OndrelEngine::Bounds(Vector3(11, 5, 7), Vector3(4, 4, 3)));
    EXPECT_TRUE(Close(kept.get_center(), {8, 5, 7}));
    EXPECT_TRUE(Close(kept.get_size(), {4, 4, 3}));
}

TEST_F(GeometryTest, ScreenDistancesUseTheMainCameraAndTheMouse)
{
    // Static, because the fake below is a lambda turned into a plain function pointer, which
    // cannot capture a local variable.
    static Vector3 mouse;
    Fake mousePosition{"OndrelEngine.Input::INTERNAL_get_mousePosition(OndrelEngine.Vector3&)", +[](Vector3* out) { *out = mouse; }};
    // There is no main camera yet: the distance is infinite, so nothing can count as near the
    // mouse, and an error is logged.
    EXPECT_TRUE(std::isinf(GeometryUtil::MouseDistanceToSegment(Vector3(), Vector3(1, 0, 0))));
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);

    mr::Ref<OndrelEngine::Camera> camera = MainCamera(Vector3(0, 0, -10));
    const Vector3 a(-2, 1, 0), b(2, 1, 0);
    const Vector3 sa = camera->WorldToScreenPoint(a), sb = camera->WorldToScreenPoint(b);
    // Halfway along the segment on screen and 30 pixels below it, so the nearest point is inside
    // the segment.
    mouse = Vector3((sa.x + sb.x) / 2, sa.y - 30, 0);
    EXPECT_NEAR(GeometryUtil::MouseDistanceToSegment(a, b), 30.0f, 1e-3f);
    mouse = Vector3(sb.x + 40, sb.y, 0); // beyond b
    // The mouse lies on the segment's extension, where the distance to the endless line would be
    // 0. Getting 40 shows that the nearest point stops at b.
    EXPECT_NEAR(GeometryUtil::MouseDistanceToSegment(a, b), 40.0f, 1e-3f);
    // The second argument is a radius taken off the distance: 40 - 15 = 25.
    EXPECT_NEAR(GeometryUtil::MouseDistanceToPoint(b, 15.0f), 25.0f, 1e-3f);
    // Viewport distance times the orthographic size: 4 units across a 10-unit-high square view.
    EXPECT_NEAR(GeometryUtil::ViewportDistance(a, b), 4.0f / 10.0f * 5.0f, 1e-4f);
}
} // namespace
