// The humanoid solver table the avatar steps call: retargeting into the avatar's frame, the
// inverse kinematics, the default hints and the limb twist, over the kernels of this folder.
#include "Runtime/Animation/Quorrel/AvatarSteps.h"
#include "Runtime/Animation/Quorrel/HumanIK.h"
#include "Runtime/Animation/Quorrel/HumanRetarget.h"
#include "Runtime/Animation/Quorrel/LimbTwist.h"

namespace quorrel
{
namespace HumanSolverFile
{
/// The placement comes from the second pose when there is one, otherwise from the pose itself;
/// a source pose gives the joints their muscles.
void PoseToAvatarFrame(const Human& human, const HumanPose* second, const HumanPose* source, const xform& avatarX, HumanPose& pose,
                       SkeletonPose& localPose, SkeletonPose& globalPose)
{
    RetargetTo(human, second != nullptr ? *second : pose, source, avatarX, pose, localPose, globalPose);
}

void Twist(const Human& human, SkeletonPose& source, SkeletonPose& destination)
{
    CopySkeletonPose(source, destination);
    DistributeLimbTwist(human, destination, source);
}

HumanSolverTable MakeTable()
{
    HumanSolverTable table;
    table.humanPoseToAvatarFrame = &PoseToAvatarFrame;
    table.solveHumanIK = &SolveHumanIK;
    table.humanGoalHint = &DefaultHintPosition;
    table.applyHumanTwist = &Twist;
    return table;
}
}

const HumanSolverTable& GetHumanSolverKernels()
{
    static const HumanSolverTable table = HumanSolverFile::MakeTable();
    return table;
}
}
