// Blends any number of animation inputs by their input weights into one result, in both
// evaluation steps: inputs of weight 0, missing inputs and delayed ones are skipped, a single
// input of weight exactly 1 is evaluated in place (no temporary record), and otherwise the weighted sum is completed
// from the defaults for the weight the inputs left over (no normalising of the sum). The blend
// node of the state-machine mixer and of user graphs.
#pragma once

#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() = default;
    ~AnimationMixerPlayable() override;

    PlayableScriptClass GetScriptClass() const override;
    bool IsOfScriptClass(PlayableScriptClass klass) const override;
    void ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;

    /// The weight sum the last finish step received (0 when no blend ran), for inspection.
    float GetLastWeightSum() const { return m_LastWeightSum; }

private:
    template<class Pass>
    void Mix(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output);
    friend struct MixerMotionPass;
    friend struct MixerPosePass;

    quorrel::ValueArrayMask* m_SavedMask = nullptr;
    // The blend's weight accumulator and the output each input is evaluated into: made with the
    // bindings, used only by the job evaluating this mixer's animator.
    quorrel::ValueArrayWeight* m_Weights = nullptr;
    AnimationEvaluationOutput* m_Temporary = nullptr;
    // The second input's output when exactly two are blended: both are then blended and
    // completed in one walk of the arrays.
    AnimationEvaluationOutput* m_SecondTemporary = nullptr;
    float m_LastWeightSum = 0.0f;
};
