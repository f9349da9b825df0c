/*
 * Builds convex polygons and answers point, ray, bounds and mass queries on them. The setters fill
 * vertices, normals, centroid and count together, and the queries depend on that agreement:
 * counter-clockwise order, with normal i on the edge leaving vertex i. Point and ray tests move
 * their input into the polygon's frame and clip it against the edges' half-planes. Rounded
 * polygons add a capsule along the edges. Mass is summed over triangles around the vertex average.
 */
#include "Modules/Physics2D/Engine/b2PolygonShape.h"

#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2PolygonShapeDetail
{
// Area-weighted centroid of a counter-clockwise polygon (the vertex average when its area is
// below epsilon).
b2Vec2 ComputeCentroid(const b2Vec2* vs, int32 count)
{
    // The average serves as the common corner of all triangles, which keeps the products small for
    // polygons far from the origin. The count must be above zero.
    b2Vec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < count; ++i)
        s += vs[i];
    s *= 1.0f / static_cast<float>(count);

    b2Vec2 c(0.0f, 0.0f);
    float area = 0.0f;
    for (int32 i = 0; i < count; ++i)
    {
        b2Vec2 e1 = vs[i] - s;
        b2Vec2 e2 = vs[i + 1 < count ? i + 1 : 0] - s;
        float triangleArea = 0.5f * b2Cross(e1, e2);
        area += triangleArea;
        // With the third corner at s, a triangle's centroid relative to s is (e1 + e2) / 3,
        // weighted here by its signed area.
        c += (triangleArea * (1.0f / 3.0f)) * (e1 + e2);
    }
    if (b2Abs(area) < b2_epsilon)
        return s;
    return (1.0f / area) * c + s;
}

void FillNormals(b2PolygonShape& polygon)
{
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        int32 next = i + 1 < polygon.m_count ? i + 1 : 0;
        b2Vec2 edge = polygon.m_vertices[next] - polygon.m_vertices[i];
        // Crossing with 1 turns the edge clockwise, which is outward for counter-clockwise order:
        // edge (2, 0) gives (0, -2), then (0, -1).
        polygon.m_normals[i] = b2Cross(edge, 1.0f);
        polygon.m_normals[i].Normalize();
    }
}
} // namespace b2PolygonShapeDetail

b2PolygonShape::b2PolygonShape() : b2Shape(e_polygon, b2_polygonRadius), m_count(0)
{
    m_centroid.SetZero();
    for (int32 i = 0; i < b2_maxPolygonVertices; ++i)
    {
        m_vertices[i].SetZero();
        m_normals[i].SetZero();
    }
}

bool b2PolygonShape::Set(const b2Vec2* points, int32 count)
{
    // The upper bound protects the fixed-size local arrays below as well as the members.
    if (count < 3 || count > b2_maxPolygonVertices || points == nullptr)
    {
        ErrorString("b2PolygonShape::Set: a polygon needs 3 to 8 points");
        return false;
    }
    for (int32 i = 0; i < count; ++i)
    {
        if (!points[i].IsValid())
        {
            ErrorString("b2PolygonShape::Set: a point is not finite");
            return false;
        }
    }

    // Weld points closer than half the linear slop, keeping the first of each group.
    b2Vec2 ps[b2_maxPolygonVertices];
    int32 n = 0;
    constexpr float kWeldDistanceSquared = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int32 i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int32 j = 0; j < n; ++j)
        {
            // Compares with kept points only. For slop s, points at 0, 0.4s and 0.8s on a line
            // keep the first and third: the middle one is welded to the first and no longer
            // counts.
            if (b2DistanceSquared(points[i], ps[j]) < kWeldDistanceSquared)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[n++] = points[i];
    }
    if (n < 3)
    {
        ErrorString("b2PolygonShape::Set: fewer than 3 distinct points");
        return false;
    }

    // Gift wrapping from the rightmost point (the lowest of equal x), turning counter-clockwise.
    int32 first = 0;
    // An extreme point is sure to be a hull corner; the tie rule avoids starting in the middle of
    // a vertical edge.
    for (int32 i = 1; i < n; ++i)
        if (ps[i].x > ps[first].x || (ps[i].x == ps[first].x && ps[i].y < ps[first].y))
            first = i;

    int32 hull[b2_maxPolygonVertices];
    int32 m = 0;
    int32 current = first;
    for (;;)
    {
        if (m == b2_maxPolygonVertices)
        {
            // Unreachable for at most 8 welded points; kept so that a bad hull cannot overrun.
            ErrorString("b2PolygonShape::Set: hull has more than 8 vertices");
            return false;
        }
        hull[m++] = current;
        int32 next = 0;
        for (int32 j = 1; j < n; ++j)
        {
            // The candidate must differ from the current point, or r would be zero and every cross
            // product with it too. When j itself is current, v is zero and the test below rejects
            // it.
            if (next == current)
            {
                next = j;
                continue;
            }
            // With r = (0, 1) and v = (1, 0), c is -1, so j takes over. On a shared line the
            // farther point wins, which drops points lying inside an edge.
            b2Vec2 r = ps[next] - ps[current];
            b2Vec2 v = ps[j] - ps[current];
            float c = b2Cross(r, v);
            // j lies to the right of current -> next, or on that line but farther.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        current = next;
        if (next == first)
            break;
    }
    // Points exactly on one line wrap to the far end and straight back, giving two vertices.
    if (m < 3)
    {
        ErrorString("b2PolygonShape::Set: the points are collinear");
        return false;
    }

    b2Vec2 vertices[b2_maxPolygonVertices];
    for (int32 i = 0; i < m; ++i)
        vertices[i] = ps[hull[i]];
    // Nearly collinear points can wrap a hull whose area is below epsilon: no normal or mass of it
    // would be sound.
    float doubleArea = 0.0f;
    for (int32 i = 0; i < m; ++i)
        doubleArea += b2Cross(vertices[i] - vertices[0], vertices[i + 1 < m ? i + 1 : 0] - vertices[0]);
    // Written as a negated comparison so that a NaN area, possible when huge finite coordinates
    // overflow, is refused too.
    if (!(0.5f * doubleArea >= b2_epsilon))
    {
        ErrorString("b2PolygonShape::Set: the points are collinear");
        return false;
    }

    // Members are written only from here on, after the last check, so a refused call leaves the
    // old shape intact. FillNormals and ComputeCentroid read the new vertices and count.
    m_count = m;
    for (int32 i = 0; i < m; ++i)
        m_vertices[i] = vertices[i];
    b2PolygonShapeDetail::FillNormals(*this);
    m_centroid = b2PolygonShapeDetail::ComputeCentroid(m_vertices, m_count);
    return true;
}

