// The state machine: conditions by mode and parameter type, exit-time windows, trigger
// consumption across layers, self transitions, interruption, selector resolution with its
// messages and fallbacks, the step's transition timing and messages, and state evaluation
// (speed, mirror and cycle offset, pose input, clip binding).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace state_machine_tests
{
using namespace quorrel;
using namespace controller_test;

constexpr UInt32 kFloat = 100, kInt = 101, kBool = 102, kTrigger = 103, kMissing = 999;

TEST(StateMachineConditions, ModesByParameterType)
{
    memory::ChainedAllocator arena(kMemAnimation);
    ControllerConstant* c = Controller(arena, {}, {}, {{kFloat, kFloatType, 3.0f}, {kInt, kIntType, 3.0f}, {kBool, kBoolType, 1.0f}, {kTrigger, kTriggerType, 0.0f}});
    ValueArray& values = *c->m_DefaultValues;
    struct Case
    {
        UInt32 mode;
        UInt32 id;
        float threshold;
        bool holds;
    };
    const Case cases[] = {
        {kConditionEquals, kFloat, 3.0f, false}, // equality is for integers only
        {kConditionNotEqual, kFloat, 1.0f, false},
        {kConditionGreater, kFloat, 2.5f, true},
        {kConditionGreater, kFloat, 3.0f, false},
        {kConditionLess, kFloat, 3.5f, true},
        {kConditionIf, kFloat, 0.0f, false},
        {kConditionEquals, kInt, 3.0f, true},
        {kConditionNotEqual, kInt, 3.0f, false},
        {kConditionGreater, kInt, 2.5f, true},
        {kConditionLess, kInt, 3.5f, true},
        {kConditionLess, kInt, 3.0f, false},
        {kConditionIf, kInt, 0.0f, false},
        {kConditionIf, kBool, 0.0f, true},
        {kConditionIfNot, kBool, 0.0f, false},
        {kConditionGreater, kBool, 0.0f, false},
        {kConditionIf, kTrigger, 0.0f, false},
        {kConditionIfNot, kTrigger, 0.0f, true},
        {0, kBool, 0.0f, false},
        {5, kInt, 3.0f, false},
        {8, kBool, 0.0f, false},
        {kConditionIf, kMissing, 0.0f, false},
    };
    for (const Case& k : cases)
    {
        const ConditionConstant* condition = Condition(arena, k.mode, k.id, k.threshold);
        EXPECT_EQ(EvaluateCondition(*condition, c->m_Values.Get(), &values), k.holds) << "mode " << k.mode << " id " << k.id << " threshold " << k.threshold;
    }
    values.m_IntValues[0] = 5;
    EXPECT_TRUE(EvaluateCondition(*Condition(arena, kConditionGreater, kInt, 4.5f), c->m_Values.Get(), &values));
}

TEST(StateMachineTransitions, ExitTimeWindows)
{
    memory::ChainedAllocator arena(kMemAnimation);
    struct Case
    {
        float exitTime;
        float previous;
        float now;
        bool fires;
        float offset;
    };
    const Case cases[] = {
        {0.75f, 0.70f, 0.80f, true, 0.05f}, {0.75f, 1.70f, 1.80f, true, 0.05f}, {0.75f, 0.95f, 1.10f, false, 0.0f},
        {0.75f, 0.70f, 1.10f, true, 0.35f}, {0.75f, 0.80f, 1.90f, true, 0.15f}, {2.5f, 2.4f, 2.6f, true, 0.1f},
        {2.5f, 3.4f, 3.6f, false, 0.0f},    {2.5f, 0.4f, 0.6f, false, 0.0f},
    };
    for (const Case& k : cases)
    {
        TransitionSpec spec;
        spec.hasExitTime = true;
        spec.exitTime = k.exitTime;
        const TransitionConstant* t = Transition(arena, spec);
        TransitionWindow window;
        window.previous = k.previous;
        window.now = k.now;
        TransitionResult result;
        EvaluateTransition(*t, window, result, nullptr);
        EXPECT_EQ(result.fired, k.fires) << k.exitTime << " " << k.previous << " -> " << k.now;
        if (k.fires)
        {
            EXPECT_NEAR(result.exitOffset, k.offset, 1e-5f) << k.exitTime << " " << k.previous << " -> " << k.now;
        }
    }
    // Neither exit time nor conditions: never.
    TransitionResult result;
    EvaluateTransition(*Transition(arena, {}), TransitionWindow{nullptr, 1.0f, 0.0f}, result, nullptr);
    EXPECT_FALSE(result.fired);
}

TEST(StateMachineTransitions, TriggerConsumedInOneLayerIsSeenByTheNext)
{
    memory::ChainedAllocator arena(kMemAnimation);
    auto machine = [&]() {
        TransitionSpec go;
        go.destination = 1;
        go.conditions = {Condition(arena, kConditionIf, kTrigger)};
        go.duration = 0.5f;
        return Machine(arena, {State(arena, {1, {LeafTree(arena, {0})}, {Transition(arena, go)}}), State(arena, {2, {LeafTree(arena, {0})}})});
    };
    ControllerConstant* c = Controller(arena, {machine(), machine()}, {{0}, {1}}, {{kTrigger, kTriggerType, 1.0f}});
    ControllerRun run(*c);
    ASSERT_TRUE(run.Values().m_BoolValues[0]);
    run.Step(0.1f);
    EXPECT_TRUE(run.Machine(0).m_InTransition);
    EXPECT_TRUE(run.Machine(1).m_InTransition); // still true for layer 1 in the same frame
    EXPECT_FALSE(run.Values().m_BoolValues[0]); // reset after the last state machine
    EXPECT_EQ(run.Machine(1).m_NextStateIndex, 1u);
}

TEST(StateMachineTransitions, SelfTransitionsAndInterruptionSources)
{
    memory::ChainedAllocator arena(kMemAnimation);
    // State 0: a transition to itself (not allowed), then one to state 1.
    TransitionSpec self, other;
    self.conditions = {Condition(arena, kConditionIf, kBool)};
    other.destination = 1;
    other.conditions = {Condition(arena, kConditionIf, kBool)};
    other.duration = 10.0f;
    TransitionSpec any;
    any.destination = 2;
    any.conditions = {Condition(arena, kConditionGreater, kFloat, 0.5f)};
    StateMachineConstant* m = Machine(arena,
                                      {State(arena, {1, {LeafTree(arena, {0})}, {Transition(arena, self), Transition(arena, other)}}),
                                       State(arena, {2, {LeafTree(arena, {0})}}), State(arena, {3, {LeafTree(arena, {0})}})},
                                      0, 1, {Transition(arena, any)});
    ControllerConstant* c = Controller(arena, {m}, {{0}}, {{kBool, kBoolType, 1.0f}, {kFloat, kFloatType, 0.0f}});
    ControllerRun run(*c);
    run.Step(0.1f);
    EXPECT_TRUE(run.Machine().m_InTransition);
    EXPECT_EQ(run.Machine().m_NextStateIndex, 1u);
    EXPECT_EQ(run.Machine().m_TransitionIndex, 1);
    EXPECT_EQ(run.Machine().m_TransitionSourceStateIndex, 0);
    // Interruption source 0: the any-state transition whose condition holds does not start.
    run.Values().m_FloatValues[0] = 1.0f;
    run.Step(0.1f);
    EXPECT_EQ(run.Machine().m_NextStateIndex, 1u);
    EXPECT_FALSE(run.Output().interrupted);
}

TEST(StateMachineTransitions, InterruptedTransitionsHoldTheBlendAndSendUpdate)
{
    memory::ChainedAllocator arena(kMemAnimation);
    TransitionSpec slow, interrupt;
    slow.destination = 1;
    slow.conditions = {Condition(arena, kConditionIf, kBool)};
    slow.duration = 10.0f;
    slow.interruptionSource = kInterruptionSource;
    interrupt.destination = 2;
    interrupt.conditions = {Condition(arena, kConditionGreater, kFloat, 0.5f)};
    interrupt.duration = 10.0f;
    // Ordered interruption: only the transition listed before the running one may interrupt it.
    StateMachineConstant* m = Machine(arena, {State(arena, {1, {LeafTree(arena, {0})}, {Transition(arena, interrupt), Transition(arena, slow)}}),
                                              State(arena, {2, {LeafTree(arena, {0})}}), State(arena, {3, {LeafTree(arena, {0})}})});
    ControllerConstant* c = Controller(arena, {m}, {{0}}, {{kBool, kBoolType, 1.0f}, {kFloat, kFloatType, 0.0f}});
    ControllerRun run(*c);
    run.Step(0.1f);
    ASSERT_EQ(run.Machine().m_NextStateIndex, 1u);
    run.Values().m_FloatValues[0] = 1.0f;
    run.Step(0.1f);
    EXPECT_TRUE(run.Output().interrupted);
    EXPECT_EQ(run.Output().interruptedMessage, kExitMessage);
    EXPECT_EQ(run.Machine().m_NextStateIndex, 2u);
    EXPECT_EQ(run.Machine().m_InterruptedStateIndex, 1u);
    EXPECT_TRUE(run.Machine().m_InInterruptedTransition);
    EXPECT_TRUE(run.Mixer().blendHeld);
    for (int frame = 0; frame < 3; ++frame)
    {
        run.Step(0.1f);
        EXPECT_EQ(run.Output().currentMessage, kUpdateMessage) << frame;
    }
}

TEST(StateMachineTransitions, SelectorChainsMessagesAndFallbacks)
{
    memory::ChainedAllocator arena(kMemAnimation);
    // Entry node 0 -> exit node 1 -> state 4; node 2 -> state 1; node 3 -> node 4 -> node 3 (a loop);
    // node 5 has no transition that holds.
    std::vector<SelectorStateConstant*> selectors = {
        Selector(arena, true, 700, {{30001, nullptr}}),
        Selector(arena, false, 701, {{4, nullptr}}),
        Selector(arena, true, 702, {{1, Condition(arena, kConditionIf, kBool)}}),
        Selector(arena, true, 703, {{30004, nullptr}}),
        Selector(arena, false, 704, {{30003, nullptr}}),
        Selector(arena, true, 705, {{1, Condition(arena, kConditionIfNot, kBool)}}),
    };
    std::vector<StateConstant*> states;
    for (UInt32 i = 0; i < 5; ++i)
        states.push_back(State(arena, {i + 10, {LeafTree(arena, {0})}}));
    StateMachineConstant* m = Machine(arena, states, 3, 1, {}, selectors);
    ControllerConstant* c = Controller(arena, {m}, {{0}}, {{kBool, kBoolType, 1.0f}});
    ControllerRun run(*c);
    StateMachineWorkspace& workspace = *run.scratch->stateMachineWorkspaces[0];
    StateMachineInput input;
    input.playableHandle = &run.handle;
    input.layerIndex = 2;
    const ValueArray* values = &run.Values();

    StateMachineMemory& memory = run.Machine();
    memory.m_TransitionType = kTransitionTypeTransition;
    EXPECT_EQ(ResolveDestination(*m, c->m_Values.Get(), values, 30000, input, memory, workspace), 4u);
    EXPECT_EQ(memory.m_TransitionType, 7u);
    EXPECT_EQ(run.handle.messages, (std::vector<SInt32>{kMessageStateMachineEnter, kMessageStateMachineExit}));
    EXPECT_EQ(run.handle.paths, (std::vector<UInt32>{700, 701}));
    EXPECT_EQ(ResolveDestination(*m, c->m_Values.Get(), values, 30002, input, memory, workspace), 1u); // the third selector
    EXPECT_EQ(ResolveDestination(*m, c->m_Values.Get(), values, 29999, input, memory, workspace), 29999u);
    {
        // Left open, looping or unresolved: the default state, reported once.
        LogCapture log;
        EXPECT_EQ(ResolveDestination(*m, c->m_Values.Get(), values, kNoDestination, input, memory, workspace), 3u);
        EXPECT_EQ(ResolveDestination(*m, c->m_Values.Get(), values, 30003, input, memory, workspace), 3u);
        EXPECT_EQ(ResolveDestination(*m, c->m_Values.Get(), values, 30005, input, memory, workspace), 3u);
        EXPECT_EQ(log.CountContaining("the state machine goes to its default state 3"), 1u);
    }

    // A handle that goes invalid with the first message stops the resolution at once.
    run.handle.messages.clear();
    run.handle.invalidateAfter = 1;
    EXPECT_EQ(ResolveDestination(*m, c->m_Values.Get(), values, 30000, input, memory, workspace), 0u);
    EXPECT_EQ(run.handle.messages.size(), 1u);
    EXPECT_TRUE(IsStateMachineAborted(input));
}

TEST(StateMachineTransitions, OpenDestinationsOfAControllerAreReportedOnce)
{
    memory::ChainedAllocator arena(kMemAnimation);
    auto machine = [&]() {
        TransitionSpec open;
        open.destination = kNoDestination;
        open.conditions = {Condition(arena, kConditionIf, kBool)};
        return Machine(arena, {State(arena, {1, {LeafTree(arena, {0})}, {Transition(arena, open)}}), State(arena, {2, {LeafTree(arena, {0})}})}, 1);
    };
    ControllerConstant* c = Controller(arena, {machine(), machine()}, {{0}, {1}}, {{kBool, kBoolType, 1.0f}});
    ControllerRun run(*c);
    run.Machine(0).m_CurrentStateIndex = run.Machine(1).m_CurrentStateIndex = 0;
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
        run.Step(0.1f);
    EXPECT_EQ(log.CountContaining("a transition has no destination"), 1u);
    EXPECT_EQ(run.Machine(0).m_NextStateIndex, 1u); // the default state
    EXPECT_EQ(run.Machine(1).m_NextStateIndex, 1u);
}

TEST(StateMachineTransitions, InvalidHandleDuringDeliveryStopsTheSearch)
{
    memory::ChainedAllocator arena(kMemAnimation);
    TransitionSpec go;
    go.destination = 30000;
    go.conditions = {Condition(arena, kConditionIf, kBool)};
    StateMachineConstant* m = Machine(arena, {State(arena, {1, {LeafTree(arena, {0})}, {Transition(arena, go)}}), State(arena, {2, {LeafTree(arena, {0})}})}, 0,
                                      1, {}, {Selector(arena, true, 700, {{1, nullptr}})});
    ControllerConstant* c = Controller(arena, {m}, {{0}}, {{kBool, kBoolType, 1.0f}});
    ControllerRun run(*c);
    run.handle.invalidateAfter = 1;
    EXPECT_FALSE(run.Step(0.1f));
    EXPECT_TRUE(run.Machine().m_InTransition);
    EXPECT_EQ(run.Machine().m_TransitionIndex, -1); // the remaining fields were not written
    EXPECT_EQ(run.Output().nextMessage, kNoStateMessage);
}

// ---- the step ----

TEST(StateMachineStep, FreshMemoryEntersTheDefaultState)
{
    memory::ChainedAllocator arena(kMemAnimation);
    StateMachineConstant* m = Machine(arena, {State(arena, {1, {LeafTree(arena, {0})}}), State(arena, {2, {LeafTree(arena, {0})}})}, 1);
    ControllerConstant* c = Controller(arena, {m}, {{0}}, {});
    ControllerRun run(*c);
    EXPECT_EQ(run.Machine().m_CurrentStateIndex, 1u);
    EXPECT_EQ(run.Machine().m_TransitionType, 1u);
    EXPECT_EQ(run.Machine().m_TransitionIndex, -1);
    EXPECT_FALSE(run.Machine().m_InTransition);
    run.Step(0.0f); // no delta: not yet the first evaluation
    EXPECT_EQ(run.memory->m_FirstEval, 0);
    run.Step(0.1f);
    EXPECT_EQ(run.memory->m_FirstEval, 1);
    EXPECT_EQ(run.Output().currentMessage, kEnterMessage);
    run.Step(0.1f);
    EXPECT_EQ(run.memory->m_FirstEval, 2);
    EXPECT_EQ(run.Output().currentMessage, kUpdateMessage);
}

TEST(StateMachineStep, TransitionTiming)
{
    struct Case
    {
        const char* what;
        float stateSpeed;
        float duration;
        int firesAtStep;   // 0: never within the run
        int finishesAtStep;
    };
    // A 2 s state (clip of 2 s), exit time 0.5, steps of 0.125 s: the exit is reached at step 8.
    const Case cases[] = {
        {"normalised duration 0.25: 0.5 s after the exit", 1.0f, 0.25f, 8, 12},
        {"duration 0: done in the firing step", 1.0f, 0.0f, 8, 8},
        {"speed 0: the exit time is never reached", 0.0f, 0.25f, 0, 0},
    };
    for (const Case& k : cases)
    {
        memory::ChainedAllocator arena(kMemAnimation);
        ClipSet clips({2.0f});
        TransitionSpec exit;
        exit.destination = 1;
        exit.hasExitTime = true;
        exit.exitTime = 0.5f;
        exit.duration = k.duration;
        StateSpec first{1, {LeafTree(arena, {0})}, {Transition(arena, exit)}};
        first.speed = k.stateSpeed;
        StateMachineConstant* m = Machine(arena, {State(arena, first), State(arena, {2, {LeafTree(arena, {0})}})});
        ControllerConstant* c = Controller(arena, {m}, {{0}}, {});
        ControllerRun run(*c, &clips.set);
        int fired = 0, finished = 0;
        for (int step = 1; step <= 16 && finished == 0; ++step)
        {
            run.Step(0.125f);
            if (fired == 0 && run.Output().nextMessage == kEnterMessage)
                fired = step;
            if (run.Output().transitionFinished)
            {
                finished = step;
                EXPECT_EQ(run.Output().currentMessage, kExitMessage) << k.what;
                EXPECT_EQ(run.Machine().m_CurrentStateIndex, 1u) << k.what;
                EXPECT_EQ(run.Machine().m_ExitStateIndex, 0u) << k.what;
            }
        }
        EXPECT_EQ(fired, k.firesAtStep) << k.what;
        EXPECT_EQ(finished, k.finishesAtStep) << k.what;
        if (k.stateSpeed == 0.0f)
        {
            EXPECT_TRUE(std::isinf(run.Machine().m_CurrentStateDuration)) << k.what;
        }
        else
        {
            EXPECT_FLOAT_EQ(run.Machine().m_ExitStateDuration, 2.0f) << k.what;
        }
    }
}

TEST(StateMachineStep, AnExitTimeWithoutItsConditionsAddsNoProgress)
{
    memory::ChainedAllocator arena(kMemAnimation);
    // While A -> B runs, A's other transition reaches its exit time (0.1 past it) but its condition
    // fails: the running fade moves on by the frame's time alone.
    TransitionSpec other, go;
    other.destination = 2;
    other.hasExitTime = true;
    other.exitTime = 0.5f;
    other.conditions = {Condition(arena, kConditionIf, kTrigger)};
    go.destination = 1;
    go.conditions = {Condition(arena, kConditionIf, kBool)};
    go.duration = 1.0f;
    go.interruptionSource = kInterruptionSource;
    go.orderedInterruption = false;
    StateMachineConstant* m = Machine(arena, {State(arena, {1, {LeafTree(arena, {0})}, {Transition(arena, other), Transition(arena, go)}}),
                                              State(arena, {2, {LeafTree(arena, {0})}}), State(arena, {3, {LeafTree(arena, {0})}})});
    ControllerConstant* c = Controller(arena, {m}, {{0}}, {{kBool, kBoolType, 1.0f}, {kTrigger, kBoolType, 0.0f}});
    ControllerRun run(*c);
    run.Step(0.15f);
    ASSERT_TRUE(run.Machine().m_InTransition);
    run.Values().m_BoolValues[0] = false;
    for (int frame = 2; frame <= 4; ++frame)
        run.Step(0.15f);
    EXPECT_NEAR(run.Machine().m_CurrentStatePreviousTime, 0.6f, 1e-6f);
    EXPECT_NEAR(run.Machine().m_TransitionTime, 0.45f, 1e-6f);
    EXPECT_EQ(run.Machine().m_NextStateIndex, 1u);
}

TEST(StateMachineStep, StartRequestForAnUnknownStateStaysPending)
{
    memory::ChainedAllocator arena(kMemAnimation);
    StateMachineConstant* m = Machine(arena, {State(arena, {10, {LeafTree(arena, {0})}}), State(arena, {20, {LeafTree(arena, {1})}})});
    ControllerConstant* c = Controller(arena, {m}, {{0}}, {});
    ClipSet clips({1.0f, 1.0f});
    ControllerRun run(*c, &clips.set);
    run.params->gotoRequests[0].stateID = 12345;
    run.Machine().m_ActiveGotoState = true;
    for (int i = 0; i < 3; ++i)
    {
        run.Step(0.1f);
        EXPECT_TRUE(run.Machine().m_ActiveGotoState);
        EXPECT_FALSE(run.Machine().m_InTransition);
    }
    // A known one (by its path id) starts a script transition.
    run.params->gotoRequests[0].stateID = 21; // state 1's path id
    run.params->gotoRequests[0].transitionDuration = 0.5f;
    run.Step(0.1f);
    EXPECT_FALSE(run.Machine().m_ActiveGotoState);
    EXPECT_TRUE(run.Machine().m_InDynamicTransition);
    EXPECT_EQ(run.Machine().m_NextStateIndex, 1u);
    EXPECT_EQ(run.Output().nextMessage, kEnterMessage);
    // The requested state plays its own clip on the next state's mixer.
    EXPECT_EQ(run.Mixer().GetStateMixer(0)->clipInputs[0].clip, clips.clips[1].get());
    EXPECT_EQ(run.Mixer().GetStateMixer(0)->clipInputs[0].weight, 1.0f);
}

// ---- state evaluation ----

struct EvaluatedState
{
    explicit EvaluatedState(StateSpec spec, std::vector<Parameter> parameters = {}, UInt32 clipInputs = 4)
        : clips({1.0f, 1.0f, 1.0f}), mixers(1, clipInputs)
    {
        StateMachineConstant* m = Machine(arena, {State(arena, spec)});
        constant = Controller(arena, {m}, {{0}}, parameters);
        values = CreateValueArray(constant->m_Values.Get(), allocator);
        CopyValueArray(*constant->m_DefaultValues, *values);
        memory = CreateStateMachineMemory(*m, allocator);
        workspace = CreateStateMachineWorkspace(*m, LargestBlendTreeNodeCount(*m), allocator);
        output.stateMixers = mixers.Get();
        input.animationSet = &clips.set;
        input.parameterValues = values;
        input.deltaTime = 0.1f;
        state = m->m_StateConstantArray[0].Get();
        machine = m;
    }
    ~EvaluatedState()
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        DestroyStateMachineMemory(memory, allocator);
        DestroyValueArray(values, allocator);
    }
    void Evaluate()
    {
        BindStateClips(*machine, input, output, *memory, 1);
        EvaluateState(constant->m_Values.Get(), *state, input, output, *memory, *workspace->blendTreeRecords, 1, false);
    }
    StateMixer& Current() { return *mixers.mixers[0]->GetStateMixer(1); }

    memory::ChainedAllocator arena{kMemAnimation};
    memory::QuorrelAllocator allocator{kMemAnimation};
    ClipSet clips;
    MixerSet mixers;
    ControllerConstant* constant = nullptr;
    const StateMachineConstant* machine = nullptr;
    const StateConstant* state = nullptr;
    ValueArray* values = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput output;
    StateMachineInput input;
};

