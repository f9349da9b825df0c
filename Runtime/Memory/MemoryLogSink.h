// The one function every message of the memory manager, the allocators and the thread layer goes
// through, into the engine log. Any thread may call it; messages below 2,000 bytes need no heap.
#pragma once

// Log modes used by these messages.
enum MemoryLogMode : int
{
    kMemoryLogError = 0x1,
    kMemoryLogWarning = 0x200,
    kMemoryLogOutOfMemory = 0x8011, // error with 0x10 and 0x8000: the out-of-memory report
};

// Reports one message with its source position and log mode.
void MemoryLogSink(const char* message, const char* file, int line, int mode);

// printf-style front of MemoryLogSink; the text is formatted on the stack (at most 1 KiB).
void MemoryLogSinkFormat(const char* file, int line, int mode, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Tests observe the messages through this hook (called before the message is reported);
// null removes it. The hook must not allocate through the memory manager.
using MemoryLogCaptureHook = void (*)(const char* message, int mode, void* userData);
void SetMemoryLogCaptureHook(MemoryLogCaptureHook hook, void* userData);

#define ONDREL_MEMORY_ERROR(...) MemoryLogSinkFormat(__FILE__, __LINE__, kMemoryLogError, __VA_ARGS__)
#define ONDREL_MEMORY_WARNING(...) MemoryLogSinkFormat(__FILE__, __LINE__, kMemoryLogWarning, __VA_ARGS__)
