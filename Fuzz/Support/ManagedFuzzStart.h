// Shared by the fuzz targets of the managed class library: the runtime started once on the
// fuzzing thread (heap, attached thread, class descriptions), and input bytes read as raw
// little-endian UTF-16 units (unpaired surrogates included).
#pragma once

#include "Platform/ManagedRuntime/GcHeapLeakCheck.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline void StartManagedRuntimeForFuzzing()
{
    static const bool started = [] {
        mr::GcHeap::Initialize();
        mr::AttachCurrentThread();
        mr::RunPendingDescriptions();
        return true;
    }();
    (void)started;
}

// Collects and runs the finalizers each collection makes ready, so that native memory a finalizer frees is
// freed before the leak check looks (it does not scan the collected heap). The stack below the
// caller is cleared first: a pointer a returned call left there would keep its object alive
// through the collector's scan of the frames that reuse it. Uninstrumented, so that no redzone of
// the buffer is left unwritten.
__attribute__((noinline, no_sanitize_address)) inline void CollectManagedGarbageForFuzzing()
{
    {
        volatile char buffer[16384];
        for (size_t i = 0; i < sizeof(buffer); ++i)
            buffer[i] = 0;
        asm volatile("" : : "r"(buffer) : "memory");
    }
    // A finalizer can drop the last reference to another finalizable object (a match to its
    // expression), which the next collection finds: collect until one finds nothing more.
    for (int round = 0; round < 8; ++round) {
        const uint64_t finalized = mr::GcHeap::FinalizersRun();
        mr::GcHeap::Collect();
        mr::GcHeap::WaitForPendingFinalizers();
        if (mr::GcHeap::FinalizersRun() == finalized)
            break;
    }
    // The collector is conservative: a stale word anywhere it scans can keep an object (and its
    // native memory) alive past any number of collections, so the leak check scans its heap too.
    mr::ShowCollectedHeapToLeakCheck();
}

inline mr::String FuzzBytesAsUtf16(const uint8_t* data, size_t size)
{
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return mr::String::FromUtf16(units.data(), units.size());
}
