// VignetteAberrationEffect: a full-screen camera effect that darkens the picture towards its
// corners and blurs it there (the prepass, skipped when both strengths are zero), then shifts the
// colour channels apart (chromatic aberration, basic or full). The property names are shared with
// the effect's shaders. Main thread.
#pragma once

#include "Game/Effects/ImageEffectBase.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"

namespace Brelloq
{
enum class AberrationStyle : int32_t
{
    Basic = 0,
    Full = 1,
};

class VignetteAberrationEffect : public ImageEffectBase
{
    MR_CLASS(VignetteAberrationEffect, ImageEffectBase)
public:
    // Shader property names.
    static constexpr const char16_t* kOffsetsName = u"_Offsets";            // corner blur: vector
    static constexpr const char16_t* kVignetteStrengthName = u"_Intensity"; // vignette: float
    static constexpr const char16_t* kBlurStrengthName = u"_Blur";          // vignette: float
    static constexpr const char16_t* kBlurredCornersName = u"_VignetteTex"; // vignette: texture
    static constexpr const char16_t* kLateralShiftName = u"_ChromaticAberration";
    static constexpr const char16_t* kAxialShiftName = u"_AxialAberration";
    static constexpr const char16_t* kBlurDistanceName = u"_BlurDistance"; // vector (-d, d, 0, 0)
    static constexpr const char16_t* kLuminanceName = u"_Luminance";
    // Strengths are written as 1 / (1 - s) - 1; at 1 and above that is infinite or negative, so the
    // written value stops here.
    static constexpr float kMaxStrength = 0.999f;

    AberrationStyle aberrationStyle;
    float vignetteStrength;
    float chromaticShift;
    float axialShift;
    float cornerBlur;
    float cornerBlurSpread; // in 1/512 of the picture
    float lumaDependency;
    float aberrationBlurDistance;
    mr::Ref<OndrelEngine::Shader> vignetteShader;
    mr::Ref<OndrelEngine::Shader> cornerBlurShader;
    mr::Ref<OndrelEngine::Shader> aberrationShader;
    mr::Ref<OndrelEngine::Material> vignetteMaterial;
    mr::Ref<OndrelEngine::Material> cornerBlurMaterial;
    mr::Ref<OndrelEngine::Material> aberrationMaterial;

    void ctor()
    {
        aberrationStyle = AberrationStyle::Basic;
        vignetteStrength = 0.036f;
        chromaticShift = 0.2f;
        axialShift = 0.5f;
        cornerBlur = 0.0f;
        cornerBlurSpread = 0.75f;
        lumaDependency = 0.25f;
        aberrationBlurDistance = 2.5f;
        Base::ctor();
    }

    bool PrepareResources() override;
    void OnRenderImage(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination);

    // 1 / (1 - s) - 1 with s at most kMaxStrength (and a NaN as 0); warns once when it clamps.
    float StrengthProperty(float strength);
    // 1 / max(smallest positive float, lumaDependency), kept finite.
    float LuminanceProperty();

private:
    bool reportedStrengthClamp;
    // The eight property identifiers in the order of the names above, looked up once, so that a
    // frame makes no text.
    mr::Array<int32_t> propertyIds;
    int32_t Id(int index);
};
} // namespace Brelloq
