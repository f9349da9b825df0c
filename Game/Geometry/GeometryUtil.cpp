/*
 * Computes angles, intersections, closest points and placements from plain vectors, mostly as pure
 * functions built on one another. Circumcircle and SegmentsCross rest on ClosestPointsOnLines, and
 * the segment tests rest on ClassifyOnSegment. The rotation and pose conversions instead work
 * through two shared scratch transforms, so each calls Prepare first and leaves the frame helper
 * under the pivot helper for the next caller. Screen distances go through the main camera and give
 * infinity when there is none. Intersection methods report success as a bool and write the point
 * to a reference argument.
 */
#include "Game/Geometry/GeometryUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Util/PersistentObjects.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Vector3;
using OndrelEngine::Quaternion;

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kHalfPi = 1.5707963f;

// Only the transform is handed back; the game object behind it is hidden, left out of saving and
// passed to PersistentObjects, so the references in Statics stay usable between calls.
mr::Ref<OndrelEngine::Transform> MakeHelper(std::u16string_view name)
{
    mr::Ref<OndrelEngine::GameObject> helper = mr::New<OndrelEngine::GameObject>(mr::String::FromUtf16(name.data(), name.size()));
    helper->set_hideFlags(OndrelEngine::HideFlags::HideAndDontSave);
    PersistentObjects::Keep(helper);
    return helper->get_transform();
}

// Values past either end count as the end itself: 1.0000001 gives 0 and -1.0000001 gives pi.
float ClampedAcos(float dot)
{
    return std::acos(std::clamp(dot, -1.0f, 1.0f));
}

// The main camera, or null after one error line naming the operation.
mr::Ref<OndrelEngine::Camera> MainCameraFor(std::u16string_view operation)
{
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!IsLive(camera))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"GeometryUtil: no main camera for "_ms, TextOf(operation))));
        return nullptr;
    }
    return camera;
}

// Screen and viewport points carry their distance from the camera in z. Zeroing it keeps that
// depth out of a distance measured on the screen.
Vector3 DropDepth(Vector3 v)
{
    return Vector3(v.x, v.y, 0.0f);
}
} // namespace

void GeometryUtil::EnsureHelpers()
{
    // cctor calls this method, so it takes the storage directly instead of going through S(),
    // which runs the class initialiser.
    Statics& statics = StaticsStorage();
    // Both must be live: with either one gone the pair is made anew, because MovePoseBetweenFrames
    // needs the parent link between them.
    if (IsLive(statics.frameHelper) && IsLive(statics.pivotHelper))
        return;
    statics.frameHelper = MakeHelper(kFrameHelperName);
    statics.pivotHelper = MakeHelper(kPivotHelperName);
    statics.frameHelper->SetParent(statics.pivotHelper);
}

bool GeometryUtil::ArePerpendicular(Vector3 a, Vector3 b, float tolerance)
{
    return std::fabs(Vector3::Dot(a, b)) < tolerance;
}

// A vector exactly across the view has a dot product of 0 and counts as facing away.
bool GeometryUtil::FacesAwayFromView(Vector3 v)
{
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!IsLive(camera))
        return true;
    return !(Vector3::Dot(camera->get_transform()->get_forward(), v) > 0.0f);
}

// The sine part comes from the cross product along the axis and the cosine part from the dot
// product, so the lengths of from and to cancel out, but the axis should be a unit vector. From
// (1,0,0) to (0,1,0) about (0,0,1) is atan2(1, 0), or 90 degrees.
float GeometryUtil::SignedAngleAtan(Vector3 from, Vector3 to, Vector3 axis)
{
    return std::atan2(Vector3::Dot(Vector3::Cross(from, to), axis), Vector3::Dot(from, to)) * kRadiansToDegrees;
}

