#pragma once
// The sign vectors that turn the half-angle sine and cosine products of an Euler rotation into
// a quaternion, one pair (A, B) per rotation order 0 to 5. Constant from static initialisation
// on; any thread reads it.
#include "Runtime/Animation/Quorrel/Blob/BlobVectors.h"

namespace quorrel
{
constexpr int kRotationOrderCount = 6;
/// The order used for a recorded order outside 0 to 5.
constexpr int kDefaultRotationOrder = 4;

/// Twelve vectors: A then B for each order.
extern const float4 kRotationOrderSigns[kRotationOrderCount * 2];

/// The pair of an order (A at [0], B at [1]); an order outside 0 to 5 gets the default order's.
inline const float4* GetRotationOrderSigns(int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        order = kDefaultRotationOrder;
    return &kRotationOrderSigns[order * 2];
}
}
