// GeometryUtil: the game's 3-D geometry for picking, dragging, snapping and placement: vector and
// angle tests with fixed tolerances, lines, rays, planes and segments, closest points and
// intersections, rotation frames carried through two hidden scratch transforms, rectangle
// clamping and screen distances to the mouse. Everything is static; an instance is only a marker
// component. The scratch transforms are made by the class initialiser (hidden, never saved, kept
// across scene loads, the frame helper under the pivot helper). Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Matrix4x4.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"
#include "Managed/OndrelEngine/CoreModule/Math/Ray.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
class GeometryUtil : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GeometryUtil, OndrelEngine::MonoBehaviour)
public:
    using Vector3 = OndrelEngine::Vector3;
    using Quaternion = OndrelEngine::Quaternion;
    using Ray = OndrelEngine::Ray;
    using Plane = OndrelEngine::Plane;
    using TransformRef = mr::Ref<OndrelEngine::Transform>;

    static constexpr std::u16string_view kFrameHelperName = u"GeometryUtil.FrameHelper";
    static constexpr std::u16string_view kPivotHelperName = u"GeometryUtil.PivotHelper";
    // |a x b| below this: parallel. Plane offsets and point-to-line distances use the same value.
    static constexpr float kParallelTolerance = 0.01f;
    static constexpr float kIntersectTolerance = 0.006f;
    static constexpr float kCoplanarTolerance = 0.00001f;

    // One plane that other planes are tested against (SamePlane).
    class PlaneMatch : public mr::Object
    {
        MR_CLASS(PlaneMatch, mr::Object)
    public:
        Plane plane;
        void ctor(Plane match)
        {
            Base::ctor();
            plane = match;
        }
        bool Matches(Plane other) { return SamePlane(plane, other); }
    };

    float gizmoSize;
    OndrelEngine::Color gizmoColor;

    struct Statics
    {
        mr::Ref<OndrelEngine::Transform> frameHelper;
        mr::Ref<OndrelEngine::Transform> pivotHelper;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { EnsureHelpers(); }
    void ctor()
    {
        gizmoSize = 0.5f;
        Base::ctor();
    }

    // Runs the class initialiser (once), which makes the scratch transforms; a pair destroyed
    // since is made again, so one pair exists afterwards.
    static void Prepare()
    {
        (void)S();
        EnsureHelpers();
    }
    // Makes the pair again when either was destroyed; otherwise nothing.
    static void EnsureHelpers();

    // ---- vectors and angles
    static bool AreParallel(Vector3 a, Vector3 b) { return Vector3::Magnitude(Vector3::Cross(a, b)) < kParallelTolerance; }
    static bool SameDirection(Vector3 a, Vector3 b) { return AreParallel(a, b) && Vector3::Dot(a, b) > 0.0f; }
    static bool IsOnPositiveSide(Vector3 a, Vector3 b) { return Vector3::Dot(a, b) > 0.0f; }
    static bool ArePerpendicular(Vector3 a, Vector3 b, float tolerance);
    // Whether v does not point along the main camera's view (true without a main camera).
    static bool FacesAwayFromView(Vector3 v);
    // Degrees, signed about the axis, from atan2.
    static float SignedAngleAtan(Vector3 from, Vector3 to, Vector3 axis);
    // Degrees: the unsigned angle with the sign of (axis x from) . to (zero counts as positive).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    // Radians: pi/2 - acos(a . b), the dot product clamped to [-1, 1].
    static float AngleFromPlane(Vector3 a, Vector3 b);
    // Radians: acos(a . b), the dot product clamped to [-1, 1].
    static float AngleBetween(Vector3 a, Vector3 b);
    static float TripleProduct(Vector3 a, Vector3 b, Vector3 c) { return Vector3::Dot(Vector3::Cross(c, a), b); }
    static Vector3 WithLength(Vector3 v, float length) { return Vector3::Normalize(v) * length; }
    static Vector3 Lengthen(Vector3 v, float d) { return Vector3::Normalize(v) * (Vector3::Magnitude(v) + d); }
    // v without its component along n (a unit vector).
    static Vector3 RemoveComponent(Vector3 v, Vector3 n) { return v - n * Vector3::Dot(n, v); }
    // The average point; zero for none.
    static Vector3 Centroid(mr::Array<Vector3> points);

    // ---- lines, rays and planes (directions of unit length where a projection needs one)
    static Vector3 ProjectOnLine(Vector3 origin, Vector3 direction, Vector3 point)
    {
        return origin + direction * Vector3::Dot(point - origin, direction);
    }
    static Vector3 ProjectOnRay(Ray ray, Vector3 point) { return ProjectOnLine(ray.m_Origin, ray.m_Direction, point); }
    static float DistanceToLine(Vector3 origin, Vector3 direction, Vector3 point)
    {
        return Vector3::Magnitude(Vector3::Cross(direction, point - origin));
    }
    static float DistanceToRay(Ray ray, Vector3 point) { return DistanceToLine(ray.m_Origin, ray.m_Direction, point); }
    static float PlaneOffset(Vector3 normal, Vector3 planePoint, Vector3 point) { return Vector3::Dot(normal, point - planePoint); }
    // The point moved along the (normalised) normal onto the plane.
    static Vector3 ProjectOnPlane(Vector3 normal, Vector3 planePoint, Vector3 point)
    {
        return point - Vector3::Normalize(normal) * PlaneOffset(normal, planePoint, point);
    }
    static bool SameLine(Ray a, Ray b) { return DistanceToRay(a, b.m_Origin) < kParallelTolerance && AreParallel(a.m_Direction, b.m_Direction); }
    static bool SamePlane(Plane a, Plane b);
    // True for one ray; none is a caller's error (logged) and counts as true.
    static bool AllCollinear(mr::Array<Ray> rays);
    static bool AllCoplanar(mr::Array<Plane> planes);
    // The ray (unit direction) meets the plane; planes behind the origin count too. False with
    // the zero point when the ray runs parallel to the plane.
    static bool IntersectRayPlane(Vector3& point, Vector3 origin, Vector3 direction, Vector3 planePoint, Vector3 planeNormal);
    // The meeting point of two lines; normal gets D1 x D2. False (point zero) for lines too close
    // to parallel or skew for the test.
    static bool IntersectLines(Vector3& point, Vector3& normal, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2);
    // Where the segment (start, start + vector) meets the line, when both lie in one plane.
    static bool IntersectSegmentLine(Vector3& point, Vector3 start, Vector3 vector, Vector3 linePoint, Vector3 lineDirection);
    // The mutually closest points of two lines; false (both zero) for parallel lines.
    static bool ClosestPointsOnLines(Vector3& point1, Vector3& point2, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2);
    // The plane normal and the centre of the circle through three points.
    static bool Circumcircle(Vector3& normal, Vector3& centre, Vector3 p0, Vector3 p1, Vector3 p2);

    // ---- segments and the screen
    // 1 before a, 0 within |b - a| of a (and not before it), 2 beyond.
    static int32_t ClassifyOnSegment(Vector3 a, Vector3 b, Vector3 point);
    static Vector3 ClosestPointOnSegment(Vector3 a, Vector3 b, Vector3 point);
    static bool SegmentsCross(Vector3 p, Vector3 q, Vector3 a, Vector3 b);
    // Whether the point lies within the rectangle a, b, c, d (c opposite a), its height off the
    // rectangle's plane counting as distance.
    static bool PointInQuad(Vector3 point, Vector3 a, Vector3 c, Vector3 b, Vector3 d);
    // Corners in order along the border.
    static bool SegmentTouchesQuad(Vector3 p, Vector3 q, Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3);
    // Pixels from the mouse to the segment a-b taken to the screen by the main camera; +infinity
    // without a main camera (logged).
    static float MouseDistanceToSegment(Vector3 a, Vector3 b);
    static float MouseDistanceToPoint(Vector3 a, float radius);
    // The viewport distance of a and b scaled by the main camera's orthographic size.
    static float ViewportDistance(Vector3 a, Vector3 b);

    // ---- rotations and frames
    static Quaternion RotationBetween(Quaternion q1, Quaternion q2) { return q2 * Quaternion::Inverse(q1); }
    static Quaternion RelativeRotation(Quaternion q1, Quaternion q2) { return Quaternion::Inverse(q2) * q1; }
    static Vector3 Forward(Quaternion q) { return q * Vector3(0.0f, 0.0f, 1.0f); }
    static Vector3 Up(Quaternion q) { return q * Vector3(0.0f, 1.0f, 0.0f); }
    static Vector3 Right(Quaternion q) { return q * Vector3(1.0f, 0.0f, 0.0f); }
    static Quaternion MatrixRotation(OndrelEngine::Matrix4x4 m);
    static Vector3 MatrixPosition(OndrelEngine::Matrix4x4 m);
    static Quaternion WorldToLocalRotation(TransformRef parent, Quaternion worldRotation);
    static Quaternion LocalToWorldRotation(TransformRef parent, Quaternion localRotation);
    // The pose carried rigidly from the source frame to the target frame.
    static void MovePoseBetweenFrames(Quaternion& rotation, Vector3& position, Quaternion targetRotation, Vector3 targetPosition,
        Quaternion sourceRotation, Vector3 sourcePosition, Quaternion poseRotation, Vector3 posePosition);
    static void AlignRotation(TransformRef target, Vector3 forward1, Vector3 up1, Vector3 forward2, Vector3 up2);
    static void AlignAndPlace(TransformRef target, Vector3 forward1, Vector3 up1, Vector3 forward2, Vector3 up2, Vector3 worldPoint, Vector3 localPoint);
    static void Place(TransformRef target, Vector3 position, Vector3 forward, Vector3 up);

    // ---- rectangles and bounds (x and y only)
    static OndrelEngine::Rect KeepRectInside(OndrelEngine::Rect outer, OndrelEngine::Rect inner);
    static Vector3 KeepRectInsideOffset(OndrelEngine::Rect outer, OndrelEngine::Rect inner);
    static OndrelEngine::Bounds KeepBoundsInside(OndrelEngine::Bounds outer, OndrelEngine::Bounds inner);
    static Vector3 KeepBoundsInsideOffset(OndrelEngine::Bounds outer, OndrelEngine::Bounds inner);
};
} // namespace Brelloq
