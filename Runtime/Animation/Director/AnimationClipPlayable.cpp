/*
 * Plays one clip as a node of the animation graph. AllocateBindings looks the clip up in the clip
 * set and creates the buffers in m_Memory; ProcessMotion samples the curves into them and writes
 * root motion, root transform and optionally floats; ProcessPose reuses those samples for the full
 * set of values and the human pose. m_MotionDone links the two passes, so that ProcessPose runs
 * the motion pass itself if it has not happened. A null m_Memory.clipConstant means there is no
 * usable clip, and both passes then fall back to WriteWithoutClip. CollectEvents separately turns
 * the time span just played into a range for the clip's events.
 */
#include "Runtime/Animation/Director/AnimationClipPlayable.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Quorrel/ClipHumanPose.h"
#include "Runtime/Animation/Quorrel/ClipValues.h"
#include "Runtime/Animation/Quorrel/ValueArrayBlend.h"
#include "Runtime/BaseClasses/PPtr.h"

using namespace quorrel;

namespace
{
/// Temporary start, stop and reference values of one step (additive layers and loop poses).
struct ReferenceValues
{
    // Each of the three allocations can fail, so Valid has to be asked before the arrays are used.
    explicit ReferenceValues(const ValueArrayConstant* set)
    {
        memory::Allocator& a = GetAnimationTemporaryAllocator();
        start = CreateValueArray(set, a);
        stop = CreateValueArray(set, a);
        reference = CreateValueArray(set, a);
    }
    ~ReferenceValues()
    {
        memory::Allocator& a = GetAnimationTemporaryAllocator();
        DestroyValueArray(start, a);
        DestroyValueArray(stop, a);
        DestroyValueArray(reference, a);
    }
    bool Valid() const { return start != nullptr && stop != nullptr && reference != nullptr; }
    ValueArray* start;
    ValueArray* stop;
    ValueArray* reference;
};

// The w component is left as it is.
void ScaleVelocity(float4& v, float f)
{
    v.x *= f;
    v.y *= f;
    v.z *= f;
}
} // namespace

AnimationClipPlayable::~AnimationClipPlayable()
{
    DeallocateBindings();
}

void AnimationClipPlayable::SetTime(double time)
{
    // Moving the previous time along makes the jump an empty span: neither root motion nor events
    // are taken from the stretch that was skipped.
    m_PreviousClipTime = time;
    Playable::SetTime(time);
}

PlayableScriptClass AnimationClipPlayable::GetScriptClass() const
{
    return ModuleScriptClass(&AnimationScriptingClasses::animationClipPlayable);
}

bool AnimationClipPlayable::IsOfScriptClass(PlayableScriptClass klass) const
{
    return IsOfModuleScriptClass(klass, &AnimationScriptingClasses::animationClipPlayable);
}

void AnimationClipPlayable::AdvanceTime(double deltaTime)
{
    // Must run before the base class advances m_Time. After an explicit time set, the previous
    // time already there is kept.
    if ((m_Flags & kPlayableTimeSetExplicitly) == 0)
        m_PreviousClipTime = m_Time;
    Playable::AdvanceTime(deltaTime);
}

// Setting the same clip again costs no rebind. For a new one, m_Memory still describes the old
// clip until the bindings are rebuilt.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    MarkNeedsRebind(*this);
}

