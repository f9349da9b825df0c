// A display-surface device that draws nothing: each operation appends its name (and the surfaces it
// was given) to a trace, so tests see which operations the rendering-surface glue calls, with what
// and in which order. Surfaces are plain records in host memory. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"

class RecordingDisplaySurfaceDevice : public DisplaySurfaceDevice
{
public:
    ~RecordingDisplaySurfaceDevice() override;

    bool IsThreadOwner() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void Finish() override { Record("Finish"); }
    RenderSurfaceBase* NewSurface(int api, bool isColor) override;
    void ReleaseNativeSurface(RenderSurfaceBase* surface) override { Record("ReleaseNativeSurface", surface); }
    void DestroySurface(RenderSurfaceBase* surface) override;
    void WrapGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer, uint32_t format) override;
    void SetFramebufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer) override;
    void SetBackBuffer(int api, RenderSurfaceBase* color, RenderSurfaceBase* depth) override { Record("SetBackBuffer", color, depth); }
    void SetActiveRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth) override { Record("SetActiveRenderTarget", color, depth); }
    void BlitGLES(RenderSurfaceBase* source, float texelWidth, float texelHeight) override;
    void DropCameraTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth) override { Record("DropCameraTargets", color, depth); }
    void NotifyCurrentContext(EAGLContext* context) override;
    /// Binds for real (GL tests create real surfaces through it).
    void BindFramebuffer(int which, uint32_t framebuffer) override;
    bool HasExtension(const char* name) override;
    void OnContextInitialised() override { Record("OnContextInitialised"); }
    void GetFrameStatistics(ShellFrameStatistics& statistics) override;
    void WrapMetal(RenderSurfaceBase* surface, bool isColor, const MetalSurfaceTextures& textures) override;
    MetalSurfaceTextures GetMetalSurface(RenderSurfaceBase* surface) override;
    void ClearMetalDisplaySurface(RenderSurfaceBase* surface) override;
    void SetMetalBlitTexture(TextureID id, MTLTexture* texture) override;
    void BlitMetal(TextureID blitTexture, MTLTexture* source, MTLTexture* screen, float texelWidth, float texelHeight, bool fullscreen) override;

    /// Appends the name, then the surfaces' trace labels ("s<n>", "null").
    void Record(const std::string& call, const RenderSurfaceBase* a = nullptr, const RenderSurfaceBase* b = nullptr);
    /// The label a surface has in the trace.
    std::string Label(const RenderSurfaceBase* surface) const;

    std::vector<std::string> trace;
    std::vector<RenderSurfaceBase*> live;
    std::vector<const RenderSurfaceBase*> made; // every surface ever made, for labels
    bool ownsThread = true;
    int contextNotifications = 0;
    std::vector<std::string> extensions;
    float lastTexelWidth = 0.0f;
    float lastTexelHeight = 0.0f;
    ShellFrameStatistics statistics;
    // Metal: what each surface stands for (pointers only), and the last blit.
    std::map<const RenderSurfaceBase*, MetalSurfaceTextures> metalSurfaces;
    MTLTexture* blitShown = nullptr;
    MTLTexture* lastBlitSource = nullptr;
    MTLTexture* lastBlitScreen = nullptr;
};
