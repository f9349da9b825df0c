// Distance between convex shapes (GJK) of the 2D rigid-body engine, with its warm-start cache and
// the overlap test built on it. Pure functions of their arguments plus relaxed diagnostic
// counters: any thread.
#pragma once

#include <atomic>

#include "Modules/Physics2D/Engine/b2Math.h"

namespace physics2d
{
class b2Shape;

/// A convex point set with a radius, as the distance routines see a shape's child.
struct b2DistanceProxy
{
    b2DistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}

    /// The proxy of a shape's child; the shape must outlive the proxy. An unknown or reserved
    /// type is logged and gives a one-point proxy at the origin.
    void Set(const b2Shape* shape, int32 index);

    /// The vertex farthest along d (the first of equal values).
    int32 GetSupport(const b2Vec2& d) const
    {
        int32 bestIndex = 0;
        float bestValue = b2Dot(m_vertices[0], d);
        for (int32 i = 1; i < m_count; ++i)
        {
            float value = b2Dot(m_vertices[i], d);
            if (value > bestValue)
            {
                bestIndex = i;
                bestValue = value;
            }
        }
        return bestIndex;
    }
    int32 GetVertexCount() const { return m_count; }
    const b2Vec2& GetVertex(int32 index) const { return m_vertices[index]; }

    b2Vec2 m_buffer[2];
    const b2Vec2* m_vertices;
    int32 m_count;
    float m_radius;
};

/// Warm start of Distance: the simplex vertices of the last call. Set count to 0 on first use.
struct b2SimplexCache
{
    float metric;
    uint16 count;
    uint8 indexA[3];
    uint8 indexB[3];
};

struct b2DistanceInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii;
};

struct b2DistanceOutput
{
    b2Vec2 pointA;
    b2Vec2 pointB;
    float distance;
    int32 iterations;
};

/// Process-wide diagnostics of Distance; results never depend on them.
extern std::atomic<int32> b2_gjkCalls;
extern std::atomic<int32> b2_gjkIters;
extern std::atomic<int32> b2_gjkMaxIters;

/// Raises counter to value when it is smaller.
template <typename T>
inline void b2AtomicMax(std::atomic<T>& counter, T value)
{
    T current = counter.load(std::memory_order_relaxed);
    while (current < value && !counter.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
    }
}

/// The closest points of two proxies; cache is read and written.
void Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);

/// True when the two shapes' children overlap (distance below 10 epsilon).
bool TestOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
    const b2Transform& xfB);
} // namespace physics2d
