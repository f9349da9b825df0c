// Shared by the 2D rigid-body engine tests: an error-log counter, seeded random values, and the
// conversion of engine shapes and poses into the reference library's plain records.
#pragma once

#include <atomic>
#include <cstdarg>
#include <random>

#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Runtime/Logging/LogAssert.h"
#include "Tests/Modules/Physics2D/Box2DOracle.h"

namespace physics2d_test
{
/// Counts the error entries logged while it lives.
class ErrorLogCounter
{
public:
    // The count is shared by all instances, so use one counter at a time: creating a second one
    // sets the first one's count back to zero.
    ErrorLogCounter()
    {
        Count().store(0);
        AddLogPrintHook(&Hook);
    }
    ~ErrorLogCounter() { RemoveLogPrintHook(&Hook); }
    int Errors() const { return Count().load(); }

private:
    // Static because the log hook is a plain function with no object to reach, and atomic because
    // entries may be logged from other threads.
    static std::atomic<int>& Count()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static void Hook(LogType type, const char*, va_list)
    {
        // Only plain errors count; warnings and the other log types pass by.
        if (type == LogType_Error)
            Count().fetch_add(1);
    }
};

// Seeded values for the randomised tests. The engine's sequence is fixed by the standard but the
// distributions are not, so a seed repeats its values only with the same standard library.
class Random
{
public:
    explicit Random(unsigned seed) : m_engine(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }

    /// A random convex polygon of 3 to 8 vertices inside radius r (points on a circle).
    physics2d::b2PolygonShape Polygon(float r)
    {
        // Tries again until Set accepts the points, since random ones may be too close together or
        // nearly in line. The radius varies between 0.3 r and r, so a point can fall inside the
        // hull of the others and the polygon can end up with fewer vertices than were drawn.
        for (;;)
        {
            int count = Int(3, 8);
            physics2d::b2Vec2 points[8];
            for (int i = 0; i < count; ++i)
            {
                float angle = Uniform(0.0f, 6.2831855f);
                float radius = Uniform(0.3f * r, r);
                points[i].Set(radius * std::cos(angle), radius * std::sin(angle));
            }
            physics2d::b2PolygonShape polygon;
            if (polygon.Set(points, count))
                return polygon;
        }
    }

private:
    std::mt19937 m_engine;
};

inline box2d_oracle::Vec ToOracle(const physics2d::b2Vec2& v)
{
    return box2d_oracle::Vec{v.x, v.y};
}

inline box2d_oracle::ShapeDesc Describe(const physics2d::b2CircleShape& circle)
{
    box2d_oracle::ShapeDesc d;
    // The type codes 0, 1 and 2 written by the Describe overloads are the ones SceneShape switches
    // on, so keep them in step.
    d.type = 0;
    d.radius = circle.m_radius;
    d.center = ToOracle(circle.m_p);
    return d;
}

inline box2d_oracle::ShapeDesc Describe(const physics2d::b2EdgeShape& edge)
{
    box2d_oracle::ShapeDesc d;
    d.type = 1;
    d.radius = edge.m_radius;
    d.v[0] = ToOracle(edge.m_vertex1);
    d.v[1] = ToOracle(edge.m_vertex2);
    return d;
}

// Normals and centroid are copied instead of being worked out again, so both libraries start from
// identical numbers. Entries past count are not written.
inline box2d_oracle::ShapeDesc Describe(const physics2d::b2PolygonShape& polygon)
{
    box2d_oracle::ShapeDesc d;
    d.type = 2;
    d.radius = polygon.m_radius;
    d.count = polygon.m_count;
    for (int i = 0; i < polygon.m_count; ++i)
    {
        d.v[i] = ToOracle(polygon.m_vertices[i]);
        d.n[i] = ToOracle(polygon.m_normals[i]);
    }
    d.centroid = ToOracle(polygon.m_centroid);
    return d;
}

inline physics2d::b2Transform ToTransform(const box2d_oracle::Pose& pose)
{
    physics2d::b2Transform xf;
    xf.Set(physics2d::b2Vec2(pose.x, pose.y), pose.angle);
    return xf;
}
} // namespace physics2d_test
