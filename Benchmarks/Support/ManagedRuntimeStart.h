// Starts the managed runtime for a benchmark program on its main thread (heap, attached thread,
// class descriptions), once; no metadata file is needed for these paths.
#pragma once

#include "Platform/ManagedRuntime/ManagedRuntime.h"

inline void StartManagedRuntimeForBenchmark()
{
    static const bool started = [] {
        mr::GcHeap::Initialize();
        mr::AttachCurrentThread();
        mr::RunPendingDescriptions();
        return true;
    }();
    (void)started;
}
