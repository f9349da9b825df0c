// The base of every playable that produces animation (clips, mixers, layer mixers, poses,
// state-machine mixers, animator controllers) and the records that travel through its two
// evaluation steps: the evaluation constant the animator fills, the per-call input and the output
// with its flag word. Animation playables find their inputs through nodes of other kinds (a
// script node between a mixer and a clip is transparent), bind to the animator's value layout
// before they are evaluated, and answer tree queries (clips, events, controller playables).
// Building, binding and the queries run on the main thread; the two steps run inside the
// animator's jobs, each animator on its own playables and outputs.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Runtime/Animation/Quorrel/RootMotion.h"
#include "Runtime/Animation/Quorrel/ValueArray.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Director/Core/Playable.h"

class AnimationClip;
class AnimationClipPlayable;
class AnimatorControllerPlayable;
class Object;
class UserList;
struct GenericBinding;
struct AnimationScriptingClasses;

/// The animator's value binding record: a value constant laid out like the value set whose
/// identifiers are the bound transform path hashes (layer masks select by them), and the generic
/// bindings of the float values (binding i drives float value i) with the persistent type id that
/// marks a binding of the animator itself (its parameters).
struct AnimatorValueBinding
{
    const quorrel::ValueArrayConstant* valueConstant = nullptr;
    const GenericBinding* floatBindings = nullptr;
    uint32_t floatBindingCount = 0;
    int32_t animatorTypeID = 0;
};

/// Filled by the animator for its current layout; read-only for playables.
struct AnimationEvaluationConstant
{
    const quorrel::ValueArrayConstant* valueSet = nullptr;
    const quorrel::ValueArray* defaultValues = nullptr;
    const AnimatorValueBinding* binding = nullptr;
    const quorrel::AvatarConstant* avatar = nullptr;
    /// The clip binding list: per clip of the animator its curve-to-value maps.
    const quorrel::RuntimeClipSet* clipSet = nullptr;
    int32_t gravityValueIndex = -1;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    bool hasRootBindings = false;
    bool allAtDefault = false;
    bool rootMotion = false;
    bool humanoid = false;
    bool singleHumanPose = false;
    bool accumulateLoops = false;
};

/// The animator's evaluation input as the playables read it.
struct AnimatorAvatarInput
{
    float deltaTime = 0.0f;
    int32_t targetIndex = -1; ///< target matching: -1 none
    float targetTime = 0.0f;
    bool linearVelocityBlending = false;
};

/// One evaluation call; a step may hand a modified copy to its inputs.
struct AnimationEvaluationInput
{
    bool floatValues = false;
    quorrel::ValueArrayMask* valueMask = nullptr;
    AnimatorAvatarInput* avatarInput = nullptr;
    bool additive = false;
    const quorrel::HumanPoseMask* bodyMask = nullptr;
    const quorrel::ValueArray* defaultValues = nullptr;
    const quorrel::ValueArray* layerStartValues = nullptr;
};

struct AnimationEvaluationOutput
{
    quorrel::ValueArray* values = nullptr;
    quorrel::ValueArrayMask* valueMask = nullptr;
    quorrel::RootMotionRecord* motion = nullptr; ///< with root motion or humanoid
    bool motionWritten = false;
    quorrel::HumanPose* humanPose = nullptr;       ///< humanoid
    quorrel::HumanPose* secondHumanPose = nullptr; ///< humanoid without single human pose
    bool humanPoseWritten = false;
};

/// The defaults a step completes from: the input's, else the constant's.
inline const quorrel::ValueArray* EvaluationDefaults(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input)
{
    return input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues;
}
/// The body mask of the enclosing layer (the full mask outside layers).
const quorrel::HumanPoseMask& EvaluationBodyMask(const AnimationEvaluationInput& input);

/// What a step writes into: the output and the flag word steps OR together.
struct AnimationOutputPair
{
    AnimationEvaluationOutput* output = nullptr;
    uint32_t* flags = nullptr;
};

/// Null when the allocator runs short (what was made is freed).
AnimationEvaluationOutput* CreateEvaluationOutput(const quorrel::ValueArrayConstant* valueSet, bool rootMotion, bool humanoid, bool singleHumanPose,
                                                  quorrel::memory::Allocator& allocator);
