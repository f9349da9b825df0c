// The skin matrices of a skinned mesh under an animator with an optimised hierarchy, from the
// animator's global skeleton pose. Published in the skinning function slot by the animation
// module; runs on any thread inside a job that depends on the animator's pose fence.
#pragma once

#include "Runtime/Animation/SkinningRequest.h"

struct AnimatorSkinningPose;

/// Writes the request's output matrices; a request marked for release drops its mesh data
/// reference and is freed.
void ComputeSkinMatrices(SkinningRequest* request);
/// The matrices of a request from a pose (null: no pose); releases nothing.
void ComputeSkinMatricesFromPose(SkinningRequest& request, const AnimatorSkinningPose* pose);
