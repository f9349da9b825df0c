// The animation playables on a hand-built graph: inputs found through nodes of other kinds,
// event weights and rebinding marks; the output's bound-output list and pass phases; the clip
// playable's times, event ranges, write defaults and missing muscle clip; the mixer's weight
// cases; the layer mixer's single, additive, masked and root-motion cases; the pose and
// state-machine mixers' reconnections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace animation_playables_tests
{
using namespace quorrel;
using namespace animation_playable_test;

/// Writes fixed bone positions and a motion record with the given velocity.
class FixedPlayable final : public AnimationPlayable
{
public:
    // The motion record is null in an output created without root motion; the velocity is then
    // dropped.
    void ProcessMotion(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationOutputPair& pair) override
    {
        if (pair.output->motion != nullptr)
        {
            ClearRootMotion(*pair.output->motion);
            pair.output->motion->linearVelocity = velocity;
            pair.output->motionWritten = true;
        }
    }
    // Positions go to bones 0 up to the list's size, so the list must not be longer than the rig's
    // bone count. Bones past it end up unwritten, because the mask is cleared first.
    void ProcessPose(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationOutputPair& pair) override
    {
        ClearValueMask(*pair.output->valueMask);
        for (size_t i = 0; i < positions.size(); ++i)
        {
            pair.output->values->m_PositionValues[i] = positions[i];
            pair.output->valueMask->m_PositionValues[i] = true;
        }
    }
    std::vector<float3> positions;
    float4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

class AnimationPlayablesTest : public DirectorTest
{
};

// ---- base ----

TEST_F(AnimationPlayablesTest, AScriptNodeIsTransparentAndWeightsMultiplyThroughIt)
{
    Rig rig(1, 0);
    AnimationClip* clip = rig.AddClip(1.0f, {0, 0, 0}, {1, 0, 0});
    AnimationEvent event;
    event.time = 0.5f;
    clip->SetEvents(&event, 1);
    AnimationMixerPlayable* mixer = rig.New<AnimationMixerPlayable>();
    RecordingPlayable* script = NewPlayable(rig.graph, kPlayableKindGeneric);
    AnimationMixerPlayable* inner = rig.New<AnimationMixerPlayable>();
    AnimationClipPlayable* clipPlayable = rig.New<AnimationClipPlayable>();
    clipPlayable->SetClip(clip);
    ASSERT_TRUE(ConnectAnimation(clipPlayable, inner, 0, -1));
    ASSERT_TRUE(ConnectAnimation(inner, script, 0, -1));
    ASSERT_TRUE(ConnectAnimation(script, mixer, 0, -1));
    mixer->SetInputWeight(0, 0.5f);
    script->SetInputWeight(0, 0.3f); // a node of another kind: its weight is not the blend's
    inner->SetInputWeight(0, 0.5f);
    EXPECT_EQ(FindAnimationInput(*mixer, 0), inner);
    EXPECT_EQ(FindAnimationInput(*mixer, 1), nullptr);

    rig.Bind(*mixer);
    // The event at 0.5 lies inside this range. The expected weight is 0.5 x 0.5 = 0.25; counting
    // the script node's 0.3 as well would give 0.075.
    clipPlayable->SetLocalTimes(0.25, 0.75);
    AnimationClipEventList events(kMemTempAlloc);
    mixer->CollectEvents(events, 1.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].weight, 0.25f);
    // Emptied so that the next size is the second call's alone. The same two weights under a root
    // weight of 0.5 give 0.125.
    events.clear();
    mixer->CollectEvents(events, 0.5f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].weight, 0.125f);

    // The mixer evaluates what it finds through the node at the connection's port.
    mixer->SetInputWeight(0, 1.0f);
    // With both weights at 1 none of bone 0's default is mixed in, and x is the clip's own 0 to 1
    // ramp at 0.5 s.
    inner->SetInputWeight(0, 1.0f);
    clipPlayable->SetTime(0.5);
    rig.Evaluate(*mixer);
    EXPECT_NEAR(rig.Position(0).x, 0.5f, 1e-5f);

    // Rebinding: every SetInput in the tree until PrepareBindings.
    mixer->PrepareBindings(rig.constant, rig.output);
    EXPECT_FALSE(mixer->NeedsRebind());
    // The leaf sits below the script node and the inner mixer, so the root has to learn of the
    // change through both.
    clipPlayable->SetInput(nullptr, -1, 0);
    EXPECT_TRUE(mixer->NeedsRebind());
    mixer->PrepareBindings(rig.constant, rig.output);
    EXPECT_FALSE(mixer->NeedsRebind());
    mixer->SetInput(nullptr, -1, 0);
    EXPECT_TRUE(mixer->NeedsRebind());
    EXPECT_TRUE(mixer->InputsChanged());
}

