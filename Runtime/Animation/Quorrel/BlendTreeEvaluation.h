#pragma once
// Blend-tree weights: one walk over a tree's nodes splits the root's weight among the leaves by
// the controller's float parameters (1D thresholds, simple and freeform directional and
// freeform cartesian positions, direct per-child parameters) and lists the weighted leaves with
// their clip, time scale, mirror flag and cycle offset, and the weighted duration of the tree.
// Pure computation on caller-owned records; any thread, allocation-free. Corrupt data gives
// finite, non-negative weights rather than a fault.
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/Animation/Quorrel/BlendTreeConstant.h"
#include "Runtime/Animation/Quorrel/ControllerRuntime.h"

namespace quorrel
{
/// Fills list (ended by clipIndex kNoClip when shorter than its capacity) and its duration.
/// clipSet names the leaves' clips for their lengths; a missing set or clip counts as length 0.
void ComputeBlendTreeLeafWeights(const BlendTreeConstant& tree, const BlendTreeParams& params, BlendTreeLeafList& list, BlendTreeScratch& scratch,
                                 const RuntimeClipSet* clipSet);
/// Child weights of one inner node by its type into output (one per child).
void BlendNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeScratch& scratch, float* output, float x, float y);

void BlendWeights1D(const Blend1dDataConstant& data, float* output, float x);
void BlendWeightsSimpleDirectional(const Blend2dDataConstant& data, float* output, float x, float y);
void BlendWeightsFreeformDirectional(const Blend2dDataConstant& data, float* output, SInt32* nearestChild, float2* childPairs, float x, float y);
void BlendWeightsFreeformCartesian(const Blend2dDataConstant& data, float* output, SInt32* nearestChild, float2* childPairs, float x, float y);

/// The float parameter with this id; false when it is not in the constant.
bool GetBlendParameter(const BlendTreeParams& params, UInt32 id, float& value);
}
