// CanvasScaleController: the settings on a root canvas that decide how many screen pixels one
// canvas unit covers (a fixed factor, the screen's ratio to a design resolution, or physical
// size) and how many sprite pixels make one canvas unit. Here its serialized settings with their
// accessors. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"

namespace OndrelEngine::UI
{
enum class CanvasScaleMode : int32_t
{
    FixedPixelSize = 0,
    FollowScreenSize = 1,
    FixedPhysicalSize = 2,
};

enum class ScreenMatchMode : int32_t
{
    LogBlend = 0,
    UseSmallerRatio = 1,
    UseLargerRatio = 2,
};

class CanvasScaleController : public UiComponent
{
    MR_CLASS(CanvasScaleController, UiComponent)
public:
    CanvasScaleMode scaleMode;
    float referencePixelsPerUnit;
    Vector2 referenceResolution;
    ScreenMatchMode matchMode;
    // 0 matches the width, 1 the height (used clamped to [0, 1]).
    float widthHeightBlend;

    void ctor();
    CanvasScaleMode get_scaleMode() { return scaleMode; }
    void set_scaleMode(CanvasScaleMode value) { scaleMode = value; }
    float get_referencePixelsPerUnit() { return referencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { referencePixelsPerUnit = value; }
    Vector2 get_referenceResolution() { return referenceResolution; }
    // A component within 0.00001 of zero becomes 0.00001 with its sign, so neither is zero.
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_matchMode() { return matchMode; }
    void set_matchMode(ScreenMatchMode value) { matchMode = value; }
    float get_widthHeightBlend() { return widthHeightBlend; }
    void set_widthHeightBlend(float value) { widthHeightBlend = value; }
};
} // namespace OndrelEngine::UI
