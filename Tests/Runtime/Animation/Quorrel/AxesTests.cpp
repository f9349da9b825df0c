// Joint axes conversions and the limb kernels on small chains: the conversions checked against
// hand-computed rotations, the limb kernels against goal reach and their no-op cases.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/Axes.h"
#include "Runtime/Animation/Quorrel/PolynomialSine.h"
#include "Runtime/Animation/Quorrel/SolverMath.h"
#include "Tests/Runtime/Animation/Quorrel/HumanoidRigSupport.h"

namespace
{
using namespace quorrel;
using humanoid_test::AngleBetween;
using humanoid_test::AxisAngle;
using humanoid_test::Distance;

using humanoid_test::kPi;

/// A chain of three nodes along +x (0 at the origin, 1 at x = 1, 2 at x = 2), each with axes of
/// the given type and limits ±1 rad.
struct Chain
{
    memory::ChainedAllocator arena{kMemAnimation, 1 << 14};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;

    explicit Chain(UInt32 type = 0, bool withAxes = true)
    {
        skeleton = CreateSkeleton(3, 3, arena);
        for (int i = 0; i < 3; ++i)
        {
            skeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_Node[i].m_AxesId = withAxes ? i : -1;
            Axes& axes = skeleton->m_AxesArray[i];
            axes.m_Type = type;
            axes.m_Limit.m_Min = float3{-1.0f, -1.0f, -1.0f, 0.0f};
            axes.m_Limit.m_Max = float3{1.0f, 1.0f, 1.0f, 0.0f};
        }
        local = CreateSkeletonPose(*skeleton, arena);
        global = CreateSkeletonPose(*skeleton, arena);
        local->m_X[1].t = float3{1.0f, 0.0f, 0.0f, 0.0f};
        local->m_X[2].t = float3{1.0f, 0.0f, 0.0f, 0.0f};
        ComputeGlobalPose(*skeleton, *local, *global);
    }
    Axes& AxesOf(int i) { return skeleton->m_AxesArray[i]; }
};

::testing::AssertionResult NearQuat(const float4& a, const float4& b, float tolerance)
{
    const float angle = AngleBetween(a, b);
    if (angle <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y << ", " << b.z
                                         << ", " << b.w << "): " << angle << " rad apart";
}

/// Units in the last place between two floats of the same sign.
int64_t UlpDistance(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0)
        ia = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ia));
    if (ib < 0)
        ib = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ib));
    return std::llabs(static_cast<int64_t>(ia) - static_cast<int64_t>(ib));
}

TEST(JointAxes, NodeWithoutAxesUsesTheRotationsVectorPart)
{
    Chain chain(0, false);
    SetJointMuscles(*chain.skeleton, *chain.local, float4{0.0f, 0.0f, 0.0f, 7.0f}, 1);
    const float4 q = chain.local->m_X[1].q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    chain.local->m_X[1].q = float4{0.0f, 0.6f, 0.0f, 0.8f};
    const float4 m = GetJointMuscles(*chain.skeleton, *chain.local, 1);
    EXPECT_NEAR(m.x, 0.0f, 1e-7f);
    EXPECT_NEAR(m.y, 0.75f, 1e-6f);
    EXPECT_NEAR(m.z, 0.0f, 1e-7f);
}

