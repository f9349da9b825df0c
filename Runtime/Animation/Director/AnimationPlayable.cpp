/*
 * Provides the common ground of the animation graph nodes: evaluation records and their copying, a
 * counted temporary allocator, default node behaviour and helpers that walk connections. The
 * default node methods hand each request to the inputs found by FindAnimationInput, so a subclass
 * overrides just what it treats differently. Rebinding is driven by flags on the nodes: SetInput
 * marks changed inputs, PrepareBindings clears that mark on its way down, and MarkNeedsRebind
 * flags a node and the top of its chain. A record must be destroyed with the allocator that
 * created it.
 */
#include "Runtime/Animation/Director/AnimationPlayable.h"

#include <cmath>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Logging/LogAssert.h"

using namespace quorrel;

// ---- evaluation records ----

AnimationEvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* valueSet, bool rootMotion, bool humanoid, bool singleHumanPose,
                                                  memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AnimationEvaluationOutput), alignof(AnimationEvaluationOutput));
    if (memory == nullptr)
        return nullptr;
    // The failure path below hands a half-built record to DestroyEvaluationOutput, so the pointers
    // have to start as null.
    AnimationEvaluationOutput* output = new (memory) AnimationEvaluationOutput();
    output->values = CreateValueArray(valueSet, allocator);
    output->valueMask = CreateValueArrayMask(valueSet, allocator);
    bool ok = output->values != nullptr && output->valueMask != nullptr;
    // Humanoid evaluation needs the motion record even without root motion: humanoid with a single
    // human pose gives motion and one pose, and secondHumanPose stays null. Code that uses these
    // parts therefore tests them for null.
    if (ok && (rootMotion || humanoid))
    {
        void* record = allocator.Allocate(sizeof(RootMotionRecord), 16);
        output->motion = record != nullptr ? new (record) RootMotionRecord() : nullptr;
        ok = output->motion != nullptr;
        if (ok)
            ClearRootMotion(*output->motion);
    }
    if (ok && humanoid)
    {
        void* pose = allocator.Allocate(sizeof(HumanPose), 16);
        output->humanPose = pose != nullptr ? new (pose) HumanPose() : nullptr;
        ok = output->humanPose != nullptr;
        if (ok && !singleHumanPose)
        {
            void* second = allocator.Allocate(sizeof(HumanPose), 16);
            output->secondHumanPose = second != nullptr ? new (second) HumanPose() : nullptr;
            ok = output->secondHumanPose != nullptr;
        }
    }
    if (!ok)
    {
        DestroyEvaluationOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// The record goes last because it holds the pointers to its parts. Memory is returned without
// running destructors on the record, the motion or the poses, so a member that owns something
// would need its own release here.
void DestroyEvaluationOutput(AnimationEvaluationOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->values, allocator);
    DestroyValueArrayMask(output->valueMask, allocator);
    if (output->motion != nullptr)
        allocator.Deallocate(output->motion);
    if (output->humanPose != nullptr)
        allocator.Deallocate(output->humanPose);
    if (output->secondHumanPose != nullptr)
        allocator.Deallocate(output->secondHumanPose);
    allocator.Deallocate(output);
}

// Copies the motion data alone; motionWritten of the destination keeps its value, and a caller
// that relies on the flag has to set it. A part missing on either side is skipped.
void CopyOutputMotion(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask)
{
    if (source.motion != nullptr && destination.motion != nullptr)
        CopyRootMotion(*destination.motion, *source.motion, rootMotion, humanoid, mask);
}

void CopyOutputHumanPoses(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination, const HumanPoseMask& mask)
{
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        CopyHumanPoseMasked(*destination.humanPose, *source.humanPose, mask);
    if (source.secondHumanPose != nullptr && destination.secondHumanPose != nullptr)
        CopyHumanPoseMasked(*destination.secondHumanPose, *source.secondHumanPose, mask);
}

// The body mask limits motion and human poses, while the value array and its mask are copied
// without it. Neither written flag is carried over. Humanoid is tested here because
// CopyOutputHumanPoses has no such parameter.
void CopyEvaluationOutput(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination, bool rootMotion, bool humanoid,
                          const HumanPoseMask& mask)
{
    if (source.values != nullptr && destination.values != nullptr)
        CopyValueArray(*source.values, *destination.values);
    if (source.valueMask != nullptr && destination.valueMask != nullptr)
        CopyValueMask(*source.valueMask, *destination.valueMask);
    CopyOutputMotion(source, destination, rootMotion, humanoid, mask);
    if (humanoid)
        CopyOutputHumanPoses(source, destination, mask);
}

// With the flag down, a mixer adding this output does not raise its own motionWritten on its
// account.
void ResetOutputMotion(AnimationEvaluationOutput& output)
{
    if (output.motion != nullptr)
        ClearRootMotion(*output.motion);
    output.motionWritten = false;
}

