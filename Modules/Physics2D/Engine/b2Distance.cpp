/*
 * Finds the closest points of two convex shapes with the GJK algorithm and builds an overlap test
 * on it. A proxy reduces each shape to vertices and a radius; Distance then refines a simplex of
 * up to three points of the difference B - A toward the point nearest the origin, whose length is
 * the distance. The simplex starts from the caller's cache and is written back to it, so reusing
 * the cache for a slightly moved pair can save iterations. Radii are applied only after the
 * iteration.
 */
#include "Modules/Physics2D/Engine/b2Distance.h"

#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
// Statistics only: no other data here depends on their values, so relaxed ordering is enough.
std::atomic<int32> b2_gjkCalls{0};
std::atomic<int32> b2_gjkIters{0};
std::atomic<int32> b2_gjkMaxIters{0};

// Points into the shape instead of copying, so the shape must outlive the proxy's use. A polygon
// without vertices or an unhandled type ends as one point at the local origin with zero radius,
// which gives Distance a vertex to read.
void b2DistanceProxy::Set(const b2Shape* shape, int32 index)
{
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        m_vertices = &circle->m_p;
        m_count = 1;
        m_radius = circle->m_radius;
        return;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        m_vertices = polygon->m_vertices;
        m_count = polygon->m_count;
        m_radius = polygon->m_radius;
        if (m_count > 0)
            return;
        break;
    }
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
        // Two vertices are read from this address, so the second end point must be stored directly
        // after m_vertex1. The capsule case relies on the same layout.
        m_vertices = &edge->m_vertex1;
        m_count = 2;
        m_radius = edge->m_radius;
        return;
    }
    case b2Shape::e_capsule:
    {
        const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
        m_vertices = &capsule->m_vertex1;
        m_count = 2;
        m_radius = capsule->m_radius;
        return;
    }
    default:
        break;
    }
    ErrorString("b2DistanceProxy::Set: the shape has no vertices or an unknown type");
    m_buffer[0].SetZero();
    m_vertices = m_buffer;
    m_count = 1;
    m_radius = 0.0f;
}

namespace b2DistanceDetail
{
// A point of the Minkowski difference. The distance between the shapes equals the distance of the
// origin from the set of all such w.
struct SimplexVertex
{
    b2Vec2 wA;    // support point in proxy A
    b2Vec2 wB;    // support point in proxy B
    b2Vec2 w;     // wB - wA
    float a;      // barycentric coordinate of the closest point
    int32 indexA; // wA's index
    int32 indexB; // wB's index
};

// Holds one to three vertices, addressed as an array through &m_v1, so m_v1, m_v2 and m_v3 must
// stay adjacent and in this order. The vertices in use come first.
struct Simplex
{
    // Only indices are taken from the cache; the points are recomputed because the transforms may
    // have changed. It leaves at least one vertex whatever the cache holds.
    void ReadCache(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA,
        const b2DistanceProxy* proxyB, const b2Transform& transformB)
    {
        m_count = cache->count;
        if (m_count > 3)
            m_count = 0;
        SimplexVertex* vertices = &m_v1;
        for (int32 i = 0; i < m_count; ++i)
        {
            SimplexVertex* v = vertices + i;
            v->indexA = cache->indexA[i];
            v->indexB = cache->indexB[i];
            if (v->indexA >= proxyA->m_count || v->indexB >= proxyB->m_count)
            {
                // A cache from other proxies: start afresh.
                m_count = 0;
                break;
            }
            b2Vec2 wALocal = proxyA->GetVertex(v->indexA);
            b2Vec2 wBLocal = proxyB->GetVertex(v->indexB);
            v->wA = b2Mul(transformA, wALocal);
            v->wB = b2Mul(transformB, wBLocal);
            v->w = v->wB - v->wA;
            // Solve2 or Solve3 sets the weight before it is read, and a lone vertex is used
            // without one.
            v->a = 0.0f;
        }

        // Drop the cache when the simplex has changed shape a lot.
        if (m_count > 1)
        {
            float metric1 = cache->metric;
            float metric2 = GetMetric();
            // The metric is a length for two points and twice the signed area for three. A cached
            // 4 survives while the new value lies from 2 to 8. Collapsed segments and flat or
            // clockwise triangles fail the epsilon test.
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < b2_epsilon)
                m_count = 0;
        }

        if (m_count == 0)
        {
            SimplexVertex* v = vertices;
            v->indexA = 0;
            v->indexB = 0;
            v->wA = b2Mul(transformA, proxyA->GetVertex(0));
            v->wB = b2Mul(transformB, proxyB->GetVertex(0));
            v->w = v->wB - v->wA;
            v->a = 1.0f;
            m_count = 1;
        }
    }

