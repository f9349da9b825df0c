// 2D queries: the raycast (all colliders along a segment, nearest first), the overlap at a point
// and the intersection of a 3D ray with the 2D colliders. Each applies a contact filter, the
// settings' trigger and start-inside rules, pulls pending transform edits first and returns
// nothing on an empty world. Query objects live on the caller's stack. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics2D/Engine/b2WorldCallbacks.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider2D;
class Rigidbody2D;
namespace physics2d
{
class b2Body;
}

// The scripts' contact filter (28 bytes); angles in degrees.
struct ContactFilter2D
{
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useOutsideDepth = false;
    bool useNormalAngle = false;
    bool useOutsideNormalAngle = false;
    uint8_t padding[2] = {0, 0};
    int32_t layerMask = -1;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;

    static constexpr float kMaxDepth = 3.4028235e38f;
    static constexpr float kNormalAngleUpperLimit = 359.9999f;
    // Infinite depths to the float range, swapped bounds put in order, angles into [0, 359.9999].
    void Normalize();
};
static_assert(sizeof(ContactFilter2D) == 28, "the scripts' filter layout");

class PhysicsQuery2D
{
public:
    virtual ~PhysicsQuery2D() {}

    // Hits appended to results, sorted by fraction (ties keep their discovery order).
    static int Raycast(const Vector2f& origin, const Vector2f& end, const ContactFilter2D& filter, const Collider2D* ignore,
        bool startInside, dynamic_array<RaycastHit2DRecord>& results);
    static int RaycastLimited(const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
        const Collider2D* ignore, bool startInside, RaycastHit2DRecord* out, int capacity, float distance);
    // Colliders containing the point, sorted by their transform's z.
    static int OverlapPoint(const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignore,
        dynamic_array<Collider2D*>& results, const Rigidbody2D* ignoreBody = nullptr);
    // Hits of a 3D ray on the colliders' planes, sorted by depth along the ray.
    static int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
        const Collider2D* ignore, dynamic_array<RaycastHit2DRecord>& results);
};

class Raycast2DQuery : public physics2d::b2RayCastCallback
{
public:
    // Hits go after results[first]; earlier entries belong to the caller.
    Raycast2DQuery(const ContactFilter2D& filter, const Collider2D* ignore, const Vector2f& origin, const Vector2f& end,
        dynamic_array<RaycastHit2DRecord>& results, size_t first = 0)
        : m_Filter(filter), m_Ignore(ignore), m_Origin(origin), m_End(end), m_Results(results), m_First(first)
    {
    }
    float ReportFixture(physics2d::b2Fixture* fixture, const physics2d::b2Vec2& point, const physics2d::b2Vec2& normal,
        float fraction) override;

private:
    ContactFilter2D m_Filter;
    const Collider2D* m_Ignore;
    Vector2f m_Origin;
    Vector2f m_End;
    dynamic_array<RaycastHit2DRecord>& m_Results;
    size_t m_First;
};

class Overlap2DQueryBase : public physics2d::b2QueryCallback
{
public:
    Overlap2DQueryBase(const ContactFilter2D& filter, const Collider2D* ignore, const physics2d::b2Body* ignoreBody,
        dynamic_array<Collider2D*>& results)
        : m_Filter(filter), m_Ignore(ignore), m_IgnoreBody(ignoreBody), m_Results(results)
    {
    }
    bool ReportFixture(physics2d::b2Fixture* fixture) override;
    virtual physics2d::b2AABB GetQueryBox() const = 0;
    virtual bool TestShape(physics2d::b2Fixture& fixture) const = 0;

protected:
    ContactFilter2D m_Filter;
    const Collider2D* m_Ignore;
    const physics2d::b2Body* m_IgnoreBody;
    dynamic_array<Collider2D*>& m_Results;
};

class OverlapPointQuery2D : public Overlap2DQueryBase
{
public:
    OverlapPointQuery2D(const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignore,
        const physics2d::b2Body* ignoreBody, dynamic_array<Collider2D*>& results)
        : Overlap2DQueryBase(filter, ignore, ignoreBody, results), m_Point(point)
    {
    }
    physics2d::b2AABB GetQueryBox() const override;
    bool TestShape(physics2d::b2Fixture& fixture) const override;

private:
    Vector2f m_Point;
};
