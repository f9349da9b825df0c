// [ClipRootMotion] Clip times with loops, reverse play and offsets, the motion delta across a
// loop, the root-derived motion with its offsets and baking, the loop-pose correction,
// mirroring and zero speed; [ClipHumanPose] the humanoid pose read from clip values.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/ClipHumanPose.h"
#include "Runtime/Animation/Quorrel/QuorrelMath.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace clip_root_motion_tests
{
using namespace quorrel;
using quorrel_kernel_test::Near4;

const float kPi = 3.14159265358979f;

// A turn about Y as a quaternion. The factor pi / 360 converts to radians and halves the angle in
// one step: 30 degrees gives h = 0.2618, so y = 0.2588 and w = 0.9659.
float4 RotY(float degrees)
{
    const float h = degrees * kPi / 360.0f;
    return float4{0.0f, std::sin(h), 0.0f, std::cos(h)};
}
float4 RotX(float degrees)
{
    const float h = degrees * kPi / 360.0f;
    return float4{std::sin(h), 0.0f, 0.0f, std::cos(h)};
}
// Sets translation and rotation and leaves the rest of the xform as constructed.
xform X(float x, float y, float z, const float4& q)
{
    xform r;
    r.t = float3{x, y, z, 0.0f};
    r.q = q;
    return r;
}

/// A constant whose listed channels are bound to consecutive slots, with start and stop values
/// per slot; values are written per frame with Write.
struct ClipFixture
{
    // The constant refers to the deltas through a self-relative pointer set in the constructor.
    // Copying or moving a fixture, or resizing deltas later, would leave that pointer leading to
    // the wrong place, so fixtures are used where they were built.
    ClipMuscleConstant constant;
    std::vector<ValueDelta> deltas;
    // Channel to slot, with -1 for a channel that is not bound. It repeats m_IndexArray so that
    // the helpers can place values without going through the constant.
    std::vector<int> slotOf = std::vector<int>(kClipMuscleIndexCount, -1);

    // The default width of 7 is one transform: three translation and four rotation channels. With
    // two first channels the first transform takes slots 0 to 6 and the second 7 to 13. A smaller
    // width binds part of a transform or a single channel.
    explicit ClipFixture(std::initializer_list<int> firstChannels, int width = 7)
    {
        int slot = 0;
        for (int first : firstChannels)
            for (int c = first; c < first + width; ++c)
            {
                constant.m_IndexArray[c] = slot;
                slotOf[c] = slot++;
            }
        // Sized once the slots have been counted, and before its address is taken on the next
        // line.
        deltas.resize(slot);
        constant.m_ValueArrayDelta.Set(deltas.data());
        constant.m_ValueArrayDeltaCount = static_cast<UInt32>(slot);
        constant.m_KeepOriginalPositionY = false;
    }
    static void Put(std::vector<float>& v, const std::vector<int>& slotOf, int first, const xform& x)
    {
        // The order matches the channels: translation x, y, z, then rotation x, y, z, w.
        // Components whose channel has no slot are dropped, so partly bound transforms can be
        // passed as well.
        const float f[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
        for (int i = 0; i < 7; ++i)
            if (slotOf[first + i] >= 0)
                v[slotOf[first + i]] = f[i];
    }
    std::vector<float> Values(std::initializer_list<std::pair<int, xform>> channels) const
    {
        // Slots that are not listed stay 0, including the w of a rotation, so a bound transform
        // left out of the list reads as a zero quaternion and not as the identity.
        std::vector<float> v(deltas.size(), 0.0f);
        for (const auto& c : channels)
            Put(v, slotOf, c.first, c.second);
        return v;
    }
    void SetStartStop(int first, const xform& start, const xform& stop)
    {
        // Both ends are first laid out like a frame of values and then paired slot by slot. Deltas
        // of other channels are left alone, so this can be called once per transform.
        std::vector<float> a(deltas.size()), b(deltas.size());
        Put(a, slotOf, first, start);
        Put(b, slotOf, first, stop);
        for (int c = first; c < first + 7; ++c)
            if (slotOf[c] >= 0)
                deltas[slotOf[c]] = ValueDelta{a[slotOf[c]], b[slotOf[c]]};
    }
};

::testing::AssertionResult SameRotation(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative describe the same turn, so b is brought to the sign of a
    // before the components are compared.
    const float s = d < 0.0f ? -1.0f : 1.0f;
    return Near4(a, s * b.x, s * b.y, s * b.z, s * b.w, tolerance);
}
::testing::AssertionResult SameX(const xform& a, const xform& b, float tolerance = 1e-5f)
{
    ::testing::AssertionResult t = Near4(a.t, b.t.x, b.t.y, b.t.z, a.t.w, tolerance);
    // The translation was compared with a's own w passed as the expected one, so w does not count.
    // The scale is not looked at either.
    if (!t)
        return t << " (translation)";
    return SameRotation(a.q, b.q, tolerance) << " (rotation)";
}

/// Field by field (the record has padding).
::testing::AssertionResult SameRecord(const RootMotionRecord& a, const RootMotionRecord& b)
{
    // The transforms are compared byte by byte, so 0.0 and -0.0 count as different there, while
    // the single values further down are compared as floats. The index in a failure message refers
    // to the order of these lists.
    const xform* xa[] = {&a.rootX, &a.motionX, &a.motionStartX, &a.motionStopX, &a.leftFootX, &a.rightFootX, &a.leftFootDeltaX, &a.rightFootDeltaX, &a.extraX};
    const xform* xb[] = {&b.rootX, &b.motionX, &b.motionStartX, &b.motionStopX, &b.leftFootX, &b.rightFootX, &b.leftFootDeltaX, &b.rightFootDeltaX, &b.extraX};
    for (int i = 0; i < 9; ++i)
        if (std::memcmp(xa[i], xb[i], sizeof(xform)) != 0)
            return ::testing::AssertionFailure() << "transform " << i;
    const float fa[] = {a.deltaTime, a.linearVelocity.x, a.linearVelocity.y, a.linearVelocity.z, a.angularVelocity.x, a.angularVelocity.y, a.angularVelocity.z,
                        a.leftFootSpeed[0], a.leftFootSpeed[1], a.rightFootSpeed[0], a.rightFootSpeed[1], a.gravityWeight, a.motionXZWeight};
    const float fb[] = {b.deltaTime, b.linearVelocity.x, b.linearVelocity.y, b.linearVelocity.z, b.angularVelocity.x, b.angularVelocity.y, b.angularVelocity.z,
                        b.leftFootSpeed[0], b.leftFootSpeed[1], b.rightFootSpeed[0], b.rightFootSpeed[1], b.gravityWeight, b.motionXZWeight};
    for (int i = 0; i < 13; ++i)
        if (fa[i] != fb[i])
            return ::testing::AssertionFailure() << "value " << i << ": " << fa[i] << " vs " << fb[i];
    return ::testing::AssertionSuccess();
}

/// The delta transform the record's velocities describe.
xform RecordDelta(const RootMotionRecord& r)
{
    // Turns the velocities back into a transform, so tests can state the expected motion as a
    // product of xforms and need not work out velocities.
    return VelocityToDeltaX(r);
}

TEST(ClipRootMotion, ClipTimeTable)
{
    struct Case
    {
        bool loop;
        float time, speed, cycleOffset;
        // Set in two cases, where the expected fraction is the time plus one, without wrapping:
        // -0.3 gives 0.7 and 0.8 gives 1.8.
        bool negative;
        float fraction, loops;
    };
    // Time here is in clip lengths. Looping splits 1.3 into 0.3 and one loop, and reverse play
    // takes 1 - 0.3 = 0.7. With an offset, 0.9 + 0.25 gives 0.15 and one loop. Without looping the
    // time is clamped to 0 or 1 and the offset has no effect. The last row shows that the sign bit
    // decides the direction: speed -0.0 plays in reverse, 0.25 becoming 0.75.
    const Case cases[] = {
        {true, 1.3f, 1.0f, 0.0f, false, 0.3f, 1.0f},   {true, 0.8f, 1.0f, 0.0f, false, 0.8f, 0.0f},
        {true, 1.3f, -1.0f, 0.0f, false, 0.7f, 1.0f},  {true, 0.8f, -1.0f, 0.0f, false, 0.2f, 0.0f},
        {false, 1.4f, 1.0f, 0.25f, false, 1.0f, 0.0f}, {false, -0.5f, 1.0f, 0.25f, false, 0.0f, 0.0f},
        {true, -0.3f, 1.0f, 0.0f, true, 0.7f, 0.0f},   {true, 0.8f, 1.0f, 0.0f, true, 1.8f, 0.0f},
        {true, 0.9f, 1.0f, 0.25f, false, 0.15f, 1.0f}, {true, 0.5f, 0.0f, 0.0f, false, 0.5f, 0.0f},
        {true, 0.25f, -0.0f, 0.0f, false, 0.75f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Starts at a value no case expects, so an output that is not written fails the checks.
        float f = -9.0f, k = -9.0f;
        const ClipTimeSpan span = ComputeClipTime(c.loop, f, k, c.negative, c.time, 2.0f, 4.0f, c.cycleOffset, c.speed);
        EXPECT_NEAR(f, c.fraction, 1e-6f) << c.time << " speed " << c.speed;
        EXPECT_EQ(k, c.loops) << c.time;
        // The clip runs from 2 to 4, so the fraction is scaled by a length of 2: 0.3 becomes 2.6.
        // The fraction of 1.8 lands at 5.6, past the stop time.
        EXPECT_NEAR(span.time, 2.0f + 2.0f * c.fraction, 1e-5f);
        EXPECT_EQ(span.length, 2.0f);
    }
}

TEST(ClipRootMotion, DeltaAcrossALoopForwardsAndBackwards)
{
    ClipFixture clip({kMotionChannel, kRootChannel});
    clip.constant.m_LoopTime = true;
    clip.constant.m_StartTime = 0.0f;
    clip.constant.m_StopTime = 2.0f;
    const xform ms = X(0.0f, 0.0f, 0.0f, RotY(0.0f)), me = X(0.0f, 0.0f, 4.0f, RotY(30.0f));
    clip.SetStartStop(kMotionChannel, ms, me);
    // The frames lie on the way from ms to me: 1.2 and 9 degrees are 0.3 of 4 and 30, and 3.2 and
    // 24 degrees are 0.8 of them. The extra 0.1 in x keeps m1 off the straight line.
    const xform m1 = X(0.1f, 0.0f, 1.2f, RotY(9.0f)), m0 = X(0.0f, 0.0f, 3.2f, RotY(24.0f));
    const std::vector<float> current = clip.Values({{kMotionChannel, m1}});
    const std::vector<float> previous = clip.Values({{kMotionChannel, m0}});
    using math::InverseXform;
    using math::MulXform;
    struct Case
    {
        float speed;
        xform expected;
    };
    // Playing forwards goes from the old frame to the end and on from the start to the new one;
    // leaving turns aside, that is 4 - 3.2 + 1.2 = 2 along z. Backwards the seam is crossed the
    // other way, from the old frame down to the start and on from the end. The order of the
    // factors matters because the transforms include turns.
    const Case cases[] = {{1.0f, MulXform(MulXform(MulXform(InverseXform(m0), me), InverseXform(ms)), m1)},
                          {-1.0f, MulXform(MulXform(MulXform(InverseXform(m0), ms), InverseXform(me)), m1)}};
    for (const Case& c : cases)
    {
        ClipMotionInput input;
        input.time = 1.3f;
        input.previousTime = 0.8f;
        input.speed = c.speed;
        RootMotionRecord record;
        EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, false);
        // Half a clip length passes between 0.8 and 1.3, and the clip lasts 2, so the delta is 1.
        EXPECT_NEAR(record.deltaTime, 1.0f, 1e-6f);
        EXPECT_TRUE(SameX(RecordDelta(record), c.expected)) << "speed " << c.speed;
        // Without accumulation the completed loop shows in the delta alone; motionX remains the
        // pose within the current loop.
        EXPECT_TRUE(SameX(record.motionX, m1));
        EXPECT_TRUE(SameX(record.motionStopX, me));
    }

    // Not looping: the same values give the plain difference, whatever the cycle offset.
    clip.constant.m_LoopTime = false;
    ClipMotionInput input;
    input.time = 1.4f;
    input.previousTime = 0.8f;
    input.cycleOffset = 0.5f;
    RootMotionRecord record;
    EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, false);
    EXPECT_TRUE(SameX(RecordDelta(record), MulXform(InverseXform(m0), m1)));

    // Accumulated loops add the completed loop to motionX; relative to start keeps Ms out.
    clip.constant.m_LoopTime = true;
    // Starts again from the defaults, so the cycle offset of 0.5 from the case before does not
    // shift the times.
    input = ClipMotionInput();
    input.time = 1.3f;
    input.previousTime = 0.8f;
    input.accumulateLoops = true;
    input.relativeToStart = true;
    EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, false);
    // One loop lies behind time 1.3, so the step from start to stop is put in front of the current
    // pose once.
    EXPECT_TRUE(SameX(record.motionX, MulXform(MulXform(me, InverseXform(ms)), m1)));
    EXPECT_TRUE(SameX(record.motionStartX, xform()));
}

