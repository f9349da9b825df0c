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
    // How many full collections Collect has run in this process (automatic ones not counted).
    static uint64_t CollectionCount();
    // Runs Finalize() on o's class when o becomes unreachable, on the finalizer thread (built for
    // the thread sanitizer, on the next thread that waits for pending finalizers).
    static void RegisterFinalizer(Object* o);
    // Waits until the finalizer thread has run every finalizer that is ready now (built for the
    // thread sanitizer, runs them on the calling thread).
    static void WaitForPendingFinalizers();
    static uint64_t FinalizersRun();
    // Finalizers reach into their host's native objects: while they are off (a host that has
    // freed those), an object found unreachable is collected without its Finalize().
    static void SetFinalizersEnabled(bool enabled);

    // The start of the heap block holding p, or null when p is not in the collected heap.
    static void* BlockBase(const void* p);
    static size_t BlockSize(const void* base);
    static bool IsPointerFreeBlock(const void* base);
};

// Held around every call that may take the collector's allocation lock: allocation, collection,
// finalizer and weak-link registration, thread registration. The collector stops the other
// attached threads with signals, and the thread sanitizer holds a signal back until its thread
// enters a call it treats as blocking; waiting for a mutex is not one, so a thread waiting for the
// allocation lock while another thread collects would never answer, and the collector aborts.
// Built for the thread sanitizer, such calls are therefore serialised by a gate that waits on a
// semaphore (a blocking call); a thread may enter again while it holds it. Elsewhere it is empty.
class CollectorEntry {
public:
    CollectorEntry();
    ~CollectorEntry();
    CollectorEntry(const CollectorEntry&) = delete;
    CollectorEntry& operator=(const CollectorEntry&) = delete;
};

// Leaves the gate for a while (a finalizer body, which runs managed code, between the collector's
// own steps) and enters it again when it ends.
class CollectorExit {
public:
    CollectorExit();
    ~CollectorExit();
    CollectorExit(const CollectorExit&) = delete;
    CollectorExit& operator=(const CollectorExit&) = delete;

private:
    [[maybe_unused]] int m_Depth = 0;  // the gate depth left, restored at the end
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
