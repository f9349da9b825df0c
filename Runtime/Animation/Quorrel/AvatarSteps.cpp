/*
 * Carries a humanoid avatar through one frame: root motion is corrected so the pivot between the
 * feet holds still, foot goals are limited in how fast they drift, IK is solved, and the result
 * goes into the avatar's skeleton. The steps hand data on through AvatarFrameState, which lasts
 * between frames, and the scratch records. ComputeFeetPivot has to precede foot stabilisation,
 * which measures the avatar's travel from m_AvatarX to nextAvatarX. AccumulateAvatarMotion moves
 * m_AvatarX, so it belongs after that measurement. RunHumanIKPass stores the feet from which the
 * next frame's stabilisation starts.
 */
#include "Runtime/Animation/Quorrel/AvatarSteps.h"

#include <atomic>
#include <cmath>

#include "Runtime/Animation/Quorrel/PolynomialSine.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"

namespace quorrel
{
namespace AvatarStepsFile
{
// Only the pointer is held here, so an installed table must outlive every job that may have loaded
// it.
std::atomic<const HumanSolverTable*> g_SolverTable{nullptr};

const float kPi = 3.14159265358979f;

// Null for an avatar that is not humanoid, so callers need a single test before they use humanoid
// data.
const Human* HumanOf(const AvatarConstant& constant)
{
    return constant.IsHuman() ? constant.m_Human.Get() : nullptr;
}

float Length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

// Equals the inverse only for a quaternion of unit length.
float4 Conj(const float4& q)
{
    return float4{-q.x, -q.y, -q.z, q.w};
}

float4 Rotate(const float4& q, float x, float y, float z)
{
    return math::RotateVector(q, float4{x, y, z, 0.0f});
}

/// 2·(atan(x/w), atan(y/w), atan(z/w)) with w held away from 0.
float4 AngleVector(const float4& r)
{
    // The sign of w is kept outside the narrow band, so q and −q give the same angles. For a half
    // turn (1, 0, 0, 0) the divisor 1e-6 gives 2·atan(1e6), just under π, instead of a division by
    // zero.
    const float w = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
    return float4{2.0f * std::atan(r.x / w), 2.0f * std::atan(r.y / w), 2.0f * std::atan(r.z / w), 0.0f};
}

/// The quaternion of an angle vector: each angle wrapped into [−π, π] and halved, then
/// (tan of the halves, 1) normalised.
float4 AngleVectorToQuaternion(const float4& a)
{
    float h[3] = {a.x, a.y, a.z};
    for (float& v : h)
    {
        // remainder picks the nearest multiple of 2π: 4.0 becomes −2.283 and is halved to −1.142.
        // The clamp that follows stops just short of π/2, where the tangent has its pole.
        v = std::remainder(v, 2.0f * kPi) * 0.5f;
        v = v > 1.5707954f ? 1.5707954f : (v < -1.5707954f ? -1.5707954f : v);
        v = math::PolyTan(v);
    }
    return math::NormalizeQuat(float4{h[0], h[1], h[2], 1.0f});
}

/// Where foot F was before the frame, seen from the new frame Δ.
float4 PreviousFoot(const xform& delta, const xform& foot, const xform& footDelta)
{
    // This is the translation of the inverse foot delta: the previous foot's origin expressed in
    // the present foot's frame.
    float4 u = Rotate(Conj(footDelta.q), -footDelta.t.x, -footDelta.t.y, -footDelta.t.z);
    const float sx = foot.s.x * delta.s.x, sy = foot.s.y * delta.s.y, sz = foot.s.z * delta.s.z;
    // An axis flattened by a scale near 0 cannot carry an offset, so its component is dropped.
    if (std::fabs(sx) < 1e-9f)
        u.x = 0.0f;
    if (std::fabs(sy) < 1e-9f)
        u.y = 0.0f;
    if (std::fabs(sz) < 1e-9f)
        u.z = 0.0f;
    // The result is delta applied to the foot's position, plus the previous-origin offset turned
    // by both rotations.
    const float4 a = Rotate(delta.q, delta.s.x * foot.t.x, delta.s.y * foot.t.y, delta.s.z * foot.t.z);
    const float4 b = math::RotateVector(math::QuatMul(delta.q, foot.q), u);
    return float4{delta.t.x + a.x + b.x, delta.t.y + a.y + b.y, delta.t.z + a.z + b.z, 0.0f};
}

// Only weights are reset; goal transforms and hint positions stay readable. RunHumanIKPass treats
// a pose with all weights at 0 as having nothing to solve.
void ClearIKWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4{0.0f, 0.0f, 0.0f, 0.0f};
}

bool HasHumanRecords(const AvatarEvalOutput& output, const AvatarEvalScratch& scratch)
{
    return output.humanPose != nullptr && scratch.localPose != nullptr && scratch.globalPose != nullptr && scratch.workPose != nullptr;
}
}

