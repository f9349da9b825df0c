// The display layer's master GL context: the one EAGL context the OpenGL ES device renders with,
// created for the API the device asks and made current on whichever thread drives the device.
// Any thread may call these; the master context is current on one thread at a time.
#pragma once

#include <cstdint>

class EAGLContext;

/// A GL context as the backend records it: the address of the EAGL context, or kGLContextNone.
using GLContextHandle = uint64_t;
constexpr GLContextHandle kGLContextNone = 0xDEADDEADDEADDEADull;

/// Creates (or takes, when one of that API exists or the provider offers one) the master context for
/// API 2 or 3 and makes it current on the calling thread. False, with an error printed, when no
/// such context can be made.
bool CreateMasterGraphicsContext(int api);
/// Where the display layer's context comes from: a display that draws with its own context (the
/// shell's main display) offers it here, so the engine renders where the display presents. The
/// provider answers null to let a context be created; null removes it.
using MasterContextProvider = EAGLContext* (*)(int api);
void SetMasterContextProvider(MasterContextProvider provider);
/// Makes the master context current on the calling thread, creating it (for the last API asked,
/// ES 3 at first) when missing. False when it cannot be made current.
bool MakeMasterContextCurrent();
/// Leaves no context current on the calling thread.
void ClearCurrentContext();
/// The context current on the calling thread, kGLContextNone when none.
GLContextHandle GetCurrentGLContext();
/// True here unless a test reports the context lost: a context is never lost on this platform.
bool IsGLContextValid();
/// Writes whether the context was lost (never, unless a test says so) and answers true.
bool QueryGLContextLost(bool& lost);
/// Tests only: makes the two queries above report a lost context.
void SetGLContextLostForTesting(bool lost);
/// Drops the master context (it lives on while still current on some thread).
void ReleaseGLDisplayState();
