#pragma once
// Typed values from the flat curve values a clip sampled: positions, rotations (quaternion or
// Euler curves with a rotation order), scales, floats and integers (object references through
// the clip's reference mapping) written into a value array with a written-flag per entry; the
// start, stop and reference values of the entries from the clip's stored deltas; and the moves
// of transforms between value arrays and skeleton poses. Pure functions over caller-owned
// buffers; any thread, allocation-free.
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Animation/Quorrel/SkeletonPose.h"

namespace quorrel
{
constexpr UInt32 kNoValueIndex = 0xFFFFFFFFu;

/// The position, rotation and scale entries of one transform in a value array.
struct TransformBindingIndex
{
    UInt32 position = kNoValueIndex;
    UInt32 rotation = kNoValueIndex;
    UInt32 scale = kNoValueIndex;
};

/// The quaternion of Euler angles (degrees) in rotation order r; orders outside 0 to 5 use the
/// default order. Not normalised further.
float4 EulerToQuaternionInOrder(float x, float y, float z, int order);

/// Every entry of output from the curve values: bound entries from their curves (written 1),
/// unbound ones from defaults (written defaultFlag). Positions, rotations, scales and floats
/// whose inputMask flag is clear are left alone; integers ignore the mask. An object-reference
/// integer reads the mapping's 32-bit entry at trunc(value) · mappingStride bytes; an index
/// past the mappingCount entries reads 0 (no object).
void ValuesFromClip(const ValueArray& defaults, const float* curves, const ClipBindingTable& binding, UInt32 mappingStride, UInt32 mappingCount,
                    ValueArray& output, ValueArrayMask& written, bool defaultFlag, const ValueArrayMask* inputMask);
void FloatValuesFromClip(const ValueArray& defaults, const float* curves, const ClipBindingTable& binding, ValueArray& output, ValueArrayMask& written,
                         bool defaultFlag, const ValueArrayMask* inputMask);
/// One transform's three entries; an index of -1 skips that entry.
void TransformValuesFromClip(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ValueArray& defaults, const float* curves,
                             const ClipBindingTable& binding, ValueArray& output, ValueArrayMask& written, bool defaultFlag);

/// Start, stop and reference value of every flagged entry with a curve (others left alone);
/// without a reference pose the reference is the start.
void ValueDeltasFromClip(const ClipMuscleConstant& constant, const ClipBindingTable& binding, const ValueArrayMask& mask, ValueArray& start,
                         ValueArray& stop, ValueArray& reference);
void FloatValueDeltasFromClip(const ClipMuscleConstant& constant, const ClipBindingTable& binding, const ValueArrayMask& mask, ValueArray& start,
                              ValueArray& stop, ValueArray& reference);
/// One transform; an entry without index, flag or curve gives t 0, q identity and s 1 in all three.
void TransformValueDeltasFromClip(SInt32 positionIndex, SInt32 rotationIndex, SInt32 scaleIndex, const ClipMuscleConstant& constant,
                                  const ClipBindingTable& binding, const ValueArrayMask& mask, xform& start, xform& stop, xform& reference);

/// Nodes firstNode.. of output from the values, each component falling back to defaultPose's
/// node; nodes whose skip entry is not -1 are left alone (skip may be null).
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const TransformBindingIndex* bindings,
                            SkeletonPose& output, const SInt32* skip, UInt32 firstNode);
/// The chain from below stopNode down to node, parents first, through nodeToBinding.
void PoseChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const TransformBindingIndex* bindings,
                         const SInt32* nodeToBinding, SkeletonPose& output, SInt32 node, SInt32 stopNode);
/// The reverse of PoseChainFromValues: the chain's transforms written into the values.
void ValuesFromPoseChain(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBindingIndex* bindings, const SInt32* nodeToBinding,
                         ValueArray& values, SInt32 node, SInt32 stopNode);
/// Node i's transform into the entries of bindings[i], for i below nodeCount.
void ValuesFromPose(UInt32 nodeCount, const SkeletonPose& pose, const TransformBindingIndex* bindings, ValueArray& values);
}
