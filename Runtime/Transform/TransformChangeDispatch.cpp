/*
 * Hands out system bits, keeps the queue of changed hierarchies and collects their marks in
 * parallel. Registration fills bit sets per change type and per component type, from which the
 * hierarchies get their cached sets and interest masks. A queued hierarchy stores its own slot and
 * owner, and these must stay in step with m_Queue. ForEachChangedTransform cuts the queue into
 * ranges that the caller and helper jobs claim; after the join, the caller alone closes the gaps.
 * The getters and AnyChanged are built on that pass, so they consume the marks they report.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Jobs/RangeClaims.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<TransformChangeDispatch> g_Dispatch(kMemDefault);
TransformChangeDispatch* g_Override = nullptr;

// The override wins over the process-wide dispatch. This has to run after either of the two
// changes, or the inline setters go on using the previous dispatch.
void UpdateActiveDispatch()
{
    TransformChangeDispatchDetail::g_Active = g_Override != nullptr ? g_Override : g_Dispatch.Get();
}

// The process-wide dispatch's own creation and destruction, each followed by the active pointer.
void CreateProcessDispatch(void*)
{
    RegisteredStatic<TransformChangeDispatch>::Create(&g_Dispatch);
    UpdateActiveDispatch();
}
void DestroyProcessDispatch(void*)
{
    RegisteredStatic<TransformChangeDispatch>::Destroy(&g_Dispatch);
    // Without this refresh g_Active could keep the address of the dispatch destroyed above.
    UpdateActiveDispatch();
}

// The constructor runs during static initialisation and only registers the pair; the dispatch
// itself is made later, when the registry calls the create function.
struct DispatchRegistration
{
    DispatchRegistration()
    {
        GetRuntimeInitializeAndCleanupRegistry().Register(&CreateProcessDispatch, &DestroyProcessDispatch, -2, nullptr);
    }
} g_DispatchRegistration;

// Valid for 0 to 63: a shift by a negative count or by 64 is undefined, so the methods that take a
// system index check it first. The cast comes before the shift because an int could not hold the
// upper bits.
uint64_t Bit(int system)
{
    return uint64_t(1) << system;
}


// A slice of the queue collected by one thread. The kept hierarchies occupy start to start + kept
// - 1; kept is set when the range is finished and changes again while the gaps are closed.
struct CollectRange
{
    int start;
    int size;
    int kept;
};

static_assert(TransformChangeDispatch::kMaxJobs <= RangeClaims::kMaxRanges, "a claim bit per range");

// Shared by the threads of one pass and not written while they run. Their results go through the
// queue, ranges and claims it points to.
struct CollectHeader
{
    uint64_t systems;
    TransformHierarchy** queue;
    void* userData;
    TransformChangeDispatch::BatchCallback batchCallback;
    TransformChangeDispatch::CompletionCallback completionCallback;
    int jobCount; // the caller's share (record 0) and the scheduled jobs
    uint64_t unqueuedSystems;
    CollectRange* ranges;
    RangeClaims* claims;
    struct CollectJobData* jobs;
};

// One record per job, so that each helper has its own state to join on. Record 0 is never
// scheduled, since the caller collects directly.
struct CollectJobData
{
    CollectHeader* header;
    RangeJobState state;
};

// The marks were written by the thread that moved the transforms, so a collection on another
// core misses on each hierarchy's first line (pending systems, queue slot) and on its change
// masks. Asking for a batch's worth of hierarchies before the batch callback runs lets those
// misses resolve during the callback instead of one after another afterwards. Returns where it
// stopped; the masks' pointer sits on a line the movers only read.
inline int PrefetchAhead(TransformHierarchy* const* queue, int from, int end)
{
    const int stop = std::min(end, from + int(TransformChangeDispatch::kBatchSize));
    for (int q = from; q < stop; ++q)
    {
        const TransformHierarchy& h = *queue[q];
        // The argument 1 asks for the line with intent to write, because collecting clears bits in
        // both places.
        __builtin_prefetch(&h.pendingSystems, 1);
        __builtin_prefetch(h.changedSystems, 1);
    }
    return stop;
}

// Collects one range: clears the systems' bits, delivers batches under the range's job index
// and keeps, at the start of the range, the hierarchies that still have queued systems pending.
void CollectRangeOf(const CollectHeader& header, unsigned jobIndex)
{
    // jobIndex is the number of the range, not of the thread. One thread may take several ranges
    // in turn, so data a callback keeps per index belongs to a range.
    CollectRange& range = header.ranges[jobIndex];
    const uint64_t systems = header.systems;
    const uint64_t unqueued = header.unqueuedSystems;
    // A batch can span several hierarchies. Both arrays live in this stack frame and are refilled
    // after each delivery, so a callback must copy what it wants to keep.
    TransformAccess transforms[TransformChangeDispatch::kBatchSize];
    uint64_t changed[TransformChangeDispatch::kBatchSize];
    uint32_t count = 0;
    int kept = 0;
    TransformHierarchy** const queue = header.queue;
    const int end = range.start + range.size;
    int prefetchedUpTo = range.start;
    for (int q = range.start; q < end; ++q)
    {
        if (q >= prefetchedUpTo)
            prefetchedUpTo = PrefetchAhead(queue, q, end);
        TransformHierarchy& h = *queue[q];
        // Unqueued systems are masked out, so a mark for such a system alone neither starts a walk
        // nor keeps the hierarchy in the queue.
        uint64_t e = h.pendingSystems & ~unqueued;
        if ((e & systems) != 0)
        {
            uint64_t* const changedSystems = h.changedSystems;
            const int32_t* const next = h.nextInOrder;
            // Along the depth-first order, one run of consecutive slots at a time: a built
            // hierarchy is numbered in that order, so the link mostly says slot + 1, and the inner
            // loop steps on by counting (a predicted branch) instead of waiting on the link's load.
            for (int32_t slot = 0; slot != -1;)
            {
                for (;;)
                {
                    // Only the requested bits are taken; marks of other systems stay for their own
                    // collection. With a mask of 0b0110 and systems 0b0011, hit is 0b0010 and
                    // 0b0100 remains.
                    const uint64_t hit = changedSystems[slot] & systems;
                    if (hit != 0)
                    {
                        changedSystems[slot] &= ~hit;
                        transforms[count] = TransformAccess{&h, static_cast<uint32_t>(slot)};
                        changed[count] = hit;
                        if (++count == TransformChangeDispatch::kBatchSize)
                        {
                            // Once the prefetched stretch is used up, the next one is requested
                            // before the callback. If a large hierarchy fills several batches,
                            // prefetchedUpTo has already moved on and the request is not repeated.
                            if (q + 1 >= prefetchedUpTo)
                                prefetchedUpTo = PrefetchAhead(queue, q + 1, end);
                            header.batchCallback(header.userData, jobIndex, transforms, changed, count);
                            count = 0;
                        }
                    }
                    const int32_t following = next[slot];
                    // For the order 0, 1, 2, 5 the inner loop counts through 0 to 2, then leaves
                    // with slot 5. The end marker -1 also leaves here, since it can never equal
                    // slot + 1, and then stops the outer loop.
                    if (following != slot + 1)
                    {
                        slot = following;
                        break;
                    }
                    ++slot;
                }
            }
            e &= ~systems;
            h.pendingSystems = e;
        }
        if (e != 0)
        {
            // Its place unless the compaction moves it (which then sets the new one): the caller
            // need not visit every kept hierarchy again, whose line this thread has just written.
            const int at = range.start + kept++;
            h.queueSlot = at;
            // kept never runs ahead of q, so this overwrites only entries the range has already
            // read.
            queue[at] = &h;
        }
        else
        {
            // A slot of -1 lets QueueHierarchy append the hierarchy again at its next mark. The
            // old queue entry is overwritten or cut off when the gaps are closed.
            h.queueSlot = -1;
            h.queueOwner = nullptr;
        }
    }
    // Delivers the remainder. Empty batches are not delivered, so a callback sees counts from 1 to
    // kBatchSize.
    if (count > 0)
        header.batchCallback(header.userData, jobIndex, transforms, changed, count);
    range.kept = kept;
}

// What the calling thread collected in its last pass (see RangeClaims).
thread_local RangeAffinity t_CollectAffinity __attribute__((tls_model("initial-exec"))) = {0, 0};

// Takes ranges until none is left (see RangeClaims).
void CollectRanges(const CollectHeader& header)
{
    header.claims->TakeAll(t_CollectAffinity, [&header](int range) { CollectRangeOf(header, static_cast<unsigned>(range)); });
}

void CollectJob(void* userData)
{
    CollectJobData& job = *static_cast<CollectJobData*>(userData);
    // Begin and Finish bracket the work for JoinGroup. The job must not touch its record after
    // Finish, because the caller frees the scratch block once the join returns.
    job.state.Begin();
    CollectRanges(*job.header);
    job.state.Finish();
}

// Target of a gathering pass. The arrays need room for the largest possible result beforehand,
// since GatherBatch does not check; changed may be null when the masks are not wanted.
struct GatherState
{
    std::atomic<uint32_t> counter{0};
    TransformAccess* transforms;
    uint64_t* changed;
};

void GatherBatch(void* userData, unsigned, const TransformAccess* transforms, const uint64_t* changed, uint32_t count)
{
    GatherState& state = *static_cast<GatherState*>(userData);
    // Reserves a separate span for each batch, so threads copy without a lock: a batch of 32 that
    // finds the counter at 64 writes entries 64 to 95. Relaxed order is enough because the result
    // is read only after the pass has joined its jobs.
    const uint32_t at = state.counter.fetch_add(count, std::memory_order_relaxed);
    std::memcpy(state.transforms + at, transforms, count * sizeof(TransformAccess));
    if (state.changed != nullptr)
        std::memcpy(state.changed + at, changed, count * sizeof(uint64_t));
}

// Counts batches, not transforms; AnyChanged only needs to know whether there was one.
void CountBatch(void* userData, unsigned, const TransformAccess*, const uint64_t*, uint32_t)
{
    static_cast<std::atomic<uint32_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}
} // namespace

TransformChangeDispatch* TransformChangeDispatchDetail::g_Active = nullptr;

TransformChangeDispatch* SetTransformChangeDispatch(TransformChangeDispatch* dispatch)
{
    // The previous override is returned, not the previously active dispatch. It is null when the
    // process-wide one was in use, and passing that null back restores it.
    TransformChangeDispatch* previous = g_Override;
    g_Override = dispatch;
    UpdateActiveDispatch();
    return previous;
}

TransformChangeDispatch::TransformChangeDispatch() : m_Queue(kMemDynamicArray), m_SystemsByComponentType(kMemHashMap)
{
}

TransformChangeDispatch::~TransformChangeDispatch()
{
    // Hierarchies can outlive the dispatch. DestroyTransformHierarchy calls through queueOwner,
    // which would otherwise point at a dead object.
    for (TransformHierarchy* h : m_Queue)
    {
        h->queueSlot = -1;
        h->queueOwner = nullptr;
    }
}

// Takes the lowest free bit, so an index given back by UnregisterSystem is handed out again.
int TransformChangeDispatch::RegisterSystem(const char* name, uint32_t changeTypes)
{
    for (int i = 0; i < kMaxSystems; ++i)
    {
        if (m_RegisteredSystems & Bit(i))
            continue;
        m_RegisteredSystems |= Bit(i);
        m_SystemNames[i] = name != nullptr ? name : "";
        for (int t = 0; t < kChangeTypeCount; ++t)
        {
            // Bit t of changeTypes selects set t: translation and scale together are 5, which puts
            // the system into sets 0 and 2.
            if (changeTypes & (1u << t))
                m_ChangeTypeSystems[t] |= Bit(i);
        }
        return i;
    }
    ErrorString(Format("Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems).c_str());
    return -1;
}

int TransformChangeDispatch::RegisterSystemForComponentType(const char* name, const TypeRecord* type, uint32_t changeTypes)
{
    const int system = RegisterSystem(name, changeTypes);
    // With a null type the system stays registered, but no component steers its interest.
    if (system < 0 || type == nullptr)
        return system;
    m_ComponentTypeSystems |= Bit(system);
    const RuntimeTypeTable& table = GetTypeManager()->GetRuntimeTypeTable();
    // Relies on a type's subtree having consecutive runtime indices: index 40 with a
    // descendantCount of 3 visits 40, 41 and 42. Entering each concrete type here lets later
    // lookups use the exact type without walking base classes.
    const uint32_t end = type->runtimeTypeIndex + type->descendantCount;
    for (uint32_t i = type->runtimeTypeIndex; i < end && i < table.count; ++i)
    {
        const TypeRecord* t = table.types[i];
        if (t != nullptr && !t->isAbstract)
            m_SystemsByComponentType.FindOrInsert(static_cast<int32_t>(i)) |= Bit(system);
    }
    return system;
}

// The caller's index is set to -1 in either case, so a second call with the same variable does
// nothing.
void TransformChangeDispatch::UnregisterSystem(int& index)
{
    if (index < 0 || index >= kMaxSystems)
    {
        index = -1;
        return;
    }
    const uint64_t bit = Bit(index);
    m_SystemNames[index] = "";
    m_RegisteredSystems &= ~bit;
    if (m_ComponentTypeSystems & bit)
    {
        // Entries stay in the map even when their value drops to 0, which is why
        // HasComponentTypeSystems tests the value as well as the entry.
        m_SystemsByComponentType.ForEach([bit](int32_t, uint64_t& value) { value &= ~bit; });
        m_ComponentTypeSystems &= ~bit;
    }
    m_UnqueuedSystems &= ~bit;
    for (uint64_t& systems : m_ChangeTypeSystems)
        systems &= ~bit;
    index = -1;
}

void TransformChangeDispatch::SetSystemUnqueued(int system)
{
    if (system >= 0 && system < kMaxSystems)
        m_UnqueuedSystems |= Bit(system);
}

uint64_t TransformChangeDispatch::GetSystemsInterestedInChangeTypes(uint32_t changeTypes) const
{
    uint64_t result = 0;
    for (int t = 0; t < kChangeTypeCount; ++t)
    {
        if (changeTypes & (1u << t))
            result |= m_ChangeTypeSystems[t];
    }
    return result;
}

// The sets are copied by value. A later registration reaches this hierarchy's cache only at its
// next refresh.
void TransformChangeDispatch::RefreshCachedSystems(TransformHierarchy& h) const
{
    h.translationSystems = m_ChangeTypeSystems[0];
    h.rotationSystems = m_ChangeTypeSystems[1];
    h.scaleSystems = m_ChangeTypeSystems[2];
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& h, uint32_t index, int system, bool interested)
{
    RefreshCachedSystems(h);
    if (system < 0 || system >= kMaxSystems)
        return;
    if (interested)
        h.interestedSystems[index] |= Bit(system);
    else
    {
        h.interestedSystems[index] &= ~Bit(system);
        // Marks stay a subset of interest, so a system gets no change it has opted out of.
        // pendingSystems may keep the bit; a collection then walks the hierarchy and finds nothing
        // for it.
        h.changedSystems[index] &= ~Bit(system);
    }
}

void TransformChangeDispatch::AppendToQueue(TransformHierarchy& h)
{
    h.queueSlot = static_cast<int32_t>(m_Queue.size());
    h.queueOwner = this;
    m_Queue.push_back(&h);
}

void TransformChangeDispatch::RemoveFromQueue(TransformHierarchy& h)
{
    const int32_t slot = h.queueSlot;
    // The entry must really be this hierarchy, so a slot that belongs to another dispatch's queue
    // removes nothing here.
    if (slot < 0 || static_cast<size_t>(slot) >= m_Queue.size() || m_Queue[slot] != &h)
        return;
    TransformHierarchy* last = m_Queue.back();
    m_Queue[slot] = last;
    last->queueSlot = slot;
    m_Queue.pop_back();
    // Has to come after last->queueSlot is set: when the hierarchy is itself the last entry, that
    // line has just written its old slot back.
    h.queueSlot = -1;
    h.queueOwner = nullptr;
}

bool TransformChangeDispatch::HasComponentTypeSystems(const TypeRecord* type) const
{
    if (type == nullptr)
        return false;
    const uint64_t* entry = m_SystemsByComponentType.Find(static_cast<int32_t>(type->runtimeTypeIndex));
    return entry != nullptr && *entry != 0;
}

// Rebuilds the component-driven part of the interest from the components present now and leaves
// explicitly set interest alone. With interest 0b1011, component systems 0b0011 and components
// that now yield 0b0001, the result is 0b1001.
void TransformChangeDispatch::UpdateComponentTypeInterest(TransformHierarchy& h, uint32_t index)
{
    uint64_t interest = h.interestedSystems[index] & ~m_ComponentTypeSystems;
    Transform* t = h.transformObjects[index];
    if (t != nullptr)
    {
        if (const uint64_t* own = m_SystemsByComponentType.Find(static_cast<int32_t>(t->GetCachedTypeIndex())))
            interest |= *own;
        if (GameObject* go = t->GetGameObject())
        {
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                const ComponentPair& pair = go->GetComponentPairAtIndex(i);
                // The transform's own type was already looked up above through its cached type
                // index.
                if (pair.component == nullptr || pair.IsType(ClassType::Transform))
                    continue;
                if (const uint64_t* entry = m_SystemsByComponentType.Find(static_cast<int32_t>(pair.typeIndex)))
                    interest |= *entry;
            }
        }
    }
    h.interestedSystems[index] = interest;
    // Marks of systems that lost interest are dropped with it.
    h.changedSystems[index] &= interest;
}

// Only adds bits, so it suits a component being added. Taking interest away needs the full rebuild
// in UpdateComponentTypeInterest.
void TransformChangeDispatch::AddComponentTypeInterest(TransformHierarchy& h, uint32_t index, const TypeRecord* type)
{
    if (type == nullptr)
        return;
    if (const uint64_t* entry = m_SystemsByComponentType.Find(static_cast<int32_t>(type->runtimeTypeIndex)))
        h.interestedSystems[index] |= *entry;
}

void TransformChangeDispatch::ForEachChangedTransform(uint64_t systems, BatchCallback batchCallback, void* userData,
    CompletionCallback completionCallback)
{
    const int queueSize = static_cast<int>(m_Queue.size());
    // m_PendingSystems sums up what was queued, so a pass without work ends before scheduling
    // anything. The completion callback still runs, and callers can rely on it.
    if ((systems & m_PendingSystems) == 0 || queueSize == 0)
    {
        if (completionCallback != nullptr)
            completionCallback(userData);
        return;
    }

    // Without worker threads there is one range, and the caller collects it alone.
    const int workers = GetJobQueueThreadCount();
    const int jobCountWanted = workers > 0 ? CalculateJobCount(workers, queueSize, 1) : 1;
    BlockRange blocks[kMaxJobs];
    const int rangeCount = SplitIntoBlockRanges(blocks, queueSize, jobCountWanted);
    // Every thread of the pass takes ranges until none is left; job 0 is the caller's share.
    const int jobCount = 1 + GetPassHelperJobCount(rangeCount);

    // One scratch block: header, range claims, ranges, per-job records.
    const size_t headerSize = (sizeof(CollectHeader) + 63) & ~size_t(63);
    const size_t claimsSize = sizeof(RangeClaims);
    // Rounded up to a multiple of 64: six ranges of 12 bytes take 72 bytes and get 128.
    const size_t rangesSize = ((sizeof(CollectRange) * rangeCount) + 63) & ~size_t(63);
    const size_t jobsSize = sizeof(CollectJobData) * jobCount;
    char* block = static_cast<char*>(AllocateMemory(headerSize + claimsSize + rangesSize + jobsSize, 64,
        kMemTempJobAlloc, 0, __FILE__, __LINE__));
    CollectHeader* header = reinterpret_cast<CollectHeader*>(block);
    RangeClaims* claims = new (block + headerSize) RangeClaims(rangeCount);
    CollectRange* ranges = reinterpret_cast<CollectRange*>(block + headerSize + claimsSize);
    CollectJobData* jobs = reinterpret_cast<CollectJobData*>(block + headerSize + claimsSize + rangesSize);
    *header = CollectHeader{systems, m_Queue.data(), userData, batchCallback, completionCallback, jobCount,
        m_UnqueuedSystems, ranges, claims, jobs};
    for (int r = 0; r < rangeCount; ++r)
        ranges[r] = CollectRange{blocks[r].startIndex, blocks[r].rangeSize, 0};
    for (int j = 0; j < jobCount; ++j)
    {
        // The block is raw memory, so each state must be reset before a job or the join looks at
        // it.
        jobs[j].header = header;
        jobs[j].state.Reset();
    }
    // Job 0 is the caller's share: it collects ranges with the workers instead of sleeping. The
    // others go out as one group in one push: workers still spinning from the last pass take
    // them without a wake-up, and sleeping ones cost the caller one wake-up, which the worker
    // that takes a job passes on.
    JobFence fence;
    if (jobCount > 1)
    {
        JobFunctionAndData work[kMaxJobs];
        for (int j = 1; j < jobCount; ++j)
            work[j - 1] = JobFunctionAndData{&CollectJob, &jobs[j]};
        ScheduleDifferentJobs(fence, work, jobCount - 1, kJobScheduleReleaseNow | kJobScheduleNoDefaultDependency);
    }
    m_PendingSystems &= ~systems;
    CollectRanges(*header);
    // The kept counts and queue entries below are written by the helpers, so the join must come
    // first. Group job i uses record i + 1, because record 0 is the caller's.
    if (jobCount > 1)
        RangeJobState::JoinGroup(fence, jobCount - 1, [jobs](int i) -> const RangeJobState& { return jobs[i + 1].state; });

    // Close the gaps: move kept entries from the end of later ranges into earlier ranges' holes.
    int lastNonEmpty = rangeCount - 1;
    // Steps back to the last range that still has a kept entry, or to -1 when none has.
    auto findLast = [&]() {
        while (lastNonEmpty >= 0 && ranges[lastNonEmpty].kept == 0)
            --lastNonEmpty;
    };
    findLast();
    // Two ranges of 4 that keep 2 and 3 entries: slots 6 and 5 move into holes 2 and 3, the first
    // range is full, the second keeps 1, and the new size is 4 + 1 = 5. Requiring lastNonEmpty > j
    // stops a range from filling its holes from itself.
    for (int j = 0; j < rangeCount - 1; ++j)
    {
        int gapPos = ranges[j].start + ranges[j].kept;
        const int gapEnd = ranges[j].start + ranges[j].size;
        while (gapPos < gapEnd && lastNonEmpty > j)
        {
            CollectRange& src = ranges[lastNonEmpty];
            TransformHierarchy* moved = m_Queue[src.start + src.kept - 1];
            moved->queueSlot = gapPos;
            m_Queue[gapPos++] = moved;
            --src.kept;
            ++ranges[j].kept;
            findLast();
        }
        if (lastNonEmpty <= j)
            break;
    }
    findLast();
    // Ranges before lastNonEmpty are full by now, so its end is the length of the dense queue.
    const int newSize = lastNonEmpty < 0 ? 0 : ranges[lastNonEmpty].start + ranges[lastNonEmpty].kept;
    m_Queue.resize_uninitialized(newSize);

    // Runs on the calling thread after the queue has been compacted.
    if (completionCallback != nullptr)
        completionCallback(userData);
    FreeMemory(block, kMemTempJobAlloc);
}

// Replaces the content of out and clears the system's marks. With several threads the order of the
// results is not fixed.
uint32_t TransformChangeDispatch::GetChangedTransforms(int system, dynamic_array<TransformAccess>& out)
{
    if (system < 0 || system >= kMaxSystems)
    {
        out.resize_uninitialized(0);
        return 0;
    }
    // An upper bound: a pass reports a slot at most once, and the root's subtreeSize covers its
    // whole tree. The arrays are cut to the real count afterwards.
    uint64_t total = 0;
    for (TransformHierarchy* h : m_Queue)
    {
        if (h->pendingSystems & Bit(system))
            total += h->subtreeSize[0];
    }
    out.resize_uninitialized(total);
    GatherState state;
    state.transforms = out.data();
    state.changed = nullptr;
    ForEachChangedTransform(Bit(system), &GatherBatch, &state);
    out.resize_uninitialized(state.counter.load());
    return static_cast<uint32_t>(out.size());
}

// A transform appears once even if several of the systems have marks on it; the entry of
// outChanged at the same position tells which.
uint32_t TransformChangeDispatch::GetChangedTransformsForSystems(uint64_t systems, dynamic_array<TransformAccess>& out,
    dynamic_array<uint64_t>& outChanged)
{
    uint64_t total = 0;
    for (TransformHierarchy* h : m_Queue)
    {
        if (h->pendingSystems & systems)
            total += h->subtreeSize[0];
    }
    out.resize_uninitialized(total);
    outChanged.resize_uninitialized(total);
    GatherState state;
    state.transforms = out.data();
    state.changed = outChanged.data();
    ForEachChangedTransform(systems, &GatherBatch, &state);
    out.resize_uninitialized(state.counter.load());
    outChanged.resize_uninitialized(state.counter.load());
    return static_cast<uint32_t>(out.size());
}

// Asking also collects: the marks of these systems are cleared, so a second call without new
// changes returns false.
bool TransformChangeDispatch::AnyChanged(uint64_t systems)
{
    std::atomic<uint32_t> batches{0};
    ForEachChangedTransform(systems, &CountBatch, &batches);
    return batches.load() > 0;
}