TEST(ClipRootMotion, OrientationOffsetWrapsToTheShorterTurn)
{
    ClipFixture clip({kRootChannel});
    // The root is the identity, so the turn seen in motionStartX comes from the offset alone.
    const std::vector<float> values = clip.Values({{kRootChannel, X(0.0f, 0.0f, 0.0f, RotY(0.0f))}});
    RootMotionRecord a, b;
    clip.constant.m_OrientationOffsetY = 185.0f;
    EvaluateClipRootMotion(clip.constant, ClipMotionInput(), values.data(), values.data(), a, false);
    clip.constant.m_OrientationOffsetY = -175.0f;
    EvaluateClipRootMotion(clip.constant, ClipMotionInput(), values.data(), values.data(), b, false);
    // 185 degrees is the same heading as 185 - 360 = -175. Both settings must give the same start
    // and the same pose, so an offset beyond half a turn has no effect of its own.
    EXPECT_TRUE(SameRotation(a.motionStartX.q, RotY(-175.0f)));
    EXPECT_TRUE(SameRotation(a.motionStartX.q, b.motionStartX.q));
    EXPECT_TRUE(SameX(a.rootX, b.rootX));
}

TEST(ClipRootMotion, RootDerivedMotionKeepsOnlyTheTilt)
{
    // No motion channel is bound, so the motion has to be derived from the root transform.
    ClipFixture clip({kRootChannel});
    // Heading and tilt are combined with the tilt applied first. That lets the evaluation take the
    // heading off the front and leave the 20 degree tilt behind.
    const float4 tilted = math::QuatMul(RotY(40.0f), RotX(20.0f));
    const xform r0 = X(1.0f, 0.5f, 1.0f, math::QuatMul(RotY(30.0f), RotX(20.0f)));
    const xform r1 = X(1.0f, 0.5f, 2.0f, tilted);
    const std::vector<float> previous = clip.Values({{kRootChannel, r0}});
    const std::vector<float> current = clip.Values({{kRootChannel, r1}});
    ClipMotionInput input;
    input.time = 0.5f;
    input.previousTime = 0.25f;
    RootMotionRecord record;
    EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, false);
    // The whole translation has gone into the motion, height included, so the pose stays at the
    // origin.
    EXPECT_TRUE(Near4(record.rootX.t, 0.0f, 0.0f, 0.0f, record.rootX.t.w, 1e-5f));
    EXPECT_TRUE(SameRotation(record.rootX.q, RotX(20.0f)));
    // The heading moves from 30 to 40 degrees between the frames while the tilt stays the same, so
    // the delta is a pure turn of 10.
    EXPECT_TRUE(SameRotation(RecordDelta(record).q, RotY(10.0f)));
    EXPECT_EQ(record.motionXZWeight, 1.0f);

    // Orientation baked into the pose: no rotation in the delta at all.
    clip.constant.m_LoopBlendOrientation = true;
    // The same record is filled again, so whatever is left over from the run before would show in
    // the checks.
    EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, false);
    EXPECT_TRUE(Near4(record.angularVelocity, 0.0f, 0.0f, 0.0f, 0.0f));
    // Horizontal position baked as well: no horizontal motion and no XZ weight.
    clip.constant.m_LoopBlendPositionXZ = true;
    EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, false);
    EXPECT_EQ(record.linearVelocity.x, 0.0f);
    EXPECT_EQ(record.linearVelocity.z, 0.0f);
    EXPECT_EQ(record.motionXZWeight, 0.0f);
}

