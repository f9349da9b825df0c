// [RootMotion] Which parts each operation touches, the weighted sum with its completion, the
// lerp, and the conversions between velocities and delta transforms.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Runtime/Animation/Quorrel/RootMotion.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace root_motion_tests
{
using namespace quorrel;
using quorrel_kernel_test::Near4;
using quorrel_kernel_test::SameBits;

const float kPi = 3.14159265358979f;

// Builds a record whose members mostly follow from the seed, so records with different seeds show
// which parts an operation wrote. The counter k also separates the transforms within one record,
// which exposes a copy into the wrong transform.
RootMotionRecord SampleRecord(float seed)
{
    RootMotionRecord r;
    r.deltaTime = 0.1f + seed;
    r.linearVelocity = float4{seed, 1.0f, 2.0f, 0.0f};
    r.angularVelocity = float4{0.0f, seed, 0.0f, 0.0f};
    // rootX comes first, so its k is 0 and its t.x equals the seed exactly; the clear test
    // compares against that value.
    xform* all[] = {&r.rootX, &r.motionX, &r.motionStartX, &r.motionStopX, &r.leftFootX, &r.rightFootX, &r.leftFootDeltaX, &r.rightFootDeltaX, &r.extraX};
    int k = 0;
    for (xform* x : all)
    {
        x->t = float3{seed + float(k), float(k), 1.0f, 0.0f};
        // The w of 1 keeps the length at 1 or more, so the normalisation here does not meet a zero
        // quaternion.
        x->q = math::NormalizeQuat(float4{0.1f * float(k), seed, 0.2f, 1.0f});
        // A scale of 2 differs from the 1 that ZeroRootMotion leaves, so a reset scale is visible.
        x->s = float3{2.0f, 2.0f, 2.0f, 1.0f};
        ++k;
    }
    r.leftFootSpeed[0] = seed;
    r.leftFootSpeed[1] = 2.0f * seed;
    r.rightFootSpeed[0] = 3.0f * seed;
    r.rightFootSpeed[1] = 4.0f * seed;
    r.gravityWeight = seed;
    r.motionXZWeight = seed;
    return r;
}

// Member by member: the padding between the members holds whatever the memory held before.
bool SameRecord(const RootMotionRecord& a, const RootMotionRecord& b)
{
    // Compares bits, so 0.0 and -0.0 count as different. The const auto& parameters keep array
    // types, so sizeof covers both floats of a foot speed pair and not just a pointer.
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    return same(a.deltaTime, b.deltaTime) && same(a.linearVelocity, b.linearVelocity) &&
        same(a.angularVelocity, b.angularVelocity) && same(a.rootX, b.rootX) && same(a.motionX, b.motionX) &&
        same(a.motionStartX, b.motionStartX) && same(a.motionStopX, b.motionStopX) && same(a.leftFootX, b.leftFootX) &&
        same(a.rightFootX, b.rightFootX) && same(a.leftFootDeltaX, b.leftFootDeltaX) &&
        same(a.rightFootDeltaX, b.rightFootDeltaX) && same(a.leftFootSpeed, b.leftFootSpeed) &&
        same(a.rightFootSpeed, b.rightFootSpeed) && same(a.gravityWeight, b.gravityWeight) &&
        same(a.motionXZWeight, b.motionXZWeight) && same(a.extraX, b.extraX);
}

HumanPoseMask FeetAndRoot(bool root, bool left, bool right)
{
    HumanPoseMask mask;
    mask.Set(0, root);
    mask.Set(56, left);
    mask.Set(57, right);
    return mask;
}

TEST(RootMotion, ClearsAndCopiesTouchOnlyTheirParts)
{
    RootMotionRecord r = SampleRecord(0.5f);
    // Resets the time step and the foot transforms but leaves rootX and gravityWeight. The full
    // clear below then has to match a default-constructed record bit for bit.
    ClearRootMotionKeepRoot(r);
    EXPECT_EQ(r.deltaTime, 0.0f);
    EXPECT_EQ(r.rootX.t.x, 0.5f);
    EXPECT_EQ(r.gravityWeight, 0.5f);
    EXPECT_TRUE(Near4(r.leftFootX.q, 0, 0, 0, 1, 0));
    ClearRootMotion(r);
    EXPECT_TRUE(SameRecord(r, RootMotionRecord()));

    const RootMotionRecord source = SampleRecord(0.9f);
    RootMotionRecord target = SampleRecord(0.2f);
    const RootMotionRecord before = target;
    // With both flags off nothing is copied, even though the mask is full.
    CopyRootMotion(target, source, false, false, FullHumanPoseMask());
    EXPECT_TRUE(SameRecord(target, before));
    // The first flag alone brings over extraX and gravityWeight; the feet, motionXZWeight and
    // deltaTime stay with the target.
    CopyRootMotion(target, source, true, false, FullHumanPoseMask());
    EXPECT_EQ(target.deltaTime, before.deltaTime);
    EXPECT_TRUE(SameBits(target.extraX.q, source.extraX.q));
    EXPECT_EQ(target.gravityWeight, source.gravityWeight);
    EXPECT_TRUE(SameBits(target.leftFootX.t, before.leftFootX.t));
    EXPECT_EQ(target.motionXZWeight, before.motionXZWeight);
    // The second flag obeys the mask for the feet: the right foot is copied and the left keeps its
    // old value. motionXZWeight comes over although the root bit is off.
    CopyRootMotion(target, source, false, true, FeetAndRoot(false, false, true));
    EXPECT_TRUE(SameBits(target.rightFootDeltaX.t, source.rightFootDeltaX.t));
    EXPECT_EQ(target.rightFootSpeed[1], source.rightFootSpeed[1]);
    EXPECT_TRUE(SameBits(target.leftFootX.t, before.leftFootX.t));
    EXPECT_EQ(target.motionXZWeight, source.motionXZWeight);

    // Prepares a record as a sum: quaternions become (0,0,0,0), not identity, so they add nothing
    // to the first contribution. Scales become 1 and deltaTime survives.
    ZeroRootMotion(target);
    EXPECT_EQ(target.deltaTime, before.deltaTime);
    EXPECT_TRUE(Near4(target.motionStopX.q, 0, 0, 0, 0, 0) && Near4(target.motionStopX.s, 1, 1, 1, 1, 0));
}

TEST(RootMotion, WeightedSumCompletesShortWeightWithIdentity)
{
    const float h = std::sqrt(0.5f);
    RootMotionRecord a;
    a.rootX.q = float4{0.0f, h, 0.0f, h};
    a.motionX.t = float3{4.0f, 0.0f, 0.0f, 0.0f};
    a.gravityWeight = 1.0f;
    a.leftFootSpeed[0] = 2.0f;
    a.motionXZWeight = 1.0f;
    RootMotionRecord b = a;
    b.leftFootSpeed[0] = 5.0f;
    const HumanPoseMask mask = FeetAndRoot(true, true, true);

    RootMotionRecord acc;
    // The order matters: zero the record, add each contribution, then finish once with the total
    // weight. A default record would bring an identity rotation into the sum.
    ZeroRootMotion(acc);
    AddRootMotion(acc, a, false, true, mask, 0.125f);
    AddRootMotion(acc, b, false, true, mask, 0.125f);
    // Equals the two weights of 0.125 added above. These fractions are exact in binary, so motionX
    // can be compared with no tolerance: 4 * 0.125 + 4 * 0.125 = 1.
    const float sum = 0.25f;
    FinishRootMotion(acc, false, true, mask, &sum);
    // The sum holds (0, 0.25h, 0, 0.25h). The missing 0.75 is filled with identity, which adds to
    // w alone: y is about 0.177 and w about 0.927. Dividing by the length, about 0.943, gives
    // roughly (0, 0.187, 0, 0.982).
    const float w = 0.25f * h + 0.75f, len = std::sqrt(0.25f * h * 0.25f * h + w * w);
    EXPECT_TRUE(Near4(acc.rootX.q, 0.0f, 0.25f * h / len, 0.0f, w / len));
    EXPECT_TRUE(Near4(acc.motionX.t, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f)); // translations stay weighted sums
    // A bare weighted sum would leave 0.25 here and in motionXZWeight.
    EXPECT_EQ(acc.gravityWeight, 1.0f);
    EXPECT_EQ(acc.motionXZWeight, 1.0f);
    EXPECT_EQ(acc.leftFootSpeed[0], 5.0f); // maxima, at any weights
    EXPECT_TRUE(Near4(acc.leftFootX.q, 0, 0, 0, 1)); // nothing accumulated: identity completion

    RootMotionRecord over;
    ZeroRootMotion(over);
    // A total above 1 needs no completion: normalising (0, 1.5h, 0, 1.5h) gives back the input
    // rotation.
    AddRootMotion(over, a, true, false, mask, 1.5f);
    const float big = 1.5f;
    FinishRootMotion(over, true, false, mask, &big);
    EXPECT_TRUE(Near4(over.rootX.q, 0.0f, h, 0.0f, h));
    EXPECT_EQ(over.leftFootSpeed[0], 0.0f); // human off: feet untouched
    EXPECT_EQ(over.motionXZWeight, 0.0f);

    // Equal rotations of opposite sign at 0.5 each give that rotation.
    RootMotionRecord negative = a;
    // q and -q are the same rotation, but 0.5q + 0.5(-q) is zero. The sum has to align signs
    // before adding, or the rotation would be lost.
    negative.rootX.q = float4{0.0f, -h, 0.0f, -h};
    RootMotionRecord pair;
    ZeroRootMotion(pair);
    AddRootMotion(pair, a, true, false, mask, 0.5f);
    AddRootMotion(pair, negative, true, false, mask, 0.5f);
    const float one = 1.0f;
    FinishRootMotion(pair, true, false, mask, &one);
    EXPECT_TRUE(Near4(pair.rootX.q, 0.0f, h, 0.0f, h));
}

TEST(RootMotion, LerpCopiesAtFullWeightAndRaisesFootSpeedsAtZero)
{
    const RootMotionRecord source = SampleRecord(0.8f);
    RootMotionRecord copy = SampleRecord(0.1f);
    RootMotionRecord expected = copy;
    CopyRootMotion(expected, source, true, true, FullHumanPoseMask());
    // Full weight must match CopyRootMotion bit for bit. Computing a + (b - a) * 1 in floats can
    // round differently from b.
    LerpRootMotion(copy, source, true, true, FullHumanPoseMask(), 1.0f);
    EXPECT_TRUE(SameRecord(copy, expected));

    const RootMotionRecord start = SampleRecord(0.1f);
    RootMotionRecord still = start;
    // The length of 2 makes normalisation visible: even at weight 0 the rotation comes back as
    // (0,0,0,1), while the translations, scales and weights checked below keep their bits.
    still.rootX.q = float4{0.0f, 0.0f, 0.0f, 2.0f};
    LerpRootMotion(still, source, true, true, FullHumanPoseMask(), 0.0f);
    EXPECT_TRUE(SameBits(still.motionX.t, start.motionX.t));
    EXPECT_TRUE(SameBits(still.motionX.s, start.motionX.s));
    EXPECT_TRUE(SameBits(still.linearVelocity, start.linearVelocity));
    EXPECT_EQ(still.gravityWeight, start.gravityWeight);
    EXPECT_EQ(still.motionXZWeight, start.motionXZWeight);
    EXPECT_TRUE(Near4(still.rootX.q, 0, 0, 0, 1, 0));
    // Foot speeds take the larger value whatever the weight: 0.8 from the source replaces 0.1,
    // although the lerp moves nothing else towards the source here.
    EXPECT_EQ(still.leftFootSpeed[0], source.leftFootSpeed[0]);
    EXPECT_EQ(still.rightFootSpeed[1], source.rightFootSpeed[1]);

    RootMotionRecord rootOnly = start;
    LerpRootMotion(rootOnly, source, true, false, FullHumanPoseMask(), 0.5f);
    // Halfway between 0.1 and 0.8 is 0.45. With the second flag off, the feet, their speeds and
    // motionXZWeight stay at the start values.
    EXPECT_NEAR(rootOnly.gravityWeight, 0.45f, 1e-6f);
    EXPECT_TRUE(SameBits(rootOnly.leftFootX.t, start.leftFootX.t));
    EXPECT_EQ(rootOnly.leftFootSpeed[0], start.leftFootSpeed[0]);
    EXPECT_EQ(rootOnly.motionXZWeight, start.motionXZWeight);
}

TEST(RootMotion, VelocityConversionsRoundTrip)
{
    RootMotionRecord r;
    const float h = std::sqrt(0.5f);
    const float4 yaw90{0.0f, h, 0.0f, h};

    // A zero time step has no rate. The velocities start out non-zero to show that the identity
    // delta comes from deltaTime, and that the setters overwrite old values with zero and do not
    // leave them in place.
    r.deltaTime = 0.0f;
    r.linearVelocity = float4{1, 2, 3, 0};
    r.angularVelocity = float4{1, 2, 3, 0};
    const xform none = VelocityToDeltaX(r);
    EXPECT_TRUE(Near4(none.t, 0, 0, 0, 0, 0) && SameBits(none.q, float4{0, 0, 0, 1}));
    SetLinearVelocity(r, float4{1, 1, 1, 0});
    SetAngularVelocity(r, yaw90);
    EXPECT_TRUE(SameBits(r.linearVelocity, float4()) && SameBits(r.angularVelocity, float4()));

    r.deltaTime = 0.5f;
    SetAngularVelocity(r, yaw90);
    // A quarter turn in 0.5 seconds: (pi / 2) / 0.5 = pi radians per second about y. The next
    // check goes back: pi * 0.5 is a 90 degree turn, hence (0, h, 0, h).
    EXPECT_TRUE(Near4(r.angularVelocity, 0.0f, kPi, 0.0f, 0.0f, 1e-5f));
    EXPECT_TRUE(Near4(VelocityRotation(r), 0.0f, h, 0.0f, h, 1e-6f));
    const float4 single = r.angularVelocity;
    // Doubling a quaternion leaves its rotation alone, so the velocity must not depend on the
    // length. Scaling by 2 is exact in floats, which is why equal bits can be asked for.
    SetAngularVelocity(r, float4{0.0f, 2.0f * h, 0.0f, 2.0f * h});
    EXPECT_TRUE(SameBits(r.angularVelocity, single));

    xform delta;
    delta.t = float3{0.5f, -1.0f, 2.0f, 0.0f};
    // A tilted axis fills all three components. The positive w means a turn below 180 degrees,
    // about 45 here, so the round trip returns the same quaternion and not its negation.
    delta.q = math::NormalizeQuat(float4{0.1f, 0.2f, 0.3f, 0.9f});
    SetVelocitiesFromDeltaX(r, delta);
    // Dividing by 0.5 is exact, so the tolerance is zero: (0.5, -1, 2) becomes (1, -2, 4).
    EXPECT_TRUE(Near4(r.linearVelocity, 1.0f, -2.0f, 4.0f, 0.0f, 0.0f));
    const xform back = VelocityToDeltaX(r);
    EXPECT_TRUE(Near4(back.t, 0.5f, -1.0f, 2.0f, 0.0f, 1e-6f));
    EXPECT_TRUE(Near4(back.q, delta.q.x, delta.q.y, delta.q.z, delta.q.w, 1e-6f));
    EXPECT_TRUE(Near4(VelocityTranslation(r), 0.5f, -1.0f, 2.0f, 0.0f, 1e-6f));

    // Zero angular velocity has no axis to divide by, so exact identity is expected, not a NaN.
    r.angularVelocity = float4();
    EXPECT_TRUE(SameBits(VelocityRotation(r), float4{0, 0, 0, 1}));
    SetAngularVelocity(r, float4()); // a zero rotation has no axis: zero velocity
    EXPECT_TRUE(SameBits(r.angularVelocity, float4()));
}
}