float GeometryUtil::SignedAngle(Vector3 from, Vector3 to, Vector3 axis)
{
    const float angle = Vector3::Angle(from, to);
    // Only the sign depends on the axis, so its length does not matter. From (1,0,0) to (0,1,0)
    // about (0,0,1), axis x from is (0,1,0) and the dot product is 1, giving +90; turning the axis
    // round gives -90.
    return Vector3::Dot(Vector3::Cross(axis, from), to) < 0.0f ? -angle : angle;
}

// With unit vectors, b being the plane's normal, this is the elevation of a above the plane: a dot
// product of 0.5 gives 1.571 - 1.047 = 0.524 radians, or 30 degrees, and a vector lying in the
// plane gives 0.
float GeometryUtil::AngleFromPlane(Vector3 a, Vector3 b)
{
    // Clamped: two unit vectors that rounding puts a hair past 1 would otherwise give NaN.
    return kHalfPi - ClampedAcos(Vector3::Dot(a, b));
}

float GeometryUtil::AngleBetween(Vector3 a, Vector3 b)
{
    return ClampedAcos(Vector3::Dot(a, b));
}

Vector3 GeometryUtil::Centroid(mr::Array<Vector3> points)
{
    // A null array counts as empty, and the early return keeps the division below from dividing by
    // zero.
    const int32_t count = points ? points.get_Length() : 0;
    if (count == 0)
        return Vector3();
    Vector3 sum;
    for (int32_t i = 0; i < count; ++i)
        sum = sum + points[i];
    return sum / static_cast<float>(count);
}

bool GeometryUtil::SamePlane(Plane a, Plane b)
{
    return std::fabs(a.m_Distance - b.m_Distance) < kParallelTolerance && AreParallel(a.m_Normal, b.m_Normal);
}

bool GeometryUtil::AllCollinear(mr::Array<Ray> rays)
{
    const int32_t count = rays ? rays.get_Length() : 0;
    if (count == 0)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"GeometryUtil.AllCollinear: no rays to compare"_ms));
        return true;
    }
    for (int32_t i = 1; i < count; ++i)
    {
        // Each ray is held against the first one, not its neighbour, so small deviations within
        // the tolerance cannot add up along the array.
        if (!SameLine(rays[0], rays[i]))
            return false;
    }
    return true;
}

bool GeometryUtil::AllCoplanar(mr::Array<Plane> planes)
{
    const int32_t count = planes ? planes.get_Length() : 0;
    // A null array, none or one plane is true without a log line, unlike the empty case of
    // AllCollinear.
    if (count < 2)
        return true;
    mr::Ref<PlaneMatch> match = mr::New<PlaneMatch>(planes[0]);
    for (int32_t i = 1; i < count; ++i)
    {
        if (!match->Matches(planes[i]))
            return false;
    }
    return true;
}

bool GeometryUtil::IntersectRayPlane(Vector3& point, Vector3 origin, Vector3 direction, Vector3 planePoint, Vector3 planeNormal)
{
    const float den = Vector3::Dot(direction, planeNormal);
    // Only an exact zero counts as parallel; a direction that is merely close to parallel still
    // gives a point, possibly very far away.
    if (den == 0.0f)
    {
        point = Vector3();
        return false;
    }
    // The quotient is a distance along the direction only when that is a unit vector, since
    // WithLength normalises it. From (0,5,0) along (0,-1,0) to the plane y = 0 with normal
    // (0,1,0), it is -5 / -1 = 5 and the point is the origin. A negative quotient steps backwards.
    point = origin + WithLength(direction, Vector3::Dot(planePoint - origin, planeNormal) / den);
    return true;
}

