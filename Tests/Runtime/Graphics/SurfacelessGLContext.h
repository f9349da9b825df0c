// Test-only OpenGL ES 3 context on the process's EGL display (Mesa's surfaceless platform and
// software rasteriser); tests skip when no display opens. It uploads compressed texture data and
// reads back what the driver samples, one texel per pixel.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include "Platform/EGL/EGLDisplayConnection.h"
#include "Platform/SanitizerBuild.h"

#if defined(ONDREL_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif
#include <stdlib.h>

#include <string>
#include <vector>

namespace SurfacelessGL
{
// The driver keeps a few blocks from its shader compiler that it never frees; they are not ours
// to report, so the leak checker ignores what the driver allocates on this thread inside a scope.
struct DriverAllocations
{
#if defined(ONDREL_ADDRESS_SANITIZER)
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#else
    DriverAllocations() {}
    ~DriverAllocations() {}
#endif
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};

// Makes a context current for a scope and puts back the one that was (other fixtures of the
// same program keep contexts of their own on this thread).
class CurrentContextScope
{
public:
    CurrentContextScope(EGLDisplay display, EGLContext context)
        : m_Display(eglGetCurrentDisplay()), m_Draw(eglGetCurrentSurface(EGL_DRAW)), m_Read(eglGetCurrentSurface(EGL_READ)),
          m_Context(eglGetCurrentContext())
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
        m_Ours = display;
    }
    ~CurrentContextScope()
    {
        if (m_Context != EGL_NO_CONTEXT)
            eglMakeCurrent(m_Display, m_Draw, m_Read, m_Context);
        else
            eglMakeCurrent(m_Ours, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

private:
    EGLDisplay m_Display;
    EGLSurface m_Draw;
    EGLSurface m_Read;
    EGLContext m_Context;
    EGLDisplay m_Ours = EGL_NO_DISPLAY;
};

class Context
{
public:
    Context()
    {
        DriverAllocations driver;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        std::string error;
        if (!InitializeEGLDisplay(nullptr, error))
        {
            m_Reason = error;
            return;
        }
        m_Display = static_cast<EGLDisplay>(GetEGLDisplay());
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        m_Context = eglCreateContext(m_Display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (m_Context == EGL_NO_CONTEXT || !eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
        {
            m_Reason = "no OpenGL ES 3 context";
            return;
        }
        if (!BuildProgram())
        {
            m_Reason = "the sampling program does not build";
            return;
        }
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        m_Extensions = extensions ? extensions : "";
        m_Ready = true;
    }
    ~Context()
    {
        DriverAllocations driver;
        if (m_Context == EGL_NO_CONTEXT)
            return;
        if (m_Program)
            glDeleteProgram(m_Program);
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_Display, m_Context);
        eglReleaseThread();
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool IsReady() const { return m_Ready; }
    const std::string& Reason() const { return m_Reason; }
    bool HasExtension(const char* name) const { return m_Extensions.find(name) != std::string::npos; }

    // Uploads width x height pixels of compressed data and returns what the driver samples at
    // each texel, as 8-bit RGBA rows from row 0 of the data; empty when the upload fails.
    std::vector<uint8_t> Sample(GLenum internalFormat, int width, int height, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> pixels;
        SampleInto(width, height, GL_RGBA8, GL_UNSIGNED_BYTE, pixels, [&] {
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, static_cast<GLsizei>(data.size()), data.data());
        });
        return pixels;
    }

    // Uploads width x height texels of uncompressed data and returns what the driver samples at
    // each texel as float RGBA (a 32-bit float target); empty when the upload or the target fails.
    std::vector<float> SampleFloat(GLenum internalFormat, GLenum format, GLenum type, int width, int height, const void* data)
    {
        std::vector<float> pixels;
        SampleInto(width, height, GL_RGBA32F, GL_FLOAT, pixels, [&] {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, data);
        });
        return pixels;
    }

private:
    // Uploads through `upload` into a fresh texture, draws it one texel per pixel into a target of
    // `targetFormat` and reads the target back as RGBA of `readType`; `pixels` stays empty when
    // the upload, the target or the read fails.
    template <class T, class Upload>
    void SampleInto(int width, int height, GLenum targetFormat, GLenum readType, std::vector<T>& pixels, Upload upload)
    {
        DriverAllocations driver;
        CurrentContextScope current(m_Display, m_Context);
        while (glGetError() != GL_NO_ERROR)
        {
        }
        GLuint textures[2];
        glGenTextures(2, textures);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        upload();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        const bool uploaded = glGetError() == GL_NO_ERROR;
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(targetFormat), width, height, 0, GL_RGBA, readType, nullptr);
        GLuint framebuffer;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
        if (uploaded && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            glBindTexture(GL_TEXTURE_2D, textures[0]);
            glUseProgram(m_Program);
            glViewport(0, 0, width, height);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            pixels.resize(static_cast<size_t>(width) * height * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, readType, pixels.data());
            if (glGetError() != GL_NO_ERROR)
                pixels.clear();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(2, textures);
    }

    bool BuildProgram()
    {
        static const char* kVertex = "#version 300 es\n"
                                     "void main() {\n"
                                     "  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);\n"
                                     "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                     "}\n";
        static const char* kFragment = "#version 300 es\n"
                                       "precision highp float;\n"
                                       "uniform highp sampler2D source;\n"
                                       "out vec4 colour;\n"
                                       "void main() { colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }\n";
        const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex), fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
        if (!vertex || !fragment)
            return false;
        m_Program = glCreateProgram();
        glAttachShader(m_Program, vertex);
        glAttachShader(m_Program, fragment);
        glLinkProgram(m_Program);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        return linked != 0;
    }
    GLuint Compile(GLenum kind, const char* text)
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        return compiled ? shader : 0;
    }

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLContext m_Context = EGL_NO_CONTEXT;
    GLuint m_Program = 0;
    bool m_Ready = false;
    std::string m_Reason;
    std::string m_Extensions;
};

// The process's one context: tests that sample share it, so that the context current on the
// thread is always the one whose program they use.
inline Context& SharedContext()
{
    static Context* s_Context = new Context();
    return *s_Context;
}
}
