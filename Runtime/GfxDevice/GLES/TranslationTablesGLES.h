// The OpenGL ES backend's translation of engine enumerations into GL enums: constant tables, and
// the record the wrapper fills at Init from the capabilities and the context level (graphics
// formats, sampler types, vertex formats, label types, framebuffer targets). Built and read on
// the thread that drives the device; the constant tables may be read from any thread.
#pragma once

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cstdint>

struct GraphicsCaps;

// GL enums of desktop GL and of extensions the ES headers do not carry.
#ifndef GL_CLEAR
#define GL_CLEAR 0x1500
#endif
#ifndef GL_AND
#define GL_AND 0x1501
#endif
#ifndef GL_AND_REVERSE
#define GL_AND_REVERSE 0x1502
#endif
#ifndef GL_COPY
#define GL_COPY 0x1503
#endif
#ifndef GL_AND_INVERTED
#define GL_AND_INVERTED 0x1504
#endif
#ifndef GL_NOOP
#define GL_NOOP 0x1505
#endif
#ifndef GL_XOR
#define GL_XOR 0x1506
#endif
#ifndef GL_OR
#define GL_OR 0x1507
#endif
#ifndef GL_NOR
#define GL_NOR 0x1508
#endif
#ifndef GL_EQUIV
#define GL_EQUIV 0x1509
#endif
#ifndef GL_OR_REVERSE
#define GL_OR_REVERSE 0x150B
#endif
#ifndef GL_COPY_INVERTED
#define GL_COPY_INVERTED 0x150C
#endif
#ifndef GL_OR_INVERTED
#define GL_OR_INVERTED 0x150D
#endif
#ifndef GL_NAND
#define GL_NAND 0x150E
#endif
#ifndef GL_SET
#define GL_SET 0x150F
#endif
#ifndef GL_STENCIL_INDEX
#define GL_STENCIL_INDEX 0x1901
#endif
#ifndef GL_ALPHA16
#define GL_ALPHA16 0x803E
#endif
#ifndef GL_STEREO
#define GL_STEREO 0x0C33
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_MAX_TRANSFORM_FEEDBACK_BUFFERS
#define GL_MAX_TRANSFORM_FEEDBACK_BUFFERS 0x8E70
#endif
#ifndef GL_MAX_SAMPLES_IMG
#define GL_MAX_SAMPLES_IMG 0x9135
#endif
#ifndef GL_LINE_SMOOTH
#define GL_LINE_SMOOTH 0x0B20
#endif
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#ifndef GL_POLYGON_OFFSET_LINE
#define GL_POLYGON_OFFSET_LINE 0x2A02
#endif
#ifndef GL_TEXTURE_CUBE_MAP_SEAMLESS
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#endif
#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif
#ifndef GL_DEPTH_CLAMP
#define GL_DEPTH_CLAMP 0x864F
#endif
#ifndef GL_LINE
#define GL_LINE 0x1B01
#endif
#ifndef GL_FILL
#define GL_FILL 0x1B02
#endif
#ifndef GL_CLIP_DISTANCE0
#define GL_CLIP_DISTANCE0 0x3000
#endif
#ifndef GL_SCALED_RESOLVE_NICEST_EXT
#define GL_SCALED_RESOLVE_NICEST_EXT 0x90BB
#endif
#ifndef GL_COVERAGE_SAMPLES_NV
#define GL_COVERAGE_SAMPLES_NV 0x8ED4
#endif
#ifndef GL_COVERAGE_BUFFERS_NV
#define GL_COVERAGE_BUFFERS_NV 0x8ED3
#endif
#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#endif

/// One graphics format in GL: internal format, external format, type, and whether textures of it
/// are allocated with immutable storage.
struct GLFormatDescGLES
{
    GLenum internalFormat = 0;
    GLenum externalFormat = 0;
    GLenum type = 0;
    bool useTextureStorage = false;
};

struct GLVertexFormatGLES
{
    GLenum type = 0;
    bool isInteger = false;
    bool isNormalized = false;
};

/// GL version and default shader-capability mask of a context level.
struct GLContextLevelInfoGLES
{
    int major;
    int minor;
    uint32_t shaderCaps;
};

constexpr int kGLBlendFactorCount = 11;
constexpr int kGLBlendOpCount = 36;
constexpr int kGLCompareFuncCount = 9;
constexpr int kGLStencilOpCount = 8;
constexpr int kGLShaderStageCount = 6;
constexpr int kGLTextureFormatCount = 66;
constexpr int kGLRenderTextureFormatCount = 28;
constexpr int kGLVertexFormatCount = 13;
constexpr int kGLObjectLabelKindCount = 10;
constexpr int kGLGraphicsFormatCount = 146;
constexpr int kGLContextLevelCount = 13;

extern const GLenum kBlendFactorGLES[kGLBlendFactorCount];
extern const GLenum kBlendOpGLES[kGLBlendOpCount];
extern const GLenum kCompareFuncGLES[kGLCompareFuncCount];
extern const GLenum kStencilOpGLES[kGLStencilOpCount];
extern const GLenum kShaderStageGLES[kGLShaderStageCount];
/// Texture format → graphics format: [0] linear, [1] sRGB (the linear one when it has none).
extern const int kTextureFormatToGraphicsFormatGLES[kGLTextureFormatCount][2];
/// Render-texture format → graphics format: [0] linear, [1] sRGB.
extern const int kRenderTextureFormatToGraphicsFormatGLES[kGLRenderTextureFormatCount][2];
/// Indexed by level 0 to 12 (level 0 has none: 0.0, mask 0).
extern const GLContextLevelInfoGLES kGLContextLevelInfoGLES[kGLContextLevelCount];

/// The primary GL target of texture dimensions 2 to 7 (0 for other dimensions).
GLenum GetPrimaryTextureTargetGLES(int dimension);

class GLTranslationTablesGLES
{
public:
    /// Fills the record for the capabilities and the context level.
    void Init(const GraphicsCaps& caps, int level);

    /// The GL description of a graphics format; the empty record outside 0 to 145.
    const GLFormatDescGLES& GetFormat(int graphicsFormat) const;
    /// The empty record (type 0) outside 0 to 12.
    const GLVertexFormatGLES& GetVertexFormat(int vertexFormat) const;
    /// Slot 0 draw, 1 read; 0 for other slots.
    GLenum GetFramebufferTarget(int slot) const;
    /// 0 outside the ten kinds.
    GLenum GetObjectLabelType(int kind) const;
    /// The texture dimension of a GL target, -1 for unknown targets.
    int GetTextureDimension(GLenum target) const;
    /// 1 + the alternative targets of dimensions 2 to 7 (none in this build); 0 for others.
    int GetTargetCount(int dimension) const;
    /// Index 0 is the primary target; 0 for an index past GetTargetCount.
    GLenum GetTarget(int dimension, int index) const;
    /// The texture dimension a GLSL sampler type samples, -1 for unknown types.
    int GetSamplerDimension(GLenum samplerType) const;
    bool IsMultisampleSampler(GLenum samplerType) const { return samplerType == GL_SAMPLER_2D_MULTISAMPLE; }

private:
    GLenum m_FramebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER};
    GLFormatDescGLES m_Formats[kGLGraphicsFormatCount] = {};
    GLVertexFormatGLES m_VertexFormats[kGLVertexFormatCount] = {};
    GLenum m_ObjectLabelTypes[kGLObjectLabelKindCount] = {};
};

/// The graphics format of a texture or renderbuffer made outside the engine, from its GL internal
/// format; 8 (RGBA8) for formats it does not know.
int GetGraphicsFormatFromGL(GLenum internalFormat);
