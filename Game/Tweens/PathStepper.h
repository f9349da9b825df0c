// PathStepper<T>: a position tween that steps through way-points: each activation (StepNext, its
// gate) moves from the object's current position (measured from Origin) to the next way-point,
// through StepTo, which the concrete class fills; past the last way-point it logs and starts again
// at the first. It never reverses (pingPong off) and makes its own tween-settings holder at start
// from its easing and speed. ComponentPathStepper steps through components, taking each one's
// settings holder when it has one. Main thread.
#pragma once

#include "Game/Behaviours/VectorTweenBase.h"
#include "Game/Util/ListUtil.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
namespace PathStepperDetail
{
void LogPastTheEnd(mr::Ref<GameBehaviourBase> stepper, int32_t index, int32_t length);
void DescribeBadIndex(mr::Ref<GameBehaviourBase> stepper, int32_t index);
mr::Ref<TweenSettingsBehaviour> AddSettings(mr::Ref<GameBehaviourBase> stepper, EaseType easing, float speed);
} // namespace PathStepperDetail

template <class T>
class PathStepper : public VectorTweenBase
{
    MR_CLASS(PathStepper, VectorTweenBase)
public:
    using Vector3 = OndrelEngine::Vector3;

    mr::Array<T> waypoints;
    int32_t currentIndex;
    mr::Ref<TweenSettingsBehaviour> defaultSettings;
    // -1: none.
    int32_t startIndex;
    // Read by the concrete classes' start-up.
    bool autoStart;

    void ctor()
    {
        startIndex = -1;
        Base::ctor();
    }

    // The engine's start message.
    void Start() { StartUp(); }
    // pingPong off, and a new settings holder on the object with this tween's easing and speed.
    virtual void StartUp()
    {
        pingPong = false;
        defaultSettings = PathStepperDetail::AddSettings(mr::Ref<GameBehaviourBase>(this), easing, speed);
    }
    // The position relative to Origin.
    mr::Ref<Accessor> FindDefaultTarget() override
    {
        mr::Ref<PathStepper> self(this);
        return mr::New<Accessor>(mr::New<System::Func<Vector3>>(mr::Bind<&PathStepper::OffsetFromOrigin>(self)),
            mr::New<System::Action<Vector3>>(mr::Bind<&PathStepper::SetOffsetFromOrigin>(self)));
    }
    Vector3 OffsetFromOrigin() { return get_transform()->get_position() - Origin(); }
    void SetOffsetFromOrigin(Vector3 value) { get_transform()->set_position(Origin() + value); }
    void SetStartIndex(int32_t index) { startIndex = index; }

    bool CanActivate() override { return StepNext(); }
    // The companion tween's readiness (false, with a debug line, without a target), then the
    // way-point: from = where the object is, StepTo the way-point, and on to the next one. False
    // (nothing changes) without way-points.
    bool StepNext()
    {
        if (!Base::CanActivate())
            return false;
        if (startIndex >= 0)
            currentIndex = startIndex;
        const int32_t length = waypoints ? waypoints.get_Length() : 0;
        if (currentIndex >= length)
        {
            PathStepperDetail::LogPastTheEnd(mr::Ref<GameBehaviourBase>(this), currentIndex, length);
            currentIndex = 0;
        }
        if (!waypoints || !ListUtil::IsValidIndex(waypoints, currentIndex))
        {
            PathStepperDetail::DescribeBadIndex(mr::Ref<GameBehaviourBase>(this), currentIndex);
            return false;
        }
        // The readiness test has refused a tween without a target (with its debug line).
        from = target->get_Value();
        StepTo(waypoints[currentIndex], from);
        ++currentIndex;
        return true;
    }

    // Aims the tween at the way-point (from is the current value).
    virtual void StepTo(T waypoint, Vector3 current)
    {
        (void)waypoint;
        (void)current;
    }
    // Where positions are measured from.
    virtual Vector3 Origin() { return Vector3(0.0f, 0.0f, 0.0f); }
};

// A path of components (their transforms' positions are the way-points).
class ComponentPathStepper : public PathStepper<mr::Ref<OndrelEngine::Component>>
{
    MR_CLASS(ComponentPathStepper, PathStepper<mr::Ref<OndrelEngine::Component>>)
public:
    void ctor() { Base::ctor(); }
    // Then, with autoStart and way-points, the first step.
    void StartUp() override;
    // to = the way-point's position; its own settings holder applies when it has one, else the
    // default one.
    void StepTo(mr::Ref<OndrelEngine::Component> waypoint, Vector3 current) override;
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::PathStepper<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PathStepper`1").GenericInstance({mr::StorageClassOf<T>()});
    using P = Brelloq::PathStepper<T>;
    MR_FIELD(c, waypoints, mr::Public);
    MR_FIELD(c, currentIndex, mr::Private);
    MR_FIELD(c, defaultSettings, mr::Private);
    MR_FIELD(c, startIndex, mr::Private);
    MR_FIELD(c, autoStart, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, StartUp, mr::Protected).Virtual();
    MR_METHOD(c, FindDefaultTarget, mr::Protected).Virtual();
    MR_METHOD(c, OffsetFromOrigin, mr::Public);
    MR_METHOD(c, SetOffsetFromOrigin, mr::Public);
    MR_METHOD(c, SetStartIndex, mr::Public);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, StepNext, mr::Public);
    c.template Method<&P::StepTo>("StepTo", mr::Protected).Virtual();
    MR_METHOD(c, Origin, mr::Protected).Virtual();
}
