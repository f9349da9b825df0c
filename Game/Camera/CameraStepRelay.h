// CameraStepRelay: a game step that first brings the camera rig to rest (it ends a pinch and
// waits out the return) and then runs the step component on the main camera's object, writing
// stepIndex into that step's selector first when it is 0 or more. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class CameraStepRelay : public GameBehaviourBase
{
    MR_CLASS(CameraStepRelay, GameBehaviourBase)
public:
    int32_t stepIndex;
    // The camera object's step: the one set in the scene, else its first game step, added as a
    // plain step when it has none.
    mr::Ref<GameBehaviourBase> cameraStep;

    void ctor()
    {
        stepIndex = -1;
        Base::ctor();
    }
    void OnInitialized() override;
    StepSequence StepBody(mr::Ref<mr::Object> argument) override { return RunRoutine(argument); }
    // The relay's routine: one step per frame, a fresh routine per call.
    StepSequence RunRoutine(mr::Ref<mr::Object> argument);
    // Runs the camera step's own completion directly.
    void RunCameraStep();
};
} // namespace Brelloq
