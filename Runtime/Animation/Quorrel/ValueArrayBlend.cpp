/*
 * Exposes value array blending as plain functions, each passing its arguments unchanged to one
 * static template kernel; the single-transform functions first pack their three indices into a
 * struct. A weighted blend is a chain of calls over one output, one written mask and one weight
 * record: the first input, further inputs, then the completion from defaults. Before a chain that
 * starts with ValueArrayBlend the written mask has to be cleared, while ValueArrayBlendFirst sets
 * it itself. In layering the written mask tells whether an element already holds the result of an
 * earlier layer.
 */
#include "Runtime/Animation/Quorrel/ValueArrayBlend.h"

#include "Runtime/Animation/Quorrel/ValueArrayBlendKernels.h"

namespace quorrel
{
// One alias sets the math path for every function below, so whole-array, float-only and
// single-transform calls cannot end up on different paths.
typedef ValueArrayBlendKernels<math::Ops> EngineBlendKernels;

// The weight w is used as given: inputs at 0.5 and 0.25 leave 0.25 of each value they both touch
// for ValueArrayAddDefault to fill.
void ValueArrayBlend(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                     ValueArrayWeight& weights, float w)
{
    EngineBlendKernels::Blend(source, sourceMask, output, writtenMask, weights, w);
}

// Pass the written mask of the blend as mask. An element that no input wrote is then skipped and
// receives no default either.
void ValueArrayAddDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output)
{
    EngineBlendKernels::AddDefault(defaults, mask, weights, output);
}

void ValueArrayBlendFirst(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                          ValueArrayWeight& weights, float w)
{
    EngineBlendKernels::BlendFirst(source, sourceMask, output, writtenMask, weights, w);
}

// The result has to be tested: after false the output, written mask and weights are unchanged, and
// the separate calls can run on them instead.
bool ValueArrayBlendTwoAndAddDefault(const ValueArray& a, const ValueArrayMask& aMask, float aWeight, const ValueArray& b, const ValueArrayMask& bMask,
                                     float bWeight, const ValueArray* defaults, ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights)
{
    return EngineBlendKernels::BlendTwoAndAddDefault(a, aMask, aWeight, b, bMask, bWeight, defaults, output, writtenMask, weights);
}

void ValueArrayBlendLastAndAddDefault(const ValueArray& source, const ValueArrayMask& sourceMask, const ValueArray* defaults, ValueArray& output,
                                      ValueArrayMask& writtenMask, ValueArrayWeight& weights, float w)
{
    EngineBlendKernels::BlendLastAndAddDefault(source, sourceMask, defaults, output, writtenMask, weights, w);
}

// With additive set, layer is expected to hold differences, such as ValueArraySubtractReference
// leaves behind, and not a full pose.
void ValueArrayLayerBlend(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& writtenMask, float w)
{
    EngineBlendKernels::LayerBlend(base, layer, layerMask, additive, output, writtenMask, w);
}

void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output)
{
    EngineBlendKernels::SubtractReference(reference, mask, output);
}

void ValueArrayAddLoopPose(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float w)
{
    EngineBlendKernels::AddLoopPose(start, stop, mask, output, w);
}

// Leaves positions, rotations, scales and integers alone, together with their written flags and
// weights.
void FloatValueArrayBlend(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                          ValueArrayWeight& weights, float w)
{
    EngineBlendKernels::BlendFloats(source, sourceMask, output, writtenMask, weights, w);
}

void FloatValueArrayAddDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output)
{
    EngineBlendKernels::AddDefaultFloats(defaults, mask, weights, output);
}

void FloatValueArrayLayerBlend(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                               ValueArrayMask& writtenMask, float w)
{
    EngineBlendKernels::LayerFloats(base, layer, layerMask, additive, output, writtenMask, w);
}

void FloatValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output)
{
    EngineBlendKernels::SubtractFloats(reference, mask, output);
}

void FloatValueArrayAddLoopPose(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float w)
{
    EngineBlendKernels::LoopFloats(start, stop, mask, output, w);
}

// Works on the same records as ValueArrayBlend. Running both for one input adds that transform
// twice and counts its weight twice.
void TransformBlend(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& source, const ValueArrayMask& sourceMask,
                    ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights, float w)
{
    EngineBlendKernels::BlendTransform({positionIndex, rotationIndex, scaleIndex}, source, sourceMask, output, writtenMask, weights, w);
}

void TransformAddDefault(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray* defaults, const ValueArrayMask& mask,
                         const ValueArrayWeight& weights, ValueArray& output)
{
    EngineBlendKernels::AddDefaultTransform({positionIndex, rotationIndex, scaleIndex}, defaults, mask, weights, output);
}

void TransformLayerBlend(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& base, const ValueArray& layer,
                         const ValueArrayMask& layerMask, bool additive, ValueArray& output, ValueArrayMask& writtenMask, float w)
{
    EngineBlendKernels::LayerTransform({positionIndex, rotationIndex, scaleIndex}, base, layer, layerMask, additive, output, writtenMask, w);
}

void TransformSubtractReference(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const xform& reference, ValueArray& output)
{
    EngineBlendKernels::SubtractReferenceTransform({positionIndex, rotationIndex, scaleIndex}, reference, output);
}

void TransformAddLoopPose(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const xform& start, const xform& stop, ValueArray& output,
                          float w)
{
    EngineBlendKernels::AddLoopPoseTransform({positionIndex, rotationIndex, scaleIndex}, start, stop, output, w);
}
}