// The normal is written even when the result is false. With p1 at the origin, d1 (1,0,0), p2
// (3,5,0) and d2 (0,1,0), the normal is (0,0,1), m is (1,0,0), den is 1 and the point is (3,0,0).
bool GeometryUtil::IntersectLines(Vector3& point, Vector3& normal, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2)
{
    point = Vector3();
    normal = Vector3::Cross(d1, d2);
    // M is normal to the plane that holds line 2 and N; line 1 meets that plane at the answer.
    const Vector3 m = Vector3::Cross(d2, normal);
    // This equals the squared length of d1 x d2, so it grows with the lengths of both directions.
    // For unit directions the limit of 0.006 means a sine of about 0.077, which turns down lines
    // less than roughly 4.4 degrees apart.
    const float den = Vector3::Dot(d1, m);
    if (!(std::fabs(den) > kIntersectTolerance))
        return false;
    point = p1 + d1 * (Vector3::Dot(p2 - p1, m) / den);
    return true;
}

bool GeometryUtil::IntersectSegmentLine(Vector3& point, Vector3 start, Vector3 vector, Vector3 linePoint, Vector3 lineDirection)
{
    point = Vector3();
    const Vector3 toLine = linePoint - start;
    // The triple product is the volume spanned by the three vectors, and it vanishes when segment
    // and line share a plane. It scales with their lengths, so long vectors meet a stricter test.
    if (!(std::fabs(TripleProduct(toLine, vector, lineDirection)) < kCoplanarTolerance))
        return false;
    const Vector3 across = Vector3::Cross(vector, lineDirection);
    const float s = Vector3::Dot(Vector3::Cross(toLine, lineDirection), across) / Vector3::SqrMagnitude(across);
    // s is the fraction of the segment at which the line is met, both ends included. Parallel
    // input makes it 0/0, and the negated form of the test rejects that NaN too.
    if (!(s >= 0.0f && s <= 1.0f))
        return false;
    point = start + vector * s;
    return true;
}

bool GeometryUtil::ClosestPointsOnLines(Vector3& point1, Vector3& point2, Vector3 p1, Vector3 d1, Vector3 p2, Vector3 d2)
{
    const float a = Vector3::Dot(d1, d1);
    const float b = Vector3::Dot(d1, d2);
    const float e = Vector3::Dot(d2, d2);
    // By Lagrange's identity this is the squared length of d1 x d2: zero for parallel directions,
    // or when one of them is the zero vector.
    const float den = a * e - b * b;
    if (den == 0.0f)
    {
        point1 = Vector3();
        point2 = Vector3();
        return false;
    }
    const Vector3 r = p1 - p2;
    const float c = Vector3::Dot(d1, r);
    const float f = Vector3::Dot(d2, r);
    // The two factors solve the pair of equations that make the joining vector perpendicular to
    // both lines. They are in units of d1 and d2, so the directions need not be normalised.
    point1 = p1 + d1 * ((b * f - e * c) / den);
    point2 = p2 + d2 * ((a * f - b * c) / den);
    return true;
}

// The centre is where the perpendicular bisectors of two sides meet; crossing the normal with a
// side gives its bisector's direction. For (0,0,0), (2,0,0) and (0,2,0) the bisectors start at
// (1,0,0) and (0,1,0) and meet at (1,1,0).
bool GeometryUtil::Circumcircle(Vector3& normal, Vector3& centre, Vector3 p0, Vector3 p1, Vector3 p2)
{
    normal = Vector3::Normalize(Vector3::Cross(p1 - p0, p2 - p0));
    const Vector3 mid1 = (p0 + p1) * 0.5f;
    const Vector3 mid2 = (p0 + p2) * 0.5f;
    // Both bisectors lie in the triangle's plane, so their closest points coincide and the second
    // one is dropped.
    Vector3 other;
    return ClosestPointsOnLines(centre, other, mid1, Vector3::Cross(normal, p1 - p0), mid2, Vector3::Cross(normal, p2 - p0));
}

int32_t GeometryUtil::ClassifyOnSegment(Vector3 a, Vector3 b, Vector3 point)
{
    // A point level with a, a itself included, gives 1. So does every point when a and b coincide,
    // because the dot product is then 0.
    if (Vector3::Dot(point - a, b - a) <= 0.0f)
        return 1;
    return Vector3::Magnitude(point - a) <= Vector3::Magnitude(b - a) ? 0 : 2;
}

