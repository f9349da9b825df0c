// [AvatarSteps] Generic avatars pass the humanoid steps untouched; the feet pivot and its
// weight; the root advance; foot stabilisation against the avatar's own motion with the feet
// spacing; the IK preparation and pass through a recorded solver table; the human result
// written under the avatar's skeleton.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/AvatarSteps.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace avatar_steps_tests
{
using namespace quorrel;
using quorrel_kernel_test::CountingAllocator;
using quorrel_kernel_test::Near4;

const float kPi = 3.14159265358979f;

xform At(float x, float y, float z)
{
    xform r;
    r.t = float3{x, y, z, 0.0f};
    return r;
}

/// Records what the steps asked of the solver; installed for one test and removed after it.
struct RecordingSolver
{
    static RecordingSolver* current;
    int toAvatarFrame = 0, solves = 0, hints = 0, twists = 0;
    const HumanPose* second = nullptr;
    const HumanPose* source = nullptr;
    float solvedWeight = 0.0f;
    HumanSolverTable table;
    const HumanSolverTable* previous = nullptr;

    RecordingSolver()
    {
        current = this;
        table.humanPoseToAvatarFrame = [](const Human&, const HumanPose* second, const HumanPose* source, const xform&, HumanPose&, SkeletonPose&,
                                          SkeletonPose&) {
            ++current->toAvatarFrame;
            current->second = second;
            current->source = source;
        };
        table.solveHumanIK = [](const Human&, HumanPose& pose, SkeletonPose&, SkeletonPose&, SkeletonPose&) {
            ++current->solves;
            current->solvedWeight = pose.m_GoalArray[kRightHandGoal].m_WeightT;
        };
        table.humanGoalHint = [](const Human&, const SkeletonPose&, int goal) {
            ++current->hints;
            return float4{float(goal), 0.0f, 0.0f, 0.0f};
        };
        table.applyHumanTwist = [](const Human&, SkeletonPose& source, SkeletonPose& destination) {
            ++current->twists;
            CopySkeletonPose(source, destination);
        };
        previous = SetHumanSolverTable(&table);
    }
    ~RecordingSolver()
    {
        SetHumanSolverTable(previous);
        current = nullptr;
    }
};
RecordingSolver* RecordingSolver::current = nullptr;

/// A humanoid (or generic) avatar of a 3-node avatar chain and a 2-node human skeleton whose
/// root sits on avatar node 1 and hips on node 2, with every per-frame record.
struct Avatar
{
    CountingAllocator allocator;
    Skeleton* humanSkeleton = avatar_test::MakeSkeleton(2, 0, 10, allocator);
    Skeleton* avatarSkeleton = avatar_test::MakeSkeleton(3, 0, 20, allocator);
    SkeletonPose* avatarDefault = CreateSkeletonPose(*avatarSkeleton, allocator);
    std::vector<SInt32> humanToAvatar = {1, 2};
    Human human;
    AvatarConstant constant;
    AvatarEvalParams params;
    AvatarFrameState state;
    AvatarEvalScratch scratch;
    AvatarEvalOutput output;
    RootMotionRecord motion;
    HumanPose pose, base;

    explicit Avatar(bool humanoid)
    {
        human.m_Skeleton.Set(humanSkeleton);
        human.m_Scale = 2.0f;
        human.m_FeetSpacing = 0.05f;
        if (humanoid)
            constant.m_Human.Set(&human);
        constant.m_AvatarSkeleton.Set(avatarSkeleton);
        constant.m_AvatarSkeletonPose.Set(avatarDefault);
        constant.m_HumanSkeletonIndexArray.Set(humanToAvatar.data());
        constant.m_HumanSkeletonIndexCount = 2;
        avatarDefault->m_X[1].t = float3{0.0f, 0.5f, 0.0f, 0.0f};
        scratch.localPose = CreateSkeletonPose(*humanSkeleton, allocator);
        scratch.globalPose = CreateSkeletonPose(*humanSkeleton, allocator);
        scratch.workPose = CreateSkeletonPose(*humanSkeleton, allocator);
        output.skeletonPose = CreateSkeletonPose(*avatarSkeleton, allocator);
        ClearRootMotion(motion);
        output.motion = &motion;
        output.humanPose = &pose;
        output.basePose = &base;
        state.m_PivotWeight = 0.5f;
        state.m_FirstEval = false;
        params.deltaTime = 0.1f;
    }
    ~Avatar()
    {
        for (SkeletonPose* p : {scratch.localPose, scratch.globalPose, scratch.workPose, output.skeletonPose, avatarDefault})
            DestroySkeletonPose(p, allocator);
        DestroySkeleton(avatarSkeleton, allocator);
        DestroySkeleton(humanSkeleton, allocator);
    }
};

TEST(AvatarSteps, GenericAvatarsSkipEveryHumanoidStep)
{
    RecordingSolver solver;
    Avatar a(false);
    a.motion.deltaTime = 0.5f;
    a.motion.linearVelocity = float4{1.0f, 0.0f, 0.0f, 0.0f};
    a.motion.leftFootDeltaX = At(0.3f, 0.0f, 0.0f);
    a.pose.m_GoalArray[0].m_WeightT = 0.7f;
    a.state.m_Pivot = float3{9.0f, 9.0f, 9.0f, 0.0f};
    a.output.skeletonPose->m_X[2].t = float3{7.0f, 0.0f, 0.0f, 0.0f};
    ComputeFeetPivot(a.constant, a.params, a.state, a.scratch, a.output);
    PrepareHumanIK(a.constant, a.params, a.output, a.state, a.scratch, false);
    RunHumanIKPass(a.constant, a.params, a.output, a.state, a.scratch, true);
    WriteHumanToAvatarSkeleton(a.constant, a.params, a.output, a.state, a.scratch);
    EXPECT_EQ(a.state.m_PivotWeight, 0.5f);
    EXPECT_EQ(a.state.m_Pivot.x, 9.0f);
    EXPECT_EQ(a.pose.m_GoalArray[0].m_WeightT, 0.7f);
    EXPECT_EQ(a.motion.linearVelocity.x, 1.0f);
    EXPECT_EQ(a.output.skeletonPose->m_X[2].t.x, 7.0f);
    EXPECT_EQ(solver.toAvatarFrame + solver.solves + solver.hints + solver.twists, 0);

    AccumulateAvatarMotion(a.constant, a.params, a.output, a.state, a.scratch);
    EXPECT_TRUE(Near4(a.state.m_AvatarX.t, 0.5f, 0.0f, 0.0f, 0.0f)) << "unscaled for a generic avatar";
    Avatar h(true);
    h.motion = a.motion;
    AccumulateAvatarMotion(h.constant, h.params, h.output, h.state, h.scratch);
    EXPECT_TRUE(Near4(h.state.m_AvatarX.t, 1.0f, 0.0f, 0.0f, 0.0f)) << "a humanoid's motion times the human scale";
}

TEST(AvatarSteps, FeetPivotWeightAndCorrection)
{
    struct Case
    {
        float leftMove, rightMove, pivotFactor;
        float weight, pivotX;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.5f, 0.0f},  // both still: midway
        {0.0f, 0.0f, 0.0f, 0.5f, 0.0f},  //
        {0.1f, 0.0f, 0.0f, 0.5f, 0.0f},  // factor 0: always midway
        {0.1f, 0.0f, 1.0f, 1.0f, 0.2f},  // left moving: pivot on the right foot
        {0.0f, 0.1f, 1.0f, 0.0f, -0.2f}, // right moving: on the left foot
        {0.1f, 0.1f, 0.5f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Avatar a(true);
        a.motion.deltaTime = 1.0f;
        a.motion.linearVelocity = float4{0.0f, 0.0f, 1.0f, 0.0f};
        a.motion.leftFootX = At(-0.2f, 0.0f, 0.0f);
        a.motion.rightFootX = At(0.2f, 0.0f, 0.0f);
        a.motion.leftFootDeltaX = At(0.0f, 0.0f, c.leftMove);
        a.motion.rightFootDeltaX = At(0.0f, 0.0f, c.rightMove);
        a.motion.motionXZWeight = c.pivotFactor;
        a.state.m_Pivot = float3{0.3f, 0.0f, 0.4f, 0.0f};
        ComputeFeetPivot(a.constant, a.params, a.state, a.scratch, a.output);
        EXPECT_NEAR(a.state.m_PivotWeight, c.weight, 1e-6f) << c.leftMove << " " << c.rightMove << " " << c.pivotFactor;
        EXPECT_TRUE(Near4(a.state.m_Pivot, c.pivotX, 0.0f, 0.0f, 0.0f));
        if (c.pivotFactor == 0.0f)
        {
            EXPECT_TRUE(Near4(a.motion.linearVelocity, 0.0f, 0.0f, 1.0f, 0.0f)) << "no correction";
            EXPECT_TRUE(Near4(a.scratch.nextAvatarX.t, 0.0f, 0.0f, 2.0f, 0.0f)) << "the next avatar X is scaled by the human";
        }
    }

    // With the full factor the frame moves so that the stored pivot stays put (vertical excluded).
    Avatar a(true);
    a.motion.deltaTime = 0.5f;
    a.motion.leftFootX = At(-0.2f, 0.0f, 0.0f);
    a.motion.rightFootX = At(0.2f, 0.0f, 0.0f);
    a.motion.motionXZWeight = 1.0f;
    a.state.m_Pivot = float3{0.3f, 5.0f, 0.4f, 0.0f};
    ComputeFeetPivot(a.constant, a.params, a.state, a.scratch, a.output);
    EXPECT_TRUE(Near4(a.motion.linearVelocity, 0.6f, 0.0f, 0.8f, 0.0f, 1e-5f));
    // A first evaluation does not correct; a zero delta time gives zero foot speeds and velocity.
    Avatar first(true);
    first.state.m_FirstEval = true;
    first.motion.motionXZWeight = 1.0f;
    first.state.m_Pivot = float3{0.3f, 0.0f, 0.4f, 0.0f};
    ComputeFeetPivot(first.constant, first.params, first.state, first.scratch, first.output);
    EXPECT_TRUE(Near4(first.motion.linearVelocity, 0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(first.state.m_PivotWeight, 0.5f);
}

TEST(AvatarSteps, FootStabilisationFollowsTheAvatarsOwnSpeed)
{
    struct Case
    {
        float avatarSpeed; // units per second along x
        float deltaTime;
        bool firstEval;
        float storedX; // where the stored left foot ends up
        float goalX;   // the goal after the spacing (left: −spacing · scale = −0.1)
    };
    const Case cases[] = {
        {0.0f, 0.1f, false, -0.1f, -0.2f}, // standing still: locked
        {0.05f, 0.1f, false, -0.1f, -0.2f}, // below the threshold: still locked
        {2.0f, 0.1f, false, 0.3f, 0.2f},    // allowed 4 units per second: 0.4 of the 1 unit
        {20.0f, 0.1f, false, 0.9f, 0.8f},   // fast enough to reach the animated foot
        {2.0f, 0.0f, false, -0.1f, 0.9f},   // no time passed after the first frame: not stabilised
        {2.0f, 0.1f, true, -0.1f, 0.9f},    // first frame: the animated feet
    };
    for (const Case& c : cases)
    {
        Avatar a(true);
        a.params.stabilizeFeet = true;
        a.params.deltaTime = c.deltaTime;
        a.state.m_FirstEval = c.firstEval;
        a.state.m_LeftFootX = At(-0.1f, 0.0f, 0.0f);
        a.scratch.nextAvatarX = At(c.avatarSpeed * c.deltaTime, 0.0f, 0.0f);
        a.pose.m_GoalArray[0].m_X = At(0.9f, 0.0f, 0.0f);
        a.pose.m_GoalArray[0].m_X.q = float4{0.0f, std::sin(kPi / 4), 0.0f, std::cos(kPi / 4)};
        StabilizeFootGoal(1, a.constant, a.params, a.state, a.scratch, a.output);
        const HumanGoal& goal = a.pose.m_GoalArray[0];
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
        EXPECT_NEAR(a.state.m_LeftFootX.t.x, c.storedX, 1e-5f) << "speed " << c.avatarSpeed << " dt " << c.deltaTime;
        EXPECT_NEAR(goal.m_X.t.x, c.goalX, 1e-5f);
        const bool stabilised = c.deltaTime != 0.0f && !c.firstEval;
        if (stabilised)
        {
            // The avatar does not turn: the stored foot's rotation is kept, the spacing runs along x.
            EXPECT_TRUE(Near4(goal.m_X.q, 0.0f, 0.0f, 0.0f, 1.0f, 1e-6f));
        }
        else
        {
            // The animated goal, turned a quarter about y, spreads along its own x axis (world −z).
            EXPECT_NEAR(goal.m_X.t.z, 0.1f, 1e-5f);
        }
    }

    // The right foot spreads the other way.
    Avatar a(true);
    a.pose.m_GoalArray[1].m_X = At(0.2f, 0.0f, 0.0f);
    StabilizeFootGoal(0, a.constant, a.params, a.state, a.scratch, a.output);
    EXPECT_NEAR(a.pose.m_GoalArray[1].m_X.t.x, 0.3f, 1e-6f);
    ClearFirstEval(a.state, 0.0f);
    EXPECT_FALSE(a.state.m_FirstEval);
    a.state.m_FirstEval = true;
    ClearFirstEval(a.state, 0.0f);
    EXPECT_TRUE(a.state.m_FirstEval);
    ClearFirstEval(a.state, 0.02f);
    EXPECT_FALSE(a.state.m_FirstEval);
}

TEST(AvatarSteps, IKRunsOnlyWhenWeightedAndClearsTheWeights)
{
    RecordingSolver solver;
    Avatar a(true);
    a.params.feetGoals = true;
    a.pose.m_GoalArray[2].m_WeightT = 0.6f;
    PrepareHumanIK(a.constant, a.params, a.output, a.state, a.scratch, true);
    EXPECT_EQ(solver.toAvatarFrame, 1);
    EXPECT_EQ(solver.second, &a.base);
    EXPECT_EQ(solver.source, nullptr);
    EXPECT_EQ(a.pose.m_GoalArray[2].m_WeightT, 0.0f) << "preparation clears the weights";
    EXPECT_EQ(a.pose.m_GoalArray[0].m_WeightT, 1.0f) << "then weights the feet goals";
    PrepareHumanIK(a.constant, a.params, a.output, a.state, a.scratch, false);
    EXPECT_EQ(solver.second, nullptr);
    EXPECT_NE(solver.source, nullptr);

    // A script sets a hand weight between preparation and the pass.
    a.pose.m_GoalArray[0] = HumanGoal();
    a.pose.m_GoalArray[1] = HumanGoal();
    a.pose.m_GoalArray[kRightHandGoal].m_WeightT = 0.8f;
    a.pose.m_GoalArray[kLeftFootGoal].m_X = At(1.0f, 2.0f, 3.0f);
    RunHumanIKPass(a.constant, a.params, a.output, a.state, a.scratch, false);
    EXPECT_EQ(solver.solves, 1);
    EXPECT_EQ(solver.solvedWeight, 0.8f);
    EXPECT_EQ(a.pose.m_GoalArray[kRightHandGoal].m_WeightT, 0.0f);
    EXPECT_TRUE(Near4(a.state.m_LeftFootX.t, 1.0f, 2.0f, 3.0f, 0.0f));

    RunHumanIKPass(a.constant, a.params, a.output, a.state, a.scratch, false);
    EXPECT_EQ(solver.solves, 1) << "nothing weighted: no solve";
    RunHumanIKPass(a.constant, a.params, a.output, a.state, a.scratch, true);
    EXPECT_EQ(solver.hints, 4);
    EXPECT_EQ(a.pose.m_GoalArray[3].m_HintT.x, 3.0f);
    EXPECT_EQ(solver.solves, 1);
}

TEST(AvatarSteps, HumanResultKeepsTheHipsUnderTheAvatarNode)
{
    RecordingSolver solver;
    Avatar a(true);
    a.state.m_AvatarX = At(5.0f, 0.0f, 0.0f);
    a.scratch.localPose->m_X[0] = At(0.0f, 0.2f, 0.0f);
    a.scratch.localPose->m_X[1] = At(0.0f, 1.0f, 0.0f);
    const xform hipsBefore = math::MulXform(a.scratch.localPose->m_X[0], a.scratch.localPose->m_X[1]);
    WriteHumanToAvatarSkeleton(a.constant, a.params, a.output, a.state, a.scratch);
    EXPECT_EQ(solver.twists, 1);
    const SkeletonPose& out = *a.output.skeletonPose;
    EXPECT_TRUE(Near4(out.m_X[0].t, 5.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Near4(out.m_X[1].t, 0.0f, 0.5f, 0.0f, 0.0f)) << "node r keeps the avatar's own local transform";
    const xform hipsGlobal = math::MulXform(math::MulXform(out.m_X[0], out.m_X[1]), out.m_X[2]);
    EXPECT_TRUE(Near4(hipsGlobal.t, hipsBefore.t.x, hipsBefore.t.y, hipsBefore.t.z, 0.0f, 1e-5f));
}
}