const HumanSolverTable* SetHumanSolverTable(const HumanSolverTable* table)
{
    // The release half publishes the table's contents together with the pointer, and the acquire
    // load in GetHumanSolverTable pairs with it, so a job that sees the pointer also sees the
    // filled-in entries.
    return AvatarStepsFile::g_SolverTable.exchange(table, std::memory_order_acq_rel);
}

const HumanSolverTable* GetHumanSolverTable()
{
    return AvatarStepsFile::g_SolverTable.load(std::memory_order_acquire);
}

xform MotionRecordDeltaX(const RootMotionRecord& record)
{
    return VelocityToDeltaX(record);
}

// Only the translation of x is used; its rotation and scale do not reach the record.
void SetMotionVelocity(RootMotionRecord& record, const xform& x)
{
    SetLinearVelocity(record, float4{x.t.x, x.t.y, x.t.z, 0.0f});
}

// The pivot lies on the line between the feet, with weight 0 at the left foot and 1 at the right.
// The correction reads the previous frame's pivot and weight, so it must run before both are
// overwritten further down.
void ComputeFeetPivot(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarFrameState& state, AvatarEvalScratch& scratch,
                      AvatarEvalOutput& output)
{
    using namespace AvatarStepsFile;
    const Human* human = HumanOf(constant);
    if (human == nullptr || output.motion == nullptr)
        return;
    RootMotionRecord& motion = *output.motion;
    const float pivotFactor = motion.motionXZWeight;
    xform delta = MotionRecordDeltaX(motion);
    const float dt = motion.deltaTime;
    float vL = 0.0f, vR = 0.0f;
    // With no elapsed time both speeds stay 0, which puts the weight at 0.5 and the pivot midway
    // between the feet.
    if (dt != 0.0f)
    {
        vL = Length3(motion.leftFootDeltaX.t.x, motion.leftFootDeltaX.t.y, motion.leftFootDeltaX.t.z) / dt;
        vR = Length3(motion.rightFootDeltaX.t.x, motion.rightFootDeltaX.t.y, motion.rightFootDeltaX.t.z) / dt;
    }

    // On the first evaluation no earlier frame has stored a pivot to hold on to.
    if (!state.m_FirstEval)
    {
        // Move the frame so that the pivot between the previous feet stays where it was.
        const float4 left = PreviousFoot(delta, motion.leftFootX, motion.leftFootDeltaX);
        const float4 right = PreviousFoot(delta, motion.rightFootX, motion.rightFootDeltaX);
        const float w = state.m_PivotWeight;
        // Error between the stored pivot and the same point rebuilt from the previous feet. Height
        // is left out, so the correction never pulls the avatar up or down in its own frame.
        const float ex = state.m_Pivot.x - (left.x + (right.x - left.x) * w);
        const float ez = state.m_Pivot.z - (left.z + (right.z - left.z) * w);
        const float k = params.pivotBlend * pivotFactor;
        const float4 correction = Rotate(delta.q, k * ex * delta.s.x, 0.0f, k * ez * delta.s.z);
        delta.t = float3{delta.t.x + correction.x, delta.t.y + correction.y, delta.t.z + correction.z, delta.t.w};
        // AccumulateAvatarMotion derives its delta from the record again, so the correction has to
        // be written back to reach m_AvatarX.
        SetMotionVelocity(motion, delta);
    }

    float w = 0.0f;
    if (vL + vR > 0.0f)
    {
        // The faster foot pushes the pivot towards the slower one. Speeds of 3 left and 1 right
        // give a share of 0.75 and w = 0.25; with a pivot factor of 1 the weight is 0.75, three
        // quarters of the way to the right foot. A factor of 0 always gives the midpoint.
        const float share = vL / (vL + vR);
        w = (share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share)) - 0.5f;
    }
    state.m_PivotWeight = w * pivotFactor + 0.5f;
    const float3& l = motion.leftFootX.t;
    const float3& r = motion.rightFootX.t;
    const float pw = state.m_PivotWeight;
    state.m_Pivot = float3{l.x + (r.x - l.x) * pw, l.y + (r.y - l.y) * pw, l.z + (r.z - l.z) * pw, 0.0f};

    // The motion is stored at unscaled human size, so its translation is multiplied by the human
    // scale. This only predicts the next placement; m_AvatarX itself is not moved here.
    xform scaled = delta;
    scaled.t = float3{delta.t.x * human->m_Scale, delta.t.y * human->m_Scale, delta.t.z * human->m_Scale, delta.t.w};
    scratch.nextAvatarX = math::MulXform(state.m_AvatarX, scaled);
}

