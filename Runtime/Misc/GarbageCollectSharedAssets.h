// The engine's collector of unused assets: a mark phase over a table of every live object, whose
// roots are scene components, objects with the keep-loaded hide flag, the project managers,
// what asset bundles keep and what modules and scripts hold; every object loaded from a file
// that is left unmarked is deleted through batched deletion. Main thread only; one run holds no
// state afterwards.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

class Object;
class TypeAttributeLookup;

// The hide flag that keeps an object loaded even when nothing uses it.
inline constexpr uint32_t kHideFlagDontUnloadUnusedAsset = 32;

// One live object of a run: its pointer and a word of runtime type index (bits 0-28), marked
// (29), persistent (30) and keep-loaded hide flag (31); its instance id fills the entry's padding,
// so that the mapping and the deletion need not touch the object.
struct GarbageCollectorCandidate
{
    static constexpr uint32_t kTypeIndexMask = (1u << 29) - 1;
    static constexpr uint32_t kMarkedBit = 1u << 29;
    static constexpr uint32_t kPersistentBit = 1u << 30;
    static constexpr uint32_t kKeepLoadedBit = 1u << 31;

    Object* object;
    uint32_t word;
    int32_t instanceID;

    uint32_t GetTypeIndex() const { return word & kTypeIndexMask; }
    bool IsMarked() const { return (word & kMarkedBit) != 0; }
    bool IsPersistent() const { return (word & kPersistentBit) != 0; }
    bool IsKeptLoaded() const { return (word & kKeepLoadedBit) != 0; }
};

class GarbageCollectorThreadState;

// The marking visitor handed to reference-remap transfers: every visited reference that names an
// unmarked candidate marks it. Ids without a live candidate are ignored.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorThreadState& state);
    // Marks the referenced instance when it is an unmarked candidate; returns the id unchanged.
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags) override { return MarkReferencedInstance(instanceID); }
    SInt32 MarkReferencedInstance(SInt32 instanceID);
    ReferenceRemapTransfer& GetTransfer() { return m_Transfer; }

private:
    GarbageCollectorThreadState& m_State;
    ReferenceRemapTransfer m_Transfer;
};

// Everything one run marks with: the candidate table, the id-to-candidate map of the unmarked
// candidates, the work stack of marked candidates whose references are still to be visited, and
// the type filter of classes that hold no references.
class GarbageCollectorThreadState
{
public:
    using CandidateMap = HashMap<int32_t, uint32_t, IntegerKeyHasher>;

    GarbageCollectorThreadState();
    ~GarbageCollectorThreadState();
    GarbageCollectorThreadState(const GarbageCollectorThreadState&) = delete;
    GarbageCollectorThreadState& operator=(const GarbageCollectorThreadState&) = delete;

    dynamic_array<GarbageCollectorCandidate> candidates;
    // Made once the roots are marked; null before, when no id can be marked.
    CandidateMap* candidateIndices = nullptr;
    dynamic_array<uint32_t> workStack;
    const TypeAttributeLookup* noReferenceScan = nullptr;
    // True while a managed liveness walk runs: script components are walked by it.
    bool livenessRunning = false;
    GenericSlowGarbageCollector collector;
};

// Collects and deletes the unused assets. With lockAllocations, other threads may not allocate
// while the marking runs.
void UnloadUnusedAssetsImmediate(bool lockAllocations);
// The roots pass alone, over the candidates already in the state: what is never unloaded here
// leaves the table (the last entry taking its place) and scene components and kept-loaded
// objects are marked.
void MarkCollectionRoots(GarbageCollectorThreadState& state);
// Marks the candidate with this id when it is not marked yet; any other id is ignored.
void MarkInstanceIDAsRoot(int32_t instanceID, GarbageCollectorThreadState& state);
// Sets the candidate's mark and queues its references unless its class holds none.
void MarkCandidate(uint32_t candidateIndex, GarbageCollectorThreadState& state);
// Marks what the candidate references.
void MarkObjectReferences(GarbageCollectorThreadState& state, uint32_t candidateIndex);
