// Runs an animator controller inside a playable graph. It owns the controller's run-time state
// (parameters, layer weights, the memory of every state machine), builds below itself a fixed tree
// (one layer mixer; per layer a state-machine mixer over two state mixers of clip playables and a
// pose playable), advances the state machines in its prepare step and carries their decisions
// (clips, weights, times, transitions and interruptions) into that tree, lets curves of its clips
// drive controller parameters, answers parameter and layer queries and owns the controller's
// state-machine behaviour instances. Building, parameters and behaviours: main thread; the
// prepare step runs where the graph is evaluated (a job for an all-native graph).
#pragma once

#include "Runtime/Animation/AnimatorInfo.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Quorrel/ControllerRuntime.h"
#include "Runtime/Animation/Quorrel/StateMachine.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

class AnimationClipPlayable;
class RuntimeAnimatorController;

/// Answers of the parameter calls.
enum AnimatorParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterTypeMismatch = 2,
    kParameterDoesNotExist = 4,
    kParameterControllerNotValid = 8,
    kParameterDrivenByCurve = 16,
};

class AnimatorControllerPlayable final : public AnimationPlayable, public quorrel::StateMachinePlayableHandle, public IStateMachineBehaviourSender
{
public:
    struct Memory
    {
        const quorrel::ControllerConstant* constant = nullptr;
        quorrel::ControllerEvalParams* params = nullptr;
        quorrel::ControllerMemory* memory = nullptr;
        quorrel::ControllerEvalScratch* workspace = nullptr;
        size_t memorySize = 0;
    };

    AnimatorControllerPlayable() = default;
    ~AnimatorControllerPlayable() override;

    bool HasNoScript() const override { return m_Multithreaded != 0; }
    void PrepareFrame(PlayableTraversal& traversal) override;
    PlayableScriptClass GetScriptClass() const override;
    bool IsOfScriptClass(PlayableScriptClass klass) const override;
    void Destroy() override;
    void ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void PrepareBindings(const AnimationEvaluationConstant& constant, AnimationEvaluationOutput* output) override;
    void CollectEvents(AnimationClipEventList& events, float weight) override;
    void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables) override;
    void RegisterUser(UserList& users) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;
    Object* GetAsset() const override;

    void CreateBehaviours();
    void DestroyBehaviours();
    int32_t GetFloat(uint32_t id, float* value) const;
    int32_t SetFloat(uint32_t id, const float* value);
    int32_t GetInteger(uint32_t id, int32_t* value) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool* value) const;
    int32_t SetBool(uint32_t id, const bool* value);
    int32_t ResetTrigger(uint32_t id);
    int32_t SetTrigger(uint32_t id);
    bool HasBehaviours() const { return !m_Behaviours.empty(); }
    const StateMachineBehaviourVector& GetBehaviours() const { return m_Behaviours; }

    // The state machine's view of this playable, and the behaviour player's.
    bool IsValid() const override { return m_Memory.memory != nullptr; }
    bool CanSendStateMachineMessages() const override { return HasBehaviours(); }
    void SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, int32_t message) override;
    bool IsBehaviourSenderEnabled() const override { return IsValid(); }
    const StateMachineBehaviourVector* GetStateMachineBehaviours() const override { return &m_Behaviours; }
    const quorrel::StateMachineBehaviourDescription* GetBehaviourDescription() const override;

    RuntimeAnimatorController* GetController() const { return m_Controller; }
    /// Nothing when unchanged; otherwise loads the state, builds the subgraph and behaviours and
    /// marks the chain for rebinding. A change of the multithreading flag asks the graph to check
    /// again whether it can run on a job.
    void SetController(RuntimeAnimatorController* controller);
    void Rebuild();
    /// After the controller's clips changed: the next state's clips (during a transition), then
    /// the current state's (not while a frozen pose stands for it), go to their clip playables.
    void RefreshClips();
    /// The prepare step: advances the state machines by delta and applies their result.
    void UpdateController(float deltaTime);
    /// The clip set the state machines read (the controller's animation set when null).
    void SetClipSet(const quorrel::RuntimeClipSet* clips) { m_ClipSet = clips; }

    int GetLayerCount() const;
    bool ValidateLayerIndex(int index) const;
    bool IsInTransition(int layer) const;
    /// which: 0 current, 1 next (only during a transition), 2 exit, 3 interrupted.
    bool GetStateInfo(int layer, int which, AnimatorStateInfo& info) const;
    const quorrel::StateMachineConstant* GetStateMachineConstant(int layer) const;
    quorrel::StateMachineMemory* GetStateMachineMemory(int layer) const;
    void AdvanceStartState();

    AnimationLayerMixerPlayable* GetLayerMixer() const { return LiveLayerMixer(); }
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const;
    const Memory& GetMemory() const { return m_Memory; }

private:
    struct MotionSetTree
    {
        AnimationStateMachineMixerPlayable* mixer = nullptr;
        AnimationMixerPlayable* stateMixers[2] = {nullptr, nullptr}; // paired with record.inputs[0], [1]
        HPlayable handles[3]; // of the three above: a script may destroy them under the playable
        quorrel::StateMachineMixer record;
        quorrel::StateMixer states[2];
        quorrel::StateClipInput* clipInputs = nullptr; // 2 × clip count
        uint32_t clipCount = 0;
    };
    struct StateMachineTrees
    {
        MotionSetTree* sets = nullptr;
        quorrel::StateMachineMixer** records = nullptr;
        uint32_t count = 0;
    };

    /// The layer mixer and a tree while neither was destroyed by others (null / false then).
    AnimationLayerMixerPlayable* LiveLayerMixer() const;
    static bool TreeAlive(const MotionSetTree& tree);
    const quorrel::StateMachineConstant* MachineConstantAt(int layer) const;
    quorrel::StateMachineMemory* MachineMemoryAt(int layer) const;
    void LoadControllerState();
    void ReleaseControllerState();
    void BuildSubgraph();
    void DestroySubgraph();
    void SetLayerWeights();
    void UpdateStateMachines(float deltaTime);
    void ApplyStateMachine(uint32_t stateMachine);
    void ApplyStateMixer(MotionSetTree& tree, int side);
    const quorrel::RuntimeClipSet* ClipSet() const;
    int32_t FindParameter(uint32_t id, uint32_t& type, uint32_t& index, int& parameter) const;
    // The value slot of parameter id when it is of one of the two types and its index lies inside
    // its value array (a trigger uses a bool slot), else the answer why there is none.
    template <class T>
    int32_t FindValueSlot(uint32_t id, uint32_t typeA, uint32_t typeB, UInt32 quorrel::ValueArray::*count, quorrel::OffsetPtr<T> quorrel::ValueArray::*values,
        T*& slot, int& parameter) const;
    float MotionSetWeight(uint32_t layer) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_Memory;
    StateMachineBehaviourVector m_Behaviours;
    dynamic_array<uint8_t> m_BehaviourCopies{kMemAnimation}; // 1 where the entry is a copy this playable made
    SInt32* m_ParameterCurveMap = nullptr;
    uint32_t m_ParameterCount = 0;
    quorrel::ValueArray* m_ParameterValues = nullptr;
    const quorrel::ValueArrayConstant* m_ValueSet = nullptr;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    HPlayable m_LayerMixerHandle;
    StateMachineTrees* m_StateMachineMixers = nullptr;
    uint32_t m_StateMachineCount = 0;
    uint8_t m_Multithreaded = 1;
    const quorrel::RuntimeClipSet* m_ClipSet = nullptr;
};
