/*
 * Blends the animation inputs of one node by weight. ProcessMotion and ProcessPose both run the
 * template Mix, which gathers the inputs that count and takes what differs between the two steps
 * from a pass struct. Each chosen input is evaluated into a temporary record and added to the
 * caller's output, while an accumulator keeps the weight given so far; a finishing step then fills
 * up from the defaults. The temporary records belong to the bindings and are reused, so one mixer
 * must not be evaluated by two threads at once. The pose step expects the motion step's float
 * flags still in the output's mask.
 */
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Quorrel/ValueArrayBlend.h"

using namespace quorrel;

namespace
{
// Inputs collected on the stack up to this count; more go to the temporary allocator.
constexpr int kInlineInputs = 32;
} // namespace

// The motion step's half of Mix: root motion, the root transform and float values, each handled
// when the constant or the input asks for it. The remaining value flags of the output mask are
// left to the pose step.
struct MixerMotionPass
{
    static void Step(AnimationPlayable& playable, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationOutputPair& o)
    {
        playable.ProcessMotion(c, i, o);
    }
    // Clears the flags this step is responsible for and leaves the value array as it is: with the
    // flags down, the old values do not count as written.
    static void Empty(AnimationMixerPlayable&, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationEvaluationOutput& o)
    {
        if (c.hasRootBindings)
            ClearTransformMask(c.rootPositionIndex, c.rootRotationIndex, c.rootScaleIndex, *o.valueMask);
        if (i.floatValues)
            ClearFloatValueMask(*o.valueMask);
        ResetOutputMotion(o);
    }
    // The flags have to be down before the first Add, because in this pass AddFirst is a plain Add
    // and does not rewrite them. Root motion starts from zero since the inputs are summed onto it.
    static void Begin(AnimationMixerPlayable&, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationEvaluationOutput& o)
    {
        if ((c.rootMotion || c.humanoid) && o.motion != nullptr)
            ZeroRootMotion(*o.motion);
        if (c.hasRootBindings)
            ClearTransformMask(c.rootPositionIndex, c.rootRotationIndex, c.rootScaleIndex, *o.valueMask);
        if (i.floatValues)
            ClearFloatValueMask(*o.valueMask);
    }
    static void Add(AnimationMixerPlayable&, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, const AnimationEvaluationOutput& in,
                    AnimationEvaluationOutput& o, ValueArrayWeight& weights, float w)
    {
        // One input that wrote motion is enough; a later input without motion cannot take the flag
        // back.
        o.motionWritten = o.motionWritten || in.motionWritten;
        if ((c.rootMotion || c.humanoid) && o.motion != nullptr && in.motion != nullptr)
            AddRootMotion(*o.motion, *in.motion, c.rootMotion, c.humanoid, EvaluationBodyMask(i), w);
        if (c.hasRootBindings)
            TransformBlend(c.rootPositionIndex, c.rootRotationIndex, c.rootScaleIndex, *in.values, *in.valueMask, *o.values, *o.valueMask, weights, w);
        if (i.floatValues)
            FloatValueArrayBlend(*in.values, *in.valueMask, *o.values, *o.valueMask, weights, w);
    }
    static void AddFirst(AnimationMixerPlayable& m, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, const AnimationEvaluationOutput& in,
                         AnimationEvaluationOutput& o, ValueArrayWeight& weights, float w)
    {
        Add(m, c, i, in, o, weights, w);
    }
    static void AddLastAndFinish(AnimationMixerPlayable& m, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i,
                                 const AnimationEvaluationOutput& in, AnimationEvaluationOutput& o, ValueArrayWeight& weights, float w, float sum)
    {
        Add(m, c, i, in, o, weights, w);
        Finish(m, c, i, o, weights, sum);
    }
    // Returning false sends Mix to AddFirst and AddLastAndFinish with the two records it has
    // already evaluated. The parameters have to match those of MixerPosePass, as Mix calls both
    // through the same template code.
    static bool AddTwoAndFinish(AnimationMixerPlayable&, const AnimationEvaluationConstant&, const AnimationEvaluationInput&, const AnimationEvaluationOutput&,
                                float, const AnimationEvaluationOutput&, float, AnimationEvaluationOutput&, ValueArrayWeight&, float)
    {
        return false;
    }
    // Adds the defaults for the weight that is left: inputs of 0.25 and 0.5 that both write a
    // value leave 0.25 for its default. Values and root transform take their share from the
    // accumulator, while root motion is completed from the plain sum, here 0.75.
    static void Finish(AnimationMixerPlayable&, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationEvaluationOutput& o,
                       const ValueArrayWeight& weights, float sum)
    {
        const ValueArray* defaults = EvaluationDefaults(c, i);
        if (c.hasRootBindings)
            TransformAddDefault(c.rootPositionIndex, c.rootRotationIndex, c.rootScaleIndex, defaults, *o.valueMask, weights, *o.values);
        if (i.floatValues)
            FloatValueArrayAddDefault(defaults, *o.valueMask, weights, *o.values);
        if ((c.rootMotion || c.humanoid) && o.motion != nullptr)
            FinishRootMotion(*o.motion, c.rootMotion, c.humanoid, EvaluationBodyMask(i), &sum);
    }
};

