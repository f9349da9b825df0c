// BlurEffect: a full-screen blur on a camera. The picture is reduced to a quarter of its size in
// each direction with a four-tap average, then spread by blurPasses four-tap passes whose taps move
// out by spreadPerPass texels a pass, and drawn back over the destination. Every instance draws
// with one shared material, made from the first requesting instance's shader. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class BlurEffect : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(BlurEffect, OndrelEngine::MonoBehaviour)

    struct Statics
    {
        // Shared by every instance; destroyed when any instance is disabled and made again on the
        // next use.
        mr::Ref<OndrelEngine::Material> sharedMaterial;
    };
    MR_STATICS(Statics)

public:
    // More passes than this are clamped to it (each one is a full blit of the reduced picture).
    static constexpr int32_t kMaxBlurPasses = 64;

    int32_t blurPasses;
    float spreadPerPass; // texels of the reduced picture
    mr::Ref<OndrelEngine::Shader> blurShader;

    void ctor()
    {
        blurPasses = 3;
        spreadPerPass = 0.6f;
        Base::ctor();
    }

    static Statics& GetStatics() { return StaticsStorage(); }

    // The shared material, made from blurShader (hide flags 52) when it is not alive.
    mr::Ref<OndrelEngine::Material> GetMaterial();
    // One four-tap blit of source into destination at the taps (-1, -1), (-1, 1), (1, 1), (1, -1).
    void DownsampleQuarter(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination);
    // One four-tap blit with the taps at +-(spreadPerPass * pass + 0.5).
    void ConePass(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination, int32_t pass);

    void Start();
    void OnDisable();
    void OnRenderImage(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination);

private:
    // The four taps, reused from frame to frame.
    mr::Array<OndrelEngine::Vector2> taps;
    bool reportedPassClamp;

    void BlitTaps(mr::Ref<OndrelEngine::RenderTexture> source, mr::Ref<OndrelEngine::RenderTexture> destination, float d);
    int32_t PassCount();
};
} // namespace Brelloq