TEST(JointAxes, HalfAngleTypesConvertToRotationsInTheAxesFrame)
{
    struct Case
    {
        UInt32 type;
        float4 muscles;
        float4 expected; // the rotation in the axes' frame
    };
    const float4 rx = AxisAngle(1, 0, 0, 0.5f);
    const Case cases[] = {
        {0, {0.5f, 0.0f, 0.0f, 0.0f}, rx},
        {1, {0.5f, 0.0f, 0.0f, 0.0f}, rx},
        {2, {0.5f, 0.0f, 0.0f, 0.0f}, rx},
        {0, {0.0f, -0.4f, 0.0f, 0.0f}, AxisAngle(0, 1, 0, -0.4f)},
        {0, {0.0f, 0.0f, 0.7f, 0.0f}, AxisAngle(0, 0, 1, 0.7f)},
        // Type 1 is the swing (y then z tangents) after the twist about x.
        {1, {0.3f, 0.4f, 0.0f, 0.0f}, solver::QMul(AxisAngle(0, 1, 0, 0.4f), AxisAngle(1, 0, 0, 0.3f))},
        // Type 2 the twist after the swing.
        {2, {0.3f, 0.4f, 0.0f, 0.0f}, solver::QMul(AxisAngle(1, 0, 0, 0.3f), AxisAngle(0, 1, 0, 0.4f))},
        // Type codes outside those listed combine like 0.
        {9, {0.0f, 0.0f, 0.7f, 0.0f}, AxisAngle(0, 0, 1, 0.7f)},
    };
    for (const Case& c : cases)
    {
        Chain chain(c.type);
        SetJointMuscles(*chain.skeleton, *chain.local, c.muscles, 1);
        EXPECT_TRUE(NearQuat(chain.local->m_X[1].q, c.expected, 2e-5f)) << "type " << c.type;
        const float4 back = GetJointMuscles(*chain.skeleton, *chain.local, 1);
        EXPECT_NEAR(back.x, c.muscles.x, 2e-5f) << "type " << c.type;
        EXPECT_NEAR(back.y, c.muscles.y, 2e-5f) << "type " << c.type;
        EXPECT_NEAR(back.z, c.muscles.z, 2e-5f) << "type " << c.type;
    }
}

TEST(JointAxes, PreAndPostRotationsLimitsAndSignsShapeTheConversion)
{
    Chain chain(1);
    Axes& axes = chain.AxesOf(1);
    axes.m_PreQ = AxisAngle(0, 0, 1, 0.6f);
    axes.m_PostQ = AxisAngle(0, 1, 0, -0.3f);
    axes.m_Limit.m_Min = float3{-0.5f, -1.2f, -0.8f, 0.0f};
    axes.m_Limit.m_Max = float3{0.7f, 0.9f, 1.5f, 0.0f};
    axes.m_Sgn = float3{-1.0f, 1.0f, -1.0f, 0.0f};
    const float4 muscles[] = {{0.2f, -0.3f, 0.5f, 0.0f}, {-0.9f, 0.8f, -0.4f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 0.0f}};
    for (const float4& m : muscles)
    {
        SetJointMuscles(*chain.skeleton, *chain.local, m, 1);
        const float4 back = GetJointMuscles(*chain.skeleton, *chain.local, 1);
        EXPECT_NEAR(back.x, m.x, 5e-5f);
        EXPECT_NEAR(back.y, m.y, 5e-5f);
        EXPECT_NEAR(back.z, m.z, 5e-5f);
    }
    // Zero muscles give the pre-rotation against the post-rotation.
    SetJointMuscles(*chain.skeleton, *chain.local, float4{}, 1);
    EXPECT_TRUE(NearQuat(chain.local->m_X[1].q, solver::QMul(axes.m_PreQ, solver::Conj(axes.m_PostQ)), 1e-6f));
    // A negative sign turns the other way: the x muscle 0.2 is −0.2 · 0.7 rad about x.
    axes.m_PreQ = axes.m_PostQ = float4{0.0f, 0.0f, 0.0f, 1.0f};
    SetJointMuscles(*chain.skeleton, *chain.local, float4{0.2f, 0.0f, 0.0f, 0.0f}, 1);
    EXPECT_TRUE(NearQuat(chain.local->m_X[1].q, AxisAngle(1, 0, 0, -0.14f), 2e-6f));
}