    void WriteCache(b2SimplexCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = static_cast<uint16>(m_count);
        const SimplexVertex* vertices = &m_v1;
        for (int32 i = 0; i < m_count; ++i)
        {
            cache->indexA[i] = static_cast<uint8>(vertices[i].indexA);
            cache->indexB[i] = static_cast<uint8>(vertices[i].indexB);
        }
    }

    // Points from the simplex toward the origin and is not normalised. For w1 = (-1, 1) and w2 =
    // (3, 1) the cross product is -4, so the right-hand perpendicular (0, -4) is taken, which
    // leads down to the origin.
    b2Vec2 GetSearchDirection() const
    {
        switch (m_count)
        {
        case 1:
            return -m_v1.w;
        case 2:
        {
            b2Vec2 e12 = m_v2.w - m_v1.w;
            float sgn = b2Cross(e12, -m_v1.w);
            // The origin is left of e12, or right of it.
            return sgn > 0.0f ? b2Cross(1.0f, e12) : b2Cross(e12, 1.0f);
        }
        default:
            return b2Vec2(0.0f, 0.0f);
        }
    }

    // The same weights applied to A's and B's vertices give two points whose difference is the
    // simplex point nearest the origin. Solve2 or Solve3 must have set them for the current count.
    void GetWitnessPoints(b2Vec2* pA, b2Vec2* pB) const
    {
        switch (m_count)
        {
        case 1:
            *pA = m_v1.wA;
            *pB = m_v1.wB;
            break;
        case 2:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
            *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
            break;
        // The origin lies inside the triangle, so both points coincide; copying one makes the
        // distance exactly zero despite rounding.
        case 3:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
            *pB = *pA;
            break;
        default:
            pA->SetZero();
            pB->SetZero();
            break;
        }
    }

    float GetMetric() const
    {
        switch (m_count)
        {
        case 2:
            return b2Distance(m_v1.w, m_v2.w);
        case 3:
            return b2Cross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
        default:
            return 0.0f;
        }
    }

    // The closest point of segment w1-w2 to the origin, by its barycentric coordinates.
    void Solve2()
    {
        // For w1 = (-1, 1) and w2 = (3, 1), d12_1 is 12 and d12_2 is 4, so the weights are 0.75
        // and 0.25 and the closest point is (0, 1).
        b2Vec2 w1 = m_v1.w;
        b2Vec2 w2 = m_v2.w;
        b2Vec2 e12 = w2 - w1;

        // Region of w1.
        float d12_2 = -b2Dot(w1, e12);
        if (d12_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }
        // Region of w2.
        float d12_1 = b2Dot(w2, e12);
        if (d12_1 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            // The survivor moves to m_v1, where the one-vertex cases look for it.
            m_v1 = m_v2;
            return;
        }
        // The segment's interior.
        float inv = 1.0f / (d12_1 + d12_2);
        m_v1.a = d12_1 * inv;
        m_v2.a = d12_2 * inv;
        m_count = 2;
    }

    // The closest feature of triangle w1-w2-w3 to the origin, by Voronoi regions.
    void Solve3()
    {
        // Each edge gets the two unscaled weights of Solve2. A vertex wins when the origin lies
        // behind it on both of its edges; an edge wins when the origin projects inside it and lies
        // on its outer side.
        b2Vec2 w1 = m_v1.w;
        b2Vec2 w2 = m_v2.w;
        b2Vec2 w3 = m_v3.w;

        b2Vec2 e12 = w2 - w1;
        float w1e12 = b2Dot(w1, e12);
        float w2e12 = b2Dot(w2, e12);
        float d12_1 = w2e12;
        float d12_2 = -w1e12;

        b2Vec2 e13 = w3 - w1;
        float w1e13 = b2Dot(w1, e13);
        float w3e13 = b2Dot(w3, e13);
        float d13_1 = w3e13;
        float d13_2 = -w1e13;

        b2Vec2 e23 = w3 - w2;
        float w2e23 = b2Dot(w2, e23);
        float w3e23 = b2Dot(w3, e23);
        float d23_1 = w3e23;
        float d23_2 = -w2e23;

        float n123 = b2Cross(e12, e13);
        // The factor n123 cancels the winding, so the signs mean the same for either vertex order:
        // zero or less puts the origin on or beyond the edge opposite that vertex.
        float d123_1 = n123 * b2Cross(w2, w3);
        float d123_2 = n123 * b2Cross(w3, w1);
        float d123_3 = n123 * b2Cross(w1, w2);

        if (d12_2 <= 0.0f && d13_2 <= 0.0f)
        {
            m_v1.a = 1.0f;
            m_count = 1;
            return;
        }
        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
        {
            float inv = 1.0f / (d12_1 + d12_2);
            m_v1.a = d12_1 * inv;
            m_v2.a = d12_2 * inv;
            m_count = 2;
            return;
        }
        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
        {
            float inv = 1.0f / (d13_1 + d13_2);
            m_v1.a = d13_1 * inv;
            m_v3.a = d13_2 * inv;
            m_count = 2;
            m_v2 = m_v3;
            return;
        }
        if (d12_1 <= 0.0f && d23_2 <= 0.0f)
        {
            m_v2.a = 1.0f;
            m_count = 1;
            m_v1 = m_v2;
            return;
        }
        if (d13_1 <= 0.0f && d23_1 <= 0.0f)
        {
            m_v3.a = 1.0f;
            m_count = 1;
            m_v1 = m_v3;
            return;
        }
        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
        {
            float inv = 1.0f / (d23_1 + d23_2);
            m_v2.a = d23_1 * inv;
            m_v3.a = d23_2 * inv;
            m_count = 2;
            // Packs the survivors into the first two slots as w3, w2; each vertex carries its own
            // weight, so the order does not matter.
            m_v1 = m_v3;
            return;
        }
        // The origin is inside the triangle.
        float inv = 1.0f / (d123_1 + d123_2 + d123_3);
        m_v1.a = d123_1 * inv;
        m_v2.a = d123_2 * inv;
        m_v3.a = d123_3 * inv;
        m_count = 3;
    }