TEST(ClipRootMotion, LoopPoseCorrectionGrowsFromStartToStop)
{
    ClipFixture clip({kMotionChannel, kRootChannel});
    clip.constant.m_LoopTime = true;
    // These are the root poses at the two ends of the clip. Relative to the motion they do not
    // match, since the heading is 0 at the start and 15 - 5 = 10 at the stop, and that gap is what
    // the correction closes.
    clip.constant.m_StartX = X(0.0f, 1.0f, 0.0f, RotY(0.0f));
    clip.constant.m_StopX = X(0.2f, 1.1f, 3.0f, RotY(15.0f));
    const xform ms = X(0.0f, 0.0f, 0.0f, RotY(0.0f)), me = X(0.0f, 0.0f, 3.0f, RotY(5.0f));
    clip.SetStartStop(kMotionChannel, ms, me);
    const xform m1 = X(0.0f, 0.0f, 1.0f, RotY(2.0f)), r1 = X(0.1f, 1.0f, 1.0f, RotY(7.0f));
    const std::vector<float> values = clip.Values({{kMotionChannel, m1}, {kRootChannel, r1}});
    using math::InverseXform;
    using math::MulXform;
    // The pose without correction is the root seen from the motion transform.
    const xform q1 = MulXform(InverseXform(m1), r1);

    RootMotionRecord plain, blended;
    ClipMotionInput input; // time 0: T1 = 0
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), plain, false);
    clip.constant.m_LoopBlend = true;
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), blended, false);
    // At fraction 0 the correction has no weight, so switching the blend on must not change the
    // pose.
    EXPECT_TRUE(SameX(plain.rootX, q1));
    EXPECT_TRUE(SameX(blended.rootX, q1));

    // Time 0 played in reverse is fraction 1 - 0 = 1, which gives the correction its full weight
    // without changing the time.
    input.speed = -1.0f; // reversed: T1 = 1
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), blended, false);
    // This is the step from the stop pose to the start pose, both relative to the motion. Applied
    // to the stop pose itself it gives exactly the start pose, so the end of one loop meets the
    // beginning of the next.
    const xform d = MulXform(InverseXform(MulXform(InverseXform(me), clip.constant.m_StopX)), MulXform(InverseXform(ms), clip.constant.m_StartX));
    EXPECT_TRUE(SameX(blended.rootX, MulXform(q1, d)));
}

