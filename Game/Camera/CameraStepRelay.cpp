/*
 * Runs the main camera's step as if it were the relay's own. The routine settles the rig,
 * activates the step and waits for it, so the relay lasts as long as the camera step does.
 * OnInitialized finds the step beforehand.
 */
#include "Game/Camera/CameraStepRelay.h"

#include "Game/Camera/ZoomCameraRig.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::Enumerator Relay(mr::Ref<CameraStepRelay> relay, mr::Ref<mr::Object> argument)
{
    // Without a rig there is nothing to settle and the step starts at once.
    if (Singleton<ZoomCameraRig>::SingletonExists())
    {
        mr::Ref<ZoomCameraRig> rig = Singleton<ZoomCameraRig>::LockedSingletonInstance();
        rig->EndGesture();
        while (rig->IsBusy())
            co_yield nullptr;
    }
    // Read after the wait, so a step assigned in the meantime is the one that runs.
    mr::Ref<GameBehaviourBase> step = relay->cameraStep;
    if (!step)
        co_return;
    // Index 0 is valid; the default -1 leaves the step's own selector alone. It must be written
    // before Activate starts the step.
    if (relay->stepIndex >= 0)
        step->selector = relay->stepIndex;
    step->Activate(argument, 0.0f);
    while (step->get_IsRunning())
        co_yield nullptr;
}
} // namespace

void CameraStepRelay::OnInitialized()
{
    Base::OnInitialized();
    if (cameraStep)
        return;
    mr::Ref<OndrelEngine::Camera> main = OndrelEngine::Camera::get_main();
    // A missing main camera throws here instead of leaving cameraStep null.
    if (!main)
        mr::ThrowNullReference();
    cameraStep = GameUtil::GetOrAddComponent<GameBehaviourBase>(main->get_gameObject());
}

GameBehaviourBase::StepSequence CameraStepRelay::RunRoutine(mr::Ref<mr::Object> argument)
{
    return Relay(mr::Ref<CameraStepRelay>(this), argument);
}

void CameraStepRelay::RunCameraStep()
{
    if (cameraStep)
        cameraStep->Complete();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CameraStepRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CameraStepRelay");
    MR_FIELD(c, stepIndex, mr::Public);
    MR_FIELD(c, cameraStep, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, RunRoutine, mr::Public);
    MR_METHOD(c, RunCameraStep, mr::Public);
}
