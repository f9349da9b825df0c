// [AnimationState] Wrapping, time and speed, fades and the automatic stop of legacy states,
// driven through their Animation component on a one-bone rig.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"

namespace legacy_animation_test
{
namespace
{
TEST(AnimationStateWrap, TimeTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float start, stop;
        int mode;
        float t, expected;
    } cases[] = {
        {0, 2, AnimationState::kWrapLoop, 2, 0},          // stop maps to start
        {0, 2, AnimationState::kWrapLoop, 5, 1},
        {0, 2, AnimationState::kWrapLoop, -0.5f, 1.5f},
        {0, 2, AnimationState::kWrapClamp, 2, 2},         // stop maps to stop
        {0, 2, AnimationState::kWrapClampForever, -1, 0},
        {1, 3, AnimationState::kWrapPingPong, 3, 3},      // stop stays at stop
        {1, 3, AnimationState::kWrapPingPong, 4, 2},      // start + 1.5 L -> start + 0.5 L
        {1, 3, AnimationState::kWrapPingPong, 6, 2},
        {0, 2, AnimationState::kWrapDefault, 7, 7},       // no wrapping
        {0, 2, 3, 7, 7},                                  // an invalid mode: unchanged
        {0, 2, AnimationState::kWrapLoop, 1, 1},          // inside the range
        {1, 1, AnimationState::kWrapLoop, 9, 1},          // a range of length 0 stays at start
        {1, 1, AnimationState::kWrapPingPong, -4, 1},
        {0, 2, AnimationState::kWrapLoop, inf, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases)
    {
        const float got = AnimationState::WrapTime(c.start, c.stop, c.mode, c.t);
        if (std::isnan(c.expected))
        {
            EXPECT_TRUE(std::isnan(got)) << c.t;
        }
        else
        {
            EXPECT_FLOAT_EQ(got, c.expected) << "mode " << c.mode << " t " << c.t;
        }
    }
}

class StateTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        m_Root = &m_Harness->NewGameObject("Rig");
        m_Bone = &m_Harness->NewGameObject("bone");
        m_Bone->QueryTransform()->SetParent(m_Root->QueryTransform());
    }
    // A clip moving the bone from x 0 to x 10 over one second.
    AnimationClip& Slide(const char* name, int wrapMode)
    {
        AnimationClip& clip = NewClip(name, wrapMode);
        AddPosition(clip, "bone", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(10, 0, 0)}});
        Finish(clip);
        return clip;
    }
    float BoneX() { return m_Bone->QueryTransform()->GetLocalPosition().x; }

    GameObject* m_Root = nullptr;
    GameObject* m_Bone = nullptr;
};

TEST_F(StateTest, TimeSpeedAndNormalizedTime)
{
    AnimationClip& clip = NewClip("Long");
    AddPosition(clip, "bone", {{0.0f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(4, 0, 0)}});
    Finish(clip);
    Animation& animation = AddAnimation(*m_Root, {&clip});
    AnimationState& state = *animation.GetState(&clip);
    // The range stop is the unit of normalized time.
    state.SetNormalizedTime(1.0f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 2.0);
    EXPECT_FLOAT_EQ(state.GetNormalizedTime(), 1.0f);
    // Reversing the speed makes the next update search the events again.
    state.SetEventIndexState(AnimationState::kEventIndexValid);
    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetEventIndexState(), AnimationState::kEventIndexSearch);
    EXPECT_FLOAT_EQ(state.GetStopAtTime(), 0.0f);

    // A range of length 0 reads 0 and sets its start.
    AnimationClip& point = NewClip("Point");
    AddPosition(point, "bone", {{0.5f, Vector3f(1, 0, 0)}});
    Finish(point);
    Animation& other = AddAnimation(m_Harness->NewGameObject("Other"), {&point});
    AnimationState& flat = *other.GetState(&point);
    ASSERT_EQ(flat.GetRangeStart(), flat.GetRangeStop());
    flat.SetNormalizedTime(3.0f);
    EXPECT_DOUBLE_EQ(flat.GetTime(), 0.5);
    EXPECT_FLOAT_EQ(flat.GetNormalizedTime(), 0.0f);
    flat.SetWrapMode(AnimationState::kWrapLoop);
    flat.SetEnabled(true);
    flat.SetWeight(1.0f);
    other.UpdateAnimation(0.75);
    EXPECT_FLOAT_EQ(flat.GetWrappedTime(), 0.5f);
}

