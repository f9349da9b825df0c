// [Animation] The legacy component: its reports, play modes and queued clones, the manager's
// update lists (frame, fixed step, culled by renderers), the stored form, the network provider,
// and the module's clip-changed callback and callback arrays.
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationModuleRegistration.h"
#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"

namespace legacy_animation_test
{
namespace
{
class ComponentTest : public LegacyAnimationTest
{
protected:
    AnimationClip& Clip(const char* name, int wrapMode = AnimationState::kWrapDefault, float length = 1.0f, bool legacy = true)
    {
        AnimationClip& clip = NewClip(name, wrapMode, legacy);
        AddPosition(clip, "", {{0.0f, Vector3f(0, 0, 0)}, {length, Vector3f(1, 0, 0)}});
        Finish(clip);
        return clip;
    }
};

TEST_F(ComponentTest, ReportsOfTheFailureTable)
{
    GameObject& object = m_Harness->NewGameObject("Actor");
    AnimationClip& listed = Clip("Listed");
    AnimationClip& missing = Clip("Missing");
    AnimationClip& notLegacy = Clip("Generic", 0, 1.0f, false);
    Animation& animation = AddAnimation(object, {nullptr, &notLegacy, &listed}, &missing);
    auto& log = m_Harness->Log();
    log.Clear();
    EXPECT_FALSE(animation.PlayDefault(Animation::kStopAll));
    EXPECT_EQ(animation.GetStateCount(), 1u); // the null entry and the generic clip are skipped
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "The AnimationClip 'Generic' used by the Animation component 'Actor' must be marked as Legacy.");
    EXPECT_EQ(entries[0].mode & kLogModeWarning, kLogModeWarning);
    EXPECT_EQ(entries[0].instanceID, notLegacy.GetInstanceID());
    EXPECT_EQ(entries[1].message, "Default clip could not be found in attached animations list.");
    EXPECT_EQ(entries[1].mode & kLogModeLog, kLogModeLog);
    EXPECT_EQ(entries[1].instanceID, animation.GetInstanceID());

