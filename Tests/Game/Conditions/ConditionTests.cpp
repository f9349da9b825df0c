// Conditions in the harness at 1/60 s frames: the gate's timing table over scripted conditions
// (delays, cancelled switches, empty lists, the silent state setter), the mirror and the
// proximity measured in a plane, and the forwarder and condition step that follow a condition.
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Conditions/ConditionGate.h"
#include "Game/Conditions/MirrorCondition.h"
#include "Game/Conditions/StepForwarder.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Brelloq::AppFlowManager;
using Brelloq::ConditionGate;
using GameFixture::ScriptedCondition;
using GameFixture::StepProbe;
using OndrelEngine::Vector3;

class ConditionTest : public TweenTestSupport::TweenTest
{
public:
    void SetUp() override
    {
        TweenTest::SetUp();
        AddFlowManager();
    }
    // The scene's application flow manager (so that nothing has to make one), disabled: its
    // start-up and scene set-up are not under test, the tests raise the scene-ready event.
    void AddFlowManager() { Add<AppFlowManager>(harness.NewGameObject("AppFlow"))->set_enabled(false); }
    static void RaiseSceneReady() { AppFlowManager::LockedSingletonInstance()->sceneReady.Invoke(); }
    // A gate over the conditions (each expected true), its Changed recorded with its state.
    mr::Ref<ConditionGate> Gate(std::vector<mr::Ref<ScriptedCondition>> conditions, float onDelay, float offDelay, bool anyMode)
    {
        GameObject& gameObject = harness.NewGameObject("gate");
        mr::Ref<ConditionGate> gate = Add<ConditionGate>(gameObject);
        gate->onDelay = onDelay;
        gate->offDelay = offDelay;
        gate->anyMode = anyMode;
        for (mr::Ref<ScriptedCondition> condition : conditions)
        {
            mr::Ref<ConditionGate::Entry> entry = mr::New<ConditionGate::Entry>();
            entry->target = mr::Ref<OndrelEngine::Object>(condition);
            entry->expected = true;
            gate->conditions->Add(entry);
        }
        gate->add_Changed(mr::New<System::Action<>>(
            mr::FromLambda([gate]() { ScriptFixture::Record(gate->get_State() ? "Changed(on)" : "Changed(off)"); })));
        return gate;
    }
    mr::Ref<ScriptedCondition> Condition(const char* name) { return Add<ScriptedCondition>(harness.NewGameObject(name)); }
};

struct GateTimingCase
{
    const char* name;
    int conditions;
    float onDelay, offDelay;
    bool anyMode;
    // (frame, condition index, state) switches, applied before the frame is stepped.
    std::vector<std::tuple<int, int, bool>> switches;
    std::vector<std::string> records;
    bool finalState;
};

TEST_F(ConditionTest, GateTimingTable)
{
    // Frames count from the one in which the gate started (Start registers Bind); the scene is
    // ready at its end, and a switch "at n" comes before frame n (a switch applied at once is
    // recorded in frame n - 1). A delayed switch's task steps first in the next frame and its wait
    // starts one frame later, so 0.5 s after a switch in frame k ends in frame k + 31.
    const GateTimingCase cases[] = {
        {"all-mode, no entries: true once onDelay has passed", 0, 0.5f, 0.0f, false, {}, {"31 Changed(on)"}, true},
        {"anyMode, no entries: stays false", 0, 0.5f, 0.0f, true, {}, {}, false},
        {"onDelay 0: the switch happens inside Evaluate", 1, 0.0f, 0.0f, false, {{5, 0, true}}, {"4 Changed(on)"}, true},
        {"true then false within onDelay, offDelay 0: the pending switch stops and false is applied at once (Changed, no change)",
            1, 0.5f, 0.0f, false, {{5, 0, true}, {10, 0, false}}, {"9 Changed(off)"}, false},
        {"true then false within onDelay, offDelay 0.25: false is scheduled and applied later (Changed, no change)", 1, 0.5f, 0.25f, false,
            {{5, 0, true}, {10, 0, false}}, {"25 Changed(off)"}, false},
        {"the same result again leaves the pending switch alone", 1, 0.5f, 0.0f, false, {{5, 0, true}, {10, 0, true}}, {"35 Changed(on)"}, true},
        {"all-mode needs both; anyMode one", 2, 0.0f, 0.0f, false, {{5, 0, true}, {8, 1, true}, {12, 0, false}},
            {"7 Changed(on)", "11 Changed(off)"}, false},
        {"anyMode: one suffices", 2, 0.0f, 0.0f, true, {{5, 1, true}, {8, 0, true}, {12, 1, false}}, {"4 Changed(on)"}, true},
    };
    for (const GateTimingCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::vector<mr::Ref<ScriptedCondition>> conditions;
        for (int i = 0; i < row.conditions; ++i)
            conditions.push_back(Condition("source"));
        mr::Ref<ConditionGate> gate = Gate(conditions, row.onDelay, row.offDelay, row.anyMode);
        harness.Step(TweenTestSupport::kFrame);
        const int start = harness.Clock().frameCount;
        TakeFrames();
        RaiseSceneReady();
        for (int frame = 1; frame <= 60; ++frame)
        {
            for (const auto& [at, index, value] : row.switches)
                if (at == frame)
                    conditions[static_cast<size_t>(index)]->SetState(value);
            harness.Step(TweenTestSupport::kFrame);
        }
        std::vector<std::string> records;
        for (const std::string& line : TakeFrames())
            records.push_back(std::to_string(std::stoi(line) - start) + line.substr(line.find(' ')));
        EXPECT_EQ(records, row.records);
        EXPECT_EQ(gate->get_State(), row.finalState);
        harness.DestroyAllObjects();
        AddFlowManager();
    }
}

