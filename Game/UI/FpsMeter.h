// FpsMeter: shows the frame rate, averaged over an interval, in the text of its object, coloured
// red below 10 frames per second, yellow below 30 and green otherwise. Frames without time (a
// paused game, or a zero-length frame) are left out, so the average stays a number. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq
{
class FpsMeter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(FpsMeter, OndrelEngine::MonoBehaviour)
public:
    static constexpr float kRedBelow = 10.0f;
    static constexpr float kYellowBelow = 30.0f;

    mr::Ref<OndrelEngine::UI::TextGraphic> label;
    float interval;
    float timeLeft;
    float accumulated;
    int32_t frames;
    // The rate last shown, in hundredths (-1 before the first): an unchanged rate keeps its text,
    // so a steady frame rate makes no garbage.
    int32_t shownHundredths;

    void ctor();
    // The label is this object's text; without one the meter logs and switches itself off.
    void Start();
    void Update() { Advance(OndrelEngine::Time::get_deltaTime(), OndrelEngine::Time::get_timeScale()); }
    // One frame of deltaTime seconds at that time scale.
    void Advance(float deltaTime, float timeScale);
    static OndrelEngine::Color ColourFor(float rate);
};
} // namespace Brelloq