Vector3 GeometryUtil::ClosestPointOnSegment(Vector3 a, Vector3 b, Vector3 point)
{
    switch (ClassifyOnSegment(a, b, point))
    {
    // A segment of no length never gets here: ClassifyOnSegment answers 1 for it, so b - a is not
    // zero when it is normalised.
    case 0: return ProjectOnLine(a, Vector3::Normalize(b - a), point);
    case 1: return a;
    default: return b;
    }
}

// Takes the closest points of the two carrying lines and asks whether each falls on its own
// segment. Parallel segments have no such pair and give false.
bool GeometryUtil::SegmentsCross(Vector3 p, Vector3 q, Vector3 a, Vector3 b)
{
    Vector3 onFirst, onSecond;
    if (!ClosestPointsOnLines(onFirst, onSecond, p, q - p, a, b - a))
        return false;
    return ClassifyOnSegment(p, q, onFirst) == 0 && ClassifyOnSegment(a, b, onSecond) == 0;
}

bool GeometryUtil::PointInQuad(Vector3 point, Vector3 a, Vector3 c, Vector3 b, Vector3 d)
{
    const Vector3 diagonal = c - a;
    // Lengthening the diagonal by minus half its length halves it, so this is the midpoint between
    // the opposite corners a and c.
    const Vector3 centre = a + Lengthen(diagonal, -Vector3::Magnitude(diagonal) / 2.0f);
    const Vector3 e1 = b - a;
    const Vector3 e2 = d - a;
    // The distance from the centre line along e2 tells how far the point lies out along e1, hence
    // the comparison with half of e1 below. In a rectangle 4 wide and 2 high, a point 1 to the
    // right of the centre has 1 <= 2 and 0 <= 1, so it is inside.
    const float toSecondAxis = Vector3::Magnitude(point - ProjectOnLine(centre, Vector3::Normalize(e2), point));
    const float toFirstAxis = Vector3::Magnitude(point - ProjectOnLine(centre, Vector3::Normalize(e1), point));
    return toSecondAxis <= Vector3::Magnitude(e1) * 0.5f && toFirstAxis <= Vector3::Magnitude(e2) * 0.5f;
}

bool GeometryUtil::SegmentTouchesQuad(Vector3 p, Vector3 q, Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3)
{
    // PointInQuad takes the opposite corner second, so the border order c0, c1, c2, c3 is passed
    // as c0, c2, c1, c3.
    if (PointInQuad(p, c0, c2, c1, c3) || PointInQuad(q, c0, c2, c1, c3))
        return true;
    return SegmentsCross(p, q, c0, c1) || SegmentsCross(p, q, c1, c2) || SegmentsCross(p, q, c2, c3) || SegmentsCross(p, q, c3, c0);
}

float GeometryUtil::MouseDistanceToSegment(Vector3 a, Vector3 b)
{
    mr::Ref<OndrelEngine::Camera> camera = MainCameraFor(u"MouseDistanceToSegment");
    if (!camera)
        return std::numeric_limits<float>::infinity();
    const Vector3 mouse = DropDepth(OndrelEngine::Input::get_mousePosition());
    Vector3 p = ClosestPointOnSegment(camera->WorldToScreenPoint(a), camera->WorldToScreenPoint(b), mouse);
    p.z = 0.0f;
    return Vector3::Magnitude(p - mouse);
}

// The radius is in pixels and is taken off the distance, so the result is negative inside the
// circle: 12 pixels away with a radius of 5 gives 7, 3 pixels away gives -2.
float GeometryUtil::MouseDistanceToPoint(Vector3 a, float radius)
{
    mr::Ref<OndrelEngine::Camera> camera = MainCameraFor(u"MouseDistanceToPoint");
    if (!camera)
        return std::numeric_limits<float>::infinity();
    return Vector3::Magnitude(DropDepth(camera->WorldToScreenPoint(a)) - DropDepth(OndrelEngine::Input::get_mousePosition())) - radius;
}

