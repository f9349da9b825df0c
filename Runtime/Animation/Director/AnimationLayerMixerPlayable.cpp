/*
 * Evaluates each input playable as a layer and lays the results over one output in index order, so
 * a later layer covers or adds to the earlier ones. Binding builds per layer an output buffer, a
 * value mask and a root motion flag, and evaluation uses them only while their counts match the
 * inputs. The motion and pose steps run the same template, which takes the differing work from a
 * pass struct. A lone non-additive layer skips blending: its child writes straight into the final
 * output, which is then copied back to the layer's own buffer.
 */
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Quorrel/ValueArrayBlend.h"

using namespace quorrel;

namespace
{
// Returns the mask flag of one value, addressed by its type and its index within that type. An
// index past that type's count or an unlisted type gives null, so callers must test the result.
bool* MaskEntry(ValueArrayMask& mask, UInt32 type, UInt32 index)
{
    switch (type)
    {
        case kPositionType: return index < mask.m_PositionCount ? &mask.m_PositionValues[index] : nullptr;
        case kQuaternionType: return index < mask.m_QuaternionCount ? &mask.m_QuaternionValues[index] : nullptr;
        case kScaleType: return index < mask.m_ScaleCount ? &mask.m_ScaleValues[index] : nullptr;
        case kFloatType: return index < mask.m_FloatCount ? &mask.m_FloatValues[index] : nullptr;
        case kIntType: return index < mask.m_IntCount ? &mask.m_IntValues[index] : nullptr;
        default: return nullptr;
    }
}

// An element selects a value when its weight is above zero and its path hash equals the id. Id 0
// matches any weighted element. With elements {hash 5, weight 0} and {hash 9, weight 1}, id 9 and
// id 0 are selected and id 5 is not.
bool MaskSelects(const SkeletonMask& mask, UInt32 id)
{
    for (UInt32 e = 0; e < mask.m_Count; ++e)
    {
        const SkeletonMaskElement& element = mask.m_Data[e];
        if (element.m_Weight > 0.0f && (id == 0 || element.m_PathHash == id))
            return true;
    }
    return false;
}
} // namespace

// The motion half of the layering: root transform, float values and root motion. Layer calls Begin
// once and then Step and LayerStep per layer, or Step and SinglePost alone for a single
// non-additive layer.
struct LayerMotionPass
{
    static void Step(AnimationPlayable& p, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationOutputPair& o)
    {
        p.ProcessMotion(c, i, o);
    }
    static void Begin(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& o)
    {
        ResetOutputMotion(o);
        ClearValueMask(*o.valueMask);
    }
    // Layer has already skipped null layer outputs and masks, which is why both are dereferenced
    // here untested.
    static void LayerStep(AnimationLayerMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i,
                          AnimationEvaluationOutput& o, int layer, float w)
    {
        AnimationEvaluationOutput& lo = *mixer.m_LayerOutputs[layer];
        const SInt32 p = c.rootPositionIndex, r = c.rootRotationIndex, s = c.rootScaleIndex;
        // The layer mask must be merged in before the blends below, as they read the layer
        // output's mask to decide which values take part. When neither blend will run, the merge
        // is skipped.
        if (c.hasRootBindings || i.floatValues)
            AndValueMask(*mixer.m_LayerValueMasks[layer], *lo.valueMask);
        if (c.hasRootBindings)
            TransformLayerBlend(p, r, s, *EvaluationDefaults(c, i), *lo.values, *lo.valueMask, i.additive, *o.values, *o.valueMask, w);
        if (i.floatValues)
            FloatValueArrayLayerBlend(*EvaluationDefaults(c, i), *lo.values, *lo.valueMask, i.additive, *o.values, *o.valueMask, w);
        // An additive layer leaves the accumulated root motion as it is. For other layers the root
        // part also needs the flag computed at binding, while the humanoid part depends on the
        // body mask alone.
        if (lo.motionWritten && !i.additive && (c.rootMotion || c.humanoid) && o.motion != nullptr && lo.motion != nullptr)
            LerpRootMotion(*o.motion, *lo.motion, c.rootMotion && mixer.IsRootMotionAllowed(layer), c.humanoid, EvaluationBodyMask(i), w);
        o.motionWritten = o.motionWritten || lo.motionWritten;
    }
    // The child has written to the final output, so the copies run from there into layer output 0.
    // No weight is applied.
    static void SinglePost(AnimationLayerMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i,
                           AnimationEvaluationOutput& o)
    {
        AnimationEvaluationOutput* lo = mixer.GetLayerOutput(0);
        if (lo == nullptr)
            return;
        CopyOutputMotion(o, *lo, c.rootMotion, c.humanoid, EvaluationBodyMask(i));
        if (c.hasRootBindings)
        {
            CopyTransformValues(c.rootPositionIndex, c.rootRotationIndex, c.rootScaleIndex, *o.values, *lo->values);
            CopyTransformMask(c.rootPositionIndex, c.rootRotationIndex, c.rootScaleIndex, *o.valueMask, *lo->valueMask);
        }
        if (i.floatValues)
        {
            CopyFloatValues(*o.values, *lo->values);
            CopyFloatValueMask(*o.valueMask, *lo->valueMask);
        }
    }
};

