// The animator controller playable on hand-built graphs: an invalid controller's warning and
// answers, invalid layer indexes, the parameter answer codes (curve-driven parameters among
// them), triggers consumed or kept by the update, the layer weights of a synced layer and its own
// state-machine mixer, state information, the switch to main-thread evaluation, a controller
// swapped during a transition, and an interrupted transition refreezing the pose it holds.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace animator_controller_playable_tests
{
using namespace quorrel;
using namespace controller_test;
using namespace animation_playable_test;

class TestController final : public RuntimeAnimatorController
{
public:
    explicit TestController(ControllerConstant* c, bool multithreaded = true) : RuntimeAnimatorController(kMemAnimation), constant(c), threaded(multithreaded)
    {
        SetName("Locomotion");
    }
    ControllerConstant* GetControllerConstant(int) override { return constant; }
    AnimationSet* GetAnimationSet() override { return nullptr; }
    AnimationClipVector& GetAnimationClips() override { return clips; }
    const char* NameFromHash(uint32_t) const override { return ""; }
    StateMachineBehaviourVector* GetStateMachineBehaviourList() override { return behaviours; }
    const StateMachineBehaviourDescription* GetBehaviourDescription() const override { return nullptr; }
    bool IsMultiThreaded() const override { return threaded; }
    AnimationClipVector CopyAnimationClips() const override { return clips; }

    ControllerConstant* constant;
    bool threaded;
    StateMachineBehaviourVector* behaviours = nullptr;
    AnimationClipVector clips{kMemAnimation};
};

constexpr UInt32 kSpeed = 0x51u, kCount = 0x52u, kJump = 0x53u, kSpare = 0x54u, kFlag = 0x55u;

/// Two states: 0 -> 1 on the trigger "jump" with a transition of `duration` normalised time.
ControllerConstant* JumpController(memory::Allocator& arena, float duration = 0.5f, bool synced = false)
{
    TransitionSpec jump;
    jump.destination = 1;
    jump.conditions = {Condition(arena, kConditionIf, kJump)};
    jump.duration = duration;
    jump.interruptionSource = kInterruptionDestination;
    TransitionSpec back;
    back.destination = 0;
    back.conditions = {Condition(arena, kConditionIf, kFlag)};
    back.duration = duration;
    back.interruptionSource = kInterruptionDestination;
    const UInt32 sets = synced ? 2 : 1;
    std::vector<BlendTreeConstant*> idle{LeafTree(arena, {0})}, air{LeafTree(arena, {1})};
    if (synced)
    {
        idle.push_back(LeafTree(arena, {1}));
        air.push_back(nullptr);
    }
    StateSpec first(0x61, idle, {Transition(arena, jump)});
    StateSpec second(0x62, air, {Transition(arena, back)});
    StateMachineConstant* machine = Machine(arena, {State(arena, first), State(arena, second)}, 0, sets);
    std::vector<LayerSpec> layers{{0, 0, 1.0f}};
    if (synced)
        layers.push_back({0, 1, 0.5f, true});
    return Controller(arena, {machine}, layers,
                      {{kSpeed, kFloatType, 0.25f}, {kCount, kIntType, 3.0f}, {kJump, kTriggerType}, {kSpare, kTriggerType}, {kFlag, kBoolType}});
}

class AnimatorControllerPlayableTest : public DirectorTest
{
protected:
    /// A rig of one bone with two clips (bone 0 x at 1 and at 2) and a controller playable.
    AnimatorControllerPlayable* Make(Rig& rig, TestController& controller)
    {
        if (rig.clips.empty())
        {
            rig.AddClip(1.0f, {1, 0, 0}, {1, 0, 0});
            rig.AddClip(1.0f, {2, 0, 0}, {2, 0, 0});
        }
        AnimatorControllerPlayable* playable = rig.New<AnimatorControllerPlayable>();
        playable->SetClipSet(&rig.clipSet);
        playable->SetController(&controller);
        return playable;
    }
};

TEST_F(AnimatorControllerPlayableTest, AControllerWithoutConstantIsInvalid)
{
    Rig rig(1, 0);
    TestController controller(nullptr);
    DirectorLogCapture log;
    AnimatorControllerPlayable* playable = Make(rig, controller);
    EXPECT_EQ(log.Count("The Animator Controller (Locomotion) you have used is not valid. Animations will not play"), 1u);
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
    EXPECT_EQ(playable->GetInputCount(), 0);
    float f = 5.0f;
    int32_t i = 5;
    bool b = true;
    EXPECT_EQ(playable->GetFloat(kSpeed, &f), kParameterControllerNotValid);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(playable->SetFloat(kSpeed, &f), kParameterControllerNotValid);
    EXPECT_EQ(playable->GetInteger(kCount, &i), kParameterControllerNotValid);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(playable->SetInteger(kCount, 2), kParameterControllerNotValid);
    EXPECT_EQ(playable->GetBool(kFlag, &b), kParameterControllerNotValid);
    EXPECT_FALSE(b);
    EXPECT_EQ(playable->SetBool(kFlag, &b), kParameterControllerNotValid);
    EXPECT_EQ(playable->SetTrigger(kJump), kParameterControllerNotValid);
    EXPECT_EQ(playable->ResetTrigger(kJump), kParameterControllerNotValid);
    EXPECT_EQ(playable->GetLayerCount(), 0);
    EXPECT_FALSE(playable->IsInTransition(0));
    AnimatorStateInfo info;
    EXPECT_FALSE(playable->GetStateInfo(0, 0, info));
    // Updating and evaluating an invalid playable does nothing and leaves the defaults.
    playable->UpdateController(0.1f);
    rig.Bind(*playable);
    rig.Evaluate(*playable);
    EXPECT_FALSE(rig.Written(0));
    EXPECT_EQ(log.Count("Invalid Layer Index '0'"), 0u); // an invalid playable answers without the warning
}

TEST_F(AnimatorControllerPlayableTest, ParameterAnswerCodesAndLayerIndexes)
{
    memory::ChainedAllocator arena(kMemAnimation);
    Rig rig(1, 1);
    TestController controller(JumpController(arena));
    AnimatorControllerPlayable* playable = Make(rig, controller);
    ASSERT_TRUE(playable->IsValid());
    // Float value 0 of the animator is driven by a curve bound to the parameter "speed".
    GenericBinding curve;
    curve.attribute = kSpeed;
    curve.typeID = 95;
    rig.binding.floatBindings = &curve;
    rig.binding.floatBindingCount = 1;
    rig.binding.animatorTypeID = 95;
    rig.Bind(*playable);

    struct Case
    {
        const char* what;
        int kind; // 0 float, 1 integer, 2 bool
        UInt32 id;
        bool set;
        int32_t answer;
    };
    const Case cases[] = {
        {"float getter", 0, kSpeed, false, kParameterDone},
        {"curve-driven float setter", 0, kSpeed, true, kParameterDrivenByCurve},
        {"float of an integer", 0, kCount, false, kParameterTypeMismatch},
        {"missing float", 0, 0x99u, true, kParameterDoesNotExist},
        {"integer getter", 1, kCount, false, kParameterDone},
        {"integer setter", 1, kCount, true, kParameterDone},
        {"integer of a bool", 1, kFlag, true, kParameterTypeMismatch},
        {"bool getter", 2, kFlag, false, kParameterDone},
        {"bool setter on a trigger", 2, kJump, true, kParameterDone},
        {"bool of a float", 2, kSpeed, false, kParameterTypeMismatch},
        {"missing bool", 2, 0x99u, false, kParameterDoesNotExist},
    };
    for (const Case& c : cases)
    {
        float f = 7.0f;
        int32_t i = 7;
        bool b = true;
        int32_t answer = 0;
        if (c.kind == 0)
            answer = c.set ? playable->SetFloat(c.id, &f) : playable->GetFloat(c.id, &f);
        else if (c.kind == 1)
            answer = c.set ? playable->SetInteger(c.id, 9) : playable->GetInteger(c.id, &i);
        else
            answer = c.set ? playable->SetBool(c.id, &b) : playable->GetBool(c.id, &b);
        EXPECT_EQ(answer, c.answer) << c.what;
        if (answer != kParameterDone && !c.set)
        {
            EXPECT_EQ(c.kind == 0 ? f : (c.kind == 1 ? static_cast<float>(i) : static_cast<float>(b)), 0.0f) << c.what;
        }
    }
    float speed = 0.0f;
    EXPECT_EQ(playable->GetFloat(kSpeed, &speed), kParameterDone);
    EXPECT_FLOAT_EQ(speed, 0.25f); // the curve-driven setter changed nothing
    int32_t count = 0;
    playable->GetInteger(kCount, &count);
    EXPECT_EQ(count, 9);

    // The curve drives the parameter through the motion step: float 0 has no clip curve, so it
    // keeps the parameter's own value as its default.
    rig.Evaluate(*playable);
    playable->GetFloat(kSpeed, &speed);
    EXPECT_FLOAT_EQ(speed, 0.25f);

    DirectorLogCapture log;
    AnimatorStateInfo info;
    for (int layer : {-1, 1, 5})
    {
        EXPECT_FALSE(playable->GetStateInfo(layer, 0, info)) << layer;
        EXPECT_FALSE(playable->IsInTransition(layer)) << layer;
        EXPECT_EQ(log.Count(Format("Invalid Layer Index '%d'", layer).c_str()), 2u) << layer;
    }
    EXPECT_TRUE(playable->ValidateLayerIndex(0));
}

TEST_F(AnimatorControllerPlayableTest, TriggersStateInfoAndTheCrossFadeWeights)
{
    memory::ChainedAllocator arena(kMemAnimation);
    Rig rig(1, 0);
    TestController controller(JumpController(arena, 0.5f));
    AnimatorControllerPlayable* playable = Make(rig, controller);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.nameID, 0x61u);
    EXPECT_EQ(info.loop, 1);
    EXPECT_FALSE(playable->GetStateInfo(0, 1, info)); // no transition: no next state
    EXPECT_FALSE(playable->GetStateInfo(0, 4, info));

    // Frame 1 plays the first state alone.
    playable->UpdateController(0.1f);
    rig.Bind(*playable);
    rig.Evaluate(*playable);
    EXPECT_NEAR(rig.Position(0).x, 1.0f, 1e-5f);

    // "jump" is consumed by the transition; "spare" stays set.
    playable->SetTrigger(kJump);
    playable->SetTrigger(kSpare);
    playable->UpdateController(0.1f);
    bool jump = true, spare = false;
    playable->GetBool(kJump, &jump);
    playable->GetBool(kSpare, &spare);
    EXPECT_FALSE(jump);
    EXPECT_TRUE(spare);
    EXPECT_TRUE(playable->IsInTransition(0));
    ASSERT_TRUE(playable->GetStateInfo(0, 1, info));
    EXPECT_EQ(info.nameID, 0x62u);

    // Through the transition the state-machine mixer's weights follow the transition time, and
    // the blended value follows them.
    for (int frame = 0; frame < 6; ++frame)
    {
        playable->UpdateController(0.1f);
        rig.Bind(*playable);
        rig.Evaluate(*playable);
        const StateMachineMemory& memory = *playable->GetStateMachineMemory(0);
        const float w = memory.m_InTransition ? std::min(memory.m_TransitionTime, 1.0f) : 1.0f;
        EXPECT_NEAR(rig.Position(0).x, 1.0f + w, 1e-5f) << frame;
    }
    EXPECT_FALSE(playable->IsInTransition(0));
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.nameID, 0x62u);
    ASSERT_TRUE(playable->GetStateInfo(0, 2, info));
    EXPECT_EQ(info.nameID, 0x61u);
    // The old current mixer went silent at input 1 of the state-machine mixer.
    AnimationStateMachineMixerPlayable* machine = playable->GetStateMachineMixer(0, 0);
    ASSERT_NE(machine, nullptr);
    EXPECT_FLOAT_EQ(machine->GetInputWeight(1), 0.0f);
}

