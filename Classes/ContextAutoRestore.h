// Makes an OpenGL ES context current for a scope and restores the one that was current before
// on every way out of it. A null context changes nothing (Metal frames). Main thread.
#pragma once

#include "Platform/EGL/EAGLContext.h"

class ContextAutoRestore
{
public:
    explicit ContextAutoRestore(EAGLContext* context) : m_Previous(EAGLContext::CurrentContext())
    {
        if (context != nullptr)
            EAGLContext::SetCurrentContext(context);
    }
    ~ContextAutoRestore() { EAGLContext::SetCurrentContext(m_Previous.Get()); }
    ContextAutoRestore(const ContextAutoRestore&) = delete;
    ContextAutoRestore& operator=(const ContextAutoRestore&) = delete;

private:
    NSRef<EAGLContext> m_Previous;
};
