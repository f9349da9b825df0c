// [AnimationEvent] Which events a legacy state's update fires (loop crossings, handlers that
// change the state's time or speed), which script methods a dispatch calls with which argument,
// and the animator's clip-range firing over several loops.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/Animation/AnimationEvent.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"

namespace legacy_animation_test
{
namespace
{
using Events = std::vector<std::string>;

class EventTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        m_Object = &m_Harness->NewGameObject("Dancer");
        m_Harness->AddScript<L::Listener>(*m_Object);
        m_Harness->onRecord = [this](const std::string& record) {
            if (m_OnRecord)
                m_OnRecord(record);
        };
    }
    void TearDown() override
    {
        m_Harness->onRecord = nullptr;
        LegacyAnimationTest::TearDown();
    }
    // A looping one-second clip with the given events, played on the dancer.
    AnimationState& PlayLoop(const std::vector<std::pair<float, const char*>>& events, int wrapMode = AnimationState::kWrapLoop)
    {
        AnimationClip& clip = NewClip("Dance", wrapMode);
        AddPosition(clip, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
        for (size_t i = 0; i < events.size(); ++i)
            AddEvent(clip, events[i].first, events[i].second, 0.0f, static_cast<int32_t>(i));
        Finish(clip);
        m_Animation = &AddAnimation(*m_Object, {&clip});
        AnimationState& state = *m_Animation->GetState(&clip);
        m_Animation->Play(state, Animation::kStopSameLayer);
        return state;
    }

    GameObject* m_Object = nullptr;
    Animation* m_Animation = nullptr;
    std::function<void(const std::string&)> m_OnRecord;
};

TEST_F(EventTest, LoopCrossingFiresTheStopEventThenTheStartEvent)
{
    PlayLoop({{0.0f, "Count"}, {1.0f, "Count"}});
    m_Animation->UpdateAnimation(0.5);
    // A search starting exactly on an event includes it.
    EXPECT_EQ(m_Harness->TakeEvents(), (Events{"Listener.Count 0"}));
    m_Animation->UpdateAnimation(1.25);
    EXPECT_EQ(m_Harness->TakeEvents(), (Events{"Listener.Count 1", "Listener.Count 0"}));
    m_Animation->UpdateAnimation(1.75);
    EXPECT_TRUE(m_Harness->TakeEvents().empty());
}

TEST_F(EventTest, HandlerThatSetsTheTimeEndsTheUpdatesEvents)
{
    AnimationState& state = PlayLoop({{0.2f, "Step"}, {0.4f, "Tick"}});
    m_OnRecord = [&](const std::string& record) {
        if (record == "Listener.Step")
            state.SetTime(0.1);
    };
    m_Animation->UpdateAnimation(0.5);
    EXPECT_EQ(m_Harness->TakeEvents(), (Events{"Listener.Step"}));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.1f);
}

TEST_F(EventTest, HandlerThatStopsTheSpeedHoldsTheStateOnTheEvent)
{
    AnimationState& state = PlayLoop({{0.2f, "Step"}});
    m_OnRecord = [&](const std::string& record) {
        if (record == "Listener.Step")
            state.SetSpeed(0.0f);
    };
    m_Animation->UpdateAnimation(0.5);
    EXPECT_EQ(m_Harness->TakeEvents(), (Events{"Listener.Step"}));
    EXPECT_NEAR(state.GetTime(), 0.2, 1e-6);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.2f);
    EXPECT_EQ(state.GetEventIndexState(), AnimationState::kEventIndexPaused);
    m_OnRecord = nullptr;
    m_Animation->UpdateAnimation(0.6);
    EXPECT_NEAR(state.GetTime(), 0.2, 1e-6);
    // Moving on again: the event the time stopped on does not fire a second time.
    state.SetSpeed(1.0f);
    m_Animation->UpdateAnimation(0.8);
    EXPECT_TRUE(m_Harness->TakeEvents().empty());
    EXPECT_NEAR(state.GetWrappedTime(), 0.4f, 1e-5f);
}

