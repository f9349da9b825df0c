// The demo's drawbridge: a float tween (the game's tween behaviour) of its object's tilt about its
// x axis, in degrees. The condition step beside it runs it once when the gate beside that opens.
// The gate and the condition step bind on the application flow's scene-ready event, which the flow
// manager's scene set-up raises. The bridge reports that event, the start of its step and where
// its step ended. Main thread.
#pragma once

#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Drawbridge : public Brelloq::FloatTweenBehaviour
{
    MR_CLASS(Drawbridge, Brelloq::FloatTweenBehaviour)
public:
    float tilt;
    int32_t m_Updates;
    bool m_Listening;

    void ctor() { Base::ctor(); }
    // The first update listens for the scene-ready event (the set-up raises it later).
    void Update();
    void OnSceneReady();
    // The tilt, written into the object's local rotation.
    mr::Ref<Accessor> CreateAccessor() override;
    float GetTilt() { return tilt; }
    void SetTilt(float degrees);
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    void OnStepTaskFinished(bool stoppedByHand) override;
};
} // namespace Brelloq::Demo
