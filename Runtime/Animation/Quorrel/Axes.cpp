/*
 * Converts joint rotations to and from muscle values measured against each joint's limits, and
 * bends, stretches or swivels three-joint limbs. Setting a joint goes from muscles to angles to a
 * rotation, and reading one takes the inverse path. The limb functions read joint positions from
 * the global pose and leave their result in the local pose, so the global pose must be current on
 * entry. It is not fully refreshed on return, so it has to be recomputed before positions are read
 * again.
 */
#include "Runtime/Animation/Quorrel/Axes.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Quorrel/PolynomialSine.h"
#include "Runtime/Animation/Quorrel/SolverMath.h"

namespace quorrel
{
namespace AxesFile
{
using namespace solver;

const float kPi = 3.14159265f;

// Each side of 0 is scaled by its own limit, so −1 reaches lo and 1 reaches hi: with lo = −0.8, a
// muscle of −0.5 gives −0.4. A limit of 0 locks that side, and a limit with the wrong sign passes
// the value through unscaled.
float MuscleToAngle(float m, float lo, float hi)
{
    if (m < 0.0f)
        return lo < 0.0f ? std::fabs(lo) * m : (lo > 0.0f ? m : 0.0f);
    return hi > 0.0f ? hi * m : (hi < 0.0f ? m : 0.0f);
}

// Inverse of MuscleToAngle. A limit of 0 yields 0 and so avoids the division.
float AngleToMuscle(float a, float lo, float hi)
{
    if (a < 0.0f)
        return lo < 0.0f ? a / std::fabs(lo) : (lo > 0.0f ? a : 0.0f);
    return hi > 0.0f ? a / hi : (hi < 0.0f ? a : 0.0f);
}

/// sign(a)·(((|a| + π) mod 2π) − π), the modulo by truncation.
float WrapAngle(float a)
{
    // An angle of 4.0 gives 7.142 mod 6.283 = 0.858, less π = −2.283, which is the same direction.
    const float wrapped = std::fmod(std::fabs(a) + kPi, 2.0f * kPi) - kPi;
    return a < 0.0f ? -wrapped : wrapped;
}

bool SignNegative(float s)
{
    // Tests the sign bit rather than comparing with 0, so −0.0 counts as negative.
    return std::signbit(s);
}

/// q / q.w, dividing by 1e-6 instead while |q.w| is below it.
float4 DivideByW(const float4& q)
{
    // Dividing by a signed w gives the same result for q and −q, which are the same rotation.
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4{q.x / w, q.y / w, q.z / w, 1.0f};
}

bool ValidNode(const Skeleton& skeleton, const SkeletonPose& pose, SInt32 node)
{
    return node >= 0 && static_cast<UInt32>(node) < skeleton.m_NodeCount && static_cast<UInt32>(node) < pose.m_Count;
}

void LocalFromGlobal(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, SInt32 node)
{
    // Start and end of the chain are the same node, so only that node's local transform is
    // rewritten.
    ComputeLocalChain(skeleton, globalPose, localPose, node, node);
}

/// 2^x with the integer part put into the exponent and a quadratic for the fraction.
float FastExp2(float x)
{
    x = x < -127.0f ? -127.0f : x;
    const float i = std::floor(x);
    const float f = x - i;
    const int exponent = static_cast<int>(i) + 127;
    // Any x below −126 ends here and returns exactly 0; SolveTwoBoneLimb relies on this at full
    // weight.
    if (exponent <= 0)
        return 0.0f;
    uint32_t bits = static_cast<uint32_t>(exponent) << 23;
    float scale;
    std::memcpy(&scale, &bits, 4);
    return scale * (1.0f + f * (0.68227011f + f * 0.31772992f));
}

/// log2(x) from the float's exponent and a quadratic in the mantissa; x ≥ 0.
float FastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    // For x = 0 the exponent field is 0, so the result is −127 rather than minus infinity.
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, 4);
    const float f = m - 1.0f;
    return static_cast<float>(exponent) + f * (1.4379071f + f * (-0.63228822f + f * 0.19438113f));
}