// The delta is applied on the right of m_AvatarX, so the motion is read in the avatar's own frame.
// Calling this before StabilizeFootGoal would make the avatar's measured travel vanish, as
// m_AvatarX would already have arrived.
void AccumulateAvatarMotion(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                            AvatarEvalScratch& scratch)
{
    if (output.motion == nullptr)
        return;
    xform delta = MotionRecordDeltaX(*output.motion);
    if (constant.IsHuman())
    {
        const float scale = constant.m_Human->m_Scale;
        delta.t = float3{delta.t.x * scale, delta.t.y * scale, delta.t.z * scale, delta.t.w};
    }
    state.m_AvatarX = math::MulXform(state.m_AvatarX, delta);
}

void PrepareHumanIK(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                    AvatarEvalScratch& scratch, bool keepCopy)
{
    using namespace AvatarStepsFile;
    const Human* human = HumanOf(constant);
    if (human == nullptr || !HasHumanRecords(output, scratch))
        return;
    const xform avatarX = state.m_AvatarX;
    HumanPose local;
    const HumanPose* second = nullptr;
    const HumanPose* source = nullptr;
    // With keepCopy and a base pose record, that record is passed as second and no source is
    // given. Otherwise a stack copy serves as the source, because the call writes to the same
    // humanPose that it would be reading.
    if (keepCopy && output.basePose != nullptr)
    {
        CopyHumanPose(*output.basePose, *output.humanPose, false);
        second = output.basePose;
    }
    else
    {
        local = *output.humanPose;
        source = &local;
    }
    const HumanSolverTable* table = GetHumanSolverTable();
    if (table != nullptr && table->humanPoseToAvatarFrame != nullptr)
        table->humanPoseToAvatarFrame(*human, second, source, avatarX, *output.humanPose, *scratch.localPose, *scratch.globalPose);
    // Weights are cleared before the feet goals are set up; done later, this would wipe the
    // weights of 1 that StabilizeFootGoal sets.
    ClearIKWeights(*output.humanPose);
    if (params.feetGoals)
    {
        StabilizeFootGoal(1, constant, params, state, scratch, output);
        StabilizeFootGoal(0, constant, params, state, scratch, output);
    }
}

