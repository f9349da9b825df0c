// Plays one animation clip at its playable time. The motion step samples the clip's curves,
// fills the root transform and float values the pass needs and computes the clip's root motion;
// the pose step writes every animated value (and a humanoid clip's human pose). It also reports
// the animation events its time range crossed. Binding and the event query run on the main
// thread, the two steps inside the animator's job.
#pragma once

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Animation/Quorrel/ClipRootMotion.h"
#include "Runtime/Animation/Quorrel/ClipSampling.h"

/// The timing of the state a clip plays in, for the end of its cycle when it stops.
struct ClipStateExitRecord
{
    float exitTime = 0.0f;     ///< normalised
    float exitDuration = 0.0f; ///< in seconds when durationInSeconds, else normalised
    bool durationInSeconds = false;
};

class AnimationClipPlayable final : public AnimationPlayable
{
public:
    /// Flag bytes read as one word: evaluated, relative to start, is human clip, has motion.
    static constexpr uint32_t kEvaluatedFlag = 0x1;

    AnimationClipPlayable() = default;
    ~AnimationClipPlayable() override;

    void SetTime(double time) override;
    PlayableScriptClass GetScriptClass() const override;
    bool IsOfScriptClass(PlayableScriptClass klass) const override;
    void AdvanceTime(double deltaTime) override;
    void ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectEvents(AnimationClipEventList& events, float weight) override;
    void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;
    Object* GetAsset() const override;
    void SetEventWeight(float weight) override { m_LastEventWeight = weight; }

    AnimationClip* GetClip() const { return m_Clip; }
    /// A different clip is stored and the chain marked for rebinding.
    void SetClip(AnimationClip* clip);
    void FillMotionInput(const AnimationEvaluationConstant& constant, quorrel::ClipMotionInput& input) const;

    float GetClipTime() const { return m_ClipTime; }
    double GetPreviousTime() const { return m_PreviousClipTime; }
    float GetMotionSpeed() const { return m_MotionSpeed; }
    void SetMotionSpeed(float speed) { m_MotionSpeed = speed; }
    void SetMirror(bool mirror) { m_Mirror = mirror ? 1 : 0; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    bool GetWriteDefaults() const { return m_WriteDefaults != 0; }
    void SetWriteDefaults(bool on) { m_WriteDefaults = on ? 1 : 0; }
    void SetEventRange(float start, float end)
    {
        m_EventRangeStart = start;
        m_EventRangeEnd = end;
    }
    void SetStateExitRecord(const ClipStateExitRecord* record) { m_StateExitRecord = record; }
    void SetStateInfo(const AnimatorStateInfo& info) { m_StateInfo = info; }
    const AnimatorStateInfo& GetStateInfo() const { return m_StateInfo; }
    /// Sets the previous time as well, as a jump does.
    void SetLocalTimes(double previous, double current)
    {
        m_Time = current;
        m_PreviousClipTime = previous;
        m_Flags |= kPlayableTimeSetExplicitly;
    }
    float GetLastEventWeight() const { return m_LastEventWeight; }
    uint32_t GetFlagWord() const;
    const quorrel::RootMotionRecord* GetMotionRecord() const { return m_Memory.motion; }

    struct Memory
    {
        const quorrel::ClipMuscleConstant* clipConstant = nullptr;
        const quorrel::ClipBindingTable* clipBinding = nullptr;
        quorrel::ClipMemory* sampleState = nullptr;
        quorrel::ClipOutput* curveValues = nullptr;
        quorrel::RootMotionRecord* motion = nullptr;
    };

private:
    float ClipLength() const;
    const quorrel::ValueArray* BaseValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input) const;
    void WriteWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
                          bool allValues) const;
    void ApplyAdditiveAndLoopPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
                                  bool allValues) const;

    Memory m_Memory;
    float m_ClipTime = 0.0f;
    uint8_t m_MotionDone = 0;
    double m_PreviousClipTime = 0.0;
    float m_LastEventWeight = 0.0f;
    float m_MotionSpeed = 1.0f;
    uint8_t m_Mirror = 0;
    float m_CycleOffset = 0.0f;
    uint8_t m_WriteDefaults = 1;
    float m_EventRangeStart = -1.0f;
    float m_EventRangeEnd = -1.0f;
    const ClipStateExitRecord* m_StateExitRecord = nullptr;
    AnimatorStateInfo m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    uint8_t m_FlagBytes[4] = {1, 0, 0, 0};
};