// The axis must have unit length, or the result is not a unit quaternion.
float4 AngleAxisRotation(const V3& axis, float angle)
{
    float s, c;
    math::PolySinCos(angle * 0.5f, s, c);
    return float4{axis.x * s, axis.y * s, axis.z * s, c};
}
}

// Null when the node is out of range or carries no valid axes entry; callers treat the latter as a
// joint without limits.
const Axes* GetNodeAxes(const Skeleton& skeleton, SInt32 node)
{
    if (node < 0 || static_cast<UInt32>(node) >= skeleton.m_NodeCount)
        return nullptr;
    const SInt32 id = skeleton.m_Node[node].m_AxesId;
    if (id < 0 || static_cast<UInt32>(id) >= skeleton.m_AxesCount)
        return nullptr;
    return &skeleton.m_AxesArray[id];
}

float4 MusclesToAxesAngles(const Axes& axes, const float4& m)
{
    using namespace AxesFile;
    const float3& lo = axes.m_Limit.m_Min;
    const float3& hi = axes.m_Limit.m_Max;
    return float4{MuscleToAngle(m.x, lo.x, hi.x), MuscleToAngle(m.y, lo.y, hi.y), MuscleToAngle(m.z, lo.z, hi.z), 0.0f};
}

float4 AxesAnglesToMuscles(const Axes& axes, const float4& a)
{
    using namespace AxesFile;
    const float3& lo = axes.m_Limit.m_Min;
    const float3& hi = axes.m_Limit.m_Max;
    return float4{AngleToMuscle(a.x, lo.x, hi.x), AngleToMuscle(a.y, lo.y, hi.y), AngleToMuscle(a.z, lo.z, hi.z), 0.0f};
}

float4 AxesAnglesToRotation(const Axes& axes, const float4& angles)
{
    using namespace AxesFile;
    float4 q;
    if (axes.m_Type == 3)
    {
        // Half-angle product for a turn about x first, then y, then z.
        float sx, cx, sy, cy, sz, cz;
        math::PolySinCos(angles.x * 0.5f, sx, cx);
        math::PolySinCos(angles.y * 0.5f, sy, cy);
        math::PolySinCos(angles.z * 0.5f, sz, cz);
        q = float4{cy * sx * cz - sy * cx * sz, cy * sx * sz + sy * cx * cz, cy * cx * sz - sy * sx * cz, cy * cx * cz + sy * sx * sz};
    }
    else
    {
        const float a[3] = {angles.x, angles.y, angles.z};
        const float sgn[3] = {axes.m_Sgn.x, axes.m_Sgn.y, axes.m_Sgn.z};
        float t[3];
        for (int i = 0; i < 3; ++i)
        {
            // The clamp stops just short of π/2, keeping the tangent away from its pole.
            const float h = Clamp(WrapAngle(a[i]) * 0.5f, -1.5707954f, 1.5707954f);
            const float tangent = math::PolyTan(h);
            // Only the sign of m_Sgn matters here, not its size.
            t[i] = SignNegative(sgn[i]) ? -tangent : tangent;
        }
        // Types 1 and 2 combine a twist about x with a swing in y and z. Type 1 multiplies swing
        // by twist, type 2 twist by swing, and the mixed terms are the cross product that differs
        // in sign between the two orders. Other types simply use the three tangents.
        if (axes.m_Type == 1)
            q = QNormalize(float4{t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f});
        else if (axes.m_Type == 2)
            q = QNormalize(float4{t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f});
        else
            q = QNormalize(float4{t[0], t[1], t[2], 1.0f});
    }
    // The rotation built in the joint's axes frame is brought into the node's local frame;
    // RotationToAxesAngles undoes both factors first.
    return QNormalize(QMul(QMul(axes.m_PreQ, q), Conj(axes.m_PostQ)));
}

