// PointerInputHandler: turns the mouse, as the engine's input reports it, into touches for the
// gesture kit. Mouse button 0 makes a primary touch that follows the mouse; with
// emulateSecondPointer on, a press while an Alt key is held places a secondary touch that stays
// where it was pressed until Alt is let go, so that one mouse can make two-finger gestures. Main
// thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/Gestures/TouchInputSource.h"

namespace Brelloq
{
class PointerInputHandler : public Gestures::TouchInputSource
{
    MR_CLASS(PointerInputHandler, Gestures::TouchInputSource)
public:
    mr::Ref<Gestures::Tags> tags;
    bool emulateSecondPointer;
    int32_t primaryId;
    int32_t secondaryId;
    OndrelEngine::Vector3 lastPosition;

    void ctor()
    {
        tags = mr::New<Gestures::Tags>(mr::String::FromUtf8(Gestures::Tags::kInputMouse));
        primaryId = -1;
        secondaryId = -1;
        Base::ctor();
    }
    void OnEnable() override;
    void OnDisable() override;
    // The kit's begin with a copy of tags: each touch has its own.
    mr::Ref<Gestures::Pointer> BeginTouch(OndrelEngine::Vector2 position) override;
    void Update();

private:
    static bool AltHeld();
};
} // namespace Brelloq
