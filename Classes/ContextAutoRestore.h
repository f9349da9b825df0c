// Makes an OpenGL ES context current for a scope and restores the one that was current before
// on every way out of it, telling the engine's GL layer of each switch. A null context (a Metal
// record's) changes nothing. Main thread.
#pragma once

#include "Platform/EGL/EAGLContext.h"

struct OndrelDisplaySurfaceBase;

class ContextAutoRestore
{
public:
    explicit ContextAutoRestore(EAGLContext* context);
    /// The record's context; nothing for a Metal record.
    explicit ContextAutoRestore(const OndrelDisplaySurfaceBase* surface);
    ~ContextAutoRestore();
    ContextAutoRestore(const ContextAutoRestore&) = delete;
    ContextAutoRestore& operator=(const ContextAutoRestore&) = delete;

private:
    NSRef<EAGLContext> m_Previous; // current on entry (kept only when it was left)
    NSRef<EAGLContext> m_Made;     // made current here (null when nothing was switched)
};
