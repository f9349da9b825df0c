/*
 * Update feeds each frame to Advance, which sums per-frame rates and, once the interval has run
 * out, shows their mean and starts a new interval.
 */
#include "Game/UI/FpsMeter.h"

#include <algorithm>
#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void FpsMeter::ctor()
{
    Base::ctor();
    interval = 0.5f;
    shownHundredths = -1;
}

void FpsMeter::Start()
{
    label = GetComponent<OndrelEngine::UI::TextGraphic>();
    if (!OndrelEngine::Object::op_Implicit(label))
    {
        OndrelEngine::Debug::Log(u"FpsMeter: the object has no text to show the frame rate in"_ms);
        set_enabled(false);
        return;
    }
    timeLeft = interval;
}

OndrelEngine::Color FpsMeter::ColourFor(float rate)
{
    // The limits belong to the better colour: exactly 10 is yellow and exactly 30 is green.
    if (rate < kRedBelow)
        return OndrelEngine::Color::get_red();
    if (rate < kYellowBelow)
        return OndrelEngine::Color::get_yellow();
    return OndrelEngine::Color::get_green();
}

void FpsMeter::Advance(float deltaTime, float timeScale)
{
    // One frame without time would make the average infinite or no number for good.
    if (!(deltaTime > 0.0f))
        return;
    timeLeft -= deltaTime;
    // Dividing the time scale by the scaled frame time gives the real rate: at half speed, a frame
    // of 0.01 scaled seconds counts as 0.5 / 0.01 = 50.
    accumulated += timeScale / deltaTime;
    ++frames;
    if (timeLeft > 0.0f)
        return;
    const float rate = accumulated / static_cast<float>(frames);
    // The cap keeps the product at 1.0e9 or less, which fits an int32_t. Four frames of 0.125
    // seconds sum to 32, so the rate is 8, stored as 800 and shown in red.
    const int32_t hundredths = static_cast<int32_t>(std::lround(std::min(rate, 1.0e7f) * 100.0f));
    if (hundredths != shownHundredths && OndrelEngine::Object::op_Implicit(label))
    {
        shownHundredths = hundredths;
        label->set_Text(mr::String::Format(u"{0:F2} FPS"_ms, rate));
        label->set_color(ColourFor(rate));
    }
    timeLeft = interval;
    accumulated = 0.0f;
    frames = 0;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::FpsMeter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FpsMeter");
    MR_FIELD(c, label, mr::Private);
    MR_FIELD(c, interval, mr::Public);
    MR_FIELD(c, timeLeft, mr::Private);
    MR_FIELD(c, accumulated, mr::Private);
    MR_FIELD(c, frames, mr::Private);
    MR_FIELD(c, shownHundredths, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, Advance, mr::Public);
    MR_STATIC_METHOD(c, ColourFor, mr::Public);
}
