#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gc/gc_mark.h>

#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/GcHeapLeakCheck.h"

#include "Platform/ManagedRuntime/Corlib/AppDomain.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "Platform/Threads/ProcessorCount.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MR_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MR_ADDRESS_SANITIZER 1
#endif
#if defined(MR_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MR_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define MR_THREAD_SANITIZER 1
#endif
#if defined(MR_THREAD_SANITIZER)
#include <semaphore.h>
#endif

namespace mr {

namespace {

// Built for the thread sanitizer, which holds the collector's stop signals back while a thread
// waits for a mutex (see CollectorEntry), finalizers run on the thread that waits for them: a
// finalizer thread of the heap's own would contend for locks with every collecting thread.
#if defined(MR_THREAD_SANITIZER)
constexpr bool kFinalizerThread = false;
#else
constexpr bool kFinalizerThread = true;
#endif

#if defined(MR_THREAD_SANITIZER)
thread_local int t_CollectorGateDepth = 0;

sem_t& CollectorGate()
{
    static sem_t* gate = [] {
        sem_t* g = new sem_t;  // never destroyed: threads may enter it during exit
        sem_init(g, 0, 1);
        return g;
    }();
    return *gate;
}

void EnterCollectorGate()
{
    while (sem_wait(&CollectorGate()) != 0 && errno == EINTR) {
    }
}
#endif

std::atomic<bool> g_Initialized{false};
std::atomic<uint64_t> g_FinalizersRun{0};
std::atomic<bool> g_FinalizersEnabled{true};
std::thread* g_FinalizerThread = nullptr;  // runs for the whole process

// The finalizer thread's state; never destroyed, since the thread outlives static destructors.
struct FinalizerQueue {
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    uint64_t m_Requests = 0;
    uint64_t m_Completed = 0;
    bool m_Attached = false;
};

FinalizerQueue& Finalizers()
{
    static FinalizerQueue* queue = new FinalizerQueue;
    return *queue;
}

void NotifyFinalizers()
{
    FinalizerQueue& q = Finalizers();
    {
        std::lock_guard lock(q.m_Mutex);
        ++q.m_Requests;
    }
    q.m_Wake.notify_one();
}

// Clears the finalizer thread's stack below its loop. The collector scans an idle thread's stack
// too, and the finalizers leave pointers to the objects they finalized there; once that memory
// holds new objects, those pointers would keep them alive (and unfinalized) until the thread
// next runs. Uninstrumented, so that no redzone of the buffer is left unwritten.
__attribute__((noinline, no_sanitize_address)) void ClearFinalizerStack()
{
    volatile char buffer[16384];
    for (size_t i = 0; i < sizeof(buffer); ++i)
        buffer[i] = 0;
    asm volatile("" : : "r"(buffer) : "memory");
}

void FinalizerThreadMain()
{
    AttachCurrentThread();
    FinalizerQueue& q = Finalizers();
    {
        std::lock_guard lock(q.m_Mutex);
        q.m_Attached = true;
    }
    q.m_Done.notify_all();
    for (;;) {
        uint64_t target;
        {
            std::unique_lock lock(q.m_Mutex);
            q.m_Wake.wait(lock, [&] { return q.m_Requests > q.m_Completed; });
            target = q.m_Requests;
        }
        {
            CollectorEntry entry;
            while (GC_should_invoke_finalizers())
                GC_invoke_finalizers();
        }
        ClearFinalizerStack();
        {
            std::lock_guard lock(q.m_Mutex);
            q.m_Completed = target;
        }
        q.m_Done.notify_all();
    }
}

void RunFinalizer(void* object, void*)
{
    if (!g_FinalizersEnabled.load(std::memory_order_acquire))
        return;
    Object* o = static_cast<Object*>(object);
    CollectorExit runsManagedCode;
    try {
        o->Finalize();
    } catch (const MirrakExceptionWrapper& e) {
        RaiseUnhandledException(e.Object());
    } catch (const std::exception& e) {
        ReportError("A finalizer of class '%s' raised a native exception: %s", o->GetClass()->m_FullName.c_str(), e.what());
    } catch (...) {
        ReportError("A finalizer of class '%s' raised a native exception", o->GetClass()->m_FullName.c_str());
    }
    g_FinalizersRun.fetch_add(1, std::memory_order_relaxed);
}

#if defined(MR_ADDRESS_SANITIZER)
// LeakSanitizer cannot see the collected heap, so native objects owned by live managed
// objects would be reported at exit: collect, finalize, then hand every reachable block to it.
void RegisterReachable(void* object, size_t bytes, void*)
{
    __lsan_register_root_region(object, bytes);
}

void* EnumerateReachable(void*)
{
    GC_enumerate_reachable_objects_inner(&RegisterReachable, nullptr);
    return nullptr;
}

void ExitHook()
{
    GC_gcollect();
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
    GC_gcollect();
    GC_call_with_alloc_lock(&EnumerateReachable, nullptr);
}
#endif

}  // namespace

#if defined(MR_THREAD_SANITIZER)
CollectorEntry::CollectorEntry()
{
    if (t_CollectorGateDepth++ == 0)
        EnterCollectorGate();
}

CollectorEntry::~CollectorEntry()
{
    if (--t_CollectorGateDepth == 0)
        sem_post(&CollectorGate());
}

CollectorExit::CollectorExit() : m_Depth(t_CollectorGateDepth)
{
    if (m_Depth > 0) {
        t_CollectorGateDepth = 0;
        sem_post(&CollectorGate());
    }
}

CollectorExit::~CollectorExit()
{
    if (m_Depth > 0) {
        EnterCollectorGate();
        t_CollectorGateDepth = m_Depth;
    }
}
#else
CollectorEntry::CollectorEntry() = default;
CollectorEntry::~CollectorEntry() = default;
CollectorExit::CollectorExit() = default;
CollectorExit::~CollectorExit() = default;
#endif

void GcHeap::Initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GC_set_finalize_on_demand(1);
        // One marker per processor the process may use (the collector itself counts the machine's);
        // a GC_MARKERS in the environment still wins.
        GC_set_markers_count(static_cast<unsigned>(GetProcessorCount()));
        if (kFinalizerThread)
            GC_set_finalizer_notifier(&NotifyFinalizers);
        GC_INIT();
        if (GC_get_heap_size() < kInitialManagedHeapBytes && !GC_expand_hp(kInitialManagedHeapBytes - GC_get_heap_size()))
            ReportError("The managed heap could not reserve its first %zu bytes", kInitialManagedHeapBytes);
        GC_allow_register_threads();
        g_Initialized.store(true, std::memory_order_release);
        if (kFinalizerThread) {
            g_FinalizerThread = new std::thread(&FinalizerThreadMain);
            g_FinalizerThread->detach();
            // Started attached, so that the set of attached threads is settled when we return.
            FinalizerQueue& q = Finalizers();
            std::unique_lock lock(q.m_Mutex);
            q.m_Done.wait(lock, [&] { return q.m_Attached; });
        }
#if defined(MR_ADDRESS_SANITIZER)
        std::atexit(&ExitHook);
#endif
    });
}

