// EAGL contexts over EGL: an OpenGL ES 2 or 3 context on the process's one EGL display, sharing
// objects with the other contexts of its share group, current per thread. The work is done by a
// backend (EGL on Mesa by default) that tests may replace. Creation: main thread; a context is
// current on one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Foundation/NSObject.h"

enum EAGLRenderingAPI : int
{
    kEAGLRenderingAPIOpenGLES1 = 1,
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

/// What a context stands on; native handles are opaque here.
class EAGLBackend
{
public:
    virtual ~EAGLBackend() = default;
    /// A context of the API (2 or 3) sharing with `share` (may be null); null when unavailable.
    virtual void* CreateContext(int api, void* share) = 0;
    virtual void DestroyContext(void* context) = 0;
    /// Makes the context (null: none) current on the calling thread.
    virtual bool MakeCurrent(void* context) = 0;
};

/// The backend in use; null restores EGL.
void SetEAGLBackend(EAGLBackend* backend);
/// How often a context of the EGL backend has been made current in this process (the test
/// programs count the cases that ran on a real context with it).
uint64_t EGLContextActivationCount();

class EAGLSharegroup : public NSObject
{
public:
    const char* ClassName() const override { return "EAGLSharegroup"; }

private:
    friend class EAGLContext;
    std::vector<void*> m_Contexts; // live native contexts, any of which shares the group's objects
};

class CAEAGLLayer;

class EAGLContext : public NSObject
{
public:
    const char* ClassName() const override { return "EAGLContext"; }

    /// A new context in `sharegroup` (a new group when null); nil when the API is not available.
    static NSRef<EAGLContext> InitWithAPI(int api, EAGLSharegroup* sharegroup = nullptr);

    /// Makes the context current on the calling thread (null: none) and keeps it alive while it
    /// is; false when the backend refused (the previous one stays current).
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    /// With this context current: gives the bound renderbuffer (target GL_RENDERBUFFER) the
    /// layer's storage, RGBA8 of its pixel size; a null layer detaches it. False (and no storage)
    /// for a layer without pixels, reported once per layer.
    bool RenderbufferStorageFromDrawable(unsigned target, CAEAGLLayer* layer);
    /// With this context current: presents the bound renderbuffer's layer; false when the bound
    /// renderbuffer has no layer storage.
    bool PresentRenderbuffer(unsigned target);

    int API() const { return m_API; }
    EAGLSharegroup* Sharegroup() const { return m_Sharegroup.Get(); }
    void* NativeContext() const { return m_Native; }

protected:
    ~EAGLContext() override;

private:
    EAGLContext(int api, NSRef<EAGLSharegroup> sharegroup, void* native, EAGLBackend* backend)
        : m_API(api), m_Sharegroup(std::move(sharegroup)), m_Native(native), m_Backend(backend)
    {
    }

    int m_API;
    NSRef<EAGLSharegroup> m_Sharegroup;
    void* m_Native;
    EAGLBackend* m_Backend;
};