TEST(ClipRootMotion, MirroringSwapsTheFeetOnlyForHumanoids)
{
    ClipFixture clip({kMotionChannel, kLeftFootGoalChannel, kRightFootGoalChannel});
    // The feet differ in every way that mirroring touches, so a missing swap cannot pass for a
    // correct one.
    const xform left = X(-0.2f, 0.1f, 0.3f, RotY(10.0f)), right = X(0.25f, 0.0f, -0.1f, RotY(-20.0f));
    const xform m1 = X(0.3f, 0.0f, 1.0f, RotY(12.0f));
    const std::vector<float> values = clip.Values({{kMotionChannel, m1}, {kLeftFootGoalChannel, left}, {kRightFootGoalChannel, right}});
    ClipMotionInput input;
    input.time = 0.5f;
    input.previousTime = 0.25f;
    RootMotionRecord plain, mirrored, generic, genericMirrored;
    // The last argument marks the clip as humanoid. Both values are run on the same input before
    // mirror is switched on, which gives the references for the comparisons.
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), plain, true);
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), generic, false);
    input.mirror = true;
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), mirrored, true);
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), genericMirrored, false);

    auto mirrorFoot = [](const xform& x) {
        xform r = x;
        r.t.x = -x.t.x;
        // Reflecting across the YZ plane negates the y and z of the quaternion. The product with
        // (0, 1, 0, 0) adds half a turn about Y: the right foot's -20 degrees becomes 20 and then
        // 200.
        r.q = math::QuatMul(float4{x.q.x, -x.q.y, -x.q.z, x.q.w}, float4{0.0f, 1.0f, 0.0f, 0.0f});
        return r;
    };
    EXPECT_TRUE(SameX(mirrored.leftFootX, mirrorFoot(plain.rightFootX)));
    EXPECT_TRUE(SameX(mirrored.rightFootX, mirrorFoot(plain.leftFootX)));
    EXPECT_NEAR(mirrored.motionX.t.x, -plain.motionX.t.x, 1e-6f);
    // For a generic clip the mirror input has no effect at all, so the two records have to be
    // identical and not just close.
    EXPECT_TRUE(SameRecord(generic, genericMirrored));
    // A clip that is mirrored itself, played mirrored, is not mirrored.
    clip.constant.m_Mirror = true;
    EvaluateClipRootMotion(clip.constant, input, values.data(), values.data(), mirrored, true);
    // The two mirror flags cancel, so the left foot is the plain one again, without a swap.
    EXPECT_TRUE(SameX(mirrored.leftFootX, plain.leftFootX));
}