// The pose half, with the same call order as the motion pass, for all animated values and the
// human poses.
struct LayerPosePass
{
    static void Step(AnimationPlayable& p, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i, AnimationOutputPair& o)
    {
        p.ProcessPose(c, i, o);
    }
    static void Begin(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& o)
    {
        ClearValueMask(*o.valueMask);
        ResetOutputHumanPoses(o);
    }
    static void LayerStep(AnimationLayerMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i,
                          AnimationEvaluationOutput& o, int layer, float w)
    {
        AnimationEvaluationOutput& lo = *mixer.m_LayerOutputs[layer];
        AndValueMask(*mixer.m_LayerValueMasks[layer], *lo.valueMask);
        ValueArrayLayerBlend(*EvaluationDefaults(c, i), *lo.values, *lo.valueMask, i.additive, *o.values, *o.valueMask, w);
        if (c.humanoid && lo.humanPoseWritten)
        {
            // The hand muscles blend only for an avatar that has the hand.
            HumanPoseMask mask = EvaluationBodyMask(i);
            // Without an avatar or its human data this is null, and both hand bits below end up
            // off.
            const Human* human = c.avatar != nullptr && !c.avatar->m_Human.IsNull() ? c.avatar->m_Human.Get() : nullptr;
            mask.Set(kMaskLeftHandIndex, mask.Test(kMaskLeftHandIndex) && human != nullptr && human->m_HasLeftHand);
            mask.Set(kMaskRightHandIndex, mask.Test(kMaskRightHandIndex) && human != nullptr && human->m_HasRightHand);
            auto blend = [&](HumanPose* dst, const HumanPose* src) {
                // Either output may hold no pose in this slot; the slot is then left unblended.
                if (dst == nullptr || src == nullptr)
                    return;
                if (i.additive)
                    AdditiveBlendHumanPose(*dst, *src, mask, w);
                else
                    LerpHumanPose(*dst, *src, mask, w);
            };
            blend(o.humanPose, lo.humanPose);
            blend(o.secondHumanPose, lo.secondHumanPose);
        }
        o.humanPoseWritten = o.humanPoseWritten || lo.humanPoseWritten;
    }
    static void SinglePost(AnimationLayerMixerPlayable& mixer, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& i,
                           AnimationEvaluationOutput& o)
    {
        AnimationEvaluationOutput* lo = mixer.GetLayerOutput(0);
        const ValueArrayMask* layerMask = mixer.GetLayerValueMask(0);
        if (lo == nullptr || layerMask == nullptr)
            return;
        // Narrowing the final mask comes first, so that the copy below takes just the values the
        // layer's mask lets through.
        AndValueMask(*layerMask, *o.valueMask);
        CopyValueArrayMasked(*o.values, *lo->values, *o.valueMask);
        if (c.humanoid)
        {
            if (o.humanPose != nullptr)
                ApplyHumanPoseMask(*o.humanPose, EvaluationBodyMask(i));
            CopyOutputHumanPoses(o, *lo, EvaluationBodyMask(i));
        }
    }
};

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    DeallocateBindings();
    for (LayerRecord& layer : m_Layers)
        DestroySkeletonMask(layer.skeletonMask, m_Allocator);
}

bool AnimationLayerMixerPlayable::SetInputCount(int count)
{
    const bool result = AnimationPlayable::SetInputCount(count);
    ResizeRecords();
    return result;
}

// The weight is mirrored into the layer record because CollectEvents tests the record's copy. An
// index without a record changes no record.
void AnimationLayerMixerPlayable::SetInputWeight(int index, float weight)
{
    AnimationPlayable::SetInputWeight(index, weight);
    if (index >= 0 && index < GetLayerRecordCount())
        m_Layers[index].weight = weight;
}

