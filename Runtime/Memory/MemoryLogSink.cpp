/*
 * Passes memory messages to the engine log, showing each one first to an optional capture hook
 * held in two atomics.
 */
#include "Runtime/Memory/MemoryLogSink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"

namespace
{
    std::atomic<MemoryLogCaptureHook> g_CaptureHook{nullptr};
    std::atomic<void*> g_CaptureUserData{nullptr};
}

void SetMemoryLogCaptureHook(MemoryLogCaptureHook hook, void* userData)
{
    g_CaptureUserData.store(userData, std::memory_order_relaxed);
    // Stored last with release order: a thread that loads this hook with acquire also sees the
    // user data written before it.
    g_CaptureHook.store(hook, std::memory_order_release);
}

void MemoryLogSink(const char* message, const char* file, int line, int mode)
{
    if (MemoryLogCaptureHook hook = g_CaptureHook.load(std::memory_order_acquire))
        hook(message, mode, g_CaptureUserData.load(std::memory_order_relaxed));
    ReportLogMessage(message, 0, file != nullptr ? file : "", line, mode);
}

void MemoryLogSinkFormat(const char* file, int line, int mode, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1,023 characters plus the terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    MemoryLogSink(buffer, file, line, mode);
}
