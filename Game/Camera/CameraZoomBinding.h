// CameraZoomBinding: a targeted step that drives the main camera's orthographic size through the
// float tween on its own object. A target that carries tween settings hands them to the tween and
// starts it. Without targets set in the scene it takes the scene's camera viewpoints. Main thread.
#pragma once

#include "Game/Steps/TargetedStepBehaviour.h"
#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"

namespace Brelloq
{
class CameraZoomBinding : public TargetedStepBehaviour
{
    MR_CLASS(CameraZoomBinding, TargetedStepBehaviour)
public:
    mr::Ref<FloatTweenBehaviour> tween;
    mr::Ref<OndrelEngine::Camera> camera;

    void ctor() { Base::ctor(); }
    // The camera, the tween bound to its size, the targets; then the base's start.
    void Initialise();
    void Start() override { Initialise(); }
    void RegisterAppListener();
    void OnTarget(mr::Ref<OndrelEngine::Transform> target) override;
    void OnStep(mr::Ref<mr::Object> argument) override;
    void StartOverride() override { Base::StartOverride(); }
    void ScheduleCallback();
    // A point 40 units behind the main camera along its view axis, relative to it.
    static OndrelEngine::Vector3 ViewOffset();

    // The parameterless handlers the flow manager's event and the delayed call reach.
    void OnAppChanged() {}
    void OnDelayed() {}
};
} // namespace Brelloq
