// The collected heap on bdwgc: initialisation, allocation of managed memory, collection, the
// finalizer thread, the liveness walk and the exit hook for LeakSanitizer.
// Initialize runs on the main thread before any managed allocation; the rest on attached threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mr {

struct ManagedClass;
class Object;

// The heap reserved at start-up: collections run once a third of the heap has been allocated
// since the last one, so a small first heap means a collection every few kilobytes.
inline constexpr size_t kInitialManagedHeapBytes = size_t(32) << 20;

class GcHeap {
public:
    // Starts the collector (once per process; later calls do nothing) and the finalizer thread.
    static void Initialize();
    static bool IsInitialized();

    // Zeroed scanned memory, or null when the heap is exhausted.
    static void* AllocateScanned(size_t size);
    // Zeroed pointer-free memory (strings, primitive arrays), or null.
    static void* AllocatePointerFree(size_t size);
    // Scanned memory that is never collected (records' cached objects, handle tables).
    static void* AllocateUncollectable(size_t size);
    static void FreeUncollectable(void* memory);

    static void Collect();
    // Runs Finalize() on o's class when o becomes unreachable, on the finalizer thread.
    static void RegisterFinalizer(Object* o);
    // Waits until the finalizer thread has run every finalizer that is ready now.
    static void WaitForPendingFinalizers();
    static uint64_t FinalizersRun();

    // The start of the heap block holding p, or null when p is not in the collected heap.
    static void* BlockBase(const void* p);
    static size_t BlockSize(const void* base);
    static bool IsPointerFreeBlock(const void* base);
};

// Liveness walk: reports each reachable managed object whose class derives from the filter
// class once, up to maxCount. Conservative: any word that points into a heap block counts.
using LivenessCallback = void (*)(Object** objects, int count, void* userData);
struct LivenessState;
LivenessState* LivenessBegin(ManagedClass* filter, int maxCount, LivenessCallback callback, void* userData);
void LivenessFromRoot(LivenessState* state, Object* root);
void LivenessFromStatics(LivenessState* state);  // every registered static field
void LivenessEnd(LivenessState* state);          // reports what is left and frees the state

}  // namespace mr