TEST_F(AnimationPlayablesTest, ManagedClassesComeFromTheAnimationModule)
{
    // The module holds the clip, mixer, layer mixer and controller playables.
    ScriptingTestHarness::ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "OndrelEngine.AnimationModule.dll"});
    // A table built earlier would hold classes of another scripting world, so it is released
    // before Get fills it from this one.
    AnimationScriptingClasses::Release();
    ScriptingTestHarness::LogEntryCapture log;
    const AnimationScriptingClasses& table = AnimationScriptingClasses::Get();
    // Null entries would let the comparisons below pass on two nulls, so they end the test here.
    ASSERT_NE(table.animationClipPlayable, nullptr);
    ASSERT_NE(table.animatorControllerPlayable, nullptr);
    ASSERT_NE(table.animationMixerPlayable, nullptr);
    ASSERT_NE(table.animationLayerMixerPlayable, nullptr);
    Rig rig(1, 0);
    AnimationClipPlayable* clip = rig.New<AnimationClipPlayable>();
    AnimatorControllerPlayable* controller = rig.New<AnimatorControllerPlayable>();
    EXPECT_EQ(clip->GetScriptClass(), table.animationClipPlayable);
    EXPECT_TRUE(clip->IsOfScriptClass(table.animationClipPlayable));
    EXPECT_FALSE(clip->IsOfScriptClass(table.animatorControllerPlayable));
    EXPECT_EQ(controller->GetScriptClass(), table.animatorControllerPlayable);
    EXPECT_EQ(rig.New<AnimationMixerPlayable>()->GetScriptClass(), table.animationMixerPlayable);
    EXPECT_EQ(rig.New<AnimationStateMachineMixerPlayable>()->GetScriptClass(), table.animationMixerPlayable); // a mixer too
    AnimationLayerMixerPlayable* layers = rig.New<AnimationLayerMixerPlayable>();
    EXPECT_EQ(layers->GetScriptClass(), table.animationLayerMixerPlayable);
    EXPECT_TRUE(layers->IsOfScriptClass(table.animationLayerMixerPlayable));
    EXPECT_FALSE(layers->IsOfScriptClass(table.animationMixerPlayable));
    // The pose playable has no managed class of its own: the base class.
    EXPECT_EQ(rig.New<AnimationPosePlayable>()->GetScriptClass(), GetCoreScriptingClasses().playable);
    // The table found the layer mixer's class, so it logged nothing about it.
    EXPECT_EQ(log.Count("AnimationLayerMixerPlayable"), 0u);
    // The world ends with this test, so the table must not keep its classes for later ones.
    AnimationScriptingClasses::Release();
}

TEST_F(AnimationPlayablesTest, PassThroughTopAndRebindMarks)
{
    Rig rig(1, 0);
    AnimationMixerPlayable* top = rig.New<AnimationMixerPlayable>();
    AnimationMixerPlayable* middle = rig.New<AnimationMixerPlayable>();
    AnimationClipPlayable* leaf = rig.New<AnimationClipPlayable>();
    ConnectAnimation(middle, top, 0, -1);
    ConnectAnimation(leaf, middle, 0, -1);
    // The search climbs the outputs: leaf to middle to top, whose output is not connected yet.
    EXPECT_EQ(FindPassThroughTop(leaf), top);
    MarkNeedsRebind(*leaf);
    // The leaf takes the binding mark and the top the subtree mark. The middle mixer stays
    // unmarked, so a reader of the marks has to look at the top.
    EXPECT_TRUE(leaf->BindingsDirty());
    EXPECT_TRUE(top->SubtreeDirty());
    EXPECT_FALSE(middle->SubtreeDirty());
    // A chain under a node of another kind ends at the last animation playable.
    RecordingPlayable* script = NewPlayable(rig.graph, kPlayableKindGeneric);
    ConnectAnimation(top, script, 0, -1);
    EXPECT_EQ(FindPassThroughTop(leaf), top);
    // A chain that ends in the marker has no top.
    Playable::DisconnectAllOutputs(top);
    // The marker stands where a parent would. An unconnected top was accepted above, so the null
    // result comes from the marker itself.
    top->SetOutput(kPlayableConnectionMarker, 0);
    EXPECT_EQ(FindPassThroughTop(leaf), nullptr);
}

// ---- output ----

struct TestAnimator final : public AnimationOutputTarget
{
    void AddBoundOutput(AnimationPlayableOutput* output) override { bound.push_back(output); }
    void RemoveBoundOutput(AnimationPlayableOutput* output) override
    {
        bound.erase(std::remove(bound.begin(), bound.end(), output), bound.end());
        // Counts calls, not entries taken out, so a call for an output that is not in the list
        // also shows.
        ++removals;
    }
    int GetUpdateMode() const override { return updateMode; }
    void SourceChanged(Playable* source, int port) override
    {
        lastSource = source;
        lastPort = port;
    }
    std::vector<AnimationPlayableOutput*> bound;
    int removals = 0;
    int updateMode = 0;
    Playable* lastSource = nullptr;
    // Starts at a value the test does not use as a port, so a missed SourceChanged shows.
    int lastPort = -2;
};

// The two passes have empty bodies because the test compares only which one was registered and in
// which phase.
void StateMachinePass(const dynamic_array<PlayableOutput*>&, int) {}
void WritePass(const dynamic_array<PlayableOutput*>&, int) {}