TEST_F(AnimatorControllerPlayableTest, RefreshClipsHandsChangedClipsToThePlayables)
{
    memory::ChainedAllocator arena(kMemAnimation);
    Rig rig(1, 0);
    TestController controller(JumpController(arena, 0.5f));
    AnimatorControllerPlayable* playable = Make(rig, controller);
    AnimationStateMachineMixerPlayable* machine = playable->GetStateMachineMixer(0, 0);
    ASSERT_NE(machine, nullptr);
    AnimationClipPlayable* current = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*machine->GetStateMixer(1), 0));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetClip(), rig.clips[0].get());
    // The controller's clip 0 is replaced (as an override would): the playable takes the new one.
    AnimationClip* replacement = rig.AddClip(1.0f, {5, 0, 0}, {5, 0, 0});
    rig.entries[0].clip = replacement;
    playable->RefreshClips();
    EXPECT_EQ(current->GetClip(), replacement);
    playable->UpdateController(0.1f);
    rig.Bind(*playable);
    rig.Evaluate(*playable);
    EXPECT_NEAR(rig.Position(0).x, 5.0f, 1e-5f);
}

TEST_F(AnimatorControllerPlayableTest, SyncedLayerWeightsAndMixers)
{
    memory::ChainedAllocator arena(kMemAnimation);
    Rig rig(1, 0);
    TestController controller(JumpController(arena, 0.5f, true));
    AnimatorControllerPlayable* playable = Make(rig, controller);
    ASSERT_EQ(playable->GetLayerCount(), 2);
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetInputCount(), 2);
    AnimationStateMachineMixerPlayable* base = playable->GetStateMachineMixer(0, 0);
    AnimationStateMachineMixerPlayable* synced = playable->GetStateMachineMixer(0, 1);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(synced, nullptr);
    EXPECT_NE(base, synced);
    EXPECT_EQ(layers->GetInput(0).playable, base);
    EXPECT_EQ(layers->GetInput(1).playable, synced);
    // Layer 1: its weight 0.5 times its motion set's weight (the current state has a motion
    // there: 1).
    EXPECT_FLOAT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.5f);
    EXPECT_FLOAT_EQ(layers->GetLayerRecord(1)->weight, 0.5f);
    // The second state has no motion in set 1: after the jump the synced layer's weight fades
    // with its motion set's weight.
    playable->SetTrigger(kJump);
    for (int frame = 0; frame < 8; ++frame)
        playable->UpdateController(0.1f);
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(layers->GetLayerRecord(1)->weight, 0.5f);
}

