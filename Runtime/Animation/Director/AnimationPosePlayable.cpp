/*
 * Replays a frozen evaluation and rearranges a layer's three mixer inputs around it. A capture is
 * asked for first and carried out later, when PrepareBindings is handed a finished output; from
 * then on both evaluation steps copy from that snapshot. The state-machine mixer moves the pose
 * playable between input 2, where it waits, and input 0, where it stands in for the current state.
 * m_PoseSlot records which arrangement holds, and the reconnecting methods rely on it being true.
 */
#include "Runtime/Animation/Director/AnimationPosePlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"

using namespace quorrel;

// ---- pose playable ----

AnimationPosePlayable::~AnimationPosePlayable()
{
    DeallocateBindings();
}

void AnimationPosePlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    // The flag is raised even when the snapshot could not be made. ProcessMotion and ProcessPose
    // test the pointer for that reason and reset their output instead.
    if (m_BindingsAllocated == 0)
        m_Snapshot = CreateEvaluationOutput(constant.valueSet, constant.rootMotion, constant.humanoid, constant.singleHumanPose, m_Allocator);
    m_BindingsAllocated = 1;
    m_BindingsDirty = 0;
}

void AnimationPosePlayable::DeallocateBindings()
{
    if (m_BindingsAllocated == 0)
        return;
    DestroyEvaluationOutput(m_Snapshot, m_Allocator);
    m_Snapshot = nullptr;
    m_BindingsAllocated = 0;
}

void AnimationPosePlayable::PrepareBindings(const AnimationEvaluationConstant& constant, AnimationEvaluationOutput* output)
{
    if (m_CaptureRequested != 0 && m_Snapshot != nullptr && output != nullptr)
    {
        CopyEvaluationOutput(*output, *m_Snapshot, constant.rootMotion, constant.humanoid, FullHumanPoseMask());
        // Copied by hand so that the snapshot also remembers whether the captured output had
        // motion and a human pose written.
        m_Snapshot->motionWritten = output->motionWritten;
        m_Snapshot->humanPoseWritten = output->humanPoseWritten;
        // ProcessPose clears the root bits in the mask it writes, so a captured mask may lack
        // them. They are set here because ProcessMotion copies the root mask bits from the
        // snapshot.
        if (constant.hasRootBindings)
            SetTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *m_Snapshot->valueMask, true);
    }
    // The request is dropped even when nothing could be captured; a later capture needs a new
    // RequestCapture.
    m_CaptureRequested = 0;
    AnimationPlayable::PrepareBindings(constant, output);
}

void AnimationPosePlayable::ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    AnimationEvaluationOutput& output = *pair.output;
    if (m_Snapshot == nullptr)
    {
        ResetOutputMotion(output);
        return;
    }
    CopyOutputMotion(*m_Snapshot, output, constant.rootMotion, constant.humanoid, EvaluationBodyMask(input));
    const SInt32 p = constant.rootPositionIndex, r = constant.rootRotationIndex, s = constant.rootScaleIndex;
    if (constant.hasRootBindings)
    {
        CopyTransformMask(p, r, s, *m_Snapshot->valueMask, *output.valueMask);
        CopyTransformValues(p, r, s, *m_Snapshot->values, *output.values);
    }
    if (input.floatValues)
    {
        OrFloatValueMask(*m_Snapshot->valueMask, *output.valueMask);
        CopyFloatValuesMasked(*m_Snapshot->values, *output.values, *m_Snapshot->valueMask);
    }
    output.motionWritten = constant.rootMotion;
}

void AnimationPosePlayable::ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    AnimationEvaluationOutput& output = *pair.output;
    if (m_Snapshot == nullptr)
    {
        ClearValueMask(*output.valueMask);
        ResetOutputHumanPoses(output);
        return;
    }
    OrValueMask(*m_Snapshot->valueMask, *output.valueMask);
    // The root transform belongs to ProcessMotion. Its bits go before the masked copy, so the copy
    // leaves the root values alone.
    if (constant.hasRootBindings)
        ClearTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *output.valueMask);
    CopyValueArrayMasked(*m_Snapshot->values, *output.values, *output.valueMask);
    if (constant.humanoid)
    {
        CopyOutputHumanPoses(*m_Snapshot, output, EvaluationBodyMask(input));
        output.humanPoseWritten = true;
        if (pair.flags != nullptr && m_FrozenMark != 0)
            *pair.flags |= 1u;
    }
}

// ---- state-machine mixer ----

PlayableScriptClass AnimationStateMachineMixerPlayable::GetScriptClass() const
{
    return ModuleScriptClass(&AnimationScriptingClasses::animationMixerPlayable);
}

