// The OpenGL ES device's render state: the interned blend, depth, stencil and raster objects (equal
// descriptions give one object for the device's lifetime, so state comparison is pointer
// comparison), the objects bound now, the texture units with their sampler objects, and the
// caller's viewport, scissor and sRGB requests. Binding an object issues only the GL calls whose
// values differ from the object bound before. Used by the thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Rect.h"

class GLWrapperGLES;

struct DeviceBlendState
{
    GfxBlendState sourceState;
    GLenum sourceColor = GL_ONE, destinationColor = GL_ZERO, sourceAlpha = GL_ONE, destinationAlpha = GL_ZERO;
    GLenum colorEquation = GL_FUNC_ADD, alphaEquation = GL_FUNC_ADD;
    // Bit 0: needs min/max blending; bit 1: an advanced blend equation.
    uint16_t equationFlags = 0;
    bool blendEnabled = false;
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
    GLenum depthFunction = GL_ALWAYS;
};

struct DeviceStencilState
{
    GfxStencilState sourceState;
    GLenum functionFront = GL_ALWAYS, passFront = GL_KEEP, failFront = GL_KEEP, zFailFront = GL_KEEP;
    GLenum functionBack = GL_ALWAYS, passBack = GL_KEEP, failBack = GL_KEEP, zFailBack = GL_KEEP;
};

struct DeviceRasterState
{
    GfxRasterState sourceState;
};

/// What a texture id names in GL (the value the texture-id map holds for it, as a pointer).
struct TextureGLES
{
    GLuint name = 0;
    uint64_t lastWrite = 0; // when a shader last wrote the texture (barrier tracking)
    GLenum target = GL_TEXTURE_2D;
    int format = 8; // graphics format
    int width = 1, height = 1, depth = 1; // depth: the layer count of arrays, 6 for cube maps
    int mipCount = 1;
    GLenum internalFormat = 0;
    GLuint secondaryName = 0; // a linear view for image binding (0 none)
};
/// The GL record of a texture id (null when the id has none).
TextureGLES* FindTextureGLES(TextureID texture);
/// The record, created (name 0, 2D, 1 x 1 x 1, one mip) when missing.
TextureGLES* FindOrCreateTextureGLES(TextureID texture);
/// Drops the record of an id (the GL texture itself is the caller's).
void RemoveTextureGLES(TextureID texture);
/// Counts record removals (from 1): a record pointer kept while the count stays is still alive.
inline uint32_t& TextureRecordEpochGLES()
{
    static uint32_t epoch = 1;
    return epoch;
}

class DeviceStateGLES
{
public:
    static constexpr int kTextureUnitCount = 64;
    static constexpr int kSamplerCacheSize = 512;

    explicit DeviceStateGLES(GLWrapperGLES& wrapper) : m_Wrapper(wrapper) {}
    DeviceStateGLES(const DeviceStateGLES&) = delete;
    DeviceStateGLES& operator=(const DeviceStateGLES&) = delete;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state);
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state);

    /// Binds against the current object, issuing only differing calls (null binds the default).
    void ApplyBlendState(const DeviceBlendState* state, int targetCount);
    void ApplyDepthState(const DeviceDepthState* state);
    void ApplyStencilState(const DeviceStencilState* state, int reference);
    void ApplyRasterState(const DeviceRasterState* state);

    /// The interned object equal to the given one (null: the current one) with the write mask,
    /// depth write or stencil write mask replaced; the object itself when nothing changes.
    const DeviceBlendState* WithColorMask(const DeviceBlendState* state, uint8_t mask);
    const DeviceDepthState* WithDepthWrite(const DeviceDepthState* state, bool write);
    const DeviceStencilState* WithStencilWriteMask(const DeviceStencilState* state, uint8_t mask);

    /// Binds a texture on a unit; sampler bits below 512 pick a cached sampler object (when
    /// sampler objects are in use), any other value sampler 0.
    void BindTexture(GLuint name, GLenum target, int unit, int samplerBits);
    /// Units holding the GL name become unknown, so that the next binding there is issued.
    void ForgetTexture(GLuint name);
    /// The cached sampler object for sampler bits below 512 (created on first use; 0 otherwise).
    GLuint GetSampler(int samplerBits);

    /// Device start: the default objects (no-depth and no-colour-write first), the sampler cache
    /// emptied, then Reset.
    void InitForDevice();
    /// The wrapper forgets its cached GL state (the GL defaults are set again, framebuffer and
    /// vertex array as given); the default objects become current.
    void Reset(GLuint framebuffer, GLuint vertexArray);
    /// Everything cached is unknown; then Reset.
    void Invalidate(GLuint framebuffer, GLuint vertexArray);
    /// Deletes the cached sampler objects (device destruction, in the master context).
    void DeleteSamplers();

    const DeviceBlendState* GetBlendState() const { return m_Blend; }
    const DeviceDepthState* GetDepthState() const { return m_Depth; }
    const DeviceStencilState* GetStencilState() const { return m_Stencil; }
    const DeviceRasterState* GetRasterState() const { return m_Raster; }
    int GetStencilReference() const { return m_StencilReference; }
    const DeviceDepthState* GetNoDepthState() const { return m_NoDepth; }
    const DeviceBlendState* GetNoColorWriteState() const { return m_NoColorWrite; }
    const DeviceBlendState* GetDefaultBlendState() const { return m_DefaultBlend; }
    GLWrapperGLES& GetWrapper() { return m_Wrapper; }

    struct TextureUnit
    {
        int name = -1;
        int samplerBits = -1;
        int target = 0;
    };
    const TextureUnit& GetTextureUnit(int unit) const { return m_Units[unit]; }
    int GetUnitsInUse() const { return m_UnitsInUse; }

    // The caller's rectangles and flags (the framebuffer code applies the rectangles).
    RectInt viewport{};
    RectInt scissor{};
    bool oddNegativeScale = false;
    bool scissorEnabled = false;
    bool sRGBWriteRequested = false;
    int sRGBWriteApplied = -1;
    bool currentTargetIsLinear = false;
    // Set when a program or the index buffer changed (read by the vertex-input code).
    bool vertexInputChanged = false;

private:
    template <typename Object, typename Description>
    struct InternedSet
    {
        std::map<std::string, Object> objects; // nodes never move: the objects are stable
    };

    GLWrapperGLES& m_Wrapper;
    InternedSet<DeviceBlendState, GfxBlendState> m_BlendSet;
    InternedSet<DeviceDepthState, GfxDepthState> m_DepthSet;
    InternedSet<DeviceStencilState, GfxStencilState> m_StencilSet;
    InternedSet<DeviceRasterState, GfxRasterState> m_RasterSet;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceBlendState* m_DefaultBlend = nullptr;
    const DeviceBlendState* m_NoColorWrite = nullptr;
    const DeviceDepthState* m_NoDepth = nullptr;
    const DeviceStencilState* m_DefaultStencil = nullptr;
    const DeviceRasterState* m_DefaultRaster = nullptr;
    int m_StencilReference = -1;
    TextureUnit m_Units[kTextureUnitCount];
    int m_UnitsInUse = 0;
    int m_ActiveUnit = -1;
    GLuint m_Samplers[kSamplerCacheSize] = {};
};

/// The device state of the OpenGL ES device that runs (null without one).
DeviceStateGLES* GetCurrentDeviceStateGLES();
void SetCurrentDeviceStateGLES(DeviceStateGLES* state);
