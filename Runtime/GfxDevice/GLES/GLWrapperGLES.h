// The OpenGL ES backend's only road to GL: a table of entry points resolved by name at Init (with
// the extension- and vendor-suffixed stand-ins a driver may offer instead), extension queries,
// driver strings and the context the wrapper drives. Used only by the thread that drives the
// device; GetGLProcAddress may be called from any thread.
#pragma once

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/String.h"

struct GraphicsCaps;
struct GfxStencilState;
class GLTranslationTablesGLES;

/// A sampler description as the texture code reads it: filter 0 point, 1 bilinear, 2 trilinear;
/// wraps 0 repeat, 1 clamp, 2 mirror, 3 mirror once; compare mode 0 compare, 1 none, others keep.
struct GfxTextureSamplingParamsGLES
{
    int filter = 1;
    int wrapU = 0, wrapV = 0, wrapW = 0;
    int anisotropy = 1;
    float mipBias = 0.0f;
    bool hasMipmaps = false;
    int compareMode = 2;
};

/// The level of the GL context the backend drives: 0 none, 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1
/// with the extension pack, 5 to 12 desktop core 3.2, 3.3, 4.0, 4.1, 4.2, 4.3, 4.4, 4.5.
enum GLContextLevel : int
{
    kGLContextLevelNone = 0,
    kGLContextLevelES20 = 1,
    kGLContextLevelES30 = 2,
    kGLContextLevelES31 = 3,
    kGLContextLevelES31AEP = 4,
    kGLContextLevelGL32 = 5,
    kGLContextLevelGL33 = 6,
    kGLContextLevelGL40 = 7,
    kGLContextLevelGL41 = 8,
    kGLContextLevelGL42 = 9,
    kGLContextLevelGL43 = 10,
    kGLContextLevelGL44 = 11,
    kGLContextLevelGL45 = 12,
};

inline bool IsGLContextLevelES(int level) { return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP; }
inline bool IsGLContextLevelDesktop(int level) { return level >= kGLContextLevelGL32 && level <= kGLContextLevelGL45; }

/// Looks a name up among the functions the running program exports (null when absent).
using GLExportedLookupFunc = void* (*)(const char* name);
/// The context's own lookup, which may answer any name (with a stub for names it does not know).
using GLContextLookupFunc = void* (*)(const char* name);

/// Replaces the two lookups behind GetGLProcAddress (null restores the program's exports and EGL's
/// lookup). Set before Init; tests use it to script a driver.
void SetGLProcLookups(GLExportedLookupFunc exported, GLContextLookupFunc context);

/// Resolves a GL entry point: the program's exports first; the context's lookup only when
/// `askContext` is true, which the loader passes for a name that the context's version or an
/// advertised extension defines (that lookup answers unknown names with a stub).
void* GetGLProcAddress(const char* name, bool askContext = false);

// Entry points GL ES headers do not declare (desktop-only functions).
using GLTexImage2DMultisampleFunc = void(GL_APIENTRYP)(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean);
using GLDrawBufferFunc = void(GL_APIENTRYP)(GLenum);
using GLClearDepthFunc = void(GL_APIENTRYP)(double);
using GLGetTextureParameterivFunc = void(GL_APIENTRYP)(GLuint, GLenum, GLint*);
using GLGetTextureLevelParameterivFunc = void(GL_APIENTRYP)(GLuint, GLint, GLenum, GLint*);

