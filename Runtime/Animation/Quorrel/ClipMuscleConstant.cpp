#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"

namespace quorrel
{
void MoveOldMuscleIndexEntries(SInt32 (&indices)[kClipMuscleIndexCount])
{
    // From the top down, so that no entry is overwritten before it moved.
    for (int i = kClipMuscleIndexCount - 1; i >= 51; --i)
        indices[i] = indices[i - 3];
}

void MoveOldTDoFEntries(float4 (&tdof)[kHumanTDoFCount], SInt64 storedCount)
{
    for (SInt64 i = storedCount; i < kHumanTDoFCount; ++i)
        tdof[i] = float4{};
    tdof[17] = tdof[7];
    tdof[13] = tdof[6];
    tdof[9] = tdof[5];
    tdof[5] = tdof[4];
}
}
