#include "Platform/Gestures/TransformGesture.h"

#include <cmath>

namespace Gestures
{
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

void TransformGesture::PointerBegan(mr::Ref<Pointer> pointer)
{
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
    screenCenter = Center();
    previousScreenCenter = screenCenter;
    Raise(transformStarted);
}

void TransformGesture::PointerMoved(mr::Ref<Pointer> pointer)
{
    if (!active || !Owns(pointer))
        return;
    const float now = Distance();
    // A scale needs two distances clear of 0; the ratio of huge ones can still be no number.
    float scale = distance >= kMinDistance && now >= kMinDistance ? now / distance : 1.0f;
    if (!std::isfinite(scale) || scale <= 0.0f)
        scale = 1.0f;
    deltaScale = scale;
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
        Raise(cancelled);
}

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
    const bool wasActive = active;
    first = nullptr;
    second = nullptr;
    active = false;
    deltaScale = 1.0f;
    if (wasActive)
        Raise(cancelled);
    Base::OnDisable();
}
} // namespace Gestures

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
}