void StabilizeFootGoal(int side, const AvatarConstant& constant, const AvatarEvalParams& params, AvatarFrameState& state, AvatarEvalScratch& scratch,
                       AvatarEvalOutput& output)
{
    using namespace AvatarStepsFile;
    const Human* human = HumanOf(constant);
    if (human == nullptr || output.humanPose == nullptr)
        return;
    const int g = side == 1 ? kLeftFootGoal : kRightFootGoal;
    HumanGoal& goal = output.humanPose->m_GoalArray[g];
    // A reference into the state, so the changes below persist to later frames.
    xform& stored = g == kLeftFootGoal ? state.m_LeftFootX : state.m_RightFootX;
    // Full weight is set even when stabilisation is off, so the solver still pulls the foot to its
    // goal.
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    const float dt = params.deltaTime;
    // A frame of no time after the first one has no speeds to limit by: nothing to stabilise.
    if (params.stabilizeFeet && !state.m_FirstEval && dt != 0.0f)
    {
        float speedT = 0.0f, speedQ = 0.0f;
        if (output.motion != nullptr)
        {
            const float* speed = g == kLeftFootGoal ? output.motion->leftFootSpeed : output.motion->rightFootSpeed;
            speedT = speed[0];
            speedQ = speed[1];
        }
        const xform& g0 = goal.m_X;
        // Offset from the stored foot to the wanted goal, in the stored foot's frame. It is
        // shortened below, and the stored foot then moves by what is left.
        float4 x = Rotate(Conj(stored.q), g0.t.x - stored.t.x, g0.t.y - stored.t.y, g0.t.z - stored.t.z);
        const float lx = Length3(x.x, x.y, x.z);
        float4 r = math::QuatMul(Conj(stored.q), g0.q);
        float4 a = AngleVector(r);
        const float la = Length3(a.x, a.y, a.z);

        const xform& from = state.m_AvatarX;
        const xform& to = scratch.nextAvatarX;
        // Travel and turn of the avatar in this frame add to the foot's allowance, so a foot can
        // keep up with a moving body.
        const float d = Length3(to.t.x - from.t.x, to.t.y - from.t.y, to.t.z - from.t.z);
        const float4 turn = AngleVector(math::QuatMul(Conj(from.q), to.q));
        const float alpha = Length3(turn.x, turn.y, turn.z);

        if (lx > 0.0f)
        {
            // Below 0.1 the foot is frozen, above 1 the allowance doubles so a lagging foot
            // catches up. With dt 0.02, d 0.01 and speedT 0.1 the allowance is 0.6; an offset of
            // 0.03 wants 1.5, so k = 0.4 and the foot moves 0.012.
            float cT = d / dt + speedT;
            if (cT < 0.1f)
                cT = 0.0f;
            else if (cT > 1.0f)
                cT *= 2.0f;
            const float wanted = lx / dt;
            const float k = std::fmin(cT, wanted) / wanted;
            x = float4{x.x * k, x.y * k, x.z * k, 0.0f};
        }
        if (la > 0.0f)
        {
            // The same three bands for rotation, in radians per second. When la is 0 the block is
            // skipped and r is used as it was computed.
            float cQ = alpha / dt + speedQ;
            if (cQ < 0.17453292f)
                cQ = 0.0f;
            else if (cQ > 1.7453293f)
                cQ *= 2.0f;
            const float wanted = la / dt;
            const float k = std::fmin(cQ, wanted) / wanted;
            a = float4{a.x * k, a.y * k, a.z * k, 0.0f};
            r = AngleVectorToQuaternion(a);
        }
        const float4 moved = Rotate(stored.q, x.x * stored.s.x, x.y * stored.s.y, x.z * stored.s.z);
        stored.t = float3{stored.t.x + moved.x, stored.t.y + moved.y, stored.t.z + moved.z, stored.t.w};
        stored.q = math::QuatMul(stored.q, r);
        goal.m_X = stored;
    }

    // Feet spacing: the right foot out to +x, the left to −x, in the goal's own frame.
    const float sigma = g == kRightFootGoal ? 1.0f : -1.0f;
    const float4 spread = Rotate(goal.m_X.q, sigma * human->m_Scale * human->m_FeetSpacing, 0.0f, 0.0f);
    const float3& s = state.m_AvatarX.s;
    goal.m_X.t = float3{goal.m_X.t.x + s.x * spread.x, goal.m_X.t.y + s.y * spread.y, goal.m_X.t.z + s.z * spread.z, goal.m_X.t.w};
}