float4 RotationToAxesAngles(const Axes& axes, const float4& rotation)
{
    using namespace AxesFile;
    const float4 t = QNormalize(QMul(QMul(Conj(axes.m_PreQ), rotation), axes.m_PostQ));
    if (axes.m_Type == 3)
    {
        const float x = t.x, y = t.y, z = t.z, w = t.w;
        const float s = 2.0f * (x * z - y * w);
        float X, Y, Z;
        // Near Y = ±90 degrees, x and z turn about the same line and cannot be told apart. The
        // other branch then sets Z to 0 and gives the whole turn to X.
        if (s * s < 0.99999595f)
        {
            Y = -PolyAsin(s);
            X = PolyAtan2(2.0f * (y * z + x * w), w * w - x * x - y * y + z * z);
            Z = PolyAtan2(2.0f * (x * y + z * w), w * w + x * x - y * y - z * z);
        }
        else
        {
            Z = 0.0f;
            Y = -PolyAsin(Clamp(s, -1.0f, 1.0f));
            X = PolyAtan2(2.0f * x * w, w * w - x * x);
        }
        return float4{X, Y, Z, 0.0f};
    }
    const float4 u = DivideByW(t);
    float4 v = u;
    // Solves the mixed terms of the forward formula. For type 1, u.y − u.z·u.x equals t1·(1 +
    // t0²), so dividing by d returns t1.
    const float d = 1.0f + u.x * u.x;
    if (axes.m_Type == 1)
        v = float4{u.x, (u.y - u.z * u.x) / d, (u.z + u.y * u.x) / d, 0.0f};
    else if (axes.m_Type == 2)
        v = float4{u.x, (u.y + u.z * u.x) / d, (u.z - u.y * u.x) / d, 0.0f};
    const float c[3] = {SignNegative(axes.m_Sgn.x) ? -v.x : v.x, SignNegative(axes.m_Sgn.y) ? -v.y : v.y, SignNegative(axes.m_Sgn.z) ? -v.z : v.z};
    return float4{2.0f * std::atan(c[0]), 2.0f * std::atan(c[1]), 2.0f * std::atan(c[2]), 0.0f};
}

void SetJointMuscles(const Skeleton& skeleton, SkeletonPose& localPose, const float4& muscles, SInt32 node)
{
    using namespace AxesFile;
    if (!ValidNode(skeleton, localPose, node))
        return;
    const Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        // Without axes the values are taken as x, y and z over w = 1. A value of 0.5 alone
        // normalises to (0.447, 0, 0, 0.894), and GetJointMuscles divides by w to get 0.5 back.
        localPose.m_X[node].q = QNormalize(float4{muscles.x, muscles.y, muscles.z, 1.0f});
        return;
    }
    // The Euler type takes the values as angles; the others map them through the limits first.
    const float4 angles = axes->m_Type == 3 ? muscles : MusclesToAxesAngles(*axes, muscles);
    localPose.m_X[node].q = AxesAnglesToRotation(*axes, angles);
}

float4 GetJointMuscles(const Skeleton& skeleton, const SkeletonPose& localPose, SInt32 node)
{
    using namespace AxesFile;
    if (!ValidNode(skeleton, localPose, node))
        return float4{};
    const float4& q = localPose.m_X[node].q;
    const Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        const float4 v = DivideByW(q);
        return float4{v.x, v.y, v.z, 0.0f};
    }
    return AxesAnglesToMuscles(*axes, RotationToAxesAngles(*axes, q));
}

// Turns b by the shortest rotation that lines its x axis, taken after m_PostQ, up with that of a.
// The result points where a points but keeps b's own spin about that axis. Without axes b is left
// unchanged.
void ReplaceTwist(const Skeleton& skeleton, const float4& a, float4& b, SInt32 node)
{
    using namespace AxesFile;
    const Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const V3 A = XAxis(QNormalize(QMul(a, axes->m_PostQ)));
    const V3 B = XAxis(QNormalize(QMul(b, axes->m_PostQ)));
    b = QNormalize(QMul(FromToRotation(B, A), b));
}

