#include "Managed/OndrelEngine/UI/Layout/CanvasScaleController.h"

#include "Managed/OndrelEngine/UI/UIAssembly.h"

namespace OndrelEngine::UI
{
namespace
{
float AwayFromZero(float v)
{
    constexpr float kSmallest = 0.00001f;
    if (v > -kSmallest && v < kSmallest)
        return v < 0.0f ? -kSmallest : kSmallest;
    return v;
}
} // namespace

void CanvasScaleController::ctor()
{
    scaleMode = CanvasScaleMode::FixedPixelSize;
    referencePixelsPerUnit = 100.0f;
    referenceResolution = Vector2(800.0f, 600.0f);
    matchMode = ScreenMatchMode::LogBlend;
    widthHeightBlend = 0.0f;
    Base::ctor();
}

void CanvasScaleController::set_referenceResolution(Vector2 value)
{
    referenceResolution = Vector2(AwayFromZero(value.x), AwayFromZero(value.y));
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::CanvasScaleMode, c)
{
    using M = OndrelEngine::UI::CanvasScaleMode;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CanvasScaleMode");
    c.Value("FixedPixelSize", M::FixedPixelSize).Value("FollowScreenSize", M::FollowScreenSize).Value("FixedPhysicalSize", M::FixedPhysicalSize);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::ScreenMatchMode, c)
{
    using M = OndrelEngine::UI::ScreenMatchMode;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ScreenMatchMode");
    c.Value("LogBlend", M::LogBlend).Value("UseSmallerRatio", M::UseSmallerRatio).Value("UseLargerRatio", M::UseLargerRatio);
}

MR_DESCRIBE(OndrelEngine::UI::CanvasScaleController, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CanvasScaleController");
    MR_FIELD(c, scaleMode, mr::Protected);
    MR_FIELD(c, referencePixelsPerUnit, mr::Protected);
    MR_FIELD(c, referenceResolution, mr::Protected);
    MR_FIELD(c, matchMode, mr::Protected);
    MR_FIELD(c, widthHeightBlend, mr::Protected);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, scaleMode);
    MR_PROPERTY(c, referencePixelsPerUnit);
    MR_PROPERTY(c, referenceResolution);
    MR_PROPERTY(c, matchMode);
    MR_PROPERTY(c, widthHeightBlend);
}