TEST_F(ConditionTest, TheStateSetterIsSilentAndEntriesThatAreNoConditionsAreSkipped)
{
    mr::Ref<ConditionGate> gate = Gate({}, 0.0f, 0.0f, true);
    mr::Ref<ConditionGate::Entry> notACondition = mr::New<ConditionGate::Entry>();
    notACondition->target = mr::Ref<OndrelEngine::Object>(Add<StepProbe>(harness.NewGameObject("step")));
    notACondition->expected = false;
    gate->conditions->Add(notACondition);
    gate->conditions->Add(nullptr);
    Frames(1);
    TakeFrames();
    RaiseSceneReady();
    EXPECT_EQ(gate->bound->get_Count(), 0);
    gate->set_State(true);
    EXPECT_TRUE(gate->get_State());
    EXPECT_TRUE(TakeFrames().empty());
    // With logChanges every applied switch names the gate.
    gate->logChanges = true;
    gate->Apply(false);
    EXPECT_EQ(Count("ConditionGate: switched off: ConditionGate gate"), 1);
}

TEST_F(ConditionTest, MirrorAndProximityConditions)
{
    mr::Ref<ScriptedCondition> source = Condition("source");
    const struct
    {
        const char* name;
        mr::Ref<OndrelEngine::Object> source;
        bool sourceState, mirrored;
    } mirrors[] = {
        {"a condition, on", mr::Ref<OndrelEngine::Object>(source), true, true},
        {"a condition, off", mr::Ref<OndrelEngine::Object>(source), false, false},
        {"no source", nullptr, true, false},
        {"a source that is no condition", mr::Ref<OndrelEngine::Object>(Add<StepProbe>(harness.NewGameObject("plain"))), true, false},
    };
    for (const auto& row : mirrors)
    {
        SCOPED_TRACE(row.name);
        GameObject& gameObject = Sleeping("mirror");
        mr::Ref<Brelloq::MirrorCondition> mirror = Add<Brelloq::MirrorCondition>(gameObject);
        mirror->source = row.source;
        Wake(gameObject);
        source->state = row.sourceState;
        EXPECT_EQ(mirror->Evaluate(), row.mirrored);
    }

    // The watcher's first evaluation is the 101st update; Changed only on a change.
    GameObject& watched = Sleeping("watched");
    mr::Ref<Brelloq::MirrorCondition> mirror = Add<Brelloq::MirrorCondition>(watched);
    mirror->source = mr::Ref<OndrelEngine::Object>(source);
    Wake(watched);
    source->state = true;
    int changes = 0;
    mirror->add_Changed(mr::New<System::Action<>>(mr::FromLambda([&changes]() { ++changes; })));
    Frames(100);
    EXPECT_FALSE(mirror->get_State());
    Frames(1);
    EXPECT_TRUE(mirror->get_State());
    Frames(10);
    EXPECT_EQ(changes, 1);

    // Proximity in the plane through the condition (normal +y): an item 5 above it at 0.5 in the
    // plane is near for radius 1; one at 1.5 is not; an empty item list is never near.
    mr::Ref<Brelloq::ProximityCondition> near = Add<Brelloq::ProximityCondition>(harness.NewGameObject("near"));
    near->planeNormal = Vector3(0, 1, 0);
    near->radius = 1.0f;
    EXPECT_FALSE(near->Evaluate());
    mr::Ref<Brelloq::WaypointWalker> item = Add<Brelloq::WaypointWalker>(harness.NewGameObject("item"));
    mr::Array<mr::Ref<Brelloq::WaypointWalker>> items = mr::Array<mr::Ref<Brelloq::WaypointWalker>>::New(1);
    items[0] = item;
    AppFlowManager::LockedSingletonInstance()->items = items;
    const struct
    {
        Vector3 at;
        bool isNear;
    } places[] = {{Vector3(0.5f, 5.0f, 0.0f), true}, {Vector3(0.0f, -3.0f, 0.99f), true}, {Vector3(1.5f, 0.0f, 0.0f), false}, {Vector3(0.6f, 9.0f, 0.8f), false}};
    for (const auto& row : places)
    {
        item->get_transform()->set_position(row.at);
        EXPECT_EQ(near->Evaluate(), row.isNear) << row.at.x << " " << row.at.y << " " << row.at.z;
    }
}