PlayableScriptClass AnimationLayerMixerPlayable::GetScriptClass() const
{
    return ModuleScriptClass(&AnimationScriptingClasses::animationLayerMixerPlayable);
}

bool AnimationLayerMixerPlayable::IsOfScriptClass(PlayableScriptClass klass) const
{
    return IsOfModuleScriptClass(klass, &AnimationScriptingClasses::animationLayerMixerPlayable);
}

void AnimationLayerMixerPlayable::Destroy()
{
    for (LayerRecord& layer : m_Layers)
    {
        DestroySkeletonMask(layer.skeletonMask, m_Allocator);
        // Destroy frees the masks before the destructor walks the same records, so the pointer is
        // cleared to keep a freed mask from being destroyed again.
        layer.skeletonMask = nullptr;
    }
    DeallocateBindings();
    AnimationPlayable::Destroy();
}

bool AnimationLayerMixerPlayable::SetInput(Playable* source, int index, int port)
{
    const bool result = AnimationPlayable::SetInput(source, index, port);
    if (result)
        ResizeRecords();
    return result;
}

// Keeps one record per input. Growth appends default records; an unchanged count returns early and
// so does not force a rebind.
void AnimationLayerMixerPlayable::ResizeRecords()
{
    const size_t count = static_cast<size_t>(GetInputCount());
    if (m_Layers.size() == count)
        return;
    // The skeleton masks are owned through raw pointers, so the records about to be dropped must
    // release theirs before the resize. Going from 3 inputs to 1 destroys the masks of layers 1
    // and 2.
    for (size_t i = count; i < m_Layers.size(); ++i)
        DestroySkeletonMask(m_Layers[i].skeletonMask, m_Allocator);
    m_Layers.resize_initialized(count, LayerRecord());
    MarkNeedsRebind(*this);
}

AnimationLayerMixerPlayable::LayerRecord* AnimationLayerMixerPlayable::GetLayerRecord(int index)
{
    return index >= 0 && index < GetLayerRecordCount() ? &m_Layers[index] : nullptr;
}

const AnimationLayerMixerPlayable::LayerRecord* AnimationLayerMixerPlayable::GetLayerRecord(int index) const
{
    return index >= 0 && index < GetLayerRecordCount() ? &m_Layers[index] : nullptr;
}

void AnimationLayerMixerPlayable::SetLayerWeight(int index, float weight)
{
    ResizeRecords();
    if (LayerRecord* layer = GetLayerRecord(index))
        layer->weight = weight;
}

void AnimationLayerMixerPlayable::SetLayerAdditive(int index, bool additive)
{
    ResizeRecords();
    if (LayerRecord* layer = GetLayerRecord(index))
        layer->additive = additive;
}

// Replaces both masks of a layer. The record owns the skeleton mask created here and releases it
// on replacement, when its input is dropped, or on destruction. A null skeleton mask means the
// layer is not restricted by bone.
void AnimationLayerMixerPlayable::SetLayerMasks(int index, const HumanPoseMask& bodyMask, const SkeletonMask* skeletonMask)
{
    ResizeRecords();
    LayerRecord* layer = GetLayerRecord(index);
    if (layer == nullptr)
        return;
    layer->bodyMask = bodyMask;
    DestroySkeletonMask(layer->skeletonMask, m_Allocator);
    layer->skeletonMask = skeletonMask != nullptr ? CreateSkeletonMask(skeletonMask->m_Count, skeletonMask->m_Data.Get(), m_Allocator) : nullptr;
    // The body mask is read at each evaluation, but the skeleton mask takes effect through the
    // value masks and root motion flags, which are built only during binding.
    MarkNeedsRebind(*this);
}

// Resetting the pointer and the count together makes a repeated call do nothing and makes Layer
// treat a mixer with inputs as unbound.
void AnimationLayerMixerPlayable::FreeLayerMasks()
{
    for (uint32_t i = 0; i < m_LayerMaskCount; ++i)
        DestroyValueArrayMask(m_LayerValueMasks[i], m_Allocator);
    if (m_LayerValueMasks != nullptr)
        m_Allocator.Deallocate(m_LayerValueMasks);
    m_LayerValueMasks = nullptr;
    m_LayerMaskCount = 0;
}

