// The engine side of the shell's rendering surfaces: the shell wraps its GL objects as engine
// render surfaces, names the back buffer, asks for the copy of an off-screen target to the screen
// and drops cameras that target a display that goes away; the answers to its rendering settings
// questions; and the OpenGL ES device's context hooks. These functions fix which device operation
// is called, with what and in which order; the operations themselves are a DisplaySurfaceDevice
// (DisplaySurfaceDeviceGLES.h by default, which works through the OpenGL ES device while one runs;
// tests install a recording one).
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class EAGLContext;
class MTLTexture;

/// What a Metal surface handle stands for.
struct MetalSurfaceTextures
{
    MTLTexture* texture = nullptr;
    MTLTexture* resolveTexture = nullptr; // colour only
    MTLTexture* stencilTexture = nullptr; // depth only
    void* displaySurface = nullptr;       // colour only: the display record whose drawable is still to be acquired
};

/// What the shell tells the engine of a surface: size, depth 1, sample count, flags 1.
struct ShellSurfaceDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t volumeDepth = 1;
    int32_t samples = 1;
    uint8_t flags = 1;
};

/// The frame-statistics record handed to the shell's present callback.
struct ShellFrameStatistics
{
    int32_t drawCalls = 0;
    int32_t batches = 0;
    int32_t triangles = 0;
    int32_t vertices = 0;
    double frameTime = 0.0;
    double renderTime = 0.0;
};

/// The device operations the glue calls. Handles come from and go back to the device.
class DisplaySurfaceDevice
{
public:
    virtual ~DisplaySurfaceDevice() = default;
    // Thread ownership of the real device, and its finish (submit and wait).
    virtual bool IsThreadOwner() = 0;
    virtual void AcquireThreadOwnership() = 0;
    virtual void ReleaseThreadOwnership() = 0;
    virtual void Finish() = 0;
    /// Whether handles can be made now (a device that makes them through the engine's graphics
    /// device answers false until there is one).
    virtual bool CanMakeSurfaces() { return true; }
    /// A new storage-less surface of the device of interface `api`; null when it has none.
    virtual RenderSurfaceBase* NewSurface(int api, bool isColor) = 0;
    /// The glue has (re)described the handle: a device whose handles stand in front of other
    /// records passes the description on.
    virtual void DescribeSurface(RenderSurfaceBase*) {}
    /// Frees the native part of the handle, keeping the handle.
    virtual void ReleaseNativeSurface(RenderSurfaceBase* surface) = 0;
    virtual void DestroySurface(RenderSurfaceBase* surface) = 0;
    /// Makes the handle stand for the GL texture or renderbuffer (one is 0).
    virtual void WrapGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer, uint32_t format) = 0;
    /// The framebuffer draws this pair, for the current context.
    virtual void SetFramebufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer) = 0;
    /// Finds or creates the framebuffer of the pair (GL ES) and makes the pair the back buffer.
    virtual void SetBackBuffer(int api, RenderSurfaceBase* color, RenderSurfaceBase* depth) = 0;
    /// Binds the pair as the active target: one colour surface (none when null), depth, mip 0, no face.
    virtual void SetActiveRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth) = 0;
    /// Draws the source surface into the bound target through the blit program, with the blit
    /// texture's texel size (1 / width, ±1 / height).
    virtual void BlitGLES(RenderSurfaceBase* source, float texelWidth, float texelHeight) = 0;
    /// Every camera targeting colour or depth falls back to its default target.
    virtual void DropCameraTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth) = 0;
    /// GL state the device caches.
    virtual void NotifyCurrentContext(EAGLContext* context) = 0;
    virtual void BindFramebuffer(int which, uint32_t framebuffer) = 0;
    virtual bool HasExtension(const char* name) = 0;
    /// Cameras that follow the screen reset their aspect; the blit program record is cleared.
    virtual void OnContextInitialised() = 0;
    virtual void GetFrameStatistics(ShellFrameStatistics& statistics) = 0;

    // ---- Metal ----
    /// Makes the handle stand for Metal textures (the pixel format is the texture's): a colour
    /// surface's texture, resolve texture and back reference; a depth surface's depth and stencil
    /// textures (in `texture` and `stencilTexture`).
    virtual void WrapMetal(RenderSurfaceBase* surface, bool isColor, const MetalSurfaceTextures& textures) = 0;
    virtual MetalSurfaceTextures GetMetalSurface(RenderSurfaceBase* surface) = 0;
    virtual void ClearMetalDisplaySurface(RenderSurfaceBase* surface) = 0;
    /// The engine texture id (the blit texture's) shows the Metal texture.
    virtual void SetMetalBlitTexture(TextureID id, MTLTexture* texture) = 0;
    /// The Metal blit helper: draws the blit texture, which shows `source`, onto `screen` (the
    /// texel size as for BlitGLES; its height is negative: Metal samples the image upside down).
    virtual void BlitMetal(TextureID blitTexture, MTLTexture* source, MTLTexture* screen, float texelWidth, float texelHeight, bool fullscreen) = 0;
};