float AnimationClipPlayable::ClipLength() const
{
    // The bound constant comes first; the clip's own one gives a length before any bindings exist.
    const ClipMuscleConstant* constant = m_Memory.clipConstant != nullptr ? m_Memory.clipConstant : (m_Clip != nullptr ? m_Clip->GetMuscleClip() : nullptr);
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

uint32_t AnimationClipPlayable::GetFlagWord() const
{
    // Packs the flag bytes into one word, so that ProcessPose can merge them into the shared flags
    // with a single OR. Which bits a byte lands on depends on the platform's byte order.
    uint32_t word;
    std::memcpy(&word, m_FlagBytes, sizeof(word));
    return word;
}

void AnimationClipPlayable::FillMotionInput(const AnimationEvaluationConstant& constant, ClipMotionInput& input) const
{
    const float length = ClipLength();
    // Times are passed in clip lengths, not seconds: 3 s into a 2 s clip is 1.5. A clip of length
    // zero stays at 0 instead of dividing by it.
    input.time = length != 0.0f ? static_cast<float>(m_Time / length) : 0.0f;
    input.previousTime = length != 0.0f ? static_cast<float>(m_PreviousClipTime / length) : 0.0f;
    input.speed = m_MotionSpeed;
    input.mirror = m_Mirror != 0;
    input.cycleOffset = m_CycleOffset;
    input.accumulateLoops = constant.accumulateLoops;
    input.relativeToStart = m_FlagBytes[1] != 0;
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

// Ends with m_BindingsAllocated set even if the clip is null, absent from the set or empty. The
// playable then counts as bound with a null clipConstant. A second call while bound builds nothing
// and just resets the two state flags.
void AnimationClipPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    m_MotionDone = 0;
    if (m_BindingsAllocated == 0 && m_Clip != nullptr && constant.clipSet != nullptr)
    {
        const RuntimeClipSet& set = *constant.clipSet;
        const AnimationSetClip* entry = nullptr;
        for (UInt32 i = 0; i < set.clipCount && set.clips != nullptr; ++i)
            if (set.clips[i].clip == m_Clip)
            {
                entry = &set.clips[i];
                break;
            }
        const ClipMuscleConstant* muscle = m_Clip->GetMuscleClip();
        if (entry != nullptr && muscle != nullptr && !muscle->m_Clip.IsNull())
        {
            m_Memory.clipConstant = muscle;
            m_LastEventWeight = 0.0f;
            m_FlagBytes[3] = HasMotionCurves(*muscle) || HasRootCurves(*muscle) ? 1 : 0;
            m_FlagBytes[2] = IsHumanClip(*muscle) ? 1 : 0;
            // Points into the clip set, and clipConstant points into the clip. Neither is owned
            // here, so both must outlive the bindings, and DeallocateBindings leaves them alone.
            m_Memory.clipBinding = &entry->binding;
            const UInt32 curves = constant.allAtDefault ? entry->totalCurveCount : ClipCurveCount(*muscle);
            m_Memory.sampleState = CreateClipMemory(*muscle->m_Clip, curves, m_Allocator);
            m_Memory.curveValues = CreateClipOutputOfCount(ClipCurveCount(*muscle), m_Allocator);
            if (constant.rootMotion || constant.humanoid)
            {
                void* record = m_Allocator.Allocate(sizeof(RootMotionRecord), 16);
                // Failing to get this record does not undo the bindings. The clip still supplies
                // values, and the later passes test the pointer before using it.
                m_Memory.motion = record != nullptr ? new (record) RootMotionRecord() : nullptr;
                if (m_Memory.motion != nullptr)
                    ClearRootMotion(*m_Memory.motion);
            }
            if (m_Memory.sampleState == nullptr || m_Memory.curveValues == nullptr)
            {
                // Out of memory: the playable evaluates as one without a clip.
                m_BindingsAllocated = 1;
                DeallocateBindings();
            }
        }
    }
    m_BindingsAllocated = 1;
    m_BindingsDirty = 0;
}

void AnimationClipPlayable::DeallocateBindings()
{
    if (m_BindingsAllocated == 0)
        return;
    DestroyClipMemory(m_Memory.sampleState, m_Allocator);
    DestroyClipOutput(m_Memory.curveValues, m_Allocator);
    if (m_Memory.motion != nullptr)
        m_Allocator.Deallocate(m_Memory.motion);
    // Besides dropping the freed pointers, this nulls clipConstant, which is what sends the passes
    // down the path without a clip.
    m_Memory = Memory();
    m_BindingsAllocated = 0;
}

// Chooses what the clip's values are laid over. Additive layers and playables that write defaults
// start from the default values, others from what the layer held at its start. Defaults given with
// the input take precedence over those of the constant.
const ValueArray* AnimationClipPlayable::BaseValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input) const
{
    const ValueArray* defaults = input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues;
    if (input.additive || m_WriteDefaults != 0 || input.layerStartValues == nullptr)
        return defaults;
    return input.layerStartValues;
}

