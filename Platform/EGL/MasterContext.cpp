/*
 * Holds one strong reference to the context used for rendering and makes it current on the thread
 * that asks. CreateMasterGraphicsContext and MakeMasterContextCurrent both get it from
 * MasterContextForAPILocked, under a mutex that also guards the provider and the remembered API.
 * The lost-context queries are separate and read an atomic test flag.
 */
#include "Platform/EGL/MasterContext.h"

#include <atomic>

#include <cstdio>
#include <mutex>

#include "Platform/EGL/EAGLContext.h"

namespace
{
std::mutex g_MasterContextMutex;
NSRef<EAGLContext> g_MasterContext;
int g_MasterContextAPI = kEAGLRenderingAPIOpenGLES3;
MasterContextProvider g_MasterContextProvider = nullptr;

// With the mutex held.
EAGLContext* MasterContextForAPILocked(int api)
{
    // A held context of the other API doesn't count: asking for 2 while holding a 3 replaces it.
    if (!g_MasterContext || g_MasterContext->API() != api)
    {
        // The provider runs with the mutex held, and std::mutex isn't recursive, so it must not
        // call back into the functions here that lock it.
        EAGLContext* offered = g_MasterContextProvider != nullptr ? g_MasterContextProvider(api) : nullptr;
        // An offer of the wrong API is passed over and a context is created instead.
        NSRef<EAGLContext> created =
            offered != nullptr && offered->API() == api ? NSRef<EAGLContext>(offered) : EAGLContext::InitWithAPI(api);
        // Failure returns before either global changes, so the earlier context and API stay in
        // place.
        if (!created)
        {
            std::fprintf(stderr, "Could not create an OpenGL ES %d context.\n", api);
            return nullptr;
        }
        g_MasterContext = std::move(created);
    }
    g_MasterContextAPI = api;
    return g_MasterContext.Get();
}
} // namespace

void SetMasterContextProvider(MasterContextProvider provider)
{
    std::lock_guard<std::mutex> lock(g_MasterContextMutex);
    g_MasterContextProvider = provider;
}

bool CreateMasterGraphicsContext(int api)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
    {
        std::fprintf(stderr, "CreateMasterGraphicsContext: API %d is not OpenGL ES 2 or 3.\n", api);
        return false;
    }
    std::lock_guard<std::mutex> lock(g_MasterContextMutex);
    EAGLContext* context = MasterContextForAPILocked(api);
    return context != nullptr && EAGLContext::SetCurrentContext(context);
}

bool MakeMasterContextCurrent()
{
    std::lock_guard<std::mutex> lock(g_MasterContextMutex);
    EAGLContext* context = MasterContextForAPILocked(g_MasterContextAPI);
    return context != nullptr && EAGLContext::SetCurrentContext(context);
}

void ClearCurrentContext()
{
    EAGLContext::SetCurrentContext(nullptr);
}

GLContextHandle GetCurrentGLContext()
{
    EAGLContext* context = EAGLContext::CurrentContext();
    // The handle is the bare address and holds no reference, so it doesn't keep the context alive.
    return context != nullptr ? static_cast<GLContextHandle>(reinterpret_cast<uintptr_t>(context)) : kGLContextNone;
}

namespace MasterContextLostSwitch
{
std::atomic<bool> g_ReportLost{false};
}

void SetGLContextLostForTesting(bool lost)
{
    MasterContextLostSwitch::g_ReportLost.store(lost);
}

bool IsGLContextValid()
{
    return !MasterContextLostSwitch::g_ReportLost.load();
}

bool QueryGLContextLost(bool& lost)
{
    lost = MasterContextLostSwitch::g_ReportLost.load();
    return true;
}

void ReleaseGLDisplayState()
{
    std::lock_guard<std::mutex> lock(g_MasterContextMutex);
    // g_MasterContextAPI is kept, so the next MakeMasterContextCurrent asks for the same API
    // again.
    g_MasterContext.Reset();
}