TEST_F(AnimatorControllerPlayableTest, NotMultithreadedMovesTheGraphToTheMainThread)
{
    memory::ChainedAllocator arena(kMemAnimation);
    Rig rig(1, 0);
    TestController threaded(JumpController(arena));
    TestController single(JumpController(arena), false);
    AnimatorControllerPlayable* playable = Make(rig, threaded);
    rig.graph->RecomputeNative();
    EXPECT_TRUE(playable->HasNoScript());
    EXPECT_TRUE(rig.graph->IsAllNative());
    playable->SetController(&single);
    EXPECT_FALSE(playable->HasNoScript());
    rig.graph->RecomputeNative(); // what the director's queued recheck runs before the next frame
    EXPECT_FALSE(rig.graph->IsAllNative());
    playable->SetController(&threaded);
    rig.graph->RecomputeNative();
    EXPECT_TRUE(rig.graph->IsAllNative());
}

// The controller's behaviours are copied for the playable, each copy awakened; a copy whose Awake
// resets the animator (the controller's list empties under the loop) stops the building.
TEST_F(AnimatorControllerPlayableTest, BehaviourCopiesAndAResetDuringTheirAwake)
{
    memory::ChainedAllocator arena(kMemAnimation);
    ScriptHarness::Harness harness;
    MonoBehaviour* settings = harness.NewScriptableObject(mr::ClassOf<ScriptFixture::Settings>());
    ASSERT_NE(settings, nullptr);
    StateMachineBehaviourVector list;
    list.push_back(settings->GetInstanceID());
    list.push_back(0); // an entry that resolves to nothing is kept as it is
    TestController controller(JumpController(arena));
    controller.behaviours = &list;

    Rig rig(1, 0);
    AnimatorControllerPlayable* copying = Make(rig, controller);
    ASSERT_EQ(copying->GetBehaviours().size(), 2u);
    EXPECT_NE(copying->GetBehaviours()[0], settings->GetInstanceID()); // a copy, not the asset's own
    EXPECT_NE(Object::IDToPointer(copying->GetBehaviours()[0]), nullptr);
    EXPECT_EQ(copying->GetBehaviours()[1], 0);

    static StateMachineBehaviourVector* s_List;
    s_List = &list;
    ScriptFixture::g_SettingsAwakeHook = +[](mr::Object*) { s_List->clear(); };
    DirectorLogCapture log;
    Rig second(1, 0);
    AnimatorControllerPlayable* reset = Make(second, controller);
    ScriptFixture::g_SettingsAwakeHook = nullptr;
    EXPECT_EQ(log.Count("An animator Reset was caused during Settings::Awake. This will lead to undefined behaviour"), 1u);
    EXPECT_FALSE(reset->HasBehaviours());
    EXPECT_TRUE(list.empty());
}