float GeometryUtil::ViewportDistance(Vector3 a, Vector3 b)
{
    mr::Ref<OndrelEngine::Camera> camera = MainCameraFor(u"ViewportDistance");
    if (!camera)
        return std::numeric_limits<float>::infinity();
    const Vector3 va = DropDepth(camera->WorldToViewportPoint(a));
    const Vector3 vb = DropDepth(camera->WorldToViewportPoint(b));
    return Vector3::Magnitude(va - vb) * camera->get_orthographicSize();
}

// Column 2 holds the matrix's z axis and column 1 its y axis, which are the forward and up vectors
// LookRotation takes.
Quaternion GeometryUtil::MatrixRotation(OndrelEngine::Matrix4x4 m)
{
    const OndrelEngine::Vector4 forward = m.GetColumn(2);
    const OndrelEngine::Vector4 up = m.GetColumn(1);
    return Quaternion::LookRotation(Vector3(forward.x, forward.y, forward.z), Vector3(up.x, up.y, up.z));
}

Vector3 GeometryUtil::MatrixPosition(OndrelEngine::Matrix4x4 m)
{
    const OndrelEngine::Vector4 column = m.GetColumn(3);
    return Vector3(column.x, column.y, column.z);
}

// Lets the engine do the conversion: the frame helper is hung under the parent, given the world
// rotation and read back locally.
Quaternion GeometryUtil::WorldToLocalRotation(TransformRef parent, Quaternion worldRotation)
{
    Prepare();
    mr::Ref<OndrelEngine::Transform> helper = StaticsStorage().frameHelper;
    mr::Ref<OndrelEngine::Transform> former = helper->get_parent();
    helper->SetParent(parent, false);
    helper->set_rotation(worldRotation);
    const Quaternion local = helper->get_localRotation();
    // The helper must go back under the pivot helper, or MovePoseBetweenFrames would no longer
    // carry it along, and it would stay tied to the caller's object.
    helper->SetParent(former, false);
    return local;
}

Quaternion GeometryUtil::LocalToWorldRotation(TransformRef parent, Quaternion localRotation)
{
    Prepare();
    mr::Ref<OndrelEngine::Transform> helper = StaticsStorage().frameHelper;
    mr::Ref<OndrelEngine::Transform> former = helper->get_parent();
    helper->SetParent(parent, false);
    helper->set_localRotation(localRotation);
    const Quaternion world = helper->get_rotation();
    helper->SetParent(former, false);
    return world;
}

// The order matters: the pivot takes the source frame first, the child is then set to the pose,
// and moving the pivot to the target takes the child with it. Without rotations, a source at
// (1,0,0), a pose at (3,0,0) and a target at (10,0,0) give (12,0,0).
void GeometryUtil::MovePoseBetweenFrames(Quaternion& rotation, Vector3& position, Quaternion targetRotation, Vector3 targetPosition,
    Quaternion sourceRotation, Vector3 sourcePosition, Quaternion poseRotation, Vector3 posePosition)
{
    Prepare();
    Statics& statics = StaticsStorage();
    statics.pivotHelper->set_position(sourcePosition);
    statics.pivotHelper->set_rotation(sourceRotation);
    // A scale left on the pivot would stretch the child's offset when the pivot turns or moves.
    statics.pivotHelper->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    statics.frameHelper->set_position(posePosition);
    statics.frameHelper->set_rotation(poseRotation);
    statics.pivotHelper->set_position(targetPosition);
    statics.pivotHelper->set_rotation(targetRotation);
    rotation = statics.frameHelper->get_rotation();
    position = statics.frameHelper->get_position();
}

// The inverse takes forward2 and up2 back to the plain z and y axes and the first factor takes
// those to forward1 and up1, so directions 2 are in the target's own space and directions 1 in the
// world.
void GeometryUtil::AlignRotation(TransformRef target, Vector3 forward1, Vector3 up1, Vector3 forward2, Vector3 up2)
{
    target->set_rotation(Quaternion::LookRotation(forward1, up1) * Quaternion::Inverse(Quaternion::LookRotation(forward2, up2)));
}