// The pose step's half of Mix: the whole value array and the human poses. Begin and FinishRest
// bracket the blend to carry the motion step's float flags across it.
struct MixerPosePass
{
    static void Step(AnimationPlayable& playable, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationOutputPair& o)
    {
        playable.ProcessPose(c, i, o);
    }
    // Unlike the motion pass, which clears just the root and float flags, this drops the whole
    // mask.
    static void Empty(AnimationMixerPlayable&, const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& o)
    {
        ClearValueMask(*o.valueMask);
        ResetOutputHumanPoses(o);
    }
    // The written mask starts again in the first input's blend (AddFirst), which sets or clears
    // every flag.
    static void Begin(AnimationMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationEvaluationOutput& o)
    {
        // Has to happen before AddFirst, which overwrites these flags. A float written in the
        // motion step but by no pose input would otherwise lose its flag; the OR in FinishRest
        // sets it again.
        if (i.floatValues && mixer.m_SavedMask != nullptr)
            CopyFloatValueMask(*o.valueMask, *mixer.m_SavedMask);
        if (c.humanoid)
        {
            if (o.humanPose != nullptr)
                ZeroHumanPose(*o.humanPose);
            if (o.secondHumanPose != nullptr)
                ZeroHumanPose(*o.secondHumanPose);
        }
    }
    // Adds one input's poses at its raw weight; FinishHumanPoseBlend later settles the result from
    // the sum. It must run once per input. The null tests cover the second pose, which is not
    // created when a single human pose is asked for.
    static void AddHumanPoses(const AnimationEvaluationConstant& c, const AnimationEvaluationOutput& in, AnimationEvaluationOutput& o, float w)
    {
        if (c.humanoid)
        {
            o.humanPoseWritten = o.humanPoseWritten || in.humanPoseWritten;
            if (o.humanPose != nullptr && in.humanPose != nullptr)
                AccumulateHumanPose(*o.humanPose, *in.humanPose, w);
            if (o.secondHumanPose != nullptr && in.secondHumanPose != nullptr)
                AccumulateHumanPose(*o.secondHumanPose, *in.secondHumanPose, w);
        }
    }
    static void AddFirst(AnimationMixerPlayable&, const AnimationEvaluationConstant& c, const AnimationEvaluationInput&, const AnimationEvaluationOutput& in,
                         AnimationEvaluationOutput& o, ValueArrayWeight& weights, float w)
    {
        ValueArrayBlendFirst(*in.values, *in.valueMask, *o.values, *o.valueMask, weights, w);
        AddHumanPoses(c, in, o, w);
    }
    static void Add(AnimationMixerPlayable&, const AnimationEvaluationConstant& c, const AnimationEvaluationInput&, const AnimationEvaluationOutput& in,
                    AnimationEvaluationOutput& o, ValueArrayWeight& weights, float w)
    {
        ValueArrayBlend(*in.values, *in.valueMask, *o.values, *o.valueMask, weights, w);
        AddHumanPoses(c, in, o, w);
    }
    // The kernel blends the last input and adds the defaults in the same walk, so Finish must not
    // follow: it would add the defaults a second time. What remains is left to FinishRest.
    static void AddLastAndFinish(AnimationMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i,
                                 const AnimationEvaluationOutput& in, AnimationEvaluationOutput& o, ValueArrayWeight& weights, float w, float sum)
    {
        ValueArrayBlendLastAndAddDefault(*in.values, *in.valueMask, EvaluationDefaults(c, i), *o.values, *o.valueMask, weights, w);
        AddHumanPoses(c, in, o, w);
        FinishRest(mixer, c, i, o, sum);
    }
    // The human poses are touched after the kernel has accepted the pair. On false, Mix adds both
    // inputs again by the ordinary route, and poses added before that return would count twice.
    static bool AddTwoAndFinish(AnimationMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i,
                                const AnimationEvaluationOutput& a, float wa, const AnimationEvaluationOutput& b, float wb, AnimationEvaluationOutput& o,
                                ValueArrayWeight& weights, float sum)
    {
        if (!ValueArrayBlendTwoAndAddDefault(*a.values, *a.valueMask, wa, *b.values, *b.valueMask, wb, EvaluationDefaults(c, i), *o.values, *o.valueMask,
                                             weights))
            return false;
        AddHumanPoses(c, a, o, wa);
        AddHumanPoses(c, b, o, wb);
        FinishRest(mixer, c, i, o, sum);
        return true;
    }
    static void Finish(AnimationMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationEvaluationOutput& o,
                       const ValueArrayWeight& weights, float sum)
    {
        ValueArrayAddDefault(EvaluationDefaults(c, i), *o.valueMask, weights, *o.values);
        FinishRest(mixer, c, i, o, sum);
    }
    // The tail shared by all three finishing routes, to be run once per blend and after the last
    // AddHumanPoses, since it completes the accumulated poses. The defaults of the value array are
    // already in by then.
    static void FinishRest(AnimationMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationEvaluationOutput& o,
                           float sum)
    {
        if (i.floatValues && mixer.m_SavedMask != nullptr)
            OrFloatValueMask(*mixer.m_SavedMask, *o.valueMask);
        if (c.humanoid)
        {
            if (o.humanPose != nullptr)
                FinishHumanPoseBlend(*o.humanPose, sum);
            if (o.secondHumanPose != nullptr)
                FinishHumanPoseBlend(*o.secondHumanPose, sum);
        }
    }
};