TEST_F(AnimatorControllerPlayableTest, ControllerSwappedDuringATransitionAndInterruptions)
{
    memory::ChainedAllocator arena(kMemAnimation);
    Rig rig(1, 0);
    TestController first(JumpController(arena, 2.0f));
    TestController second(JumpController(arena, 2.0f));
    AnimatorControllerPlayable* playable = Make(rig, first);
    playable->SetTrigger(kJump);
    playable->UpdateController(0.1f);
    playable->UpdateController(0.1f);
    ASSERT_TRUE(playable->IsInTransition(0));
    rig.Bind(*playable);
    rig.Evaluate(*playable);
    const float blended = rig.Position(0).x;
    EXPECT_GT(blended, 1.0f);

    // Interrupted by the way back: the blend so far freezes into the pose playable.
    bool flag = true;
    playable->SetBool(kFlag, &flag);
    playable->UpdateController(0.1f);
    AnimationStateMachineMixerPlayable* machine = playable->GetStateMachineMixer(0, 0);
    ASSERT_EQ(machine->GetPoseSlot(), 0);
    AnimationPosePlayable* pose = machine->GetPoseInput();
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->IsCaptureRequested());
    playable->PrepareBindings(rig.constant, nullptr);
    ASSERT_NE(pose->GetSnapshot(), nullptr);
    EXPECT_FLOAT_EQ(pose->GetSnapshot()->values->m_PositionValues[0].x, blended);

    // A second interruption while the pose is held refreezes it (the new freeze overwrites).
    flag = false;
    playable->SetBool(kFlag, &flag);
    playable->UpdateController(0.1f);
    rig.Evaluate(*playable);
    playable->SetTrigger(kJump);
    const float refrozen = rig.Position(0).x;
    EXPECT_NE(refrozen, blended);
    playable->UpdateController(0.1f);
    ASSERT_TRUE(playable->GetStateMachineMemory(0)->m_InInterruptedTransition);
    ASSERT_TRUE(pose->IsCaptureRequested());
    EXPECT_EQ(machine->GetPoseInput(), pose);
    playable->PrepareBindings(rig.constant, nullptr);
    EXPECT_FLOAT_EQ(pose->GetSnapshot()->values->m_PositionValues[0].x, refrozen);

    // Swapped mid-transition: the new controller starts over, the old subtree goes, nothing NaN.
    playable->SetController(&second);
    EXPECT_FALSE(playable->IsInTransition(0));
    EXPECT_EQ(playable->GetLayerMixer()->GetInputCount(), 1);
    rig.graph->PurgeDestroyed();
    playable->UpdateController(0.1f);
    rig.Bind(*playable);
    rig.Evaluate(*playable);
    EXPECT_TRUE(std::isfinite(rig.Position(0).x));
    EXPECT_NEAR(rig.Position(0).x, 1.0f, 1e-5f);
    playable->SetController(nullptr);
    EXPECT_FALSE(playable->IsValid());
    rig.Evaluate(*playable);
}
} // namespace animator_controller_playable_tests