void AnimationClipPlayable::WriteWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             AnimationEvaluationOutput& output, bool allValues) const
{
    ResetOutputMotion(output);
    // Without write-defaults the layer's start values are passed through and marked as written.
    // With it the mask is cleared and no value is written.
    const bool keep = m_WriteDefaults == 0;
    if (allValues)
    {
        SetValueMask(*output.valueMask, keep);
        if (keep && input.layerStartValues != nullptr)
            CopyValueArray(*input.layerStartValues, *output.values);
        return;
    }
    // The motion pass covers the root transform and, on request, the floats. If neither is wanted,
    // values and mask are left untouched.
    if (!constant.hasRootBindings && !input.floatValues)
        return;
    ClearValueMask(*output.valueMask);
    SetTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *output.valueMask, keep);
    if (keep && input.layerStartValues != nullptr)
    {
        CopyTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *input.layerStartValues, *output.values);
        if (input.floatValues && input.valueMask != nullptr)
        {
            CopyFloatValueMask(*input.valueMask, *output.valueMask);
            CopyFloatValuesMasked(*input.layerStartValues, *output.values, *input.valueMask);
        }
    }
}

// Works on values already in the output and is limited by the output's mask, so it must follow the
// step that writes both. The reference pose is subtracted before the loop correction, which uses
// m_ClipTime from the latest ProcessMotion.
void AnimationClipPlayable::ApplyAdditiveAndLoopPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                     AnimationEvaluationOutput& output, bool allValues) const
{
    const ClipMuscleConstant& clip = *m_Memory.clipConstant;
    const bool loopPose = clip.m_LoopTime && clip.m_LoopBlend;
    if (!input.additive && !loopPose)
        return;
    // The corrections read one start and stop value per curve: a clip that stores fewer is
    // played without them rather than read past its deltas.
    if (m_Memory.curveValues == nullptr || clip.m_ValueArrayDeltaCount < m_Memory.curveValues->count)
        return;
    const ClipBindingTable& binding = *m_Memory.clipBinding;
    const SInt32 p = constant.rootPositionIndex, r = constant.rootRotationIndex, s = constant.rootScaleIndex;
    if (!allValues)
    {
        if (constant.hasRootBindings)
        {
            // Three local transforms are enough for the root, so a step without floats needs no
            // temporary arrays.
            xform start, stop, reference;
            TransformValueDeltasFromClip(p, r, s, clip, binding, *output.valueMask, start, stop, reference);
            if (input.additive)
                TransformSubtractReference(p, r, s, reference, *output.values);
            if (loopPose)
                TransformAddLoopPose(p, r, s, start, stop, *output.values, m_ClipTime);
        }
        if (!input.floatValues)
            return;
    }
    ReferenceValues deltas(constant.valueSet);
    // Without memory for the arrays the remaining values stay uncorrected; a root transform
    // handled above keeps its correction.
    if (!deltas.Valid())
        return;
    if (allValues)
    {
        ValueDeltasFromClip(clip, binding, *output.valueMask, *deltas.start, *deltas.stop, *deltas.reference);
        if (input.additive)
            ValueArraySubtractReference(*deltas.reference, *output.valueMask, *output.values);
        if (loopPose)
            ValueArrayAddLoopPose(*deltas.start, *deltas.stop, *output.valueMask, *output.values, m_ClipTime);
    }
    else
    {
        FloatValueDeltasFromClip(clip, binding, *output.valueMask, *deltas.start, *deltas.stop, *deltas.reference);
        if (input.additive)
            FloatValueArraySubtractReference(*deltas.reference, *output.valueMask, *output.values);
        if (loopPose)
            FloatValueArrayAddLoopPose(*deltas.start, *deltas.stop, *output.valueMask, *output.values, m_ClipTime);
    }
}

