#pragma once
// Blending of value arrays: the weighted sum of a mixer with its completion by defaults, the
// override and additive layer blend, reference subtraction of additive clips and loop-pose
// correction, each over whole arrays, over the float values only, and over one transform.
// Pure functions over caller-owned records; any thread, one evaluation context per thread.
#include "Runtime/Animation/Quorrel/ValueArray.h"

namespace quorrel
{
// Whole value arrays. Every loop is bounded by the counts of all the arrays it touches.
void ValueArrayBlend(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                     ValueArrayWeight& weights, float w);
/// Fills the weight the inputs left over from defaults (null: none) and normalises rotations.
void ValueArrayAddDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output);
/// The first input of a blend: ValueArrayBlend into a cleared written mask, without reading the
/// output (every written flag is set from the source mask or cleared).
void ValueArrayBlendFirst(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                          ValueArrayWeight& weights, float w);
/// The last input of a blend and the completion: ValueArrayBlend, then ValueArrayAddDefault over
/// the written mask, in one walk of the arrays.
/// Two inputs and the completion in one walk: ValueArrayBlendFirst of a, ValueArrayBlend of b,
/// then ValueArrayAddDefault. For records of one layout only: false (nothing written) otherwise.
bool ValueArrayBlendTwoAndAddDefault(const ValueArray& a, const ValueArrayMask& aMask, float aWeight, const ValueArray& b, const ValueArrayMask& bMask,
                                     float bWeight, const ValueArray* defaults, ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights);
void ValueArrayBlendLastAndAddDefault(const ValueArray& source, const ValueArrayMask& sourceMask, const ValueArray* defaults, ValueArray& output,
                                      ValueArrayMask& writtenMask, ValueArrayWeight& weights, float w);
void ValueArrayLayerBlend(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& writtenMask, float w);
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output);
void ValueArrayAddLoopPose(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float w);

// Float values only.
void FloatValueArrayBlend(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& output, ValueArrayMask& writtenMask,
                          ValueArrayWeight& weights, float w);
void FloatValueArrayAddDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weights, ValueArray& output);
void FloatValueArrayLayerBlend(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                               ValueArrayMask& writtenMask, float w);
void FloatValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& output);
void FloatValueArrayAddLoopPose(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float w);

// One transform: position, rotation and scale indices first, -1 skipping that component.
void TransformBlend(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& source, const ValueArrayMask& sourceMask,
                    ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights, float w);
void TransformAddDefault(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray* defaults, const ValueArrayMask& mask,
                         const ValueArrayWeight& weights, ValueArray& output);
void TransformLayerBlend(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& base, const ValueArray& layer,
                         const ValueArrayMask& layerMask, bool additive, ValueArray& output, ValueArrayMask& writtenMask, float w);
/// The reference is one transform (its t, q and s), not an element of a value array.
void TransformSubtractReference(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const xform& reference, ValueArray& output);
void TransformAddLoopPose(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const xform& start, const xform& stop, ValueArray& output,
                          float w);
}