void GeometryUtil::AlignAndPlace(TransformRef target, Vector3 forward1, Vector3 up1, Vector3 forward2, Vector3 up2, Vector3 worldPoint, Vector3 localPoint)
{
    AlignRotation(target, forward1, up1, forward2, up2);
    // Rotation has to come first, since TransformPoint depends on it. The shift is the gap still
    // left between the local point's world position and worldPoint.
    target->set_position(target->get_position() + (worldPoint - target->TransformPoint(localPoint)));
}

void GeometryUtil::Place(TransformRef target, Vector3 position, Vector3 forward, Vector3 up)
{
    target->set_position(position);
    target->set_rotation(Quaternion::LookRotation(forward, up));
}

// On each axis the overhang at the low side pushes up and the overhang at the high side pushes
// down. With outer 0 to 10 and inner -2 to 4, dx is 2 - 0 = 2; an inner rectangle already inside
// gives 0.
Vector3 GeometryUtil::KeepRectInsideOffset(OndrelEngine::Rect outer, OndrelEngine::Rect inner)
{
    const float dx = std::max(outer.get_xMin() - inner.get_xMin(), 0.0f) - std::max(inner.get_xMax() - outer.get_xMax(), 0.0f);
    const float dy = std::max(outer.get_yMin() - inner.get_yMin(), 0.0f) - std::max(inner.get_yMax() - outer.get_yMax(), 0.0f);
    return Vector3(dx, dy, 0.0f);
}

OndrelEngine::Rect GeometryUtil::KeepRectInside(OndrelEngine::Rect outer, OndrelEngine::Rect inner)
{
    const Vector3 offset = KeepRectInsideOffset(outer, inner);
    return OndrelEngine::Rect(inner.get_x() + offset.x, inner.get_y() + offset.y, inner.get_width(), inner.get_height());
}

Vector3 GeometryUtil::KeepBoundsInsideOffset(OndrelEngine::Bounds outer, OndrelEngine::Bounds inner)
{
    return KeepRectInsideOffset(ObjectUtil::BoundsToRect(outer), ObjectUtil::BoundsToRect(inner));
}

OndrelEngine::Bounds GeometryUtil::KeepBoundsInside(OndrelEngine::Bounds outer, OndrelEngine::Bounds inner)
{
    OndrelEngine::Bounds moved = inner;
    // Only the centre moves, so the size is kept; the offset has z 0, so the depth stays as well.
    moved.set_center(inner.get_center() + KeepBoundsInsideOffset(outer, inner));
    return moved;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GeometryUtil::PlaneMatch, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlaneMatch");
    MR_FIELD(c, plane, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Matches, mr::Public);
}

// The macros take the member names themselves, so a member renamed in the class has to be renamed
// here too. The scratch transforms are described as private although the C++ struct is open.
MR_DESCRIBE(Brelloq::GeometryUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GeometryUtil").Nested<Brelloq::GeometryUtil::PlaneMatch>();
    MR_FIELD(c, gizmoSize, mr::Public);
    MR_FIELD(c, gizmoColor, mr::Public);
    MR_STATIC_FIELD(c, frameHelper, mr::Private);
    MR_STATIC_FIELD(c, pivotHelper, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Prepare, mr::Public);
    MR_STATIC_METHOD(c, EnsureHelpers, mr::Public);
    MR_STATIC_METHOD(c, ProjectOnPlane, mr::Public);
    MR_STATIC_METHOD(c, ProjectOnLine, mr::Public);
    MR_STATIC_METHOD(c, AngleBetween, mr::Public);
    MR_STATIC_METHOD(c, AngleFromPlane, mr::Public);
    MR_STATIC_METHOD(c, ClassifyOnSegment, mr::Public);
    MR_STATIC_METHOD(c, PointInQuad, mr::Public);
}