// Lengthens the limb when the goal is near or beyond its reach, by at most the fraction
// allowance.x. Only the local translations of middle and end change, so the global pose has to be
// recomputed before a solve that should see the longer limb.
void StretchLimb(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& goal, const float4& allowance,
                 SkeletonPose& localPose, SkeletonPose& globalPose)
{
    using namespace AxesFile;
    if (!ValidNode(skeleton, globalPose, top) || !ValidNode(skeleton, globalPose, middle) || !ValidNode(skeleton, globalPose, end) ||
        !ValidNode(skeleton, localPose, middle) || !ValidNode(skeleton, localPose, end))
        return;
    const float s = allowance.x;
    const V3 T = ToV3(globalPose.m_X[top].t);
    const V3 M = ToV3(globalPose.m_X[middle].t);
    const V3 E = ToV3(globalPose.m_X[end].t);
    const float length = Length(M - T) + Length(E - M);
    // Without an allowance or a length there is nothing to stretch by.
    if (!(s > 0.0f) || !(length > 0.0f))
        return;
    const float ratio = Length(ToV3(goal) - T) / length;
    if (!(ratio > 1.0f - s))
        return;
    // Squaring k makes the stretch set in smoothly. With s = 0.05 it starts at a ratio of 0.95; a
    // ratio of 1.0 gives k = 0.5 and a scale of 1.0125, and from 1.05 on the scale stays at 1.05.
    const float k = Clamp((ratio - (1.0f - s)) / (2.0f * s), 0.0f, 1.0f);
    const float scale = 1.0f + s * k * k;
    float3& mt = localPose.m_X[middle].t;
    float3& et = localPose.m_X[end].t;
    mt = float3{mt.x * scale, mt.y * scale, mt.z * scale, mt.w * scale};
    et = float3{et.x * scale, et.y * scale, et.z * scale, et.w * scale};
}

// First bends the middle joint until top and end are as far apart as top and goal, then swings the
// whole limb from the top joint onto the goal. The weight is blended into the local rotations; the
// top joint's global rotation keeps the unblended value on return.
void SolveTwoBoneLimb(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& goal, SkeletonPose& localPose,
                      SkeletonPose& globalPose, float weight)
{
    using namespace AxesFile;
    if (!ValidNode(skeleton, globalPose, top) || !ValidNode(skeleton, globalPose, middle) || !ValidNode(skeleton, globalPose, end) ||
        !ValidNode(skeleton, localPose, top) || !ValidNode(skeleton, localPose, middle))
        return;
    const V3 g = ToV3(goal);
    // A goal at the top joint gives no direction to reach in; one that is not a number neither.
    if (!IsFinite(g) || Length(g - ToV3(globalPose.m_X[top].t)) == 0.0f)
        return;
    const float w = Clamp01(weight);

    const float4 topBefore = localPose.m_X[top].q;
    const float4 middleBefore = localPose.m_X[middle].q;

    // The middle joint bends only about its main axis.
    const float4 m = GetJointMuscles(skeleton, localPose, middle);
    SetJointMuscles(skeleton, localPose, float4{m.x, 0.0f, m.z * 0.9f, 0.0f}, middle);
    // The middle joint's local rotation has just changed, so the globals from there to the end are
    // refreshed before lengths are measured.
    ComputeGlobalChain(skeleton, localPose, globalPose, end, middle);

    const V3 T = ToV3(globalPose.m_X[top].t);
    const V3 M = ToV3(globalPose.m_X[middle].t);
    const V3 E = ToV3(globalPose.m_X[end].t);
    const V3 A = M - T;
    const V3 B = E - M;
    const float a = Length(A), b = Length(B), c = Length(E - T), d = Length(g - T);
    if (a > 0.0f && b > 0.0f)
    {
        // The law of cosines gives the inner angle at the middle joint. With both bones 1 long, an
        // end distance of 1.732 means 120 degrees and a goal distance of 1 needs 60, so the joint
        // bends by another 60. For a goal out of reach the clamp yields a straight limb.
        const float now = PolyAcos(Clamp((a * a + b * b - c * c) / (2.0f * a * b), -1.0f, 1.0f));
        const float wanted = PolyAcos(Clamp((a * a + b * b - d * d) / (2.0f * a * b), -1.0f, 1.0f));
        const V3 axis = Normalize(Cross(A, B));
        // A perfectly straight limb has no bending plane, so its middle joint is left as it is.
        if (Length(axis) > 0.0f)
        {
            globalPose.m_X[middle].q = QNormalize(QMul(AngleAxisRotation(axis, now - wanted), globalPose.m_X[middle].q));
            LocalFromGlobal(skeleton, globalPose, localPose, middle);
        }
    }
    float4 middleAfter = localPose.m_X[middle].q;
    // q and −q are the same rotation; flipping one to the nearer sign makes the linear blend take
    // the short way.
    if (QDot(middleBefore, middleAfter) < 0.0f)
        middleAfter = QScale(middleAfter, -1.0f);
    localPose.m_X[middle].q = QNormalize(QAdd(middleBefore, QScale(QSub(middleAfter, middleBefore), w)));
    ComputeGlobalChain(skeleton, localPose, globalPose, end, middle);

    // Measured after the weighted bend, so the swing aims the limb as it really is and not as a
    // full bend would have left it.
    const V3 reach = ToV3(globalPose.m_X[end].t) - T;
    globalPose.m_X[top].q = QNormalize(QMul(FromToRotation(reach, g - T), globalPose.m_X[top].q));
    LocalFromGlobal(skeleton, globalPose, localPose, top);

    const float4 topAfter = localPose.m_X[top].q;
    float4 before = topBefore;
    if (QDot(before, topAfter) < 0.0f)
        before = QScale(before, -1.0f);
    // p approximates (1 − w)⁴, the share of the old top rotation that remains. Weight 0 keeps it
    // all, 0.5 leaves 0.0625 and 1 leaves exactly 0, so the top joint follows much sooner than the
    // middle one.
    const float p = FastExp2(4.0f * FastLog2(1.0f - w));
    localPose.m_X[top].q = QNormalize(QAdd(topAfter, QScale(QSub(before, topAfter), p)));
}