TEST_F(ConditionTest, TheForwarderAndTheConditionStepFollowTheirCondition)
{
    // On one object: the condition step, the step it forwards to, and its condition.
    GameObject& gameObject = harness.NewGameObject("door");
    mr::Ref<Brelloq::ConditionStep> step = Add<Brelloq::ConditionStep>(gameObject);
    mr::Ref<StepProbe> forwarded = Add<StepProbe>(gameObject);
    mr::Ref<ScriptedCondition> condition = Add<ScriptedCondition>(gameObject);
    // Awake ran before the others were added: the look-up runs again as a fresh wake-up would.
    step->forwardedStep = nullptr;
    step->conditionSource = nullptr;
    step->Awake();
    EXPECT_EQ(step->forwardedStep, mr::Ref<Brelloq::GameBehaviourBase>(forwarded));
    EXPECT_EQ(step->conditionSource, mr::Ref<OndrelEngine::Component>(condition));
    EXPECT_FALSE(step->completeOnRestart);
    harness.TakeEvents();

    // Scene ready: Watch subscribes Restart and restarts once; the condition is off and the step
    // off, so nothing runs. Switched on: a frame later the step starts the forwarded one.
    RaiseSceneReady();
    Frames(3);
    EXPECT_FALSE(forwarded->get_State());
    condition->SetState(true);
    Frames(1);
    EXPECT_FALSE(forwarded->get_State());
    Frames(2);
    EXPECT_TRUE(forwarded->get_State());
    EXPECT_TRUE(step->get_IsRunning());
    Frames(4);
    EXPECT_FALSE(step->get_IsRunning()); // waited while the forwarded step ran
    // Off again: the states differ, so it runs again and the forwarded step follows.
    condition->SetState(false);
    Frames(3);
    EXPECT_FALSE(forwarded->get_State());

    // A restart replaces the start task without stopping the earlier one.
    step->Restart();
    mr::Ref<Brelloq::Task> first = step->startTask;
    step->Restart();
    EXPECT_NE(step->startTask, first);
    EXPECT_TRUE(first->get_Running());

    // Completing the condition step completes the forwarded one.
    Frames(4);
    forwarded->bodyFrames = 10;
    forwarded->Activate();
    Frames(2);
    harness.TakeEvents();
    step->ApplyCompletion(nullptr);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"door.OnSkipped", "door.ApplyCompletion(null)"}));
}

TEST_F(ConditionTest, WithoutAStepOrAConditionEachIsReportedOnce)
{
    GameObject& gameObject = harness.NewGameObject("bare");
    mr::Ref<Brelloq::ConditionStep> step = Add<Brelloq::ConditionStep>(gameObject);
    EXPECT_EQ(Count("StepForwarder: no other step to forward to"), 1);
    EXPECT_FALSE(step->forwardedStep);
    EXPECT_FALSE(step->get_ConditionState());
    RaiseSceneReady();
    EXPECT_EQ(Count("ConditionStep: no condition to follow"), 1);
    // Its restart still comes; with activateOnce the missing condition reads false, so nothing runs.
    step->activateOnce = true;
    Frames(3);
    EXPECT_FALSE(step->get_IsRunning());
    // Run without a step: the routine ends at once, nothing more is logged.
    step->activateOnce = false;
    step->Activate();
    Frames(3);
    EXPECT_FALSE(step->get_IsRunning());
    EXPECT_EQ(Errors(), 2);
}
} // namespace
