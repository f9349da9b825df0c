/*
 * Resolves GL functions by name into the wrapper's pointer table and answers questions about the
 * context's extensions and driver strings. Init drives the sequence: it records the context and
 * level, loads the entry points, runs the capability detection and then derives the format support
 * flags. Loading has two passes, because the second one asks for extensions through pointers that
 * the first one filled. The extension list is read lazily, kept sorted and dropped whenever the
 * entry points are loaded again. The lookup functions and the current-wrapper pointer are shared
 * by the whole process, while the rest belongs to one wrapper.
 */
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <cstring>
#include <mutex>

#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"

namespace GLWrapperGLESLocal
{
// Opening a null path gives a handle for the running program itself, so dlsym searches it and the
// libraries loaded with it. The handle is opened once, even with several threads calling, and is
// kept for the life of the process.
void* LookupProgramExport(const char* name)
{
    static std::once_flag once;
    static void* program = nullptr;
    std::call_once(once, [] { program = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    return program != nullptr ? dlsym(program, name) : nullptr;
}

void* LookupContextProc(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// The two lookups are atomic because GetGLProcAddress may run on any thread. The wrapper pointer
// below is a plain variable and has no such protection.
std::atomic<GLExportedLookupFunc> g_ExportedLookup{&LookupProgramExport};
std::atomic<GLContextLookupFunc> g_ContextLookup{&LookupContextProc};
GLWrapperGLES* g_CurrentWrapper = nullptr;

// Stores the entry point when one is found; true when found.
template <class Func>
bool LookupSlot(Func& slot, const char* name, bool askContext)
{
    // A failed lookup leaves the slot as it was. That lets a caller try to replace a core pointer
    // with a suffixed one and keep the core pointer when the suffixed name does not exist.
    void* proc = GetGLProcAddress(name, askContext);
    if (proc == nullptr)
        return false;
    slot = reinterpret_cast<Func>(proc);
    return true;
}

// Looks the name up only while the slot is still empty.
template <class Func>
void LookupSlotIfEmpty(Func& slot, const char* name, bool askContext)
{
    // The first name that resolves wins, so the order of successive calls for one slot is an order
    // of preference.
    if (slot == nullptr)
        LookupSlot(slot, name, askContext);
}
} // namespace GLWrapperGLESLocal

// Affects later lookups only: pointers already stored in a wrapper's table stay until
// LoadEntryPoints runs again.
void SetGLProcLookups(GLExportedLookupFunc exported, GLContextLookupFunc context)
{
    GLWrapperGLESLocal::g_ExportedLookup.store(exported != nullptr ? exported : &GLWrapperGLESLocal::LookupProgramExport);
    GLWrapperGLESLocal::g_ContextLookup.store(context != nullptr ? context : &GLWrapperGLESLocal::LookupContextProc);
}

void* GetGLProcAddress(const char* name, bool askContext)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // An exported function wins even when askContext is true; the context is asked only after the
    // exports have failed.
    if (void* proc = GLWrapperGLESLocal::g_ExportedLookup.load()(name))
        return proc;
    return askContext ? GLWrapperGLESLocal::g_ContextLookup.load()(name) : nullptr;
}

GLWrapperGLES* GetCurrentGLWrapper()
{
    return GLWrapperGLESLocal::g_CurrentWrapper;
}

void SetCurrentGLWrapper(GLWrapperGLES* wrapper)
{
    GLWrapperGLESLocal::g_CurrentWrapper = wrapper;
}

// The thread that constructs the wrapper is recorded as its owner, so construct it on the thread
// meant to drive the device.
GLWrapperGLES::GLWrapperGLES()
    : m_TranslationTables(std::make_unique<GLTranslationTablesGLES>()), m_OwningThread(std::this_thread::get_id())
{
}

GLWrapperGLES::~GLWrapperGLES()
{
    // Clears the global pointer only if it still refers to this object, so destroying an old
    // wrapper does not disconnect a newer one.
    if (GLWrapperGLESLocal::g_CurrentWrapper == this)
        GLWrapperGLESLocal::g_CurrentWrapper = nullptr;
}

// The order matters: the capability detection receives this wrapper and needs its entry points
// loaded, and the format flags at the end read the usage table in caps. The wrapper keeps a
// pointer to caps, so the record must outlive it.
void GLWrapperGLES::Init(GraphicsCaps& caps, int level)
{
    m_Context = GetCurrentGLContext();
    m_Caps = &caps;
    SetCurrentGLWrapper(this);
    m_Level = level;
    caps.gles3ContextLevel = level;
    caps.gles.level = level;
    LoadEntryPoints(level);
    InitGraphicsCapsGLES(*this, caps, level);
    m_TranslationTables->Init(caps, level);
    for (TextureUnitGLES& unit : m_TextureUnits)
        unit.target = GL_TEXTURE_2D;

    // Per texture and render-texture format support, from the usage of the graphics format each
    // one is stored as.
    for (int i = 0; i < kGLTextureFormatCount; ++i)
        caps.supportsTextureFormat[i] = (caps.formatUsage[kTextureFormatToGraphicsFormatGLES[i][0]] & 2) != 0;
    // Each flag tests its own bit of the usage mask. A usage of 24 (16 + 8) gives render-texture
    // support and blending but no random write, whose bit is 4.
    for (int i = 0; i < kGLRenderTextureFormatCount; ++i)
    {
        const uint32_t usage = caps.formatUsage[kRenderTextureFormatToGraphicsFormatGLES[i][0]];
        caps.supportsRenderTextureFormat[i] = (usage & 16) != 0;
        caps.supportsRandomWriteOnRenderTextureFormat[i] = (usage & 4) != 0;
        caps.supportsBlendingOnRenderTextureFormat[i] = (usage & 8) != 0;
    }
}

// Can be run again for another level. The level is stored first because ReadExtensions chooses its
// way of reading the names by it.
void GLWrapperGLES::LoadEntryPoints(int level)
{
    m_Level = level;
    // Forces the next extension query to read the names again, through the pointers loaded below.
    m_ExtensionsRead = false;
    // Empties every slot, so no pointer from an earlier load survives and the "if empty" rules of
    // the second pass see only this load's results.
    gl = GLEntryPointsGLES();
    // The program's exports hold the whole core of the library it links; the context's lookup
    // would answer a desktop-only name at an ES level with a stub, so it is not asked here.
#define ONDREL_GL_LOAD_SLOT(name, type) GLWrapperGLESLocal::LookupSlot(gl.name, #name, false);
    // Expands to one lookup per core slot. Names that are not found leave a null slot for the
    // fallbacks to fill.
    ONDREL_GL_CORE_ENTRY_POINTS(ONDREL_GL_LOAD_SLOT)
#undef ONDREL_GL_LOAD_SLOT
    LoadFallbackEntryPoints(level);
}

// Must follow the core pass: HasExtension needs glGetString, or glGetIntegerv and glGetStringi,
// and without them it finds no extension. Most rows fill only empty slots, so a core pointer
// normally takes precedence over a suffixed one.
void GLWrapperGLES::LoadFallbackEntryPoints(int level)
{
    using GLWrapperGLESLocal::LookupSlot;
    using GLWrapperGLESLocal::LookupSlotIfEmpty;
    const bool es = IsGLContextLevelES(level);
    const bool desktop = IsGLContextLevelDesktop(level);

    // The ARB functions take the same arguments as the core indexed blend calls, so they can share
    // the core slots.
    if (HasExtension("GL_ARB_draw_buffers_blend"))
    {
        LookupSlotIfEmpty(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB", true);
        LookupSlotIfEmpty(gl.glBlendEquationi, "glBlendEquationiARB", true);
        LookupSlotIfEmpty(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB", true);
    }

    // Rows without a condition of their own: always among the exports, from the context only
    // with the extension that defines the name.
    const bool extMSRTT = HasExtension("GL_EXT_multisampled_render_to_texture");
    // These flags do not skip a row; they only decide whether the context may be asked once the
    // exports have failed.
    const bool imgMSRTT = HasExtension("GL_IMG_multisampled_render_to_texture");
    const bool appleMS = HasExtension("GL_APPLE_framebuffer_multisample");
    // The EXT entry replaces even a core pointer: drivers that offer both render to it correctly.
    LookupSlot(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT", extMSRTT);
    LookupSlotIfEmpty(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT", extMSRTT);
    // The preference for multisampled renderbuffer storage is EXT, then the core pointer, then
    // IMG, APPLE and NV.
    LookupSlotIfEmpty(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG", imgMSRTT);
    LookupSlotIfEmpty(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG", imgMSRTT);
    LookupSlotIfEmpty(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE", appleMS);
    LookupSlotIfEmpty(gl.glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE", appleMS);
    LookupSlotIfEmpty(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", HasExtension("GL_NV_framebuffer_multisample"));

    if (es)
    {
        // On ES the extension's functions carry the KHR suffix, while on desktop the same
        // functions have plain names, hence the two branches filling the same slots.
        const bool khrDebug = HasExtension("GL_KHR_debug");
        LookupSlotIfEmpty(gl.glDebugMessageControl, "glDebugMessageControlKHR", khrDebug);
        LookupSlotIfEmpty(gl.glDebugMessageCallback, "glDebugMessageCallbackKHR", khrDebug);
        LookupSlotIfEmpty(gl.glDebugMessageInsert, "glDebugMessageInsertKHR", khrDebug);
        LookupSlotIfEmpty(gl.glObjectLabel, "glObjectLabelKHR", khrDebug);
        LookupSlotIfEmpty(gl.glGetObjectLabel, "glGetObjectLabelKHR", khrDebug);
        LookupSlotIfEmpty(gl.glPushDebugGroup, "glPushDebugGroupKHR", khrDebug);
        LookupSlotIfEmpty(gl.glPopDebugGroup, "glPopDebugGroupKHR", khrDebug);
    }
    else if (desktop)
    {
        // Debug output is core from desktop 4.3. Below that, for example at level 9 (4.2), the
        // context is asked only if GL_KHR_debug is advertised.
        const bool coreDebug = level >= kGLContextLevelGL43 || HasExtension("GL_KHR_debug");
        LookupSlotIfEmpty(gl.glDebugMessageControl, "glDebugMessageControl", coreDebug);
        LookupSlotIfEmpty(gl.glDebugMessageCallback, "glDebugMessageCallback", coreDebug);
        LookupSlotIfEmpty(gl.glDebugMessageInsert, "glDebugMessageInsert", coreDebug);
        LookupSlotIfEmpty(gl.glObjectLabel, "glObjectLabel", coreDebug);
        LookupSlotIfEmpty(gl.glGetObjectLabel, "glGetObjectLabel", coreDebug);
        LookupSlotIfEmpty(gl.glPushDebugGroup, "glPushDebugGroup", coreDebug);
        LookupSlotIfEmpty(gl.glPopDebugGroup, "glPopDebugGroup", coreDebug);
    }

    // Markers and labels are separate extensions, so one pair of slots can be filled while the
    // other stays null.
    const bool debugMarker = HasExtension("GL_EXT_debug_marker");
    const bool debugLabel = HasExtension("GL_EXT_debug_label");
    LookupSlotIfEmpty(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT", debugMarker);
    LookupSlotIfEmpty(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT", debugMarker);
    LookupSlotIfEmpty(gl.glLabelObjectEXT, "glLabelObjectEXT", debugLabel);
    LookupSlotIfEmpty(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT", debugLabel);

    const bool timerQuery = HasExtension("GL_EXT_disjoint_timer_query");
    // The timer extension also defines the basic query functions, so either extension is enough
    // for the four calls below. The 64-bit result belongs to the timer extension alone and is tied
    // to timerQuery.
    const bool extQuery = timerQuery || HasExtension("GL_EXT_occlusion_query_boolean");
    // These rows use LookupSlot, so an EXT function that is found replaces a core pointer already
    // in the slot.
    LookupSlot(gl.glGenQueries, "glGenQueriesEXT", extQuery);
    LookupSlot(gl.glDeleteQueries, "glDeleteQueriesEXT", extQuery);
    LookupSlot(gl.glBeginQuery, "glBeginQueryEXT", extQuery);
    LookupSlot(gl.glEndQuery, "glEndQueryEXT", extQuery);
    LookupSlot(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", timerQuery);
    LookupSlotIfEmpty(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV", HasExtension("GL_NV_timer_query"));

    if (level == kGLContextLevelES31 || level == kGLContextLevelES31AEP)
        LookupSlotIfEmpty(gl.glTexBuffer, "glTexBufferEXT", HasExtension("GL_EXT_texture_buffer"));
    else if (level >= kGLContextLevelGL43 && level <= kGLContextLevelGL45)
        LookupSlotIfEmpty(gl.glTexBuffer, "glTexBuffer", true);

    // The chain picks a single source: the plain name for desktop 4.3 to 4.5 or the ARB extension,
    // then OES, then EXT. A later branch is not tried when an earlier condition holds but its
    // lookup fails.
    if ((level >= kGLContextLevelGL43 && level <= kGLContextLevelGL45) || HasExtension("GL_ARB_texture_view"))
        LookupSlotIfEmpty(gl.glTextureView, "glTextureView", true);
    else if (HasExtension("GL_OES_texture_view"))
        LookupSlotIfEmpty(gl.glTextureView, "glTextureViewOES", true);
    else if (HasExtension("GL_EXT_texture_view"))
        LookupSlotIfEmpty(gl.glTextureView, "glTextureViewEXT", true);

    if (HasExtension("GL_OES_texture_3D"))
    {
        LookupSlotIfEmpty(gl.glTexImage3D, "glTexImage3DOES", true);
        LookupSlotIfEmpty(gl.glTexSubImage3D, "glTexSubImage3DOES", true);
    }
    if (HasExtension("GL_OES_vertex_array_object"))
    {
        LookupSlotIfEmpty(gl.glBindVertexArray, "glBindVertexArrayOES", true);
        LookupSlotIfEmpty(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES", true);
        LookupSlotIfEmpty(gl.glGenVertexArrays, "glGenVertexArraysOES", true);
    }
    // From here on the extension test guards the whole lookup, so without the extension not even
    // the exports are searched for the suffixed name.
    if (HasExtension("GL_EXT_draw_buffers"))
        LookupSlotIfEmpty(gl.glDrawBuffers, "glDrawBuffersEXT", true);
    else if (HasExtension("GL_NV_draw_buffers"))
        LookupSlotIfEmpty(gl.glDrawBuffers, "glDrawBuffersNV", true);
    if (HasExtension("GL_NV_read_buffer"))
        LookupSlotIfEmpty(gl.glReadBuffer, "glReadBufferNV", true);
    if (HasExtension("GL_NV_framebuffer_blit"))
        LookupSlotIfEmpty(gl.glBlitFramebuffer, "glBlitFramebufferNV", true);
    // The EXT discard call has the same parameters as glInvalidateFramebuffer (target, count,
    // attachment list), so callers can use the slot without knowing which function is behind it.
    if (HasExtension("GL_EXT_discard_framebuffer"))
        LookupSlotIfEmpty(gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT", true);
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        LookupSlotIfEmpty(gl.glMapBufferRange, "glMapBufferRangeEXT", true);
        LookupSlotIfEmpty(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", true);
        // Two names are tried for the unmap call, and the EXT one is looked up only if the OES one
        // gave nothing.
        LookupSlotIfEmpty(gl.glUnmapBuffer, "glUnmapBufferOES", true);
        LookupSlotIfEmpty(gl.glUnmapBuffer, "glUnmapBufferEXT", true);
    }
    // The extension's real name has no underscore between "map" and "buffer".
    if (HasExtension("GL_OES_mapbuffer"))
    {
        // The whole-buffer map has a slot of its own because its parameters differ from those of
        // glMapBufferRange.
        LookupSlotIfEmpty(gl.glMapBufferOES, "glMapBufferOES", true);
        LookupSlotIfEmpty(gl.glUnmapBuffer, "glUnmapBufferOES", true);
    }
    if (HasExtension("GL_OES_get_program_binary"))
    {
        LookupSlotIfEmpty(gl.glGetProgramBinary, "glGetProgramBinaryOES", true);
        LookupSlotIfEmpty(gl.glProgramBinary, "glProgramBinaryOES", true);
    }
    if (HasExtension("GL_OES_copy_image"))
        LookupSlotIfEmpty(gl.glCopyImageSubData, "glCopyImageSubDataOES", true);
    else if (HasExtension("GL_EXT_copy_image"))
        LookupSlotIfEmpty(gl.glCopyImageSubData, "glCopyImageSubDataEXT", true);
    if (HasExtension("GL_OES_tessellation_shader"))
        LookupSlotIfEmpty(gl.glPatchParameteri, "glPatchParameteriOES", true);
    else if (HasExtension("GL_EXT_tessellation_shader"))
        LookupSlotIfEmpty(gl.glPatchParameteri, "glPatchParameteriEXT", true);
    if (HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        LookupSlotIfEmpty(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", true);
        LookupSlotIfEmpty(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", true);
    }
    else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
    {
        LookupSlotIfEmpty(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", true);
        LookupSlotIfEmpty(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", true);
    }
    if (HasExtension("GL_ARB_sparse_texture"))
        LookupSlotIfEmpty(gl.glTexPageCommitment, "glTexPageCommitmentARB", true);
    else if (HasExtension("GL_EXT_sparse_texture"))
        LookupSlotIfEmpty(gl.glTexPageCommitment, "glTexPageCommitmentEXT", true);
    if (HasExtension("GL_EXT_texture_storage"))
    {
        LookupSlotIfEmpty(gl.glTexStorage2D, "glTexStorage2DEXT", true);
        LookupSlotIfEmpty(gl.glTexStorage3D, "glTexStorage3DEXT", true);
    }
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        LookupSlotIfEmpty(gl.glBlendBarrier, "glBlendBarrierKHR", true);
    else if (HasExtension("GL_NV_blend_equation_advanced"))
        LookupSlotIfEmpty(gl.glBlendBarrier, "glBlendBarrierNV", true);
    // The level range limits multiview to ES 3.0 up to ES 3.1 with the extension pack, even if a
    // desktop context advertises the name. The multisampled variant needs both extensions.
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP && HasExtension("GL_OVR_multiview"))
    {
        LookupSlotIfEmpty(gl.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR", true);
        if (HasExtension("GL_OVR_multiview_multisampled_render_to_texture"))
            LookupSlotIfEmpty(gl.glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR", true);
    }
    // Core from desktop 3.2 (image) and ES 3.1 or desktop 4.3 (storage).
    LookupSlotIfEmpty(gl.glTexImage2DMultisample, "glTexImage2DMultisample", desktop);
    // The last argument is the version test: the context is asked at ES 3.1 with or without the
    // extension pack and from desktop 4.3. At other levels only an exported function can fill the
    // slot.
    LookupSlotIfEmpty(gl.glTexStorage2DMultisample, "glTexStorage2DMultisample",
        level == kGLContextLevelES31 || level == kGLContextLevelES31AEP || level >= kGLContextLevelGL43);
    if (HasExtension("GL_ARB_direct_state_access"))
        LookupSlotIfEmpty(gl.glGetTextureParameteriv, "glGetTextureParameteriv", true);
}

// Const because HasExtension calls it on demand; the list and its flags are mutable members. If
// the needed entry points are null the list stays empty, and it is not read again until the flag
// is reset.
void GLWrapperGLES::ReadExtensions() const
{
    m_ExtensionsRead = true;
    m_Extensions.clear();
    // The switch is stored beside the list rather than emptying it, and HasExtension applies it to
    // every answer.
    m_NoExtensions = HasCommandLineArgument("no-extensions");
    if (m_Level == kGLContextLevelES20)
    {
        // One text of names separated by spaces: only whole names count, never the start or the
        // end of a longer one.
        const char* text = gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        // For "GL_A  GL_B" with two spaces the steps are a name of length 4, an empty piece that
        // is skipped, and a last name measured with strlen because no space follows it.
        for (const char* at = text; at != nullptr && *at != '\0';)
        {
            const char* end = std::strchr(at, ' ');
            const size_t length = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
            if (length > 0)
                m_Extensions.emplace_back(at, length);
            at = end != nullptr ? end + 1 : nullptr;
        }
    }
    else if (gl.glGetIntegerv != nullptr && gl.glGetStringi != nullptr)
    {
        // Other levels list the names by index, since core desktop profiles no longer accept
        // GL_EXTENSIONS in glGetString. The count stays 0 if the query fails, and the loop then
        // does nothing.
        GLint count = 0;
        gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
            if (const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
                m_Extensions.emplace_back(extension);
    }
    // HasExtension uses a binary search, so the list has to be sorted before the first lookup.
    std::sort(m_Extensions.begin(), m_Extensions.end());
}

// A null or empty name is answered with false before anything is read. Matching is exact and
// case-sensitive.
bool GLWrapperGLES::HasExtension(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
        return false;
    if (!m_ExtensionsRead)
        ReadExtensions();
    // The string views avoid building a std::string for each query. They compare in the same order
    // as the sort, which the binary search depends on.
    return !m_NoExtensions && std::binary_search(m_Extensions.begin(), m_Extensions.end(), std::string_view(name),
        [](std::string_view a, std::string_view b) { return a < b; });
}

// Asks the driver afresh instead of using the sorted list, so driver order is kept and
// "no-extensions" does not empty the text.
core::string GLWrapperGLES::GetExtensionsString() const
{
    core::string result;
    if (m_Level == kGLContextLevelES20)
    {
        // Index 3 is GL_EXTENSIONS, and a null answer leaves the result empty.
        if (const char* text = GetDriverString(3))
            result = text;
        return result;
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return result;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        if (const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
        {
            // The space goes before each name, so a non-empty result at these levels starts with a
            // space.
            result += ' ';
            result += extension;
        }
    }
    return result;
}

const char* GLWrapperGLES::GetDriverString(int index) const
{
    if (index < 0 || index > 3 || gl.glGetString == nullptr)
        return nullptr;
    // The four enums are consecutive, from GL_VENDOR at 0x1F00 to GL_EXTENSIONS at 0x1F03, so the
    // index can simply be added. The text belongs to the driver and must not be freed.
    return reinterpret_cast<const char*>(gl.glGetString(static_cast<GLenum>(GL_VENDOR + index)));
}

// Flushing hands queued commands to the driver without waiting, while finishing blocks until they
// are complete. A missing entry point makes the call do nothing.
void GLWrapperGLES::Submit(int mode) const
{
    if (mode == 0 && gl.glFlush != nullptr)
        gl.glFlush();
    else if (mode == 1 && gl.glFinish != nullptr)
        gl.glFinish();
}

// Only records the handle and makes no EGL call, so the caller has to make the context current
// itself.
bool GLWrapperGLES::SetCurrentContext(GLContextHandle context)
{
    if (context == kGLContextNone)
        return false;
    m_Context = context;
    return true;
}