// The slots looked up by their own name, in lookup order.
#define ONDREL_GL_CORE_ENTRY_POINTS(X) \
    X(glActiveTexture, decltype(&::glActiveTexture)) \
    X(glAttachShader, decltype(&::glAttachShader)) \
    X(glBindAttribLocation, decltype(&::glBindAttribLocation)) \
    X(glBindBuffer, decltype(&::glBindBuffer)) \
    X(glBindFramebuffer, decltype(&::glBindFramebuffer)) \
    X(glBindRenderbuffer, decltype(&::glBindRenderbuffer)) \
    X(glBindTexture, decltype(&::glBindTexture)) \
    X(glBlendEquation, decltype(&::glBlendEquation)) \
    X(glBlendEquationSeparate, decltype(&::glBlendEquationSeparate)) \
    X(glBlendFuncSeparate, decltype(&::glBlendFuncSeparate)) \
    X(glBufferData, decltype(&::glBufferData)) \
    X(glBufferSubData, decltype(&::glBufferSubData)) \
    X(glCheckFramebufferStatus, decltype(&::glCheckFramebufferStatus)) \
    X(glClear, decltype(&::glClear)) \
    X(glClearColor, decltype(&::glClearColor)) \
    X(glClearDepthf, decltype(&::glClearDepthf)) \
    X(glClearStencil, decltype(&::glClearStencil)) \
    X(glColorMask, decltype(&::glColorMask)) \
    X(glCompileShader, decltype(&::glCompileShader)) \
    X(glCompressedTexImage2D, decltype(&::glCompressedTexImage2D)) \
    X(glCompressedTexSubImage2D, decltype(&::glCompressedTexSubImage2D)) \
    X(glCopyTexImage2D, decltype(&::glCopyTexImage2D)) \
    X(glCopyTexSubImage2D, decltype(&::glCopyTexSubImage2D)) \
    X(glCreateProgram, decltype(&::glCreateProgram)) \
    X(glCreateShader, decltype(&::glCreateShader)) \
    X(glCullFace, decltype(&::glCullFace)) \
    X(glDeleteBuffers, decltype(&::glDeleteBuffers)) \
    X(glDeleteFramebuffers, decltype(&::glDeleteFramebuffers)) \
    X(glDeleteProgram, decltype(&::glDeleteProgram)) \
    X(glDeleteRenderbuffers, decltype(&::glDeleteRenderbuffers)) \
    X(glDeleteShader, decltype(&::glDeleteShader)) \
    X(glDeleteTextures, decltype(&::glDeleteTextures)) \
    X(glDepthFunc, decltype(&::glDepthFunc)) \
    X(glDepthMask, decltype(&::glDepthMask)) \
    X(glDetachShader, decltype(&::glDetachShader)) \
    X(glDisable, decltype(&::glDisable)) \
    X(glDisableVertexAttribArray, decltype(&::glDisableVertexAttribArray)) \
    X(glDrawArrays, decltype(&::glDrawArrays)) \
    X(glDrawElements, decltype(&::glDrawElements)) \
    X(glIsEnabled, decltype(&::glIsEnabled)) \
    X(glEnable, decltype(&::glEnable)) \
    X(glEnableVertexAttribArray, decltype(&::glEnableVertexAttribArray)) \
    X(glFinish, decltype(&::glFinish)) \
    X(glFlush, decltype(&::glFlush)) \
    X(glFramebufferRenderbuffer, decltype(&::glFramebufferRenderbuffer)) \
    X(glGetRenderbufferParameteriv, decltype(&::glGetRenderbufferParameteriv)) \
    X(glFramebufferTexture2D, decltype(&::glFramebufferTexture2D)) \
    X(glFramebufferTexture3D, PFNGLFRAMEBUFFERTEXTURE3DOESPROC) \
    X(glFrontFace, decltype(&::glFrontFace)) \
    X(glGenBuffers, decltype(&::glGenBuffers)) \
    X(glGenerateMipmap, decltype(&::glGenerateMipmap)) \
    X(glGenFramebuffers, decltype(&::glGenFramebuffers)) \
    X(glGenRenderbuffers, decltype(&::glGenRenderbuffers)) \
    X(glGenTextures, decltype(&::glGenTextures)) \
    X(glGetActiveAttrib, decltype(&::glGetActiveAttrib)) \
    X(glGetActiveUniform, decltype(&::glGetActiveUniform)) \
    X(glGetAttribLocation, decltype(&::glGetAttribLocation)) \
    X(glGetError, decltype(&::glGetError)) \
    X(glGetFramebufferAttachmentParameteriv, decltype(&::glGetFramebufferAttachmentParameteriv)) \
    X(glGetIntegerv, decltype(&::glGetIntegerv)) \
    X(glGetProgramiv, decltype(&::glGetProgramiv)) \
    X(glGetProgramInfoLog, decltype(&::glGetProgramInfoLog)) \
    X(glValidateProgram, decltype(&::glValidateProgram)) \
    X(glGetShaderiv, decltype(&::glGetShaderiv)) \
    X(glGetShaderSource, decltype(&::glGetShaderSource)) \
    X(glGetShaderInfoLog, decltype(&::glGetShaderInfoLog)) \
    X(glGetShaderPrecisionFormat, decltype(&::glGetShaderPrecisionFormat)) \
    X(glGetString, decltype(&::glGetString)) \
    X(glGetTexParameteriv, decltype(&::glGetTexParameteriv)) \
    X(glGetUniformiv, decltype(&::glGetUniformiv)) \
    X(glGetUniformLocation, decltype(&::glGetUniformLocation)) \
    X(glGetVertexAttribiv, decltype(&::glGetVertexAttribiv)) \
    X(glLinkProgram, decltype(&::glLinkProgram)) \
    X(glPixelStorei, decltype(&::glPixelStorei)) \
    X(glPolygonOffset, decltype(&::glPolygonOffset)) \
    X(glReadPixels, decltype(&::glReadPixels)) \
    X(glRenderbufferStorage, decltype(&::glRenderbufferStorage)) \
    X(glScissor, decltype(&::glScissor)) \
    X(glShaderSource, decltype(&::glShaderSource)) \
    X(glStencilFuncSeparate, decltype(&::glStencilFuncSeparate)) \
    X(glStencilMask, decltype(&::glStencilMask)) \
    X(glStencilOpSeparate, decltype(&::glStencilOpSeparate)) \
    X(glTexImage2D, decltype(&::glTexImage2D)) \
    X(glTexImage2DMultisample, GLTexImage2DMultisampleFunc) \
    X(glTexParameterf, decltype(&::glTexParameterf)) \
    X(glTexParameteri, decltype(&::glTexParameteri)) \
    X(glTexParameteriv, decltype(&::glTexParameteriv)) \
    X(glTexSubImage2D, decltype(&::glTexSubImage2D)) \
    X(glUniform1fv, decltype(&::glUniform1fv)) \
    X(glUniform1i, decltype(&::glUniform1i)) \
    X(glUniform1iv, decltype(&::glUniform1iv)) \
    X(glUniform1uiv, decltype(&::glUniform1uiv)) \
    X(glUniform2fv, decltype(&::glUniform2fv)) \
    X(glUniform2iv, decltype(&::glUniform2iv)) \
    X(glUniform2uiv, decltype(&::glUniform2uiv)) \
    X(glUniform3fv, decltype(&::glUniform3fv)) \
    X(glUniform3iv, decltype(&::glUniform3iv)) \
    X(glUniform3uiv, decltype(&::glUniform3uiv)) \
    X(glUniform4fv, decltype(&::glUniform4fv)) \
    X(glUniform4iv, decltype(&::glUniform4iv)) \
    X(glUniform4uiv, decltype(&::glUniform4uiv)) \
    X(glUniformMatrix3fv, decltype(&::glUniformMatrix3fv)) \
    X(glUniformMatrix4fv, decltype(&::glUniformMatrix4fv)) \
    X(glUseProgram, decltype(&::glUseProgram)) \
    X(glVertexAttrib4f, decltype(&::glVertexAttrib4f)) \
    X(glVertexAttrib4fv, decltype(&::glVertexAttrib4fv)) \
    X(glVertexAttribPointer, decltype(&::glVertexAttribPointer)) \
    X(glViewport, decltype(&::glViewport)) \
    X(glGenQueries, decltype(&::glGenQueries)) \
    X(glDeleteQueries, decltype(&::glDeleteQueries)) \
    X(glBeginQuery, decltype(&::glBeginQuery)) \
    X(glEndQuery, decltype(&::glEndQuery)) \
    X(glBindVertexArray, decltype(&::glBindVertexArray)) \
    X(glIsVertexArray, decltype(&::glIsVertexArray)) \
    X(glDeleteVertexArrays, decltype(&::glDeleteVertexArrays)) \
    X(glGenVertexArrays, decltype(&::glGenVertexArrays)) \
    X(glBeginTransformFeedback, decltype(&::glBeginTransformFeedback)) \
    X(glEndTransformFeedback, decltype(&::glEndTransformFeedback)) \
    X(glTransformFeedbackVaryings, decltype(&::glTransformFeedbackVaryings)) \
    X(glBindTransformFeedback, decltype(&::glBindTransformFeedback)) \
    X(glDeleteTransformFeedbacks, decltype(&::glDeleteTransformFeedbacks)) \
    X(glGenTransformFeedbacks, decltype(&::glGenTransformFeedbacks)) \
    X(glTexImage3D, decltype(&::glTexImage3D)) \
    X(glTexSubImage3D, decltype(&::glTexSubImage3D)) \
    X(glCompressedTexSubImage3D, decltype(&::glCompressedTexSubImage3D)) \
    X(glTexStorage2D, decltype(&::glTexStorage2D)) \
    X(glTexStorage3D, decltype(&::glTexStorage3D)) \
    X(glBlitFramebuffer, decltype(&::glBlitFramebuffer)) \
    X(glRenderbufferStorageMultisample, decltype(&::glRenderbufferStorageMultisample)) \
    X(glGetStringi, decltype(&::glGetStringi)) \
    X(glGetIntegeri_v, decltype(&::glGetIntegeri_v)) \
    X(glMapBufferRange, decltype(&::glMapBufferRange)) \
    X(glUnmapBuffer, decltype(&::glUnmapBuffer)) \
    X(glFlushMappedBufferRange, decltype(&::glFlushMappedBufferRange)) \
    X(glInvalidateFramebuffer, decltype(&::glInvalidateFramebuffer)) \
    X(glDrawArraysInstanced, decltype(&::glDrawArraysInstanced)) \
    X(glDrawElementsInstanced, decltype(&::glDrawElementsInstanced)) \
    X(glCopyBufferSubData, decltype(&::glCopyBufferSubData)) \
    X(glDrawBuffers, decltype(&::glDrawBuffers)) \
    X(glReadBuffer, decltype(&::glReadBuffer)) \
    X(glFramebufferTextureLayer, decltype(&::glFramebufferTextureLayer)) \
    X(glFramebufferTexture, decltype(&::glFramebufferTexture)) \
    X(glBindBufferBase, decltype(&::glBindBufferBase)) \
    X(glGetActiveUniformsiv, decltype(&::glGetActiveUniformsiv)) \
    X(glGetUniformBlockIndex, decltype(&::glGetUniformBlockIndex)) \
    X(glGetUniformIndices, decltype(&::glGetUniformIndices)) \
    X(glGetActiveUniformBlockiv, decltype(&::glGetActiveUniformBlockiv)) \
    X(glGetActiveUniformBlockName, decltype(&::glGetActiveUniformBlockName)) \
    X(glUniformBlockBinding, decltype(&::glUniformBlockBinding)) \
    X(glVertexAttribIPointer, decltype(&::glVertexAttribIPointer)) \
    X(glGetProgramBinary, decltype(&::glGetProgramBinary)) \
    X(glProgramBinary, decltype(&::glProgramBinary)) \
    X(glProgramParameteri, decltype(&::glProgramParameteri)) \
    X(glGenSamplers, decltype(&::glGenSamplers)) \
    X(glDeleteSamplers, decltype(&::glDeleteSamplers)) \
    X(glBindSampler, decltype(&::glBindSampler)) \
    X(glSamplerParameteri, decltype(&::glSamplerParameteri)) \
    X(glGetInternalformativ, decltype(&::glGetInternalformativ)) \
    X(glFenceSync, decltype(&::glFenceSync)) \
    X(glClientWaitSync, decltype(&::glClientWaitSync)) \
    X(glDeleteSync, decltype(&::glDeleteSync)) \
    X(glProgramUniform1fv, decltype(&::glProgramUniform1fv)) \
    X(glProgramUniform1iv, decltype(&::glProgramUniform1iv)) \
    X(glProgramUniform2fv, decltype(&::glProgramUniform2fv)) \
    X(glProgramUniform2iv, decltype(&::glProgramUniform2iv)) \
    X(glProgramUniform3fv, decltype(&::glProgramUniform3fv)) \
    X(glProgramUniform3iv, decltype(&::glProgramUniform3iv)) \
    X(glProgramUniform4fv, decltype(&::glProgramUniform4fv)) \
    X(glProgramUniform4iv, decltype(&::glProgramUniform4iv)) \
    X(glProgramUniformMatrix2fv, decltype(&::glProgramUniformMatrix2fv)) \
    X(glProgramUniformMatrix3fv, decltype(&::glProgramUniformMatrix3fv)) \
    X(glProgramUniformMatrix4fv, decltype(&::glProgramUniformMatrix4fv)) \
    X(glProgramUniformMatrix2x3fv, decltype(&::glProgramUniformMatrix2x3fv)) \
    X(glProgramUniformMatrix3x2fv, decltype(&::glProgramUniformMatrix3x2fv)) \
    X(glProgramUniformMatrix2x4fv, decltype(&::glProgramUniformMatrix2x4fv)) \
    X(glProgramUniformMatrix4x2fv, decltype(&::glProgramUniformMatrix4x2fv)) \
    X(glProgramUniformMatrix3x4fv, decltype(&::glProgramUniformMatrix3x4fv)) \
    X(glProgramUniformMatrix4x3fv, decltype(&::glProgramUniformMatrix4x3fv)) \
    X(glProgramUniform1uiv, decltype(&::glProgramUniform1uiv)) \
    X(glProgramUniform2uiv, decltype(&::glProgramUniform2uiv)) \
    X(glProgramUniform3uiv, decltype(&::glProgramUniform3uiv)) \
    X(glProgramUniform4uiv, decltype(&::glProgramUniform4uiv)) \
    X(glBindImageTexture, decltype(&::glBindImageTexture)) \
    X(glDispatchCompute, decltype(&::glDispatchCompute)) \
    X(glDispatchComputeIndirect, decltype(&::glDispatchComputeIndirect)) \
    X(glGetProgramInterfaceiv, decltype(&::glGetProgramInterfaceiv)) \
    X(glGetProgramResourceName, decltype(&::glGetProgramResourceName)) \
    X(glGetProgramResourceiv, decltype(&::glGetProgramResourceiv)) \
    X(glDrawArraysIndirect, decltype(&::glDrawArraysIndirect)) \
    X(glDrawElementsIndirect, decltype(&::glDrawElementsIndirect)) \
    X(glMemoryBarrier, decltype(&::glMemoryBarrier)) \
    X(glPatchParameteri, decltype(&::glPatchParameteri)) \
    X(glCopyImageSubData, decltype(&::glCopyImageSubData)) \
    X(glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VEXTPROC) \
    X(glDrawBuffer, GLDrawBufferFunc) \
    X(glPolygonMode, PFNGLPOLYGONMODENVPROC) \
    X(glClearDepth, GLClearDepthFunc) \
    X(glDrawElementsBaseVertex, decltype(&::glDrawElementsBaseVertex)) \
    X(glDrawElementsInstancedBaseVertex, decltype(&::glDrawElementsInstancedBaseVertex)) \
    X(glBlendFuncSeparatei, decltype(&::glBlendFuncSeparatei)) \
    X(glBlendEquationi, decltype(&::glBlendEquationi)) \
    X(glBlendEquationSeparatei, decltype(&::glBlendEquationSeparatei)) \
    X(glColorMaski, decltype(&::glColorMaski)) \
    X(glGetTextureParameteriv, GLGetTextureParameterivFunc) \
    X(glGetTextureLevelParameteriv, GLGetTextureLevelParameterivFunc)

