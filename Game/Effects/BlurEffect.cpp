/*
 * Draws a blurred copy of the camera picture through a chain of small temporary buffers.
 * OnRenderImage reduces the source, runs the blur passes by reading one buffer and writing the
 * next, then stretches the last one over the destination. The reduction and the passes differ only
 * in the tap distance they give BlitTaps, which fetches the material from GetMaterial at each
 * blit. That material is static, so disabling one instance takes it from the others too, and their
 * next blit makes it again.
 */
#include "Game/Effects/BlurEffect.h"

#include <algorithm>
#include <string>

#include "Game/Effects/ImageEffectBase.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
// A live material is returned whatever shader it was made from, so an instance with a different
// blurShader still draws with the existing one.
mr::Ref<OndrelEngine::Material> BlurEffect::GetMaterial()
{
    Statics& statics = S();
    if (!IsLive(statics.sharedMaterial))
    {
        statics.sharedMaterial = mr::New<OndrelEngine::Material>(blurShader);
        statics.sharedMaterial->set_hideFlags(static_cast<OndrelEngine::HideFlags>(ImageEffectBase::kMaterialHideFlags));
    }
    return statics.sharedMaterial;
}

void BlurEffect::BlitTaps(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination, float d)
{
    if (!taps)
        taps = mr::Array<OndrelEngine::Vector2>::New(4);
    taps[0] = OndrelEngine::Vector2(-d, -d);
    taps[1] = OndrelEngine::Vector2(-d, d);
    taps[2] = OndrelEngine::Vector2(d, d);
    taps[3] = OndrelEngine::Vector2(d, -d);
    OndrelEngine::Graphics::BlitMultiTap(source, destination, GetMaterial(), taps);
}

void BlurEffect::DownsampleQuarter(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination)
{
    BlitTaps(source, destination, 1.0f);
}

// With the default spread of 0.6, passes 0, 1 and 2 put the taps at 0.5, 1.1 and 1.7. The added
// 0.5 keeps the four taps apart in pass 0, where the product is zero.
void BlurEffect::ConePass(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination, int32_t pass)
{
    BlitTaps(source, destination, spreadPerPass * static_cast<float>(pass) + 0.5f);
}

void BlurEffect::Start()
{
    if (!OndrelEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // The liveness test comes first so that GetMaterial never builds from a dead shader here. The
    // support question goes to the shared material's shader, which may be another instance's.
    if (!IsLive(blurShader) || !GetMaterial()->get_shader()->get_isSupported())
        set_enabled(false);
}

void BlurEffect::OnDisable()
{
    // The reference stays; a destroyed material compares equal to null and is made again.
    Statics& statics = S();
    if (IsLive(statics.sharedMaterial))
        OndrelEngine::Object::DestroyImmediate(statics.sharedMaterial);
}

// A negative setting counts as 0, and then the reduced picture is drawn back without further
// passes. A setting of 65 gives 64 and one warning per instance; blurPasses itself is not changed.
int32_t BlurEffect::PassCount()
{
    if (blurPasses <= kMaxBlurPasses)
        return std::max(blurPasses, 0);
    if (!reportedPassClamp)
    {
        reportedPassClamp = true;
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"BlurEffect: "_ms, System::Int32::ToString(blurPasses),
                                            u" blur passes are too many; 64 are made, each one a full blit"_ms),
            OndrelEngine::LogContextRef(this));
    }
    return kMaxBlurPasses;
}

void BlurEffect::OnRenderImage(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination)
{
    // A shader gone after start would make the shared material from nothing: the frame is copied
    // through unchanged instead and the effect goes off.
    if (!IsLive(S().sharedMaterial) && !IsLive(blurShader))
    {
        OndrelEngine::Debug::Log(u"BlurEffect: the blur shader is gone; the effect is off and the picture is copied unblurred"_ms,
            OndrelEngine::LogContextRef(this));
        OndrelEngine::Graphics::Blit(source, destination);
        set_enabled(false);
        return;
    }
    // A source below 4 pixels still gets 1-pixel buffers, which the pool accepts.
    const int32_t w = std::max(source->get_width() / 4, 1);
    const int32_t h = std::max(source->get_height() / 4, 1);
    // A 1920 x 1080 source gives 480 x 270 buffers, with no depth bits because only colour is
    // drawn.
    mr::Ref<OndrelEngine::RenderTexture> buffer = OndrelEngine::RenderTexture::GetTemporary(w, h, 0);
    DownsampleQuarter(source, buffer);
    const int32_t passes = PassCount();
    for (int32_t i = 0; i < passes; ++i)
    {
        mr::Ref<OndrelEngine::RenderTexture> next = OndrelEngine::RenderTexture::GetTemporary(w, h, 0);
        ConePass(buffer, next, i);
        // The old buffer goes back only after the pass has read it, so at most two are held at
        // once however many passes run.
        OndrelEngine::RenderTexture::ReleaseTemporary(buffer);
        buffer = next;
    }
    OndrelEngine::Graphics::Blit(buffer, destination);
    OndrelEngine::RenderTexture::ReleaseTemporary(buffer);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::BlurEffect, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "BlurEffect");
    MR_FIELD(c, blurPasses, mr::Public);
    MR_FIELD(c, spreadPerPass, mr::Public);
    MR_FIELD(c, blurShader, mr::Public);
    MR_FIELD(c, taps, mr::Private);
    MR_FIELD(c, reportedPassClamp, mr::Private);
    MR_STATIC_FIELD(c, sharedMaterial, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetMaterial, mr::Public);
    MR_METHOD(c, DownsampleQuarter, mr::Public);
    MR_METHOD(c, ConePass, mr::Public);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, OnRenderImage, mr::Private);
}
