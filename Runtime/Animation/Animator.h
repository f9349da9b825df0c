// Animator: the component that animates its game object's hierarchy from an animator controller
// and, optionally, an avatar. It binds the avatar and the controller's values to the transforms
// and properties below it, owns a playable graph with an animation output and an animator
// controller playable, and is updated by the two passes its outputs register with the director
// (AnimatorUpdate.cpp): a state-machine pass (state machines, events, behaviour messages, root
// motion) and a write pass (pose evaluation and the writes). Renderers below it decide whether it
// is visible for culling. Scripts set the controller's parameters and ask about its states
// (AnimatorParameters.cpp). Main thread, except the per-animator evaluation inside the passes'
// jobs, which touches only the animator's own records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/Animation/Quorrel/SkeletonPose.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Transform/TransformHierarchy.h"

class AnimationSet;
class AnimatorControllerPlayable;
class Avatar;
class PlayableGraph;
class Renderer;
class RuntimeAnimatorController;
class Transform;

/// The animator's global skeleton pose for skinning: one affine matrix per avatar skeleton node,
/// the root bone's global rotation and, when the pose had to be built for the request, the
/// temporary copy the caller frees (job temporary allocator).
struct AnimatorSkinningPose
{
    const quorrel::SkeletonMatrixPose* global = nullptr;
    quorrel::float4 rootRotation{0.0f, 0.0f, 0.0f, 1.0f};
    quorrel::SkeletonMatrixPose* temporary = nullptr;
};

/// What the root motion step hands to built-in receivers with "OnAnimatorMoveBuiltin".
struct AnimatorRootMotionData
{
    Vector3f deltaPosition = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    float gravityWeight = 0.0f;
    bool handled = false;
};

class Animator final : public Behaviour, public AnimationOutputTarget, public IAnimatorSkeletonSource
{
public:
    enum CullingMode : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    enum StateFlag : uint32_t
    {
        kFlagInUpdate = 1,
        kFlagFiringEvents = 2,
        kFlagSendingIK = 4,
        kFlagSendingMove = 8,
        kFlagRebuildingAll = 16,
        kFlagForwardingMotion = 32,
    };
    /// Codes of the parameter calls (ORed over the controller playables).
    enum ParameterCode : int32_t
    {
        kParameterNoControllerPlayable = 0,
        kParameterNoBoundOutputs = 64,
    };
    static constexpr int kClassVersion = 3;
    static constexpr const char* kOutputName = "AnimatorOuput";