void RunHumanIKPass(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                    AvatarEvalScratch& scratch, bool computeHints)
{
    using namespace AvatarStepsFile;
    // Works in three stages: bring the poses up to date, optionally fill in hints and solve, then
    // remember the feet and clear the weights.
    const Human* human = HumanOf(constant);
    if (human == nullptr || !HasHumanRecords(output, scratch))
        return;
    HumanPose& pose = *output.humanPose;
    bool active = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f || pose.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        active = active || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    // The root may have changed in the human pose, so it is copied to node 0 before the global
    // pose is computed from it.
    if (scratch.localPose->m_Count > 0)
        scratch.localPose->m_X[0] = pose.m_RootX;
    // Hints are read from the global pose, so it is needed even when no weight asks for a solve.
    // They are filled in first because the solver receives the same pose.
    if (active || computeHints)
    {
        ComputeGlobalPose(*human->m_Skeleton, *scratch.localPose, *scratch.globalPose);
        const HumanSolverTable* table = GetHumanSolverTable();
        if (computeHints && table != nullptr && table->humanGoalHint != nullptr)
            for (int g = 0; g < kHumanGoalCount; ++g)
                pose.m_GoalArray[g].m_HintT = table->humanGoalHint(*human, *scratch.globalPose, g);
        if (active && table != nullptr && table->solveHumanIK != nullptr)
            table->solveHumanIK(*human, pose, *scratch.localPose, *scratch.globalPose, *scratch.workPose);
    }
    // Stored whether or not a solve ran. Clearing the weights afterwards keeps a later pass from
    // solving the same goals again.
    state.m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
    state.m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
    ClearIKWeights(pose);
}

void WriteHumanToAvatarSkeleton(const AvatarConstant& constant, const AvatarEvalParams& params, AvatarEvalOutput& output, AvatarFrameState& state,
                                AvatarEvalScratch& scratch)
{
    using namespace AvatarStepsFile;
    const Human* human = HumanOf(constant);
    if (human == nullptr || !HasHumanRecords(output, scratch) || output.skeletonPose == nullptr || constant.m_AvatarSkeleton.IsNull() ||
        constant.m_AvatarSkeletonPose.IsNull() || constant.m_HumanSkeletonIndexCount == 0)
        return;
    SkeletonPose& local = *scratch.localPose;
    SkeletonPose& global = *scratch.globalPose;
    SkeletonPose& work = *scratch.workPose;
    SkeletonPose& avatar = *output.skeletonPose;
    const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    // The avatar node that stands for human node 0. At least two human nodes are required because
    // entries 0 and 1 are both rewritten below.
    const SInt32 r = constant.m_HumanSkeletonIndexArray[0];
    if (work.m_Count < 2 || avatar.m_Count == 0 || r < 0 || static_cast<UInt32>(r) >= avatar.m_Count || static_cast<UInt32>(r) >= avatarSkeleton.m_NodeCount)
        return;

    // The twist step may overwrite its source, so it gets a copy and localPose survives. From here
    // on globalPose holds local transforms, not global ones.
    CopySkeletonPose(local, global);
    const HumanSolverTable* table = GetHumanSolverTable();
    if (table != nullptr && table->applyHumanTwist != nullptr)
        table->applyHumanTwist(*human, global, work);
    else
        CopySkeletonPose(global, work);

    // Avatar nodes without a human counterpart keep this constant pose.
    CopySkeletonPose(*constant.m_AvatarSkeletonPose, avatar);
    avatar.m_X[0] = state.m_AvatarX;

    // The hips keep their placement while their parent becomes the avatar node r.
    work.m_X[1] = math::MulXform(work.m_X[0], work.m_X[1]);
    // The avatar pose is turned global in place just long enough to read node r, then turned back
    // to local.
    ComputeGlobalChain(avatarSkeleton, avatar, avatar, r, 0);
    work.m_X[0] = avatar.m_X[r];
    ComputeLocalChain(avatarSkeleton, avatar, avatar, r, 0);
    // Hips placement relative to node r. Without rotation or scaling, hips at height 1.0 above a
    // node r at 0.2 get a local height of 0.8.
    work.m_X[1] = math::MulXform(math::InverseXform(work.m_X[0]), work.m_X[1]);
    // Entry 0 now holds r's own local transform, so the scatter writes back to r what it already
    // had.
    work.m_X[0] = avatar.m_X[r];

    ScatterSkeletonPose(work, avatar, constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray.Get());
}

// A frame of zero time does not use up the first evaluation, and a cleared flag is never set again
// here. Call it after the steps that test the flag, or they would rely on a pivot and feet that no
// frame has stored.
void ClearFirstEval(AvatarFrameState& state, float deltaTime)
{
    state.m_FirstEval = state.m_FirstEval && deltaTime == 0.0f;
}
}
