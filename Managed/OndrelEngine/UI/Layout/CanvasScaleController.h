// OndrelEngine.UI.CanvasScaleController: sits on a root canvas and decides every frame how many
// screen pixels one canvas unit covers (by a fixed factor, by the screen's ratio to a design
// resolution, or by physical size from the screen's DPI) and how many sprite pixels make one
// canvas unit. It writes to the canvas only when a value changes. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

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

enum class PhysicalUnit : int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

class CanvasScaleController : public UiComponent
{
    MR_CLASS(CanvasScaleController, UiComponent)
public:
    CanvasScaleMode scaleMode;
    float referencePixelsPerUnit;
    float fixedScaleFactor;
    Vector2 referenceResolution;
    ScreenMatchMode matchMode;
    // 0 matches the width, 1 the height; stored as given, used clamped to [0, 1].
    float widthHeightBlend;
    PhysicalUnit physicalUnit;
    float fallbackScreenDpi; // assumed when the screen reports 0
    float defaultSpriteDpi;
    float worldCanvasScaleFactor;
    mr::Ref<Canvas> canvas;
    float appliedScaleFactor;
    float appliedReferencePixelsPerUnit;
    bool reportedBadFactor; // until a good factor is written again

    void ctor();
    CanvasScaleMode get_scaleMode() { return scaleMode; }
    void set_scaleMode(CanvasScaleMode value) { scaleMode = value; }
    float get_referencePixelsPerUnit() { return referencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { referencePixelsPerUnit = value; }
    float get_fixedScaleFactor() { return fixedScaleFactor; }
    void set_fixedScaleFactor(float value);
    Vector2 get_referenceResolution() { return referenceResolution; }
    // A component within 0.00001 of zero becomes 0.00001 with its sign, so neither is zero.
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_matchMode() { return matchMode; }
    void set_matchMode(ScreenMatchMode value) { matchMode = value; }
    float get_widthHeightBlend() { return widthHeightBlend; }
    void set_widthHeightBlend(float value) { widthHeightBlend = value; }
    PhysicalUnit get_physicalUnit() { return physicalUnit; }
    void set_physicalUnit(PhysicalUnit value) { physicalUnit = value; }
    float get_fallbackScreenDpi() { return fallbackScreenDpi; }
    void set_fallbackScreenDpi(float value) { fallbackScreenDpi = value; }
    float get_defaultSpriteDpi() { return defaultSpriteDpi; }
    void set_defaultSpriteDpi(float value);
    float get_worldCanvasScaleFactor() { return worldCanvasScaleFactor; }
    void set_worldCanvasScaleFactor(float value) { worldCanvasScaleFactor = value; }

    // Virtual operations, in slot order after those of UiComponent.
    virtual void Update() { ApplyScaling(); }
    virtual void ApplyScaling();
    virtual void ApplyWorldCanvas();
    virtual void ApplyFixedPixelSize();
    virtual void ApplyScreenSize();
    virtual void ApplyPhysicalSize();

    void OnEnable() override;
    void OnDisable() override;
    // Each writes to the canvas only when the value differs from the last one written.
    void SetCanvasScaleFactor(float value);
    void SetCanvasReferencePixelsPerUnit(float value);

private:
    // Writes both unless the factor is not a positive finite number (a zero screen, a negative
    // resolution or DPI, an unknown mode): then the previous values stay, reported once.
    void ApplyComputed(float scaleFactor, float pixelsPerUnit);
};
} // namespace OndrelEngine::UI