// Slots filled only by the stand-ins of the fallback rules.
#define ONDREL_GL_EXTRA_ENTRY_POINTS(X) \
    X(glFramebufferTexture2DMultisample, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC) \
    X(glResolveMultisampleFramebuffer, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC) \
    X(glDebugMessageControl, decltype(&::glDebugMessageControl)) \
    X(glDebugMessageCallback, decltype(&::glDebugMessageCallback)) \
    X(glDebugMessageInsert, decltype(&::glDebugMessageInsert)) \
    X(glObjectLabel, decltype(&::glObjectLabel)) \
    X(glGetObjectLabel, decltype(&::glGetObjectLabel)) \
    X(glPushDebugGroup, decltype(&::glPushDebugGroup)) \
    X(glPopDebugGroup, decltype(&::glPopDebugGroup)) \
    X(glPushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC) \
    X(glPopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC) \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC) \
    X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC) \
    X(glTexBuffer, decltype(&::glTexBuffer)) \
    X(glTextureView, PFNGLTEXTUREVIEWOESPROC) \
    X(glMapBufferOES, PFNGLMAPBUFFEROESPROC) \
    X(glTexPageCommitment, PFNGLTEXPAGECOMMITMENTEXTPROC) \
    X(glBlendBarrier, decltype(&::glBlendBarrier)) \
    X(glFramebufferTextureMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTIVIEWOVRPROC) \
    X(glFramebufferTextureMultisampleMultiviewOVR, PFNGLFRAMEBUFFERTEXTUREMULTISAMPLEMULTIVIEWOVRPROC) \
    X(glTexStorage2DMultisample, decltype(&::glTexStorage2DMultisample))