bool b2PolygonShape::SetAsBox(float hx, float hy)
{
    return SetAsBox(hx, hy, b2Vec2(0.0f, 0.0f), 0.0f);
}

bool b2PolygonShape::SetAsBox(float hx, float hy, const b2Vec2& center, float angle)
{
    // The negated form also refuses NaN, for which the comparisons are false.
    if (!(hx > 0.0f && hy > 0.0f && b2IsValid(hx) && b2IsValid(hy) && center.IsValid() && b2IsValid(angle)))
    {
        ErrorString("b2PolygonShape::SetAsBox: half extents must be positive and finite, centre and angle finite");
        return false;
    }
    m_count = 4;
    // Counter-clockwise from the lower left, matching the normals written out below: bottom,
    // right, top, left.
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid = center;

    // Vertices are turned and moved, normals only turned. For half extents (2, 1), centre (5, 0)
    // and a quarter turn, vertex (-2, -1) becomes (6, -2) and normal (0, -1) becomes (1, 0). The
    // centroid already holds its final place.
    if (angle != 0.0f || center != b2Vec2(0.0f, 0.0f))
    {
        b2Transform xf;
        xf.p = center;
        xf.q.Set(angle);
        for (int32 i = 0; i < m_count; ++i)
        {
            m_vertices[i] = b2Mul(xf, m_vertices[i]);
            m_normals[i] = b2Mul(xf.q, m_normals[i]);
        }
    }
    return true;
}

