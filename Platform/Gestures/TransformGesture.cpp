/*
 * Runs the pinch and the plane drag as one small state machine over first, second and active.
 * PointerBegan fills the pointer slots, PointerMoved measures and reports, and PointerEnded,
 * PointerCancelled and OnDisable empty the slots. The projection is read at each begin and move,
 * while the ending is common to both modes. The values an event reports are stored before it is
 * raised, so listeners can read them from the getters.
 */
#include "Platform/Gestures/TransformGesture.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Gestures
{
// Both slots must be filled. The squares are taken in double because those of large float
// coordinates would overflow; the result can still be too large for a float, which PointerMoved
// checks for.
float TransformGesture::Distance()
{
    const double dx = static_cast<double>(first->position.x) - second->position.x;
    const double dy = static_cast<double>(first->position.y) - second->position.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

OndrelEngine::Vector3 TransformGesture::Center()
{
    // In double: two huge coordinates must not overflow their sum.
    return OndrelEngine::Vector3(static_cast<float>((static_cast<double>(first->position.x) + second->position.x) * 0.5),
        static_cast<float>((static_cast<double>(first->position.y) + second->position.y) * 0.5), 0.0f);
}

void TransformGesture::set_ProjectionPlaneNormal(OndrelEngine::Vector3 value)
{
    // The negated test turns away NaN as well as 0. A value of (0, 0, 5) is stored as (0, 0, 1),
    // which lets Project use plain dot products.
    const float length = std::sqrt(value.x * value.x + value.y * value.y + value.z * value.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    const OndrelEngine::Vector3 normal(value.x / length, value.y / length, value.z / length);
    if (normal.x == projectionPlaneNormal.x && normal.y == projectionPlaneNormal.y && normal.z == projectionPlaneNormal.z)
        return;
    projectionPlaneNormal = normal;
}

// Intersects the camera ray with the plane through planePoint. From origin (0, 0, -10) along (0,
// 0, 1) to a plane through the world origin with normal (0, 0, 1), along is 1 and t is 10, giving
// (0, 0, 0).
OndrelEngine::Vector3 TransformGesture::Project(OndrelEngine::Vector3 screen)
{
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (camera.ObjectStart() == nullptr)
        return worldCenter;
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(screen);
    const OndrelEngine::Vector3& n = projectionPlaneNormal;
    const float along = ray.m_Direction.x * n.x + ray.m_Direction.y * n.y + ray.m_Direction.z * n.z;
    // A ray almost parallel to the plane would divide by nearly 0 and throw the point far away.
    if (std::fabs(along) < 1e-6f)
        return worldCenter;
    const OndrelEngine::Vector3 toPlane = planePoint - ray.m_Origin;
    const float t = (toPlane.x * n.x + toPlane.y * n.y + toPlane.z * n.z) / along;
    return ray.m_Origin + ray.m_Direction * t;
}

void TransformGesture::DragMoved(mr::Ref<Pointer> pointer)
{
    const OndrelEngine::Vector3 position(pointer->position.x, pointer->position.y, 0.0f);
    if (!active)
    {
        // Travel is measured from the touch-down point, not from the last move, so slow movement
        // also adds up to the threshold. At a threshold of 0.5, a move of exactly 0.5 does not
        // start the drag.
        const float dx = pointer->position.x - downPosition.x;
        const float dy = pointer->position.y - downPosition.y;
        if (!(std::sqrt(dx * dx + dy * dy) > moveThreshold))
            return;
        // The drag begins where the pointer came down, so its moves add up to the pointer's travel.
        active = true;
        // Must be set before the first Project. It is taken once per drag, so the plane stays put
        // even when a listener moves the object.
        planePoint = get_transform()->get_position();
        screenCenter = OndrelEngine::Vector3(downPosition.x, downPosition.y, 0.0f);
        worldCenter = Project(screenCenter);
        previousScreenCenter = screenCenter;
        previousWorldCenter = worldCenter;
        Raise(transformStarted);
    }
    // The starting move continues to here and raises both events. Down at x 100 and moved to 103,
    // it starts at 100 and then reports 100 to 103.
    previousScreenCenter = screenCenter;
    previousWorldCenter = worldCenter;
    screenCenter = position;
    worldCenter = Project(position);
    Raise(transformed);
}

void TransformGesture::PointerBegan(mr::Ref<Pointer> pointer)
{
    if (projection == kProjectionPlane)
    {
        // Holding the pointer starts nothing yet; DragMoved sets active once the threshold is
        // passed.
        if (!first)
        {
            first = pointer;
            downPosition = pointer->position;
        }
        return;
    }
    if (!first)
    {
        first = pointer;
        return;
    }
    if (second)
        return;
    second = pointer;
    active = true;
    distance = Distance();
    deltaScale = 1.0f;
    // Equal centres and a scale of 1 make the start event report no movement.
    screenCenter = Center();
    previousScreenCenter = screenCenter;
    Raise(transformStarted);
}

void TransformGesture::PointerMoved(mr::Ref<Pointer> pointer)
{
    if (projection == kProjectionPlane)
    {
        if (first && pointer.get() == first.get())
            DragMoved(pointer);
        return;
    }
    if (!active || !Owns(pointer))
        return;
    const float now = Distance();
    // A scale needs two distances clear of 0; the ratio of huge ones can still be no number.
    float scale = distance >= kMinDistance && now >= kMinDistance ? now / distance : 1.0f;
    // An infinite distance gives a ratio of 0 or infinity, or NaN; listeners get 1 instead, so
    // they can multiply by it.
    if (!std::isfinite(scale) || scale <= 0.0f)
        scale = 1.0f;
    deltaScale = scale;
    // Stored below kMinDistance too, so a collapse is not made up later: 100, 0.2, 50, 100 gives
    // scales 1, 1 and 2. A distance that is not finite is skipped, keeping the last usable one.
    if (std::isfinite(now))
        distance = now;
    previousScreenCenter = screenCenter;
    screenCenter = Center();
    Raise(transformed);
}

void TransformGesture::PointerEnded(mr::Ref<Pointer> pointer)
{
    if (!Owns(pointer))
        return;
    // Read before Forget clears it. A lone pinch pointer, or a drag still within its threshold,
    // leaves without an event.
    const bool wasActive = active;
    Forget(pointer);
    if (wasActive)
        Raise(transformCompleted);
}

void TransformGesture::PointerCancelled(mr::Ref<Pointer> pointer)
{
    if (!Owns(pointer))
        return;
    const bool wasActive = active;
    Forget(pointer);
    if (wasActive)
        RaiseCancelled();
}

// Moves the remaining pointer into first, so a new touch can pair with it: with A and B down, A
// lifts, B becomes first, and C starts a new pinch. The centres are left alone for listeners of
// the closing event.
void TransformGesture::Forget(mr::Ref<Pointer> pointer)
{
    if (pointer.get() == first.get())
        first = second;
    second = nullptr;
    active = false;
    deltaScale = 1.0f;
}

void TransformGesture::OnDisable()
{
    // The slots are emptied before the event, so later events for the old pointers fail Owns or
    // the check against first.
    const bool wasActive = active;
    first = nullptr;
    second = nullptr;
    active = false;
    deltaScale = 1.0f;
    if (wasActive)
        RaiseCancelled();
    Base::OnDisable();
}
} // namespace Gestures

// Queued at static initialisation and run later by the runtime. MR_PROPERTY registers its getter
// and setter itself, so those accessors have no MR_METHOD line.
MR_DESCRIBE(Gestures::TransformGesture, c)
{
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "TransformGesture");
    MR_FIELD(c, transformStarted, mr::Private);
    MR_FIELD(c, transformed, mr::Private);
    MR_FIELD(c, transformCompleted, mr::Private);
    MR_FIELD(c, first, mr::Private);
    MR_FIELD(c, second, mr::Private);
    MR_FIELD(c, active, mr::Private);
    MR_FIELD(c, distance, mr::Private);
    MR_FIELD(c, deltaScale, mr::Private);
    MR_FIELD(c, screenCenter, mr::Private);
    MR_FIELD(c, previousScreenCenter, mr::Private);
    MR_FIELD(c, projection, mr::Private);
    MR_FIELD(c, projectionPlaneNormal, mr::Private);
    MR_FIELD(c, moveThreshold, mr::Private);
    MR_FIELD(c, planePoint, mr::Private);
    MR_FIELD(c, worldCenter, mr::Private);
    MR_FIELD(c, previousWorldCenter, mr::Private);
    MR_FIELD(c, downPosition, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_TransformStarted, mr::Public);
    MR_METHOD(c, remove_TransformStarted, mr::Public);
    MR_METHOD(c, add_Transformed, mr::Public);
    MR_METHOD(c, remove_Transformed, mr::Public);
    MR_METHOD(c, add_TransformCompleted, mr::Public);
    MR_METHOD(c, remove_TransformCompleted, mr::Public);
    MR_METHOD(c, get_DeltaScale, mr::Public);
    MR_METHOD(c, get_ScreenCenter, mr::Public);
    MR_METHOD(c, get_PreviousScreenCenter, mr::Public);
    MR_METHOD(c, get_IsTransforming, mr::Public);
    MR_PROPERTY(c, Projection);
    MR_PROPERTY(c, ProjectionPlaneNormal);
    MR_PROPERTY(c, MoveThreshold);
    MR_METHOD(c, get_ScreenPosition, mr::Public);
    MR_METHOD(c, get_WorldTransformCenter, mr::Public);
    MR_METHOD(c, get_PreviousWorldTransformCenter, mr::Public);
}