    // A state of another component is not attached.
    Animation& other = AddAnimation(m_Harness->NewGameObject("Other"), {&listed});
    log.Clear();
    animation.Play(*other.GetState(&listed), Animation::kStopSameLayer);
    EXPECT_EQ(log.Count("The animation state Listed could not be played because it is not attached to the animation component!\nYou have to provide an "
                        "animation state that is attached to the same animation component."),
              1u);
    EXPECT_EQ(animation.QueueCrossFade(*other.GetState(&listed), false, 0, 0.0f), nullptr);
    EXPECT_EQ(log.Entries().back().instanceID, animation.GetInstanceID());
    // No default clip at all: false, silently.
    animation.SetDefaultClip(nullptr);
    log.Clear();
    EXPECT_FALSE(animation.PlayDefault(Animation::kStopAll));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ComponentTest, PlayModesAndQueuedClones)
{
    // States start their clocks at the time manager's time: the updates run on its clock.
    // The manager's first frame leaves the time at 0 and its second advances it 0.02 s; later
    // frames follow the clock (each step below its maximum of 1/3 s).
    m_Harness->UseTimeManager();
    m_Harness->Step(0.1f);
    m_Harness->Step(0.1f);
    const auto update = [&](Animation& animation, float dt) {
        m_Harness->Step(dt);
        animation.UpdateAnimation(GetAnimationGlobalTime());
    };
    AnimationClip& walk = Clip("Walk");
    AnimationClip& wave = Clip("Wave");
    AnimationClip& blink = Clip("Blink", AnimationState::kWrapLoop);
    Animation& animation = AddAnimation(m_Harness->NewGameObject("Actor"), {&walk, &wave, &blink});
    AnimationState& walking = *animation.GetState(&walk);
    AnimationState& waving = *animation.GetState(&wave);
    AnimationState& blinking = *animation.GetState(&blink);
    blinking.SetLayer(1);
    animation.Play(blinking, Animation::kStopSameLayer);
    animation.Play(walking, Animation::kStopSameLayer);
    // Mode 0 leaves the other layer playing; mode 4 stops every layer.
    EXPECT_TRUE(blinking.IsEnabled());
    animation.Play(waving, Animation::kStopAll);
    EXPECT_FALSE(blinking.IsEnabled());
    EXPECT_FALSE(walking.IsEnabled());
    EXPECT_FLOAT_EQ(walking.GetWeight(), 0.0f);
    EXPECT_TRUE(waving.IsEnabled());

    // Mode 1 queues a clone that starts when its layer has no time left.
    update(animation, 0.25f);
    update(animation, 0.25f);
    animation.Play(walking, Animation::kQueue);
    ASSERT_EQ(animation.GetStateCount(), 4u);
    AnimationState* clone = animation.GetState("Walk - Queued Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetParentName(), "Walk");
    EXPECT_TRUE(clone->HasFlag(AnimationState::kIsClone));
    update(animation, 0.25f);
    EXPECT_FALSE(clone->IsEnabled());
    EXPECT_EQ(animation.GetQueuedCount(), 1u);
    update(animation, 0.3f); // the wave passes its end: the clone starts
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_FALSE(waving.IsEnabled());
    EXPECT_EQ(animation.GetQueuedCount(), 0u);
    for (int i = 0; i < 3; ++i)
        update(animation, 0.3f);
    EXPECT_EQ(animation.GetStateCount(), 4u);
    EXPECT_TRUE(clone->IsEnabled());
    // The update that passes the clone's end deletes it.
    update(animation, 0.3f);
    EXPECT_EQ(animation.GetStateCount(), 3u);
    EXPECT_EQ(animation.GetState("Walk - Queued Clone"), nullptr);
    EXPECT_FALSE(animation.IsPlaying());
}

TEST_F(ComponentTest, QueuedClonesAreBounded)
{
    AnimationClip& walk = Clip("Walk", AnimationState::kWrapLoop);
    Animation& animation = AddAnimation(m_Harness->NewGameObject("Actor"), {&walk});
    AnimationState& walking = *animation.GetState(&walk);
    animation.Play(walking, Animation::kStopSameLayer);
    for (int i = 0; i < Animation::kMaxQueuedClones; ++i)
        ASSERT_NE(animation.QueueCrossFade(walking, false, 0, 0.0f), nullptr);
    m_Harness->Log().Clear();
    EXPECT_EQ(animation.QueueCrossFade(walking, false, 0, 0.0f), nullptr);
    EXPECT_EQ(m_Harness->Log().Count("already holds 64 queued clones"), 1u);
    EXPECT_EQ(animation.GetStateCount(), 1u + Animation::kMaxQueuedClones);
}

TEST_F(ComponentTest, ManagerListsFollowThePhysicsFlagAndVisibility)
{
    AnimationManager& manager = *GetAnimationManager();
    AnimationClip& walk = Clip("Walk", AnimationState::kWrapLoop);
    Animation& frame = AddAnimation(m_Harness->NewGameObject("Frame"), {&walk});
    Animation& physics = AddAnimation(m_Harness->NewGameObject("Physics"), {&walk});
    physics.SetAnimatePhysics(true);
    frame.Play(*frame.GetState(&walk), 0);
    physics.Play(*physics.GetState(&walk), 0);
    EXPECT_EQ(frame.GetManagerNode().GetOwner(), &frame);
    auto contains = [](List<Animation>& list, Animation& animation) {
        for (ListNode<Animation>* node = list.front(); node != nullptr; node = list.next(*node))
            if (node->GetOwner() == &animation)
                return true;
        return false;
    };
    EXPECT_TRUE(contains(manager.GetFrameList(), frame));
    EXPECT_TRUE(contains(manager.GetFixedList(), physics));
    EXPECT_FALSE(contains(manager.GetFrameList(), physics));
    // Each pass advances only its own list.
    manager.UpdateList(manager.GetFixedList(), 0.5);
    EXPECT_NEAR(physics.GetStateAt(0)->GetTime(), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(frame.GetStateAt(0)->GetTime(), 0.0);

    // Culled by its renderer: out of the lists while invisible, caught up at once when shown.
    GameObject& body = m_Harness->NewGameObject("Body");
    Renderer* renderer = static_cast<Renderer*>(AddComponentByName(&body, "MeshRenderer", nullptr));
    ASSERT_NE(renderer, nullptr);
    Animation& culled = AddAnimation(body, {&walk});
    culled.SetCullingType(Animation::kCullingBasedOnRenderers);
    culled.Play(*culled.GetState(&walk), 0);
    EXPECT_EQ(culled.GetCullingRendererCount(), 1u);
    EXPECT_FALSE(culled.IsVisible());
    EXPECT_FALSE(culled.IsInManagerList());
    Object::InvokeEvent(renderer, 0); // became visible
    EXPECT_TRUE(culled.IsVisible());
    EXPECT_TRUE(culled.IsInManagerList());
    Object::InvokeEvent(renderer, 1); // became invisible (not in a renderer scene: not visible)
    EXPECT_FALSE(culled.IsInManagerList());
    // Stored types 2 and 3 read as 1.
    for (int stored : {2, 3})
    {
        culled.SetCullingType(stored);
        EXPECT_EQ(culled.GetCullingType(), Animation::kCullingBasedOnRenderers);
    }
    // Not playing: the world's slots do nothing, and play-on-load waits for play.
    SetIsWorldPlaying(false);
    frame.AddToManager();
    EXPECT_TRUE(frame.IsInManagerList());
    SetIsWorldPlaying(true);
}

TEST_F(ComponentTest, StoredFormKeepsItsFieldsAndReadsOldCullingTypes)
{
    AnimationClip& walk = Clip("Walk");
    Animation& source = AddAnimation(m_Harness->NewGameObject("Source"), {&walk, nullptr}, &walk);
    source.SetWrapMode(AnimationState::kWrapPingPong);
    source.SetAnimatePhysics(true);
    source.SetCullingType(3);
    const std::vector<uint8_t> bytes = WriteBytes(source);
    Animation& read = AddAnimation(m_Harness->NewGameObject("Read"), {});
    ReadBytes<BinaryReadTransfer>(bytes, read);
    EXPECT_EQ(read.GetClipCount(), 2);
    EXPECT_EQ(read.GetDefaultClip(), &walk);
    EXPECT_EQ(read.GetWrapMode(), AnimationState::kWrapPingPong);
    EXPECT_TRUE(read.GetAnimatePhysics());
    EXPECT_EQ(read.GetCullingType(), Animation::kCullingBasedOnRenderers);
}

TEST_F(ComponentTest, NetworkProviderReadsAndWritesEachState)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    AnimationClip& a = Clip("A", AnimationState::kWrapLoop, 2.0f);
    AnimationClip& b = Clip("B", AnimationState::kWrapLoop, 2.0f);
    Animation& animation = AddAnimation(m_Harness->NewGameObject("Actor"), {&a, &b});
    ASSERT_EQ(provider->GetStateCount(animation), 2);
    const AnimationStateNetworkRecord in[2] = {{true, 0.25f, 1.5f}, {false, 0.75f, 0.5f}};
    provider->ReadStates(animation, in, 2);
    AnimationStateNetworkRecord out[2] = {};
    provider->WriteStates(animation, out, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(out[i].enabled, in[i].enabled);
        EXPECT_FLOAT_EQ(out[i].weight, in[i].weight);
        EXPECT_FLOAT_EQ(out[i].time, in[i].time);
    }
    EXPECT_FLOAT_EQ(animation.GetStateAt(0)->GetWrappedTime(), 1.5f);
}

TEST_F(ComponentTest, ClipChangesReachTheirStates)
{
    AnimationClip& walk = Clip("Walk", AnimationState::kWrapLoop);
    Animation& first = AddAnimation(m_Harness->NewGameObject("First"), {&walk});
    Animation& second = AddAnimation(m_Harness->NewGameObject("Second"), {&walk});
    first.Play(*first.GetState(&walk), 0);
    second.Play(*second.GetState(&walk), 0);
    first.UpdateAnimation(0.1);
    second.UpdateAnimation(0.1);
    ASSERT_FALSE(first.GetBoundCurves().empty());
    // A reload with a longer range: both states take it at once and rebind at the next sample.
    walk.GetPositionCurves()[0].curve.GetKeys().back().time = 3.0f;
    walk.GetPositionCurves()[0].curve.InvalidateCache();
    walk.AfterLoad(0);
    for (Animation* animation : {&first, &second})
    {
        EXPECT_FLOAT_EQ(animation->GetStateAt(0)->GetRangeStop(), 3.0f);
        EXPECT_NE(animation->GetStateAt(0)->GetDirtyMask() & AnimationState::kRebindCurves, 0);
    }
    // Destroyed: the states keep their range, lose the clip, and bind nothing at the next sample.
    DeleteObjectInternal(&walk);
    m_Clips.erase(std::find(m_Clips.begin(), m_Clips.end(), &walk));
    AnimationState& state = *first.GetStateAt(0);
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_FLOAT_EQ(state.GetRangeStop(), 3.0f);
    first.UpdateAnimation(0.2);
    first.Sample();
    EXPECT_TRUE(first.GetBoundCurves().empty());
}

void CountingCallback() {}
void OtherCallback() {}

TEST(AnimationModule, CallbackArrayIsBoundedAndRemovesTheFirstOccurrence)
{
    CallbackArrayWithArgs<> callbacks;
    callbacks.Register(&CountingCallback);
    callbacks.Register(&OtherCallback);
    callbacks.Register(&CountingCallback);
    callbacks.Unregister(&CountingCallback);
    ASSERT_EQ(callbacks.GetNumRegistered(), 2u);
    EXPECT_EQ(callbacks.GetEntry(0).function, reinterpret_cast<void*>(&OtherCallback));
    EXPECT_EQ(callbacks.GetEntry(1).function, reinterpret_cast<void*>(&CountingCallback));
    while (callbacks.GetNumRegistered() < kMaxCallback)
        callbacks.Register(&OtherCallback);
    ScriptingTestHarness::LogEntryCapture log;
    EXPECT_FALSE(callbacks.Register(&CountingCallback));
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(callbacks.GetNumRegistered(), kMaxCallback);
    EXPECT_EQ(callbacks.GetEntry(kMaxCallback - 1).function, reinterpret_cast<void*>(&OtherCallback));
}

TEST_F(ComponentTest, ModuleInstallsItsHooks)
{
    EXPECT_EQ(GetClipChangedCallback(), &OnClipChanged);
    EXPECT_NE(GetAnimationManager(), nullptr);
}
} // namespace
} // namespace legacy_animation_test