TEST_F(AnimationPlayablesTest, OutputKeepsTheBoundListAndPicksPhasesByUpdateMode)
{
    TestAnimator animator; // outlives the graph, as an animator outlives the outputs it ends
    Rig rig(1, 0);
    // The callbacks are set on the class, not on one output, so the test clears them at its end.
    AnimationPlayableOutput::SetPassCallbacks(&StateMachinePass, &WritePass);
    AnimationPlayableOutput* output = ONDREL_NEW(AnimationPlayableOutput, kMemDirector)(0u, rig.graph);
    output->SetTarget(&animator);
    EXPECT_TRUE(animator.bound.empty()); // no source yet
    AnimationClipPlayable* clip = rig.New<AnimationClipPlayable>();
    EXPECT_TRUE(output->SetSourcePlayable(clip));
    ASSERT_EQ(animator.bound.size(), 1u);

    // A source of another kind is refused; the list is as before.
    RecordingPlayable* other = NewPlayable(rig.graph, 5);
    EXPECT_FALSE(output->SetSourcePlayable(other));
    ASSERT_EQ(animator.bound.size(), 1u);
    EXPECT_EQ(output->GetSourcePlayable(), clip);

    // A port change removes and re-adds.
    const int removals = animator.removals;
    output->SetSourceOutputPort(0);
    EXPECT_EQ(animator.removals, removals + 1);
    EXPECT_EQ(animator.bound.size(), 1u);
    output->OnSourceChanged();
    EXPECT_EQ(animator.lastSource, clip);
    EXPECT_EQ(animator.lastPort, 0);

    struct Case
    {
        bool playing;
        bool target;
        int mode;
        int stateMachinePhase; // -1: nothing registered
        int writePhase;
    };
    // While playing, modes 0 and 2 give phases 3 and 4, mode 1 gives 0 and 1, and mode 7 registers
    // nothing. Without a target the phases are those of mode 0. Outside play the two rows give 2
    // and 5, even with mode 1.
    const Case cases[] = {
        {true, true, 0, 3, 4}, {true, true, 1, 0, 1}, {true, true, 2, 3, 4}, {true, true, 7, -1, -1},
        {true, false, 0, 3, 4}, {false, true, 1, 2, 5}, {false, false, 0, 2, 5},
    };
    // The playing flag is global, so its old value is put back once the phase checks are done.
    const bool wasPlaying = IsWorldPlaying();
    for (const Case& c : cases)
    {
        SetIsWorldPlaying(c.playing);
        animator.updateMode = c.mode;
        output->SetTarget(c.target ? &animator : nullptr);
        dynamic_array<PlayableOutputProcessEntry> callbacks(kMemTempAlloc);
        output->GetProcessCallbacks(callbacks);
        if (c.stateMachinePhase < 0)
        {
            EXPECT_TRUE(callbacks.empty()) << c.mode;
            continue;
        }
        ASSERT_EQ(callbacks.size(), 2u) << c.mode;
        EXPECT_EQ(callbacks[0].callback, &StateMachinePass);
        EXPECT_EQ(callbacks[0].phase, c.stateMachinePhase) << c.playing << " " << c.target << " " << c.mode;
        EXPECT_EQ(callbacks[1].callback, &WritePass);
        EXPECT_EQ(callbacks[1].phase, c.writePhase) << c.playing << " " << c.target << " " << c.mode;
    }

    // The target's destruction leaves the output without target and with the no-target phases.
    SetIsWorldPlaying(true);
    // Mode 1 would give phases 0 and 1. The 3 and 4 expected below therefore show that the
    // destroyed target's mode is no longer used; with mode 0 both answers would look alike.
    animator.updateMode = 1;
    output->SetTarget(&animator);
    output->OnObjectDestroyed(&animator);
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_TRUE(animator.bound.empty());
    dynamic_array<PlayableOutputProcessEntry> callbacks(kMemTempAlloc);
    output->GetProcessCallbacks(callbacks);
    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks[0].phase, 3);
    EXPECT_EQ(callbacks[1].phase, 4);
    SetIsWorldPlaying(wasPlaying);

    output->SetTarget(&animator);
    ASSERT_EQ(animator.bound.size(), 1u);
    // Releasing with a live target must take the output off that target's list as well as drop the
    // pointer.
    output->ReleaseOutput();
    EXPECT_TRUE(animator.bound.empty());
    EXPECT_EQ(output->GetTarget(), nullptr);
    AnimationPlayableOutput::SetPassCallbacks(nullptr, nullptr);
}

// ---- clip playable ----

TEST_F(AnimationPlayablesTest, ClipMotionTimeAndEventRanges)
{
    Rig rig(1, 0);
    AnimationClip* clip = rig.AddClip(2.0f, {0, 0, 0}, {2, 0, 0});
    AnimationEvent event;
    event.time = 0.0f;
    clip->SetEvents(&event, 1);
    AnimationClipPlayable* playable = rig.New<AnimationClipPlayable>();
    playable->SetClip(clip);
    rig.Bind(*playable);

    // 3 s into a looping 2 s clip: 1.5 before the kernel wraps it; the pose is at 1 s.
    playable->SetTime(3.0);
    ClipMotionInput motion;
    playable->FillMotionInput(rig.constant, motion);
    EXPECT_FLOAT_EQ(motion.time, 1.5f);
    rig.Evaluate(*playable);
    EXPECT_NEAR(rig.Position(0).x, 1.0f, 1e-5f);
    // GetClipTime is the wrapped share of the loop: 3 s / 2 s = 1.5, less one full loop, is 0.5.
    // The clip's x equals its time in seconds, so the pose at that point has x = 1.
    EXPECT_NEAR(playable->GetClipTime(), 0.5f, 1e-6f);

    // Event ranges by weight sequence (times in seconds).
    struct Step
    {
        float weight;
        double from;
        double to;
        size_t records;
        float rangeFrom;
        float rangeTo;
    };
    // The rows depend on their order, because the result also depends on the weight of the call
    // before. 0.5 after nothing is a start, 0.3 goes on from exactly 0.25, the first 0 after 0.3
    // still yields a record with weight 0, and the second 0 yields none.
    const Step steps[] = {
        {0.5f, 0.0, 0.25, 1, -0.000001f, 0.25f}, // started: the range opens just before 0
        {0.3f, 0.25, 0.5, 1, 0.25f, 0.5f},
        {0.0f, 0.5, 0.75, 1, 0.5f, 0.75f}, // stopped: still this frame's events
        {0.0f, 0.75, 1.0, 0, 0.0f, 0.0f},  // then nothing
    };
    for (const Step& s : steps)
    {
        playable->SetLocalTimes(s.from, s.to);
        AnimationClipEventList events(kMemTempAlloc);
        playable->CollectEvents(events, s.weight);
        ASSERT_EQ(events.size(), s.records) << s.weight << " at " << s.from;
        if (s.records == 0)
            continue;
        // The tolerance is smaller than the 0.000001 by which the first range opens early, so a
        // range that opened at 0 would fail.
        EXPECT_NEAR(events[0].from, s.rangeFrom, 1e-7f) << s.from;
        EXPECT_NEAR(events[0].to, s.rangeTo, 1e-6f) << s.from;
        EXPECT_FLOAT_EQ(events[0].weight, s.weight);
        EXPECT_EQ(events[0].clip, clip);
    }
    // A range crossing the loop end counts the whole loop.
    playable->SetLocalTimes(1.75, 2.25);
    AnimationClipEventList events(kMemTempAlloc);
    playable->CollectEvents(events, 1.0f);
    ASSERT_EQ(events.size(), 1u);
    // The last step had weight 0, so this call is a start again and opens early. The end stays at
    // 2.25 instead of wrapping to 0.25, which keeps from below to.
    EXPECT_NEAR(events[0].from, 1.75f - 0.000001f, 1e-6f);
    EXPECT_NEAR(events[0].to, 2.25f, 1e-5f);
}