TEST(StateEvaluation, SpeedDurationAndDirection)
{
    struct Case
    {
        float stateSpeed;
        UInt32 speedParam;
        float parameter;
        float modifier;
        float duration;
        float step;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.0f, 0, 0.0f, 1.0f, 1.0f, 0.1f},
        {0.0f, 0, 0.0f, 1.0f, inf, 0.0f},
        {1.0f, kFloat, -1.0f, -1.0f, 1.0f, -0.1f}, // runs backwards
        {-2.0f, 0, 0.0f, 1.0f, 0.5f, 0.2f},        // the magnitude drives the time
        {1.0f, kMissing, 0.0f, 1.0f, 1.0f, 0.1f},  // no such parameter: factor 1
    };
    for (const Case& k : cases)
    {
        memory::ChainedAllocator trees(kMemAnimation);
        StateSpec spec{1, {LeafTree(trees, {0})}};
        spec.speed = k.stateSpeed;
        spec.speedParamID = k.speedParam;
        EvaluatedState e(spec, {{kFloat, kFloatType, k.parameter}});
        e.memory->m_CurrentStatePreviousTime = 0.5f;
        e.Evaluate();
        EXPECT_EQ(e.memory->m_CurrentStateSpeedModifier, k.modifier) << k.stateSpeed << " " << k.speedParam;
        EXPECT_EQ(e.memory->m_CurrentStateDuration, k.duration) << k.stateSpeed << " " << k.speedParam;
        EXPECT_NEAR(e.memory->m_CurrentStatePreviousTime, 0.5f + k.step, 1e-6f) << k.stateSpeed << " " << k.speedParam;
        EXPECT_EQ(e.Current().clipInputs[0].speed, k.stateSpeed) << k.stateSpeed;
    }
}