bool GcHeap::IsInitialized()
{
    return g_Initialized.load(std::memory_order_acquire);
}

void* GcHeap::AllocateScanned(size_t size)
{
    if (!IsInitialized())
        Initialize();
    CollectorEntry entry;
    return GC_MALLOC(size);  // cleared by the collector
}

void* GcHeap::AllocatePointerFree(size_t size)
{
    if (!IsInitialized())
        Initialize();
    CollectorEntry entry;
    void* p = GC_MALLOC_ATOMIC(size);
    if (p)
        std::memset(p, 0, size);
    return p;
}

void* GcHeap::AllocateUncollectable(size_t size)
{
    if (!IsInitialized())
        Initialize();
    CollectorEntry entry;
    return GC_MALLOC_UNCOLLECTABLE(size);
}

void GcHeap::FreeUncollectable(void* memory)
{
    if (!memory)
        return;
    CollectorEntry entry;
    GC_FREE(memory);
}

namespace {
std::atomic<uint64_t> g_CollectionCount{0};
}

void GcHeap::Collect()
{
    if (!IsInitialized())
        return;
    CollectorEntry entry;
    GC_gcollect();
    g_CollectionCount.fetch_add(1, std::memory_order_relaxed);
}

uint64_t GcHeap::CollectionCount() { return g_CollectionCount.load(std::memory_order_relaxed); }

