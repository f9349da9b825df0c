// Fixture scripts of the localised screens' tests: a screen controller (ScreenPanel<T> over
// itself) that records what the screen stack tells it, and a second one for the scene-load case.
#pragma once

#include "Game/UI/ScreenPanel.h"

namespace GameFixture
{
// Records "<object>.SetShown <bool>" and "<object>.OnStarted" (through the call record) before
// the base's work.
class GuideScreen : public Brelloq::ScreenPanel<GuideScreen>
{
    MR_CLASS(GuideScreen, Brelloq::ScreenPanel<GuideScreen>)
public:
    void ctor() { Base::ctor(); }
    void OnStarted() override;
    void SetShown(bool shown) override;
};
} // namespace GameFixture
