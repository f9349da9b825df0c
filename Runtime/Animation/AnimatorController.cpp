/*
 * Loads, stores and replaces the compiled constant of an animator controller and keeps the lists
 * that go with it in step. A read in Transfer fills the arena, FinishRead drops a constant that
 * fails its check, and AfterLoad then links the clips and builds the animation set in the same
 * arena. Because both live in m_Allocator, ReleaseBlob gives them up together and pointers to
 * either end there. m_AnimationClips and m_StateMachineBehaviours are the serialized references;
 * m_ClipReferences and m_BehaviourInstances are copies that RefreshDerivedLists rewrites from
 * them.
 */
#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/Format.h"

namespace AnimatorControllerDetail
{
// The initialiser does the work: it registers the factory, object size and class initialiser
// during static initialisation. The bool only gives that call a place to run.
const bool kAnimatorControllerAttached = AttachClassImplementation(ClassType::AnimatorController,
    ClassImplementation{&AnimatorController::Produce, static_cast<int32_t>(sizeof(AnimatorController)), &AnimatorController::InitializeClass, nullptr, nullptr});

/// One (state or state machine, layer) key of the behaviour ranges.
struct StateKey
{
    UInt32 m_StateID = 0;
    SInt32 m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // These strings are the stored property names and their order is the stored order, so
        // changing either breaks the match with data already written.
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    UInt32 m_StartIndex = 0;
    UInt32 m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

/// The stored pair sequence, serialized as a map but kept in the stored order.
struct StateRangeTable
{
    // A vector rather than a map, so duplicate keys survive the read and
    // SortStateMachineBehaviourRanges decides which one stays.
    std::vector<std::pair<StateKey, StateRange>> pairs;
};

/// The stored form of the behaviour description.
struct StoredBehaviourDescription
{
    StateRangeTable ranges;
    dynamic_array<UInt32> indices{kMemAnimation};

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The cast is unchecked; it relies on InitializeClass registering this callback for
// AnimatorController receivers alone.
void OnClipChanged(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->NotifyDependents(kDidModifyAnimatorController);
}
} // namespace AnimatorControllerDetail

// Reports the type string of a map while moving the data as an array of pairs, so the stored
// layout is a map's but no key order or uniqueness is enforced here.
template<>
struct SerializeTraits<AnimatorControllerDetail::StateRangeTable>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_map; }
    template<class TransferFunction>
    static void Transfer(AnimatorControllerDetail::StateRangeTable& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.pairs);
    }
};

template<class TransferFunction>
void AnimatorControllerDetail::StoredBehaviourDescription::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ranges, "m_StateMachineBehaviourRanges");
    transfer.Transfer(indices, "m_StateMachineBehaviourIndices");
    transfer.Align();
}

// Works in place and may shrink the array. For example (7,0), (3,1) first, (3,0), (3,1) second
// becomes (3,0), (3,1) first, (7,0).
void SortStateMachineBehaviourRanges(dynamic_array<quorrel::StateMachineBehaviourRange>& ranges)
{
    auto less = [](const quorrel::StateMachineBehaviourRange& a, const quorrel::StateMachineBehaviourRange& b) {
        return a.id != b.id ? a.id < b.id : a.layerIndex < b.layerIndex;
    };
    // Sorted input without duplicates is left untouched. In a sorted array a neighbour pair that
    // is not strictly ascending must be equal, so the second test finds exactly the duplicates.
    if (std::is_sorted(ranges.begin(), ranges.end(), less) &&
        std::adjacent_find(ranges.begin(), ranges.end(), [&](const auto& a, const auto& b) { return !less(a, b); }) == ranges.end())
        return;
    // Stability matters: entries with equal keys keep their stored order, which is what lets
    // std::unique below keep the first stored one.
    std::stable_sort(ranges.begin(), ranges.end(), less);
    // A lookup finds one entry per key: the first stored one.
    auto last = std::unique(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.id == b.id && a.layerIndex == b.layerIndex; });
    ranges.resize_uninitialized(static_cast<size_t>(last - ranges.begin()));
}

