// A self-contained program that draws a texture over the whole viewport (one triangle that covers
// it), optionally converting linear colour to sRGB. The display layer presents with one; the
// framebuffer code copies textures that glCopyTexSubImage2D cannot handle with another. Its GLSL
// sources are the only ones the backend assembles itself: a version header and compatibility
// defines in front of the text, per context level. Used by the thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

class GfxDeviceGLES;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

/// The blitter's vertex and fragment sources for a context level, alpha mode (0 force opaque,
/// 1 keep alpha) and sRGB flag.
void BuildBlitterSourcesGLES(int level, int alphaMode, bool sRGB, std::string& vertex, std::string& fragment);

class BlitterGLES
{
public:
    BlitterGLES() = default;
    ~BlitterGLES() = default;
    BlitterGLES(const BlitterGLES&) = delete;
    BlitterGLES& operator=(const BlitterGLES&) = delete;

    /// Builds the blitter once (later calls change nothing); whether a program exists.
    bool Init(GfxDeviceGLES& device, int alphaMode, bool sRGB);
    void Release();
    /// Draws the texture with texCoord = uv * uvOffsetAndScale.zw + uvOffsetAndScale.xy. A texture
    /// id without a GL record draws nothing (reported once).
    void Draw(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
    void DrawFullTexture(GfxDeviceGLES& device, TextureID texture);
    /// Draws a source rectangle of the texture into a destination viewport; the device's viewport
    /// and scissor are restored afterwards.
    void DrawRegion(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, int x, int y, int width, int height,
        const RectInt& destination);

    GLuint GetProgram() const { return m_Program; }
    bool HasBuffers() const { return m_VertexBuffer != 0 && m_IndexBuffer != 0; }

private:
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TexLocation = -1;
    GLint m_UVLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    bool m_MissingTextureReported = false;
};