TEST_F(AnimationPlayablesTest, ClipWriteDefaultsAndMissingMuscleClip)
{
    Rig rig(2, 0);
    AnimationClip* clip = rig.AddClip(1.0f, {5, 5, 5}, {5, 5, 5}); // animates bone 0 only
    AnimationClipPlayable* playable = rig.New<AnimationClipPlayable>();
    playable->SetClip(clip);
    rig.Bind(*playable);
    ValueArray* below = CreateValueArray(rig.set, rig.allocator);
    // Bone 1 is the bone the clip does not animate. 7 differs from its default of 1, so the source
    // of the value can be told.
    below->m_PositionValues[1] = float3{7.0f, 8.0f, 9.0f, 0.0f};

    struct Case
    {
        bool writeDefaults;
        bool startValues;
        float expectedX;
        bool written;
    };
    // With write defaults, bone 1 stays unwritten and reads its default 1. Without them it is
    // written: from the layer's start values (7) if there are any, otherwise from the defaults
    // (1).
    const Case cases[] = {{true, true, 1.0f, false}, {false, true, 7.0f, true}, {false, false, 1.0f, true}};
    for (const Case& c : cases)
    {
        playable->SetWriteDefaults(c.writeDefaults);
        rig.input.layerStartValues = c.startValues ? below : nullptr;
        rig.Evaluate(*playable);
        EXPECT_FLOAT_EQ(rig.Position(0).x, 5.0f);
        EXPECT_TRUE(rig.Written(0));
        EXPECT_FLOAT_EQ(rig.Position(1).x, c.expectedX) << c.writeDefaults << c.startValues;
        EXPECT_EQ(rig.Written(1), c.written) << c.writeDefaults << c.startValues;
    }
    // The array is freed at the end of the test, so the input must not keep pointing at it.
    rig.input.layerStartValues = nullptr;

    // Without a muscle clip: nothing written (the defaults complete) and a reset motion record.
    AnimationClip empty(kMemAnimation);
    AnimationClipPlayable* bare = rig.New<AnimationClipPlayable>();
    bare->SetClip(&empty);
    rig.constant.rootMotion = true;
    DestroyEvaluationOutput(rig.output, rig.allocator);
    // The rig's first output has no motion record, so one with it takes its place before the
    // bindings are made.
    rig.output = CreateEvaluationOutput(rig.set, true, false, true, rig.allocator);
    rig.Bind(*bare);
    // Leftover motion is planted here, so a clip without muscle data has to reset the record and
    // not just leave it alone.
    rig.output->motion->linearVelocity = float4{1.0f, 2.0f, 3.0f, 0.0f};
    rig.output->motionWritten = true;
    rig.Evaluate(*bare);
    EXPECT_FALSE(rig.Written(0));
    EXPECT_FALSE(rig.Written(1));
    EXPECT_FLOAT_EQ(rig.output->motion->linearVelocity.x, 0.0f);
    EXPECT_FALSE(rig.output->motionWritten);
    DestroyValueArray(below, rig.allocator);
}