// Inside a destructor the virtual call resolves to this class's version, so the mixer's own
// records are released here. After Destroy it finds the allocated flag at 0 and does nothing.
AnimationMixerPlayable::~AnimationMixerPlayable()
{
    DeallocateBindings();
}

PlayableScriptClass AnimationMixerPlayable::GetScriptClass() const
{
    return ModuleScriptClass(&AnimationScriptingClasses::animationMixerPlayable);
}

bool AnimationMixerPlayable::IsOfScriptClass(PlayableScriptClass klass) const
{
    return IsOfModuleScriptClass(klass, &AnimationScriptingClasses::animationMixerPlayable);
}

// Records are laid out for the given value set and made when none are held; on a bound mixer the
// call just clears the dirty mark. To move to another value set, DeallocateBindings has to come
// first. An evaluation record that could not be created is stored as null, which Mix tests for.
void AnimationMixerPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    if (m_BindingsAllocated == 0)
    {
        m_SavedMask = CreateValueArrayMask(constant.valueSet, m_Allocator);
        m_Weights = CreateValueArrayWeight(constant.valueSet, m_Allocator);
        m_Temporary = CreateEvaluationOutput(constant.valueSet, constant.rootMotion, constant.humanoid, constant.singleHumanPose, m_Allocator);
        m_SecondTemporary = CreateEvaluationOutput(constant.valueSet, constant.rootMotion, constant.humanoid, constant.singleHumanPose, m_Allocator);
    }
    m_BindingsAllocated = 1;
    m_BindingsDirty = 0;
}

// The early return makes repeated calls harmless. Setting the pointers to null matters beyond
// tidiness: Mix looks at them, not at the allocated flag, to decide whether it has to borrow
// temporaries.
void AnimationMixerPlayable::DeallocateBindings()
{
    if (m_BindingsAllocated == 0)
        return;
    DestroyValueArrayMask(m_SavedMask, m_Allocator);
    DestroyValueArrayWeight(m_Weights, m_Allocator);
    DestroyEvaluationOutput(m_Temporary, m_Allocator);
    DestroyEvaluationOutput(m_SecondTemporary, m_Allocator);
    m_SecondTemporary = nullptr;
    m_SavedMask = nullptr;
    m_Weights = nullptr;
    m_Temporary = nullptr;
    m_BindingsAllocated = 0;
}