void AnimationClipPlayable::ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    AnimationEvaluationOutput& output = *pair.output;
    output.motionWritten = output.motionWritten || m_FlagBytes[3] != 0;
    const bool motion = constant.rootMotion || constant.humanoid;
    const bool valuesTakePart = constant.hasRootBindings || input.floatValues;
    if (m_Memory.clipConstant == nullptr)
    {
        WriteWithoutClip(constant, input, output, false);
        m_MotionDone = 1;
        return;
    }
    const ClipMuscleConstant& clip = *m_Memory.clipConstant;
    ClipMotionInput motionInput;
    FillMotionInput(constant, motionInput);

    float normalized = 0.0f, loops = 0.0f;
    ClipOutput* previous = nullptr;
    if (motion)
    {
        // Root motion comes from the difference between two samples, so the curves are also
        // evaluated at the previous time. Steps without motion skip that cost.
        previous = CreateClipOutputOfCount(m_Memory.curveValues->count, GetAnimationTemporaryAllocator());
        const ClipTimeSpan span = ComputeClipTime(clip.m_LoopTime, normalized, loops, motionInput.previousTime < 0.0f, motionInput.previousTime,
                                                  clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + m_CycleOffset, m_MotionSpeed);
        if (previous != nullptr)
            EvaluateClip(*clip.m_Clip, span.time, *m_Memory.sampleState, *previous);
    }
    // The current time is sampled second on purpose: both samples share sampleState, normalized
    // and loops, and these must be left describing the current time for m_ClipTime and the next
    // step.
    const ClipTimeSpan span = ComputeClipTime(clip.m_LoopTime, normalized, loops, motionInput.time < 0.0f, motionInput.time, clip.m_StartTime,
                                              clip.m_StopTime, clip.m_CycleOffset + m_CycleOffset, m_MotionSpeed);
    EvaluateClip(*clip.m_Clip, span.time, *m_Memory.sampleState, *m_Memory.curveValues);
    m_ClipTime = normalized;

    const bool keep = m_WriteDefaults == 0;
    if (valuesTakePart)
    {
        const ValueArray* base = BaseValues(constant, input);
        ClearValueMask(*output.valueMask);
        TransformValuesFromClip(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *base, m_Memory.curveValues->values,
                                *m_Memory.clipBinding, *output.values, *output.valueMask, keep);
        if (input.floatValues)
            FloatValuesFromClip(*base, m_Memory.curveValues->values, *m_Memory.clipBinding, *output.values, *output.valueMask, keep, input.valueMask);
    }

    if (motion && output.motion != nullptr)
    {
        RootMotionRecord& record = *output.motion;
        // If the buffer for the previous sample could not be allocated, the current sample stands
        // in for it and the two poses do not differ.
        const float* before = previous != nullptr ? previous->values : m_Memory.curveValues->values;
        EvaluateClipRootMotion(clip, motionInput, before, m_Memory.curveValues->values, record, constant.humanoid);
        // Unless velocities are to be blended as such, they become amounts per step: 2 with a step
        // of 0.02 turns into 0.04.
        if (input.avatarInput == nullptr || !input.avatarInput->linearVelocityBlending)
        {
            ScaleVelocity(record.linearVelocity, record.deltaTime);
            ScaleVelocity(record.angularVelocity, record.deltaTime);
        }
        // The weight comes from the animated float if the clip wrote one, which the mask tells.
        // Otherwise it is 1 for a non-humanoid without a root motion bone, and in the remaining
        // cases follows the clip's m_LoopBlendPositionY. It is read before
        // ApplyAdditiveAndLoopPose changes the floats.
        const SInt32 gravity = constant.gravityValueIndex;
        if (gravity >= 0 && input.floatValues && static_cast<UInt32>(gravity) < output.values->m_FloatCount &&
            static_cast<UInt32>(gravity) < output.valueMask->m_FloatCount && output.valueMask->m_FloatValues[gravity])
            record.gravityWeight = output.values->m_FloatValues[gravity];
        else if (!constant.humanoid && (constant.avatar == nullptr || constant.avatar->m_RootMotionBoneIndex < 0))
            record.gravityWeight = 1.0f;
        else
            record.gravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
        if (input.additive)
            ClearRootMotionKeepRoot(record);
    }
    DestroyClipOutput(previous, GetAnimationTemporaryAllocator());

    if (valuesTakePart)
        ApplyAdditiveAndLoopPose(constant, input, output, false);
    // Keeps a private copy of the motion: ProcessPose works from this record, not from whatever
    // output.motion holds by then.
    if (motion && output.motion != nullptr && m_Memory.motion != nullptr)
        CopyRootMotion(*m_Memory.motion, *output.motion, constant.rootMotion, constant.humanoid, FullHumanPoseMask());
    m_MotionDone = 1;
}