TEST_F(AnimationPlayablesTest, AdditiveClipIsRelativeToItsReferenceAndKeepsOnlyItsRootMotion)
{
    Rig rig(1, 0);
    AnimationClip* clip = rig.AddClip(1.0f, {2, 0, 0}, {3, 0, 0});
    AnimationClipPlayable* playable = rig.New<AnimationClipPlayable>();
    playable->SetClip(clip);
    rig.constant.rootMotion = true;
    DestroyEvaluationOutput(rig.output, rig.allocator);
    rig.output = CreateEvaluationOutput(rig.set, true, false, true, rig.allocator);
    rig.Bind(*playable);
    playable->SetTime(0.5);
    for (bool additive : {false, true})
    {
        rig.input.additive = additive;
        RootMotionRecord& record = *rig.output->motion;
        ClearRootMotion(record);
        // The foot value is planted before the motion step and must be 0 afterwards in both
        // passes, whether or not the clip is additive.
        record.leftFootX.t = float3{4.0f, 0.0f, 0.0f, 0.0f};
        uint32_t flags = 0;
        AnimationOutputPair pair{rig.output, &flags};
        // The two steps are called apart here so that the record is checked before the pose step
        // runs.
        playable->ProcessMotion(rig.constant, rig.input, pair);
        EXPECT_FLOAT_EQ(record.leftFootX.t.x, 0.0f) << additive;
        EXPECT_FLOAT_EQ(record.gravityWeight, 1.0f) << additive; // generic, no root-motion bone
        // The pose: an additive clip's values are relative to its reference (its start).
        playable->ProcessPose(rig.constant, rig.input, pair);
        // At 0.5 s the clip's x is 2.5. Taking off the start value 2 leaves 0.5 for the additive
        // pass.
        EXPECT_NEAR(rig.Position(0).x, additive ? 0.5f : 2.5f, 1e-5f) << additive;
        EXPECT_TRUE(rig.Written(0));
    }
}

// ---- mixer ----

TEST_F(AnimationPlayablesTest, MixerWeightCases)
{
    struct Case
    {
        const char* what;
        std::vector<float> weights; // one clip per weight: clip k holds bone 0 at x = 10 (k + 1)
        std::vector<bool> delayed;
        bool missingSecond;
        float expectedX; // bone 0; the default is x = 0
        bool written;
        bool noTemporaries; // evaluated in place or emptied: no temporary record
        float sum;
    };
    // In the second case 0.4 x 10 + 0.6 x 0 = 4. In the third, clip 0 has weight 0, input 1 has no
    // playable and clip 2 is delayed, so clip 3 alone remains at weight 1 and is evaluated in
    // place with x = 40. In the last, 0.7 x 10 + 0.7 x 20 = 21: weights that pass 1 are not scaled
    // back, which would give 15. The sum reads 0 in the in-place cases, even though the input's
    // weight is 1.
    const Case cases[] = {
        {"one input of weight 1 in place", {1.0f}, {false}, false, 10.0f, true, true, 0.0f},
        {"0.4 of the input, 0.6 of the default", {0.4f}, {false}, false, 4.0f, true, false, 0.4f},
        {"weight 0, delayed and missing skipped", {0.0f, 0.5f, 0.5f, 1.0f}, {false, false, true, false}, true, 40.0f, true, true, 0.0f},
        {"no input clears the masks", {}, {}, false, 0.0f, false, true, 0.0f},
        {"all weights 0: the defaults, no NaN", {0.0f, 0.0f}, {false, false}, false, 0.0f, false, true, 0.0f},
        {"0.7 + 0.7 passes 1.4", {0.7f, 0.7f}, {false, false}, false, 21.0f, true, false, 1.4f},
    };
    for (const Case& c : cases)
    {
        Rig rig(1, 0);
        AnimationMixerPlayable* mixer = rig.New<AnimationMixerPlayable>();
        for (size_t k = 0; k < c.weights.size(); ++k)
        {
            const float x = 10.0f * static_cast<float>(k + 1);
            AnimationClip* clip = rig.AddClip(1.0f, {x, 0, 0}, {x, 0, 0});
            if (c.missingSecond && k == 1)
            {
                // Adds an input without a playable, so clip k still lands on input k for the later
                // ones.
                mixer->SetInputCount(mixer->GetInputCount() + 1);
            }
            else
            {
                AnimationClipPlayable* playable = rig.New<AnimationClipPlayable>();
                playable->SetClip(clip);
                if (c.delayed[k])
                    playable->m_Delay = 1.0;
                // With -1 as the last argument the connection goes to a new input at the end,
                // which the weight call below relies on.
                ConnectAnimation(playable, mixer, 0, -1);
            }
            mixer->SetInputWeight(static_cast<int>(k), c.weights[k]);
        }
        rig.Bind(*mixer);
        // Set beforehand, so the two unwritten cases pass only if the mixer clears the mask.
        rig.output->valueMask->m_PositionValues[0] = true;
        const uint64_t temporaries = GetAnimationTemporaryCount();
        rig.Evaluate(*mixer);
        EXPECT_EQ(GetAnimationTemporaryCount() == temporaries, c.noTemporaries) << c.what;
        EXPECT_EQ(rig.Written(0), c.written) << c.what;
        if (c.written)
        {
            EXPECT_NEAR(rig.Position(0).x, c.expectedX, 1e-4f) << c.what;
        }
        // Also checked when nothing was written: a division by a weight sum of 0 would leave NaN
        // here.
        EXPECT_TRUE(std::isfinite(rig.Position(0).x)) << c.what;
        EXPECT_NEAR(mixer->GetLastWeightSum(), c.sum, 1e-6f) << c.what;
    }
}

