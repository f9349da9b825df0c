/*
 * Renders the effect in up to two stages. Each frame PrepareResources checks the device and the
 * three materials; if that fails, the picture is copied through unchanged. When either strength is
 * non-zero, the prepass draws the source into a temporary, mixing in a blurred half-size copy if
 * corner blur is on. The aberration material then draws that temporary, or the source itself, to
 * the destination. StrengthProperty and LuminanceProperty turn the settings into finite shader
 * values, and Id supplies the property identifiers.
 */
#include "Game/Effects/VignetteAberrationEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"

namespace Brelloq
{
namespace
{
mr::String Name(const char16_t* text)
{
    return mr::String::FromUtf16(text, std::char_traits<char16_t>::length(text));
}
// Indexes into the array that Id builds, so the order must match the name list there.
// kPropertyCount gives the array size and has to stay last.
enum PropertyIndex
{
    kOffsets,
    kVignetteStrength,
    kBlurStrength,
    kBlurredCorners,
    kLateralShift,
    kAxialShift,
    kBlurDistance,
    kLuminance,
    kPropertyCount,
};
// A NaN strength counts as zero.
float Clean(float strength)
{
    // NaN compares unequal to 0 and is not greater than kMaxStrength, so left alone it would turn
    // the prepass on, slip past the clamp and reach the shader.
    return std::isnan(strength) ? 0.0f : strength;
}
} // namespace

int32_t VignetteAberrationEffect::Id(int index)
{
    if (!propertyIds)
    {
        // Sized by the enum: a name left out would leave a null pointer at the end, which Name
        // cannot measure.
        const char16_t* names[kPropertyCount] = {kOffsetsName, kVignetteStrengthName, kBlurStrengthName, kBlurredCornersName, kLateralShiftName,
            kAxialShiftName, kBlurDistanceName, kLuminanceName};
        propertyIds = mr::Array<int32_t>::New(kPropertyCount);
        for (int i = 0; i < kPropertyCount; ++i)
            propertyIds[i] = OndrelEngine::Shader::PropertyToID(Name(names[i]));
    }
    return propertyIds[index];
}

bool VignetteAberrationEffect::PrepareResources()
{
    // The result can be dropped because effectSupported holds the same answer. This has to come
    // before the EnsureMaterial calls, since it sets that flag to true and they may clear it.
    CheckDeviceSupport(false);
    vignetteMaterial = EnsureMaterial(vignetteShader, vignetteMaterial);
    cornerBlurMaterial = EnsureMaterial(cornerBlurShader, cornerBlurMaterial);
    aberrationMaterial = EnsureMaterial(aberrationShader, aberrationMaterial);
    if (!effectSupported)
        WarnDisabled();
    return effectSupported;
}

// A strength of 0 gives 0, 0.5 gives 1 and the cap of 0.999 gives about 999. A negative strength
// is not clamped and gives a value between -1 and 0.
float VignetteAberrationEffect::StrengthProperty(float strength)
{
    float s = Clean(strength);
    if (s > kMaxStrength)
    {
        // One flag serves both the vignette and the corner blur strength, so an instance warns
        // once even if both are too high.
        if (!reportedStrengthClamp)
        {
            reportedStrengthClamp = true;
            OndrelEngine::Debug::LogWarning(
                u"VignetteAberrationEffect: a strength of 1 or more darkens without limit; 0.999 is drawn (the setting stays)"_ms,
                OndrelEngine::LogContextRef(this));
        }
        s = kMaxStrength;
    }
    return 1.0f / (1.0f - s) - 1.0f;
}

// The default of 0.25 gives 4. Zero, a negative setting or NaN all end at the largest finite
// float.
float VignetteAberrationEffect::LuminanceProperty()
{
    const float smallest = std::numeric_limits<float>::denorm_min();
    const float luma = std::isnan(lumaDependency) ? smallest : std::max(smallest, lumaDependency);
    // 1 over the smallest float is beyond the float range: the largest finite value stands for it.
    return std::min(1.0f / luma, std::numeric_limits<float>::max());
}

void VignetteAberrationEffect::OnRenderImage(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination)
{
    using OndrelEngine::Graphics;
    using OndrelEngine::RenderTexture;
    using OndrelEngine::Vector4;
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    const int32_t width = source->get_width();
    const int32_t height = source->get_height();
    const float vignette = Clean(vignetteStrength);
    const float blur = Clean(cornerBlur);
    const bool prepass = blur != 0.0f || vignette != 0.0f;
    // Dividing the horizontal offset by this makes the blur reach equally far in pixels both ways.
    // At 1920 x 1080 and a spread of 0.75, the vertical offset is about 0.00146 of the height and
    // the horizontal 0.00082 of the width, both near 1.6 pixels.
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    mr::Ref<RenderTexture> color;
    mr::Ref<RenderTexture> half;
    if (prepass)
    {
        const OndrelEngine::RenderTextureFormat format = source->get_format();
        color = RenderTexture::GetTemporary(width, height, 0, format);
        if (blur != 0.0f)
        {
            // A 1-pixel source still gets 1-pixel halves, which the pool accepts.
            const int32_t halfWidth = std::max(width / 2, 1);
            const int32_t halfHeight = std::max(height / 2, 1);
            const int32_t offsets = Id(kOffsets);
            half = RenderTexture::GetTemporary(halfWidth, halfHeight, 0, format);
            Graphics::Blit(source, half, aberrationMaterial, 0);
            // Two rounds, each blurring vertically into pass and then horizontally back into a new
            // half. Both directions use one material, so the offsets must be set again before each
            // blit.
            for (int i = 0; i < 2; ++i)
            {
                cornerBlurMaterial->SetVector(offsets, Vector4(0.0f, cornerBlurSpread / 512.0f, 0.0f, 0.0f));
                mr::Ref<RenderTexture> pass = RenderTexture::GetTemporary(halfWidth, halfHeight, 0, format);
                Graphics::Blit(half, pass, cornerBlurMaterial);
                RenderTexture::ReleaseTemporary(half);
                cornerBlurMaterial->SetVector(offsets, Vector4(cornerBlurSpread / 512.0f / aspect, 0.0f, 0.0f, 0.0f));
                half = RenderTexture::GetTemporary(halfWidth, halfHeight, 0, format);
                Graphics::Blit(pass, half, cornerBlurMaterial);
                RenderTexture::ReleaseTemporary(pass);
            }
        }
        vignetteMaterial->SetFloat(Id(kVignetteStrength), StrengthProperty(vignette));
        vignetteMaterial->SetFloat(Id(kBlurStrength), StrengthProperty(blur));
        // With corner blur at 0, half is still null here and the blur strength written just above
        // is 0.
        vignetteMaterial->SetTexture(Id(kBlurredCorners), half);
        Graphics::Blit(source, color, vignetteMaterial, 0);
    }
    aberrationMaterial->SetFloat(Id(kLateralShift), chromaticShift);
    aberrationMaterial->SetFloat(Id(kAxialShift), axialShift);
    aberrationMaterial->SetVector(Id(kBlurDistance), Vector4(-aberrationBlurDistance, aberrationBlurDistance, 0.0f, 0.0f));
    aberrationMaterial->SetFloat(Id(kLuminance), LuminanceProperty());
    mr::Ref<RenderTexture> last = prepass ? color : source;
    // The aberration reads beside each pixel; clamping repeats the border there instead of
    // bringing in colour from the opposite edge. Without a prepass this changes the wrap mode of
    // the source itself.
    last->set_wrapMode(OndrelEngine::TextureWrapMode::Clamp);
    // Pass 0 of this material made the half-size copy above; 1 draws the basic style and 2 the
    // full one.
    Graphics::Blit(last, destination, aberrationMaterial, aberrationStyle == AberrationStyle::Full ? 2 : 1);
    // Held until now because the last blit reads color. Both references are null when the prepass
    // was skipped.
    RenderTexture::ReleaseTemporary(color);
    RenderTexture::ReleaseTemporary(half);
}
} // namespace Brelloq