    SimplexVertex m_v1, m_v2, m_v3;
    int32 m_count;
};
} // namespace b2DistanceDetail

// The caller must set cache->count, with zero for a cold start; the cache is overwritten on
// return.
void Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input)
{
    b2_gjkCalls.fetch_add(1, std::memory_order_relaxed);

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    b2Transform transformA = input->transformA;
    b2Transform transformB = input->transformB;

    b2DistanceDetail::Simplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);
    b2DistanceDetail::SimplexVertex* vertices = &simplex.m_v1;

    constexpr int32 kMaxIterations = 20;
    int32 saveA[3], saveB[3];
    int32 iteration = 0;
    while (iteration < kMaxIterations)
    {
        // Saved before the reduction, because a solve may drop a vertex that the next support
        // search finds again. Checking only the survivors could let the loop cycle.
        int32 saveCount = simplex.m_count;
        for (int32 i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }

        switch (simplex.m_count)
        {
        case 1:
            break;
        case 2:
            simplex.Solve2();
            break;
        case 3:
            simplex.Solve3();
            break;
        default:
            break;
        }

        // The origin is inside the triangle: the shapes overlap.
        if (simplex.m_count == 3)
            break;

        // The length test below is written in negated form, so a NaN direction ends the loop as
        // well.
        b2Vec2 d = simplex.GetSearchDirection();
        // The origin is (nearly) on the simplex; no direction can be trusted.
        if (!(d.LengthSquared() >= b2_epsilon * b2_epsilon))
            break;

        b2DistanceDetail::SimplexVertex* vertex = vertices + simplex.m_count;
        // A's farthest vertex against d and B's farthest along d together give the point of B - A
        // farthest along d. The direction is rotated into each local frame because the proxy's
        // vertices are local.
        vertex->indexA = proxyA->GetSupport(b2MulT(transformA.q, -d));
        vertex->wA = b2Mul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(b2MulT(transformB.q, d));
        vertex->wB = b2Mul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;

        ++iteration;
        b2_gjkIters.fetch_add(1, std::memory_order_relaxed);

        // A repeated support point means no progress: done.
        bool duplicate = false;
        for (int32 i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        // The new vertex stays beyond m_count, so the result uses the simplex just solved.
        if (duplicate)
            break;
        ++simplex.m_count;
    }
    b2AtomicMax(b2_gjkMaxIters, iteration);

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = b2Distance(output->pointA, output->pointB);
    output->iterations = iteration;
    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        float rA = proxyA->m_radius;
        float rB = proxyB->m_radius;
        // Core points 5 apart with radii 1 and 2 give a distance of 2, with pointA moved by 1 and
        // pointB by 2 toward each other.
        if (output->distance > rA + rB && output->distance > b2_epsilon)
        {
            // Move the witness points onto the surfaces.
            output->distance -= rA + rB;
            b2Vec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            // Touching or overlapping shapes share the midpoint and report zero, so the depth of
            // overlap cannot be read from the output.
            b2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

bool TestOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
    const b2Transform& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    b2SimplexCache cache;
    // With a zero count ReadCache uses no other field, so the rest of the cache can stay unset.
    cache.count = 0;
    b2DistanceOutput output;
    Distance(&output, &cache, &input);
    // Overlap gives exactly zero since radii are included; the tolerance also counts gaps of
    // rounding size as contact.
    return output.distance < 10.0f * b2_epsilon;
}
} // namespace physics2d
