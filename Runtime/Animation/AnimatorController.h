// AnimatorController: the asset an Animator plays. It owns one compiled controller constant
// (a blob in its own arena, checked once at load), the clips its blend trees play, the names
// behind the constant's hashes ("m_TOS"), the state-machine behaviours with the ranges of the
// states they belong to, and the multithreading flag; after loading it becomes a dependent of
// its clips and builds the animation set of them. It evaluates nothing itself. Loaded on the
// loading or main thread, cleaned up and destroyed on the main thread; the constant and the
// animation set are read without locks by animator jobs while the controller is ready.
#pragma once

#include <map>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

class MonoBehaviour;

/// The names behind the constant's hashes, in ascending hash order; a read keeps the first
/// stored name of a hash.
struct ControllerNameTable
{
    std::map<UInt32, core::string> names;
};

template<>
struct SerializeTraits<ControllerNameTable>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_map; }
    template<class TransferFunction>
    static void Transfer(ControllerNameTable& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
        {
            std::vector<std::pair<UInt32, core::string>> entries;
            transfer.TransferSTLStyleArray(entries);
            data.names.clear();
            for (std::pair<UInt32, core::string>& entry : entries)
                data.names.emplace(entry.first, std::move(entry.second));
        }
        else
        {
            transfer.TransferSTLStyleMap(data.names);
        }
    }
};

class AnimatorController final : public RuntimeAnimatorController
{
public:
    typedef RuntimeAnimatorController Super;

    static constexpr uint64_t kAllocatorBlockSize = 4096;

    explicit AnimatorController(MemLabelId label);
    ~AnimatorController() override;

    /// Back to the state after construction, except the stored size; the users are told.
    void CleanupOnMainThread() override;
    /// Becomes a dependent of its clips and builds their animation set, once, when it has a constant.
    void AfterLoad(int mode) override;
    void CheckConsistency() override {}
    const TypeRecord* GetType() const override;

    quorrel::ControllerConstant* GetControllerConstant(int build) override { return m_Controller; }
    AnimationSet* GetAnimationSet() override { return m_AnimationSet; }
    AnimationClipVector& GetAnimationClips() override;
    /// The name of a hash, or "" when the table lacks it.
    const char* NameFromHash(uint32_t hash) const override;
    StateMachineBehaviourVector* GetStateMachineBehaviourList() override;
    const quorrel::StateMachineBehaviourDescription* GetBehaviourDescription() const override { return &m_StateMachineBehaviourVectorDescription; }
    bool IsMultiThreaded() const override { return m_MultiThreadedStateMachine; }
    AnimationClipVector CopyAnimationClips() const override;

    UInt32 GetControllerSize() const { return m_ControllerSize; }
    const std::map<UInt32, core::string>& GetNameTable() const { return m_TOS.names; }
    void AddName(UInt32 hash, const char* name) { m_TOS.names.emplace(hash, core::string(name)); }
    dynamic_array<PPtr<AnimationClip>>& GetClipReferences() { return m_AnimationClips; }
    dynamic_array<PPtr<MonoBehaviour>>& GetBehaviourReferences() { return m_StateMachineBehaviours; }
    quorrel::StateMachineBehaviourDescription& GetBehaviourDescriptionForEdit() { return m_StateMachineBehaviourVectorDescription; }
    void SetMultiThreaded(bool on) { m_MultiThreadedStateMachine = on; }
    /// Replaces the constant with a packed copy of constant in the controller's arena and records
    /// its byte size; false (nothing changed) when the constant fails the load check.
    bool SetControllerConstant(const quorrel::ControllerConstant& constant);

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(AnimatorController)

private:
    /// After a read: a constant refused by the load check is dropped with a log.
    void FinishRead(uint64_t blobBytesLeft);
    void RefreshDerivedLists();
    void ReleaseBlob();

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips;
    quorrel::memory::ChainedAllocator m_Allocator;
    quorrel::ControllerConstant* m_Controller = nullptr;
    UInt32 m_ControllerSize = 0;
    AnimationSet* m_AnimationSet = nullptr;
    ControllerNameTable m_TOS;
    bool m_MultiThreadedStateMachine = true;
    quorrel::StateMachineBehaviourDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours;
    // The same references in the forms the runtime base hands out.
    AnimationClipVector m_ClipReferences;
    StateMachineBehaviourVector m_BehaviourInstances;
};

/// Sorts behaviour ranges by (state id unsigned, layer signed) so that lookups can search them;
/// of equal keys the first stored one is kept.
void SortStateMachineBehaviourRanges(dynamic_array<quorrel::StateMachineBehaviourRange>& ranges);
