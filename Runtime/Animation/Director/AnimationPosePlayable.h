// The two playables a controller layer is made of besides its clips: the pose playable, which
// holds a frozen evaluation (captured when the state machine asks, replayed unchanged while an
// interrupted transition continues from it), and the state-machine mixer, a mixer of three
// inputs (the current state's mixer, the next state's mixer and the pose playable) whose
// reconnections the state machine requests when a transition finishes or is interrupted.
#pragma once

#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

class AnimationPosePlayable final : public AnimationPlayable
{
public:
    AnimationPosePlayable() = default;
    ~AnimationPosePlayable() override;

    void ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    /// With a capture requested, the given output becomes the snapshot (a new capture replaces
    /// the pose held before).
    void PrepareBindings(const AnimationEvaluationConstant& constant, AnimationEvaluationOutput* output) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;

    void RequestCapture() { m_CaptureRequested = 1; }
    bool IsCaptureRequested() const { return m_CaptureRequested != 0; }
    void SetFrozenMark(bool on) { m_FrozenMark = on ? 1 : 0; }
    bool GetFrozenMark() const { return m_FrozenMark != 0; }
    const AnimationEvaluationOutput* GetSnapshot() const { return m_Snapshot; }

private:
    AnimationEvaluationOutput* m_Snapshot = nullptr;
    uint8_t m_CaptureRequested = 0;
    uint8_t m_FrozenMark = 0;
};

class AnimationStateMachineMixerPlayable final : public AnimationMixerPlayable
{
public:
    AnimationStateMachineMixerPlayable() = default;

    PlayableScriptClass GetScriptClass() const override;
    bool IsOfScriptClass(PlayableScriptClass klass) const override;

    /// which 0: the playable at input 1 (next), which 1: the one at input 0 (current).
    AnimationPlayable* GetStateMixer(int which) const;
    AnimationPosePlayable* GetPoseInput() const;
    void FinishTransition();
    void Transition(bool interrupting, bool frozenMark);
    void Interrupt(bool frozenMark, bool interruptedMark);

    int GetPoseSlot() const { return m_PoseSlot; }
    void SetPoseSlot(int slot) { m_PoseSlot = slot; }
    bool GetInterruptedMark() const { return m_InterruptedMark != 0; }

private:
    AnimationPlayable* InputPlayable(int index) const;

    int32_t m_PoseSlot = 2;
    uint8_t m_InterruptedMark = 0;
};