    explicit Animator(MemLabelId label);
    ~Animator() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    void Deactivate(int deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- the output target ----
    void AddBoundOutput(AnimationPlayableOutput* output) override;
    void RemoveBoundOutput(AnimationPlayableOutput* output) override;
    int GetUpdateMode() const override { return m_UpdateMode; }
    void SourceChanged(Playable* source, int port) override;

    // ---- stored settings ----
    Avatar* GetAvatar() const override;
    void SetAvatar(Avatar* avatar);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    void SetUpdateMode(int32_t mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool on) { m_ApplyRootMotion = on; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool on) { m_LinearVelocityBlending = on; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    bool HasTransformHierarchy() const override { return m_HasTransformHierarchy; }
    /// The bound avatar's constant, or before binding the avatar's (null without one).
    const quorrel::AvatarConstant* GetAvatarConstant() const override;
    void SetHasTransformHierarchy(bool on) { m_HasTransformHierarchy = on; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool on) { m_AllowConstantClipSamplingOptimization = on; }

    // ---- bindings and graph (AnimatorBindings.cpp) ----
    void ReleaseBindings();
    void BuildBindings();
    void RefreshBindings(bool resetValues);
    /// Builds what is missing; true when both binding records exist.
    bool EnsureBound();
    bool IsBound() const { return m_AvatarBindings.bound && m_ControllerBindings.valid; }
    bool HasAvatarBindings() const { return m_AvatarBindings.bound; }
    void EnsureGraph();
    void EnsureControllerPlayable();
    void WriteDefaultValues();
    /// The transform the avatar's skeleton matches best (the animator's own without a skeleton).
    Transform* FindAvatarRoot();
    Transform* GetAvatarRoot() const { return m_AvatarBindings.root; }
    PlayableGraph* GetGraph() const;
    AnimationPlayableOutput* GetOutput() const;
    AnimatorControllerPlayable* GetControllerPlayable() const;
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    int GetMaxLayerCount() const { return m_MaxLayerCount; }
    size_t GetBoundOutputCount() const { return m_BoundOutputs.size(); }
    AnimationPlayableOutput* GetBoundOutput(size_t index) const { return m_BoundOutputs[index].output; }
    /// The clips the bound playables play, when the set was generated from them.
    const dynamic_array<AnimationClip*>& GetClipList() const { return m_ClipList; }
    const AnimationSet* GetAnimationSet() const { return m_ControllerBindings.set; }
    /// The bound transform of the set's transform binding i (null when unbound or destroyed).
    Transform* GetBoundTransform(size_t binding) const;
    size_t GetBoundTransformCount() const { return m_ControllerBindings.transforms.size(); }
    const AnimationEvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }
    const AnimationEvaluationOutput* GetEvaluationOutput() const { return m_AvatarBindings.output; }
    JobFence* GetPoseFence() override { return &m_AvatarBindings.poseFence; }
    /// Whether the bound avatar is humanoid (a human whose skeleton has nodes): the write pass
    /// then retargets the human pose, solves its IK goals and writes the avatar skeleton.
    bool IsHumanoid() const { return m_Humanoid.active; }
    /// The avatar skeleton's local pose the humanoid write pass last built (null unless humanoid).
    const quorrel::SkeletonPose* GetAvatarSkeletonPose() const { return m_Humanoid.skeletonPose; }
    /// The humanoid records' human pose (IK goals are set on it inside "OnAnimatorIK").
    quorrel::HumanPose* GetHumanPose() const { return m_AvatarBindings.output != nullptr ? m_AvatarBindings.output->humanPose : nullptr; }
    /// The global skeleton pose an optimised hierarchy skins from, published by the pass that
    /// evaluates it (null: none yet). Read by skinning jobs that depend on the pose fence.
    void SetSkinningPose(const quorrel::SkeletonMatrixPose* pose) { m_SkinningPose = pose; }
    /// False when the animator has no global pose to skin from.
    bool GetSkinningPose(int32_t rootBone, const TransformAccess& animatorTransform, AnimatorSkinningPose& out) const;

    // ---- visibility ----
    void UpdateVisibility();
    bool IsVisible() const { return m_Visible; }
    const dynamic_array<int32_t>& GetVisibleRenderers() const { return m_VisibleRenderers; }
    /// Called by renderer events; public for the tests that raise them.
    void SetVisible(bool visible);

    // ---- update (AnimatorUpdate.cpp) ----
    static void StateMachinePass(const dynamic_array<PlayableOutput*>& outputs, int phase);
    static void WritePass(const dynamic_array<PlayableOutput*>& outputs, int phase);
    /// The two passes over the outputs (both run in this order when both flags are set).
    static void UpdateAnimators(const dynamic_array<PlayableOutput*>& outputs, bool stateMachine, bool write, bool forced);
    /// The clock of the animator's next pass for a graph delta.
    float ComputeDeltaTime(float graphDelta) const;
    bool HasFlag(StateFlag flag) const { return (m_Flags & flag) != 0; }
    /// Whether a pass of UpdateAnimators is running (its items hold the animators' bindings).
    static bool IsPassRunning();
    /// How many write jobs (transform hierarchies) the last write pass ran.
    static int GetLastWriteJobCount();
    /// Whether the animator wants its state-machine pass even while culled.
    bool IsPending() const { return m_Pending; }
    /// Sends the behaviour messages of the bit set to the controller playables' behaviours; true
    /// when one went out.
    bool SendStateMessages(int32_t messages);

    // ---- root motion (AnimatorRootMotion.cpp) ----
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    /// Job side: turns the evaluation output's motion record into world deltas and velocities.
    void ComputeRootMotion(float deltaTime);
    /// Main thread: the move messages, the built-in move and the root bindings.
    void ApplyRootMotion();

    // ---- parameters and queries (AnimatorParameters.cpp) ----
    static int32_t StringToHash(const char* text, size_t length);
    static int32_t StringToHash(ScriptingStringPtr text);
    int32_t SetBool(int32_t id, bool value);
    int32_t SetInteger(int32_t id, int32_t value);
    int32_t SetTrigger(int32_t id);
    int32_t ResetTrigger(int32_t id);
    bool IsInTransition(int32_t layer) const;
    bool GetCurrentStateInfo(int32_t layer, AnimatorStateInfo& info) const;
    /// which: 0 current, 1 next, 2 exit, 3 interrupted; anything else gives a zeroed record.
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    bool HasBoundPlayables() const { return !m_BoundOutputs.empty(); }
    /// 0 off, 1 playing back, 2 recording; nothing in the engine leaves 0.
    int32_t GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderModeForTests(int32_t mode) { m_RecorderMode = mode; }
    /// The animator's frame recorder (never prepared by the engine itself).
    AvatarPlayback& GetAvatarPlayback() { return m_AvatarPlayback; }

    UserList& GetDependents() { return m_Dependents; }
    /// A motion it plays changed or went: the bindings go and the dependents hear
    /// "OnDidDeleteMotion" (once, however the lists loop back).
    void OnMotionDeleted();

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// The class initialisation: message handlers, the runtime's name tables, the script
    /// caches' state-machine behaviour message slots and the engine-wide rebuild handler.
    static void InitializeClass();
    static void CleanupClass();
    /// Every live animator rebinds (the engine-wide rebuild).
    static void RebuildAllAnimators();

    /// A finder looks the method up on the script's class and its bases below the managed
    /// StateMachineBehaviour. Four parameters must take (Animator, AnimatorStateInfo, int,
    /// AnimatorControllerPlayable) and three the first three of those; any other count is kept
    /// when the parameters that receive arguments take them.
    static ScriptingMethodPtr FindStateMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
    /// Three parameters (Animator, int, AnimatorControllerPlayable), two the first two.
    static ScriptingMethodPtr FindStateMachineMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

    ONDREL_DECLARE_OBJECT_SERIALIZE(Animator)

private:
    friend struct AnimatorUpdateDetail;
    friend struct AnimatorBindingsDetail;

    struct BoundOutput
    {
        AnimationPlayableOutput* output = nullptr;
        HPlayable source;
        int32_t port = 0;
    };
    struct AvatarBindings
    {
        bool bound = false;
        bool genericDefault = false; ///< no avatar constant: a plain hierarchy
        const quorrel::AvatarConstant* constant = nullptr;
        Transform* root = nullptr;
        AnimatorAvatarInput input;
        AnimationEvaluationOutput* output = nullptr;
        /// The value mask the passes hand to the playables (every value asked for), made with
        /// the output so that an evaluation allocates nothing.
        quorrel::ValueArrayMask* inputMask = nullptr;
        /// The animator transform's world placement at the start of the pass, and after the
        /// root motion step of the job.
        Vector3f worldPosition = Vector3f(0, 0, 0);
        Quaternionf worldRotation = Quaternionf(0, 0, 0, 1);
        Vector3f worldScale = Vector3f(1, 1, 1);
        Vector3f newPosition = Vector3f(0, 0, 0);
        Quaternionf newRotation = Quaternionf(0, 0, 0, 1);
        JobFence poseFence;
    };
    struct TransformBinding
    {
        Transform* transform = nullptr;
        uint32_t attribute = 0; ///< 1 position, 2 rotation, 3 scale, 4 Euler rotation
        int32_t valueIndex = -1; ///< within the values of its kind
    };
    /// The records of a humanoid animator's retarget, IK and skeleton steps; made with the
    /// controller bindings and released with them.
    struct HumanoidWorkspace
    {
        bool active = false;
        bool single = true; ///< every controller playable has at most one layer
        bool ikFirst = false;
        bool ikNeeded = false;
        quorrel::AvatarEvalParams* params = nullptr;
        quorrel::AvatarFrameState* state = nullptr;
        quorrel::AvatarEvalScratch* scratch = nullptr;
        quorrel::HumanPose* placement = nullptr; ///< the retarget's copy of the current pose
        quorrel::SkeletonPose* skeletonPose = nullptr;
        bool skeletonPoseReady = false;
        /// An optimised hierarchy's skinning pose: the skeleton pose as local matrices, then as
        /// global ones (null with a transform hierarchy, whose bones are real transforms).
        quorrel::SkeletonMatrixPose* localMatrices = nullptr;
        quorrel::SkeletonMatrixPose* globalMatrices = nullptr;
        dynamic_array<Transform*> nodes{kMemAnimation}; ///< per avatar skeleton node; null: unbound
    };
    struct ControllerBindings
    {
        bool valid = false;
        AnimationSet* set = nullptr;
        bool ownsSet = false;
        quorrel::ValueArray* defaults = nullptr;
        dynamic_array<TransformBinding> transforms{kMemAnimation};
        dynamic_array<Transform*> watched{kMemAnimation}; ///< distinct transforms with a destroy callback
        dynamic_array<BoundProperty> floats{kMemAnimation}; ///< per float value; unbound targetWord 0
        AnimatorValueBinding valueBinding;
        int32_t rootPosition = -1;
        int32_t rootRotation = -1;
        int32_t rootScale = -1;
    };

    void ReleaseAvatarBindings();
    void ReleaseControllerBindings();
    void BuildHumanoidWorkspace(const dynamic_array<Transform*>& transforms, const std::vector<std::string>& paths);
    void ReleaseHumanoidWorkspace();
    bool BuildAvatarBindings();
    bool BuildControllerBindings();
    void FillEvaluationConstant();
    void HandEvaluationConstantsToPlayables();
    void RefreshControllerPlayables();
    void ApplyGraphUpdateMode();
    void DestroyControllerPlayable();
    void SetBoundSourcesPlayState();
    void CollectBoundRenderers();
    void UnregisterRenderers();
    void RecomputeVisibility();
    static void OnRendererEvent(void* userData, Object* sender, int eventKind);
    static void OnTransformEvent(void* userData, Object* sender, int eventKind);
    /// The effective source of a bound output (through nodes of other kinds), or null.
    static AnimationPlayable* EffectiveSource(const BoundOutput& bound);
    void WriteRootBindings(uint64_t extraSystems, bool scaleOnly);
    /// Job side, after the humanoid skeleton pose is built: an optimised hierarchy's global
    /// pose for skinning, the animator's world placement at the root (AnimatorSkinning.cpp).
    void PublishSkinningPose();
    void ReadWorldPlacement();

    // Stored.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullAlwaysAnimate;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    // Run time.
    float m_Speed = 1.0f;
    bool m_Visible = false;
    bool m_Pending = false;
    bool m_HasBehaviourInstances = false;
    uint32_t m_Flags = 0;
    int32_t m_RecorderMode = 0;
    const quorrel::SkeletonMatrixPose* m_SkinningPose = nullptr;
    AvatarPlayback m_AvatarPlayback{kMemAnimation};
    int32_t m_MaxLayerCount = 0;
    dynamic_array<int32_t> m_VisibleRenderers{kMemAnimation};
    dynamic_array<int32_t> m_BoundRenderers{kMemAnimation};
    AvatarBindings m_AvatarBindings;
    ControllerBindings m_ControllerBindings;
    HumanoidWorkspace m_Humanoid;
    quorrel::memory::QuorrelAllocator m_BindingAllocator{kMemAnimation};
    AnimationEvaluationConstant m_EvaluationConstant;
    dynamic_array<BoundOutput> m_BoundOutputs{kMemAnimation};
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemAnimation};
    HPlayableGraph m_Graph;
    AnimationPlayableOutput* m_Output = nullptr;
    HPlayable m_ControllerPlayable;
    Vector3f m_DeltaPosition = Vector3f(0, 0, 0);
    Quaternionf m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_AngularVelocity = Vector3f(0, 0, 0);
    UserList m_AvatarLink;
    UserList m_ClipLinks;
    UserList m_ControllerLink;
    UserList m_Dependents;
    dynamic_array<AnimationClip*> m_ClipList{kMemAnimation};
    /// The avatar changed while a pass ran: the rebuild waits for the pass's end.
    bool m_RebuildQueued = false;
};
