// ScreenEffectPlacer: fits a screen-wide effect (a particle system under a canvas) to its
// parent's rectangle and puts it in front of the main camera when it starts, with its particles
// already run ahead so that the effect is in full flow on the first frame. In the menu levels it
// switches its object off instead. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace Brelloq
{
class ScreenEffectPlacer : public OndrelEngine::UI::UiComponent
{
    MR_CLASS(ScreenEffectPlacer, OndrelEngine::UI::UiComponent)
public:
    // The level (besides those the flow never resumes to) where screen effects stay off.
    static constexpr std::u16string_view kNoEffectsScene = u"Splash";
    // Metres in front of the main camera, and the seconds the particles are run ahead.
    static constexpr float kCameraDistance = 5.0f;
    static constexpr float kPrewarmSeconds = 20.0f;

    void ctor() { Base::ctor(); }
    void Start() override { Place(); }
    // Only while the application plays. A missing rect transform, parent rect transform, canvas
    // or main camera is logged and the object stays as it is.
    void Place();
};
} // namespace Brelloq