/// One function pointer per entry point; null when the driver offers none. Callers consult the
/// capabilities before using an entry point that may be missing.
struct GLEntryPointsGLES
{
#define ONDREL_GL_DECLARE_SLOT(name, type) type name = nullptr;
    ONDREL_GL_CORE_ENTRY_POINTS(ONDREL_GL_DECLARE_SLOT)
    ONDREL_GL_EXTRA_ENTRY_POINTS(ONDREL_GL_DECLARE_SLOT)
#undef ONDREL_GL_DECLARE_SLOT
};

/// A framebuffer or vertex array: GL name and the context that made it (those objects are not
/// shared between contexts).
struct GLContextObjectGLES
{
    GLuint name = 0;
    GLContextHandle context = kGLContextNone;
    bool operator==(const GLContextObjectGLES&) const = default;
};

/// The capabilities the wrapper's enable bits shadow, by index.
enum GLCapabilityGLES : int
{
    kGLCapBlend = 0,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapDepthClamp,
    kGLCapCount
};

/// Buffer targets by index; 6 to 9 have indexed slots.
enum GLBufferTargetGLES : int
{
    kGLBufferElementArray = 0,
    kGLBufferArray,
    kGLBufferCopyWrite,
    kGLBufferCopyRead,
    kGLBufferDispatchIndirect,
    kGLBufferDrawIndirect,
    kGLBufferUniform,
    kGLBufferTransformFeedback,
    kGLBufferShaderStorage,
    kGLBufferAtomicCounter,
    kGLBufferTargetCount
};