TEST(StateEvaluation, MirrorCycleOffsetPoseInputAndClipBinding)
{
    memory::ChainedAllocator trees(kMemAnimation);
    {
        StateSpec spec{1, {LeafTree(trees, {2}, 1.0f, 0.05f)}};
        spec.mirror = true;
        spec.cycleOffset = 0.2f;
        EvaluatedState e(spec);
        e.Evaluate();
        const StateClipInput& clip = e.Current().clipInputs[0];
        EXPECT_FLOAT_EQ(clip.cycleOffset, 0.75f); // 0.5 + 0.2 + the leaf's 0.05
        EXPECT_TRUE(clip.mirror);
        EXPECT_EQ(clip.weight, 1.0f);
        EXPECT_EQ(clip.clip, e.clips.clips[2].get());
        EXPECT_EQ(clip.nameID, 1u);
        EXPECT_EQ(e.Current().poseWeight, 0.0f);
    }
    for (bool writeDefaults : {false, true})
    {
        StateSpec spec{1, {nullptr}};
        spec.writeDefaults = writeDefaults;
        EvaluatedState e(spec);
        e.Evaluate();
        EXPECT_EQ(e.Current().poseWeight, writeDefaults ? 0.0f : 1.0f) << writeDefaults;
        EXPECT_EQ(e.output.poseInputUsed, !writeDefaults) << writeDefaults;
    }
    {
        EvaluatedState e(StateSpec{1, {LeafTree(trees, {1, 0})}}, {}, 4);
        for (StateClipInput& input : e.mixers.inputs[0])
            input.clip = e.clips.clips[2].get();
        e.Evaluate();
        EXPECT_EQ(e.Current().clipInputs[0].clip, e.clips.clips[1].get());
        EXPECT_EQ(e.Current().clipInputs[1].clip, e.clips.clips[0].get());
        EXPECT_EQ(e.Current().clipInputs[2].clip, nullptr);
        EXPECT_EQ(e.Current().clipInputs[3].clip, nullptr);
    }
}
// ---- runtime records ----

