// The layer's process-wide services: memory through the installed callbacks (each block carries a
// small header with its size and type, so frees reach the right callback), the log, the thread
// hooks and the recorded debug level.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace
{
// Plain fields, not atomics: AudioKitMemoryInitialize changes them only while no system and no
// block exists, so a block is freed through the same set of callbacks that allocated it.
struct AudioKitMemoryHooks
{
    AudioKitMemoryAllocCallback alloc = nullptr;
    AudioKitMemoryReallocCallback realloc = nullptr;
    AudioKitMemoryFreeCallback free = nullptr;
    uint32_t typeFlags = 0;
};
AudioKitMemoryHooks g_AudioKitMemory;
// Sums the sizes callers asked for, without header or rounding: Allocate(100) adds 100.
std::atomic<unsigned long long> g_AudioKitBytes{0};
std::atomic<unsigned long long> g_AudioKitBlocks{0};
std::atomic<int> g_AudioKitSystems{0};
std::atomic<AudioKitLogFunction> g_AudioKitLog{nullptr};
std::atomic<AudioKitThreadHook> g_AudioKitThreadStart{nullptr};
std::atomic<AudioKitThreadHook> g_AudioKitThreadExit{nullptr};
std::atomic<unsigned int> g_AudioKitDebugLevel{0};

// 16 bytes keep the caller's block 16-byte aligned.
struct alignas(16) AudioKitBlockHeader
{
    // The caller's size, not the total, so that Free subtracts exactly what Allocate added to
    // g_AudioKitBytes.
    uint64_t size;
    uint32_t type;
    // Recorded per block because the route depends on the type: with callbacks installed, blocks
    // from both sources can be alive together.
    uint32_t viaCallback;
};
static_assert(sizeof(AudioKitBlockHeader) == 16, "header keeps alignment");

bool AudioKitTypeUsesCallbacks(AudioKitMemoryType type)
{
    if (!g_AudioKitMemory.alloc)
        return false;
    // The normal type (0) goes to the callbacks whenever any are installed: the flags select
    // among the tagged types.
    return type == AUDIOKIT_MEMORY_NORMAL || (g_AudioKitMemory.typeFlags & type) != 0;
}
} // namespace

AudioKitResult AudioKitMemoryInitialize(void* poolmem, int poollen, AudioKitMemoryAllocCallback useralloc,
                                        AudioKitMemoryReallocCallback userrealloc, AudioKitMemoryFreeCallback userfree,
                                        AudioKitMemoryType memtypeflags)
{
    // A fixed pool is refused before anything is stored.
    if (poolmem || poollen != 0)
        return AUDIOKIT_ERR_UNSUPPORTED;
    // The allocation and free callbacks come as a pair, or both null to go back to the built-in
    // allocator. The realloc callback may be missing.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return AUDIOKIT_ERR_INVALID_PARAM;
    // Free uses the callback installed at that moment, so a swap while blocks are alive would hand
    // them to an allocator that never made them.
    if (g_AudioKitSystems.load() != 0 || g_AudioKitBlocks.load() != 0)
        return AUDIOKIT_ERR_BAD_STATE;
    g_AudioKitMemory.alloc = useralloc;
    g_AudioKitMemory.realloc = userrealloc;
    g_AudioKitMemory.free = userfree;
    g_AudioKitMemory.typeFlags = memtypeflags;
    return AUDIOKIT_OK;
}

void AudioKitMemoryGetStats(unsigned long long* currentbytes, unsigned long long* currentblocks)
{
    if (currentbytes)
        *currentbytes = g_AudioKitBytes.load();
    if (currentblocks)
        *currentblocks = g_AudioKitBlocks.load();
}

void AudioKitSetLogFunction(AudioKitLogFunction function)
{
    g_AudioKitLog.store(function);
}

void AudioKitSetThreadHooks(AudioKitThreadHook onThreadStart, AudioKitThreadHook onThreadExit)
{
    g_AudioKitThreadStart.store(onThreadStart);
    g_AudioKitThreadExit.store(onThreadExit);
}