TEST(JointAxes, LimitMappingFollowsTheSignsOfTheLimits)
{
    struct Case
    {
        float lo, hi, muscle, angle;
    };
    const Case cases[] = {
        {-2.0f, 3.0f, -0.5f, -1.0f}, {-2.0f, 3.0f, 0.5f, 1.5f},
        {0.5f, 3.0f, -0.5f, -0.5f},  // a positive minimum passes negative values through
        {0.0f, 3.0f, -0.5f, 0.0f},   // a zero minimum stops them
        {-2.0f, -1.0f, 0.5f, 0.5f},  // a negative maximum passes positive values through
        {-2.0f, 0.0f, 0.5f, 0.0f},
        {1.0f, -1.0f, 0.5f, 0.5f},   // minimum above maximum: both pass through
        {1.0f, -1.0f, -0.5f, -0.5f},
    };
    for (const Case& c : cases)
    {
        Axes axes;
        axes.m_Limit.m_Min = float3{c.lo, c.lo, c.lo, 0.0f};
        axes.m_Limit.m_Max = float3{c.hi, c.hi, c.hi, 0.0f};
        const float4 a = MusclesToAxesAngles(axes, float4{c.muscle, 0.0f, 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(a.x, c.angle) << c.lo << " " << c.hi << " " << c.muscle;
        const float4 m = AxesAnglesToMuscles(axes, a);
        if (c.angle != 0.0f)
        {
            EXPECT_FLOAT_EQ(m.x, c.muscle) << c.lo << " " << c.hi;
        }
    }
}

TEST(JointAxes, AnglesBeyondHalfATurnWrap)
{
    Chain chain(0);
    chain.AxesOf(1).m_Limit.m_Max = float3{1.0f, 1.0f, 1.0f, 0.0f};
    SetJointMuscles(*chain.skeleton, *chain.local, float4{1.5f * kPi, 0.0f, 0.0f, 0.0f}, 1);
    EXPECT_TRUE(NearQuat(chain.local->m_X[1].q, AxisAngle(1, 0, 0, -0.5f * kPi), 2e-5f));
    const float4 back = GetJointMuscles(*chain.skeleton, *chain.local, 1);
    EXPECT_NEAR(back.x, -0.5f * kPi, 1e-4f);
}

TEST(JointAxes, EulerTypeTakesAnglesDirectlyAndReadsThemBackThroughTheLimits)
{
    Chain chain(3);
    Axes& axes = chain.AxesOf(1);
    axes.m_Limit.m_Min = float3{-2.0f, -2.0f, -2.0f, 0.0f};
    axes.m_Limit.m_Max = float3{2.0f, 2.0f, 2.0f, 0.0f};
    const float4 angles{0.3f, -0.2f, 0.4f, 0.0f};
    SetJointMuscles(*chain.skeleton, *chain.local, angles, 1);
    const float4 expected = solver::QMul(solver::QMul(AxisAngle(0, 0, 1, 0.4f), AxisAngle(0, 1, 0, -0.2f)), AxisAngle(1, 0, 0, 0.3f));
    EXPECT_TRUE(NearQuat(chain.local->m_X[1].q, expected, 2e-6f));
    // Reading back divides the angles by the limits: they are not inverse here.
    const float4 m = GetJointMuscles(*chain.skeleton, *chain.local, 1);
    EXPECT_NEAR(m.x, 0.15f, 1e-5f);
    EXPECT_NEAR(m.y, -0.1f, 1e-5f);
    EXPECT_NEAR(m.z, 0.2f, 1e-5f);
    // Gimbal lock: a quarter turn about y reads back with no z angle.
    chain.local->m_X[1].q = AxisAngle(0, 1, 0, 0.5f * kPi);
    const float4 locked = GetJointMuscles(*chain.skeleton, *chain.local, 1);
    EXPECT_EQ(locked.z, 0.0f);
    EXPECT_NEAR(locked.y, 0.25f * kPi, 2e-3f);
}

TEST(JointAxes, PolynomialsAreTheStatedOnes)
{
    // sin(2πx) ≈ x·(6.283185 − 41.34166·x² + 81.60182·x⁴ − 76.56862·x⁶ + 39.657032·x⁸).
    for (float x : {-0.25f, -0.13f, -0.01f, 0.0f, 0.07f, 0.19f, 0.25f})
    {
        const double d = x, d2 = d * d;
        const double reference = d * (6.283185 - 41.34166 * d2 + 81.60182 * d2 * d2 - 76.56862 * d2 * d2 * d2 + 39.657032 * d2 * d2 * d2 * d2);
        EXPECT_LE(UlpDistance(math::QuarterTurnSine(x), static_cast<float>(reference)), 2) << x;
    }
    // atan(u) ≈ u·(0.9999995 − 0.3332646·u² + 0.1988152·u⁴ − 0.1348727·u⁶ + 0.0838714·u⁸
    //             − 0.0370131·u¹⁰ + 0.0078625·u¹²) within [−1, 1], π/2 − atan(1/u) beyond.
    const double c[7] = {0.9999995, -0.3332646, 0.1988152, -0.1348727, 0.0838714, -0.0370131, 0.0078625};
    auto reference = [&](double u) {
        double p = 0.0, u2 = u * u, k = 1.0;
        for (double ci : c)
        {
            p += ci * k;
            k *= u2;
        }
        return u * p;
    };
    for (float u : {-1.0f, -0.6f, -0.2f, 0.0f, 0.3f, 0.8f, 1.0f})
        EXPECT_LE(UlpDistance(solver::PolyAtan(u), static_cast<float>(reference(u))), 2) << u;
    for (float u : {1.5f, 4.0f, 40.0f})
        EXPECT_LE(UlpDistance(solver::PolyAtan(u), static_cast<float>(1.5707963267948966 - reference(1.0 / u))), 2) << u;
}

TEST(JointAxes, ReplaceTwistTakesTheReferencesAxisAndKeepsItsOwnTwist)
{
    Chain chain(0);
    const float4 a = AxisAngle(0, 0, 1, 0.5f);
    float4 b = solver::QMul(AxisAngle(0, 1, 0, 0.3f), AxisAngle(1, 0, 0, 0.4f));
    ReplaceTwist(*chain.skeleton, a, b, 1);
    // b's x axis is now a's, and b differs from a by a turn about that axis.
    const solver::V3 ax = solver::XAxis(a), bx = solver::XAxis(b);
    EXPECT_NEAR(Distance(solver::ToFloat4(ax), solver::ToFloat4(bx)), 0.0f, 1e-5f);
    const float4 rel = solver::QMul(solver::Conj(a), b);
    EXPECT_NEAR(rel.y, 0.0f, 1e-5f);
    EXPECT_NEAR(rel.z, 0.0f, 1e-5f);

    Chain plain(0, false);
    float4 untouched = b;
    ReplaceTwist(*plain.skeleton, a, untouched, 1);
    EXPECT_EQ(std::memcmp(&untouched, &b, sizeof b), 0);
}

TEST(LimbSolving, StretchLimbLengthensOnlyBeyondItsAllowance)
{
    struct Case
    {
        float goalX, allowance, scale;
    };
    const Case cases[] = {
        {1.8f, 0.1f, 1.0f},                  // at (1 − s) of the length
        {2.0f, 0.1f, 1.0f + 0.1f * 0.25f},  // at full length: k = ½
        {5.0f, 0.1f, 1.1f},                  // far beyond: clamped to the allowance
        {3.0f, 0.0f, 1.0f},                  // no allowance
    };
    for (const Case& c : cases)
    {
        Chain chain(0);
        StretchLimb(*chain.skeleton, 0, 1, 2, float4{c.goalX, 0.0f, 0.0f, 0.0f}, float4{c.allowance, c.allowance, c.allowance, c.allowance}, *chain.local,
                    *chain.global);
        EXPECT_FLOAT_EQ(chain.local->m_X[1].t.x, c.scale) << c.goalX;
        EXPECT_FLOAT_EQ(chain.local->m_X[2].t.x, c.scale) << c.goalX;
    }
}

/// A bent two-bone limb: top at the origin, the middle at (1, 0, 0), the end at (1, 1, 0).
struct BentLimb : Chain
{
    BentLimb() : Chain(0)
    {
        local->m_X[1].q = AxisAngle(0, 0, 1, 0.5f * kPi);
        ComputeGlobalPose(*skeleton, *local, *global);
    }
};

TEST(LimbSolving, TwoBoneWeightZeroAndAGoalAtTheTopLeaveTheRotations)
{
    for (const float4 goal : {float4{0.3f, 1.6f, 0.2f, 0.0f}, float4{0.0f, 0.0f, 0.0f, 0.0f}})
    {
        BentLimb limb;
        const float4 top = limb.local->m_X[0].q, middle = limb.local->m_X[1].q;
        SolveTwoBoneLimb(*limb.skeleton, 0, 1, 2, goal, *limb.local, *limb.global, goal.x == 0.0f ? 1.0f : 0.0f);
        EXPECT_TRUE(NearQuat(limb.local->m_X[0].q, top, 1e-5f));
        EXPECT_TRUE(NearQuat(limb.local->m_X[1].q, middle, 1e-5f));
    }
}

TEST(LimbSolving, TwoBoneReachesEveryReachableGoal)
{
    // The goals lie within the reach of two unit bones, in and out of the bending plane.
    const float4 goals[] = {{0.5f, 1.2f, 0.0f, 0.0f}, {1.9f, 0.1f, 0.0f, 0.0f}, {-0.4f, 0.3f, 0.8f, 0.0f},
                            {0.2f, -1.5f, 0.7f, 0.0f}, {0.0f, 0.3f, 0.0f, 0.0f},  {1.2f, 1.2f, 0.3f, 0.0f}};
    for (const float4& goal : goals)
    {
        BentLimb limb;
        SolveTwoBoneLimb(*limb.skeleton, 0, 1, 2, goal, *limb.local, *limb.global, 1.0f);
        ComputeGlobalPose(*limb.skeleton, *limb.local, *limb.global);
        EXPECT_LE(Distance(limb.global->m_X[2].t, float3{goal.x, goal.y, goal.z, 0.0f}), 1e-4f) << goal.x << " " << goal.y << " " << goal.z;
        // The bones keep their lengths.
        EXPECT_NEAR(Distance(limb.global->m_X[1].t, limb.global->m_X[2].t), 1.0f, 1e-5f);
    }
    // Beyond reach the limb points straight at the goal.
    BentLimb limb;
    SolveTwoBoneLimb(*limb.skeleton, 0, 1, 2, float4{3.0f, 3.0f, 0.0f, 0.0f}, *limb.local, *limb.global, 1.0f);
    ComputeGlobalPose(*limb.skeleton, *limb.local, *limb.global);
    const float3 end = limb.global->m_X[2].t;
    EXPECT_NEAR(end.x, std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(end.y, std::sqrt(2.0f), 1e-3f);
    // A goal that is not a number leaves the limb.
    BentLimb nan;
    const float4 before = nan.local->m_X[0].q;
    SolveTwoBoneLimb(*nan.skeleton, 0, 1, 2, float4{NAN, 0.0f, 0.0f, 0.0f}, *nan.local, *nan.global, 1.0f);
    EXPECT_EQ(std::memcmp(&before, &nan.local->m_X[0].q, sizeof before), 0);
}

TEST(LimbSolving, HintTurnsABentLimbAndLeavesAStraightOne)
{
    Chain straight(0);
    const float4 before = straight.local->m_X[0].q;
    SolveLimbHint(*straight.skeleton, 0, 1, 2, float4{1.0f, 0.0f, 1.0f, 0.0f}, *straight.local, *straight.global, 1.0f, 0.05f);
    EXPECT_EQ(std::memcmp(&before, &straight.local->m_X[0].q, sizeof before), 0);

    // The bent limb's elbow points along +y from the top-to-end axis; a hint along +z turns it a
    // quarter turn about that axis.
    BentLimb limb;
    SolveLimbHint(*limb.skeleton, 0, 1, 2, float4{0.5f, 0.5f, 2.0f, 0.0f}, *limb.local, *limb.global, 1.0f, 0.05f);
    ComputeGlobalPose(*limb.skeleton, *limb.local, *limb.global);
    EXPECT_LE(Distance(limb.global->m_X[2].t, float3{1.0f, 1.0f, 0.0f, 0.0f}), 1e-5f);
    EXPECT_LE(Distance(limb.global->m_X[1].t, float3{0.5f, 0.5f, 0.70710677f, 0.0f}), 1e-4f);
}
}