void ResetOutputHumanPoses(AnimationEvaluationOutput& output)
{
    if (output.humanPose != nullptr)
        ResetHumanPose(*output.humanPose);
    if (output.secondHumanPose != nullptr)
        ResetHumanPose(*output.secondHumanPose);
    output.humanPoseWritten = false;
}

namespace
{
// Forwards to an inner allocator and counts uses. Frees are not subtracted, so the count is a
// running total and not the number of live blocks. Relaxed atomics suffice, as the number orders
// no other memory access.
class TemporaryAllocator final : public memory::Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t align) override
    {
        // Counted before the attempt, so a failed allocation counts too.
        m_Count.fetch_add(1, std::memory_order_relaxed);
        return m_Inner.Allocate(size, align);
    }
    void Deallocate(void* p) override { m_Inner.Deallocate(p); }
    uint64_t Count() const { return m_Count.load(std::memory_order_relaxed); }
    // Counts a use that needs no allocation, such as a mixer blending with its bound records: that
    // adds 1, while one that borrows adds 1 plus one per block.
    void Note() { m_Count.fetch_add(1, std::memory_order_relaxed); }

private:
    memory::QuorrelAllocator m_Inner{kMemTempJobAlloc};
    std::atomic<uint64_t> m_Count{0};
};

// The function-local static is built on first use, and C++ makes that construction thread-safe.
TemporaryAllocator& Temporaries()
{
    static TemporaryAllocator allocator;
    return allocator;
}
} // namespace

memory::Allocator& GetAnimationTemporaryAllocator()
{
    return Temporaries();
}

void NoteAnimationTemporaryUse()
{
    Temporaries().Note();
}

uint64_t GetAnimationTemporaryCount()
{
    return Temporaries().Count();
}

// A null body mask means the full body. The result refers to the input's own mask or to the shared
// static one, so it must not outlive the input's mask.
const HumanPoseMask& EvaluationBodyMask(const AnimationEvaluationInput& input)
{
    static const HumanPoseMask full = FullHumanPoseMask();
    return input.bodyMask != nullptr ? *input.bodyMask : full;
}

// ---- the base playable ----

AnimationPlayable::AnimationPlayable() : Playable(kPlayableKindAnimation), m_Allocator(kMemAnimation) {}

// Marks the change even when the base call returns false; the worst outcome is a needless rebind.
bool AnimationPlayable::SetInput(Playable* source, int index, int port)
{
    const bool result = Playable::SetInput(source, index, port);
    m_InputsChanged = 1;
    return result;
}

// Bindings go first, through the virtual call, while the subclass is still intact. Nothing of the
// object is touched after Playable::Destroy.
void AnimationPlayable::Destroy()
{
    DeallocateBindings();
    Playable::Destroy();
}

void AnimationPlayable::Bind(const AnimationEvaluationConstant& constant)
{
    AllocateBindings(constant);
}

// Hands the same output to every input in order, without weights, so a later input can overwrite
// an earlier one. This suits nodes that pass one input through; a node that combines several has
// to override it.
void AnimationPlayable::ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->ProcessMotion(constant, input, output);
}

void AnimationPlayable::ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->ProcessPose(constant, input, output);
}

void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectClips(clips);
}

// Clearing the mark at each level lets one call from the top settle the whole subtree, after which
// NeedsRebind is false until an input changes again.
void AnimationPlayable::PrepareBindings(const AnimationEvaluationConstant& constant, AnimationEvaluationOutput* output)
{
    m_InputsChanged = 0;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->PrepareBindings(constant, output);
}

// Weights multiply on the way down: 0.5 from above and an input weight of 0.4 reach the child as
// 0.2. Inputs of weight 0 are visited too, with weight 0.
void AnimationPlayable::CollectEvents(AnimationClipEventList& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectEvents(events, weight * GetBlendWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectControllerPlayables(playables);
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectClipPlayables(playables);
}

void AnimationPlayable::RegisterUser(UserList& users)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->RegisterUser(users);
}

// The base node owns no records, so binding it is a matter of flags. An override has to keep both
// up to date itself if it does not call this one.
void AnimationPlayable::AllocateBindings(const AnimationEvaluationConstant&)
{
    m_BindingsAllocated = 1;
    m_BindingsDirty = 0;
}

void AnimationPlayable::DeallocateBindings()
{
    m_BindingsAllocated = 0;
}

// Looks at changed inputs alone, here and below; the dirty marks set by MarkNeedsRebind are not
// consulted.
bool AnimationPlayable::NeedsRebind() const
{
    if (m_InputsChanged != 0)
        return true;
    for (int i = 0; i < GetInputCount(); ++i)
        if (const AnimationPlayable* child = FindAnimationInput(*this, i))
            if (child->NeedsRebind())
                return true;
    return false;
}