TEST_F(AnimationPlayablesTest, NegativeWeightsAreRefusedOrBlendAsZero)
{
    Rig rig(1, 0);
    AnimationMixerPlayable* mixer = rig.New<AnimationMixerPlayable>();
    AnimationClipPlayable* playable = rig.New<AnimationClipPlayable>();
    playable->SetClip(rig.AddClip(1.0f, {10, 0, 0}, {10, 0, 0}));
    ConnectAnimation(playable, mixer, 0, -1);
    mixer->SetInputWeight(0, -0.5f); // the base refuses it: the connection keeps weight 1
    EXPECT_FLOAT_EQ(mixer->GetInputWeight(0), 1.0f);
    // A layer's record weight a script sets negative never reaches the blend.
    AnimationLayerMixerPlayable* layers = rig.New<AnimationLayerMixerPlayable>();
    ConnectAnimation(mixer, layers, 0, -1);
    layers->SetLayerWeight(0, -2.0f);
    rig.Bind(*layers);
    rig.Evaluate(*layers);
    EXPECT_TRUE(std::isfinite(rig.Position(0).x));
    // The single non-additive layer goes into the output unblended, so x is the clip's 10. Used as
    // a blend factor, -2 would give -20.
    EXPECT_FLOAT_EQ(rig.Position(0).x, 10.0f);
    AnimationClipEventList events(kMemTempAlloc);
    layers->CollectEvents(events, 1.0f);
    EXPECT_TRUE(events.empty());
}

// ---- layer mixer ----

TEST_F(AnimationPlayablesTest, LayerMixerOverrideAndAdditiveCases)
{
    struct Case
    {
        const char* what;
        std::vector<float> layerX; // bone 0 x of each layer's input; bone 1 is 30 in layer 0, 10 x above
        std::vector<float> weights;
        std::vector<bool> additive;
        bool maskBone0OnLayer1; // layer 1's skeleton mask selects only bone 0 (path 100)
        float bone0;
        float bone1;
        bool inPlace;
    };
    // Bone 0 defaults to 0 and bone 1 to 1. The lone additive layer is added to these: 0 + 3 = 3
    // and 1 + 30 = 31. Under the mask, bone 1 keeps layer 0's 30. The half-weight override gives
    // (3 + 7) / 2 = 5 and (30 + 70) / 2 = 50. The half-weight additive layer gives 3 + 0.5 x 2 = 4
    // and 30 + 0.5 x 20 = 40.
    const Case cases[] = {
        {"one non-additive layer straight into the output", {3.0f}, {1.0f}, {false}, false, 3.0f, 30.0f, true},
        {"one additive layer alone goes the layered way", {3.0f}, {1.0f}, {true}, false, 3.0f, 31.0f, false},
        {"weight-1 override replaces under its mask only", {3.0f, 7.0f}, {1.0f, 1.0f}, {false, false}, true, 7.0f, 30.0f, false},
        {"weight-0.5 override", {3.0f, 7.0f}, {1.0f, 0.5f}, {false, false}, false, 5.0f, 50.0f, false},
        {"weight-0 layer skipped", {3.0f, 7.0f}, {1.0f, 0.0f}, {false, false}, false, 3.0f, 30.0f, false},
        {"additive layer adds by its weight", {3.0f, 2.0f}, {1.0f, 0.5f}, {false, true}, false, 4.0f, 40.0f, false},
    };
    for (const Case& c : cases)
    {
        Rig rig(2, 0);
        AnimationLayerMixerPlayable* layers = rig.New<AnimationLayerMixerPlayable>();
        for (size_t i = 0; i < c.layerX.size(); ++i)
        {
            FixedPlayable* input = rig.New<FixedPlayable>();
            input->positions = {float3{c.layerX[i], 0, 0, 0}, float3{i == 0 ? 30.0f : 10.0f * c.layerX[i], 0, 0, 0}};
            ConnectAnimation(input, layers, 0, -1);
            layers->SetInputWeight(static_cast<int>(i), c.weights[i]);
            layers->SetLayerAdditive(static_cast<int>(i), c.additive[i]);
        }
        if (c.maskBone0OnLayer1)
        {
            SkeletonMaskElement element{100u, 1.0f};
            SkeletonMask* mask = CreateSkeletonMask(1, &element, rig.allocator);
            layers->SetLayerMasks(1, FullHumanPoseMask(), mask);
            // The mask is freed before the mixer is bound or evaluated, so the mixer must not
            // depend on the caller's copy.
            DestroySkeletonMask(mask, rig.allocator);
        }
        rig.Bind(*layers);
        const uint64_t temporaries = GetAnimationTemporaryCount();
        rig.Evaluate(*layers);
        EXPECT_EQ(GetAnimationTemporaryCount() == temporaries, c.inPlace) << c.what;
        EXPECT_NEAR(rig.Position(0).x, c.bone0, 1e-5f) << c.what;
        EXPECT_NEAR(rig.Position(1).x, c.bone1, 1e-5f) << c.what;
    }
}