MR_DESCRIBE_ENUM(Brelloq::AberrationStyle, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AberrationStyle");
    c.Value("Basic", Brelloq::AberrationStyle::Basic);
    c.Value("Full", Brelloq::AberrationStyle::Full);
}

// Id is left unregistered, while the array it fills is described as a private field. OnRenderImage
// is private here although the C++ class has it public.
MR_DESCRIBE(Brelloq::VignetteAberrationEffect, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "VignetteAberrationEffect");
    MR_FIELD(c, aberrationStyle, mr::Public);
    MR_FIELD(c, vignetteStrength, mr::Public);
    MR_FIELD(c, chromaticShift, mr::Public);
    MR_FIELD(c, axialShift, mr::Public);
    MR_FIELD(c, cornerBlur, mr::Public);
    MR_FIELD(c, cornerBlurSpread, mr::Public);
    MR_FIELD(c, lumaDependency, mr::Public);
    MR_FIELD(c, aberrationBlurDistance, mr::Public);
    MR_FIELD(c, vignetteShader, mr::Public);
    MR_FIELD(c, cornerBlurShader, mr::Public);
    MR_FIELD(c, aberrationShader, mr::Public);
    MR_FIELD(c, vignetteMaterial, mr::Private);
    MR_FIELD(c, cornerBlurMaterial, mr::Private);
    MR_FIELD(c, aberrationMaterial, mr::Private);
    MR_FIELD(c, reportedStrengthClamp, mr::Private);
    MR_FIELD(c, propertyIds, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, PrepareResources, mr::Public).Virtual();
    MR_METHOD(c, OnRenderImage, mr::Private);
    MR_METHOD(c, StrengthProperty, mr::Public);
    MR_METHOD(c, LuminanceProperty, mr::Public);
}
