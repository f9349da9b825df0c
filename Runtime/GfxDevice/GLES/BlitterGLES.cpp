/*
 * Draws a texture through a small built-in program and one oversized triangle. Initialisation
 * builds the program, the two buffers and the four state objects, and must succeed before anything
 * is drawn. The full and region variants only work out the coordinate transform and leave the
 * drawing to the general one. Drawing leaves the blitter's own blend, depth, stencil and raster
 * states set on the device, so a caller that needs others must set them again. Releasing returns
 * the object to its initial state, after which it can be initialised anew.
 */
#include "Runtime/GfxDevice/GLES/BlitterGLES.h"

#include <cstdio>
#include <vector>

#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace BlitterGLESLocal
{
const char kVertexFormat[] =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid main()\n{\n"
    "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// The placeholders are, in order, version header, defines, optional conversion function and output
// expression; the arguments in the source builder must keep that order.
const char kFragmentFormat[] =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\n"
    "uniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
// DECLARE_FRAG_COLOR is left undefined here, so the fragment text declares no output and writes
// the built-in gl_FragColor.
const char kLevelOneDefines[] = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR "
                                "gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kDefines[] = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 "
                        "fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
// Picks the linear or the power segment per channel, as step gives 0 below the threshold and 1
// from it on: 0.001 becomes 0.01292, while 1.0 stays 1.0.
const char kLinearToSRGB[] = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
                             "step(vec3(0.003130), c));\n}\n";

// One triangle over the viewport: x, y, u, v.
const float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const uint16_t kIndices[3] = {0, 1, 2};
} // namespace BlitterGLESLocal

void BuildBlitterSourcesGLES(int level, int alphaMode, bool sRGB, std::string& vertex, std::string& fragment)
{
    using namespace BlitterGLESLocal;
    // GLSL wants the version directive ahead of all other code, so it fills the first placeholder.
    // ES 2.0 gets no directive.
    const char* header = level == kGLContextLevelES20 ? "" : (IsGLContextLevelDesktop(level) ? "#version 150" : "#version 300 es");
    const char* defines = level == kGLContextLevelES20 ? kLevelOneDefines : kDefines;
    // Only mode 0 forces alpha to 1; any other value keeps the texture's alpha.
    const char* color = sRGB ? (alphaMode == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                             : (alphaMode == 0 ? "vec4(c.rgb, 1.0)" : "c");
    vertex = Format(kVertexFormat, header, defines).c_str();
    fragment = Format(kFragmentFormat, header, defines, sRGB ? kLinearToSRGB : "", color).c_str();
}

bool BlitterGLES::Init(GfxDeviceGLES& device, int alphaMode, bool sRGB)
{
    using namespace BlitterGLESLocal;
    // Once a program exists, the alpha mode and sRGB arguments are ignored; changing them takes a
    // release first.
    if (m_Program != 0)
        return true;
    GLWrapperGLES& wrapper = device.GetWrapper();
    std::string vertexText, fragmentText;
    BuildBlitterSourcesGLES(wrapper.GetLevel(), alphaMode, sRGB, vertexText, fragmentText);
    GLuint vertex = wrapper.CompileShader(0, vertexText.c_str());
    GLuint fragment = wrapper.CompileShader(4, fragmentText.c_str());
    m_Program = wrapper.CreateProgram(vertex, 0, 0, 0, fragment);
    // An attribute location takes effect only at the next link, so this must come before linking.
    // Drawing feeds the vertices to attribute 0.
    wrapper.gl.glBindAttribLocation(m_Program, 0, "vertex");
    wrapper.LinkProgram(m_Program);
    // The linked program no longer needs its shader objects.
    wrapper.DeleteShader(vertex);
    wrapper.DeleteShader(fragment);
    // Uniform locations are assigned by linking and cannot be queried earlier.
    m_TexLocation = wrapper.gl.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = wrapper.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    if (m_Program != 0)
    {
        m_VertexBuffer = wrapper.CreateBuffer(kGLBufferArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
        m_IndexBuffer = wrapper.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    }
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunction = 0;
    GfxRasterState raster;
    raster.cullMode = 0;
    m_Depth = device.CreateDepthState(depth);
    m_Stencil = device.CreateStencilState(GfxStencilState());
    m_Blend = device.CreateBlendState(GfxBlendState());
    m_Raster = device.CreateRasterState(raster);
    return m_Program != 0;
}

void BlitterGLES::Release()
{
    // GL objects can be deleted only through a current wrapper; without one, their names are
    // merely forgotten.
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    if (wrapper != nullptr)
    {
        if (m_Program != 0)
            wrapper->DeleteProgram(m_Program);
        wrapper->DeleteBuffer(m_VertexBuffer);
        wrapper->DeleteBuffer(m_IndexBuffer);
    }
    m_Program = m_VertexBuffer = m_IndexBuffer = 0;
    m_TexLocation = m_UVLocation = -1;
    // Only the pointers are dropped; the state objects came from the device and are not deleted
    // here.
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_Blend = nullptr;
    m_Raster = nullptr;
    m_MissingTextureReported = false;
}

void BlitterGLES::Draw(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4])
{
    const TextureGLES* record = FindTextureGLES(texture);
    if (record == nullptr || record->name == 0)
    {
        // The flag limits the message to one until the next release, since a bad texture would
        // otherwise be reported at each draw.
        if (!m_MissingTextureReported)
            ErrorString(Format("OpenGL ES: the blitter was given texture %u, which has no GL texture; nothing is drawn", texture.m_ID));
        m_MissingTextureReported = true;
        return;
    }
    GLWrapperGLES& wrapper = device.GetWrapper();
    // Pending framebuffer changes are applied first so that the triangle lands in the target the
    // device has selected.
    device.GetCurrentFramebuffer().ApplyPending();
    BindProgramGLES(wrapper, m_Program, false, 0, 0);
    // One four-float attribute carries position in xy and texture coordinate in zw, 16 bytes per
    // vertex. Positions run from -1 to 3 and coordinates from 0 to 2, so the viewport edge at x =
    // 1 gets coordinate 1.
    wrapper.SetVertexAttribute(0, m_VertexBuffer, kVertexFormatFloat, 4, 16, 0);
    wrapper.BindElementArrayBuffer(m_IndexBuffer);
    // The texture goes to unit 0, which must match the sampler value set next.
    device.GetState().BindTexture(record->name, record->target, 0, -1);
    wrapper.gl.glUniform1i(m_TexLocation, 0);
    wrapper.gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    wrapper.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1, 2);
    wrapper.BindElementArrayBuffer(0);
    // The device's own program is bound again before its next draw.
    if (GlslGpuProgramGLES* bound = device.GetBoundProgram())
        bound->MarkForRebind();
}

void BlitterGLES::DrawFullTexture(GfxDeviceGLES& device, TextureID texture)
{
    const float full[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(device, texture, full);
}

void BlitterGLES::DrawRegion(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, int x, int y, int width,
    int height, const RectInt& destination)
{
    // The sizes are divisors below, so an empty texture draws nothing.
    if (textureWidth <= 0 || textureHeight <= 0)
        return;
    const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
    // Converts texels to offset and scale: in a 256 by 128 texture, a region at (64, 32) of 128 by
    // 64 gives offset 0.25, 0.25 and scale 0.5, 0.5.
    const float uv[4] = {static_cast<float>(x) / w, static_cast<float>(y) / h, static_cast<float>(width) / w, static_cast<float>(height) / h};
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    device.SetViewport(destination);
    // An active scissor would clip the destination. It is set again afterwards only if it was
    // enabled before.
    device.DisableScissor();
    Draw(device, texture, uv);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}
