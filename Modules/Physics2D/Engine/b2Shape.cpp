/*
 * Checks a shape's numbers before it enters the simulation and logs the first reason for refusing
 * it. The radius test applies to every type; the type tag then selects the cast and the checks of
 * that class's own fields, so m_type must match the real class.
 */
#include "Modules/Physics2D/Engine/b2Shape.h"

#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2ShapeDetail
{
// Returns false in every case, so a check can log and refuse in a single return statement.
bool RefuseShape(const char* reason)
{
    core::string message("Physics2D shape refused: ");
    message += reason;
    ErrorString(message);
    return false;
}
} // namespace b2ShapeDetail

bool b2IsValidShape(const b2Shape& shape)
{
    using b2ShapeDetail::RefuseShape;
    // The finiteness test is needed beside the sign test because NaN compares false with 0 and
    // would pass the latter.
    if (!b2IsValid(shape.m_radius) || shape.m_radius < 0.0f)
        return RefuseShape("the radius must be finite and not negative");

    switch (shape.GetType())
    {
    case b2Shape::e_circle:
        if (!static_cast<const b2CircleShape&>(shape).m_p.IsValid())
            return RefuseShape("the circle's centre is not finite");
        return true;
    case b2Shape::e_edge:
    {
        const b2EdgeShape& edge = static_cast<const b2EdgeShape&>(shape);
        // The two outer vertices count only when their flags are set, so an edge without them may
        // hold any values there.
        if (!edge.m_vertex1.IsValid() || !edge.m_vertex2.IsValid() ||
            (edge.m_hasVertex0 && !edge.m_vertex0.IsValid()) || (edge.m_hasVertex3 && !edge.m_vertex3.IsValid()))
            return RefuseShape("an edge vertex is not finite");
        return true;
    }
    case b2Shape::e_capsule:
    {
        const b2CapsuleShape& capsule = static_cast<const b2CapsuleShape&>(shape);
        if (!capsule.m_vertex1.IsValid() || !capsule.m_vertex2.IsValid())
            return RefuseShape("a capsule vertex is not finite");
        return true;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape& polygon = static_cast<const b2PolygonShape&>(shape);
        // Must come before the loop, which uses m_count to index the fixed vertex and normal
        // arrays.
        if (polygon.m_count < 3 || polygon.m_count > b2_maxPolygonVertices)
            return RefuseShape("a polygon needs 3 to 8 vertices");
        if (!polygon.m_centroid.IsValid())
            return RefuseShape("the polygon's centroid is not finite");
        for (int32 i = 0; i < polygon.m_count; ++i)
        {
            if (!polygon.m_vertices[i].IsValid() || !polygon.m_normals[i].IsValid())
                return RefuseShape("a polygon vertex or normal is not finite");
            // The tolerance is on the squared length: a normal of length 1.0004 gives about 1.0008
            // and passes, one of 1.001 gives about 1.002 and is refused.
            if (b2Abs(polygon.m_normals[i].LengthSquared() - 1.0f) > 1e-3f)
                return RefuseShape("a polygon normal is not unit length");
        }
        return true;
    }
    default:
        // The reserved e_chain type also ends here.
        return RefuseShape("unknown shape type");
    }
}
} // namespace physics2d
