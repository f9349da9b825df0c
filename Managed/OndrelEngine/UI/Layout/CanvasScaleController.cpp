// The canvas scale controller's three ways of scaling, its canvas writes and its descriptions.
#include "Managed/OndrelEngine/UI/Layout/CanvasScaleController.h"

#include <algorithm>
#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Display.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"

namespace OndrelEngine::UI
{
namespace
{
constexpr const char* kBadFactor =
    "A canvas scale controller computed a scale factor that is not a positive number (check the screen size, the reference "
    "resolution, the DPI and the modes); the canvas keeps its previous scale.";

// Keeps a divisor off zero: 0.000003 becomes 0.00001 and -0.000003 becomes -0.00001, while 800
// passes unchanged. ApplyScreenSize divides by both components of the reference resolution.
float AwayFromZero(float v)
{
    constexpr float kSmallest = 0.00001f;
    if (v > -kSmallest && v < kSmallest)
        return v < 0.0f ? -kSmallest : kSmallest; // the sign of 0 (and of -0) counts as +1
    return v;
}
} // namespace

void CanvasScaleController::ctor()
{
    scaleMode = CanvasScaleMode::FixedPixelSize;
    referencePixelsPerUnit = 100.0f;
    fixedScaleFactor = 1.0f;
    referenceResolution = Vector2(800.0f, 600.0f);
    matchMode = ScreenMatchMode::LogBlend;
    widthHeightBlend = 0.0f;
    physicalUnit = PhysicalUnit::Points;
    fallbackScreenDpi = 96.0f;
    defaultSpriteDpi = 96.0f;
    // The two applied values below mirror what the canvas is taken to hold at the start, and match
    // what OnDisable writes. A first result of 1 and 100 therefore causes no canvas write.
    worldCanvasScaleFactor = 1.0f;
    appliedScaleFactor = 1.0f;
    appliedReferencePixelsPerUnit = 100.0f;
    Base::ctor();
}

// The argument order matters for NaN: the comparison inside std::max is then false and the first
// argument, 0.01, is stored. Like the other setters, this one only stores; the next ApplyScaling
// uses the value.
void CanvasScaleController::set_fixedScaleFactor(float value)
{
    fixedScaleFactor = std::max(0.01f, value);
}

void CanvasScaleController::set_defaultSpriteDpi(float value)
{
    // At least 1, because ApplyPhysicalSize divides by it.
    defaultSpriteDpi = std::max(1.0f, value);
}

void CanvasScaleController::set_referenceResolution(Vector2 value)
{
    referenceResolution = Vector2(AwayFromZero(value.x), AwayFromZero(value.y));
}

// The canvas is looked up again on every enabling, and the scale is applied at once instead of at
// the next Update. The lookup has to come first, since ApplyScaling returns without a canvas.
void CanvasScaleController::OnEnable()
{
    Base::OnEnable();
    canvas = GetComponent<Canvas>();
    ApplyScaling();
}

void CanvasScaleController::OnDisable()
{
    // The canvas goes back to its unscaled values.
    SetCanvasScaleFactor(1.0f);
    // Both resets go through the comparing setters, so they also bring the applied values back to
    // 1 and 100; after the next enabling, any other result counts as a change and is written
    // again.
    SetCanvasReferencePixelsPerUnit(100.0f);
    Base::OnDisable();
}

// Runs every frame through Update, which is how changes of the screen, the canvas or the settings
// are picked up without notifications.
void CanvasScaleController::ApplyScaling()
{
    // A nested canvas takes its scale from its root.
    if (IsNull(canvas) || !canvas->get_isRootCanvas())
        return;
    // Tested before scaleMode, so a world-space canvas ignores the chosen scale mode and uses its
    // own factor.
    if (canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        ApplyWorldCanvas();
        return;
    }
    switch (scaleMode)
    {
    case CanvasScaleMode::FixedPixelSize:
        ApplyFixedPixelSize();
        break;
    case CanvasScaleMode::FollowScreenSize:
        ApplyScreenSize();
        break;
    case CanvasScaleMode::FixedPhysicalSize:
        ApplyPhysicalSize();
        break;
    // An unknown scale mode writes nothing and the canvas keeps its last values.
    default:
        break;
    }
}

void CanvasScaleController::ApplyWorldCanvas()
{
    // The setter puts no limit on this factor; ApplyComputed turns away zero, negative and
    // non-finite values.
    ApplyComputed(worldCanvasScaleFactor, referencePixelsPerUnit);
}

void CanvasScaleController::ApplyFixedPixelSize()
{
    ApplyComputed(fixedScaleFactor, referencePixelsPerUnit);
}

// Compares the screen with the reference resolution on each axis and merges the two ratios into
// one factor. A 1600 x 600 screen against 800 x 600 gives rx = 2 and ry = 1, the numbers used in
// the examples below.
void CanvasScaleController::ApplyScreenSize()
{
    Vector2 size{float(Screen::get_width()), float(Screen::get_height())};
    const int32_t display = canvas->get_targetDisplay();
    mr::Array<mr::Ref<Display>> displays = Display::get_displays();
    // Display 0 and an index outside the list use the main screen's size; only a valid secondary
    // display supplies its own rendering size.
    if (display > 0 && displays.ObjectStart() != nullptr && display < displays.get_Length())
        size = Vector2(float(displays[display]->get_renderingWidth()), float(displays[display]->get_renderingHeight()));
    const float rx = size.x / referenceResolution.x;
    const float ry = size.y / referenceResolution.y;
    float scale = 0.0f; // an unknown mode: reported, and nothing written
    switch (matchMode)
    {
    case ScreenMatchMode::LogBlend:
    {
        // Blending logarithms treats doubling and halving as equal and opposite: ratios 2 and 0.5
        // at blend 0.5 give 1, where a plain average would give 1.25. Ratios 2 and 1 at 0.5 give
        // about 1.41. A zero or negative ratio ends as 0 or NaN, which ApplyComputed rejects.
        const float logWidth = std::log2(rx), logHeight = std::log2(ry);
        scale = std::exp2(logWidth + (logHeight - logWidth) * std::clamp(widthHeightBlend, 0.0f, 1.0f));
        break;
    }
    case ScreenMatchMode::UseSmallerRatio:
        // With ratios 2 and 1 the factor is 1, so the canvas measures 1600 x 600 units and is
        // never smaller than the reference on either axis.
        scale = std::min(rx, ry);
        break;
    case ScreenMatchMode::UseLargerRatio:
        // With ratios 2 and 1 the factor is 2, so the canvas measures 800 x 300 units and is never
        // larger than the reference on either axis.
        scale = std::max(rx, ry);
        break;
    default:
        break;
    }
    ApplyComputed(scale, referencePixelsPerUnit);
}

// Makes one canvas unit a fixed physical length by dividing the pixels per inch by the chosen
// units per inch.
void CanvasScaleController::ApplyPhysicalSize()
{
    float dpi = Screen::get_dpi();
    if (dpi == 0.0f)
        dpi = fallbackScreenDpi;
    float unitsPerInch = 1.0f;
    switch (physicalUnit)
    {
    case PhysicalUnit::Centimeters:
        unitsPerInch = 2.54f;
        break;
    case PhysicalUnit::Millimeters:
        unitsPerInch = 25.4f;
        break;
    case PhysicalUnit::Inches:
        unitsPerInch = 1.0f;
        break;
    case PhysicalUnit::Points:
        unitsPerInch = 72.0f;
        break;
    case PhysicalUnit::Picas:
        unitsPerInch = 6.0f;
        break;
    // An unknown unit keeps the starting value of 1 and so behaves like inches.
    default:
        break;
    }
    // At 96 DPI with points, the factor is 96 / 72 = 1.33 pixels a unit, and the defaults of 100
    // and 96 give 100 * 72 / 96 = 75 reference pixels per unit.
    ApplyComputed(dpi / unitsPerInch, referencePixelsPerUnit * unitsPerInch / defaultSpriteDpi);
}

// The common end of all scaling paths. Both numbers are checked before either is written, so a
// rejected pair never leaves the canvas with one new and one old value. The negated comparison
// also catches NaN.
void CanvasScaleController::ApplyComputed(float scaleFactor, float pixelsPerUnit)
{
    if (!(scaleFactor > 0.0f) || !std::isfinite(scaleFactor) || !std::isfinite(pixelsPerUnit))
    {
        // The same bad result would come back every frame; the flag limits it to one warning until
        // a good pair clears it.
        if (!reportedBadFactor)
        {
            reportedBadFactor = true;
            Debug::LogWarning(mr::String::FromUtf8(kBadFactor), mr::Ref<Object>(this));
        }
        return;
    }
    reportedBadFactor = false;
    SetCanvasScaleFactor(scaleFactor);
    SetCanvasReferencePixelsPerUnit(pixelsPerUnit);
}

void CanvasScaleController::SetCanvasScaleFactor(float value)
{
    // Compares with the last value written here, not with the canvas. A factor set on the canvas
    // by other code therefore stays until the computed value changes.
    if (value == appliedScaleFactor)
        return;
    if (!IsNull(canvas))
        canvas->set_scaleFactor(value);
    appliedScaleFactor = value;
}

// Kept apart from the scale factor so that a change in one does not rewrite the other.
void CanvasScaleController::SetCanvasReferencePixelsPerUnit(float value)
{
    if (value == appliedReferencePixelsPerUnit)
        return;
    if (!IsNull(canvas))
        canvas->set_referencePixelsPerUnit(value);
    appliedReferencePixelsPerUnit = value;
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

MR_DESCRIBE_ENUM(OndrelEngine::UI::PhysicalUnit, c)
{
    using M = OndrelEngine::UI::PhysicalUnit;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PhysicalUnit");
    c.Value("Centimeters", M::Centimeters).Value("Millimeters", M::Millimeters).Value("Inches", M::Inches).Value("Points", M::Points).Value("Picas", M::Picas);
}

MR_DESCRIBE(OndrelEngine::UI::CanvasScaleController, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CanvasScaleController");
    MR_FIELD(c, scaleMode, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, referencePixelsPerUnit, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, fixedScaleFactor, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, referenceResolution, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, matchMode, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, widthHeightBlend, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, physicalUnit, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, fallbackScreenDpi, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, defaultSpriteDpi, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, worldCanvasScaleFactor, mr::Protected).Attr<SerializeField>();
    // From here on the fields are run-time state without the serialize attribute, unlike the
    // settings above.
    MR_FIELD(c, canvas, mr::Private);
    MR_FIELD(c, appliedScaleFactor, mr::Private);
    MR_FIELD(c, appliedReferencePixelsPerUnit, mr::Private);
    MR_FIELD(c, reportedBadFactor, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, scaleMode);
    MR_PROPERTY(c, referencePixelsPerUnit);
    MR_PROPERTY(c, fixedScaleFactor);
    MR_PROPERTY(c, referenceResolution);
    MR_PROPERTY(c, matchMode);
    MR_PROPERTY(c, widthHeightBlend);
    MR_PROPERTY(c, physicalUnit);
    MR_PROPERTY(c, fallbackScreenDpi);
    MR_PROPERTY(c, defaultSpriteDpi);
    MR_PROPERTY(c, worldCanvasScaleFactor);
    MR_METHOD(c, Update, mr::Protected).Virtual();
    MR_METHOD(c, ApplyScaling, mr::Protected).Virtual();
    MR_METHOD(c, ApplyWorldCanvas, mr::Protected).Virtual();
    MR_METHOD(c, ApplyFixedPixelSize, mr::Protected).Virtual();
    MR_METHOD(c, ApplyScreenSize, mr::Protected).Virtual();
    MR_METHOD(c, ApplyPhysicalSize, mr::Protected).Virtual();
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    // The two canvas setters are not virtual, unlike the scaling steps above: an override can
    // change what is computed, while the write-on-change check stays the same.
    MR_METHOD(c, SetCanvasScaleFactor, mr::Protected);
    MR_METHOD(c, SetCanvasReferencePixelsPerUnit, mr::Protected);
}