// Swivels the limb about the line from top to end so that the middle joint turns towards the hint.
// The end joint lies on that line and stays in place, so this can follow a solve without losing
// the goal.
void SolveLimbHint(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& hint, SkeletonPose& localPose,
                   SkeletonPose& globalPose, float weight, float factor)
{
    using namespace AxesFile;
    if (!ValidNode(skeleton, globalPose, top) || !ValidNode(skeleton, globalPose, middle) || !ValidNode(skeleton, globalPose, end) ||
        !ValidNode(skeleton, localPose, top))
        return;
    const V3 h = ToV3(hint);
    if (!IsFinite(h))
        return;
    const V3 T = ToV3(globalPose.m_X[top].t);
    const V3 Mid = ToV3(globalPose.m_X[middle].t);
    const V3 E = ToV3(globalPose.m_X[end].t);
    const float v = Length(E - T);
    if (v == 0.0f)
        return;
    const V3 B = (E - T) * (1.0f / v);
    // Offsets of the middle joint and of the hint from the top-to-end line. If either is 0 there
    // is no side to turn from or to.
    const V3 M = (Mid - T) - B * Dot(Mid - T, B);
    const float lm = Length(M);
    if (lm == 0.0f)
        return;
    const V3 N = (h - T) - B * Dot(h - T, B);
    const float ln = Length(N);
    if (ln == 0.0f)
        return;
    const float L = factor * (Length(Mid - T) + Length(E - Mid));
    // A nearly straight limb has an unreliable bending side, so the hint is ignored up to L and
    // fades in up to 2·L. With L = 0.01 an offset of 0.015 gives k = 0.5.
    if (!(lm > L))
        return;
    float k = lm > 2.0f * L ? 1.0f : 1.0f - (2.0f * L - lm) / (2.0f * L - L);
    k *= weight;
    const V3 axis = Cross(M, N) * k;
    // The cross product over the dot product plus both lengths is the tangent of half the angle,
    // so no trigonometry is needed. k scales that tangent and not the angle: for a 90 degree
    // difference, k = 0.5 turns the limb by about 53 degrees.
    const float4 r = QNormalize(float4{axis.x, axis.y, axis.z, Dot(M, N) + lm * ln});
    globalPose.m_X[top].q = QNormalize(QMul(r, globalPose.m_X[top].q));
    LocalFromGlobal(skeleton, globalPose, localPose, top);
}
}