TEST_F(AnimationPlayablesTest, LayerMasksRootMotionAndRebinding)
{
    Rig rig(2, 0);
    rig.constant.rootMotion = true;
    DestroyEvaluationOutput(rig.output, rig.allocator);
    rig.output = CreateEvaluationOutput(rig.set, true, false, true, rig.allocator);
    // An avatar whose root-motion bone is node 0, named 100.
    AvatarConstant avatar;
    UInt32 names[1] = {100u};
    avatar.m_SkeletonNameIDCount = 1;
    // Bone 0 of the rig has id 100, so a mask that selects path 100 also selects the root-motion
    // bone.
    avatar.m_SkeletonNameIDArray.Set(names);
    avatar.m_RootMotionBoneIndex = 0;
    rig.constant.avatar = &avatar;

    // An outer mixer gives the layer mixer's chain a separate top, so the two marks can be checked
    // on different nodes.
    AnimationMixerPlayable* top = rig.New<AnimationMixerPlayable>();
    AnimationLayerMixerPlayable* layers = rig.New<AnimationLayerMixerPlayable>();
    ConnectAnimation(layers, top, 0, -1);
    FixedPlayable* base = rig.New<FixedPlayable>();
    base->positions = {float3{1, 0, 0, 0}, float3{2, 0, 0, 0}};
    base->velocity = float4{1.0f, 0.0f, 0.0f, 0.0f};
    FixedPlayable* over = rig.New<FixedPlayable>();
    over->positions = {float3{5, 0, 0, 0}, float3{6, 0, 0, 0}};
    over->velocity = float4{3.0f, 0.0f, 0.0f, 0.0f};
    ConnectAnimation(base, layers, 0, -1);
    ConnectAnimation(over, layers, 0, -1);
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 0.5f);

    struct Case
    {
        const char* what;
        std::vector<UInt32> paths; // layer 1's mask elements; 999 names no bound value
        bool rootAllowed;
        float velocity;
        float bone0;
        float bone1;
    };
    // Layer 1 has weight 0.5. With path 100 selected, the velocity is (1 + 3) / 2 = 2, bone 0 is
    // (1 + 5) / 2 = 3 and bone 1 stays 2. With path 101, bone 1 is (2 + 6) / 2 = 4, while bone 0
    // and the velocity stay at 1. The unknown 999 before 101 must not change that.
    const Case cases[] = {
        {"mask with the root-motion bone", {100u}, true, 2.0f, 3.0f, 2.0f},
        {"mask without it: no root motion from the layer", {101u}, false, 1.0f, 1.0f, 4.0f},
        {"unknown paths are skipped", {999u, 101u}, false, 1.0f, 1.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<SkeletonMaskElement> elements;
        for (UInt32 path : c.paths)
            elements.push_back(SkeletonMaskElement{path, 1.0f});
        SkeletonMask* mask = CreateSkeletonMask(static_cast<UInt32>(elements.size()), elements.data(), rig.allocator);
        rig.Bind(*top);
        // Binding and preparing first clears marks left by the setup or the case before, so the
        // marks seen below come from SetLayerMasks.
        top->PrepareBindings(rig.constant, rig.output);
        layers->SetLayerMasks(1, FullHumanPoseMask(), mask);
        DestroySkeletonMask(mask, rig.allocator);
        // Setting layer 1's masks marks the layer mixer and the top of its chain.
        EXPECT_TRUE(layers->BindingsDirty()) << c.what;
        EXPECT_TRUE(top->SubtreeDirty()) << c.what;
        // rig.Bind works on bindings alone, so the subtree mark is taken down by hand.
        top->SetSubtreeDirty(false);
        rig.Bind(*top);
        EXPECT_FALSE(layers->BindingsDirty());
        EXPECT_EQ(layers->IsRootMotionAllowed(1), c.rootAllowed) << c.what;
        EXPECT_TRUE(layers->IsRootMotionAllowed(0));
        rig.Evaluate(*top);
        EXPECT_NEAR(rig.output->motion->linearVelocity.x, c.velocity, 1e-5f) << c.what;
        EXPECT_NEAR(rig.Position(0).x, c.bone0, 1e-5f) << c.what;
        EXPECT_NEAR(rig.Position(1).x, c.bone1, 1e-5f) << c.what;
    }
}

// ---- pose and state-machine mixers ----