void GcHeap::RegisterFinalizer(Object* o)
{
    CollectorEntry entry;
    GC_REGISTER_FINALIZER_NO_ORDER(o, &RunFinalizer, nullptr, nullptr, nullptr);
}

void GcHeap::WaitForPendingFinalizers()
{
    if (!IsInitialized())
        return;
    if (!kFinalizerThread) {
        // Finalizers run managed code, so the thread running them must be attached.
        bool attachedHere = CurrentManagedThread() == nullptr && AttachCurrentThread() != nullptr;
        {
            CollectorEntry entry;
            while (GC_should_invoke_finalizers())
                GC_invoke_finalizers();
        }
        if (attachedHere)
            DetachCurrentThread();
        return;
    }
    // Always a turn of the finalizer thread: an empty queue may only mean that the thread has
    // taken the last finalizer and still runs it.
    FinalizerQueue& q = Finalizers();
    std::unique_lock lock(q.m_Mutex);
    uint64_t ticket = ++q.m_Requests;
    q.m_Wake.notify_one();
    q.m_Done.wait(lock, [&] { return q.m_Completed >= ticket; });
}

uint64_t GcHeap::FinalizersRun()
{
    return g_FinalizersRun.load(std::memory_order_relaxed);
}

void ShowCollectedHeapToLeakCheck()
{
#if defined(MR_ADDRESS_SANITIZER)
    if (!GcHeap::IsInitialized())
        return;
    // The regions given last time, dropped and found again when the heap has changed size.
    static std::vector<std::pair<uintptr_t, size_t>> s_Regions;
    static size_t s_HeapSize = 0;
    const size_t heapSize = GC_get_heap_size();
    if (heapSize == s_HeapSize)
        return;
    s_HeapSize = heapSize;
    for (const auto& [start, size] : s_Regions)
        __lsan_unregister_root_region(reinterpret_cast<void*>(start), size);
    s_Regions.clear();
    // Only the collector's own blocks, found page by page between its lowest and highest
    // address: other memory in that span (the sanitizer's large blocks) stays checked.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t low = reinterpret_cast<uintptr_t>(GC_least_plausible_heap_addr) & ~(kPage - 1);
    const uintptr_t high = reinterpret_cast<uintptr_t>(GC_greatest_plausible_heap_addr);
    uintptr_t runStart = 0;
    for (uintptr_t page = low; page <= high; page += kPage) {
        const bool inHeap = GC_is_heap_ptr(reinterpret_cast<void*>(page)) != 0;
        if (inHeap && runStart == 0)
            runStart = page;
        if (!inHeap && runStart != 0) {
            s_Regions.emplace_back(runStart, page - runStart);
            runStart = 0;
        }
    }
    if (runStart != 0)
        s_Regions.emplace_back(runStart, ((high + kPage) & ~(kPage - 1)) - runStart);
    for (const auto& [start, size] : s_Regions)
        __lsan_register_root_region(reinterpret_cast<void*>(start), size);
#endif
}

void GcHeap::SetFinalizersEnabled(bool enabled)
{
    g_FinalizersEnabled.store(enabled, std::memory_order_release);
}

