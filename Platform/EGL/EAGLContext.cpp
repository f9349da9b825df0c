#include "Platform/EGL/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Platform/EGL/EGLDisplayConnection.h"

namespace
{
// GL ES contexts on the process's EGL display (surfaceless unless a window display was set up).
class EGLBackend : public EAGLBackend
{
public:
    void* CreateContext(int api, void* share) override
    {
        std::string error;
        if (!InitializeEGLDisplay(nullptr, error))
            return nullptr;
        EGLDisplay display = GetEGLDisplay();
        if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
            return nullptr;
        // Mesa's surfaceless display offers its contexts without configs; other displays need one.
        EGLConfig config = EGL_NO_CONFIG_KHR;
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_no_config_context") == nullptr)
        {
            const EGLint renderable = api >= 3 ? EGL_OPENGL_ES3_BIT_KHR : EGL_OPENGL_ES2_BIT;
            const EGLint withDepth[] = {EGL_RENDERABLE_TYPE, renderable, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE,
                8, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
            const EGLint plain[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
            EGLint count = 0;
            if (eglChooseConfig(display, withDepth, &config, 1, &count) != EGL_TRUE || count == 0)
                if (eglChooseConfig(display, plain, &config, 1, &count) != EGL_TRUE || count == 0)
                    return nullptr;
        }
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, share != nullptr ? static_cast<EGLContext>(share) : EGL_NO_CONTEXT, attributes);
        return context == EGL_NO_CONTEXT ? nullptr : context;
    }

    void DestroyContext(void* context) override
    {
        if (EGLDisplay display = GetEGLDisplay())
            eglDestroyContext(display, static_cast<EGLContext>(context));
    }

    bool MakeCurrent(void* context) override
    {
        EGLDisplay display = GetEGLDisplay();
        if (display == nullptr)
            return context == nullptr;
        const bool made =
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context != nullptr ? static_cast<EGLContext>(context) : EGL_NO_CONTEXT) == EGL_TRUE;
        if (made && context != nullptr)
            m_Activations.fetch_add(1, std::memory_order_relaxed);
        return made;
    }

    std::atomic<uint64_t> m_Activations{0};
};

// Never destroyed: contexts released at exit still reach it, whatever the order of exit.
EGLBackend* const g_EGLBackend = new EGLBackend();
std::atomic<EAGLBackend*> g_EAGLBackend{g_EGLBackend};

// Read twice a frame: the initial-exec model keeps the access a plain load.
thread_local NSRef<EAGLContext> t_CurrentEAGLContext __attribute__((tls_model("initial-exec")));
} // namespace

uint64_t EGLContextActivationCount()
{
    return g_EGLBackend->m_Activations.load(std::memory_order_relaxed);
}

void SetEAGLBackend(EAGLBackend* backend)
{
    g_EAGLBackend.store(backend != nullptr ? backend : g_EGLBackend, std::memory_order_release);
}

NSRef<EAGLContext> EAGLContext::InitWithAPI(int api, EAGLSharegroup* sharegroup)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    NSRef<EAGLSharegroup> group = sharegroup != nullptr ? NSRef<EAGLSharegroup>(sharegroup) : MakeNSRef<EAGLSharegroup>();
    EAGLBackend* backend = g_EAGLBackend.load(std::memory_order_acquire);
    void* share = group->m_Contexts.empty() ? nullptr : group->m_Contexts.front();
    void* native = backend->CreateContext(api, share);
    if (native == nullptr)
        return nullptr;
    group->m_Contexts.push_back(native);
    return NSRef<EAGLContext>::Adopt(new EAGLContext(api, std::move(group), native, backend));
}

EAGLContext::~EAGLContext()
{
    auto& contexts = m_Sharegroup->m_Contexts;
    contexts.erase(std::remove(contexts.begin(), contexts.end(), m_Native), contexts.end());
    m_Backend->DestroyContext(m_Native);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    if (context == t_CurrentEAGLContext.Get())
        return true;
    EAGLBackend* backend = context != nullptr ? context->m_Backend : g_EAGLBackend.load(std::memory_order_acquire);
    if (!backend->MakeCurrent(context != nullptr ? context->m_Native : nullptr))
        return false;
    t_CurrentEAGLContext = NSRef<EAGLContext>(context);
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return t_CurrentEAGLContext.Get();
}