/// The device in use: the installed one, else the Metal one while the shell renders with Metal,
/// else the plain GL one.
DisplaySurfaceDevice& GetDisplaySurfaceDevice();
/// Installs a device (null: back to the plain GL one).
void SetDisplaySurfaceDevice(DisplaySurfaceDevice* device);

// ---- surfaces ------------------------------------------------------------------------------------
RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* old, bool isColor, uint32_t texture, uint32_t renderbuffer, uint32_t format,
    const ShellSurfaceDesc& desc);
/// A colour surface over the Metal texture, resolving into `resolveTexture` (or none), with the
/// display record the device asks for the drawable (or none).
RenderSurfaceBase* CreateColorRenderSurfaceMTL(RenderSurfaceBase* old, MTLTexture* texture, MTLTexture* resolveTexture,
    const ShellSurfaceDesc& desc, void* displaySurface);
RenderSurfaceBase* CreateDepthRenderSurfaceMTL(RenderSurfaceBase* old, MTLTexture* depthTexture, MTLTexture* stencilTexture,
    const ShellSurfaceDesc& desc);
/// Without `old`: a new storage-less surface (interfaces 2, 3, 4; null for others). With it: its
/// native part is released and the same handle reset in place.
RenderSurfaceBase* CreateDummyRenderSurface(RenderSurfaceBase* old, bool isColor, const ShellSurfaceDesc& desc);
/// Null: nothing.
void DestroyRenderSurface(RenderSurfaceBase* surface);
/// Whether the engine can make surface handles now: the Metal ones are made through the graphics
/// device, so the shell makes them once the device exists.
bool CanCreateRenderSurfaces();
void SetFramebufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);

// ---- back buffer, blit and targets ---------------------------------------------------------------
void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void ActivateRenderSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
/// Draws `source` into the destination pair; a null surface is reported once and nothing is drawn.
void BlitToSystemSurfaces(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);
/// On OpenGL ES the pending GL work finishes first.
void DropCameraTargetsOnSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void FinishRendering();

// ---- settings and capability answers -------------------------------------------------------------
int GetRenderingAPI();
bool GLESHasExtension(const char* name);
/// which: 0 draw, 1 read.
void GLESBindFramebuffer(int which, uint32_t framebuffer);
void NotifyCurrentContextGLES(EAGLContext* context);
/// The current quality level's anti-aliasing, 0..4; 0 without quality settings.
int GetAntiAliasingSamples();
bool IsLinearColorSpace();
/// Whether the gamut in use (the first listed one the device supports) is the wide one.
bool IsWideColorGamut();
bool IsColorGamutSupported(int gamut);
bool GetDisableDepthAndStencilBuffers();
bool GetMetalFramebufferOnly();

// ---- OpenGL ES context hooks ---------------------------------------------------------------------
/// Initialises the engine's context from the shell; answers whether the shell had a main context.
bool InitializeContextGLES();
/// The shell's main context as the initialisation found it.
EAGLContext* GetEAGLContextForShell();
/// Makes the engine's context current (fetched from the shell when none is kept): true.
bool AcquireContextOwnershipGLES();
void ReleaseContextOwnershipGLES();
/// Copies the device's frame counters and hands them to the shell's present callback.
void PresentFrameStatistics();
/// The engine's context as kept by the initialisation (tests).
EAGLContext* GetEngineContextGLES();
/// Forgets the kept contexts (tests).
void ResetRenderSurfaceGlueState();
