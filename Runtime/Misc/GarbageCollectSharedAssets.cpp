/*
 * Runs a mark-and-sweep over the live engine objects and deletes the ones nothing reaches. A
 * snapshot of the instance ID map becomes an array of candidates; the roots among them are marked,
 * references are followed from a work stack, and whatever stays unmarked is deleted in one batch.
 * The candidate array, the stack and the map from instance ID to array position all sit in one
 * GarbageCollectorThreadState. Pruning the array moves entries, so it has to be finished before
 * the position map is built, and marking by instance ID does nothing until that map exists.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Platform/Threads/PlatformThreads.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"

namespace GarbageCollectSharedAssetsDetail
{
// The classes whose objects hold no references: marking them queues nothing.
TypeAttributeLookup g_NoReferenceScanTypes(&TypeAttributeType::NoReferenceScan);

// A type's runtime index range; empty for a type this build does not register.
struct TypeRange
{
    uint32_t first = 0;
    uint32_t count = 0;

    explicit TypeRange(const TypeRecord* type)
    {
        // A null or unregistered type keeps first and count at zero, so callers can ask for an
        // optional class without testing for it first.
        if (type != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
        {
            first = type->runtimeTypeIndex;
            count = type->descendantCount;
        }
    }
    bool Contains(uint32_t typeIndex) const { return IsDerivedFromRuntimeIndex(typeIndex, first, count); }
};

// Built as a local for each run, so the runtime indices are read after the classes have
// registered. The loops over candidates then compare plain numbers instead of going through type
// records.
struct LifecycleTypes
{
    TypeRange gameObject{&ClassType::GameObject};
    TypeRange transform{&ClassType::Transform};
    TypeRange component{&ClassType::Component};
    TypeRange script{&ClassType::MonoBehaviour};
    TypeRange assetBundle{GetAssetBundleType()};
};

// The division turns nanoseconds into milliseconds while keeping the fraction: 2,500,000 ns gives
// 2.5.
double MillisecondsBetween(uint64_t startTicks, uint64_t endTicks)
{
    return static_cast<double>(TicksToNanoseconds(endTicks - startTicks)) / 1.0e6;
}

uint32_t CountLiveObjects()
{
    InstanceIDMap* map = GetInstanceIDMap();
    return map != nullptr ? map->Size() : 0;
}

// The type index and the persistent and keep-loaded bits, read from the object's header.
inline void FillCandidateWord(GarbageCollectorCandidate& candidate)
{
    const Object* object = candidate.object;
    // The word is built from scratch and stored whole, so a mark set earlier would be lost. Every
    // candidate must be filled before MarkRoots runs.
    uint32_t word = object->GetCachedTypeIndex() & GarbageCollectorCandidate::kTypeIndexMask;
    if (object->IsPersistent())
        word |= GarbageCollectorCandidate::kPersistentBit;
    if ((object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset) != 0)
        word |= GarbageCollectorCandidate::kKeepLoadedBit;
    candidate.word = word;
}

// Takes the snapshot that the rest of the run works on. Objects created after the lock is released
// are not in it, so they can be neither marked nor deleted by this run.
void FindLiveObjects(GarbageCollectorThreadState& state)
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return;
    // Held across the whole walk, because the map must not change under ForEach and the object
    // headers are read through raw pointers.
    LockObjectCreation();
    dynamic_array<GarbageCollectorCandidate>& candidates = state.candidates;
    candidates.reserve(map->Size());
    // The map's order is unrelated to where the objects live, so each object's header is a cache
    // miss: each entry's header is fetched when the entry is taken, and read a few entries later,
    // while the candidates just written are still at hand.
    constexpr size_t kReadAhead = 32;
    map->ForEach([&candidates](int32_t instanceID, Object* object) {
        __builtin_prefetch(object);
        candidates.push_back(GarbageCollectorCandidate{object, 0, instanceID});
        // With 40 objects, the 33rd push fills entry 0 and the 40th fills entry 7. The loop after
        // the walk then fills entries 8 to 39.
        const size_t count = candidates.size();
        if (count > kReadAhead)
            FillCandidateWord(candidates[count - 1 - kReadAhead]);
    });
    const size_t count = candidates.size();
    // Finishes the entries the walk had not caught up with. With 32 objects or fewer the walk
    // filled none, so this starts at 0 and does them all.
    for (size_t i = count > kReadAhead ? count - kReadAhead : 0; i < count; ++i)
        FillCandidateWord(candidates[i]);
    UnlockObjectCreation();
}

// Drops what is never unloaded here and marks the roots: scene components, and whatever carries
// the keep-loaded hide flag. A removed entry takes the last one's place, which is examined next.
// The entry under examination is carried in registers and stored once it stays; whether it goes
// is worked out without a branch per kind (game objects and transforms come in no order).
void MarkRoots(GarbageCollectorThreadState& state, const LifecycleTypes& types)
{
    dynamic_array<GarbageCollectorCandidate>& candidates = state.candidates;
    uint32_t count = static_cast<uint32_t>(candidates.size());
    uint32_t i = 0;
    while (i < count)
    {
        // Example with A and C to be removed and B kept, in the order A, B, C: A goes and C is
        // taken from the end, C goes and B is taken, B stays and is stored at 0. The array ends
        // with one entry.
        GarbageCollectorCandidate candidate = candidates[i];
        for (;;)
        {
            // Asset bundles always go; game objects and transforms unless persistent.
            const uint32_t type = candidate.GetTypeIndex();
            const unsigned sceneOnly = unsigned(types.gameObject.Contains(type)) | unsigned(types.transform.Contains(type));
            const unsigned remove = unsigned(types.assetBundle.Contains(type)) | (sceneOnly & unsigned(!candidate.IsPersistent()));
            if (remove == 0)
                break;
            --count;
            // The removed entry was the last one left, so there is no replacement to examine. The
            // same test after the loop ends the pass without storing anything.
            if (i == count)
                break;
            candidate = candidates[count];
        }
        if (i == count)
            break;
        candidates[i] = candidate;
        bool mark = candidate.IsKeptLoaded();
        if (!candidate.IsPersistent())
        {
            // Only components of non-persistent objects count as scene roots. A script without a
            // game object is not one: it survives only if it is marked as kept loaded or something
            // reaches it.
            const uint32_t type = candidate.GetTypeIndex();
            if (types.script.Contains(type))
                mark = mark || static_cast<Component*>(candidate.object)->GetGameObject() != nullptr;
            else if (types.component.Contains(type))
                mark = true;
        }
        // Position i is final here, since later removals only touch higher positions. That is why
        // the index can go on the work stack before the array has been cut to size.
        if (mark)
            MarkCandidate(i, state);
        ++i;
    }
    candidates.resize_uninitialized(count);
}

// Maps instance IDs to positions for the unmarked candidates only. A root marked earlier is then
// simply not found when something refers to it, which is right because it is already on the stack
// or needs no scan.
void CreateObjectMapping(GarbageCollectorThreadState& state)
{
    const uint32_t count = static_cast<uint32_t>(state.candidates.size());
    uint32_t unmarked = 0;
    for (const GarbageCollectorCandidate& candidate : state.candidates)
        unmarked += candidate.IsMarked() ? 0 : 1;
    // Room for twice the entries it will hold, so that it never grows while it is filled.
    state.candidateIndices =
        ONDREL_NEW(GarbageCollectorThreadState::CandidateMap, kMemGarbageCollector)(kMemGarbageCollector, unmarked * 2);
    constexpr uint32_t kInsertAhead = 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Fetches the bucket of the entry eight places ahead, so that it is likely to be in the
        // cache when its turn to be inserted comes.
        if (i + kInsertAhead < count)
            state.candidateIndices->PrefetchBucket(state.candidates[i + kInsertAhead].instanceID);
        const GarbageCollectorCandidate& candidate = state.candidates[i];
        if (!candidate.IsMarked())
            state.candidateIndices->Insert(candidate.instanceID, i);
    }
}

// The scripting side reports a native object it reached. The user data is the state that
// MarkObjects put into the callbacks.
void MarkNativeFromScripting(void* userData, int32_t instanceID)
{
    MarkInstanceIDAsRoot(instanceID, *static_cast<GarbageCollectorThreadState*>(userData));
}

// Pairs with ResumeWorldForScripting: the allocation lock taken here is held until that callback
// gives it back.
void StopWorldForScripting(void*)
{
    GetMemoryManager().LockAllocations();
}

void ResumeWorldForScripting(void*)
{
    GetMemoryManager().UnlockAllocations();
}

// Adds the roots that are known by instance ID, then follows references until none are left. It
// needs the position map from CreateObjectMapping, without which each of these marks would be
// ignored.
void MarkObjects(GarbageCollectorThreadState& state, bool lockAllocations)
{
    // Every manager of the table is a root: the table points at it whatever references it. (The
    // level managers of the open scenes are included: deleting one would leave the table dangling.)
    for (int index = 0; index < kManagerCount; ++index)
    {
        if (GameManager* manager = GetGameManagerIfExists(index))
            MarkInstanceIDAsRoot(manager->GetInstanceID(), state);
    }
    dynamic_array<int32_t> keptByBundles(kMemTempAlloc);
    GetAssetBundleManager().CollectObjectsKeptByBundles(keptByBundles);
    for (int32_t instanceID : keptByBundles)
        MarkInstanceIDAsRoot(instanceID, state);

    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    bool liveness = false;
    if (scripting.IsScriptingManagerPresent())
    {
        ScriptingLivenessCallbacks callbacks;
        callbacks.userData = &state;
        callbacks.markNative = &MarkNativeFromScripting;
        callbacks.stopWorld = &StopWorldForScripting;
        callbacks.resumeWorld = &ResumeWorldForScripting;
        liveness = scripting.BeginLivenessCalculation(callbacks);
    }
    // Tells MarkObjectReferences whether scripts may be handed to the liveness calculation. When
    // it did not start, scripts are scanned through their serialized references like other
    // objects.
    state.livenessRunning = liveness;
    if (lockAllocations)
        GetMemoryManager().LockAllocations();

    // Listeners can add roots of their own here, before the stack is drained, so that what those
    // roots refer to is followed as well.
    EngineCallbackLists::Get().unloadUnusedAssetsMarking.Invoke(state);
    if (liveness)
        scripting.LivenessFromStatics();
    // The index is popped before its references are scanned because the scan pushes onto the same
    // stack. Reference cycles end by themselves: MarkInstanceIDAsRoot does not push a candidate
    // that is already marked.
    while (!state.workStack.empty())
    {
        const uint32_t index = state.workStack.back();
        state.workStack.pop_back();
        MarkObjectReferences(state, index);
    }

    // Undone in the reverse order of the set-up: the liveness calculation began before allocations
    // were locked, so it ends after they are unlocked.
    if (lockAllocations)
        GetMemoryManager().UnlockAllocations();
    if (liveness)
        scripting.EndLivenessCalculation();
    state.livenessRunning = false;
}

// Deletes every unmarked candidate; script components give up their managed objects first.
void DeleteObjects(GarbageCollectorThreadState& state, const LifecycleTypes& types)
{
    // The IDs are collected before anything is released, so the candidates' raw pointers are not
    // followed once objects start to go away.
    dynamic_array<int32_t> unused(kMemGarbageCollector);
    dynamic_array<int32_t> scripts(kMemTempAlloc);
    for (const GarbageCollectorCandidate& candidate : state.candidates)
    {
        if (candidate.IsMarked())
            continue;
        const int32_t instanceID = candidate.instanceID;
        unused.push_back(instanceID);
        if (types.script.Contains(candidate.GetTypeIndex()))
            scripts.push_back(instanceID);
    }
    InstanceIDMap* map = GetInstanceIDMap();
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    for (int32_t instanceID : scripts)
    {
        // Looked up again by ID, and its type checked again, so that a script that has disappeared
        // since the snapshot is skipped.
        Object* object = map != nullptr ? map->Find(instanceID) : nullptr;
        if (object != nullptr && object->IsDerivedFrom(&ClassType::MonoBehaviour))
            scripting.ReleaseBehaviourManagedObject(*static_cast<Component*>(object));
    }
    BatchDeleteObjectsByInstanceID(unused.data(), static_cast<uint32_t>(unused.size()));
}
} // namespace GarbageCollectSharedAssetsDetail

// Lets an object's own serialization code list its references: the transfer passes each instance
// ID it meets to MarkReferencedInstance.
GenericSlowGarbageCollector::GenericSlowGarbageCollector(GarbageCollectorThreadState& state)
    : m_State(state), m_Transfer(kNoTransferInstructionFlags, false)
{
    m_Transfer.SetGenerateIDFunctor(this);
}

SInt32 GenericSlowGarbageCollector::MarkReferencedInstance(SInt32 instanceID)
{
    MarkInstanceIDAsRoot(instanceID, m_State);
    // Returning the ID unchanged makes the remapping a plain visit: the object's references keep
    // their values.
    return instanceID;
}

// The collector is given the very state it is a member of, so a state must stay at its address for
// as long as its collector is used.
GarbageCollectorThreadState::GarbageCollectorThreadState()
    : candidates(kMemGarbageCollector)
    , workStack(kMemGarbageCollector)
    , noReferenceScan(&GarbageCollectSharedAssetsDetail::g_NoReferenceScanTypes)
    , collector(*this)
{
}

GarbageCollectorThreadState::~GarbageCollectorThreadState()
{
    // The state owns the map that CreateObjectMapping allocated, and frees it under the same
    // memory label.
    ONDREL_DELETE(candidateIndices, kMemGarbageCollector);
}

// Runs the root pass alone on a state whose candidates are already filled in. It also removes
// entries and reorders the array, so positions taken beforehand no longer hold.
void MarkCollectionRoots(GarbageCollectorThreadState& state)
{
    const GarbageCollectSharedAssetsDetail::LifecycleTypes types;
    GarbageCollectSharedAssetsDetail::MarkRoots(state, types);
}

// Marks by ID, whatever the ID stands for. Zero, objects outside the snapshot, dropped candidates
// and roots marked earlier all fall through without effect, and nothing is loaded to resolve an
// ID.
void MarkInstanceIDAsRoot(int32_t instanceID, GarbageCollectorThreadState& state)
{
    if (state.candidateIndices == nullptr || instanceID == 0)
        return;
    const uint32_t* index = state.candidateIndices->Find(instanceID);
    if (index != nullptr && !state.candidates[*index].IsMarked())
        MarkCandidate(*index, state);
}

// Does not check for an existing mark, so callers do that first; marking twice would queue the
// candidate twice. Objects of a class without references are marked but not queued, as there is
// nothing to follow.
void MarkCandidate(uint32_t candidateIndex, GarbageCollectorThreadState& state)
{
    GarbageCollectorCandidate& candidate = state.candidates[candidateIndex];
    candidate.word |= GarbageCollectorCandidate::kMarkedBit;
    if (state.noReferenceScan == nullptr || !state.noReferenceScan->HasAttribute(candidate.GetTypeIndex()))
        state.workStack.push_back(candidateIndex);
}

// Scans one marked object in the way that suits its class. Game objects, transforms and, during a
// liveness calculation, scripts have their own paths; the rest go through the serialization
// transfer.
void MarkObjectReferences(GarbageCollectorThreadState& state, uint32_t candidateIndex)
{
    using namespace GarbageCollectSharedAssetsDetail;
    const GarbageCollectorCandidate candidate = state.candidates[candidateIndex];
    Object* object = candidate.object;
    const uint32_t type = candidate.GetTypeIndex();
    if (IsDerivedFromRuntimeIndex(type, ClassType::GameObject.runtimeTypeIndex, ClassType::GameObject.descendantCount))
    {
        static_cast<GameObject*>(object)->MarkComponentsReachable(state);
        return;
    }
    if (IsDerivedFromRuntimeIndex(type, ClassType::Transform.runtimeTypeIndex, ClassType::Transform.descendantCount))
    {
        Transform* transform = static_cast<Transform*>(object);
        if (candidate.IsPersistent())
            transform->MarkGameObjectReachable(state);
        // Following both children and parent keeps a hierarchy together. If only child A of root R
        // is reached, A marks R, and R then marks its other child B.
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (Transform* child = transform->GetChild(i))
                MarkInstanceIDAsRoot(child->GetInstanceID(), state);
        }
        if (Transform* parent = transform->GetParent())
            MarkInstanceIDAsRoot(parent->GetInstanceID(), state);
        return;
    }
    if (state.livenessRunning &&
        IsDerivedFromRuntimeIndex(type, ClassType::MonoBehaviour.runtimeTypeIndex, ClassType::MonoBehaviour.descendantCount))
    {
        Component* behaviour = static_cast<Component*>(object);
        if (candidate.IsPersistent())
            behaviour->MarkGameObjectReachable(state);
        IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
        // The script asset is marked separately from the managed fields, which LivenessFromRoot
        // walks; native objects found there come back through MarkNativeFromScripting.
        MarkInstanceIDAsRoot(scripting.GetBehaviourScriptInstanceID(*behaviour), state);
        scripting.LivenessFromRoot(*behaviour);
        return;
    }
    object->TransferRemapPPtr(state.collector.GetTransfer());
}

// One full collection, with a time stamp after each phase for the log. The phases depend on one
// another's results in the state, so their order is fixed.
void UnloadUnusedAssetsImmediate(bool lockAllocations)
{
    using namespace GarbageCollectSharedAssetsDetail;
    const uint64_t start = platform::MonotonicTicks();
    const uint32_t objectsBefore = CountLiveObjects();
    const LifecycleTypes types;

    GarbageCollectorThreadState state;
    FindLiveObjects(state);
    MarkRoots(state, types);
    const uint64_t liveObjectsFound = platform::MonotonicTicks();

    CreateObjectMapping(state);
    const uint64_t mappingCreated = platform::MonotonicTicks();

    MarkObjects(state, lockAllocations);
    const uint64_t marked = platform::MonotonicTicks();

    // An object loaded while marking is missing from the snapshot, so its references were not
    // followed and what it uses may be deleted. The error is only logged; the deletion goes ahead.
    if (CountLiveObjects() != objectsBefore)
        ReportLogMessage("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.", 0, "", 251,
            kLogModeError, 0, 0, nullptr);

    DeleteObjects(state, types);
    const uint64_t deleted = platform::MonotonicTicks();

    const uint32_t objectsNow = CountLiveObjects();
    // The first figure is the drop in live objects: 1200 before and 950 after prints 250 and 950.
    // Both counts are made signed before subtracting, so a rise shows as a negative number instead
    // of wrapping.
    PrintfConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
        static_cast<int>(objectsBefore) - static_cast<int>(objectsNow), static_cast<int>(objectsNow));
    PrintfConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
        MillisecondsBetween(start, deleted), MillisecondsBetween(start, liveObjectsFound), MillisecondsBetween(liveObjectsFound, mappingCreated),
        MillisecondsBetween(mappingCreated, marked), MillisecondsBetween(marked, deleted));
}