TEST_F(EventTest, DispatchCallsEveryReceiverWithTheArgumentItsMethodTakes)
{
    m_Harness->AddScript<L::Echo>(*m_Object);
    Animation& animation = AddAnimation(*m_Object, {});
    struct Case
    {
        const char* function;
        float floatParameter;
        int32_t intParameter;
        const char* data;
        Events expected;
    } cases[] = {
        {"Step", 0, 0, "", {"Listener.Step", "Echo.Step"}},
        {"Tick", 1.5f, 0, "", {"Listener.Tick 1.5"}},
        {"Count", 0, 7, "", {"Listener.Count 7"}},
        {"Say", 0, 0, "hello", {"Listener.Say hello"}},
        {"Pace", 0, 2, "", {"Listener.Pace 2"}},  // an enum receives the int parameter
        {"Touch", 0, 0, "", {"Listener.Touch null"}},
        {"Pair", 0, 0, "", {"Echo.Pair"}},        // two parameters: refused, the other still called
        {"Missing", 0, 0, "", {}},
    };
    for (const Case& c : cases)
    {
        AnimationEvent event;
        event.functionName = c.function;
        event.floatParameter = c.floatParameter;
        event.intParameter = c.intParameter;
        event.data = c.data;
        m_Harness->Log().Clear();
        EXPECT_TRUE(DispatchAnimationEvent(event, animation, nullptr, nullptr, nullptr));
        EXPECT_EQ(m_Harness->TakeEvents(), c.expected) << c.function;
        EXPECT_EQ(m_Harness->Log().Count("Failed to call AnimationEvent"), std::strcmp(c.function, "Pair") == 0 ? 1u : 0u) << c.function;
    }
    AnimationEvent pair;
    pair.functionName = "Pair";
    DispatchAnimationEvent(pair, animation, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Harness->Log().Count("Failed to call AnimationEvent Pair of class Listener.\nThe function must have either 0 or 1 parameters and the parameter can "
                                      "only be: string, float, int, enum, Object and AnimationEvent."),
              1u);
    m_Harness->TakeEvents();

    // An inactive game object gets nothing.
    m_Object->SetActive(false);
    AnimationEvent step;
    step.functionName = "Step";
    EXPECT_FALSE(DispatchAnimationEvent(step, animation, nullptr, nullptr, nullptr));
    EXPECT_TRUE(m_Harness->TakeEvents().empty());
}

TEST_F(EventTest, AnimatorRangeFiresEveryPassOfALoopingClip)
{
    AnimationClip& clip = NewClip("Run");
    animation_clip_test::AddMuscleClip(clip, 0.0f, 1.0f)->m_LoopTime = true;
    AddEvent(clip, 0.0f, "Count", 0, 0);
    AddEvent(clip, 0.05f, "Count", 0, 5);
    AddEvent(clip, 0.1f, "Count", 0, 10);
    AddEvent(clip, 0.95f, "Count", 0, 95);
    Finish(clip);
    Animation& target = AddAnimation(*m_Object, {});
    AnimationEventContext context;
    context.previousTime = 0.9;
    context.currentTime = 2.0 + static_cast<double>(0.1f); // the last pass's event at 0.1 lies exactly on it
    FireClipEvents(clip, context, target);
    const Events secondPass = {"Listener.Count 0", "Listener.Count 5", "Listener.Count 10", "Listener.Count 95"};
    Events expected = {"Listener.Count 95"};
    expected.insert(expected.end(), secondPass.begin(), secondPass.end());
    expected.insert(expected.end(), {"Listener.Count 5", "Listener.Count 10"});
    EXPECT_EQ(m_Harness->TakeEvents(), expected);
    // With the flag, the last pass's event at 0 fires too; backwards, the same range in reverse.
    context.allowZeroInLastLoop = true;
    FireClipEvents(clip, context, target);
    EXPECT_EQ(m_Harness->TakeEvents().size(), expected.size() + 1);
    context.previousTime = 0.5;
    context.currentTime = 0.0;
    FireClipEvents(clip, context, target);
    EXPECT_EQ(m_Harness->TakeEvents(), (Events{"Listener.Count 10", "Listener.Count 5", "Listener.Count 0"}));
}
} // namespace
} // namespace legacy_animation_test