void DestroyEvaluationOutput(AnimationEvaluationOutput* output, quorrel::memory::Allocator& allocator);
void CopyEvaluationOutput(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination, bool rootMotion, bool humanoid,
                          const quorrel::HumanPoseMask& mask);
void CopyOutputMotion(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination, bool rootMotion, bool humanoid,
                      const quorrel::HumanPoseMask& mask);
void CopyOutputHumanPoses(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination, const quorrel::HumanPoseMask& mask);
void ResetOutputMotion(AnimationEvaluationOutput& output);
void ResetOutputHumanPoses(AnimationEvaluationOutput& output);

/// The allocator of the temporaries inside an evaluation step (the temporary job label). Every
/// record it hands out, and every use of a blend's temporary record a playable keeps, is counted,
/// so that callers can tell when a step worked in place.
quorrel::memory::Allocator& GetAnimationTemporaryAllocator();
void NoteAnimationTemporaryUse();
uint64_t GetAnimationTemporaryCount();

/// One clip's events over one evaluation, consumed by the event dispatcher.
struct AnimationClipEventRecord
{
    AnimationClip* clip = nullptr;
    float to = 0.0f;
    float from = 0.0f;
    AnimatorStateInfo stateInfo;
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
    float speed = 1.0f;
    bool fire = true;
};

using AnimationClipEventList = dynamic_array<AnimationClipEventRecord>;

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override = default;

    bool SetInput(Playable* source, int index, int port) override;
    void Destroy() override;

    virtual void Bind(const AnimationEvaluationConstant& constant);
    virtual void ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output);
    virtual void ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output);
    virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
    virtual void PrepareBindings(const AnimationEvaluationConstant& constant, AnimationEvaluationOutput* output);
    virtual void CollectEvents(AnimationClipEventList& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    virtual void RegisterUser(UserList& users);
    virtual void AllocateBindings(const AnimationEvaluationConstant& constant);
    virtual void DeallocateBindings();
    virtual bool NeedsRebind() const;
    virtual bool QuerySubtree() const;
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetEventWeight(float) {}

    bool InputsChanged() const { return m_InputsChanged != 0; }
    bool NeedsPrepare() const { return m_NeedsPrepare != 0; }
    bool BindingsDirty() const { return m_BindingsDirty != 0; }
    bool SubtreeDirty() const { return m_SubtreeDirty != 0; }
    bool BindingsAllocated() const { return m_BindingsAllocated != 0; }
    void ClearInputsChanged() { m_InputsChanged = 0; }
    void SetNeedsPrepare(bool on) { m_NeedsPrepare = on ? 1 : 0; }
    void SetSubtreeDirty(bool on) { m_SubtreeDirty = on ? 1 : 0; }

    /// The weight of input `index` for blending: negative (or NaN) weights count as 0, and the
    /// first one a playable meets is logged.
    float GetBlendWeight(int index);

protected:
    // Classes with a managed class of their own answer it from the animation module's table
    // (the base answer while that module's assembly is not loaded).
    PlayableScriptClass ModuleScriptClass(ScriptingClassPtr AnimationScriptingClasses::*member) const;
    bool IsOfModuleScriptClass(PlayableScriptClass klass, ScriptingClassPtr AnimationScriptingClasses::*member) const;

    quorrel::memory::QuorrelAllocator m_Allocator;
    uint8_t m_InputsChanged = 0;
    uint8_t m_NeedsPrepare = 0;
    uint8_t m_BindingsDirty = 0;
    uint8_t m_SubtreeDirty = 0;
    uint8_t m_BindingsAllocated = 0;
    uint8_t m_NegativeWeightLogged = 0;

    friend void MarkNeedsRebind(AnimationPlayable& playable);
};

/// The animation playable feeding input `index`, through nodes of other kinds; null when none.
AnimationPlayable* FindAnimationInput(const Playable& playable, int index);
/// Connect, then clear inputs changed on both sides.
bool ConnectAnimation(Playable* source, Playable* destination, int sourcePort, int destinationInput);
void DisconnectAnimationInput(Playable* destination, int index);
/// The top animation playable of the pass-through chain the playable is in; null when the chain
/// branches, ends in something that is not a playable or starts with a node of another kind.
AnimationPlayable* FindPassThroughTop(Playable* playable);
/// Bindings dirty on the playable and subtree dirty on the top of its chain when that differs.
void MarkNeedsRebind(AnimationPlayable& playable);