TEST(ClipRootMotion, ZeroSpeedAndClipsWithoutMotion)
{
    ClipFixture clip({kMotionChannel, kLeftFootGoalChannel, kRightFootGoalChannel});
    const std::vector<float> previous = clip.Values({{kMotionChannel, X(0.0f, 0.0f, 0.0f, RotY(0.0f))}});
    // The motion and the left foot both change between the frames, so the zeros expected at speed
    // 0 cannot come from equal input.
    const std::vector<float> current = clip.Values({{kMotionChannel, X(0.0f, 0.0f, 1.0f, RotY(30.0f))}, {kLeftFootGoalChannel, X(1, 0, 0, RotY(5))}});
    ClipMotionInput input;
    input.time = 0.5f;
    input.previousTime = 0.25f;
    input.speed = 0.0f;
    RootMotionRecord record;
    EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, true);
    // ClearRootMotion supplies the reference, so the test does not spell out what a cleared record
    // holds.
    const RootMotionRecord cleared = [] {
        RootMotionRecord r;
        ClearRootMotion(r);
        return r;
    }();
    EXPECT_EQ(record.deltaTime, 0.0f);
    // The tolerance is 0: at speed 0 the velocities have to be exactly zero, although the motion
    // channel moved by 1 and turned by 30 degrees.
    EXPECT_TRUE(Near4(record.linearVelocity, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Near4(record.angularVelocity, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(std::memcmp(&record.leftFootDeltaX, &cleared.leftFootDeltaX, sizeof(xform)), 0);
    EXPECT_EQ(record.leftFootSpeed[0], 0.0f);
    EXPECT_EQ(record.rightFootSpeed[1], 0.0f);

    // With a speed the feet get deltas and speeds.
    input.speed = 1.0f;
    EvaluateClipRootMotion(clip.constant, input, previous.data(), current.data(), record, true);
    EXPECT_GT(record.leftFootSpeed[0], 0.0f);

    ClipMuscleConstant empty;
    EvaluateClipRootMotion(empty, input, previous.data(), current.data(), record, false);
    // The record still held foot speeds from the run before. With no channel bound, every compared
    // field has to be put back to its cleared value, not left as it was.
    EXPECT_TRUE(SameRecord(record, cleared));
}

TEST(ClipHumanPose, ChannelsFillThePose)
{
    // With width 1 each number binds a single channel, so channels 42, 97 and 137 read slots 0, 1
    // and 2 in that order.
    ClipFixture muscles({42, 97, 137}, 1);
    const std::vector<float> values = {0.5f, -0.25f, 0.125f};
    HumanPose pose;
    // Goal 2 is filled beforehand, to show that goals without a bound channel are set to the
    // identity and not skipped.
    pose.m_GoalArray[2].m_X.t = float3{9.0f, 9.0f, 9.0f, 0.0f};
    ValuesToHumanPose(muscles.constant, values.data(), pose);
    EXPECT_TRUE(SameX(pose.m_RootX, xform()));
    for (const HumanGoal& g : pose.m_GoalArray)
        EXPECT_TRUE(SameX(g.m_X, xform()));
    // The three channels are the first entries of their groups: 42 for the body's muscles, 97 for
    // those of the left hand and 137 for the x of the first translation entry.
    EXPECT_EQ(pose.m_DoFArray[0], 0.5f);
    EXPECT_EQ(pose.m_DoFArray[1], 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[0], -0.25f);
    EXPECT_EQ(pose.m_TDoFArray[0].x, 0.125f);
    // Motion and root channels alone do not make a clip humanoid, while binding any one of the
    // channels tried below does.
    EXPECT_FALSE(IsHumanClip(ClipFixture({kMotionChannel, kRootChannel}).constant));
    for (int channel : {14, 42, 96, 117, 199})
        EXPECT_TRUE(IsHumanClip(ClipFixture({channel}, 1).constant)) << channel;

    // Root rotation: unbound reads the identity; only w unbound with x, y, z at 0 is the identity too.
    ClipFixture root({kRootChannel}, 6);
    const std::vector<float> zeros(6, 0.0f);
    ValuesToHumanPose(root.constant, zeros.data(), pose);
    EXPECT_TRUE(Near4(pose.m_RootX.q, 0.0f, 0.0f, 0.0f, 1.0f));
    ClipFixture translationOnly({kRootChannel}, 3);
    ValuesToHumanPose(translationOnly.constant, zeros.data(), pose);
    EXPECT_TRUE(Near4(pose.m_RootX.q, 0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(ClipHumanPose, LoopPoseMirrorAndPlacement)
{
    // With the default width, 42 binds muscles 0 to 6 to slots 0 to 6, and the foot goal follows
    // in slots 7 to 13. That is why values[0] below is muscle 0.
    ClipFixture clip({42, kLeftFootGoalChannel});
    clip.constant.m_LoopTime = true;
    clip.constant.m_LoopBlend = true;
    clip.constant.m_DeltaPose.m_DoFArray[0] = 0.4f;
    std::vector<float> values = clip.Values({{kLeftFootGoalChannel, X(0.1f, 0.0f, 0.0f, RotY(0.0f))}});
    values[0] = 0.2f;
    RootMotionRecord record;
    ClearRootMotion(record);
    record.rootX = X(0.0f, 1.0f, 0.0f, RotY(90.0f));

    HumanPose pose;
    ClipMotionInput input; // T = 0: no correction
    ClipHumanPose(clip.constant, input, values.data(), record, pose);
    EXPECT_NEAR(pose.m_DoFArray[0], 0.2f, 1e-6f);
    EXPECT_TRUE(SameX(pose.m_RootX, record.rootX));
    // The goal is stored relative to the root and comes out placed by it: 0.1 along x, turned by
    // 90 degrees about Y, points to -z, and the root's height of 1 is added.
    EXPECT_TRUE(SameX(pose.m_GoalArray[0].m_X, X(0.0f, 1.0f, -0.1f, RotY(90.0f))));
    input.time = 0.5f;
    ClipHumanPose(clip.constant, input, values.data(), record, pose);
    // Half of the delta pose is added at fraction 0.5: 0.2 + 0.5 * 0.4 = 0.4.
    EXPECT_NEAR(pose.m_DoFArray[0], 0.2f + 0.5f * 0.4f, 1e-6f);

    // Mirroring: the clip's flag and the playable's cancel out.
    clip.constant.m_LoopBlend = false;
    values[0] = 0.0f;
    // Moves slot 0 from muscle 0 to muscle 1. The copy has to come before the unbinding, or both
    // channels would be left at -1.
    clip.constant.m_IndexArray[42 + 1] = clip.constant.m_IndexArray[42];
    clip.constant.m_IndexArray[42] = -1;
    values[0] = 0.3f; // muscle 1, "Spine Left-Right", flips sign when mirrored
    HumanPose plain, both, one;
    ClipHumanPose(clip.constant, input, values.data(), record, plain);
    clip.constant.m_Mirror = true;
    input.mirror = true;
    ClipHumanPose(clip.constant, input, values.data(), record, both);
    // Leaves the clip's own flag as the one mirror still in force, so the sign has to flip.
    input.mirror = false;
    ClipHumanPose(clip.constant, input, values.data(), record, one);
    EXPECT_EQ(both.m_DoFArray[1], plain.m_DoFArray[1]);
    EXPECT_EQ(one.m_DoFArray[1], -plain.m_DoFArray[1]);
}
}