void AnimationClipPlayable::ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    // Makes sure curveValues, m_ClipTime and the motion record belong to this step. The flag is
    // cleared on both ways out, so the next step samples afresh.
    if (m_MotionDone == 0)
        ProcessMotion(constant, input, pair);
    AnimationEvaluationOutput& output = *pair.output;
    if (m_Memory.clipConstant == nullptr)
    {
        WriteWithoutClip(constant, input, output, true);
        m_MotionDone = 0;
        return;
    }
    const ClipMuscleConstant& clip = *m_Memory.clipConstant;
    if (constant.rootMotion && output.motion != nullptr && m_Memory.motion != nullptr)
        CopyRootMotion(*output.motion, *m_Memory.motion, true, false, FullHumanPoseMask());
    ClipMotionInput motionInput;
    FillMotionInput(constant, motionInput);
    const ValueArray* base = BaseValues(constant, input);
    const UInt32 mappingCount = static_cast<UInt32>(m_Clip->GetBindingConstant().pptrCurveMapping.size());
    // Reuses the samples of the motion pass without evaluating the clip again. Earlier corrections
    // went into output.values and not into curveValues, so this starts from uncorrected samples.
    ValuesFromClip(*base, m_Memory.curveValues->values, *m_Memory.clipBinding, sizeof(PPtr<Object>), mappingCount, *output.values, *output.valueMask,
                   m_WriteDefaults == 0, nullptr);
    ApplyAdditiveAndLoopPose(constant, input, output, true);
    if (constant.humanoid && output.humanPose != nullptr && m_Memory.motion != nullptr)
    {
        ClipHumanPose(clip, motionInput, m_Memory.curveValues->values, *m_Memory.motion, *output.humanPose);
        if (pair.flags != nullptr)
            *pair.flags |= GetFlagWord();
        output.humanPoseWritten = output.humanPoseWritten || m_FlagBytes[2] != 0;
        // Of the human part of the motion, just the two foot goals are named for copying back to
        // the output.
        HumanPoseMask feet;
        feet.Set(kMaskGoalStartIndex + kLeftFootGoal, true);
        feet.Set(kMaskGoalStartIndex + kRightFootGoal, true);
        if (output.motion != nullptr)
            CopyRootMotion(*output.motion, *m_Memory.motion, false, true, feet);
        // Done last, so the second pose receives the finished one.
        if (output.secondHumanPose != nullptr)
            CopyHumanPose(*output.secondHumanPose, *output.humanPose, false);
    }
    m_MotionDone = 0;
}

