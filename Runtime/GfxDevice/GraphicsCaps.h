// What the running graphics device can do: one process-wide record, allocated at runtime
// initialisation, filled by the backend when it is created and read everywhere afterwards.
// Written on the main thread during device creation and teardown; read from any thread after.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/Metal/GraphicsCapsMetal.h"
#include "Runtime/Graphics/TextureFormat.h"

struct GraphicsCaps
{
    static constexpr int kMaxGpuProgramTypes = 10;

    GraphicsCaps();

    // Descriptions of the device (GPU name first).
    core::string rendererString;
    core::string vendorString;
    core::string driverVersionString;
    core::string fixedVersionString;
    core::string driverLibraryString;
    core::string versionString; // the driver's own version text (GL_VERSION on GL)

    int32_t activeTier = 2;          // the shader hardware tier the device runs (0 to 2)
    uint32_t shaderCaps = 1;         // supported shader requirement bits
    int32_t maxTexUnits = 8;         // texture parameters one program may use
    int32_t maxRandomWrites = 0;     // random-write textures one program may use
    int32_t supportedGpuProgramTypeCount = 0;
    int32_t supportedGpuProgramTypes[kMaxGpuProgramTypes] = {};
    int32_t maxMRTs = 1;             // simultaneous render targets
    int32_t gles3ContextLevel = 0;   // OpenGL ES context level (1 to 4; 0 elsewhere)
    int32_t majorVersion = 0;        // OpenGL major and minor version
    int32_t minorVersion = 0;
    int32_t npotRenderTextureSupport = 2; // 0 none, 1 restricted, 2 full
    int32_t maxAntiAliasingSamples = 1;
    int32_t maxConstantBufferSize = 16 * 1024;

    bool hasLinearRendering = false;
    bool hasComputeShaders = false;
    bool hasPrePassRenderLoop = false; // legacy deferred lighting
    bool hasDeferred = false;
    bool hasDeferredRenderingBackend = false; // the backend allows the deferred paths at all
    bool metalHasDeferredShading = false;     // Metal's own condition for deferred shading
    bool hasSeparateMRTBlend = false;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasInstancing = false;
    bool usesReverseZ = false;             // the depth buffer is reversed
    bool usesOpenGLDepthRange = false;     // clip-space depth keeps -1..1
    bool hasSRGBReadWrite = false;         // sRGB textures and render targets read and write linear
    bool hasMemorylessRenderSurfaces = false;
    bool hasNativeRenderPass = false;
    bool hasZeroStrideVertexStreams = false; // scratch buffers are never grown
    bool usesDeferredReleaseQueue = false;
    bool hasGLESHook = false;              // the two flags that allow InvokeGLESHook
    bool allowsGLESHook = false;
    bool hasWideColor = false;             // extended-range (wide-gamut) colour surfaces
    bool hasDynamicResolution = false;     // render targets may be drawn at a dynamic scale
    bool noDefaultDistanceBands = false;   // opaque items of the default sort mode skip distance bands

    // Limits and facts the backends fill (defaults are those of a device that reports nothing).
    int32_t defaultVertexChannels = 0; // channels a vertex declaration may hold that a mesh lacks
    bool hasNativeQuads = false;       // quads draw as such (else the dynamic VBO makes triangles)
    float videoMemoryMB = 0.0f;
    int32_t maxAnisoLevel = 1;
    int32_t maxTextureSize = 0;
    int32_t maxCubeMapSize = 0;
    int32_t maxRenderTextureSize = 0;
    int32_t maxTextureArraySlices = 1;
    int32_t npotSupport = 2; // 0 none, 1 restricted, 2 full
    int32_t singlePassStereo = 0;
    int32_t hasSparseTextures = 0;
    int32_t copyTextureSupport = 0; // mask of the texture copy kinds
    bool updatesDynamicTexturesFromCPU = false; // font atlases change in their CPU pixels, applied whole
    int32_t vertexFormatDims[13] = {}; // per vertex format: bit n-1 set when n components work
    bool isGLProjection = false;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasStereoscopic3D = false;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasMultiSample2DArray = false;
    bool hasMultiviewMultiSample = false;
    bool has32BitIndexBuffer = false;
    bool hasTimerQuery = false;
    bool hasMultiSampledTextures = false;
    bool hasHalfFloatLinearFilter = false;
    bool hasFloatLinearFilter = false;
    bool hasDepthLinearFilter = false; // depth textures may be sampled with filtering
    bool hasMirrorOnceWrap = false;
    bool compressedTexturesNeedPOT = false; // block-compressed textures need power-of-two sizes
    bool has3DTextures = false;
    bool has3DAndArrayTextures = false;
    bool hasNativeShadowMaps = false;
    bool hasNativeShadowMapsCopy = false;
    bool hasNativeDepthTexture = false;
    bool deferredRendersDepthTexture = false; // the deferred paths draw the camera depth texture from their items after the G-buffer
    bool hasStencilInDepthTexture = false;
    bool hasShadowSamplers = false;
    bool hasGPUSkinning = false;
    // Skinning goes through the compute skinning kernels when compute shaders are there too.
    bool preferComputeSkinning = false;
    bool isES = false;
    bool isNotES = false;
    bool isES2 = false;
    bool isDesktop = false;
    // Render targets: what a render texture may be made as.
    bool hasRenderTextureMipMaps = true;
    bool excludesMipsOn3DRenderTextures = false;
    bool hasRenderToCubemap = true;
    bool hasRenderDepthToCubemap = true;
    bool hasCubemapArrayTextures = false;
    bool hasRenderTo3D = false;
    bool usesTopDownTextureCoords = false; // row 0 of a sampled render target is its top row
    bool hasClearHonoringViewport = false;  // the device clear stays inside the viewport
    bool forcesDrawnClears = false;         // clears are always drawn with the clear shader

    // Per texture format (66) and render-texture format (28): whether the device supports it.
    bool supportsTextureFormat[66] = {};
    bool supportsRenderTextureFormat[28] = {};
    bool supportsRandomWriteOnRenderTextureFormat[28];
    bool supportsBlendingOnRenderTextureFormat[28];
    // Metal's further facts: memoryless and wide-colour surfaces, and the sample-count masks
    // (bit n: n samples) of render textures (two arrays by format) and of depth.
    static constexpr int kRenderTextureFormatCount = 28;
    bool supportsMemoryless = false;
    bool supportsMemorylessMSAA = false;
    bool supportsWideColor = false;
    uint64_t renderTextureSampleCounts[2][kRenderTextureFormatCount] = {};
    uint64_t depthSampleCounts[3] = {};

    // Derived once the backend filled the record.
    bool hasAdvancedBlending = false;

    // One usage word per graphics format (what the format may be used for).
    uint32_t formatUsage[kGfxFormatCount] = {};

    GraphicsCapsGLES gles; // the OpenGL ES backend's own facts (zero until that backend starts)
    GraphicsCapsMetal metal; // the Metal backend's own facts (zero until that backend starts)
};

// The record (created on first use when runtime initialisation has not run yet).
GraphicsCaps& GetGraphicsCaps();

// Computes the derived flags (advanced blending; the deferred flags from the running device's
// renderer and the system memory) and runs the engine's caps-final callback list once.
void UpdateGraphicsCapsDerivedFlags(GraphicsCaps& caps);
// Releases what the record owns (its strings), at device teardown.
void FreeGraphicsCapsContents(GraphicsCaps& caps);
