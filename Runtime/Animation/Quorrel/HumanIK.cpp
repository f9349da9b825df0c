/*
 * Bends a solved humanoid pose towards a look-at target and the limb goals. SolveHumanIK binds the
 * poses into one Context, turns spine, neck, head and eyes, then solves goal positions and finally
 * goal rotations. Each step reads global transforms, turns a bone and stores the result as a local
 * rotation. Globals further down the chain are stale after such a turn, so the steps call Chain
 * before they measure again.
 */
#include "Runtime/Animation/Quorrel/HumanIK.h"

#include <cmath>

#include "Runtime/Animation/Quorrel/Axes.h"
#include "Runtime/Animation/Quorrel/HumanRetarget.h"
#include "Runtime/Animation/Quorrel/LimbTwist.h"
#include "Runtime/Animation/Quorrel/PolynomialSine.h"
#include "Runtime/Animation/Quorrel/SolverMath.h"

namespace quorrel
{
namespace HumanIKFile
{
using namespace solver;

struct Context
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& L;
    SkeletonPose& G;
    SkeletonPose& W;

    // Gives -1 for an unmapped bone or one outside any of the three poses. Pos, Frame and Apply
    // index with the result directly, so callers must check Present first.
    SInt32 Node(int bone) const
    {
        const SInt32 n = HumanBoneNode(human, bone);
        return n >= 0 && static_cast<UInt32>(n) < L.m_Count && static_cast<UInt32>(n) < G.m_Count && static_cast<UInt32>(n) < W.m_Count ? n : -1;
    }
    bool Present(int bone) const { return Node(bone) >= 0; }
    V3 Pos(int bone) const { return ToV3(G.m_X[Node(bone)].t); }
    float4 PostQ(int bone) const
    {
        const Axes* axes = GetNodeAxes(skeleton, Node(bone));
        return axes != nullptr ? axes->m_PostQ : Identity();
    }
    float4 Frame(int bone) const { return QNormalize(QMul(G.m_X[Node(bone)].q, PostQ(bone))); }
    /// Recomputes the globals on the path from bone `from` down to bone `to`.
    void Chain(int to, int from) { ComputeGlobalChain(skeleton, L, G, Node(to), Node(from)); }
    /// Turns a bone's global rotation by q and takes its local rotation from its parent's.
    void Apply(int bone, const float4& q)
    {
        const SInt32 n = Node(bone);
        G.m_X[n].q = QNormalize(QMul(q, G.m_X[n].q));
        // Updates the local rotation of this bone only; the globals of its children stay old until
        // Chain runs.
        ComputeLocalRotationChain(skeleton, G, L, n, n);
    }
    /// The look origin's offset between the eyes, when both are mapped.
    V3 EyeOffset() const
    {
        if (!Present(kLeftEye) || !Present(kRightEye) || human.m_SkeletonPose.IsNull())
            return V3();
        const SkeletonPose& reference = *human.m_SkeletonPose;
        const SInt32 le = Node(kLeftEye), re = Node(kRightEye);
        if (static_cast<UInt32>(le) >= reference.m_Count || static_cast<UInt32>(re) >= reference.m_Count)
            return V3();
        const xform& head = G.m_X[Node(kHead)];
        // The midpoint comes from the reference pose and is then scaled and rotated by the current
        // head, so the offset follows the head as it turns.
        const V3 middle = (ToV3(reference.m_X[le].t) + ToV3(reference.m_X[re].t)) * 0.5f;
        return Rotate(head.q, Mul(ToV3(head.s), middle));
    }
};

bool IsFiniteQuat(const float4& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

/// The look-at target pulled towards the cone the clamp weight allows around the head's look axis.
V3 ClampLookTarget(Context& c, const V3& target, float clampWeight)
{
    const V3 origin = c.Pos(kHead) + c.EyeOffset();
    const V3 d = target - origin;
    const float dist = Length(d);
    // Written as a negation so that a NaN distance also returns the target unchanged.
    if (!(dist > 0.0f))
        return target;
    const V3 current = Rotate(c.Frame(kHead), MakeV3(0.0f, -dist, 0.0f));
    float4 q = FromToRotation(current, d);
    // Both signs describe the same rotation; a non-negative w can be compared with the cosine
    // below.
    if (q.w < 0.0f)
        q = QScale(q, -1.0f);
    float s, cone;
    // Compares cosines of half angles. A clamp weight of 0.5 gives a half angle of 45° and a cone
    // of about 0.707. A turn of 120° has w = 0.5, so t is about 0.293 and w becomes about 0.793.
    // Turns inside the cone pass unchanged, and towards 180° t nears 1 and the target swings back
    // to straight ahead.
    math::PolySinCos((1.0f - clampWeight) * 180.0f * 0.0174533f * 0.5f, s, cone);
    if (cone > q.w)
    {
        // The softened rotation is applied as it is, without normalising it again.
        const float t = (cone - q.w) / cone;
        q = float4{(1.0f - t) * q.x, (1.0f - t) * q.y, (1.0f - t) * q.z, cone + (1.0f - cone) * t};
    }
    return origin + Rotate(q, current);
}

void LookBody(Context& c, const V3& target, float b)
{
    const float4 up = float4{0.0f, 1.0f, 0.0f, 0.0f};
    const float4 goal = ToFloat4(target);
    const bool chest = c.Present(kChest);
    const bool upperChest = chest && c.Present(kUpperChest);
    // The last mapped bone of the three takes the full weight and those before it half. With b =
    // 0.8 and all three mapped the weights are 0.4, 0.4 and 0.8, each applied to the error still
    // left.
    c.Apply(kSpine, WeightedLookRotation(c.G.m_X[c.Node(kSpine)], ToFloat4(c.Pos(kHead)), c.Frame(kHead), up, goal, chest ? b * 0.5f : b));
    if (chest)
    {
        // The spine turn moved the head, so its position and frame are rebuilt before the chest
        // measures against them.
        c.Chain(kHead, kSpine);
        c.Apply(kChest, WeightedLookRotation(c.G.m_X[c.Node(kChest)], ToFloat4(c.Pos(kHead)), c.Frame(kHead), up, goal, upperChest ? b * 0.5f : b));
    }
    if (upperChest)
    {
        c.Chain(kHead, kSpine);
        c.Apply(kUpperChest, WeightedLookRotation(c.G.m_X[c.Node(kUpperChest)], ToFloat4(c.Pos(kHead)), c.Frame(kHead), up, goal, b));
    }
}

void LookHead(Context& c, const V3& target, float h)
{
    const float4 up = float4{0.0f, 1.0f, 0.0f, 0.0f};
    const float4 goal = ToFloat4(target);
    c.Chain(kHead, kSpine);
    if (c.Present(kNeck))
        c.Apply(kNeck, WeightedLookRotation(c.G.m_X[c.Node(kNeck)], ToFloat4(c.Pos(kHead) + c.EyeOffset()), c.Frame(kHead), up, goal, h * 0.5f));
    const SInt32 head = c.Node(kHead);
    // Turning the head also moves the point between the eyes, so each pass measures again from the
    // new origin. The weight is squared: h = 0.5 applies 0.25 per pass.
    for (int i = 0; i < 3; ++i)
    {
        const float4 q = WeightedLookRotation(c.G.m_X[head], ToFloat4(c.Pos(kHead) + c.EyeOffset()), c.Frame(kHead), up, goal, h * h);
        c.Apply(kHead, q);
        ComputeGlobalChain(c.skeleton, c.L, c.G, head, head);
    }
}

void LookEyes(Context& c, const V3& target, float e)
{
    const int eyes[2] = {kLeftEye, kRightEye};
    for (int eye : eyes)
    {
        if (!c.Present(eye))
            continue;
        c.Chain(eye, kSpine);
        // The look direction is opposite to the axis passed in: the head looks along -Y of its
        // frame, an eye along +X.
        c.Apply(eye, WeightedLookRotation(c.G.m_X[c.Node(eye)], ToFloat4(c.Pos(eye)), c.Frame(eye), float4{-1.0f, 0.0f, 0.0f, 0.0f}, ToFloat4(target), e));
    }
}

void SolveGoalPosition(Context& c, const HumanGoal& goal, int g)
{
    int top, middle, end;
    GetGoalBones(g, top, middle, end);
    // The hips are required as well because the chain below starts there.
    if (!c.Present(top) || !c.Present(middle) || !c.Present(end) || !c.Present(kHips))
        return;
    const V3 goalT = ToV3(goal.m_X.t);
    if (goal.m_WeightT > 0.0f && IsFinite(goalT))
    {
        const float w = Clamp01(goal.m_WeightT);
        c.Chain(end, kHips);
        const V3 endPos = c.Pos(end);
        // This partly blended point is used for the stretch alone; the two-bone solve takes the
        // full goal and the weight.
        const V3 P = endPos + (goalT - endPos) * w;
        const float stretch = w * (g == kLeftFootGoal || g == kRightFootGoal ? c.human.m_LegStretch : c.human.m_ArmStretch);
        StretchLimb(c.skeleton, c.Node(top), c.Node(middle), c.Node(end), ToFloat4(P), float4{stretch, stretch, stretch, stretch}, c.L, c.G);
        // The limb may have changed length, so its globals are rebuilt before the bend is solved.
        c.Chain(end, top);
        SolveTwoBoneLimb(c.skeleton, c.Node(top), c.Node(middle), c.Node(end), ToFloat4(goalT), c.L, c.G, w);
    }
    // The hint has a weight of its own and also applies when the position weight is 0. It comes
    // second so that it acts on the bent limb.
    if (goal.m_HintWeightT > 0.0f && IsFinite(ToV3(goal.m_HintT)))
    {
        const float w = Clamp01(goal.m_HintWeightT);
        c.Chain(end, top);
        SolveLimbHint(c.skeleton, c.Node(top), c.Node(middle), c.Node(end), goal.m_HintT, c.L, c.G, w, 0.05f);
    }
}

void SolveGoalRotation(Context& c, const HumanGoal& goal, int g)
{
    int top, middle, end;
    GetGoalBones(g, top, middle, end);
    if (!(goal.m_WeightR > 0.0f) || !c.Present(middle) || !c.Present(end) || !c.Present(kHips) || !IsFiniteQuat(goal.m_X.q))
        return;
    const float w = Clamp01(goal.m_WeightR);
    c.Chain(end, kHips);
    const float4 current = c.Frame(end);
    float4 wanted = goal.m_X.q;
    // Flips the goal to the same side as the current rotation, so the blend takes the shorter way
    // round.
    if (std::signbit(QDot(current, wanted)))
        wanted = QScale(wanted, -1.0f);
    const float4 blended = QNormalize(QAdd(current, QScale(QSub(wanted, current), w)));
    // Frame multiplied the bone rotation by PostQ; the conjugate takes it off again to give a
    // plain bone rotation.
    SetGoalRotation(c.human, QNormalize(QMul(blended, Conj(c.PostQ(end)))), g, c.L, c.G, c.W);
}
}

// Finds the turn about the bone that carries the present look point onto the target, both measured
// from the bone. The weight scales the vector part before normalising, so it is not linear in the
// angle: 0.5 of a 90° turn gives about 53°.
float4 WeightedLookRotation(const xform& bone, const float4& origin, const float4& frame, const float4& axis, const float4& target, float weight)
{
    using namespace HumanIKFile;
    const V3 o = ToV3(origin);
    const V3 t = ToV3(target);
    const float distSq = Dot(t - o, t - o);
    // A target at the look origin gives no direction to turn to.
    if (!(distSq > 0.0f) || !IsFinite(t))
        return Identity();
    const float dist = std::sqrt(distSq);
    const V3 current = o - Rotate(frame, ToV3(axis) * dist) - ToV3(bone.t);
    const V3 desired = t - ToV3(bone.t);
    const float4 q = FromToRotation(current, desired);
    return QNormalize(float4{weight * q.x, weight * q.y, weight * q.z, q.w});
}

void SetGoalRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& workPose)
{
    if (human.m_Skeleton.IsNull())
        return;
    int top, middle, end;
    GetGoalBones(goal, top, middle, end);
    const SInt32 e = HumanBoneNode(human, end);
    if (e < 0 || static_cast<UInt32>(e) >= localPose.m_Count)
        return;
    const SInt32 parent = human.m_Skeleton->m_Node[e].m_ParentId;
    const float4 parentRotation = parent >= 0 && static_cast<UInt32>(parent) < globalPose.m_Count ? globalPose.m_X[parent].q : solver::Identity();
    // The global rotation is made local by removing the parent's, so the parent's global must be
    // current. The end bone's own global is not written here.
    localPose.m_X[e].q = solver::QNormalize(solver::QMul(solver::Conj(parentRotation), rotation));
    MoveEndTwistToMiddle(human, localPose, workPose, middle, end, 1, 0.05f);
}

