// The Metal backend's records behind engine textures and render surfaces: the texture record the
// texture-id map holds for each id, the colour and depth render-surface records, and the two
// static back-buffer records the device renders the main display through. Thread that drives
// the device (lookups: any thread, as the texture-id map allows).
#pragma once

#include <cstdint>

#include "Platform/Metal/MTLResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLDevice;

// Bits of a Metal surface's flags word.
enum : uint32_t
{
    kSurfaceRenderSingleSample = 1u << 2, // a multisampled surface renders into its single-sample textures
};

// Bits of RenderSurfaceBase::flags the Metal backend reads.
enum : uint32_t
{
    kSurfaceHasMips = 1u << 1,
    kSurfaceAutoGenerateMips = 1u << 7,
};

// Texture kinds of a surface record.
enum : int32_t
{
    kSurfaceDimension2D = 2,
    kSurfaceDimension3D = 3,
    kSurfaceDimensionCube = 4,
    kSurfaceDimension2DArray = 5,
};

struct TextureRecordMetal
{
    NSRef<MTLTexture> texture;
    NSRef<MTLTexture> resolvedTexture; // what a multisampled surface of this id resolves into
    uint8_t samplerKey[12] = {};
};

struct RenderColorSurfaceMetal : RenderSurfaceBase
{
    int32_t dimension = kSurfaceDimension2D;
    NSRef<MTLTexture> texture;        // multisampled with 2 or more samples
    uint32_t metalFlags = 0;
    NSRef<MTLTexture> resolveTexture; // the single-sample texture of a multisampled surface
    void* pendingDisplaySurface = nullptr; // back buffer: the display whose drawable is still to be acquired
};

struct RenderDepthSurfaceMetal : RenderSurfaceBase
{
    int32_t dimension = kSurfaceDimension2D;
    NSRef<MTLTexture> texture;        // depth
    uint32_t metalFlags = 0;
    NSRef<MTLTexture> stencilTexture;
    int32_t depthFormat = 0;          // 0 none, 1 depth, 2 depth and stencil
    NSRef<MTLTexture> singleSampleDepthTexture;
    NSRef<MTLTexture> singleSampleStencilTexture;
};

/// Gives the id a record holding the texture (replacing the texture, and forgetting the resolved
/// one, of a record it has).
void RegisterMetalTexture(TextureID id, MTLTexture* texture);
void SetResolvedTexture(TextureID id, MTLTexture* texture);
/// Releases both textures and the record, and removes the id.
void UnregisterMetalTexture(TextureID id);
TextureRecordMetal* FindTextureRecordMetal(TextureID id);
MTLTexture* GetMetalTexture(TextureID id);
/// Records still registered (every one is freed by UnregisterMetalTexture).
int GetTextureRecordMetalCount();

/// The backend's two back-buffer records (static for the process; their textures are released
/// by ResetBackBufferSurfacesMetal).
RenderColorSurfaceMetal& GetBackBufferColorSurfaceMetal();
RenderDepthSurfaceMetal& GetBackBufferDepthSurfaceMetal();
void ResetBackBufferSurfacesMetal();

/// Copies a surface record: the common head and the Metal fields (textures retained).
void CopySurfaceRecordMetal(RenderSurfaceBase* destination, const RenderSurfaceBase* source);

/// Engine render-texture format to Metal pixel format (0 RGBA8, 2 half RGBA, 27 wide colour);
/// unknown ones give RGBA8.
uint32_t RenderTextureFormatToMetal(int format, bool sRGB);
/// The engine texture format of a Metal pixel format (0 when it has none).
int MetalToTextureFormat(uint32_t pixelFormat);
/// Creates the textures of a colour or depth surface (false when the device refused them).
bool CreateSurfaceTexturesMetal(MTLDevice* device, RenderSurfaceBase* surface);
/// The single-sample depth (and stencil) textures a multisampled depth surface renders or resolves into.
bool CreateSingleSampleDepthTexturesMetal(MTLDevice* device, RenderDepthSurfaceMetal* surface, int depthFormat);
void ReleaseSurfaceTexturesMetal(RenderSurfaceBase* surface);