// The base has no answer of its own: the result is true as soon as an override somewhere below
// returns true.
bool AnimationPlayable::QuerySubtree() const
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (const AnimationPlayable* child = FindAnimationInput(*this, i))
            if (child->QuerySubtree())
                return true;
    return false;
}

// NaN fails the comparison as well and ends up as 0. The warning is given once per playable,
// because this runs for each input on each evaluation.
float AnimationPlayable::GetBlendWeight(int index)
{
    const float weight = GetInputWeight(index);
    if (weight >= 0.0f)
        return weight;
    // The blend kernels assume non-negative weights: a negative (or NaN) one blends as 0.
    if (m_NegativeWeightLogged == 0)
    {
        m_NegativeWeightLogged = 1;
        WarningString("Animation playable: a negative input weight blends as 0");
    }
    return 0.0f;
}

// The member pointer picks the class, which lets one function serve all node types. While the
// module is not loaded, or that class is null, the node reports the base playable's class.
PlayableScriptClass AnimationPlayable::ModuleScriptClass(ScriptingClassPtr AnimationScriptingClasses::*member) const
{
    if (AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded())
        if (classes->*member != nullptr)
            return classes->*member;
    return Playable::GetScriptClass();
}

// Null is refused first, so an unresolved class cannot match.
bool AnimationPlayable::IsOfModuleScriptClass(PlayableScriptClass klass, ScriptingClassPtr AnimationScriptingClasses::*member) const
{
    return klass != nullptr && (klass == ModuleScriptClass(member) || Playable::IsOfScriptClass(klass));
}

// ---- connections ----

AnimationPlayable* FindAnimationInput(const Playable& playable, int index)
{
    const Playable* current = &playable;
    // A chain of nodes of other kinds is walked through each one's input at the entry's port;
    // the walk is bounded so that a cycle in a corrupt graph cannot hang it.
    for (int depth = 0; depth < 1024; ++depth)
    {
        if (index < 0 || index >= current->GetInputCount())
            return nullptr;
        const PlayableConnection& entry = current->GetInput(index);
        if (!entry.HoldsPlayable())
            return nullptr;
        if (entry.playable->m_Kind == kPlayableKindAnimation)
            return static_cast<AnimationPlayable*>(entry.playable);
        // The entry's port becomes the input index on the next node. If input 0 leads to port 2 of
        // a node of another kind, the walk goes on at that node's input 2.
        index = entry.port;
        current = entry.playable;
    }
    return nullptr;
}

// The marks are cleared after the connect, so that those it set are covered, and also when it
// failed. The marker pointer stands for no node and has to be ruled out before m_Kind is read.
bool ConnectAnimation(Playable* source, Playable* destination, int sourcePort, int destinationInput)
{
    const bool connected = Playable::Connect(source, sourcePort, destination, destinationInput);
    for (Playable* side : {source, destination})
        if (side != nullptr && side != kPlayableConnectionMarker && side->m_Kind == kPlayableKindAnimation)
            static_cast<AnimationPlayable*>(side)->ClearInputsChanged();
    return connected;
}

// Destination must be a real node, as it is read without a test. The former source keeps its mark.
void DisconnectAnimationInput(Playable* destination, int index)
{
    Playable::DisconnectInputAt(destination, index);
    if (destination->m_Kind == kPlayableKindAnimation)
        static_cast<AnimationPlayable*>(destination)->ClearInputsChanged();
}

// Climbs through single outputs to the last animation node: for a clip under a mixer under a node
// of another kind, the result is the mixer. Any node on the way with two or more outputs gives
// null, since there is no single top then. Unlike FindAnimationInput, it does not pass through
// other kinds. The depth limit ends the climb in a cycle.
AnimationPlayable* FindPassThroughTop(Playable* playable)
{
    Playable* current = playable;
    for (int depth = 0; current != nullptr && depth < 1024; ++depth)
    {
        if (current->GetOutputCount() > 1)
            return nullptr;
        Playable* parent = current->GetOutputCount() == 1 ? current->GetOutput(0).playable : nullptr;
        if (parent == nullptr)
            return current->m_Kind == kPlayableKindAnimation ? static_cast<AnimationPlayable*>(current) : nullptr;
        if (parent == kPlayableConnectionMarker)
            return nullptr;
        if (parent->m_Kind != kPlayableKindAnimation)
            return current->m_Kind == kPlayableKindAnimation ? static_cast<AnimationPlayable*>(current) : nullptr;
        current = parent;
    }
    return nullptr;
}

// The node gets its own dirty mark and the top a subtree mark; nodes between them get none. If the
// node is itself the top, or no single top exists, its own mark is all that is set.
void MarkNeedsRebind(AnimationPlayable& playable)
{
    playable.m_BindingsDirty = 1;
    AnimationPlayable* top = FindPassThroughTop(&playable);
    if (top != nullptr && top != &playable)
        top->m_SubtreeDirty = 1;
}