/// The bit depths and sample counts of the bound framebuffer (0 where not queried).
struct GLFramebufferFormatGLES
{
    GLint redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0, depthBits = 0, stencilBits = 0;
    GLint samples = 0, sampleBuffers = 0, coverageSamples = 0, coverageBuffers = 0;
};

/// GL enums of the capabilities and of the buffer targets, by index.
extern const GLenum kGLCapabilityEnumsGLES[kGLCapCount];
extern const GLenum kGLBufferTargetEnumsGLES[kGLBufferTargetCount];

class GLWrapperGLES
{
public:
    GLWrapperGLES();
    ~GLWrapperGLES();
    GLWrapperGLES(const GLWrapperGLES&) = delete;
    GLWrapperGLES& operator=(const GLWrapperGLES&) = delete;

    /// Records the current context, makes this the current wrapper, stores the level in the
    /// capability record, loads the entry points for the level, detects the capabilities (which
    /// may lower the level), fills the translation tables and the per-format support flags.
    void Init(GraphicsCaps& caps, int level);

    /// Resolves every entry point for the level, then runs the fallbacks. Called by Init.
    void LoadEntryPoints(int level);

    /// Whether the context advertises the extension (false for every name with "no-extensions").
    /// The names are read on the first query after the entry points are loaded.
    bool HasExtension(const char* name) const;
    /// The extension names: the ES 2.0 text as given, else " name" per extension in driver order.
    core::string GetExtensionsString() const;
    /// glGetString of GL_VENDOR, GL_RENDERER, GL_VERSION or GL_EXTENSIONS for index 0 to 3 (null
    /// for other indices or a missing entry point).
    const char* GetDriverString(int index) const;
    /// Mode 0 flushes, mode 1 finishes; other modes do nothing.
    void Submit(int mode) const;

    /// Refuses kGLContextNone (false, recorded context kept); otherwise records the handle.
    bool SetCurrentContext(GLContextHandle context);
    GLContextHandle GetCurrentContext() const { return m_Context; }

    /// Puts the current context into the default state, skipping nothing, then turns caching on.
    /// `contextFramebuffer` and `contextVertexArray` are what the device records for the current
    /// context: the framebuffer to draw into and its vertex array (0 for none).
    void InitState(GLuint contextFramebuffer, GLuint contextVertexArray);
    /// Whether repeated state calls are filtered (on once InitState has run).
    bool IsCaching() const { return m_Caching; }

    // State helpers. Each keeps a shadow of the GL state it sets and, while caching is on, skips
    // the GL call when the shadow already holds the value.
    void Enable(int capability);
    void Disable(int capability);
    GLint GetInteger(GLenum name) const;
    void UseProgram(GLuint program, bool usesTessellation);
    void ActiveTexture(int unit);
    void BindTexture(int unit, GLuint name, GLenum target);
    void BindTextureOnActiveUnit(GLuint name, GLenum target);
    void BindSampler(int unit, GLuint sampler);
    /// Binds to the target (the copy-write or array target on all but Mali GPUs); the GL target used.
    GLenum BindBuffer(GLuint name, int targetIndex);
    void BindElementArrayBuffer(GLuint name);
    /// Raised when the element-array binding changed; the device clears it when it re-binds vertex input.
    bool IsVertexInputDirty() const { return m_VertexInputDirty; }
    void ClearVertexInputDirty() { m_VertexInputDirty = false; }
    void BindUniformBuffer(int slot, GLuint name);
    void BindTransformFeedbackBuffer(int slot, GLuint name);
    void BindShaderStorageBuffer(int slot, GLuint name);
    void BindAtomicCounterBuffer(int slot, GLuint name);