TEST_F(StateTest, NonLoopingStateStopsAtItsEndAndLeavesItsLastPose)
{
    AnimationClip& clip = Slide("Slide", AnimationState::kWrapDefault);
    Animation& animation = AddAnimation(*m_Root, {&clip});
    AnimationState& state = *animation.GetState(&clip);
    animation.Play(state, Animation::kStopSameLayer);
    animation.UpdateAnimation(0.5);
    EXPECT_NEAR(BoneX(), 5.0f, 1e-4f);
    EXPECT_TRUE(state.IsEnabled());
    // The update that passes the stop stops the state and samples it once more at the stop.
    animation.UpdateAnimation(1.25);
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f);
    EXPECT_NEAR(BoneX(), 10.0f, 1e-4f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.0);
}

TEST_F(StateTest, CrossFadeStartsItsFadeBeforeTheEnd)
{
    AnimationClip& clip = Slide("Slide", AnimationState::kWrapClamp);
    Animation& animation = AddAnimation(*m_Root, {&clip});
    AnimationState& state = *animation.GetState(&clip);
    animation.CrossFade(state, Animation::kStopSameLayer, true, 0.3f);
    state.SetWeight(1.0f);
    state.SetWeightImmediate(1.0f, false);
    animation.UpdateAnimation(0.6);
    EXPECT_FLOAT_EQ(state.GetWeight(), 1.0f);
    // 0.05 s past (stop - 0.3): the fade runs the overshoot and the whole frame.
    animation.UpdateAnimation(0.75);
    EXPECT_NEAR(state.GetWeight(), 1.0f - (0.05f + 0.15f) / 0.3f, 1e-4f);
    EXPECT_TRUE(state.HasFlag(AnimationState::kAutoFadeStarted));
    animation.UpdateAnimation(0.9);
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f);
}

TEST_F(StateTest, FrozenStateNeverAdvancesButStillBlends)
{
    AnimationClip& clip = Slide("Slide", AnimationState::kWrapDefault);
    Animation& animation = AddAnimation(*m_Root, {&clip});
    AnimationState& state = *animation.GetState(&clip);
    animation.Play(state, Animation::kStopSameLayer);
    state.SetSpeed(0.0f);
    state.SetNormalizedTime(0.3f);
    for (double t : {0.5, 2.0, 30.0})
    {
        m_Bone->QueryTransform()->SetLocalPosition(Vector3f(-1, 0, 0));
        animation.UpdateAnimation(t);
        EXPECT_TRUE(state.IsEnabled()) << t;
        EXPECT_DOUBLE_EQ(state.GetTime(), 0.3f);
        EXPECT_NEAR(BoneX(), 3.0f, 1e-4f) << t;
    }
}

TEST_F(StateTest, UnknownWrapModeLogsOncePerUpdate)
{
    AnimationClip& clip = Slide("Slide", 3);
    Animation& animation = AddAnimation(*m_Root, {&clip});
    AnimationState& state = *animation.GetState(&clip);
    animation.Play(state, Animation::kStopSameLayer);
    m_Harness->Log().Clear();
    animation.UpdateAnimation(0.75);
    animation.UpdateAnimation(1.5);
    EXPECT_EQ(m_Harness->Log().Count("Unknown wrapMode"), 2u);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
}

TEST_F(StateTest, FadingOutStateCrossFadedInContinuesFromItsWeight)
{
    AnimationClip& a = Slide("A", AnimationState::kWrapLoop);
    AnimationClip& b = Slide("B", AnimationState::kWrapLoop);
    Animation& animation = AddAnimation(*m_Root, {&a, &b});
    AnimationState& first = *animation.GetState(&a);
    AnimationState& second = *animation.GetState(&b);
    animation.Play(first, Animation::kStopSameLayer);
    animation.CrossFade(second, Animation::kStopSameLayer, true, 1.0f);
    animation.UpdateAnimation(0.4);
    const float weight = first.GetWeight();
    EXPECT_NEAR(weight, 0.6f, 1e-4f);
    // Back to the first while it fades out: its weight does not jump.
    animation.CrossFade(first, Animation::kStopSameLayer, true, 1.0f);
    EXPECT_FLOAT_EQ(first.GetWeight(), weight);
    animation.UpdateAnimation(0.5);
    EXPECT_NEAR(first.GetWeight(), weight + 0.1f * (1.0f - weight), 1e-4f);
}
} // namespace
} // namespace legacy_animation_test
