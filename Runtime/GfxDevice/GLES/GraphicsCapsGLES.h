// The OpenGL ES part of the capability record: limits, vendor facts and feature flags the GL ES
// backend branches on. Filled once when the device starts, on the thread that owns the context;
// read without locks afterwards.
#pragma once

#include <cstdint>

struct GraphicsCaps;
class GLWrapperGLES;

// Shader-capability bits the GL ES detection adds to or removes from the level's default mask.
enum ShaderCapsBitsGLES : uint32_t
{
    kShaderCapsFourRenderTargetsGLES = 0x10,
    kShaderCaps2DArrayGLES = 0x400,
    kShaderCapsInstancingGLES = 0x800,
    kShaderCapsGeometryGLES = 0x1000,
    kShaderCapsCubeArrayGLES = 0x2000,
    kShaderCapsComputeGLES = 0x4000,
    kShaderCapsRandomWriteGLES = 0x8000,
    kShaderCapsTessellationGLES = 0x30000,
    kShaderCapsEightRenderTargetsGLES = 0x200000,
};

struct GraphicsCapsGLES
{
    static constexpr int kMaxProgramTypes = 10;

    int32_t level = 0;
    bool forceClamped = false;
    int32_t maxVertexAttribs = 0;
    int32_t maxSamples = 0;
    bool hasVertexTextures = false;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int64_t minBufferSize = 64; // the smallest GL buffer the buffer pool allocates
    int32_t versionES = 0;
    int32_t programTypes[kMaxProgramTypes] = {};
    int32_t programTypeCount = 0;
    int32_t defaultRenderTextureFormat = 0;
    int32_t bufferCopySupport = 0;
    bool isVideoCore = false;
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool isAMD = false;
    bool isVivante = false;
    bool isLegacyES2GPU = false;
    bool isAdrenoCopy = false;
    bool isPowerVROrMali = false;
    bool hasSRGBDecode = false;
    bool hasSRGBWriteControl = false;
    bool hasTextureView = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool hasUniformBuffers = false;
    bool hasDebugLabel = false;
    bool hasFramebufferBlit = false;
    bool hasFramebufferBlitMultiSample = false;
    int32_t drawFramebufferTarget = 0;
    bool hasFramebufferBlitScaled = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool noES2CompatibilityDesktop = false;
    bool hasDepth24 = false;
    bool hasTextureSwizzle = false;
    bool hasTextureStorage = false;
    bool hasTextureBuffer = false;
    bool isESContext = false;
    bool hasTextureBaseLevel = false;
    bool hasDirectStateAccess = false;
    bool hasSeamlessCubemap = false;
    bool hasTextureStorageES2 = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasCopyBuffer = false;
    bool dynamicVBOLargeBuffers = false;
    bool hasVertexArrayObject = false;
    bool hasIndirectDraw = false;
    bool hasDrawBaseVertex = false;
    bool hasPackedDepthStencil = false;
    bool hasSync = false;
    bool hasProgramPointSize = false;
    bool hasMultiview = false;
    bool hasClipDistance = false;
    bool hasDepthClamp = false;
    bool hasMultiSampledTexturesCopy = false;
    bool isES31OrGL43 = false;
    bool hasHighpFragmentFloat = false;
    bool hasShaderTextureLod = false;
    bool isAdrenoCopy2 = false;
    bool isModernAdreno = false;
    bool isVivanteCopy = false;
    bool hasTextureMaxLevel = false;
    bool hasBuggyDepthCubemap = false;
    bool isMaliCopy = false;
    bool hasWireframe = false;
    bool hasES2Compatibility = false;
    bool hasDisjointTimerQuery = false;
    bool hasClearDepthFloat = false;
    bool hasInternalFormatQuery2 = false;
    bool hasDepthNonLinear = false;
    bool hasCoverageSample = false;
    bool hasRenderToMipLevels = false;
    // Workarounds and device facts the OpenGL ES device reads (no detection sets them here: a
    // vendor rule or a test does).
    bool hasDebugOutput = false;              // KHR debug messages can be inserted
    bool hasUnreliableZeroColorMask = false;  // a colour mask of 0 may still write: blend Zero/One
    bool requiresOpaqueBackBuffer = false;    // the presented back buffer must have alpha 1
    bool invalidateDontCareAttachments = false; // don't-care loads become glInvalidateFramebuffer
    bool clearDontCareAttachments = false;    // don't-care loads become a clear
    bool hasDrawBuffersNone = false;          // a framebuffer without colour may set GL_NONE
    bool hasDiscardFramebuffer = false;       // store action don't-care is honoured
    bool requiresFinishBeforeUpload = false;  // the first texture upload of a frame waits for the GPU
};

/// The sub-record of the caps being detected (null before the first detection).
const GraphicsCapsGLES* GetGraphicsCapsGLES();

/// Settles the context level (written back through `level`), reads the driver's strings and
/// limits and fills the caps, the GL ES sub-record and the per-format usage. Called once the
/// wrapper's entry points for the requested level are loaded, on the thread that owns the context.
void InitGraphicsCapsGLES(GLWrapperGLES& wrapper, GraphicsCaps& caps, int& level);

bool DetectMultisampledRenderToTexture(const GLWrapperGLES& wrapper, bool clamped);
bool DetectTextureStorage(const GLWrapperGLES& wrapper, const GraphicsCaps& caps, int level, bool clamped);
bool DetectDrawBuffers(const GLWrapperGLES& wrapper, int level);
bool DetectDisjointTimerQuery(const GLWrapperGLES& wrapper, const GraphicsCaps& caps, bool clamped);

/// Fills `formatUsage` (one usage mask per graphics format) from the other capabilities; the last
/// step of the detection.
void InitFormatUsageGLES(const GLWrapperGLES& wrapper, GraphicsCaps& caps);
