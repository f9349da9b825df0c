// Makes an OpenGL ES context current for a scope and restores the one that was current before
// on every way out of it. A null context changes nothing (Metal frames). The caller keeps
// `context` alive for the scope. Main thread.
#pragma once

#include "Platform/EGL/EAGLContext.h"

class ContextAutoRestore
{
public:
    explicit ContextAutoRestore(EAGLContext* context) : m_Previous(EAGLContext::CurrentContext())
    {
        // The previous context is kept alive only when it is left (it is then no longer current);
        // when it is the one asked for, every frame keeps it and nothing changes hands.
        if (context != nullptr && context != m_Previous)
        {
            m_Kept = NSRef<EAGLContext>(m_Previous);
            EAGLContext::SetCurrentContext(context);
        }
    }
    ~ContextAutoRestore() { EAGLContext::SetCurrentContext(m_Previous); }
    ContextAutoRestore(const ContextAutoRestore&) = delete;
    ContextAutoRestore& operator=(const ContextAutoRestore&) = delete;

private:
    EAGLContext* m_Previous;
    NSRef<EAGLContext> m_Kept;
};