AnimatorController::AnimatorController(MemLabelId label)
    : Super(label), m_AnimationClips(label), m_Allocator(label, kAllocatorBlockSize), m_StateMachineBehaviours(label), m_ClipReferences(label)
{
}

AnimatorController::~AnimatorController()
{
    // The constant and the animation set live only in the arena's blocks: released all at once.
    m_AnimationSet = nullptr;
    m_Controller = nullptr;
    m_Allocator.FreeAll();
}

Object* AnimatorController::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(AnimatorController, label, 16)(label);
}

void AnimatorController::InitializeClass()
{
    quorrel::RegisterControllerConstantNameConversions();
    MessageHandler& handler = GetMessageHandler();
    // A modified clip and a deleted one take the same path: the controller's own dependents are
    // told that the controller changed, and no clip list is edited here.
    handler.RegisterMessageCallback(&ClassType::AnimatorController, kDidModifyMotion, &AnimatorControllerDetail::OnClipChanged, nullptr);
    handler.RegisterMessageCallback(&ClassType::AnimatorController, kDidDeleteMotion, &AnimatorControllerDetail::OnClipChanged, nullptr);
}

const TypeRecord* AnimatorController::GetType() const
{
    return &ClassType::AnimatorController;
}

// Can be called with nothing loaded. The set is destroyed before FreeAll because its memory
// belongs to the arena. m_ControllerSize is left alone, so a caller that drops the constant for
// good has to reset it itself, as FinishRead does.
void AnimatorController::ReleaseBlob()
{
    // The animation set was built in the arena too.
    if (m_AnimationSet != nullptr)
        DestroyAnimationSet(m_AnimationSet, m_Allocator);
    m_AnimationSet = nullptr;
    m_Controller = nullptr;
    m_Allocator.FreeAll();
}

void AnimatorController::CleanupOnMainThread()
{
    ReleaseBlob();
    m_TOS.names.clear();
    m_AnimationClips.clear_and_free();
    m_StateMachineBehaviours.clear_and_free();
    m_StateMachineBehaviourVectorDescription.ranges.clear_and_free();
    m_StateMachineBehaviourVectorDescription.indices.clear_and_free();
    m_MultiThreadedStateMachine = true;
    // The source lists are empty by now, so this empties the derived ones too, before the base
    // class tells the users and they look at the controller again.
    RefreshDerivedLists();
    // Tells the users, then unlinks the clips and the users.
    Super::CleanupOnMainThread();
}

// Runs its body once per constant: an existing animation set, or no constant at all, ends it
// early. After ReleaseBlob the set is null, so the next call builds a new one.
void AnimatorController::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (m_AnimationSet != nullptr || m_Controller == nullptr)
        return;
    RelinkAnimationClips();
    m_AnimationSet = BuildAnimationSetFromClipReferences(m_AnimationClips, m_Allocator);
}

// The list is rewritten on each call because GetClipReferences hands out the source array for
// editing. Changes made to the returned list do not reach m_AnimationClips and are lost at the
// next refresh.
AnimationClipVector& AnimatorController::GetAnimationClips()
{
    GetControllerConstant(1);
    RefreshDerivedLists();
    return m_ClipReferences;
}

// Hands out a member, not a copy: the next refresh overwrites its contents and may move its
// storage.
StateMachineBehaviourVector* AnimatorController::GetStateMachineBehaviourList()
{
    RefreshDerivedLists();
    return &m_BehaviourInstances;
}

// Reads the serialized references directly, so it can stay const and leaves the derived lists as
// they are; the result is a snapshot that later edits do not change.
AnimationClipVector AnimatorController::CopyAnimationClips() const
{
    AnimationClipVector copy(m_AnimationClips.get_memory_label());
    copy.resize_uninitialized(m_AnimationClips.size());
    for (size_t i = 0; i < m_AnimationClips.size(); ++i)
        copy[i] = PPtr<Motion>(m_AnimationClips[i].GetInstanceID());
    return copy;
}