void AnimationClipPlayable::CollectEvents(AnimationClipEventList& events, float weight)
{
    if (m_Clip == nullptr || m_Memory.clipConstant == nullptr || m_Clip->GetEvents().empty())
        return;
    // Both edges compare with the weight of the previous call and must be computed before it is
    // overwritten. A clip whose weight has just dropped to 0 still gets one closing record; after
    // that, weight 0 yields none.
    const bool started = weight > 0.0f && m_LastEventWeight == 0.0f;
    const bool stopped = weight == 0.0f && m_LastEventWeight > 0.0f;
    m_LastEventWeight = weight;
    if (!(weight > 0.0f) && !stopped)
        return;
    const ClipMuscleConstant& clip = *m_Memory.clipConstant;
    AnimationClipEventRecord record;
    record.clip = m_Clip;
    record.clipInstanceID = m_Clip->GetInstanceID();
    record.weight = weight;
    record.speed = m_MotionSpeed * (m_StateExitRecord != nullptr ? m_StateInfo.speedMultiplier : 1.0f);
    record.stateInfo = m_StateInfo;
    record.fire = true;

    const float length = ClipLength();
    // A length of 1 stands in for zero, so the divisions below stay defined.
    const float L = length == 0.0f ? 1.0f : length;
    float from, to;
    // A start of 0 or more means an explicit range in clip lengths, which replaces the one derived
    // from the playable's times.
    if (m_EventRangeStart >= 0.0f)
    {
        from = m_EventRangeStart;
        to = m_EventRangeEnd;
    }
    else
    {
        to = static_cast<float>(m_Time) / L;
        from = static_cast<float>(m_PreviousClipTime) / L;
    }
    const float cycle = clip.m_CycleOffset + m_CycleOffset;
    float nTo = 0.0f, nFrom = 0.0f, fTo = 0.0f, fFrom = 0.0f;
    to = ComputeClipTime(clip.m_LoopTime, fTo, nTo, to < 0.0f, to, clip.m_StartTime, clip.m_StopTime, cycle, record.speed).time;
    from = ComputeClipTime(clip.m_LoopTime, fFrom, nFrom, from < 0.0f, from, clip.m_StartTime, clip.m_StopTime, cycle, record.speed).time;
    // Wrapped times are unrolled so the range runs on across the loop point. For a 2 s loop from 0
    // to 2 s without offset, going from 0.9 to 1.1 lengths gives from = 1.8 and to = 0.2, and one
    // loop more makes to = 2.2.
    if (nTo > nFrom && record.speed > 0.0f)
        to += L * (nTo - nFrom);
    else if (nTo < nFrom && record.speed < 0.0f)
        to -= L * (nFrom - nTo);
    // Widens the range slightly against the playing direction, so that an event lying exactly on
    // the first instant falls inside it.
    if (started)
        from -= std::copysign(0.000001f, record.speed);
    if (stopped && clip.m_LoopTime && m_StateExitRecord != nullptr)
    {
        // The end of the state's current cycle: its exit time plus the exit duration.
        float exitNormalized = 0.0f, exitLoops = 0.0f;
        float end = ComputeClipTime(true, exitNormalized, exitLoops, false, m_StateExitRecord->exitTime, clip.m_StartTime, clip.m_StopTime, 0.0f, 1.0f).time;
        // An exit time of exactly 1 wraps to the start of the clip although the end of the cycle
        // is meant, so one length is added: 0 becomes 2 for a 2 s clip.
        if (exitLoops > 0.0f && exitNormalized == 0.0f)
            end += L;
        // The duration is either in seconds or a fraction of the clip: 0.25 of a 2 s clip adds 0.5
        // s.
        end += m_StateExitRecord->durationInSeconds ? m_StateExitRecord->exitDuration : m_StateExitRecord->exitDuration * L;
        // Removes rounding noise, since the whole-cycle test below compares exactly.
        if (std::fabs(end - clip.m_StopTime) < 0.000001f)
            end = clip.m_StopTime;
        if (to >= end)
        {
            to = end;
            const float cycles = end / L;
            // For a 2 s clip an end at 2 is one whole cycle and clears fire, while an end at 2.5
            // is 1.25 cycles and leaves it set.
            if (cycles == std::floor(cycles))
                record.fire = false;
        }
        // Cutting the end may leave the start beyond it; the range then collapses to empty instead
        // of running backwards.
        if (from > to)
            from = to;
    }
    record.from = from;
    record.to = to;
    events.push_back(record);
}
