// A depth-format render target on the OpenGL ES device (Mesa) read back as a texture: the
// storage a camera's depth texture and every pass that samples it rely on.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <vector>

#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"

namespace DepthTextureGLESTestsLocal
{
// The depth target, the colour buffer in SampleDepth and its viewport share this size, so pixel
// centres land on texel centres: pixel 0 samples at 0.5 / 16 = 0.03125, the middle of texel 0, and
// filtering cannot blend in a neighbour.
constexpr int kSize = 16;
constexpr int kDepthWithStencil = 2;
constexpr int kColorFormatDepth = 1;
constexpr uint32_t kNoColorStorage = 0x40;

class DepthTextureGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // A failed compile is recorded as a non-fatal failure and the shader name is returned
    // regardless; the caller owns it and must delete it.
    GLuint Compile(GLenum stage, const char* text)
    {
        const GLuint shader = gl().glCreateShader(stage);
        gl().glShaderSource(shader, 1, &text, nullptr);
        gl().glCompileShader(shader);
        GLint ok = 0;
        gl().glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE);
        return shader;
    }
    // The texture's first channel (the depth) drawn over a square of its own size, read back.
    std::vector<uint8_t> SampleDepth(GLuint texture)
    {
        // Maps clip positions -1 to 1 onto texture coordinates 0 to 1. The line break after the
        // version directive is required by GLSL.
        const char* vertex = "#version 300 es\nin vec2 p; out vec2 uv; void main(){ uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }";
        // Samplers default to lowp in GLSL ES, so highp is spelled out to keep the depth's
        // precision until it is written to red.
        const char* fragment = "#version 300 es\nprecision highp float; uniform highp sampler2D t; in vec2 uv; out vec4 c;"
                               " void main(){ c = vec4(texture(t, uv).r, 0.0, 0.0, 1.0); }";
        const GLuint program = gl().glCreateProgram();
        const GLuint stages[2] = {Compile(GL_VERTEX_SHADER, vertex), Compile(GL_FRAGMENT_SHADER, fragment)};
        for (GLuint stage : stages)
            gl().glAttachShader(program, stage);
        // A bound location takes effect at the next link, so this has to come before
        // glLinkProgram; the vertex pointer below relies on index 0.
        gl().glBindAttribLocation(program, 0, "p");
        gl().glLinkProgram(program);
        // Drawing goes to a framebuffer of its own: sampling the depth texture while it is
        // attached to the bound framebuffer would be an undefined feedback loop.
        GLuint framebuffer = 0, colour = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glGenRenderbuffers(1, &colour);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, colour);
        gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        EXPECT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl().glViewport(0, 0, kSize, kSize);
        // The device may have left any of these on, and each could drop or alter the fragments
        // that carry the depth.
        for (GLenum state : {GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST})
            gl().glDisable(state);
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl().glUseProgram(program);
        gl().glActiveTexture(GL_TEXTURE0);
        gl().glBindTexture(GL_TEXTURE_2D, texture);
        gl().glUniform1i(gl().glGetUniformLocation(program, "t"), 0);
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // The vertices come from client memory, which ES 3 accepts only with no array buffer bound
        // and the default vertex array current.
        gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl().glBindVertexArray(0);
        gl().glEnableVertexAttribArray(0);
        gl().glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        gl().glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
        // The attribute still points at the local quad array, which is gone once this method
        // returns, so no later draw may fetch from it.
        gl().glDisableVertexAttribArray(0);
        gl().glDeleteFramebuffers(1, &framebuffer);
        gl().glDeleteRenderbuffers(1, &colour);
        gl().glDeleteProgram(program);
        // Attached shaders live on until their program is gone; these calls release the test's own
        // hold on them.
        for (GLuint stage : stages)
            gl().glDeleteShader(stage);
        return pixels;
    }
};

// The colour side of a depth-format texture is a placeholder: the framebuffer holds the depth
// texture alone, the device's clear reaches it and sampling reads the cleared value back.
TEST_F(DepthTextureGLESMesa, ADepthOnlyTargetsClearReadsBackThroughItsTexture)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, kSize, kSize));
    EXPECT_TRUE(GetGraphicsCaps().usesOpenGLDepthRange) << "GL ES clips depth from -1 to 1";
    const TextureID id = device->CreateTextureID();
    RenderSurfaceBase* colour = device->CreateRenderColorSurface(TextureID(), kSize, kSize, 1, 1, kColorFormatDepth, 0, kNoColorStorage);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(id, kSize, kSize, 1, 1, kDepthWithStencil, 0, 0);
    device->BeginFrame();
    device->SetRenderTargets(InitRenderTargetSetup(colour, depth));
    device->Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 0.25f, 0);
    // Checked before SampleDepth, which binds another framebuffer and would make this query answer
    // for that one.
    EXPECT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const TextureGLES* record = FindTextureGLES(id);
    // Fatal, because the record is dereferenced next.
    ASSERT_NE(record, nullptr);
    const std::vector<uint8_t> pixels = SampleDepth(record->name);
    // First, centre and last pixel: (128 + 8) * 4 = 544 is pixel 136, row 8, column 8. The cleared
    // 0.25 becomes 0.25 * 255 = 63.75, stored as 64, with one step allowed for rounding.
    for (size_t at : {size_t(0), size_t((kSize * kSize / 2 + kSize / 2) * 4), pixels.size() - 4})
        EXPECT_NEAR(pixels[at], 64, 1) << "pixel " << at / 4;
    device->EndFrame();
    // The test drew past the device's state cache: the device's view of the framebuffer is stale.
    device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    // Destroyed after the back buffer is set again, so neither surface is still the current render
    // target.
    device->DestroyRenderSurface(colour);
    device->DestroyRenderSurface(depth);
}
} // namespace DepthTextureGLESTestsLocal
