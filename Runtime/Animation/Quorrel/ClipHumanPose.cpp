/*
 * Turns one sampled value per curve slot into a humanoid pose by looking up every pose channel in
 * the clip's index table. The same reader serves sampled values and the start members of value
 * deltas; only the small read functor differs. ClipHumanPose then works in a fixed order: sample,
 * add the loop correction, mirror, and finally place root and goals in the frame of the given
 * motion record. Slots are not range-checked, so the value array must cover every slot the table
 * names.
 */
#include "Runtime/Animation/Quorrel/ClipHumanPose.h"

#include "Runtime/Animation/Quorrel/QuorrelMath.h"

namespace quorrel
{
namespace ClipHumanPoseFile
{
// The bands follow one another without gaps: four goals of 7 channels run from 14 to 41, 55
// muscles from 42 to 96, 20 finger channels per hand from 97 and 117, and 21 offsets of 3 from 137
// to 199.
constexpr int kGoalChannel = 14;
constexpr int kMuscleChannel = 42;
constexpr int kLeftHandChannel = 97;
constexpr int kRightHandChannel = 117;
constexpr int kTDoFChannel = 137;

template<class Read>
float Channel(const ClipMuscleConstant& constant, int c, float fallback, Read read)
{
    const SInt32 slot = constant.m_IndexArray[c];
    return slot < 0 ? fallback : read(slot);
}

template<class Read>
void ReadTransform(const ClipMuscleConstant& constant, int first, xform& x, Read read)
{
    x.t = float3{Channel(constant, first, 0.0f, read), Channel(constant, first + 1, 0.0f, read), Channel(constant, first + 2, 0.0f, read), 0.0f};
    // The w fallback of 1 makes a wholly unbound rotation (0, 0, 0, 1), the identity, instead of a
    // zero quaternion that has no direction to normalize.
    x.q = math::NormalizeQuat(float4{Channel(constant, first + 3, 0.0f, read), Channel(constant, first + 4, 0.0f, read),
                                     Channel(constant, first + 5, 0.0f, read), Channel(constant, first + 6, 1.0f, read)});
}

template<class Read>
void ReadPose(const ClipMuscleConstant& constant, HumanPose& pose, Read read)
{
    ReadTransform(constant, kRootChannel, pose.m_RootX, read);
    pose.m_RootX.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        // The goal's scale is the caller's.
        xform& x = pose.m_GoalArray[g].m_X;
        xform read7;
        ReadTransform(constant, kGoalChannel + 7 * g, read7, read);
        x.t = read7.t;
        x.q = read7.q;
    }
    for (int j = 0; j < kHumanMuscleCount; ++j)
        pose.m_DoFArray[j] = Channel(constant, kMuscleChannel + j, 0.0f, read);
    for (int k = 0; k < kHandMuscleCount; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = Channel(constant, kLeftHandChannel + k, 0.0f, read);
        pose.m_RightHandPose.m_DoFArray[k] = Channel(constant, kRightHandChannel + k, 0.0f, read);
    }
    for (int m = 0; m < kHumanTDoFCount; ++m)
    {
        const int c = kTDoFChannel + 3 * m;
        // Only three lanes have channels; the fourth keeps what the caller's pose held.
        pose.m_TDoFArray[m] = float4{Channel(constant, c, 0.0f, read), Channel(constant, c + 1, 0.0f, read), Channel(constant, c + 2, 0.0f, read),
                                     pose.m_TDoFArray[m].w};
    }
}
}

void ValuesToHumanPose(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    ClipHumanPoseFile::ReadPose(constant, pose, [values](SInt32 slot) { return values[slot]; });
}

void DeltaStartToHumanPose(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose)
{
    ClipHumanPoseFile::ReadPose(constant, pose, [deltas](SInt32 slot) { return deltas[slot].m_Start; });
}

void ClipHumanPose(const ClipMuscleConstant& constant, const ClipMotionInput& input, const float* values, const RootMotionRecord& record,
                   HumanPose& pose)
{
    float t, loops;
    ComputeClipTime(constant.m_LoopTime, t, loops, input.time < 0.0f, input.time, constant.m_StartTime, constant.m_StopTime,
                    constant.m_CycleOffset + input.cycleOffset, input.speed);
    ValuesToHumanPose(constant, values, pose);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        // Nothing at the clip start, the whole start-to-stop mismatch at its end.
        HumanPose correction;
        // Comes before mirroring, so that the sampled pose and its correction are mirrored
        // together. Here t doubles as the weight: at 0.25 a quarter of the mismatch is added.
        WeightHumanPose(correction, constant.m_DeltaPose, t);
        AddHumanPose(pose, pose, correction);
    }
    // The two settings cancel: a mirrored clip played with mirror on comes out unmirrored.
    if (constant.m_Mirror != input.mirror)
        MirrorHumanPose(pose);
    // Replaces whatever sampling, correction and mirroring left in the root. It must precede the
    // loop, which multiplies each goal by this new root.
    pose.m_RootX = record.rootX;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = math::MulXform(pose.m_RootX, goal.m_X);
}

UInt32 ClipCurveCount(const ClipMuscleConstant& constant)
{
    if (constant.m_Clip.IsNull())
        return 0;
    const Clip& clip = *constant.m_Clip;
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
}

bool IsHumanClip(const ClipMuscleConstant& constant)
{
    // Starts past the root channels, so a clip that binds nothing but root motion is not human.
    for (int c = kLeftFootGoalChannel; c < kClipMuscleIndexCount; ++c)
        if (constant.m_IndexArray[c] != -1)
            return true;
    return false;
}
}
