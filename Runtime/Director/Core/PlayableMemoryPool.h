// Recycled memory of playable objects: blocks are kept per size class when a playable is freed
// and handed to the next playable of that class, so that making and destroying playables every
// frame stops reaching the memory manager once the classes have warmed up. Blocks come from and
// finally return to label "Director". Lock-free stacks: any thread may allocate and free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Director/Core/Playable.h"

// Playables larger than this are allocated and freed through the memory manager each time.
inline constexpr size_t kPlayableMemoryClassSize = 64;
inline constexpr int kPlayableMemoryClassCount = 16; // up to 1 KiB

// A block for an object of `size` bytes (16-byte aligned) and its size class, or kPlayableNotPooled
// with a block the caller frees through the memory manager.
void* AllocatePlayableMemory(size_t size, uint8_t& sizeClass);
// Destructs the playable and recycles its block (or frees it, for one not made from the pool).
void FreePlayableObject(Playable* playable);
// Frees every recycled block (at the director's cleanup, when no pooled playable is alive).
void ClearPlayableMemoryPool();
// Blocks obtained from the memory manager for the class and still owned by the pool or a playable.
uint32_t GetPlayableMemoryBlockCount(int sizeClass);

// Makes a playable of type T in pooled memory; add it to its graph with AddPlayable.
template <class T, class... Args>
T* NewPooledPlayable(Args&&... args)
{
    uint8_t sizeClass = kPlayableNotPooled;
    void* memory = AllocatePlayableMemory(sizeof(T), sizeClass);
    if (memory == nullptr)
        return nullptr;
    T* playable = new (memory) T(std::forward<Args>(args)...);
    playable->m_PoolSizeClass = sizeClass;
    return playable;
}