void b2PolygonShape::SetAsSegment(const b2Vec2& a, const b2Vec2& b)
{
    m_count = 2;
    m_vertices[0] = a;
    m_vertices[1] = b;
    m_centroid = 0.5f * (a + b);
    // The right-hand side of a to b: for (0, 0) to (2, 0) it is (0, -1). The second normal serves
    // the return edge from b to a.
    m_normals[0].Set(b.y - a.y, -(b.x - a.x));
    m_normals[0].Normalize();
    m_normals[1] = -m_normals[0];
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    return b2CloneShape(*this, allocator);
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2Vec2 pLocal = b2MulT(xf, p);
    if (!b2IsRounded(m_radius))
    {
        // One separating edge is enough to exclude the point; a point exactly on an edge counts as
        // inside. The skin of a sharp polygon is not counted.
        for (int32 i = 0; i < m_count; ++i)
            if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
                return false;
        return true;
    }

    for (int32 i = 0; i < m_count; ++i)
    {
        if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
        {
            // Only the first excluding edge decides.
            const b2Vec2& v2 = m_vertices[i + 1 < m_count ? i + 1 : 0];
            return b2TestPointCapsule(m_vertices[i], v2, GetCollisionRadius(), pLocal);
        }
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
    int32 childIndex) const
{
    b2Vec2 p1 = b2MulT(xf, input.p1);
    b2Vec2 p2 = b2MulT(xf, input.p2);

    if (b2IsRounded(m_radius))
    {
        // A ray that starts inside would meet the inner side of an edge's capsule: no hit, as for
        // sharp polygons and capsules.
        if (TestPoint(xf, input.p1))
            return false;
        b2RayCastInput local;
        local.p1 = p1;
        local.p2 = p2;
        local.maxFraction = input.maxFraction;
        float radius = GetCollisionRadius();
        bool found = false;
        b2RayCastOutput best = {b2Vec2(0.0f, 0.0f), 0.0f};
        // The outer boundary of the rounded shape is covered by the edge capsules, so the nearest
        // capsule hit is the entry point.
        for (int32 i = 0; i < m_count; ++i)
        {
            b2RayCastOutput hit;
            const b2Vec2& v2 = m_vertices[i + 1 < m_count ? i + 1 : 0];
            if (b2RayCastCapsule(&hit, local, m_vertices[i], v2, radius) && (!found || hit.fraction < best.fraction))
            {
                best = hit;
                found = true;
            }
        }
        if (!found)
            return false;
        // Moving into the local frame keeps lengths, so the fraction carries over unchanged; only
        // the normal has to be turned back.
        output->fraction = best.fraction;
        output->normal = b2Mul(xf.q, best.normal);
        return true;
    }

    b2Vec2 d = p2 - p1;
    // The ray's part inside the half-planes seen so far is [lower, upper]; index remembers the
    // edge that last raised lower.
    float lower = 0.0f, upper = input.maxFraction;
    int32 index = -1;
    for (int32 i = 0; i < m_count; ++i)
    {
        // p = p1 + a * d; dot(normal, p - v) = 0 gives a = numerator / denominator.
        float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        float denominator = b2Dot(m_normals[i], d);
        if (denominator == 0.0f)
        {
            // The ray runs parallel to this edge, so it misses if it starts on the outer side.
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            // An entering edge. The test multiplies by the negative denominator, which flips the
            // comparison and avoids a division. For a box of half extent 1 and a ray from (-3, 0)
            // to (1, 0), the left edge gives -2 / -4 = 0.5, so x = -1.
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            upper = numerator / denominator;
        }
        if (upper < lower)
            return false;
    }
    // No edge was entered after the start, as for a ray that begins inside: no hit, and output
    // stays untouched.
    if (index < 0)
        return false;
    output->fraction = lower;
    output->normal = b2Mul(xf.q, m_normals[index]);
    return true;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const
{
    // A polygon without vertices yields a point box at the transform's position, so vertex 0 is
    // not read.
    if (m_count <= 0)
    {
        aabb->lowerBound = xf.p;
        aabb->upperBound = xf.p;
        return;
    }
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int32 i = 1; i < m_count; ++i)
    {
        b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    if (includeRadius)
    {
        // Added after the transform, since a radius reaches equally far in all directions whatever
        // the rotation.
        b2Vec2 r(GetCollisionRadius(), GetCollisionRadius());
        lower -= r;
        upper += r;
    }
    aabb->lowerBound = lower;
    aabb->upperBound = upper;
}

void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    if (m_count <= 0)
    {
        massData->mass = 0.0f;
        massData->center.SetZero();
        massData->I = 0.0f;
        massData->area = 0.0f;
        return;
    }

    // Triangles fanned from the vertex average keep the sums well conditioned.
    b2Vec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < m_count; ++i)
        s += m_vertices[i];
    s *= 1.0f / static_cast<float>(m_count);

    constexpr float kInv3 = 1.0f / 3.0f;
    b2Vec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    for (int32 i = 0; i < m_count; ++i)
    {
        b2Vec2 e1 = m_vertices[i] - s;
        b2Vec2 e2 = m_vertices[i + 1 < m_count ? i + 1 : 0] - s;
        float D = b2Cross(e1, e2);
        float triangleArea = 0.5f * D;
        area += triangleArea;
        center += (triangleArea * kInv3) * (e1 + e2);
        float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        I += (0.25f * kInv3 * D) * (intx2 + inty2);
    }

    // A degenerate polygon has no mass; its centre is the vertex average.
    if (!(b2Abs(area) >= b2_epsilon))
    {
        massData->mass = 0.0f;
        massData->center = s;
        massData->I = 0.0f;
        massData->area = 0.0f;
        return;
    }

    // The signed sums divide out, so clockwise vertices give the same centre; their inertia sum
    // carries the area's sign and is turned positive.
    center *= 1.0f / area;
    if (area < 0.0f)
    {
        area = -area;
        I = -I;
    }
    // Only the polygon's own area counts; the radius adds no mass.
    massData->mass = density * area;
    massData->center = center + s;
    // Moves the inertia from s to the centroid and on to the shape's local origin by the parallel
    // axis theorem. The 2 by 2 square centred at (3, 0) with density 1 has mass 4 and I = 8/3 + 4
    // * 9, about 38.7.
    massData->I = density * I + massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
    massData->area = area;
}
} // namespace physics2d