    GLContextObjectGLES GenFramebuffer();
    /// Slot 0 draw, 1 read. Another context's framebuffer binds as name -1, never as its own name.
    void BindFramebuffer(int slot, GLContextObjectGLES framebuffer);
    GLContextObjectGLES GetFramebufferBinding(int slot) const;
    /// Re-binds the slots that hold it to `fallback` (0 when the fallback is the framebuffer itself),
    /// deletes it and sets it to (-1, no context).
    void DeleteFramebuffer(GLContextObjectGLES& framebuffer, GLContextObjectGLES fallback);
    GLuint CreateRenderbuffer(int samples, int graphicsFormat, int width, int height);
    /// Deletes the renderbuffer and sets the name to -1 (nothing for 0 and -1).
    void DeleteRenderbuffer(GLuint& name);
    GLContextObjectGLES GenVertexArray();
    void BindVertexArray(GLContextObjectGLES vertexArray);
    bool IsVertexArray(GLContextObjectGLES vertexArray) const;
    /// A stride of 0 makes the attribute a constant chosen from the format and offset.
    void SetVertexAttribute(int index, GLuint buffer, int vertexFormat, int dimension, int stride, uint64_t offset);
    void DisableVertexAttribute(int index);
    void SetPatchVertices(int count);
    void SetStencilState(const GfxStencilState* state, int reference);
    /// 0 off, 1 front, 2 back; other values are only stored.
    void SetCullMode(int mode);
    void SetPolygonMode(bool wireframe);
    void SetClipDistances(uint32_t mask);

    // Draws, clears and blits. Topology: 0 triangles, 1 strip, 2 quads (no GL mode), 3 lines,
    // 4 line strip, 5 points. Index format: bytes per index.
    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, uintptr_t byteOffset, int indexCount, int baseVertex, int instances, int indexFormat);
    void DrawArraysIndirect(int topology, GLuint buffer, uintptr_t offset);
    void DrawElementsIndirect(int topology, GLuint buffer, uintptr_t offset, int indexFormat);
    void DrawTransformFeedback(int topology, int vertexCount);
    void DispatchCompute(GLuint x, GLuint y, GLuint z);
    void DispatchComputeIndirect(GLuint buffer, uintptr_t offset);
    /// With `alphaOnly` only alpha is cleared; the colour mask is all true afterwards.
    void Clear(GLbitfield bits, const float color[4], bool alphaOnly, int stencil, float depth);
    /// Read-buffer selector: 0 none, 1 unchanged, 2 back buffer, 3 to 10 colour attachments 0 to 7.
    /// Rectangles are x, y, width, height. Kind: 0 colour, 1 depth, 2 stencil, 3 colour and depth.
    void BlitFramebuffer(GLContextObjectGLES source, int readBuffer, GLContextObjectGLES destination, GLContextObjectGLES resolve,
        const int sourceRect[4], const int destinationRect[4], int kind);
    void BlitFramebufferSameSize(GLContextObjectGLES source, int readBuffer, GLContextObjectGLES destination, int width, int height, int kind);
    void DrawBuffers(int count, const GLenum* attachments);
    GLFramebufferFormatGLES QueryFramebufferFormat() const;
    /// Logs a helper's index argument outside 0 to count-1 (the helper then skips its call).
    static void ReportOutOfRange(const char* what, int value, int count);

    // Buffer objects (a target is a buffer-target index; the helpers leave the buffer bound).
    GLuint CreateBuffer(int targetIndex, GLsizeiptr size, const void* data, GLenum usage);
    GLuint BufferData(GLuint name, int targetIndex, GLsizeiptr size, const void* data, GLenum usage);
    void BufferSubData(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size, GLbitfield access);
    void UnmapBuffer(GLuint name, int targetIndex);
    void FlushMappedBufferRange(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size);
    /// Zero-fills the range.
    void ClearBuffer(GLuint name, int targetIndex, GLintptr offset, GLsizeiptr size);
    /// Unbinds the name from every shadowed binding, deletes it and sets it to -1 (nothing for 0, -1).
    void DeleteBuffer(GLuint& name);
    GLuint GetBoundBuffer(int targetIndex) const { return static_cast<unsigned>(targetIndex) < 6u ? m_Buffers[targetIndex] : 0; }
    GLuint GetBoundUniformBuffer(int slot) const { return static_cast<unsigned>(slot) < 64u ? m_UniformBuffers[slot] : 0; }

    // Textures (TexturesGLES.cpp). Every operation binds through the active unit's shadow and puts
    // back what that unit held before.
    GLuint GenTexture();
    GLuint CreateTexture(GLenum target, int graphicsFormat, int mipCount, int samples, int width, int height, int depth);
    /// Gives the texture storage; answers the level count (a compressed chain stops at the block
    /// size). Storage that is already immutable is left alone.
    int AllocateTextureStorage(GLuint name, GLenum target, int graphicsFormat, int mipCount, int samples, int width, int height, int depth);
    void UploadTextureImage(GLuint name, GLenum target, int faceOrLayer, int graphicsFormat, int level, int width, int height, int depth,
        GLsizei imageSize, const void* data);
    void UploadTextureSubImage(GLuint name, GLenum target, int graphicsFormat, int level, int x, int y, int z, int width, int height,
        int depth, GLsizei imageSize, const void* data);
    /// Copies `layers` x `mips` images with glCopyImageSubData (nothing without copy support).
    void CopyImage(GLuint source, GLenum sourceTarget, int sourceLayer, int sourceMip, int sourceX, int sourceY, int sourceZ,
        GLuint destination, GLenum destinationTarget, int destinationLayer, int destinationMip, int destinationX, int destinationY,
        int destinationZ, int layers, int mips, int width, int height, int depth);
    void GenerateMipmaps(GLuint name, GLenum target);
    void SetTextureBuffer(GLuint name, int graphicsFormat, GLuint buffer);
    struct SparseTextureResult
    {
        bool success = false;
        int tileWidth = 1, tileHeight = 1;
        int firstTailLevel = 0;
    };
    /// Sparse storage for the texture bound on the active unit.
    SparseTextureResult CreateSparseTexture(GLenum target, int levels, int graphicsFormat, int width, int height);
    void CommitSparsePage(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit);
    /// Writes the sampling parameters into the texture bound to `target` on the active unit.
    void ApplySamplerToTexture(GLenum target, const GfxTextureSamplingParamsGLES& params, int sRGBDecode);
    /// Channel codes 0 red, 1 green, 2 blue, 3 alpha, 4 zero, 5 one.
    void SetSwizzle(GLenum target, int red, int green, int blue, int alpha);
    GLuint CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy);
    /// Sets the variable to -1 (nothing for 0 and -1).
    void DeleteSampler(GLuint& sampler);
    /// Unbinds the texture from every unit that holds it (the active unit is kept) and deletes it;
    /// the variable becomes -1 (nothing for 0 and -1).
    void DeleteTexture(GLuint& name);
    GLenum QueryTextureTarget(int dimension, GLuint name);
    /// The name and target the wrapper's shadow holds for a unit (0, 0 for an unknown unit).
    GLuint GetBoundTexture(int unit) const { return static_cast<unsigned>(unit) < 32u ? m_TextureUnits[unit].name : 0; }
    GLenum GetBoundTextureTarget(int unit) const { return static_cast<unsigned>(unit) < 32u ? m_TextureUnits[unit].target : 0; }
    int GetActiveTextureUnit() const { return m_ActiveTextureUnit; }

    // Shaders and programs. Stage: 0 vertex, 1 hull, 2 domain, 3 geometry, 4 fragment, 5 compute.
    GLuint CompileShader(int stage, const char* source);
    /// On a failed compile prints the driver's log, deletes the shader and answers false.
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment);
    GLuint CreateEmptyProgram();
    GLuint CreateComputeProgram(GLuint compute);
    void LinkProgram(GLuint program);
    /// On a failed link logs the driver's log, deletes the program and answers false.
    bool CheckProgram(GLuint& program);
    void DetachShaders(GLuint program, GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment);
    /// Unbinds a current program first; sets the name to -1 (nothing for 0, -1).
    void DeleteProgram(GLuint& program);
    GLuint GetBoundProgram() const { return m_Program; }

    /// Drains the GL error queue, reporting each error (at most eleven, then a console line);
    /// true when none was pending. `message` may be null.
    bool CheckErrors(const char* message, const char* file, int line);
    /// Labels a GL object of a kind (0 buffer ... 9 framebuffer) when debug labels exist.
    void SetObjectLabel(int kind, GLuint name, const char* label);
    void GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer);

    int GetLevel() const { return m_Level; }
    /// The level the capability detection settled on (extension queries depend on it).
    void SetLevel(int level)
    {
        m_Level = level;
        m_ExtensionsRead = false;
    }
    const GLTranslationTablesGLES& GetTranslationTables() const { return *m_TranslationTables; }
    std::thread::id GetOwningThread() const { return m_OwningThread; }

    GLEntryPointsGLES gl;