TEST_F(AnimationPlayablesTest, TransitionReconnectionSequences)
{
    Rig rig(1, 0);
    AnimationStateMachineMixerPlayable* machine = rig.New<AnimationStateMachineMixerPlayable>();
    AnimationMixerPlayable* a = rig.New<AnimationMixerPlayable>();
    AnimationMixerPlayable* b = rig.New<AnimationMixerPlayable>();
    AnimationPosePlayable* pose = rig.New<AnimationPosePlayable>();
    // The list type is spelled out because a and b differ in type from pose, and a bare list could
    // not be deduced. The order fixes the inputs: current mixer, next mixer, pose.
    for (AnimationPlayable* input : std::initializer_list<AnimationPlayable*>{a, b, pose})
        ConnectAnimation(input, machine, 0, -1);
    AnimationClip* clip = rig.AddClip(1.0f, {1, 0, 0}, {1, 0, 0});
    std::vector<AnimationClipPlayable*> aClips;
    for (AnimationMixerPlayable* mixer : {a, b})
    {
        for (int k = 0; k < 2; ++k)
        {
            AnimationClipPlayable* c = rig.New<AnimationClipPlayable>();
            c->SetClip(clip);
            ConnectAnimation(c, mixer, 0, -1);
            mixer->SetInputWeight(k, 0.5f);
            if (mixer == a)
                aClips.push_back(c);
        }
        ConnectAnimation(rig.New<AnimationPosePlayable>(), mixer, 0, -1);
    }
    machine->SetInputWeight(0, 0.6f);
    machine->SetInputWeight(1, 0.4f);
    machine->SetInputWeight(2, 0.0f);
    // The index runs against the input order: 1 names the current mixer at input 0, and 0 the next
    // one at input 1.
    EXPECT_EQ(machine->GetStateMixer(1), a);
    EXPECT_EQ(machine->GetStateMixer(0), b);
    EXPECT_EQ(machine->GetPoseInput(), pose);

    struct Step
    {
        const char* what;
        int op; // 0 interrupt, 1 finish, 2 transition(interrupting), 3 transition(finishing)
        AnimationPlayable* inputs[3];
        int poseSlot;
    };
    // The rows form one sequence, and the machine carries its state from row to row. From {a, b,
    // pose}, an interruption moves the pose to slot 0 and the current mixer to slot 2. Finishing
    // puts the next mixer first, the former current one second and the pose back at slot 2. That
    // is why the mixers have changed places after the first finish, and again after the second.
    const Step steps[] = {
        {"Interrupt: {pose, next, former current}", 0, {pose, b, a}, 0},
        {"an interruption while interrupted changes nothing", 2, {pose, b, a}, 0},
        {"FinishTransition restores {mixer, mixer, pose}", 1, {b, a, pose}, 2},
        {"Transition without interruption at slot 2 does nothing", 3, {b, a, pose}, 2},
        {"Transition(interrupting) interrupts", 2, {pose, a, b}, 0},
        {"Transition finishing from slot 0 finishes", 3, {a, b, pose}, 2},
        {"FinishTransition without interruption swaps the mixers", 1, {b, a, pose}, 2},
    };
    for (const Step& s : steps)
    {
        // Taken before the operation, because weights belong to slots and not to nodes. On the
        // interruption the pose therefore takes over 0.6 at slot 0, and a gets the 0 of slot 2.
        const float weight0 = machine->GetInputWeight(0);
        switch (s.op)
        {
            case 0: machine->Interrupt(true, true); break;
            case 1: machine->FinishTransition(); break;
            case 2: machine->Transition(true, true); break;
            default: machine->Transition(false, false); break;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(machine->GetInput(i).playable, s.inputs[i]) << s.what << " input " << i;
        EXPECT_EQ(machine->GetPoseSlot(), s.poseSlot) << s.what;
        if (s.op == 0)
        {
            EXPECT_FLOAT_EQ(machine->GetInputWeight(0), weight0) << s.what;
            EXPECT_FLOAT_EQ(machine->GetInputWeight(1), 0.4f) << s.what;
            EXPECT_FLOAT_EQ(machine->GetInputWeight(2), 0.0f) << s.what;
            EXPECT_TRUE(pose->GetFrozenMark());
            EXPECT_TRUE(machine->GetInterruptedMark());
        }
        if (s.op == 1)
        {
            EXPECT_FALSE(pose->GetFrozenMark());
            EXPECT_FLOAT_EQ(machine->GetInputWeight(1), 0.0f);
            EXPECT_FLOAT_EQ(machine->GetInputWeight(2), 0.0f);
        }
    }
    // The last finish ran without interruption: the old current mixer (a) waits at input 1 with
    // its clip inputs at weight 0 and without clips; the new current one keeps its clips.
    EXPECT_EQ(machine->GetInput(1).playable, a);
    for (AnimationClipPlayable* c : aClips)
        EXPECT_EQ(c->GetClip(), nullptr);
    EXPECT_FLOAT_EQ(a->GetInputWeight(0), 0.0f);
    EXPECT_FLOAT_EQ(a->GetInputWeight(1), 0.0f);
    // b was the former current mixer when Transition finished out of an interruption, and it still
    // has its clips: that finish leaves them in place.
    EXPECT_EQ(static_cast<AnimationClipPlayable*>(FindAnimationInput(*b, 0))->GetClip(), clip);
    EXPECT_FLOAT_EQ(b->GetInputWeight(0), 0.5f);
}

TEST_F(AnimationPlayablesTest, PosePlayableSnapshots)
{
    Rig rig(2, 0);
    AnimationPosePlayable* pose = rig.New<AnimationPosePlayable>();
    rig.Bind(*pose);
    // Never asked to capture: the reset snapshot (nothing written, the defaults complete).
    rig.output->valueMask->m_PositionValues[0] = false;
    rig.Evaluate(*pose);
    EXPECT_FALSE(rig.Written(0));
    EXPECT_FALSE(rig.Written(1));
    // The snapshot exists although no capture was asked for, with bone 0 at its default of 0.
    ASSERT_NE(pose->GetSnapshot(), nullptr);
    EXPECT_FLOAT_EQ(pose->GetSnapshot()->values->m_PositionValues[0].x, 0.0f);

    // A capture freezes what the given output held; a second capture overwrites the first.
    for (float x : {4.0f, 9.0f})
    {
        // A separate output is filled and freed before the pose is evaluated, so the snapshot has
        // to be a copy. Bone 1 is left unset in it, and that unwritten state is captured too.
        AnimationEvaluationOutput* held = CreateEvaluationOutput(rig.set, false, false, true, rig.allocator);
        held->values->m_PositionValues[0] = float3{x, 0, 0, 0};
        held->valueMask->m_PositionValues[0] = true;
        // The request comes first: PrepareBindings takes the capture and clears the request, so
        // one request gives one capture.
        pose->RequestCapture();
        pose->PrepareBindings(rig.constant, held);
        EXPECT_FALSE(pose->IsCaptureRequested());
        DestroyEvaluationOutput(held, rig.allocator);
        ClearValueMask(*rig.output->valueMask);
        rig.Evaluate(*pose);
        EXPECT_TRUE(rig.Written(0));
        EXPECT_FALSE(rig.Written(1));
        EXPECT_FLOAT_EQ(rig.Position(0).x, x);
    }
    // Without a request, preparing keeps the held pose.
    AnimationEvaluationOutput* other = CreateEvaluationOutput(rig.set, false, false, true, rig.allocator);
    // Without RequestCapture this output is ignored. Had it been captured, the 9 from the loop's
    // second round would be lost.
    pose->PrepareBindings(rig.constant, other);
    DestroyEvaluationOutput(other, rig.allocator);
    rig.Evaluate(*pose);
    EXPECT_FLOAT_EQ(rig.Position(0).x, 9.0f);
}
} // namespace animation_playables_tests
