#include "Runtime/Animation/Quorrel/RotationOrderSigns.h"

namespace quorrel
{
// Constant-initialised, so it is complete before any code runs.
alignas(16) const float4 kRotationOrderSigns[kRotationOrderCount * 2] = {
    {1, 1, 1, 1}, {-1, 1, -1, 1},
    {1, 1, 1, 1}, {1, 1, -1, -1},
    {1, -1, 1, 1}, {-1, 1, 1, 1},
    {1, 1, 1, 1}, {-1, 1, 1, -1},
    {1, -1, 1, 1}, {1, 1, -1, 1},
    {1, -1, 1, 1}, {1, 1, 1, -1},
};
}