private:
    struct VertexAttributeGLES
    {
        GLuint buffer = 0;
        uint16_t format = 0;
        uint8_t dimension = 0;
        uint32_t stride = 0;
        uint64_t offset = 0;
        bool operator==(const VertexAttributeGLES&) const = default;
    };
    struct TextureUnitGLES
    {
        GLuint name = 0;
        GLenum target = 0;
    };

    void LoadFallbackEntryPoints(int level);
    // Reads the context's extension names once (they do not change while it lives).
    void ReadExtensions() const;
    void SetEnabled(int capability, bool enabled);
    GLenum GetTopologyMode(int topology) const;
    void BindBufferAt(int targetIndex, GLuint name);
    void BindIndexedBuffer(int targetIndex, int slot, GLuint name);
    // The name to hand GL for an object of a context: -1 for another context's object.
    GLuint NameInCurrentContext(GLContextObjectGLES object) const;
    // The capabilities Init detected (the global record before Init).
    const GraphicsCaps& Caps() const;


    std::unique_ptr<GLTranslationTablesGLES> m_TranslationTables;
    int m_Level = kGLContextLevelNone;
    GLContextHandle m_Context = kGLContextNone;
    std::thread::id m_OwningThread;
    const GraphicsCaps* m_Caps = nullptr;
    mutable std::vector<std::string> m_Extensions; // sorted
    mutable bool m_ExtensionsRead = false;
    mutable bool m_NoExtensions = false;

    // Shadowed state.
    bool m_Caching = false;
    GLuint m_Program = 0;
    bool m_ProgramUsesTessellation = false;
    GLContextObjectGLES m_Framebuffers[2];
    GLuint m_Buffers[6] = {};
    GLuint m_UniformBuffers[64] = {};
    GLuint m_TransformFeedbackBuffers[4] = {};
    GLuint m_ShaderStorageBuffers[24] = {};
    GLuint m_AtomicCounterBuffers[8] = {};
    GLContextObjectGLES m_VertexArray;
    GLContextObjectGLES m_DefaultVertexArray;
    VertexAttributeGLES m_VertexAttributes[15];
    uint32_t m_EnabledVertexAttributes = 0;
    int m_CullMode = 0;
    int m_PatchVertices = 0;
    const GfxStencilState* m_StencilState = nullptr;
    int m_StencilReference = 0;
    uint32_t m_EnableBits = 0;
    bool m_Wireframe = false;
    uint32_t m_ClipDistances = 0;
    int m_ActiveTextureUnit = -1;
    TextureUnitGLES m_TextureUnits[32];
    GLuint m_Samplers[32] = {};
    bool m_VertexInputDirty = false;
};