void SolveHumanIK(const Human& human, HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& workPose)
{
    using namespace HumanIKFile;
    if (human.m_Skeleton.IsNull() || human.m_Skeleton->m_NodeCount == 0)
        return;
    Context c{human, *human.m_Skeleton, localPose, globalPose, workPose};

    const float clampWeight = Clamp01(pose.m_LookAtWeight.x);
    const float bodyWeight = Clamp01(pose.m_LookAtWeight.y);
    const float headWeight = Clamp01(pose.m_LookAtWeight.z);
    const float eyesWeight = Clamp01(pose.m_LookAtWeight.w);
    V3 target = ToV3(pose.m_LookAtPosition);
    const bool look = (clampWeight > 0.0f || bodyWeight > 0.0f || headWeight > 0.0f || eyesWeight > 0.0f) && IsFinite(target) && c.Present(kHead) &&
                      c.Present(kSpine);
    if (look)
    {
        // The target is clamped once, before any bone moves, so body, head and eyes aim at the
        // same point.
        if (clampWeight > 0.0f)
            target = ClampLookTarget(c, target, clampWeight);
        if (bodyWeight > 0.0f)
            LookBody(c, target, bodyWeight);
        if (headWeight > 0.0f)
            LookHead(c, target, headWeight);
        if (eyesWeight > 0.0f)
            LookEyes(c, target, eyesWeight);
    }
    // All positions are solved before any rotation, because bending a limb turns the parent that
    // the end bone's local rotation is taken from.
    for (int g = 0; g < kHumanGoalCount; ++g)
        SolveGoalPosition(c, pose.m_GoalArray[g], g);
    for (int g = 0; g < kHumanGoalCount; ++g)
        SolveGoalRotation(c, pose.m_GoalArray[g], g);
}
}
