// Counting forwarders for the entries of a GL ES entry-point table, for tests and benchmarks: an
// installed forwarder logs the entry's name, then calls the entry it replaced. Installed on the
// thread that drives the table; the log is process-wide (clear it before counting).
#pragma once

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

namespace GLCallCounter
{
inline std::vector<const char*>& Calls()
{
    static std::vector<const char*> calls;
    return calls;
}

template <int Id, typename R, typename... A>
struct Forwarder
{
    static inline R (*real)(A...) = nullptr;
    static inline const char* name = nullptr;
    static R Call(A... arguments)
    {
        Calls().push_back(name);
        return real(arguments...);
    }
};

/// Replaces the slot by its forwarder (once; a null slot stays null).
template <int Id, typename R, typename... A>
void Install(R (*&slot)(A...), const char* name)
{
    using F = Forwarder<Id, R, A...>;
    if (slot == nullptr || slot == &F::Call)
        return;
    F::real = slot;
    F::name = name;
    slot = &F::Call;
}

#define ONDREL_COUNT_GL(gl, slot) ::GLCallCounter::Install<__COUNTER__>((gl).slot, #slot)

/// The render-state entries (enables, blend, depth, stencil, cull, bias, samplers).
inline void InstallStateCounters(GLEntryPointsGLES& gl)
{
    ONDREL_COUNT_GL(gl, glEnable);
    ONDREL_COUNT_GL(gl, glDisable);
    ONDREL_COUNT_GL(gl, glColorMask);
    ONDREL_COUNT_GL(gl, glBlendFuncSeparate);
    ONDREL_COUNT_GL(gl, glBlendEquationSeparate);
    ONDREL_COUNT_GL(gl, glDepthFunc);
    ONDREL_COUNT_GL(gl, glDepthMask);
    ONDREL_COUNT_GL(gl, glStencilFuncSeparate);
    ONDREL_COUNT_GL(gl, glStencilOpSeparate);
    ONDREL_COUNT_GL(gl, glStencilMask);
    ONDREL_COUNT_GL(gl, glCullFace);
    ONDREL_COUNT_GL(gl, glFrontFace);
    ONDREL_COUNT_GL(gl, glPolygonOffset);
    ONDREL_COUNT_GL(gl, glBindSampler);
}

/// The state entries and the framebuffer, viewport, scissor and clear entries.
inline void InstallAllCounters(GLEntryPointsGLES& gl)
{
    InstallStateCounters(gl);
    ONDREL_COUNT_GL(gl, glBindFramebuffer);
    ONDREL_COUNT_GL(gl, glViewport);
    ONDREL_COUNT_GL(gl, glScissor);
    ONDREL_COUNT_GL(gl, glClear);
    ONDREL_COUNT_GL(gl, glGenFramebuffers);
    ONDREL_COUNT_GL(gl, glDeleteFramebuffers);
    ONDREL_COUNT_GL(gl, glDrawBuffers);
    ONDREL_COUNT_GL(gl, glInvalidateFramebuffer);
}

inline size_t CountOf(const char* name)
{
    size_t count = 0;
    for (const char* call : Calls())
        count += std::string(call) == name ? 1 : 0;
    return count;
}
} // namespace GLCallCounter