// The pointer refers to the string inside the table, so it must not be kept across a read or
// CleanupOnMainThread, both of which clear the table.
const char* AnimatorController::NameFromHash(uint32_t hash) const
{
    const auto found = m_TOS.names.find(hash);
    return found != m_TOS.names.end() ? found->second.c_str() : "";
}

// Each element is assigned right after the uninitialized resize, so the derived lists end with the
// same length and order as their sources and an index means the same entry in both.
void AnimatorController::RefreshDerivedLists()
{
    m_ClipReferences.resize_uninitialized(m_AnimationClips.size());
    for (size_t i = 0; i < m_AnimationClips.size(); ++i)
        m_ClipReferences[i] = PPtr<Motion>(m_AnimationClips[i].GetInstanceID());
    m_BehaviourInstances.resize_uninitialized(m_StateMachineBehaviours.size());
    for (size_t i = 0; i < m_StateMachineBehaviours.size(); ++i)
        m_BehaviourInstances[i] = m_StateMachineBehaviours[i].GetInstanceID();
}

// Goes through three copies: one to complete, one packed to learn the final size, and one in the
// controller's arena. The animation set goes with the old constant and stays null until AfterLoad
// builds it again.
bool AnimatorController::SetControllerConstant(const quorrel::ControllerConstant& constant)
{
    core::string reason;
    if (!quorrel::CheckControllerConstant(constant, reason))
    {
        ErrorStringObject(Format("AnimatorController '%s' refuses its new constant: %s", GetName(), reason.c_str()), GetInstanceID());
        return false;
    }
    // A load creates the target of every pointer (the stored form always holds one), so the
    // constant is completed the same way before its size is taken: a later load then fits the
    // one block the stored size reserves.
    quorrel::memory::ChainedAllocator completed(GetMemoryLabel(), kAllocatorBlockSize);
    size_t size = 0;
    // The write below adds missing targets, so it must work on a copy and not on the caller's
    // constant.
    void* copy = quorrel::CopyBlob(const_cast<quorrel::ControllerConstant&>(constant), completed, size);
    if (copy == nullptr)
        return false;
    quorrel::ControllerConstant* whole = static_cast<quorrel::ControllerConstant*>(copy);
    {
        // The written bytes are thrown away. The pass is run for its side effect: pointers without
        // a target get one, allocated from completed.
        BlockMemoryCacheWriter discard(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(discard, 0);
        quorrel::SetBlobAllocator(write, &completed);
        write.Transfer(*whole, "m_Controller");
        write.CompleteWriting();
    }
    quorrel::memory::ChainedAllocator packed(GetMemoryLabel(), kAllocatorBlockSize);
    // Copies again because completing may have added objects; size is overwritten here with the
    // size of the completed constant.
    void* block = quorrel::CopyBlob(*whole, packed, size);
    if (block == nullptr)
        return false;
    // The argument is no longer read after this point, so it may be the controller's own current
    // constant, whose memory is freed here.
    ReleaseBlob();
    if (!m_Allocator.Reserve(size))
        return false;
    void* own = m_Allocator.Allocate(size, 16);
    if (own == nullptr)
        return false;
    // A plain byte copy moves the whole blob, which requires that it is contiguous and that its
    // internal references do not depend on its address.
    std::memcpy(own, block, size);
    m_Controller = static_cast<quorrel::ControllerConstant*>(own);
    m_ControllerSize = static_cast<UInt32>(size);
    return true;
}

void AnimatorController::FinishRead(uint64_t blobBytesLeft)
{
    if (m_Controller == nullptr)
        return;
    core::string reason;
    // UINT64_MAX marks a transfer that cannot tell how many bytes remain, and skips this bound.
    // Otherwise a stored size too large for the remaining data is refused before the constant
    // itself is examined.
    if (blobBytesLeft != UINT64_MAX && m_ControllerSize > blobBytesLeft * quorrel::kBlobMemoryPerStoredByte + 64)
        reason = Format("a stored size of %u for %llu bytes", m_ControllerSize, static_cast<unsigned long long>(blobBytesLeft));
    else
        quorrel::CheckControllerConstant(*m_Controller, reason);
    if (reason.empty())
        return;
    // The animators treat a controller without a constant as empty.
    ErrorStringObject(Format("AnimatorController '%s' has a corrupt controller constant (%s); it is treated as empty", GetName(), reason.c_str()),
                      GetInstanceID());
    ReleaseBlob();
    m_ControllerSize = 0;
}

// One body serves reading, writing and reference remapping. Remapping visits only the two
// reference arrays, since the other fields hold no object references. The order of the calls is
// the stored order.
template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    using namespace AnimatorControllerDetail;
    transfer.SetVersion(5);
    Super::Transfer(transfer);
    transfer.Align();
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    if constexpr (!kRemap)
    {
        uint64_t blobBytesLeft = UINT64_MAX;
        // Measured before the blob is transferred, because the transfer moves the read position
        // and FinishRead needs the amount that was available to it.
        if constexpr (quorrel::detail::IsStreamedRead<TransferFunction>::value)
            blobBytesLeft = transfer.GetCache().GetBytesLeftInRange();
        else if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            blobBytesLeft = quorrel::detail::CheckedBytesLeft(transfer);
        if constexpr (TransferFunction::IsReading())
        {
            // A new read builds a new blob.
            if (m_AnimationSet != nullptr)
                DestroyAnimationSet(m_AnimationSet, m_Allocator);
            m_AnimationSet = nullptr;
        }
        // Remembered so that only a constant created by this very read is dropped below; one that
        // existed before stays when the stored data has no such property.
        const bool hadConstant = m_Controller != nullptr;
        quorrel::TransferBlobRoot(transfer, m_ControllerSize, "m_ControllerSize", m_Controller, "m_Controller", m_Allocator, GetName());
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            // Stored data without a constant leaves none: the controller is empty, not a default one.
            if (!hadConstant && !transfer.DidReadLastProperty())
                ReleaseBlob();
        }
        if constexpr (TransferFunction::IsReading())
            FinishRead(blobBytesLeft);
        transfer.Transfer(m_TOS, "m_TOS");
    }
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Align();
    if constexpr (!kRemap)
    {
        // The runtime keeps flat ranges while the stored form is a map of key to range, so the
        // data passes through this temporary in both directions.
        StoredBehaviourDescription stored;
        if constexpr (!TransferFunction::IsReading())
        {
            for (const quorrel::StateMachineBehaviourRange& range : m_StateMachineBehaviourVectorDescription.ranges)
                stored.ranges.pairs.push_back({StateKey{range.id, range.layerIndex}, StateRange{range.start, range.count}});
            stored.indices.assign(m_StateMachineBehaviourVectorDescription.indices.begin(), m_StateMachineBehaviourVectorDescription.indices.end());
        }
        transfer.Transfer(stored, "m_StateMachineBehaviourVectorDescription");
        if constexpr (TransferFunction::IsReading())
        {
            dynamic_array<quorrel::StateMachineBehaviourRange>& ranges = m_StateMachineBehaviourVectorDescription.ranges;
            ranges.clear();
            for (const auto& pair : stored.ranges.pairs)
                ranges.push_back({pair.first.m_StateID, pair.first.m_LayerIndex, pair.second.m_StartIndex, pair.second.m_Count});
            // Stored order is not trusted to be sorted; lookups need ascending unique keys, so
            // each read sorts again.
            SortStateMachineBehaviourRanges(ranges);
            m_StateMachineBehaviourVectorDescription.indices.assign(stored.indices.begin(), stored.indices.end());
        }
    }
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Align();
    if constexpr (!kRemap)
    {
        transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kMetaInternalField);
        transfer.Align();
    }
    // Reading and remapping both change the instance ids in the source arrays, so the derived
    // copies would otherwise name the old objects.
    if constexpr (TransferFunction::IsReading() || kRemap)
        RefreshDerivedLists();
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)