TEST(ControllerRuntimeRecords, SizesFromTheConstant)
{
    memory::ChainedAllocator arena(kMemAnimation);
    // Two layers on one machine, the second synced; three booleans and two triggers.
    StateMachineConstant* shared = Machine(arena, {State(arena, {1, {LeafTree(arena, {0, 1, 2}), LeafTree(arena, {0})}})}, 0, 2);
    ControllerConstant* c = Controller(arena, {shared}, {{0, 0, 0.25f}, {0, 1, 0.75f, true}},
                                       {{1, kBoolType}, {2, kTriggerType}, {3, kBoolType}, {4, kTriggerType}, {5, kBoolType}, {6, kFloatType, 2.0f}});
    memory::QuorrelAllocator allocator(kMemAnimation);
    ControllerMemory* memory = CreateControllerMemory(*c, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_StateMachineCount, 1u);
    EXPECT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 0.25f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.75f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[0], 2.0f);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);
    EXPECT_EQ(memory->m_StateMachineMemory[0]->m_MotionSetCount, 2u);
    ControllerEvalScratch* scratch = CreateControllerEvalScratch(*c, allocator);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->stateMachineCount, 1);
    ASSERT_NE(scratch->triggerResets, nullptr);
    EXPECT_EQ(memory->m_Values->m_BoolCount, 5u); // five reset flags, one per boolean or trigger
    EXPECT_EQ(scratch->stateMachineWorkspaces[0]->leafCapacity, 4u);
    EXPECT_EQ(scratch->stateMachineWorkspaces[0]->blendTreeRecords->count, 2u);
    ControllerEvalParams* params = CreateControllerEvalParams(*c, allocator);
    EXPECT_EQ(params->speed, 1.0f);
    ASSERT_NE(params->gotoRequests, nullptr);
    EXPECT_EQ(params->gotoRequests[1].stateID, 0u);
    DestroyControllerEvalParams(params, allocator);
    DestroyControllerEvalScratch(scratch, allocator);
    DestroyControllerMemory(memory, allocator);

    // No parameters, states without blend trees: no reset buffer, buffers of size 0.
    ControllerConstant* bare = Controller(arena, {Machine(arena, {State(arena, {1, {nullptr}})})}, {{0}}, {});
    ControllerEvalScratch* empty = CreateControllerEvalScratch(*bare, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->triggerResets, nullptr);
    const StateMachineWorkspace& workspace = *empty->stateMachineWorkspaces[0];
    EXPECT_EQ(workspace.leafCapacity, 0u);
    EXPECT_EQ(workspace.blendTreeRecords->leafLists[0]->capacity, 0u);
    EXPECT_EQ(workspace.blendTreeRecords->scratches[0]->nodeWeights, nullptr);
    DestroyControllerEvalScratch(empty, allocator);
}
TEST(ControllerRuntimeRecords, SampleControllerPassesTheCheckAndSteps)
{
    memory::ChainedAllocator arena(kMemAnimation);
    ControllerConstant* sample = SampleController(arena);
    core::string reason;
    ASSERT_TRUE(CheckControllerConstant(*sample, reason)) << reason.c_str();
    ControllerRun run(*sample);
    ValueArray& values = run.Values();
    values.m_FloatValues[0] = 1.0f; // speed: Idle -> Run
    for (int frame = 0; frame < 40; ++frame)
    {
        if (frame == 20)
            values.m_BoolValues[0] = true; // the jump trigger: any state -> Air
        ASSERT_TRUE(run.Step(0.05f)) << frame;
    }
    // From Air through the entry node (grounded) and the exit node to Run.
    EXPECT_EQ(run.Machine().m_TransitionType & (kTransitionTypeEntry | kTransitionTypeExit), kTransitionTypeEntry | kTransitionTypeExit);
    EXPECT_EQ(run.handle.messages, (std::vector<SInt32>{kMessageStateMachineEnter, kMessageStateMachineExit}));
}
} // namespace state_machine_tests