// The helpers the device calls on every draw: inline, so that a skipped call costs a few compares.
inline const GraphicsCaps& GLWrapperGLES::Caps() const
{
    return m_Caps != nullptr ? *m_Caps : GetGraphicsCaps();
}

inline void GLWrapperGLES::SetEnabled(int capability, bool enabled)
{
    if (static_cast<unsigned>(capability) >= static_cast<unsigned>(kGLCapCount))
    {
        ReportOutOfRange("capability", capability, kGLCapCount);
        return;
    }
    const uint32_t bit = 1u << capability;
    if (m_Caching && ((m_EnableBits & bit) != 0) == enabled)
        return;
    m_EnableBits = enabled ? (m_EnableBits | bit) : (m_EnableBits & ~bit);
    if (enabled)
        gl.glEnable(kGLCapabilityEnumsGLES[capability]);
    else
        gl.glDisable(kGLCapabilityEnumsGLES[capability]);
}

inline void GLWrapperGLES::Enable(int capability)
{
    SetEnabled(capability, true);
}

inline void GLWrapperGLES::Disable(int capability)
{
    SetEnabled(capability, false);
}

inline void GLWrapperGLES::UseProgram(GLuint program, bool usesTessellation)
{
    if (m_Caching && program == m_Program)
        return;
    m_Program = program;
    m_ProgramUsesTessellation = usesTessellation;
    gl.glUseProgram(program);
}

inline void GLWrapperGLES::ActiveTexture(int unit)
{
    if (static_cast<unsigned>(unit) >= 32u)
    {
        ReportOutOfRange("texture unit", unit, 32);
        return;
    }
    if (m_Caching && unit == m_ActiveTextureUnit)
        return;
    gl.glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    m_ActiveTextureUnit = unit;
}

inline void GLWrapperGLES::BindTextureOnActiveUnit(GLuint name, GLenum target)
{
    const int unit = m_ActiveTextureUnit;
    if (unit < 0)
    {
        gl.glBindTexture(target, name); // the active unit is unknown: nothing to shadow
        return;
    }
    // The name alone decides: a unit holds one texture whatever target it was bound under.
    if (m_Caching && m_TextureUnits[unit].name == name)
        return;
    gl.glBindTexture(target, name);
    m_TextureUnits[unit].name = name;
    m_TextureUnits[unit].target = target;
}

inline void GLWrapperGLES::BindTexture(int unit, GLuint name, GLenum target)
{
    if (static_cast<unsigned>(unit) >= 32u)
    {
        ReportOutOfRange("texture unit", unit, 32);
        return;
    }
    ActiveTexture(unit);
    BindTextureOnActiveUnit(name, target);
}

inline void GLWrapperGLES::BindSampler(int unit, GLuint sampler)
{
    if (static_cast<unsigned>(unit) >= 32u)
    {
        ReportOutOfRange("sampler unit", unit, 32);
        return;
    }
    if (m_Caching && m_Samplers[unit] == sampler)
        return;
    m_Samplers[unit] = sampler;
    gl.glBindSampler(static_cast<GLuint>(unit), sampler);
}

inline void GLWrapperGLES::BindBufferAt(int targetIndex, GLuint name)
{
    if (m_Caching && m_Buffers[targetIndex] == name)
        return;
    m_Buffers[targetIndex] = name;
    gl.glBindBuffer(kGLBufferTargetEnumsGLES[targetIndex], name);
}

inline GLenum GLWrapperGLES::BindBuffer(GLuint name, int targetIndex)
{
    // Buffer data goes through the copy-write target where buffer copies exist (Mali drivers keep
    // the caller's target).
    const GraphicsCapsGLES& gles = Caps().gles;
    if (!gles.isMaliCopy)
        targetIndex = gles.bufferCopySupport;
    if (static_cast<unsigned>(targetIndex) >= 6u)
    {
        ReportOutOfRange("buffer target", targetIndex, 6);
        return 0;
    }
    BindBufferAt(targetIndex, name);
    return kGLBufferTargetEnumsGLES[targetIndex];
}

/// Logs "message: error text" (the text alone for a null message) as an assertion-level entry.
void ReportGLError(const char* message, const char* errorText, const char* file, int line);
/// The readable text of a GL error code ("Unknown error" for codes outside the table).
const char* GetGLErrorText(GLenum error);

/// The wrapper being driven (set by Init); free-standing helpers reach GL through it.
GLWrapperGLES* GetCurrentGLWrapper();
void SetCurrentGLWrapper(GLWrapperGLES* wrapper);