// Takes one of three routes by the inputs that count: none gives Pass::Empty, a single one of
// weight exactly 1 is passed through, the rest is blended. The first two leave m_LastWeightSum at
// the value of an earlier blend.
template<class Pass>
void AnimationMixerPlayable::Mix(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    struct Entry
    {
        AnimationPlayable* playable;
        float weight;
    };
    const int inputCount = GetInputCount();
    Entry inlineEntries[kInlineInputs];
    Entry* entries = inlineEntries;
    memory::Allocator& temporaries = GetAnimationTemporaryAllocator();
    if (inputCount > kInlineInputs)
    {
        // With 32 inputs the stack array still suffices; a 33rd moves all of them here. The count
        // is widened before the multiplication so that the size is not computed in int.
        entries = static_cast<Entry*>(temporaries.Allocate(sizeof(Entry) * static_cast<uint64_t>(inputCount), alignof(Entry)));
        if (entries == nullptr)
        {
            Pass::Empty(*this, constant, input, *pair.output);
            return;
        }
    }
    int count = 0;
    for (int i = 0; i < inputCount; ++i)
    {
        const float weight = GetBlendWeight(i);
        if (!(weight > 0.0f))
            continue;
        AnimationPlayable* child = FindAnimationInput(*this, i);
        // A skipped input also leaves its weight out of the sum, so the defaults take its share:
        // of two inputs at 0.5 with one delayed, the other is blended with a sum of 0.5.
        if (child == nullptr || child->m_Delay > 0.0)
            continue;
        entries[count++] = Entry{child, weight};
    }

    if (count == 0)
    {
        Pass::Empty(*this, constant, input, *pair.output);
    }
    else if (count == 1 && entries[0].weight == 1.0f)
    {
        // Full weight leaves nothing for the defaults, so the child writes straight into the
        // caller's output. Inputs of 1 and 0 come here as well, because the 0 was dropped above.
        Pass::Step(*entries[0].playable, constant, input, pair);
    }
    else
    {
        Pass::Begin(*this, constant, input, *pair.output);
        // The blend's temporaries: the mixer's own pair, made when it was bound, or records of
        // the temporary allocator for one that was not.
        NoteAnimationTemporaryUse();
        ValueArrayWeight* weights = m_Weights;
        AnimationEvaluationOutput* temporary = m_Temporary;
        // If either record is missing, both are borrowed. A mixed pair could not be released
        // below, where this one flag decides that both go back to the temporary allocator.
        const bool borrowed = weights == nullptr || temporary == nullptr;
        if (borrowed)
        {
            weights = CreateValueArrayWeight(constant.valueSet, temporaries);
            temporary = CreateEvaluationOutput(constant.valueSet, constant.rootMotion, constant.humanoid, constant.singleHumanPose, temporaries);
        }
        if (weights != nullptr && temporary != nullptr)
        {
            // Children write into the temporary under the caller's flags; the caller's output
            // holds the running sum and must not be overwritten by them.
            AnimationOutputPair step{temporary, pair.flags};
            float sum = 0.0f;
            // Needed before the blending starts, since the last add also finishes and takes the
            // full sum.
            for (int k = 0; k < count; ++k)
                sum += entries[k].weight;
            m_LastWeightSum = sum;
            // Two inputs of the pose step are evaluated each into its own record and blended
            // and completed in one walk.
            bool done = false;
            if (count == 2 && !borrowed && m_SecondTemporary != nullptr)
            {
                AnimationOutputPair second{m_SecondTemporary, pair.flags};
                Pass::Step(*entries[0].playable, constant, input, step);
                Pass::Step(*entries[1].playable, constant, input, second);
                done = Pass::AddTwoAndFinish(*this, constant, input, *temporary, entries[0].weight, *m_SecondTemporary, entries[1].weight, *pair.output,
                                             *weights, sum);
                if (!done)
                {
                    // Neither input is evaluated again; both results are still in their own
                    // records.
                    Pass::AddFirst(*this, constant, input, *temporary, *pair.output, *weights, entries[0].weight);
                    Pass::AddLastAndFinish(*this, constant, input, *m_SecondTemporary, *pair.output, *weights, entries[1].weight, sum);
                    done = true;
                }
            }
            // The first input starts the written mask, the last one completes from the defaults
            // in the same walk; a single input (of a weight other than 1) completes after it.
            for (int k = 0; !done && k < count; ++k)
            {
                // One temporary serves all inputs, so each result must be blended in before the
                // next Step overwrites it. Three inputs run AddFirst, Add, AddLastAndFinish.
                Pass::Step(*entries[k].playable, constant, input, step);
                if (k == 0)
                    Pass::AddFirst(*this, constant, input, *temporary, *pair.output, *weights, entries[k].weight);
                else if (k + 1 < count)
                    Pass::Add(*this, constant, input, *temporary, *pair.output, *weights, entries[k].weight);
                else
                    Pass::AddLastAndFinish(*this, constant, input, *temporary, *pair.output, *weights, entries[k].weight, sum);
            }
            // A lone input takes the k == 0 branch, which does not finish.
            if (!done && count == 1)
                Pass::Finish(*this, constant, input, *pair.output, *weights, sum);
        }
        else
        {
            // Begin has already zeroed parts of the output, so without temporaries it is put into
            // the same state as with no inputs.
            Pass::Empty(*this, constant, input, *pair.output);
        }
        if (borrowed)
        {
            DestroyEvaluationOutput(temporary, temporaries);
            DestroyValueArrayWeight(weights, temporaries);
        }
    }
    if (entries != inlineEntries)
        temporaries.Deallocate(entries);
}

void AnimationMixerPlayable::ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output)
{
    Mix<MixerMotionPass>(constant, input, output);
}

void AnimationMixerPlayable::ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output)
{
    Mix<MixerPosePass>(constant, input, output);
}