void* GcHeap::BlockBase(const void* p)
{
    if (!p || !IsInitialized())
        return nullptr;
    return GC_base(const_cast<void*>(p));
}

size_t GcHeap::BlockSize(const void* base)
{
    return GC_size(base);
}

bool GcHeap::IsPointerFreeBlock(const void* base)
{
    size_t size = 0;
    constexpr int kPointerFreeKind = 0;  // bdwgc's kind of atomic (pointer-free) blocks
    return GC_get_kind_and_size(base, &size) == kPointerFreeKind;
}

// ---- liveness walk ------------------------------------------------------------------------

struct LivenessState {
    ManagedClass* m_Filter = nullptr;
    int m_MaxCount = 0;
    LivenessCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
    std::unordered_set<void*> m_Visited;
    std::vector<void*> m_Work;
    std::vector<Object*> m_Found;
};

static void LivenessVisit(LivenessState* s, const void* word)
{
    void* base = GcHeap::BlockBase(word);
    if (base && s->m_Visited.insert(base).second)
        s->m_Work.push_back(base);
}

static void LivenessScanRange(LivenessState* s, const void* begin, size_t bytes)
{
    const char* p = static_cast<const char*>(begin);
    for (size_t i = 0; i + sizeof(void*) <= bytes; i += sizeof(void*)) {
        const void* word;
        std::memcpy(&word, p + i, sizeof(word));
        LivenessVisit(s, word);
    }
}

static void LivenessDrain(LivenessState* s)
{
    ClassRegistry& registry = ClassRegistry::Get();
    while (!s->m_Work.empty()) {
        void* base = s->m_Work.back();
        s->m_Work.pop_back();
        size_t size = GcHeap::BlockSize(base);
        if (size >= kObjectHeaderSize) {
            const void* classWord;
            std::memcpy(&classWord, static_cast<char*>(base) + sizeof(void*), sizeof(classWord));
            if (registry.IsClassRecord(classWord)) {
                const ManagedClass* k = static_cast<const ManagedClass*>(classWord);
                if (static_cast<int>(s->m_Found.size()) < s->m_MaxCount && k->IsSubclassOf(s->m_Filter))
                    s->m_Found.push_back(static_cast<Object*>(base));
            }
        }
        if (!GcHeap::IsPointerFreeBlock(base))
            LivenessScanRange(s, base, size);
    }
}

LivenessState* LivenessBegin(ManagedClass* filter, int maxCount, LivenessCallback callback, void* userData)
{
    if (!GcHeap::IsInitialized())
        GcHeap::Initialize();
    LivenessState* s = new LivenessState;
    s->m_Filter = filter;
    s->m_MaxCount = maxCount < 0 ? 0 : maxCount;
    s->m_Callback = callback;
    s->m_UserData = userData;
    CollectorEntry entry;
    GC_disable();  // nothing moves or dies while the walk reads raw words
    return s;
}

void LivenessFromRoot(LivenessState* s, Object* root)
{
    if (!s || !root)
        return;
    LivenessVisit(s, root);
    LivenessDrain(s);
}

void LivenessFromStatics(LivenessState* s)
{
    if (!s)
        return;
    for (ManagedClass* k : ClassRegistry::Get().AllClasses())
        for (const FieldInfo& f : k->m_Fields)
            if (f.IsStatic() && f.m_StaticAddress && f.m_Type && f.m_Type->m_Class &&
                (!f.m_Type->m_Class->m_IsValueType || f.m_Type->m_Class->m_ValueHasReferences))
                LivenessScanRange(s, f.m_StaticAddress, f.m_Size);
    LivenessDrain(s);
}

void LivenessEnd(LivenessState* s)
{
    if (!s)
        return;
    if (s->m_Callback && !s->m_Found.empty())
        s->m_Callback(s->m_Found.data(), static_cast<int>(s->m_Found.size()), s->m_UserData);
    {
        CollectorEntry entry;
        GC_enable();
    }
    delete s;
}

}  // namespace mr
