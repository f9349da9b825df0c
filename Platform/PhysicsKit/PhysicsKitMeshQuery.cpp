// Geometry queries of the kit's meshes and height fields, and sphere sweeps against every
// geometry. Everything here only reads the geometries (the library's tree walks included), so
// queries may run from several threads at once.
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Platform/PhysicsKit/PhysicsKitMesh.h"

namespace PhysicsKit
{
namespace MeshQueryDetail
{
// Moves each question into the geometry's own frame with the inverse pose, solves it there, and
// turns hits back to world space. A sphere sweep becomes a ray of the sphere's centre against the
// piece grown by the radius; the start is tested first, and the nearest touch of the grown parts
// decides otherwise. Triangle meshes and height fields share one walk that hands nearby triangles
// to the sweep, to the overlap test and, for height fields, to the raycast. Convex hulls are
// clipped by their planes for rays and go to the library for sweeps. No state is kept between
// calls.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Rays against meshes are cut to this reach: further than any world, short enough that the
// library's tree walk stays finite.
constexpr float kLongestMeshRay = 1e18f;

Vec3 Mul(const Vec3& a, const Vec3& b)
{
    return Vec3(a.x * b.x, a.y * b.y, a.z * b.z);
}
// Component by component, with no guard against zero: callers that divide by a mesh scale depend
// on every component of it being nonzero.
Vec3 Div(const Vec3& a, const Vec3& b)
{
    return Vec3(a.x / b.x, a.y / b.y, a.z / b.z);
}
Vec3 Min(const Vec3& a, const Vec3& b)
{
    return Vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
Vec3 Max(const Vec3& a, const Vec3& b)
{
    return Vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}
// The fallback covers a zero vector and a length that is infinite or not a number, so callers can
// pass differences that may vanish, such as a centre lying exactly on a surface.
Vec3 Normalized(const Vec3& v, const Vec3& fallback)
{
    const float length = v.Length();
    return length > 0.0f && std::isfinite(length) ? v * (1.0f / length) : fallback;
}

// The box around a box given by two corners, turned by the rotation (its eight corners).
Bounds3 TurnedBox(const Vec3& lo, const Vec3& hi, const Pose& pose)
{
    Bounds3 b;
    // Starts inverted, minimum above maximum, so the first corner replaces both ends without a
    // special case.
    b.minimum = Vec3(kInfinity, kInfinity, kInfinity);
    b.maximum = Vec3(-kInfinity, -kInfinity, -kInfinity);
    // The three low bits of i pick the corner: i = 5 is binary 101, which gives hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i)
    {
        const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vec3 w = pose.Transform(corner);
        b.minimum = Min(b.minimum, w);
        b.maximum = Max(b.maximum, w);
    }
    return b;
}

// The local box of a mesh geometry, scale applied (in the geometry's own frame).
void LocalBox(const Geometry& g, Vec3& lo, Vec3& hi)
{
    if (g.type == kGeometryHeightField)
    {
        const HeightField& field = *g.heightField;
        // Rows run along x, samples along y and columns along z, from the field's origin. Five
        // rows at a rowScale of 2 span x from 0 to 8, as there is one cell fewer than rows.
        const Vec3 a(0.0f, static_cast<float>(field.getMinSample()) * g.heightScale, 0.0f);
        const Vec3 b(static_cast<float>(field.getNbRows() - 1) * g.rowScale, static_cast<float>(field.getMaxSample()) * g.heightScale,
            static_cast<float>(field.getNbColumns() - 1) * g.columnScale);
        lo = Min(a, b);
        hi = Max(a, b);
        return;
    }
    const Bounds3 local = g.type == kGeometryConvexMesh ? g.convexMesh->getLocalBounds() : g.triangleMesh->getLocalBounds();
    // A negative scale component swaps the two ends on that axis, so the corners are sorted again
    // below.
    const Vec3 a = Mul(local.minimum, g.meshScale.scale), b = Mul(local.maximum, g.meshScale.scale);
    lo = Min(a, b);
    hi = Max(a, b);
}

// ---- closed-form pieces ----------------------------------------------------------------------------

Vec3 ClosestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b)
{
    const Vec3 ab = b - a;
    const float length2 = ab.Dot(ab);
    // A segment of zero length gives t = 0 and so returns a, which lets a sphere be handled as a
    // capsule whose ends coincide.
    const float t = length2 > 0.0f ? std::clamp((p - a).Dot(ab) / length2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

// The point of the triangle nearest to p (the regions of the triangle's vertices, edges and face).
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    // d1 to d6 are the projections of p on the edges ab and ac, measured from a, b and c in turn.
    // Their signs tell which region p lies in; the vertex and edge regions are tried first, and
    // what is left lies over the face.
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vec3 bp = p - b;
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va are proportional to the weights of c, b and a. A weight at or below zero puts
    // p on the outer side of the edge opposite that vertex.
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is the fraction of the way from a
    // to b.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // With a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,1,5), va = 128 and vb = vc = 64. The
    // weights of b and c are 0.25 each, and the result is (1,1,0).
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// The first t >= 0 at which o + t d (d unit) meets the sphere; -1 for none (o outside).
float RaySphere(const Vec3& o, const Vec3& d, const Vec3& center, float r)
{
    const Vec3 m = o - center;
    const float b = m.Dot(d);
    const Vec3 closest = m - d * b;
    // Compares r with the ray line's perpendicular distance from the centre. This loses less
    // precision than subtracting two large squares when the origin is far away compared with r.
    const float gap = r * r - closest.Dot(closest);
    if (gap < 0.0f)
        return -1.0f;
    // Only the nearer root is used, so a start inside the sphere or a sphere behind the origin
    // gives -1. From (-10,0,0) along +x towards a sphere of radius 2 at the origin, b = -10, gap =
    // 4 and t = 10 - 2 = 8.
    const float t = -b - std::sqrt(gap);
    return t >= 0.0f ? t : -1.0f;
}

// The first t >= 0 at which the ray meets the capsule around segment p-q; -1 for none.
float RayCapsule(const Vec3& o, const Vec3& d, const Vec3& p, const Vec3& q, float r)
{
    float best = -1.0f;
    const Vec3 ab = q - p, ao = o - p;
    const float abab = ab.Dot(ab), abd = ab.Dot(d), abao = ab.Dot(ao);
    // This is the segment's squared length times the squared sine of its angle to the ray. It
    // falls to zero as the two become parallel and is the divisor further down.
    const float a = abab - abd * abd;
    // A ray nearly parallel to the axis can enter the capsule only through an end, so the side is
    // skipped and the end spheres decide. The limit scales with the segment's squared length, and
    // a segment of zero length goes to the spheres as well.
    if (abab > 0.0f && a > 1e-12f * abab)
    {
        const float b = abab * ao.Dot(d) - abao * abd;
        const float c = abab * ao.Dot(ao) - abao * abao - r * r * abab;
        const float disc = b * b - a * c;
        if (disc >= 0.0f)
        {
            const float t = (-b - std::sqrt(disc)) / a;
            // The entry's place along the axis, scaled by the squared length: 0 is at p and abab
            // is at q. Entries beyond either end belong to the endless cylinder and not to the
            // capsule.
            const float s = abao + t * abd;
            if (t >= 0.0f && s >= 0.0f && s <= abab)
                best = t;
        }
    }
    // The capsule is the union of the cylinder and both end spheres, so from outside the earliest
    // entry into one of them is the entry into the whole.
    for (const Vec3& end : {p, q})
    {
        const float t = RaySphere(o, d, end, r);
        if (t >= 0.0f && (best < 0.0f || t < best))
            best = t;
    }
    return best;
}

// Möller and Trumbore's test; the t along d (any length) at which the ray crosses the triangle's
// inside, -1 for none. With backfaces false, a triangle seen from behind is missed.
float RayTriangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c, bool backfaces)
{
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = d.Cross(e2);
    // The determinant is positive when d runs against the normal e1 x e2, negative when it runs
    // with it, and zero when the ray is parallel to the plane or the triangle has no area.
    const float det = e1.Dot(p);
    if (det == 0.0f || (!backfaces && det < 0.0f))
        return -1.0f;
    const float inverse = 1.0f / det;
    const Vec3 s = o - a;
    // u and v are the weights of b and c at the crossing. Each must be at least 0 and their sum at
    // most 1 for the point to lie in the triangle; points on the border count as hits.
    const float u = s.Dot(p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return -1.0f;
    const Vec3 q = s.Cross(e1);
    const float v = d.Dot(q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return -1.0f;
    const float t = e2.Dot(q) * inverse;
    return t >= 0.0f ? t : -1.0f;
}

// A sphere's sweep against one local piece: what it is at the start, and the first touch.
struct LocalSweep
{
    bool hit = false;
    float distance = 0.0f; // < 0 overlapping (depth), 0 touching at the start, else the touch
    // Unit length where it can be formed, pointing from the piece towards the sphere.
    Vec3 normal;
    // The contact on the piece's surface, not the sphere's centre. Until the caller converts it,
    // it is in the geometry's frame.
    Vec3 point;
    // All bits set means no face. It stays so for spheres, capsules, boxes and convex meshes, as
    // only triangles carry an index.
    uint32_t face = 0xFFFFFFFFu;
};

// Keeps the better of two results: an overlap at the start wins over everything (the deeper of two
// overlaps), then a touch at the start, then the nearer touch along the sweep; ties keep `best`.
void Keep(LocalSweep& best, const LocalSweep& other)
{
    if (!other.hit)
        return;
    if (!best.hit)
    {
        best = other;
        return;
    }
    // A distance of 0 or less describes the start. A best of 0 gives way to an overlap of -0.2,
    // while a best of -0.2 is kept against a touch at 3, though both are hits.
    const bool startBest = best.distance <= 0.0f, startOther = other.distance <= 0.0f;
    if (startOther && (!startBest || other.distance < best.distance))
        best = other;
    else if (!startOther && !startBest && other.distance < best.distance)
        best = other;
}

// The start state of a sphere whose centre is at distance `gap` (>= 0) from `closest` on the
// piece: overlapping or touching, or nothing decided (the sweep is tested next).
bool StartState(const Vec3& o, float r, const Vec3& closest, float gap, const Vec3& fallbackNormal, LocalSweep& out)
{
    // On false, out is left untouched, so whatever the caller has already put there, such as the
    // face index, survives into the sweep test.
    if (gap > r)
        return false;
    out.hit = true;
    out.distance = gap - r;
    // The fallback matters when the centre lies on the piece itself, where the difference is zero
    // and gives no direction.
    out.normal = Normalized(o - closest, fallbackNormal);
    out.point = closest;
    return true;
}

// The triangle grown by r is made of two copies of its face shifted by r along the normal and a
// capsule around each edge. The centre's ray is tested against those five parts, whose capsules
// also cover the vertices.
LocalSweep SweepTriangle(const Vec3& o, const Vec3& d, float length, float r, const Vec3& a, const Vec3& b, const Vec3& c, uint32_t face)
{
    LocalSweep out;
    out.face = face;
    const Vec3 n = Normalized((b - a).Cross(c - a), Vec3(0.0f, 1.0f, 0.0f));
    // The normal on the side where the sphere starts, used wherever the centre falls onto the
    // triangle and no direction can be taken from the two points.
    const Vec3 facing = (o - a).Dot(n) >= 0.0f ? n : -n;
    const Vec3 start = ClosestOnTriangle(o, a, b, c);
    if (StartState(o, r, start, (o - start).Length(), facing, out))
        return out;
    float t = kInfinity;
    // Backfaces are accepted because the sphere may arrive from either side, whatever the winding.
    // With r = 0.5 and the centre 3 above the face, moving straight down, the copies are met at
    // 2.5 and 3.5, and the smaller is the touch.
    for (const Vec3& offset : {n * r, n * -r})
    {
        const float face_t = RayTriangle(o, d, a + offset, b + offset, c + offset, true);
        if (face_t >= 0.0f)
            t = std::min(t, face_t);
    }
    for (int e = 0; e < 3; ++e)
    {
        const Vec3& p = e == 0 ? a : (e == 1 ? b : c);
        const Vec3& q = e == 0 ? b : (e == 1 ? c : a);
        const float edge_t = RayCapsule(o, d, p, q, r);
        if (edge_t >= 0.0f)
            t = std::min(t, edge_t);
    }
    // Written as a negation so that infinity, meaning no part was met, and a value that is not a
    // number both count as a miss.
    if (!(t <= length))
        return out;
    // The parts only give the time of the touch. The contact is found again from the centre's
    // place at that time, so the point lies on the real triangle and not on a shifted copy.
    const Vec3 centre = o + d * t;
    out.hit = true;
    out.distance = t;
    out.point = ClosestOnTriangle(centre, a, b, c);
    out.normal = Normalized(centre - out.point, facing);
    return out;
}

// The box is centred on the origin with half extents h. The tests run from cheap to costly: centre
// inside, overlap at the start, the grown box, and last the exact rounded box.
LocalSweep SweepBox(const Vec3& o, const Vec3& d, float length, float r, const Vec3& h)
{
    LocalSweep out;
    const Vec3 q(std::clamp(o.x, -h.x, h.x), std::clamp(o.y, -h.y, h.y), std::clamp(o.z, -h.z, h.z));
    // This case needs its own answer, because clamping a centre that is inside gives the centre
    // itself, and with it neither a depth nor a direction.
    const bool inside = std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z;
    if (inside)
    {
        // The nearest face separates them: depth r plus the centre's distance to it.
        const float gaps[3] = {h.x - std::fabs(o.x), h.y - std::fabs(o.y), h.z - std::fabs(o.z)};
        // With h = (2,1,3), r = 0.5 and the centre at (0.5,-0.75,0), the gaps are 1.5, 0.25 and 3,
        // so y wins. The distance is -0.75, the normal (0,-1,0) and the point (0.5,-1,0). Equal
        // gaps favour x, then y.
        const int axis = gaps[0] <= gaps[1] && gaps[0] <= gaps[2] ? 0 : (gaps[1] <= gaps[2] ? 1 : 2);
        const float component = axis == 0 ? o.x : (axis == 1 ? o.y : o.z);
        const float sign = component < 0.0f ? -1.0f : 1.0f;
        out.hit = true;
        out.distance = -(r + gaps[axis]);
        out.normal = Vec3(axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f);
        out.point = o + out.normal * gaps[axis];
        return out;
    }
    if (StartState(o, r, q, (o - q).Length(), -d, out))
        return out;
    // The box grown by r on every axis holds the rounded box: a ray that misses it misses, and
    // one that enters it through a face's own part (beside the box, not beside an edge or a
    // corner) meets the rounded box there.
    {
        const Vec3 e(h.x + r, h.y + r, h.z + r);
        // tNear starts at 0 and tFar at length, so the slab test below covers only the swept
        // stretch, and a start inside the grown box leaves tNear at 0.
        float tNear = 0.0f, tFar = length;
        for (int i = 0; i < 3; ++i)
        {
            const float oi = i == 0 ? o.x : (i == 1 ? o.y : o.z), di = i == 0 ? d.x : (i == 1 ? d.y : d.z),
                        ei = i == 0 ? e.x : (i == 1 ? e.y : e.z);
            // A ray parallel to this pair of planes never crosses them: it is either between them
            // all along or misses. Handling it here also avoids dividing by zero.
            if (di == 0.0f)
            {
                if (oi < -ei || oi > ei)
                    return out;
                continue;
            }
            float t0 = (-ei - oi) / di, t1 = (ei - oi) / di;
            if (t0 > t1)
                std::swap(t0, t1);
            tNear = std::max(tNear, t0);
            tFar = std::min(tFar, t1);
            if (tNear > tFar)
                return out;
        }
        const Vec3 p = o + d * tNear;
        // Counts the axes on which the entry point lies beyond the real box. One means it is
        // beside a face; two or three mean it is near an edge or corner, where the grown box
        // sticks out past the rounded one.
        const int outside = (std::fabs(p.x) > h.x ? 1 : 0) + (std::fabs(p.y) > h.y ? 1 : 0) + (std::fabs(p.z) > h.z ? 1 : 0);
        // A tNear of 0 means the sweep begins inside the grown box yet clear of the rounded one,
        // so that point is no contact. With h = (1,1,1) and r = 0.5, a ray from (-4,0.2,0) along
        // +x enters at 2.5 beside a face, while one at y = 1.2 goes on to the edge tests.
        if (tNear > 0.0f && outside <= 1)
        {
            out.hit = true;
            out.distance = tNear;
            out.point = Vec3(std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z));
            out.normal = Normalized(p - out.point, -d);
            return out;
        }
    }
    // Otherwise the slabs and the twelve edges' capsules (the corners' spheres within them).
    float t = kInfinity;
    // Each slab is the real box grown along a single axis. Together with the edge capsules they
    // make up exactly the rounded box, so the earliest entry is the touch.
    const Vec3 slabs[3] = {Vec3(h.x + r, h.y, h.z), Vec3(h.x, h.y + r, h.z), Vec3(h.x, h.y, h.z + r)};
    for (const Vec3& e : slabs)
    {
        // Here the range is the whole line, so a slab that begins behind the start shows a
        // negative tNear and is dropped.
        float tNear = -kInfinity, tFar = kInfinity;
        bool miss = false;
        for (int i = 0; i < 3 && !miss; ++i)
        {
            const float oi = i == 0 ? o.x : (i == 1 ? o.y : o.z), di = i == 0 ? d.x : (i == 1 ? d.y : d.z),
                        ei = i == 0 ? e.x : (i == 1 ? e.y : e.z);
            if (di == 0.0f)
            {
                miss = oi < -ei || oi > ei;
                continue;
            }
            float t0 = (-ei - oi) / di, t1 = (ei - oi) / di;
            if (t0 > t1)
                std::swap(t0, t1);
            tNear = std::max(tNear, t0);
            tFar = std::min(tFar, t1);
            miss = tNear > tFar;
        }
        if (!miss && tNear >= 0.0f)
            t = std::min(t, tNear);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // The two bits of corner choose the signs on the two other axes, which gives the four
        // edges parallel to this axis and twelve over the three axes.
        for (int corner = 0; corner < 4; ++corner)
        {
            const float s1 = (corner & 1) ? 1.0f : -1.0f, s2 = (corner & 2) ? 1.0f : -1.0f;
            Vec3 p, q2;
            if (axis == 0)
            {
                p = Vec3(-h.x, s1 * h.y, s2 * h.z);
                q2 = Vec3(h.x, s1 * h.y, s2 * h.z);
            }
            else if (axis == 1)
            {
                p = Vec3(s1 * h.x, -h.y, s2 * h.z);
                q2 = Vec3(s1 * h.x, h.y, s2 * h.z);
            }
            else
            {
                p = Vec3(s1 * h.x, s2 * h.y, -h.z);
                q2 = Vec3(s1 * h.x, s2 * h.y, h.z);
            }
            const float edge_t = RayCapsule(o, d, p, q2, r);
            if (edge_t >= 0.0f)
                t = std::min(t, edge_t);
        }
    }
    if (!(t <= length))
        return out;
    const Vec3 centre = o + d * t;
    out.hit = true;
    out.distance = t;
    out.point = Vec3(std::clamp(centre.x, -h.x, h.x), std::clamp(centre.y, -h.y, h.y), std::clamp(centre.z, -h.z, h.z));
    out.normal = Normalized(centre - out.point, -d);
    return out;
}

// A sphere against the capsule around segment p-q with radius R (a sphere when p = q).
LocalSweep SweepRounded(const Vec3& o, const Vec3& d, float length, float r, const Vec3& p, const Vec3& q, float R)
{
    LocalSweep out;
    const Vec3 axisPoint = ClosestOnSegment(o, p, q);
    const Vec3 away = Normalized(o - axisPoint, Vec3(0.0f, 1.0f, 0.0f));
    // With R = 1, r = 0.5 and the centre 0.25 from the axis, gap is -0.75 and the reported
    // distance is -1.25.
    const float gap = (o - axisPoint).Length() - R; // signed: below 0 with the centre inside
    if (gap <= r)
    {
        out.hit = true;
        out.distance = gap - r;
        out.normal = away;
        out.point = axisPoint + away * R;
        return out;
    }
    // Two round shapes touch when the centre is R + r from the axis, so the sweep is one ray
    // against a thicker capsule.
    const float t = RayCapsule(o, d, p, q, R + r);
    if (!(t >= 0.0f && t <= length))
        return out;
    const Vec3 centre = o + d * t;
    const Vec3 onAxis = ClosestOnSegment(centre, p, q);
    out.hit = true;
    out.distance = t;
    out.normal = Normalized(centre - onAxis, -d);
    out.point = onAxis + out.normal * R;
    return out;
}

// The triangles of a mesh geometry near a box of its local frame (scale applied), with their
// face indices.
template<class Visit>
void ForEachTriangleNear(const Geometry& g, const Vec3& lo, const Vec3& hi, Visit visit)
{
    if (g.type == kGeometryTriangleMesh)
    {
        const Vec3& s = g.meshScale.scale;
        // The library's tree holds unscaled vertices, so the box is divided by the scale here and
        // each triangle multiplied by it in the callback. A negative scale can swap the corners,
        // which are therefore sorted before the walk.
        const Vec3 a = Div(lo, s), b = Div(hi, s);
        struct Callback final : btTriangleCallback
        {
            Visit* visit;
            Vec3 scale;
            void processTriangle(btVector3* triangle, int, int index) override
            {
                (*visit)(Mul(FromLibrary(triangle[0]), scale), Mul(FromLibrary(triangle[1]), scale), Mul(FromLibrary(triangle[2]), scale),
                    static_cast<uint32_t>(index));
            }
        } callback;
        callback.visit = &visit;
        callback.scale = s;
        const btBvhTriangleMeshShape* tree = static_cast<const btBvhTriangleMeshShape*>(g.triangleMesh->getLibraryShape());
        tree->processAllTriangles(&callback, ToLibrary(Min(a, b)), ToLibrary(Max(a, b)));
        return;
    }
    const HeightField& field = *g.heightField;
    // Turns a stretch of one axis into cell numbers, both ends included. From 2.5 to 7.2 with a
    // step of 2 gives 1.25 to 3.6, so cells 1 to 3. A stretch wholly outside the field leaves
    // first above last, and the loops below then do nothing.
    auto cellRange = [](float from, float to, float step, uint32_t cells, int32_t& first, int32_t& last) {
        float a = from / step, b = to / step;
        if (a > b)
            std::swap(a, b);
        first = static_cast<int32_t>(std::max(0.0f, std::floor(a)));
        last = static_cast<int32_t>(std::min(static_cast<float>(cells) - 1.0f, std::floor(b)));
    };
    int32_t r0, r1, c0, c1;
    // Only x and z narrow the cells. The height range of the box is ignored, so visitors also
    // receive triangles far above or below it and must test them themselves.
    cellRange(lo.x, hi.x, g.rowScale, field.getNbRows() - 1, r0, r1);
    cellRange(lo.z, hi.z, g.columnScale, field.getNbColumns() - 1, c0, c1);
    auto at = [&](uint32_t row, uint32_t column) {
        return Vec3(static_cast<float>(row) * g.rowScale, static_cast<float>(field.getSample(row, column)) * g.heightScale,
            static_cast<float>(column) * g.columnScale);
    };
    const uint32_t columnCells = field.getNbColumns() - 1;
    for (int32_t row = r0; row <= r1; ++row)
    {
        for (int32_t column = c0; column <= c1; ++column)
        {
            const uint32_t ru = static_cast<uint32_t>(row), cu = static_cast<uint32_t>(column);
            const Vec3 p00 = at(ru, cu), p10 = at(ru + 1, cu), p01 = at(ru, cu + 1), p11 = at(ru + 1, cu + 1);
            // Two face indices per cell, row after row. With 4 columns there are 3 cells to a row,
            // so row 2, column 1 starts at 2 * (2 * 3 + 1) = 14 and owns faces 14 and 15.
            const uint32_t cell = 2 * (ru * columnCells + cu);
            // Both triangles share the diagonal from p01 to p10, and with positive scales both
            // wind so that their normals point towards +y.
            visit(p00, p01, p10, cell);
            visit(p10, p01, p11, cell + 1);
        }
    }
}

// The sweep of a sphere in the geometry's frame.
LocalSweep SweepLocal(const Vec3& o, const Vec3& d, float length, float r, const Geometry& g)
{
    switch (g.type)
    {
    case kGeometrySphere: return SweepRounded(o, d, length, r, Vec3(), Vec3(), g.radius);
    case kGeometryCapsule: return SweepRounded(o, d, length, r, Vec3(-g.halfHeight, 0.0f, 0.0f), Vec3(g.halfHeight, 0.0f, 0.0f), g.radius);
    case kGeometryBox: return SweepBox(o, d, length, r, g.halfExtents);
    case kGeometryTriangleMesh:
    case kGeometryHeightField:
    {
        // The search box covers the centre's whole path and is grown by r, so a triangle that the
        // sphere can touch on the way is not left out.
        const Vec3 end = o + d * length;
        const Vec3 grow(r, r, r);
        LocalSweep best;
        ForEachTriangleNear(g, Min(o, end) - grow, Max(o, end) + grow, [&](const Vec3& a, const Vec3& b, const Vec3& c, uint32_t face) {
            Keep(best, SweepTriangle(o, d, length, r, a, b, c, face));
        });
        return best;
    }
    case kGeometryConvexMesh:
    {
        LocalSweep out;
        const ConvexMesh& mesh = *g.convexMesh;
        btConvexPointCloudShape hull(static_cast<btVector3*>(mesh.getLibraryHull()), static_cast<int>(mesh.getNbVertices()),
            ToLibrary(g.meshScale.scale), true);
        // Without this the library's default margin would thicken the hull and make touches come
        // early.
        hull.setMargin(0.0f);
        btSphereShape sphere(r);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        btTransform at, identity;
        at.setIdentity();
        at.setOrigin(ToLibrary(o));
        identity.setIdentity();
        {
            btGjkPairDetector detector(&sphere, &hull, &simplex, &depth);
            // A is the sphere and B the hull, both in the geometry's frame. The normal on B
            // therefore already points towards the sphere.
            btGjkPairDetector::ClosestPointInput input;
            input.m_transformA = at;
            input.m_transformB = identity;
            btPointCollector closest;
            detector.getClosestPoints(input, closest, nullptr);
            // A positive distance means the sphere starts clear of the hull, which leaves the
            // decision to the cast below.
            if (closest.m_hasResult && closest.m_distance <= 0.0f)
            {
                out.hit = true;
                out.distance = closest.m_distance;
                out.point = FromLibrary(closest.m_pointInWorld);
                out.normal = Normalized(FromLibrary(closest.m_normalOnBInWorld), -d);
                return out;
            }
        }
        // The pair detector and the cast share this solver, so the points left by the first are
        // cleared before the second.
        simplex.reset();
        btGjkConvexCast cast(&sphere, &hull, &simplex);
        btConvexCast::CastResult result;
        btTransform to = at;
        to.setOrigin(ToLibrary(o + d * length));
        if (!cast.calcTimeOfImpact(at, to, identity, identity, result) || !(result.m_fraction <= 1.0f))
            return out;
        // The library reports the touch as a fraction of the path; with a length of 8, a fraction
        // of 0.25 is a distance of 2.
        const float t = result.m_fraction * length;
        const Vec3 centre = o + d * t;
        out.hit = true;
        out.distance = t > 0.0f ? t : 0.0f;
        out.point = FromLibrary(result.m_hitPoint);
        Vec3 n = Normalized(FromLibrary(result.m_normal), -d);
        // Turns the normal, where needed, to point from the contact towards the sphere's centre,
        // as the other sweeps report it.
        if (n.Dot(centre - out.point) < 0.0f)
            n = -n;
        out.normal = n;
        return out;
    }
    default:
        return LocalSweep();
    }
}
} // namespace MeshQueryDetail

using namespace MeshQueryDetail;

// A convex mesh is bounded by its transformed vertices, which gives a tight box. The other kinds
// turn only the eight corners of their local box, which is cheaper but may be larger than the
// geometry needs once it is rotated.
Bounds3 MeshWorldBounds(const Geometry& g, const Pose& pose)
{
    if (g.type == kGeometryConvexMesh)
    {
        Bounds3 b;
        b.minimum = Vec3(kInfinity, kInfinity, kInfinity);
        b.maximum = Vec3(-kInfinity, -kInfinity, -kInfinity);
        const ConvexMesh& mesh = *g.convexMesh;
        for (uint32_t i = 0; i < mesh.getNbVertices(); ++i)
        {
            const Vec3 w = pose.Transform(Mul(mesh.getVertices()[i], g.meshScale.scale));
            b.minimum = Min(b.minimum, w);
            b.maximum = Max(b.maximum, w);
        }
        return b;
    }
    Vec3 lo, hi;
    LocalBox(g, lo, hi);
    return TurnedBox(lo, hi, pose);
}

// Returns 1 with the nearest hit or 0 without one. The hit is reset before the tests, so an
// earlier result in it is lost even on a miss.
uint32_t MeshRaycast(const Vec3& origin, const Vec3& unitDirection, const Geometry& g, const Pose& pose, float maxDistance, uint16_t hitFlags,
    RaycastHit& hit)
{
    // For a unit quaternion the conjugate is the inverse. Only rotation and translation are
    // undone, so distances along the ray are the same in both frames.
    const Quat inverse = pose.q.Conjugate();
    const Vec3 o = inverse.Rotate(origin - pose.p);
    const Vec3 d = inverse.Rotate(unitDirection);
    const float reach = std::min(maxDistance, kLongestMeshRay);
    hit = RaycastHit();
    float best = kInfinity;
    Vec3 normal;
    uint32_t face = 0xFFFFFFFFu;
    if (g.type == kGeometryConvexMesh)
    {
        // The ray clipped by every face plane, each scaled with the mesh.
        const ConvexMesh& mesh = *g.convexMesh;
        // The ray is inside the hull from its last entry through a plane to its first exit. If the
        // entry comes after the exit, it misses.
        float tEnter = 0.0f, tExit = reach;
        Vec3 enterNormal;
        bool inside = true;
        for (uint32_t i = 0; i < mesh.getNbPlanes(); ++i)
        {
            const float* plane = mesh.getPlanes() + 4 * i;
            // Plane normals scale by the inverse of the mesh scale, and dividing by the new length
            // makes them unit again. The plane x = 1, stored as (1,0,0,-1), with an x scale of 2
            // becomes (0.5,0,0), then normal (1,0,0) with offset -2, which is x = 2.
            const Vec3 scaled = Div(Vec3(plane[0], plane[1], plane[2]), g.meshScale.scale);
            const float length = scaled.Length();
            const Vec3 n = scaled * (1.0f / length);
            const float offset = plane[3] / length;
            // start is the origin's signed distance to the plane, positive outside. along is the
            // rate at which the ray changes it, so a negative value means the ray is heading in.
            const float start = n.Dot(o) + offset, along = n.Dot(d);
            if (start > 0.0f)
                inside = false;
            if (along == 0.0f)
            {
                if (start > 0.0f)
                    return 0;
                continue;
            }
            const float t = -start / along;
            if (along < 0.0f)
            {
                if (t > tEnter)
                {
                    tEnter = t;
                    enterNormal = n;
                }
            }
            else
                tExit = std::min(tExit, t);
            if (tEnter > tExit)
                return 0;
        }
        // An origin within the hull or exactly on its surface is a hit at distance 0. No plane was
        // crossed, so the normal simply faces back along the ray.
        if (inside)
        {
            hit.distance = 0.0f;
            hit.position = origin;
            hit.normal = -unitDirection;
            hit.flags = static_cast<uint16_t>(hitFlags & (kHitPosition | kHitNormal | kHitDistance));
            return 1;
        }
        best = tEnter;
        normal = enterNormal;
    }
    else
    {
        // Height fields can be hit from below as well as above; triangle meshes only when the
        // geometry or the caller asks for both sides.
        const bool backfaces = g.type == kGeometryHeightField || (g.meshFlags & kMeshGeometryDoubleSided) != 0 || (hitFlags & kHitMeshBothSides) != 0;
        if (g.type == kGeometryTriangleMesh)
        {
            // In the mesh's own (unscaled) frame the ray keeps its parameter: t there is t here.
            const Vec3& s = g.meshScale.scale;
            const Vec3 from = Div(o, s);
            // The reach need not pass the mesh: cut it at the far side of the mesh's box.
            Vec3 lo, hi;
            LocalBox(g, lo, hi);
            const Vec3 size = hi - lo;
            // The distance to the box's centre plus its full diagonal reaches past the farthest
            // corner. A short segment also keeps the hit fraction precise: 10 from the centre with
            // a diagonal of 4 gives 14, even if the reach is a million.
            const float across = (o - (lo + hi) * 0.5f).Length() + size.Length();
            const float cut = std::min(reach, across);
            const Vec3 to = Div(o + d * cut, s);
            struct Callback final : btTriangleRaycastCallback
            {
                Callback(const btVector3& a, const btVector3& b, unsigned int flags) : btTriangleRaycastCallback(a, b, flags) {}
                btScalar reportHit(const btVector3& n, btScalar fraction, int, int index) override
                {
                    hitNormal = n;
                    hitIndex = index;
                    found = true;
                    // The returned fraction becomes the callback's new limit, so later triangles
                    // are reported only when they are nearer, and the last report is the nearest
                    // hit.
                    return fraction;
                }
                btVector3 hitNormal;
                int hitIndex = -1;
                bool found = false;
            } callback(ToLibrary(from), ToLibrary(to), backfaces ? 0u : static_cast<unsigned int>(btTriangleRaycastCallback::kF_FilterBackfaces));
            const btBvhTriangleMeshShape* tree = static_cast<const btBvhTriangleMeshShape*>(g.triangleMesh->getLibraryShape());
            const_cast<btBvhTriangleMeshShape*>(tree)->performRaycast(&callback, ToLibrary(from), ToLibrary(to));
            if (!callback.found)
                return 0;
            // The fraction refers to the shortened segment, so it is multiplied by cut and not by
            // reach: 0.6 of 14 is 8.4.
            best = callback.m_hitFraction * cut;
            // Normals take the inverse scale where points take the scale itself; otherwise an
            // uneven scale would tilt them off the surface.
            normal = Normalized(Div(FromLibrary(callback.hitNormal), s), -d);
            face = static_cast<uint32_t>(callback.hitIndex);
        }
        else
        {
            // The cells under the part of the ray within the field's box.
            Vec3 lo, hi;
            LocalBox(g, lo, hi);
            // Clips the ray to the field's box, so a long ray does not visit cells it cannot meet.
            float tNear = 0.0f, tFar = reach;
            for (int i = 0; i < 3; ++i)
            {
                const float oi = i == 0 ? o.x : (i == 1 ? o.y : o.z), di = i == 0 ? d.x : (i == 1 ? d.y : d.z);
                const float li = i == 0 ? lo.x : (i == 1 ? lo.y : lo.z), hi_ = i == 0 ? hi.x : (i == 1 ? hi.y : hi.z);
                if (di == 0.0f)
                {
                    if (oi < li || oi > hi_)
                        return 0;
                    continue;
                }
                float t0 = (li - oi) / di, t1 = (hi_ - oi) / di;
                if (t0 > t1)
                    std::swap(t0, t1);
                tNear = std::max(tNear, t0);
                tFar = std::min(tFar, t1);
            }
            if (tNear > tFar)
                return 0;
            const Vec3 a = o + d * tNear, b = o + d * tFar;
            ForEachTriangleNear(g, Min(a, b), Max(a, b), [&](const Vec3& p, const Vec3& q, const Vec3& r, uint32_t index) {
                // Tested with the full ray and not the clipped piece, so t is measured from the
                // ray's origin and needs no correction. On a tie the triangle visited first is
                // kept.
                const float t = RayTriangle(o, d, p, q, r, backfaces);
                if (t >= 0.0f && t < best)
                {
                    best = t;
                    face = index;
                    const Vec3 n = Normalized((q - p).Cross(r - p), Vec3(0.0f, 1.0f, 0.0f));
                    // The field is hit from both sides, so the normal is flipped to face the ray's
                    // origin.
                    normal = n.Dot(d) > 0.0f ? -n : n;
                }
            });
        }
    }
    if (!(best <= maxDistance))
        return 0;
    hit.distance = best;
    hit.position = origin + unitDirection * best;
    hit.normal = pose.q.Rotate(normal);
    hit.faceIndex = face;
    // Position, normal and distance are filled in whether asked for or not; the flags name only
    // those that the caller requested.
    hit.flags = static_cast<uint16_t>(hitFlags & (kHitPosition | kHitNormal | kHitDistance));
    return 1;
}

// The geometry must be a triangle mesh or a height field, because the walk treats everything that
// is not a triangle mesh as a height field.
bool ConvexOverlapsMesh(const btConvexShape& query, const btTransform& place, const Geometry& g, const Pose& pose)
{
    // The query's box in the geometry's frame, then each nearby triangle against the query there.
    const btTransform toLocal = ToLibrary(pose).inverse() * place;
    btVector3 lo, hi;
    query.getAabb(toLocal, lo, hi);
    bool overlaps = false;
    ForEachTriangleNear(g, FromLibrary(lo), FromLibrary(hi), [&](const Vec3& a, const Vec3& b, const Vec3& c, uint32_t) {
        // The walk cannot be stopped from inside the visitor, so once an overlap is found the
        // remaining triangles are skipped without a test.
        if (overlaps)
            return;
        btTriangleShape triangle(ToLibrary(a), ToLibrary(b), ToLibrary(c));
        triangle.setMargin(0.0f);
        btTransform identity;
        identity.setIdentity();
        overlaps = ConvexShapesOverlap(query, toLocal, triangle, identity);
    });
    return overlaps;
}

namespace GeometryQuery
{
// Returns 1 for a touch or an overlap and 0 for a miss or bad input, in which case hit is left
// unchanged. A negative distance in the hit is the depth of an overlap at the start.
uint32_t sweepSphere(const Vec3& center, float radius, const Vec3& unitDirection, float distance, const Geometry& geometry, const Pose& pose,
    SweepHit& hit)
{
    if (!center.IsFinite() || !std::isfinite(radius) || radius < 0.0f || !unitDirection.IsFinite() || !std::isfinite(distance) ||
        distance < 0.0f || !geometry.IsValid() || !pose.IsSane())
        return 0;
    // A zero direction asks only how the sphere stands at the start.
    const float directionLength = unitDirection.Length();
    // With a distance of 0 and no direction the closed-form ray tests find nothing, so the overlap
    // test at the start gives their answer. Other directions must be unit to within 0.001: a
    // length of 1.0005 passes, 1.01 returns 0.
    if (directionLength == 0.0f)
        distance = 0.0f;
    else if (std::fabs(directionLength - 1.0f) > 1e-3f)
        return 0;
    const Quat inverse = pose.q.Conjugate();
    const LocalSweep local =
        SweepLocal(inverse.Rotate(center - pose.p), inverse.Rotate(unitDirection), distance, radius, geometry);
    if (!local.hit)
        return 0;
    hit = SweepHit();
    hit.distance = local.distance;
    hit.normal = pose.q.Rotate(local.normal);
    // The contact is a point, so it takes the whole pose, while the normal above is a direction
    // and is only rotated.
    hit.position = pose.Transform(local.point);
    hit.faceIndex = local.face;
    hit.flags = kHitPosition | kHitNormal | kHitDistance;
    return 1;
}
} // namespace GeometryQuery
} // namespace PhysicsKit