bool AnimationStateMachineMixerPlayable::IsOfScriptClass(PlayableScriptClass klass) const
{
    return IsOfModuleScriptClass(klass, &AnimationScriptingClasses::animationMixerPlayable);
}

AnimationPlayable* AnimationStateMachineMixerPlayable::InputPlayable(int index) const
{
    if (index < 0 || index >= GetInputCount())
        return nullptr;
    Playable* playable = GetInput(index).playable;
    if (playable == nullptr || playable == kPlayableConnectionMarker || playable->m_Kind != kPlayableKindAnimation)
        return nullptr;
    return static_cast<AnimationPlayable*>(playable);
}

AnimationPlayable* AnimationStateMachineMixerPlayable::GetStateMixer(int which) const
{
    // Flips the lowest bit: which 0 gives input 1 and which 1 gives input 0. After an interruption
    // input 0 holds the pose playable, so which 1 then returns that.
    return InputPlayable((which ^ 1) & 1);
}

AnimationPosePlayable* AnimationStateMachineMixerPlayable::GetPoseInput() const
{
    return dynamic_cast<AnimationPosePlayable*>(InputPlayable(m_PoseSlot));
}

void AnimationStateMachineMixerPlayable::FinishTransition()
{
    if (GetInputCount() < 3)
        return;
    AnimationPlayable* in0 = InputPlayable(0);
    AnimationPlayable* in1 = InputPlayable(1);
    AnimationPlayable* in2 = InputPlayable(2);
    if (m_PoseSlot == 0)
    {
        // {pose, next, former current} back to {next, former current, pose}.
        for (int i = 0; i < 3; ++i)
            DisconnectAnimationInput(this, i);
        // All three inputs were disconnected first, so no playable is connected twice while the
        // order rotates.
        ConnectAnimation(in1, this, 0, 0);
        ConnectAnimation(in2, this, 0, 1);
        ConnectAnimation(in0, this, 0, 2);
        m_PoseSlot = 2;
        if (AnimationPosePlayable* pose = dynamic_cast<AnimationPosePlayable*>(in0))
            pose->SetFrozenMark(false);
    }
    else
    {
        // The next state becomes current; the former current mixer waits at input 1, silent.
        DisconnectAnimationInput(this, 0);
        DisconnectAnimationInput(this, 1);
        ConnectAnimation(in1, this, 0, 0);
        ConnectAnimation(in0, this, 0, 1);
        if (in0 != nullptr)
        {
            // The bound k + 1 leaves out the last input, which BuildSubgraph fills with the
            // state's own pose playable. With 4 clips and 1 pose, inputs 0 to 3 are silenced.
            for (int k = 0; k + 1 < in0->GetInputCount(); ++k)
            {
                in0->SetInputWeight(k, 0.0f);
                if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*in0, k)))
                    clip->SetClip(nullptr);
            }
        }
    }
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
}

void AnimationStateMachineMixerPlayable::Transition(bool interrupting, bool frozenMark)
{
    // Acts only when the arrangement has to change: finishing needs the pose at input 0,
    // interrupting needs it elsewhere. Other combinations do nothing.
    if (!interrupting && m_PoseSlot == 0)
        FinishTransition();
    else if (interrupting && m_PoseSlot != 0)
        Interrupt(frozenMark, false);
}

void AnimationStateMachineMixerPlayable::Interrupt(bool frozenMark, bool interruptedMark)
{
    // Turns {current, next, pose} into {pose, next, current}. Callers check that the pose is not
    // at input 0 yet; otherwise pose and current would be the same playable.
    if (GetInputCount() < 3)
        return;
    AnimationPlayable* pose = InputPlayable(m_PoseSlot);
    AnimationPlayable* current = InputPlayable(0);
    m_InterruptedMark = interruptedMark ? 1 : 0;
    if (AnimationPosePlayable* frozen = dynamic_cast<AnimationPosePlayable*>(pose))
        frozen->SetFrozenMark(frozenMark);
    // Read before the disconnect so that the pose takes over exactly the weight the current state
    // had, say 0.6, while the displaced state at input 2 gets 0.
    const float weight0 = GetInputWeight(0);
    DisconnectAnimationInput(this, 0);
    DisconnectAnimationInput(this, m_PoseSlot);
    ConnectAnimation(pose, this, 0, 0);
    ConnectAnimation(current, this, 0, 2);
    SetInputWeight(0, weight0);
    SetInputWeight(2, 0.0f);
    m_PoseSlot = 0;
}