// Builds what Layer needs per input: an output buffer, a value mask derived from the skeleton
// mask, and the root motion flag. Does nothing when already bound to the current records.
void AnimationLayerMixerPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    ResizeRecords();
    if (m_BindingsAllocated != 0)
        return;
    const size_t count = m_Layers.size();
    // Existing buffers are kept when the count still fits; their values are refreshed from the
    // defaults further down in either case.
    if (m_LayerOutputs.size() != count)
    {
        for (AnimationEvaluationOutput* output : m_LayerOutputs)
            DestroyEvaluationOutput(output, m_Allocator);
        m_LayerOutputs.clear();
        for (size_t i = 0; i < count; ++i)
            m_LayerOutputs.push_back(CreateEvaluationOutput(constant.valueSet, constant.rootMotion, constant.humanoid, constant.singleHumanPose, m_Allocator));
    }
    FreeLayerMasks();
    const ValueArrayConstant* bindingConstant = constant.binding != nullptr && constant.binding->valueConstant != nullptr ? constant.binding->valueConstant
                                                                                                                        : constant.valueSet;
    if (count > 0)
    {
        m_LayerValueMasks = static_cast<ValueArrayMask**>(m_Allocator.Allocate(sizeof(ValueArrayMask*) * count, alignof(ValueArrayMask*)));
        // The count is set only once the array exists. If the allocation fails it stays 0, so the
        // loop below does not run and Layer finds the mixer unbound.
        if (m_LayerValueMasks != nullptr)
            m_LayerMaskCount = static_cast<uint32_t>(count);
    }
    m_RootMotionAllowed.resize_initialized(count, 1);
    SInt32 rootBoneHash = -1;
    bool hasRootBone = false;
    if (constant.avatar != nullptr && constant.avatar->m_RootMotionBoneIndex >= 0 &&
        static_cast<UInt32>(constant.avatar->m_RootMotionBoneIndex) < constant.avatar->m_SkeletonNameIDCount)
    {
        hasRootBone = true;
        rootBoneHash = static_cast<SInt32>(constant.avatar->m_SkeletonNameIDArray[constant.avatar->m_RootMotionBoneIndex]);
    }
    for (uint32_t i = 0; i < m_LayerMaskCount; ++i)
    {
        // Gives the buffer defined contents before its first use; the single-layer path hands
        // these values to the child as start values.
        if (m_LayerOutputs[i] != nullptr && constant.defaultValues != nullptr)
            CopyValueArray(*constant.defaultValues, *m_LayerOutputs[i]->values);
        ValueArrayMask* mask = CreateValueArrayMask(bindingConstant, m_Allocator);
        // Stored even when null, so that Layer can see the failure and skip this layer.
        m_LayerValueMasks[i] = mask;
        if (mask == nullptr)
            continue;
        // Everything starts selected, so a layer without a skeleton mask passes all values.
        SetValueMask(*mask, true);
        const SkeletonMask* skeleton = m_Layers[i].skeletonMask;
        if (skeleton != nullptr && skeleton->m_Count > 0 && bindingConstant != nullptr)
        {
            // Path hashes of the mask that name no bound value select nothing: only the values
            // of the binding constant are visited.
            for (UInt32 v = 0; v < bindingConstant->m_ValueCount; ++v)
            {
                const ValueConstant& value = bindingConstant->m_ValueArray[v];
                // A skeleton mask filters transforms, not float curves; floats keep the true set
                // above.
                if (value.m_Type == kFloatType)
                    continue;
                if (bool* entry = MaskEntry(*mask, value.m_Type, value.m_Index))
                    *entry = MaskSelects(*skeleton, value.m_ID);
            }
        }
        bool allowed = true;
        // Layer 0 and layers without a skeleton mask may always drive root motion. Any other layer
        // must list the root motion bone with a positive weight: with root hash 7, an element {7,
        // 1.0} allows it and {7, 0.0} does not. An avatar without a valid root motion bone denies
        // it to every masked layer above 0.
        if (i > 0 && skeleton != nullptr)
        {
            allowed = false;
            for (UInt32 e = 0; hasRootBone && e < skeleton->m_Count; ++e)
                if (skeleton->m_Data[e].m_PathHash == static_cast<UInt32>(rootBoneHash) && skeleton->m_Data[e].m_Weight > 0.0f)
                    allowed = true;
        }
        m_RootMotionAllowed[i] = allowed ? 1 : 0;
    }
    m_BindingsAllocated = 1;
    m_BindingsDirty = 0;
}

void AnimationLayerMixerPlayable::DeallocateBindings()
{
    FreeLayerMasks();
    for (AnimationEvaluationOutput* output : m_LayerOutputs)
        DestroyEvaluationOutput(output, m_Allocator);
    m_LayerOutputs.clear();
    m_RootMotionAllowed.clear();
    m_BindingsAllocated = 0;
}