AudioKitResult AudioKitDebugGetLevel(unsigned int* level)
{
    if (!level)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *level = g_AudioKitDebugLevel.load();
    return AUDIOKIT_OK;
}

AudioKitResult AudioKitDebugSetLevel(unsigned int level)
{
    g_AudioKitDebugLevel.store(level);
    return AUDIOKIT_OK;
}

namespace audiokit
{
void* Allocate(size_t size, AudioKitMemoryType type)
{
    // The 32-bit limit applies to the size with its header: a request of 0xFFFFFFF0 bytes is
    // already refused.
    const uint64_t total = uint64_t(size) + sizeof(AudioKitBlockHeader);
    if (total > 0xFFFFFFFFull)
        return nullptr; // the callbacks take 32-bit sizes
    const bool viaCallback = AudioKitTypeUsesCallbacks(type);
    // aligned_alloc gets a multiple of its alignment: 100 bytes make 116 with the header, then
    // 128. A callback is asked for the plain 116 and must return memory aligned to 16, since the
    // caller's pointer lies 16 bytes further on.
    void* raw = viaCallback ? g_AudioKitMemory.alloc(static_cast<unsigned int>(total), type) : std::aligned_alloc(16, (total + 15) & ~uint64_t(15));
    if (!raw)
        return nullptr;
    auto* header = static_cast<AudioKitBlockHeader*>(raw);
    header->size = size;
    header->type = type;
    header->viaCallback = viaCallback ? 1 : 0;
    g_AudioKitBytes.fetch_add(size);
    g_AudioKitBlocks.fetch_add(1);
    // Free steps back by the same 16 bytes, so it takes only pointers returned from here, or null.
    return header + 1;
}

void Free(void* pointer)
{
    if (!pointer)
        return;
    auto* header = static_cast<AudioKitBlockHeader*>(pointer) - 1;
    // The header is part of the block being released, so the counters are updated from it first.
    g_AudioKitBytes.fetch_sub(header->size);
    g_AudioKitBlocks.fetch_sub(1);
    if (header->viaCallback)
        g_AudioKitMemory.free(header, static_cast<AudioKitMemoryType>(header->type));
    else
        std::free(header);
}

float* AllocateFloats(size_t count, AudioKitMemoryType type)
{
    auto* p = static_cast<float*>(Allocate(count * sizeof(float), type));
    if (p)
        std::memset(p, 0, count * sizeof(float));
    return p;
}

bool SystemExists()
{
    return g_AudioKitSystems.load() != 0;
}

void NoteSystemCreated()
{
    // While this count is above zero AudioKitMemoryInitialize refuses new callbacks, so each call
    // needs its NoteSystemReleased.
    g_AudioKitSystems.fetch_add(1);
}

void NoteSystemReleased()
{
    g_AudioKitSystems.fetch_sub(1);
}

void Log(AudioKitLogLevel level, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 1023 characters and the terminator.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // Loaded once, so that a concurrent AudioKitSetLogFunction(nullptr) cannot clear the pointer
    // between the test and the call.
    if (AudioKitLogFunction function = g_AudioKitLog.load())
        function(level, line);
    else
        std::fprintf(stderr, "audio kit: %s\n", line);
}

void ThreadStarted(const char* name)
{
    // The hook runs on the thread that calls this.
    if (AudioKitThreadHook hook = g_AudioKitThreadStart.load())
        hook(name);
}

void ThreadExiting(const char* name)
{
    if (AudioKitThreadHook hook = g_AudioKitThreadExit.load())
        hook(name);
}

void CopyName(char* destination, size_t capacity, const char* source)
{
    if (capacity == 0)
        return;
    if (!source)
        source = "";
    std::strncpy(destination, source, capacity - 1);
    // strncpy writes no terminator when the source fills the space; a capacity of 64 keeps at most
    // 63 characters.
    destination[capacity - 1] = '\0';
}
} // namespace audiokit
