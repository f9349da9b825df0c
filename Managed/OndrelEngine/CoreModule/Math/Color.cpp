// OndrelEngine.Color's, Color32's and ColorUtility's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Math/ValueTypeSupport.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Blends, converts, compares and prints float colours, and turns them into byte channels in two
// ways. Color32 clamps each channel before scaling it to 255, while the HTML form scales and
// rounds first and clamps afterwards. Both therefore accept channels outside 0..1.
Color Color::Lerp(Color a, Color b, float t)
{
    t = Mathf::Clamp01(t);
    // With t limited to 0..1 the blend never extrapolates: from 0.2 to 0.6, t = 0.5 gives 0.4, and
    // t = 3 gives 0.6. Alpha is blended like the rest.
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

Color Color::get_linear() const
{
    // Alpha is coverage, not light, so it skips the curve here and in get_gamma.
    return Color(Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a);
}

Color Color::get_gamma() const
{
    return Color(Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a);
}

float Color::get_maxColorComponent() const
{
    // Alpha is left out, so an opaque black gives 0.
    return Mathf::Max(Mathf::Max(r, g), b);
}

bool Color::Equals(mr::Ref<mr::Object> other) const
{
    const Color* o = BoxedValueOf<Color>(other);
    // The helper gets only the address of r, so r, g, b and a must stay four adjacent floats in
    // that order.
    return o != nullptr && ExactFourFloatsEqual(&r, &o->r);
}

int32_t Color::GetHashCode() const
{
    // Hashing as a Vector4 gives a colour the same hash as the vector with the same components.
    return Vector4(*this).GetHashCode();
}

mr::String Color::ToString() const
{
    return mr::String::Format(u"RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})"_ms, mr::Box(r), mr::Box(g), mr::Box(b), mr::Box(a));
}

static uint8_t Color32ChannelFromFloat(float c)
{
    // NaN compares false here and goes on to the clamp.
    if (c < 0.0f)
        return 0;
    // NaN takes the second operand, so it reaches the conversion as NaN and gives 0.
    const float clamped = 1.0f < c ? 1.0f : c;
    // The clamp has already limited ordinary values to 0..255, so the narrowing to a byte cannot
    // wrap.
    return static_cast<uint8_t>(Mathf::SaturateToInt32(static_cast<double>(clamped * 255.0f)));
}

Color32 Color32::FromColor(Color c)
{
    return Color32(Color32ChannelFromFloat(c.r), Color32ChannelFromFloat(c.g), Color32ChannelFromFloat(c.b), Color32ChannelFromFloat(c.a));
}

mr::String Color32::ToString() const
{
    return mr::String::Format(u"RGBA({0}, {1}, {2}, {3})"_ms, mr::Box(r), mr::Box(g), mr::Box(b), mr::Box(a));
}

static uint8_t ColorUtilityHtmlChannel(float c)
{
    // Clamping after the rounding keeps bright colours in range: 2.0 becomes 510, then 255.
    return static_cast<uint8_t>(Mathf::Clamp(Mathf::RoundToInt(c * 255.0f), 0, 255));
}

mr::String ColorUtility::ToHtmlStringRGBA(Color color)
{
    // X2 pads every channel to two digits, so the text always has eight characters and no leading
    // #: (1, 0.2, 0, 1) gives FF3300FF.
    return mr::String::Format(u"{0:X2}{1:X2}{2:X2}{3:X2}"_ms, mr::Box(ColorUtilityHtmlChannel(color.r)),
        mr::Box(ColorUtilityHtmlChannel(color.g)), mr::Box(ColorUtilityHtmlChannel(color.b)), mr::Box(ColorUtilityHtmlChannel(color.a)));
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::Color, c)
{
    using OndrelEngine::Color;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Color");
    MR_FIELD(c, r, mr::Public);
    MR_FIELD(c, g, mr::Public);
    MR_FIELD(c, b, mr::Public);
    MR_FIELD(c, a, mr::Public);
    // The constructors differ only in the alpha argument, so each is selected by signature.
    MR_CTOR_SIG(c, ctor, void(float, float, float, float));
    MR_CTOR_SIG(c, ctor, void(float, float, float));
    MR_PROPERTY_GET(c, red);
    MR_PROPERTY_GET(c, green);
    MR_PROPERTY_GET(c, blue);
    MR_PROPERTY_GET(c, white);
    MR_PROPERTY_GET(c, black);
    MR_PROPERTY_GET(c, yellow);
    MR_PROPERTY_GET(c, magenta);
    MR_PROPERTY_GET(c, clear);
    MR_METHOD(c, Lerp, mr::Public);
    MR_PROPERTY_GET(c, linear);
    MR_PROPERTY_GET(c, gamma);
    MR_PROPERTY_GET(c, maxColorComponent);
    MR_METHOD(c, Equals, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::Color32, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Color32");
    MR_FIELD(c, r, mr::Public);
    MR_FIELD(c, g, mr::Public);
    MR_FIELD(c, b, mr::Public);
    MR_FIELD(c, a, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ToString, mr::Public);
}

MR_DESCRIBE(OndrelEngine::ColorUtility, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ColorUtility");
    MR_METHOD(c, ToHtmlStringRGBA, mr::Public);
}