// Shared driver of both steps; Pass supplies what is reset, which child step runs and how a layer
// is merged.
template<class Pass>
void AnimationLayerMixerPlayable::Layer(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& pair)
{
    AnimationEvaluationOutput& output = *pair.output;
    const int count = GetInputCount();
    // The input count can change after binding. Comparing all the per-layer arrays with it keeps
    // the loop from indexing arrays built for another layout.
    const bool bound = m_BindingsAllocated != 0 && m_LayerMaskCount == static_cast<uint32_t>(count) && m_LayerOutputs.size() == static_cast<size_t>(count) &&
                       GetLayerRecordCount() == count;
    if (!bound || EvaluationDefaults(constant, input) == nullptr)
    {
        // Not bound to the current layout (or nothing to complete from): nothing to lay over.
        Pass::Begin(constant, input, output);
        return;
    }
    // A single override layer has nothing beneath it to blend with, so the temporary array and the
    // blend are avoided. The layer's weight is not read on this path. An additive single layer
    // still takes the general path.
    if (count == 1 && !m_Layers[0].additive)
    {
        AnimationPlayable* child = FindAnimationInput(*this, 0);
        if (child == nullptr || m_LayerOutputs[0] == nullptr)
        {
            Pass::Begin(constant, input, output);
            return;
        }
        AnimationEvaluationInput layerInput = input;
        layerInput.additive = false;
        layerInput.bodyMask = &m_Layers[0].bodyMask;
        // These are the values SinglePost stored last time, or the defaults after binding.
        layerInput.layerStartValues = m_LayerOutputs[0]->values;
        Pass::Step(*child, constant, layerInput, pair);
        Pass::SinglePost(*this, constant, layerInput, output);
        return;
    }
    Pass::Begin(constant, input, output);
    if (count == 0)
        return;
    memory::Allocator& temporaries = GetAnimationTemporaryAllocator();
    ValueArray* start = CreateValueArray(constant.valueSet, temporaries);
    if (start == nullptr)
        return;
    // The full copy gives values that no layer has written yet a defined start.
    CopyValueArray(*output.values, *start);
    for (int i = 0; i < count; ++i)
    {
        const float w = GetBlendWeight(i);
        // Written as a negated test so that a NaN weight is skipped along with zero and negative
        // ones.
        if (!(w > 0.0f))
            continue;
        AnimationPlayable* child = FindAnimationInput(*this, i);
        if (child == nullptr || child->m_Delay > 0.0 || m_LayerOutputs[i] == nullptr || m_LayerValueMasks[i] == nullptr)
            continue;
        AnimationEvaluationInput layerInput = input;
        // The layer's own flag replaces the caller's, so additivity is decided per layer.
        layerInput.additive = m_Layers[i].additive;
        layerInput.bodyMask = &m_Layers[i].bodyMask;
        layerInput.layerStartValues = start;
        // Brings the start values up to the result of the layers below, taking just the entries
        // those layers have marked as written. Layer 2 thus starts from layers 0 and 1 combined.
        // This has to happen before the child runs, since the child receives this array.
        CopyValueArrayMasked(*output.values, *start, *output.valueMask);
        // The child writes into the layer's private buffer, so the accumulated output stays
        // untouched until LayerStep merges it.
        AnimationOutputPair layerPair{m_LayerOutputs[i], pair.flags};
        Pass::Step(*child, constant, layerInput, layerPair);
        Pass::LayerStep(*this, constant, layerInput, output, i, w);
    }
    // The loop leaves a layer early only by continue, so this release is reached whenever the
    // array was created.
    DestroyValueArray(start, temporaries);
}

void AnimationLayerMixerPlayable::ProcessMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output)
{
    Layer<LayerMotionPass>(constant, input, output);
}

void AnimationLayerMixerPlayable::ProcessPose(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputPair& output)
{
    Layer<LayerPosePass>(constant, input, output);
}

// Weights multiply down the graph: a mixer reached with weight 0.5 passes 0.2 to a layer whose
// blend weight is 0.4. Layers whose recorded weight is not above zero report no events.
void AnimationLayerMixerPlayable::CollectEvents(AnimationClipEventList& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const LayerRecord* layer = GetLayerRecord(i);
        if (layer == nullptr || !(layer->weight > 0.0f))
            continue;
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectEvents(events, weight * GetBlendWeight(i));
    }
}
