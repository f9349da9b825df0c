// [Animator] The component on a rig of game objects: its stored form and reset, its bindings
// and own graph, the state-machine and write passes run through the director's phases (the
// two-state controller's cross-fade on the bones), culling, root motion, the parameter codes and
// state queries, and the internal calls by their registered names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Runtime/Animation/Quorrel/AvatarSteps.h"
#include "Runtime/Animation/Quorrel/BuiltinNameTable.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/HumanoidRigSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace animator_test
{
namespace
{
constexpr float kFrame = 1.0f / 30.0f;

/// The demo's rig: Rig/Arm/Hand, Idle holding the arm at x 0 and Walk moving it from 0 to 1
/// over a second; the hand's scale grows in Walk.
struct DemoRig
{
    GameObject* root = nullptr;
    Animator* animator = nullptr;
    AnimationClip* idle = nullptr;
    AnimationClip* walk = nullptr;
};


class AnimatorFixture : public AnimatorTest
{
protected:
    // `fade` is the length of the cross-fade in seconds. Both clips hold the arm at y -1 while a
    // new arm lies at 0, so a test can tell from y alone whether the bones were written, whatever
    // the state of the fade.
    DemoRig Demo(float fade = 0.25f)
    {
        DemoRig rig;
        rig.idle = Clip("Idle", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(0, -1, 0)}, {"Arm/Hand", 3, Vector3f(1, 1, 1), Vector3f(1, 1, 1)}});
        rig.walk = Clip("Walk", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(1, -1, 0)}, {"Arm/Hand", 3, Vector3f(1, 1, 1), Vector3f(2, 2, 2)}});
        AnimatorController* controller = Controller("Idle", "Walk", "moving", fade, rig.idle, rig.walk);
        rig.root = &Rig("Rig", {"Arm", "Hand"});
        rig.animator = &AddAnimator(*rig.root, controller);
        return rig;
    }
};

template <class F>
F Call(const char* name)
{
    // Registration has to come before the lookup. The lookup yields an untyped pointer, so F must
    // spell the native signature exactly; nothing checks it. A name that is not registered fails
    // the test with that name in the message.
    RegisterAllInternalCalls();
    void* function = mr::InternalCallRegistry::Global().Resolve(name);
    EXPECT_NE(function, nullptr) << name;
    return reinterpret_cast<F>(function);
}

template <class F>
std::string ThrownMessage(F run)
{
    // Turns the outcome into one string, "Class: message" or "none", so one comparison covers the
    // exception's type, its text and the case that nothing was thrown. Exceptions of other types
    // pass through.
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return std::string(e.Object()->GetClass()->m_Name) + ": " + e.Get()->get_Message().ToUtf8();
    }
    return "none";
}

// ---- component ----

struct OldStoredAnimator
{
    // Written under the type name "Animator", so the reader takes the bytes for a stored animator.
    // `version` picks the layout and must be set before Store: up to 2 the last field is the bool
    // m_AnimatePhysics, from 3 on it is the integer m_UpdateMode.
    int version = 2;
    bool animatePhysics = true;
    int32_t culling = 1;
    static const char* GetTypeString() { return "Animator"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(culling, "m_CullingMode");
        if (version <= 2)
            t.Transfer(animatePhysics, "m_AnimatePhysics");
        else
        {
            int32_t mode = animatePhysics ? 1 : 0;
            t.Transfer(mode, "m_UpdateMode");
        }
        // The older layout ends on a one-byte bool; the padding brings the stream back to its
        // alignment.
        t.Align();
    }
};
struct AnimatorTypeName
{
    static constexpr const char* kTypeName = "Animator";
};

TEST_F(AnimatorFixture, StoredVersionsResetAndOutOfRangeModes)
{
    struct Case
    {
        int version;
        bool animatePhysics;
        int32_t wantMode;
    };
    // In version 2 the bool becomes a mode, true giving 1 and false 0. In version 3 the stored
    // integer 1 is taken as it is.
    for (const Case& c : {Case{2, true, 1}, Case{2, false, 0}, Case{3, true, 1}})
    {
        SCOPED_TRACE(c.version);
        OldStoredAnimator old;
        old.version = c.version;
        old.animatePhysics = c.animatePhysics;
        StoredObject stored = Store(old);
        Animator& animator = AddAnimator(m_Harness->NewGameObject("Read"), nullptr);
        // Mode 2 is expected by none of the cases, so a 0 or 1 afterwards must come from the read.
        animator.SetUpdateMode(2);
        ObjectTransferVia<AnimatorTypeName> via{&animator};
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_EQ(animator.GetUpdateMode(), c.wantMode);
        EXPECT_EQ(animator.GetCullingMode(), 1);
    }

    // Reset leaves the two flags the reset does not name.
    Animator& animator = AddAnimator(m_Harness->NewGameObject("Reset"), nullptr);
    // The five settings are moved away from what the checks expect of a reset object, except that
    // the first two must survive. Root motion goes back to off, the update mode to 0 and the
    // transform hierarchy to true.
    animator.SetLinearVelocityBlending(true);
    animator.SetAllowConstantClipSamplingOptimization(false);
    animator.SetApplyRootMotion(true);
    animator.SetUpdateMode(1);
    animator.SetHasTransformHierarchy(false);
    animator.Reset();
    EXPECT_TRUE(animator.GetLinearVelocityBlending());
    EXPECT_FALSE(animator.GetAllowConstantClipSamplingOptimization());
    EXPECT_FALSE(animator.GetApplyRootMotion());
    EXPECT_EQ(animator.GetUpdateMode(), 0);
    EXPECT_TRUE(animator.GetHasTransformHierarchy());

    // Modes outside their range, as a file may store them: logged, and the default used.
    OldStoredAnimator bad;
    bad.version = 3;
    bad.culling = 7;
    StoredObject stored = Store(bad);
    Animator& read = AddAnimator(m_Harness->NewGameObject("Bad"), nullptr);
    ObjectTransferVia<AnimatorTypeName> via{&read};
    CheckedRead(stored.tree, stored.bytes, via);
    // Cleared after the read, so the one message counted below comes from AfterLoad. The update
    // mode in this record is a valid 1, which leaves the culling mode as the value to complain
    // about.
    m_Harness->Log().Clear();
    read.AfterLoad(0);
    EXPECT_EQ(read.GetCullingMode(), 0);
    EXPECT_EQ(m_Harness->Log().Count("Animator: culling mode 7 is out of range, using 0"), 1u);
}

TEST_F(AnimatorFixture, CullingModeZeroIsVisibleWithoutRenderersAndMotionMessagesForward)
{
    DemoRig rig = Demo();
    rig.animator->UpdateVisibility();
    EXPECT_TRUE(rig.animator->IsVisible());
    EXPECT_TRUE(rig.animator->GetVisibleRenderers().empty());

    // "OnDidModifyMotion" and "OnDidDeleteMotion" both release the bindings and tell the
    // dependents "OnDidDeleteMotion": a dependent animator drops its bindings too.
    for (const MessageIdentifier* message : {&kDidModifyMotion, &kDidDeleteMotion})
    {
        // `other` is new in each round, while `rig` is bound again by EnsureBound, because the
        // message of the first round released its bindings.
        DemoRig other = Demo();
        ASSERT_TRUE(rig.animator->EnsureBound());
        ASSERT_TRUE(other.animator->EnsureBound());
        // This makes `other` a dependent of the first animator. The message is sent to the first
        // one alone, so the second can lose its bindings only through this link.
        rig.animator->GetDependents().AddUser(other.animator->GetDependents());
        MessageData data;
        rig.animator->SendMessageAny(*message, data);
        EXPECT_FALSE(rig.animator->IsBound());
        EXPECT_FALSE(other.animator->IsBound());
        // Cuts the link, so that the next round starts with its own `other` as the single
        // dependent.
        rig.animator->GetDependents().Clear();
    }
}

TEST_F(AnimatorFixture, TrackedRenderersDecideVisibilityAndLeaveWhenDestroyed)
{
    DemoRig rig = Demo();
    Animator& animator = *rig.animator;
    GameObject& hand = *Child(*rig.root, "Arm/Hand").GetGameObject();
    Renderer* renderer = static_cast<Renderer*>(AddComponentByName(&hand, "MeshRenderer", nullptr));
    ASSERT_NE(renderer, nullptr);
    // Culling mode 0 tracks no renderer and counts as visible.
    animator.UpdateVisibility();
    EXPECT_TRUE(animator.GetVisibleRenderers().empty());
    EXPECT_TRUE(animator.IsVisible());
    // Mode 1 tracks the renderer below; it is not in a scene, so the animator is invisible
    // until the renderer says it became visible.
    animator.SetCullingMode(Animator::kCullUpdateTransforms);
    ASSERT_EQ(animator.GetVisibleRenderers().size(), 1u);
    // The list holds instance IDs, not pointers.
    EXPECT_EQ(animator.GetVisibleRenderers()[0], renderer->GetInstanceID());
    EXPECT_FALSE(animator.IsVisible());
    // No UpdateVisibility call stands between the event and the check: the renderer's event by
    // itself has to change the animator's state.
    Object::InvokeEvent(renderer, 0);
    EXPECT_TRUE(animator.IsVisible());
    // Destroyed, the renderer leaves the list and visibility is recomputed without it.
    DestroyObjectHighLevel(renderer);
    EXPECT_TRUE(animator.GetVisibleRenderers().empty());
    EXPECT_FALSE(animator.IsVisible());
}

// ---- bindings ----

TEST_F(AnimatorFixture, BindsTheSetsTransformsAndForgetsDestroyedOnes)
{
    DemoRig rig = Demo();
    Animator& animator = *rig.animator;
    ASSERT_TRUE(animator.EnsureBound());
    EXPECT_TRUE(animator.HasBoundPlayables());
    ASSERT_NE(animator.GetControllerPlayable(), nullptr);
    EXPECT_EQ(animator.GetControllerPlayables().size(), 1u);
    // Both clips animate the same two paths, so their four channels share two transforms.
    ASSERT_EQ(animator.GetBoundTransformCount(), 2u);
    EXPECT_EQ(animator.GetBoundTransform(0), &Child(*rig.root, "Arm"));
    EXPECT_EQ(animator.GetBoundTransform(1), &Child(*rig.root, "Arm/Hand"));
    // With its own output as the single source the animator uses the controller's animation set
    // itself. The script graph test below shows the other case, where a merged set is built.
    EXPECT_EQ(animator.GetAnimationSet(), static_cast<AnimatorController*>(animator.GetRuntimeAnimatorController())->GetAnimationSet());

    // A transform destroyed while bound is cleared; the writes skip it.
    GameObject& hand = *Child(*rig.root, "Arm/Hand").GetGameObject();
    m_Harness->Destroy(hand);
    // The slot stays and becomes null instead of being removed, so index 0 still means the arm in
    // the frames that follow.
    EXPECT_EQ(animator.GetBoundTransform(1), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame(kFrame);
    EXPECT_NEAR(Child(*rig.root, "Arm").GetLocalPosition().y, -1.0f, 1e-5f);

    // No avatar constant and no hierarchy: unbound, and the passes skip it.
    GameObject& bare = Rig("Bare", {"Arm"});
    Animator& unbound = AddAnimator(bare, nullptr);
    // The flag is cleared before the controller is set, so the binding below is attempted with
    // neither bone transforms nor an avatar to take a skeleton from.
    unbound.SetHasTransformHierarchy(false);
    unbound.SetRuntimeAnimatorController(animator.GetRuntimeAnimatorController());
    EXPECT_FALSE(unbound.EnsureBound());
    EXPECT_FALSE(unbound.HasAvatarBindings());
    Frame(kFrame);
    // Both clips hold the arm at y -1, so a position of zero proves that no write reached it.
    EXPECT_EQ(Child(bare, "Arm").GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(AnimatorFixture, AvatarRootIsTheBestMatchingCandidate)
{
    // Skeleton of "Hips/Spine/Chest": a rig holding it two levels down binds there.
    auto avatarOf = [&](const std::vector<std::string>& paths) {
        // Builds an avatar whose skeleton is a single chain. The paths must be listed from the top
        // down, each one continuing the one before, since node i gets node i - 1 as its parent.
        // Three paths give four nodes: node 0 with id 0 for the root, and nodes 1 to 3 with the
        // hashes of their full paths.
        Avatar* avatar = NewAsset<Avatar>(ClassType::Avatar, "Skeleton");
        quorrel::memory::ChainedAllocator arena(kMemAnimation);
        quorrel::AvatarConstant* constant = quorrel::AllocateBlobRecord<quorrel::AvatarConstant>(&arena);
        quorrel::Skeleton* skeleton = quorrel::AllocateBlobRecord<quorrel::Skeleton>(&arena);
        const UInt32 n = static_cast<UInt32>(paths.size() + 1);
        skeleton->m_NodeCount = skeleton->m_IDCount = n;
        quorrel::Node* nodes = quorrel::AllocateBlobElements<quorrel::Node>(&arena, n);
        UInt32* ids = quorrel::AllocateBlobElements<UInt32>(&arena, n);
        for (UInt32 i = 0; i < n; ++i)
        {
            nodes[i].m_ParentId = static_cast<SInt32>(i) - 1;
            ids[i] = i == 0 ? 0u : Hash(paths[i - 1]);
        }
        skeleton->m_Node.Set(nodes);
        skeleton->m_ID.Set(ids);
        constant->m_AvatarSkeleton.Set(skeleton);
        EXPECT_TRUE(avatar->SetAvatarConstant(*constant));
        return avatar;
    };
    Avatar* avatar = avatarOf({"Hips", "Hips/Spine", "Hips/Spine/Chest"});
    GameObject& actor = Rig("Actor", {"Model", "Armature", "Hips", "Spine", "Chest"});
    Animator& animator = AddAnimator(actor, nullptr);
    animator.SetAvatar(avatar);
    DemoRig rig = Demo();
    animator.SetRuntimeAnimatorController(rig.animator->GetRuntimeAnimatorController());
    animator.EnsureBound();
    // Seen from "Armature" the three paths "Hips", "Hips/Spine" and "Hips/Spine/Chest" resolve.
    // Seen from "Model" they would start with "Armature/", and their hashes would match nothing in
    // the skeleton.
    EXPECT_EQ(animator.FindAvatarRoot(), &Child(actor, "Model/Armature"));

    // Two candidates of equal score: the shallower, earlier one.
    GameObject& twice = Rig("Twice", {"A", "Hips", "Spine", "Chest"});
    // A second branch with the same three bones below it. "A" and "B" lie at the same depth, so
    // the order below "Twice" decides, and "A" was attached first.
    GameObject& second = m_Harness->NewGameObject("B");
    second.QueryTransform()->SetParent(twice.QueryTransform(), 0);
    GameObject& hips = m_Harness->NewGameObject("Hips");
    hips.QueryTransform()->SetParent(second.QueryTransform(), 0);
    GameObject& spine = m_Harness->NewGameObject("Spine");
    spine.QueryTransform()->SetParent(hips.QueryTransform(), 0);
    GameObject& chest = m_Harness->NewGameObject("Chest");
    chest.QueryTransform()->SetParent(spine.QueryTransform(), 0);
    Animator& equal = AddAnimator(twice, rig.animator->GetRuntimeAnimatorController());
    equal.SetAvatar(avatar);
    equal.EnsureBound();
    EXPECT_EQ(equal.FindAvatarRoot(), &Child(twice, "A"));
}

TEST_F(AnimatorFixture, AScriptGraphOutputJoinsTheAnimationSetAndTheOwnOutputCanBeRemoved)
{
    DemoRig rig = Demo();
    Animator& animator = *rig.animator;
    ASSERT_TRUE(animator.EnsureBound());
    // The controller's clips scale the hand; this one moves it. The path is known but the channel
    // is new, which makes three transform bindings out of two: the arm's position, the hand's
    // scale and the hand's position.
    AnimationClip* extra = Clip("Wave", 1.0f, {{"Arm/Hand", 1, Vector3f(0, 0, 0), Vector3f(0, 1, 0)}});
    PlayableGraph* graph = CreateGraph();
    AnimationClipPlayable* clip = NewPooledPlayable<AnimationClipPlayable>();
    graph->AddPlayable(clip);
    clip->SetClip(extra);
    AnimationPlayableOutput* output = ONDREL_NEW(AnimationPlayableOutput, kMemDirector)(Hash("Script"), graph);
    output->SetSourcePlayable(clip);
    // Setting the target is what ties the output of a foreign graph to the animator: its bound
    // outputs go from one to two. The bindings must then be made again to take in the new clip.
    output->SetTarget(&animator);
    ASSERT_EQ(animator.GetBoundOutputCount(), 2u);
    ASSERT_TRUE(animator.EnsureBound());
    // The set is made of both outputs' clips: the controller's two and the script's one.
    EXPECT_EQ(animator.GetClipList().size(), 3u);
    EXPECT_NE(animator.GetAnimationSet(), static_cast<AnimatorController*>(animator.GetRuntimeAnimatorController())->GetAnimationSet());
    EXPECT_EQ(animator.GetAnimationSet()->m_TransformBindingCount, 3u);

    // Removing the output of the own controller playable forgets the playable, which lives on.
    AnimatorControllerPlayable* own = animator.GetControllerPlayable();
    // The handle is taken before the source is cleared, since the animator no longer gives out the
    // playable afterwards. It is how the test sees that the playable still exists.
    HPlayable handle = own->GetHandle();
    animator.GetOutput()->SetSourcePlayable(nullptr);
    EXPECT_EQ(animator.GetControllerPlayable(), nullptr);
    EXPECT_TRUE(handle.IsValid());
    // The animator's own output no longer counts without a source; the script's output remains.
    EXPECT_EQ(animator.GetBoundOutputCount(), 1u);
    // The output lets go of the animator before its graph is destroyed.
    output->SetTarget(nullptr);
    DestroyGraph(graph->GetHandle());
}

TEST_F(AnimatorFixture, TheOwnControllerPlayableIsEvaluatedFirst)
{
    // A script graph holds the arm at 5 5 5 with weight 1: evaluated after the controller, it
    // decides the arm, whichever order the outputs come in.
    DemoRig rig = Demo();
    Animator& animator = *rig.animator;
    ASSERT_TRUE(animator.EnsureBound());
    AnimationClip* hold = Clip("Hold", 1.0f, {{"Arm", 1, Vector3f(5, 5, 5), Vector3f(5, 5, 5)}});
    PlayableGraph* graph = CreateGraph();
    AnimationClipPlayable* clip = NewPooledPlayable<AnimationClipPlayable>();
    graph->AddPlayable(clip);
    clip->SetClip(hold);
    AnimationPlayableOutput* output = ONDREL_NEW(AnimationPlayableOutput, kMemDirector)(Hash("Script"), graph);
    output->SetSourcePlayable(clip);
    output->SetTarget(&animator);
    Frame(kFrame);
    dynamic_array<PlayableOutput*> order(kMemTempAlloc);
    // The script's output is put first on purpose. Evaluated in list order, the controller would
    // come last and leave the arm at y -1 instead of 5 5 5.
    order.push_back(output);
    order.push_back(animator.GetOutput());
    Animator::UpdateAnimators(order, true, true, false);
    EXPECT_EQ(Child(*rig.root, "Arm").GetLocalPosition(), Vector3f(5, 5, 5));
    output->SetTarget(nullptr);
    DestroyGraph(graph->GetHandle());
}

// ---- update ----

TEST_F(AnimatorFixture, TheControllerCrossFadesTheBonesThroughTheDirectorPhases)
{
    DemoRig rig = Demo(0.25f);
    Animator& animator = *rig.animator;
    Transform& arm = Child(*rig.root, "Arm");
    Transform& hand = Child(*rig.root, "Arm/Hand");
    // The hash stands for the parameter's name in the calls below. 6 is the number of characters
    // in "moving", without a terminating zero.
    const int32_t moving = Animator::StringToHash("moving", 6);
    AnimatorStateInfo info;
    float previousWeight = 0.0f;
    int transitionFrames = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        if (frame == 5)
        {
            // Set before the frame is run, so the update of frame 5 already sees it. The result 1
            // means that a controller playable took the value.
            EXPECT_EQ(animator.SetBool(moving, true), 1);
        }
        Frame(kFrame);
        ASSERT_TRUE(animator.GetCurrentStateInfo(0, info));
        if (frame < 5)
        {
            EXPECT_EQ(info.nameID, Hash("Idle")) << frame;
            EXPECT_FALSE(animator.IsInTransition(0)) << frame;
            EXPECT_NEAR(arm.GetLocalPosition().x, 0.0f, 1e-6f) << frame;
            continue;
        }
        AnimatorControllerPlayable& playable = *animator.GetControllerPlayable();
        const quorrel::StateMachineMemory& memory = *playable.GetStateMachineMemory(0);
        const bool fading = animator.IsInTransition(0);
        transitionFrames += fading ? 1 : 0;
        EXPECT_EQ(fading, memory.m_InTransition != 0) << frame;
        // Walk's share of the pose: the transition's progress, held at 1 at most, and a full 1
        // once Walk is the current state. It must never fall from one frame to the next.
        const float w = fading ? std::min(memory.m_TransitionTime, 1.0f) : 1.0f;
        EXPECT_GE(w, previousWeight) << frame;
        previousWeight = w;
        // Walk's arm runs from x 0 to 1 over its second (the state's normalised time), blended
        // over Idle's 0 by the fade's weight; the hand's scale grows the same way.
        AnimatorStateInfo walk;
        // Index 0 is the current state and 1 the next one. Walk is the next state during the fade
        // and the current one after it.
        ASSERT_TRUE(animator.GetAnimatorStateInfo(0, fading ? 1 : 0, walk)) << frame;
        EXPECT_EQ(walk.nameID, Hash("Walk")) << frame;
        // The whole part of the normalised time counts finished loops and is dropped. The 35
        // frames from frame 5 on last about 1.17 seconds, so Walk may pass its end once. With w
        // 0.4 and walkX 0.1 the arm must be at x 0.04 and the hand's scale at 1.04.
        const float walkX = walk.normalizedTime - std::floor(walk.normalizedTime);
        EXPECT_NEAR(arm.GetLocalPosition().x, w * walkX, 1e-4f) << frame;
        EXPECT_NEAR(arm.GetLocalPosition().y, -1.0f, 1e-6f) << frame;
        EXPECT_NEAR(hand.GetLocalScale().x, 1.0f + w * walkX, 1e-4f) << frame;
        // While the fade runs, the current state is still Idle; it changes to Walk when the fade
        // has ended.
        EXPECT_EQ(info.nameID, Hash(fading ? "Idle" : "Walk")) << frame;
    }
    // A quarter second of fading at 30 frames a second.
    EXPECT_GE(transitionFrames, 7);
    // 0.25 seconds are 7.5 frames, so 7 or 8 of them see the transition, depending on where its
    // ends fall.
    EXPECT_LE(transitionFrames, 8);
}

TEST_F(AnimatorFixture, AnimatorsOfOneHierarchyShareOneWriteJob)
{
    // The outer rig animates its arm; an animator on the hand animates the hand's own child.
    DemoRig rig = Demo();
    GameObject& hand = *Child(*rig.root, "Arm/Hand").GetGameObject();
    GameObject& finger = m_Harness->NewGameObject("Finger");
    finger.QueryTransform()->SetParent(hand.QueryTransform(), 0);
    AnimationClip* curl = Clip("Curl", 1.0f, {{"Finger", 1, Vector3f(0, 0, 0), Vector3f(0, 0, 1)}});
    AnimationClip* rest = Clip("Rest", 1.0f, {{"Finger", 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0)}});
    // "Curl" is the first state and so plays without any parameter being set.
    Animator& inner = AddAnimator(hand, Controller("Curl", "Rest", "rest", 0.1f, curl, rest));
    // A separate rig is a hierarchy of its own.
    DemoRig other = Demo();
    for (int i = 0; i < 6; ++i)
        Frame(kFrame);
    // Three animators but two jobs: the one on the hand lies inside the first rig and shares its
    // job, and the separate rig has its own.
    EXPECT_EQ(Animator::GetLastWriteJobCount(), 2);
    // Curl moves the finger one unit a second along z, so six frames of a thirtieth give 0.2.
    EXPECT_NEAR(finger.QueryTransform()->GetLocalPosition().z, 6 * kFrame, 1e-4f);
    EXPECT_NEAR(Child(*rig.root, "Arm").GetLocalPosition().y, -1.0f, 1e-6f);
    EXPECT_NEAR(Child(*other.root, "Arm").GetLocalPosition().y, -1.0f, 1e-6f);
    EXPECT_TRUE(inner.IsBound());
}

TEST_F(AnimatorFixture, ManyAnimatorsGiveTheSameBonesInlineAndOnOneAndFourWorkers)
{
    // Rigs of their own and a rig with a second animator on its hand, each fading at its own
    // frame: their poses and writes run on the workers, and every bone of every frame has the
    // same bits whatever the worker count.
    const int32_t moving = Animator::StringToHash("moving", 6);
    // Plays the same scene with the given number of workers and returns the bits of the bones it
    // watched. With 0 no job system is made, and the work is done on the calling thread.
    const auto run = [&](int workers) {
        if (workers > 0)
        {
            // The processor count includes the calling thread, so one worker needs a count of 2
            // and four need 5. The override has to be set before the job system is made.
            SetProcessorCountOverride(workers + 1);
            CreateJobSystem();
            EXPECT_EQ(GetJobQueueThreadCount(), workers);
        }
        std::vector<DemoRig> rigs;
        // Fades of 0.1 to 0.35 seconds, so the rigs do not run in step.
        for (int i = 0; i < 6; ++i)
            rigs.push_back(Demo(0.1f + 0.05f * float(i)));
        GameObject& hand = *Child(*rigs[0].root, "Arm/Hand").GetGameObject();
        GameObject& finger = m_Harness->NewGameObject("Finger");
        finger.QueryTransform()->SetParent(hand.QueryTransform(), 0);
        AnimationClip* curl = Clip("Curl", 1.0f, {{"Finger", 1, Vector3f(0, 0, 0), Vector3f(0, 0, 1)}});
        AnimationClip* rest = Clip("Rest", 1.0f, {{"Finger", 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0)}});
        AddAnimator(hand, Controller("Curl", "Rest", "rest", 0.1f, curl, rest));
        std::vector<uint32_t> bits;
        // Keeps the bit patterns and not the floats, so the later comparison is exact: 0 and -0
        // differ, and a NaN would equal itself.
        const auto keep = [&](const Vector3f& v) {
            for (float f : {v.x, v.y, v.z})
            {
                uint32_t word;
                std::memcpy(&word, &f, sizeof(word));
                bits.push_back(word);
            }
        };
        for (int frame = 0; frame < 24; ++frame)
        {
            // Rig i starts to walk at frame 2 + 2i, that is at frames 2, 4 and so on up to 12. In
            // the middle of the run some rigs idle while others fade or walk.
            for (size_t i = 0; i < rigs.size(); ++i)
                if (frame == 2 + 2 * static_cast<int>(i))
                    rigs[i].animator->SetBool(moving, true);
            Frame(kFrame);
            for (const DemoRig& rig : rigs)
            {
                keep(Child(*rig.root, "Arm").GetLocalPosition());
                keep(Child(*rig.root, "Arm/Hand").GetLocalScale());
            }
            // A frame adds six values for each of the six rigs and three for the finger, 39 words;
            // 24 frames make 936.
            keep(finger.QueryTransform()->GetLocalPosition());
        }
        // Seven animators give six jobs, because the one on the first rig's hand belongs to that
        // rig's hierarchy.
        EXPECT_EQ(Animator::GetLastWriteJobCount(), 6);
        // The objects go while the job system still exists, and before the next run, which would
        // otherwise animate these rigs too.
        m_Harness->DestroyAllObjects();
        if (workers > 0)
        {
            DestroyJobSystem();
            // 0 takes the override away again.
            SetProcessorCountOverride(0);
        }
        return bits;
    };
    SetMainThreadID();
    const std::vector<uint32_t> onCaller = run(0);
    // Two empty lists would compare as equal and prove nothing.
    ASSERT_FALSE(onCaller.empty());
    EXPECT_EQ(run(1), onCaller);
    EXPECT_EQ(run(4), onCaller);
}

TEST_F(AnimatorFixture, UpdateModeTwoRunsOnTheUnscaledDelta)
{
    DemoRig rig = Demo();
    TimeManager& time = m_Harness->UseTimeManager();
    // At time scale 0 the scaled delta is zero while the unscaled one goes on, so the two update
    // modes give different answers.
    time.SetTimeScale(0.0f);
    for (int i = 0; i < 4; ++i)
        m_Harness->Step(0.05f);
    rig.animator->SetUpdateMode(2);
    // The argument is zero, so the positive result must come from the time manager's unscaled
    // delta. In mode 0 the same argument gives zero.
    EXPECT_FLOAT_EQ(rig.animator->ComputeDeltaTime(0.0f), time.GetUnscaledDeltaTime());
    EXPECT_GT(rig.animator->ComputeDeltaTime(0.0f), 0.0f);
    rig.animator->SetUpdateMode(0);
    EXPECT_FLOAT_EQ(rig.animator->ComputeDeltaTime(0.0f), 0.0f);
}

TEST_F(AnimatorFixture, CulledAnimatorsKeepTheirStateMachineButNotTheirWrites)
{
    // The clips also slide the animator's own transform (root curves) and the walk has an
    // event at 0.1 s: both still happen while culled.
    AnimationClip* idle = Clip("Idle", 1.0f, {{"", 1, Vector3f(0, 0, 0), Vector3f(2, 0, 0)}, {"Arm", 1, Vector3f(0, -1, 0), Vector3f(0, -1, 0)}});
    // The empty path is the animator's own object. Both clips move it at two units a second, so
    // the fade between them does not change its speed.
    AnimationClip* walk = Clip("Walk", 1.0f, {{"", 1, Vector3f(0, 0, 0), Vector3f(2, 0, 0)}, {"Arm", 1, Vector3f(0, -1, 0), Vector3f(1, -1, 0)}});
    AnimationEvent event;
    event.time = 0.1f;
    event.functionName = "Step";
    walk->SetEvents(&event, 1);
    GameObject& root = Rig("Rig", {"Arm"});
    m_Harness->AddScript<::AnimatorFixture::Mover>(root);
    Animator& animator = AddAnimator(root, Controller("Idle", "Walk", "moving", 0.25f, idle, walk));
    Transform& arm = Child(root, "Arm");
    animator.SetCullingMode(Animator::kCullUpdateTransforms);
    ASSERT_TRUE(animator.EnsureBound());
    // No renderer below it: invisible.
    EXPECT_FALSE(animator.IsVisible());
    animator.SetBool(Animator::StringToHash("moving", 6), true);
    // Empties the record, so that what is counted below was heard in the twelve frames alone.
    m_Harness->TakeEvents();
    // Twelve frames are 0.4 seconds: longer than the fade of 0.25, past the event at 0.1 and well
    // short of Walk's end, so the event is due exactly once.
    for (int i = 0; i < 12; ++i)
        Frame(kFrame);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator.GetCurrentStateInfo(0, info));
    EXPECT_EQ(info.nameID, Hash("Walk")); // the state machine ran
    const std::vector<std::string> heard = m_Harness->TakeEvents();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Mover.Step"), 1);
    // 0.4 seconds at two units a second come to about 0.8; the bound leaves room for the fade and
    // the first frame.
    EXPECT_GT(root.QueryTransform()->GetLocalPosition().x, 0.5f);
    EXPECT_EQ(arm.GetLocalPosition(), Vector3f(0, 0, 0)); // nothing else was written
    animator.SetCullingMode(Animator::kCullAlwaysAnimate);
    Frame(kFrame);
    // A single frame after the change of mode is enough to write the pose.
    EXPECT_NEAR(arm.GetLocalPosition().y, -1.0f, 1e-5f);
}

// A rig whose curves all drive bones (no root curves, no floats) gets nothing from the motion
// step: its clips are sampled by the pose step alone. Culled, its events still fire once and
// nothing is written; visible, the bones follow the fade as before.
TEST_F(AnimatorFixture, BoneOnlyRigsFireEventsWhileCulledAndPoseFromThePoseStep)
{
    for (const bool culled : {true, false})
    {
        SCOPED_TRACE(culled ? "culled" : "visible");
        // No channel with an empty path and no float curves: the arm is the one thing these clips
        // drive.
        AnimationClip* idle = Clip("Idle", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(0, -1, 0)}});
        AnimationClip* walk = Clip("Walk", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(1, -1, 0)}});
        AnimationEvent event;
        event.time = 0.1f;
        event.functionName = "Step";
        walk->SetEvents(&event, 1);
        GameObject& root = Rig(culled ? "Culled" : "Shown", {"Arm"});
        m_Harness->AddScript<::AnimatorFixture::Mover>(root);
        Animator& animator = AddAnimator(root, Controller("Idle", "Walk", "moving", 0.25f, idle, walk));
        Transform& arm = Child(root, "Arm");
        animator.SetCullingMode(culled ? Animator::kCullUpdateTransforms : Animator::kCullAlwaysAnimate);
        ASSERT_TRUE(animator.EnsureBound());
        animator.SetBool(Animator::StringToHash("moving", 6), true);
        m_Harness->TakeEvents();
        // 0.4 seconds again, enough for the fade to end and for the event at 0.1 to pass once.
        for (int i = 0; i < 12; ++i)
            Frame(kFrame);
        const std::vector<std::string> heard = m_Harness->TakeEvents();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "Mover.Step"), 1);
        // In both cases the animator's own object stays where it was, since no curve names it.
        EXPECT_EQ(root.QueryTransform()->GetLocalPosition(), Vector3f(0, 0, 0));
        AnimatorStateInfo info;
        ASSERT_TRUE(animator.GetCurrentStateInfo(0, info));
        EXPECT_EQ(info.nameID, Hash("Walk"));
        if (culled)
        {
            EXPECT_EQ(arm.GetLocalPosition(), Vector3f(0, 0, 0));
            animator.SetCullingMode(Animator::kCullAlwaysAnimate);
            // The culled frames left the arm at zero, so one visible frame is needed before its
            // pose can be compared. The state information is read again after it, because the time
            // has moved on.
            Frame(kFrame);
        }
        // Past the fade: Walk alone, its arm at x = the state's normalised time.
        ASSERT_TRUE(animator.GetCurrentStateInfo(0, info));
        EXPECT_NEAR(arm.GetLocalPosition().x, info.normalizedTime - std::floor(info.normalizedTime), 1e-4f);
        EXPECT_NEAR(arm.GetLocalPosition().y, -1.0f, 1e-5f);
    }
}

// ---- root motion ----

TEST_F(AnimatorFixture, RootCurvesWithoutAppliedRootMotionMoveTheAnimatorsTransform)
{
    AnimationClip* slide = Clip("Slide", 1.0f, {{"", 1, Vector3f(0, 0, 0), Vector3f(2, 0, 0)}});
    AnimationClip* still = Clip("Still", 1.0f, {{"", 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0)}});
    GameObject& root = Rig("Slider", {});
    Animator& animator = AddAnimator(root, Controller("Slide", "Still", "stop", 0.1f, slide, still));
    // Off, and the object still has to move: here the root curves are written to the animator's
    // transform like the values of another bone.
    animator.SetApplyRootMotion(false);
    for (int i = 0; i < 15; ++i)
        Frame(kFrame);
    // Fifteen frames are half a second, and at two units a second that gives x 1.
    EXPECT_NEAR(root.QueryTransform()->GetLocalPosition().x, 2.0f * 15 * kFrame, 2e-3f);
}

// The move step on a motion record set by hand: a tenth of a second at one unit a second along x.
struct MoveCase
{
    // `script` adds a Mover to the rig, `handled` is what the registered receiver answers and
    // `apply` is the animator's root motion flag. `wantX` is the object's x after the move.
    const char* what;
    bool script;
    bool handled;
    bool apply;
    float wantX;
};

// Globals, because a message callback is a plain function pointer and cannot carry state. The loop
// sets both anew for each case.
bool g_HandleBuiltinMove = false;
int g_BuiltinMoves = 0;
void TakeBuiltinMove(Object*, int, MessageData& data)
{
    ++g_BuiltinMoves;
    // The message's pointer leads to the animator's own record, so `handled` is the answer the
    // animator reads when the call returns. True tells it to leave the object alone.
    static_cast<AnimatorRootMotionData*>(data.pointerValue)->handled = g_HandleBuiltinMove;
}

TEST_F(AnimatorFixture, RootMotionReceiversAndTheBuiltInMove)
{
    // A registration takes effect with the ResolveCallbacks that follows it.
    GetMessageHandler().RegisterMessageCallback(&ClassType::Animator, kAnimatorMoveBuiltin, &TakeBuiltinMove, &MessageParameterType::RootMotionData);
    GetMessageHandler().ResolveCallbacks();
    const MoveCase cases[] = {
        {"built-in move", false, false, true, 0.1f},
        {"a script's OnAnimatorMove takes the move", true, false, true, 0.0f},
        {"a receiver that handled it", false, true, true, 0.0f},
        {"root motion not applied", false, false, false, 0.0f},
    };
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        DemoRig rig = Demo();
        Animator& animator = *rig.animator;
        animator.SetApplyRootMotion(true);
        // The bindings are made with root motion on in each case; the case's own flag is set
        // later, just before the move. The motion record written below therefore comes from the
        // same setup every time.
        animator.RefreshBindings(false);
        ASSERT_TRUE(animator.EnsureBound());
        if (c.script)
            m_Harness->AddScript<::AnimatorFixture::Mover>(*rig.root);
        m_Harness->TakeEvents();
        animator.SetApplyRootMotion(c.apply);
        g_HandleBuiltinMove = c.handled;
        g_BuiltinMoves = 0;
        // The record is filled in by hand in place of an evaluation, which is why the const is
        // cast away. One unit a second over 0.1 seconds must give a movement of 0.1.
        quorrel::RootMotionRecord* record = const_cast<AnimationEvaluationOutput*>(animator.GetEvaluationOutput())->motion;
        ASSERT_NE(record, nullptr);
        record->linearVelocity = quorrel::float4{1, 0, 0, 0};
        record->deltaTime = 0.1f;
        animator.ComputeRootMotion(0.1f);
        EXPECT_NEAR(animator.GetDeltaPosition().x, 0.1f, 1e-6f);
        EXPECT_NEAR(animator.GetVelocity().x, 1.0f, 1e-6f);
        // The movement and the velocity are computed alike in all four cases. Who carries out the
        // move, if anyone, is decided here.
        animator.ApplyRootMotion();
        EXPECT_NEAR(rig.root->QueryTransform()->GetPosition().x, c.wantX, 1e-6f);
        // The receiver is asked when root motion is applied and no script takes the move: once in
        // the first and third case, not at all in the other two.
        EXPECT_EQ(g_BuiltinMoves, c.apply && !c.script ? 1 : 0);
        const std::vector<std::string> events = m_Harness->TakeEvents();
        EXPECT_EQ(events.size(), c.script ? 1u : 0u);
    }
    // A null callback takes the receiver away again, so later tests find the message without one.
    GetMessageHandler().RegisterMessageCallback(&ClassType::Animator, kAnimatorMoveBuiltin, nullptr, &MessageParameterType::RootMotionData);
    GetMessageHandler().ResolveCallbacks();
}

TEST_F(AnimatorFixture, MessagesThatDestroyOrDisableTheAnimatorEndItsPass)
{
    // An event of the walk clip at 0.1 s: its handler may only destroy later, and a disable
    // stops the animator's remaining steps; "OnAnimatorMove" destroying the animator at once
    // leaves nothing of it for the rest of the pass; one destroying another object at once
    // leaves the animator its remaining steps.
    for (const char* what : {"disable in an event", "destroy in an event", "destroy in the move", "destroy another object in the move"})
    {
        SCOPED_TRACE(what);
        DemoRig rig = Demo();
        AnimationEvent event;
        event.time = 0.1f;
        event.functionName = "Step";
        rig.walk->SetEvents(&event, 1);
        m_Harness->AddScript<::AnimatorFixture::Mover>(*rig.root);
        Animator* animator = rig.animator;
        // The callback finds the animator through its ID, which gives null once it is destroyed; a
        // kept pointer could not tell.
        const int32_t id = animator->GetInstanceID();
        GameObject* root = rig.root;
        const std::string action = what;
        // One spare object is destroyed per move. Thirty are enough for the twenty frames and
        // leave the ten that the last check counts.
        std::vector<int32_t> spares;
        for (int i = 0; i < 30; ++i)
            spares.push_back(m_Harness->NewGameObject("Spare").GetInstanceID());
        // Runs inside the animator's pass whenever the Mover records a call. The tag says which
        // message it was, and the case's name decides what is done in it.
        m_Harness->onRecord = [&](const std::string& tag) {
            Animator* live = static_cast<Animator*>(Object::IDToPointer(id));
            if (live == nullptr)
                return;
            if (tag == "Mover.Step" && action == "disable in an event")
                live->SetEnabled(false);
            else if (tag == "Mover.Step" && action == "destroy in an event")
                DestroyObjectHighLevel(live);
            else if (tag == "Mover.Move" && action == "destroy in the move")
                DestroyObjectHighLevel(live);
            else if (tag == "Mover.Move" && action == "destroy another object in the move" && !spares.empty())
            {
                DestroyObjectHighLevel(Object::IDToPointer(spares.back()));
                spares.pop_back();
            }
        };
        // The event lies on Walk, so the controller must leave Idle for it to fire.
        animator->SetBool(Animator::StringToHash("moving", 6), true);
        m_Harness->Log().Clear();
        for (int i = 0; i < 20; ++i)
            Frame(kFrame);
        // Taken off before the checks, so the extra frames below trigger no action.
        m_Harness->onRecord = nullptr;
        Object* left = Object::IDToPointer(id);
        if (action == "destroy in the move")
        {
            EXPECT_EQ(left, nullptr);
        }
        else
        {
            EXPECT_EQ(left, animator);
        }
        if (action == "destroy in an event")
        {
            // An immediate destroy inside an animation event is refused with one error, and the
            // animator lives on.
            EXPECT_EQ(m_Harness->Log().Count("Destroying components immediately is not permitted"), 1u);
        }
        if (action == "disable in an event")
        {
            // The frame after the event no longer writes the bones.
            const Vector3f armAfterEvent = Child(*root, "Arm").GetLocalPosition();
            Frame(kFrame);
            // Compared for exact equality: a disabled animator writes nothing at all.
            EXPECT_EQ(Child(*root, "Arm").GetLocalPosition(), armAfterEvent);
        }
        if (action == "destroy another object in the move")
        {
            // Every move destroyed an object, and the animator still wrote its bones each frame.
            EXPECT_EQ(spares.size(), 10u);
            EXPECT_EQ(m_Harness->Log().Count("Destroying components immediately is not permitted"), 0u);
            const Vector3f armBefore = Child(*root, "Arm").GetLocalPosition();
            Frame(kFrame);
            // About two thirds of a second have passed and Walk still moves the arm, so a frame
            // that writes the bones must change its position.
            EXPECT_NE(Child(*root, "Arm").GetLocalPosition(), armBefore);
        }
        m_Harness->DestroyAllObjects();
    }
}

// A humanoid rig: the solver tests' 25-bone T-pose skeleton as game objects "B0".."B24" below
// the animator's object (node 0), its avatar skeleton ids the bones' paths, and a generic "Arm"
// beside it that the demo clips move.
struct HumanoidCase
{
    const char* what;
    UInt32 layers;
    // A bit for each layer: 1 gives layer 0 an IK pass, and 3 gives it to layers 0 and 1.
    UInt32 ikPasses;
    bool disableInFirst;
    std::vector<std::string> messages; // of the first frame
};

TEST_F(AnimatorFixture, HumanoidAnimatorsRetargetAndHearOnAnimatorIKPerLayer)
{
    const HumanoidCase cases[] = {
        {"one layer", 1, 1, false, {"Reacher.IK(0)"}},
        {"two IK layers", 2, 3, false, {"Reacher.IK(0)", "Reacher.IK(1)"}},
        {"the second layer without an IK pass", 2, 1, false, {"Reacher.IK(0)"}},
        {"disabled in the first layer's message", 2, 3, true, {"Reacher.IK(0)"}},
    };
    // The solver the animation module installs at start-up.
    const quorrel::HumanSolverTable* previousSolver = quorrel::SetHumanSolverTable(&quorrel::GetHumanSolverKernels());
    for (const HumanoidCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Node 0 of this skeleton is the animator's object, and bone b is node b + 1. The offset
        // of one returns wherever bones and skeleton nodes meet.
        humanoid_test::Rig body;
        GameObject& root = m_Harness->NewGameObject("Body");
        std::vector<std::string> paths(quorrel::kHumanBoneCount);
        std::vector<Transform*> bones(quorrel::kHumanBoneCount);
        body.skeleton->m_ID[0] = 0;
        for (int b = 0; b < quorrel::kHumanBoneCount; ++b)
        {
            const std::string name = "B" + std::to_string(b);
            const int parent = humanoid_test::ParentBone(b);
            // A path is built from its parent's, so a parent must have a lower index than its
            // children. The hash of the full path becomes the node's id, and that is how the
            // animator finds the game object for it.
            paths[b] = parent < 0 ? name : paths[parent] + "/" + name;
            bones[b] = m_Harness->NewGameObject(name.c_str()).QueryTransform();
            bones[b]->SetParent(parent < 0 ? root.QueryTransform() : bones[parent], 0);
            body.skeleton->m_ID[b + 1] = Hash(paths[b]);
        }
        GameObject& arm = m_Harness->NewGameObject("Arm");
        arm.QueryTransform()->SetParent(root.QueryTransform(), 0);
        quorrel::AvatarConstant* constant =
            quorrel::CreateAvatarConstant(body.skeleton, body.reference, body.reference, body.human, nullptr, -1, quorrel::xform(), body.arena);
        ASSERT_NE(constant, nullptr);
        Avatar* avatar = NewAsset<Avatar>(ClassType::Avatar, "Humanoid");
        ASSERT_TRUE(avatar->SetAvatarConstant(*constant));
        AnimationClip* idle = Clip("Idle", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(0, -1, 0)}});
        AnimationClip* walk = Clip("Walk", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(1, -1, 0)}});
        // The controller gets the case's number of layers and its IK bits; the other tests use the
        // fixture's shorter form.
        Animator& animator = AddAnimator(root, m_Rig.Controller("Idle", "Walk", "moving", 0.25f, idle, walk, c.layers, c.ikPasses));
        animator.SetAvatar(avatar);
        m_Harness->AddScript<::AnimatorFixture::Reacher>(root);
        ASSERT_TRUE(animator.EnsureBound());
        ASSERT_TRUE(animator.IsHumanoid());
        animator.SetBool(Animator::StringToHash("moving", 6), true);
        // Ten frames let the fade of 0.25 seconds finish, so the frame under test starts from a
        // steady Walk. The messages they cause are thrown away below.
        for (int i = 0; i < 10; ++i)
            Frame(kFrame);

        // The first layer's message reaches the left hand down and forward, within the arm's
        // length from the shoulder and the joints' limits (the default pose puts the body's
        // centre at the origin).
        const Vector3f shoulder = bones[quorrel::kLeftUpperArm]->GetPosition();
        // About 0.51 units away from the shoulder.
        const quorrel::float3 goal{shoulder.x - 0.4f, shoulder.y - 0.2f, shoulder.z + 0.25f, 0.0f};
        const Vector3f rest = bones[quorrel::kLeftHand]->GetPosition();
        // The distance between the resting hand and its goal is the measure for the result: the
        // solve must leave less than a fifth of it, and a skipped solve must leave it as it is.
        const float away = humanoid_test::Distance(quorrel::float3{rest.x, rest.y, rest.z, 0.0f}, goal);
        // Bones knocked out of place go back to the retargeted T-pose of the default muscles.
        for (Transform* bone : bones)
            bone->SetLocalPosition(Vector3f(5, 5, 5));
        const Vector3f armBefore = arm.QueryTransform()->GetLocalPosition();
        const int32_t id = animator.GetInstanceID();
        // Called from inside the frame, after the first write of the bones and before the solve.
        // Setting a goal with full weight at this moment is what the message is for; later
        // messages of the same frame are ignored here.
        m_Harness->onRecord = [&](const std::string& tag) {
            if (tag != "Reacher.IK(0)")
                return;
            Animator* live = static_cast<Animator*>(Object::IDToPointer(id));
            quorrel::HumanGoal& hand = live->GetHumanPose()->m_GoalArray[quorrel::kLeftHandGoal];
            hand.m_X.t = goal;
            hand.m_WeightT = 1.0f;
            if (c.disableInFirst)
                live->SetEnabled(false);
        };
        m_Harness->TakeEvents();
        Frame(kFrame);
        m_Harness->onRecord = nullptr;
        EXPECT_EQ(m_Harness->TakeEvents(), c.messages);
        // Bone 0 is left out. The others must be back at the local positions of the reference,
        // also along the bent arm, since the solve turns the joints and does not stretch the
        // bones.
        for (int b = 1; b < quorrel::kHumanBoneCount; ++b)
        {
            const quorrel::float3 want = body.reference->m_X[b + 1].t;
            const Vector3f got = bones[b]->GetLocalPosition();
            EXPECT_NEAR(got.x, want.x, 1e-4f) << paths[b];
            EXPECT_NEAR(got.y, want.y, 1e-4f) << paths[b];
            EXPECT_NEAR(got.z, want.z, 1e-4f) << paths[b];
        }
        // The solve after the message brings the hand close to its goal (the straight arm's
        // joint limits keep it a few centimetres off); an animator disabled inside the message
        // skips its remaining steps, the solve and the second write among them, and keeps the
        // rest pose.
        const Vector3f hand = bones[quorrel::kLeftHand]->GetPosition();
        const float miss = humanoid_test::Distance(quorrel::float3{hand.x, hand.y, hand.z, 0.0f}, goal);
        if (c.disableInFirst)
        {
            // The goal was set but never solved for, so the hand is as far away as before. A
            // disabled animator sends no message in the next frame either.
            EXPECT_NEAR(miss, away, 1e-4f);
            Frame(kFrame);
            EXPECT_TRUE(m_Harness->TakeEvents().empty());
        }
        else
        {
            EXPECT_LT(miss, 0.2f * away);
        }
        // The generic values were written with the bones, before the messages.
        EXPECT_GT(arm.QueryTransform()->GetLocalPosition().x, armBefore.x);
        m_Harness->DestroyAllObjects();
    }
    // The solver table is shared by the whole process, so the earlier one goes back in place for
    // later tests.
    quorrel::SetHumanSolverTable(previousSolver);
}

// An animator with an optimised hierarchy (no bone transforms) publishes the skeleton pose its
// humanoid write pass builds, as global matrices with its world placement at the root: the skin
// matrices made from it relative to the root node equal those of the same avatar, controller and
// IK goal played on real bone transforms, each bone's world matrix relative to the root's. The
// goal bends the left arm, so the comparison holds away from the rest pose. Before its first pass
// it skins from the avatar's default pose where it stands; without an avatar it has no pose.
TEST_F(AnimatorFixture, AnOptimisedHumanoidSkinsFromTheSamePoseItsBoneTransformsWouldHold)
{
    const quorrel::HumanSolverTable* previousSolver = quorrel::SetHumanSolverTable(&quorrel::GetHumanSolverKernels());
    humanoid_test::Rig body;
    GameObject& root = m_Harness->NewGameObject("Body");
    std::vector<std::string> paths(quorrel::kHumanBoneCount);
    std::vector<Transform*> bones(quorrel::kHumanBoneCount);
    body.skeleton->m_ID[0] = 0;
    for (int b = 0; b < quorrel::kHumanBoneCount; ++b)
    {
        const std::string name = "B" + std::to_string(b);
        const int parent = humanoid_test::ParentBone(b);
        paths[b] = parent < 0 ? name : paths[parent] + "/" + name;
        bones[b] = m_Harness->NewGameObject(name.c_str()).QueryTransform();
        bones[b]->SetParent(parent < 0 ? root.QueryTransform() : bones[parent], 0);
        body.skeleton->m_ID[b + 1] = Hash(paths[b]);
    }
    quorrel::AvatarConstant* constant =
        quorrel::CreateAvatarConstant(body.skeleton, body.reference, body.reference, body.human, nullptr, -1, quorrel::xform(), body.arena);
    ASSERT_NE(constant, nullptr);
    Avatar* avatar = NewAsset<Avatar>(ClassType::Avatar, "Humanoid");
    ASSERT_TRUE(avatar->SetAvatarConstant(*constant));
    // Without channels the clips move nothing. The pose comes from the default muscles and the IK
    // goal, the same for both animators.
    AnimationClip* idle = Clip("Idle", 1.0f, {});
    AnimationClip* walk = Clip("Walk", 1.0f, {});
    RuntimeAnimatorController* controller = m_Rig.Controller("Idle", "Walk", "moving", 0.25f, idle, walk, 1, 1);
    Animator& real = AddAnimator(root, controller);
    real.SetAvatar(avatar);
    GameObject& statueObject = m_Harness->NewGameObject("Statue");
    const Vector3f offset(3.0f, 0.0f, 1.0f);
    // Moved away from the origin, so that a pose lacking the animator's world placement would show
    // up at once.
    statueObject.QueryTransform()->SetPosition(offset);
    Animator& statue = AddAnimator(statueObject, controller);
    // The flag is cleared before the avatar is set. This object has no bones below it, so its pose
    // can only come from the avatar's skeleton.
    statue.SetHasTransformHierarchy(false);
    statue.SetAvatar(avatar);
    GameObject& plainObject = m_Harness->NewGameObject("Plain");
    // The same as the statue but without an avatar: neither bones nor a skeleton to make a pose
    // from.
    Animator& plain = AddAnimator(plainObject, controller);
    plain.SetHasTransformHierarchy(false);
    for (GameObject* object : {&root, &statueObject})
        m_Harness->AddScript<::AnimatorFixture::Reacher>(*object);
    ASSERT_TRUE(real.EnsureBound());
    ASSERT_TRUE(statue.EnsureBound());
    ASSERT_TRUE(statue.IsHumanoid());
    // The map names each skeleton node in order, 25 bones and node 0, so skin[n] is node n and
    // bone b is found at skin[b + 1].
    std::vector<uint16_t> nodes(quorrel::kHumanBoneCount + 1);
    for (int n = 0; n <= quorrel::kHumanBoneCount; ++n)
        nodes[n] = static_cast<uint16_t>(n);
    alignas(16) Matrix4x4f skin[quorrel::kHumanBoneCount + 1];
    SkinningRequest request{};
    request.animator = &statue;
    request.boneIndices = nodes.data();
    request.boneCount = quorrel::kHumanBoneCount + 1;
    request.output = skin;
    request.rawMatrices = 1;
    {
        // Not evaluated yet: the default pose's hips lie where the animator stands.
        LogCapture log;
        ComputeSkinMatrices(&request);
        EXPECT_EQ(log.Count("no animated pose. thread failure."), 0u);
        const quorrel::float3 hips = body.reference->m_X[1].t;
        // Elements 12 to 14 are the translation. The statue is moved but not turned, so the hips'
        // world position is the plain sum of its offset and their reference position, 3 + hips.x
        // along x.
        EXPECT_NEAR(skin[1].m_Data[12], offset.x + hips.x, 1e-5f);
        EXPECT_NEAR(skin[1].m_Data[13], offset.y + hips.y, 1e-5f);
        EXPECT_NEAR(skin[1].m_Data[14], offset.z + hips.z, 1e-5f);
    }
    // Two frames bring the real bones to the default pose, from which the shoulder and the resting
    // hand are measured.
    for (int i = 0; i < 2; ++i)
        Frame(kFrame);
    // Down and forward from the shoulder, within the arm's reach (as the IK case above).
    const Vector3f shoulder = bones[quorrel::kLeftUpperArm]->GetPosition();
    const quorrel::float3 goal{shoulder.x - 0.4f, shoulder.y - 0.2f, shoulder.z + 0.25f, 0.0f};
    const int32_t ids[2] = {real.GetInstanceID(), statue.GetInstanceID()};
    m_Harness->onRecord = [&](const std::string& tag) {
        // The tag does not tell which animator sent the message, so the goal is set on both each
        // time. The values are the same, and repeating them changes nothing.
        for (int32_t id : ids)
            if (Animator* live = static_cast<Animator*>(Object::IDToPointer(id)); live != nullptr && tag == "Reacher.IK(0)")
            {
                // The same goal relative to each animator.
                const Vector3f at = live->GetGameObject()->QueryTransform()->GetPosition();
                quorrel::HumanGoal& hand = live->GetHumanPose()->m_GoalArray[quorrel::kLeftHandGoal];
                // Goals are given in world space. The animator at the origin gets the goal itself
                // and the statue gets it shifted by 3, 0, 1, so both arms are asked for the same
                // bend.
                hand.m_X.t = quorrel::float3{goal.x + at.x, goal.y + at.y, goal.z + at.z, 0.0f};
                hand.m_WeightT = 1.0f;
            }
    };
    const Vector3f restHand = bones[quorrel::kLeftHand]->GetPosition();
    for (int i = 0; i < 3; ++i)
        Frame(kFrame);
    m_Harness->onRecord = nullptr;
    // Without a visible bend the comparison below would merely compare two rest poses.
    ASSERT_GT(Magnitude(bones[quorrel::kLeftHand]->GetPosition() - restHand), 0.05f) << "the goal bent the arm";

    AnimatorSkinningPose published;
    ASSERT_TRUE(statue.GetSkinningPose(0, TransformAccess(), published));
    ASSERT_NE(published.global, nullptr);
    // A null `temporary` means that the pose belongs to the animator and must not be freed by the
    // caller.
    EXPECT_EQ(published.temporary, nullptr) << "the pass's own pose";
    // Real bones publish none: asked, the animator makes its default pose for the caller to free.
    ASSERT_TRUE(real.GetSkinningPose(0, TransformAccess(), published));
    EXPECT_NE(published.temporary, nullptr);
    // The pose has to be freed through the same memory label it was made with.
    quorrel::memory::QuorrelAllocator temporary(kMemTempJobAlloc);
    quorrel::DestroySkeletonMatrixPose(published.temporary, temporary);
    EXPECT_FALSE(plain.GetSkinningPose(0, TransformAccess(), published)) << "no avatar, no pose";

    // The raw root matrix is the animator's world placement.
    ComputeSkinMatrices(&request);
    const Matrix4x4f statueWorld = statueObject.QueryTransform()->GetLocalToWorldMatrix();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(skin[0].m_Data[k], statueWorld.m_Data[k], 1e-6f) << "root element " << k;
    // Now relative to root bone 0. The request names no mesh data, so no bind pose enters the
    // product.
    request.rawMatrices = 0;
    ComputeSkinMatrices(&request);
    // Without scale, because the skinning takes out the root's position and rotation and leaves
    // its scale in.
    const Matrix4x4f toRoot = root.QueryTransform()->GetWorldToLocalMatrixNoScale();
    for (int b = 0; b < quorrel::kHumanBoneCount; ++b)
    {
        Matrix4x4f want;
        // World matrix of the real bone, seen from the real root. The statue's offset has dropped
        // out of its own matrices in the same way, so the two can be compared directly.
        MultiplyMatrices3x4(toRoot, bones[b]->GetLocalToWorldMatrix(), want);
        // Both chain the same float rotations over at most eight bones, in another order.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(skin[b + 1].m_Data[k], want.m_Data[k], 1e-5f) << paths[b] << " element " << k;
    }
    m_Harness->DestroyAllObjects();
    quorrel::SetHumanSolverTable(previousSolver);
}

// A state-machine behaviour on the controller's "Idle" state, reached through the behaviour
// player's host: its "OnStateExit" destroys the animator, at once or through the delayed calls.
class ExitingBehaviourHost : public IStateMachineBehaviourHost
{
public:
    static constexpr int32_t kBehaviourID = 0x3ffffff1; // no object: only this host resolves it
    bool Resolve(int32_t instanceID, Behaviour& out) override
    {
        // Other IDs are refused, so the behaviour player reaches this one behaviour and nothing
        // else.
        if (instanceID != kBehaviourID)
            return false;
        out.object = nullptr;
        // The member's address serves as instance, method and managed object alike. It just has to
        // be non-null, since Invoke below never looks at it.
        out.instance = &m_Instance;
        out.enabled = true;
        return true;
    }
    ScriptingMethodPtr GetCachedMethod(const Behaviour&, int slot) override
    {
        // A method exists for the exit message alone, so entering and updating the state do not
        // count as calls.
        return slot == StateMachineMessageSlot(kStateExit) ? reinterpret_cast<ScriptingMethodPtr>(&m_Instance) : nullptr;
    }
    int GetParameterCount(ScriptingMethodPtr) override { return 3; }
    ScriptingObjectPtr GetManagedObject(Object*) override { return &m_Instance; }
    bool Invoke(const Behaviour&, ScriptingMethodPtr, void**, int) override
    {
        ++exits;
        if (Object* animator = Object::IDToPointer(animatorID))
        {
            if (delayed)
                DestroyObjectDelayed(animator, 0.0f);
            else
                DestroyObjectHighLevel(animator);
            // The ID is looked up again right after the destroy call: it still leads to the
            // animator if the destruction was held back.
            aliveAfterDestroy = Object::IDToPointer(animatorID) == animator;
        }
        return true;
    }

    int32_t animatorID = 0;
    bool delayed = false;
    int exits = 0;
    bool aliveAfterDestroy = false;

private:
    int m_Instance = 0;
};

TEST_F(AnimatorFixture, DestroyingTheAnimatorFromOnStateExitIsDeferred)
{
    for (bool delayed : {false, true})
    {
        SCOPED_TRACE(delayed ? "Destroy (delayed)" : "DestroyImmediate");
        ExitingBehaviourHost host;
        host.delayed = delayed;
        // The host is a local of this round, so the earlier one must be put back before the round
        // ends.
        IStateMachineBehaviourHost* previous = SetStateMachineBehaviourHost(&host);
        // The player's rule for due delayed destructions.
        const DestroyObjectFunction previousDestroy = SetDelayedDestroyFunction([](Object* object) { DestroyObjectHighLevel(object); });
        AnimationClip* idle = Clip("Idle", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(0, -1, 0)}});
        AnimationClip* walk = Clip("Walk", 1.0f, {{"Arm", 1, Vector3f(0, -1, 0), Vector3f(1, -1, 0)}});
        AnimatorController* controller = Controller("Idle", "Walk", "moving", 0.25f, idle, walk);
        controller->GetBehaviourReferences().push_back(PPtr<MonoBehaviour>(ExitingBehaviourHost::kBehaviourID));
        // One range ties "Idle" to entry 0 of `indices`, and that entry leads to the single
        // behaviour reference. The three parts must agree, and they are in place before an
        // animator uses the controller.
        controller->GetBehaviourDescriptionForEdit().ranges.push_back({Hash("Idle"), 0, 0, 1});
        controller->GetBehaviourDescriptionForEdit().indices.push_back(0);
        GameObject& root = Rig("Rig", {"Arm"});
        Animator& animator = AddAnimator(root, controller);
        host.animatorID = animator.GetInstanceID();
        animator.SetBool(Animator::StringToHash("moving", 6), true);
        m_Harness->Log().Clear();
        // Ends at the first exit, so the checks see the state right after the pass in which it
        // happened. Twenty frames are far more than the quarter second of fading needs.
        for (int i = 0; i < 20 && host.exits == 0; ++i)
            Frame(kFrame);
        ASSERT_EQ(host.exits, 1);
        // Inside the pass the animator outlived the call; the pass went on with it.
        EXPECT_TRUE(host.aliveAfterDestroy);
        // Both ways of destroying leave the animator in place until the pass is over. What follows
        // differs: the queued one still happens, the immediate one was refused for good.
        ASSERT_EQ(Object::IDToPointer(host.animatorID), &animator);
        if (delayed)
        {
            // The queued destruction runs with the delayed calls, after the pass.
            GetDelayedCallManager()->Update(~0);
            EXPECT_EQ(Object::IDToPointer(host.animatorID), nullptr);
        }
        else
        {
            EXPECT_EQ(m_Harness->Log().Count("Destroying components immediately is not permitted"), 1u);
            const Vector3f arm = Child(root, "Arm").GetLocalPosition();
            Frame(kFrame);
            // The refused destroy left a working animator: Walk goes on and the arm moves further
            // along x.
            EXPECT_GT(Child(root, "Arm").GetLocalPosition().x, arm.x);
        }
        // One more frame, in the delayed case without the animator, has to run through the
        // director as well.
        Frame(kFrame);
        m_Harness->DestroyAllObjects();
        SetStateMachineBehaviourHost(previous);
        SetDelayedDestroyFunction(previousDestroy);
    }
}

TEST_F(AnimatorFixture, HumanScaleTwoMovesTwiceAsFar)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        Avatar* avatar = NewAsset<Avatar>(ClassType::Avatar, "Human");
        quorrel::memory::ChainedAllocator arena(kMemAnimation);
        quorrel::AvatarConstant* constant = avatar_test::MakeStoredAvatarConstant(arena, -1);
        // The scale is set in the constant before the avatar receives it.
        constant->m_Human->m_Scale = scale;
        ASSERT_TRUE(avatar->SetAvatarConstant(*constant));
        ASSERT_TRUE(avatar->IsHuman());
        DemoRig rig = Demo();
        rig.animator->SetApplyRootMotion(true);
        rig.animator->SetAvatar(avatar);
        ASSERT_TRUE(rig.animator->EnsureBound());
        quorrel::RootMotionRecord* record = const_cast<AnimationEvaluationOutput*>(rig.animator->GetEvaluationOutput())->motion;
        ASSERT_NE(record, nullptr);
        record->linearVelocity = quorrel::float4{1, 0, 0, 0};
        // One unit a second over half a second gives 0.5, times the human scale: 0.5 at scale 1
        // and 1.0 at scale 2. The velocity is scaled likewise.
        rig.animator->ComputeRootMotion(0.5f);
        EXPECT_NEAR(rig.animator->GetDeltaPosition().x, 0.5f * scale, 1e-6f);
        EXPECT_NEAR(rig.animator->GetVelocity().x, scale, 1e-6f);
    }
}

TEST_F(AnimatorFixture, AnAvatarChangedDuringAPassTakesEffectAtTheNext)
{
    DemoRig rig = Demo();
    AnimationEvent event;
    event.time = 0.1f;
    event.functionName = "Step";
    rig.walk->SetEvents(&event, 1);
    m_Harness->AddScript<::AnimatorFixture::Mover>(*rig.root);
    Avatar* avatar = NewAsset<Avatar>(ClassType::Avatar, "Plain");
    quorrel::memory::ChainedAllocator arena(kMemAnimation);
    quorrel::AvatarConstant* constant = avatar_test::MakeStoredAvatarConstant(arena, -1);
    ASSERT_TRUE(avatar->SetAvatarConstant(*constant));
    Animator& animator = *rig.animator;
    bool boundDuringEvent = false;
    const quorrel::AvatarConstant* constantDuringEvent = nullptr;
    m_Harness->onRecord = [&](const std::string& tag) {
        // The second condition makes the change happen once, should the event be heard again.
        if (tag != "Mover.Step" || animator.GetAvatar() == avatar)
            return;
        animator.SetAvatar(avatar);
        boundDuringEvent = animator.IsBound();
        // The demo rig has no avatar, so null here means that the running pass still works with
        // its old bindings, although GetAvatar already returns the new one.
        constantDuringEvent = animator.GetEvaluationConstant().avatar;
    };
    animator.SetBool(Animator::StringToHash("moving", 6), true);
    // Stops after the frame in which the event changed the avatar, so that the Frame below is the
    // very next pass.
    for (int i = 0; i < 20 && animator.GetAvatar() != avatar; ++i)
        Frame(kFrame);
    m_Harness->onRecord = nullptr;
    ASSERT_EQ(animator.GetAvatar(), avatar);
    // The pass went on with the bindings it had; the next one binds the new avatar.
    EXPECT_TRUE(boundDuringEvent);
    EXPECT_EQ(constantDuringEvent, nullptr);
    Frame(kFrame);
    EXPECT_EQ(animator.GetEvaluationConstant().avatar, avatar->GetAvatarConstant());
    EXPECT_TRUE(animator.IsBound());
}

TEST_F(AnimatorFixture, ZeroDeltaGivesZeroVelocities)
{
    DemoRig rig = Demo();
    ASSERT_TRUE(rig.animator->EnsureBound());
    // A velocity is movement over time, and zero over zero would be NaN. The comparisons below
    // fail on NaN, so they ask for true zeros.
    rig.animator->ComputeRootMotion(0.0f);
    EXPECT_EQ(rig.animator->GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(rig.animator->GetAngularVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(rig.animator->GetDeltaPosition(), Vector3f(0, 0, 0));
}

// ---- parameters and queries ----

TEST_F(AnimatorFixture, ParameterCodesAndStateQueries)
{
    GameObject& lone = Rig("Lone", {});
    Animator& none = AddAnimator(lone, nullptr);
    // No bound outputs: 64 for every setter, silently; the queries answer zeros.
    m_Harness->Log().Clear();
    EXPECT_EQ(none.SetTrigger(5), 64);
    EXPECT_EQ(none.SetBool(5, true), 64);
    EXPECT_EQ(none.SetInteger(5, 1), 64);
    EXPECT_EQ(none.ResetTrigger(5), 64);
    EXPECT_FALSE(none.IsInTransition(0));
    AnimatorStateInfo info;
    // Filled with a value first, to show that a failing query clears the record and does not leave
    // it as it was.
    info.nameID = 9;
    EXPECT_FALSE(none.GetCurrentStateInfo(0, info));
    EXPECT_EQ(info.nameID, 0u);
    EXPECT_EQ(info.length, 0.0f);
    EXPECT_TRUE(m_Harness->Log().Entries().empty());

    DemoRig rig = Demo();
    Animator& animator = *rig.animator;
    ASSERT_TRUE(animator.EnsureBound());
    const int32_t moving = Animator::StringToHash("moving", 6);
    EXPECT_EQ(animator.SetBool(moving, true), 1);
    // The setters answer in bits: 1 when a playable took the value, 2 when the parameter has
    // another type, as the bool "moving" has for an integer, and 4 when no parameter has this
    // hash.
    EXPECT_EQ(animator.SetInteger(moving, 1), 2);
    EXPECT_EQ(animator.SetBool(1234, true), 4);

    // A parameter known to one of two controller playables: 1 | 4, and that one takes it.
    AnimationClip* a = Clip("A", 1.0f, {{"Arm", 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0)}});
    AnimatorController* other = Controller("One", "Two", "running", 0.1f, a, a);
    PlayableGraph* graph = CreateGraph();
    AnimatorControllerPlayable* second = NewPooledPlayable<AnimatorControllerPlayable>();
    graph->AddPlayable(second);
    // The second controller knows "running" but not "moving", so one call can meet a playable that
    // takes it and one that does not.
    second->SetController(other);
    AnimationPlayableOutput* output = ONDREL_NEW(AnimationPlayableOutput, kMemDirector)(Hash("Second"), graph);
    output->SetSourcePlayable(second);
    output->SetTarget(&animator);
    ASSERT_EQ(animator.GetControllerPlayables().size(), 2u);
    const int32_t running = Animator::StringToHash("running", 7);
    EXPECT_EQ(animator.SetBool(running, true), 5);
    bool value = false;
    // Read back from the playable itself, to see that the value arrived there and that the 1 in
    // the answer is not about the other one.
    EXPECT_EQ(second->GetBool(static_cast<uint32_t>(running), &value), 1);
    EXPECT_TRUE(value);

    // State information: out of range `which` and layers give zeroed records.
    for (int which : {-1, 4, 100})
    {
        info.nameID = 7;
        EXPECT_FALSE(animator.GetAnimatorStateInfo(0, which, info)) << which;
        EXPECT_EQ(info.nameID, 0u) << which;
    }
    info.nameID = 7;
    // The demo's controller has no layer 3.
    EXPECT_FALSE(animator.GetCurrentStateInfo(3, info));
    EXPECT_EQ(info.nameID, 0u);
    EXPECT_TRUE(animator.GetCurrentStateInfo(0, info));
    EXPECT_EQ(info.nameID, Hash("Idle"));
    output->SetTarget(nullptr);
    DestroyGraph(graph->GetHandle());
}

TEST_F(AnimatorFixture, SpeedPerRecorderMode)
{
    DemoRig rig = Demo();
    Animator& animator = *rig.animator;
    struct Case
    {
        int mode;
        float value;
        float want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Mode 0 raises negative speeds to 0, while modes 1 and 2 keep them. Values that are not
    // finite become 0 in each mode tried here.
    for (const Case& c : {Case{0, -1.0f, 0.0f}, Case{0, 0.5f, 0.5f}, Case{0, nan, 0.0f}, Case{0, inf, 0.0f}, Case{1, -1.0f, -1.0f},
             Case{2, -1.0f, -1.0f}, Case{1, 0.5f, 0.5f}, Case{2, nan, 0.0f}, Case{1, -inf, 0.0f}})
    {
        animator.SetRecorderModeForTests(c.mode);
        animator.SetSpeed(c.value);
        EXPECT_EQ(animator.GetSpeed(), c.want) << c.mode << " " << c.value;
    }
    animator.SetRecorderModeForTests(0);
    // The speed reaches the own controller playable.
    animator.SetSpeed(0.5f);
    ASSERT_TRUE(animator.EnsureBound());
    // The playable keeps its speed as a double; 0.5 is exact in both types, so the comparison can
    // be exact.
    EXPECT_EQ(animator.GetControllerPlayable()->m_Speed, 0.5);
}

TEST(AnimatorStringToHash, MatchesZlibCrc32ReadAsSigned)
{
    // Beside plain names there are bytes outside ASCII and a zero in the middle. The length of 9
    // keeps "zero" behind that byte; without it the string would end after "with".
    const std::vector<std::string> texts = {"moving", "Idle", "Base Layer.Walk", "ünïcode", "a/b/c", std::string("with\0zero", 9)};
    for (const std::string& text : texts)
    {
        // Python's crc32 is unsigned, so values from 2^31 on have 2^32 taken off, which reads the
        // same 32 bits as a signed number: 4294967295 becomes -1. The text travels as hex, so no
        // quote, zero or foreign byte can upset the shell.
        std::string command = "python3 -c \"import sys,zlib; v=zlib.crc32(bytes.fromhex(sys.argv[1])); print(v-(1<<32) if v>=1<<31 else v)\" ";
        static const char* digits = "0123456789abcdef";
        std::string hex;
        // Read as unsigned, because a byte such as 0xC3 would otherwise be negative and index
        // before the digits. It becomes "c3".
        for (unsigned char ch : text)
            hex += {digits[ch >> 4], digits[ch & 15]};
        // An empty text still needs an argument, or the script would find none.
        command += hex.empty() ? "''" : hex;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        long long expected = 0;
        ASSERT_EQ(std::fscanf(pipe, "%lld", &expected), 1) << text;
        ::pclose(pipe);
        EXPECT_EQ(Animator::StringToHash(text.data(), text.size()), static_cast<int32_t>(expected)) << text;
    }
    EXPECT_EQ(Animator::StringToHash("", 0), 0);
    // A null pointer is accepted together with a length of 0 and gives the same hash as an empty
    // text.
    EXPECT_EQ(Animator::StringToHash(nullptr, 0), 0);
    EXPECT_EQ(static_cast<uint32_t>(Animator::StringToHash("Value", 5)), quorrel::GetBuiltinNameID(15));
}

// ---- internal calls ----

TEST_F(AnimatorFixture, InternalCallsByTheirRegisteredNames)
{
    DemoRig rig = Demo();
    Animator& animator = *rig.animator;
    ASSERT_TRUE(animator.EnsureBound());
    ScriptingObjectPtr managed = Scripting::GetOrCreateWrapperForObject(&animator);
    ASSERT_NE(managed, nullptr);
    // The first parameter is the managed object the call is made on, and managed strings are
    // passed as objects too. StringToHash is static and has the string alone.
    auto setBool = Call<void (*)(ScriptingObjectPtr, int32_t, bool)>("OndrelEngine.Animator::SetBoolID(System.Int32,System.Boolean)");
    auto setInteger = Call<void (*)(ScriptingObjectPtr, int32_t, int32_t)>("OndrelEngine.Animator::SetIntegerID(System.Int32,System.Int32)");
    auto setTrigger = Call<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("OndrelEngine.Animator::SetTriggerString(System.String)");
    auto setTriggerID = Call<void (*)(ScriptingObjectPtr, int32_t)>("OndrelEngine.Animator::SetTriggerID(System.Int32)");
    auto resetTrigger = Call<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("OndrelEngine.Animator::ResetTriggerString(System.String)");
    auto inTransition = Call<bool (*)(ScriptingObjectPtr, int32_t)>("OndrelEngine.Animator::IsInTransition(System.Int32)");
    auto stateInfo = Call<AnimatorStateInfo (*)(ScriptingObjectPtr, int32_t)>("OndrelEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)");
    auto setSpeed = Call<void (*)(ScriptingObjectPtr, float)>("OndrelEngine.Animator::set_speed(System.Single)");
    auto bound = Call<bool (*)(ScriptingObjectPtr)>("OndrelEngine.Animator::get_hasBoundPlayables()");
    auto toHash = Call<int32_t (*)(ScriptingObjectPtr)>("OndrelEngine.Animator::StringToHash(System.String)");

    EXPECT_TRUE(bound(managed));
    EXPECT_EQ(toHash(nullptr), 0);
    EXPECT_EQ(toHash(Scripting::NewString("")), 0);
    EXPECT_EQ(toHash(Scripting::NewString("moving")), Animator::StringToHash("moving", 6));
    // An embedded zero: the whole string is hashed.
    EXPECT_EQ(toHash(Scripting::NewStringWithLength("a\0b", 3)), Animator::StringToHash("a\0b", 3));
    setBool(managed, Animator::StringToHash("moving", 6), true);
    // Failing calls are silent.
    m_Harness->Log().Clear();
    // The parameter is a bool here, and "nothing" and 77 name no parameter. The native setters
    // answer such calls with a code; on this way the code is dropped and nothing is logged.
    setInteger(managed, Animator::StringToHash("moving", 6), 3);
    setTrigger(managed, Scripting::NewString("nothing"));
    resetTrigger(managed, Scripting::NewString("nothing"));
    setTriggerID(managed, 77);
    EXPECT_TRUE(m_Harness->Log().Entries().empty());
    setSpeed(managed, -1.0f);
    EXPECT_EQ(animator.GetSpeed(), 0.0f);
    // Back to normal speed, since at 0 the frames below would not bring the controller forward.
    setSpeed(managed, 1.0f);
    for (int i = 0; i < 3; ++i)
        Frame(kFrame);
    // Three frames are 0.1 seconds, inside the demo's fade of 0.25, so the current state is still
    // Idle.
    EXPECT_TRUE(inTransition(managed, 0));
    const AnimatorStateInfo info = stateInfo(managed, 0);
    EXPECT_EQ(info.nameID, Hash("Idle"));

    // A null or destroyed animator raises NullReferenceException.
    EXPECT_EQ(ThrownMessage([&] { bound(nullptr); }), "NullReferenceException: ");
    EXPECT_EQ(ThrownMessage([&] { setBool(nullptr, 1, true); }), "NullReferenceException: ");
}

// ---- the legacy component's internal calls ----

TEST_F(AnimatorFixture, LegacyStateIndexBoundsAndOneManagedObjectPerState)
{
    auto stateAt = Call<ScriptingObjectPtr (*)(ScriptingObjectPtr, int32_t)>("OndrelEngine.Animation::GetStateAtIndex(System.Int32)");
    auto stateCount = Call<int32_t (*)(ScriptingObjectPtr)>("OndrelEngine.Animation::GetStateCount()");
    auto normalizedTime = Call<float (*)(ScriptingObjectPtr)>("OndrelEngine.AnimationState::get_normalizedTime()");
    auto setNormalizedTime = Call<void (*)(ScriptingObjectPtr, float)>("OndrelEngine.AnimationState::set_normalizedTime(System.Single)");
    // The module's class table, as its start-up makes it (released at the end).
    ASSERT_NE(AnimationScriptingClasses::Get().animationState, nullptr);
    std::vector<AnimationClip*> clips;
    for (const char* name : {"Walk", "Run"})
    {
        AnimationClip* clip = NewAsset<AnimationClip>(ClassType::AnimationClip, name);
        // Marked as legacy before it is given to the Animation component, which plays clips of
        // this kind.
        clip->SetLegacy(true);
        Vector3Curve curve;
        curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(2.0f, Vector3f(1, 0, 0)));
        // The keys were pushed straight into the curve's list, so the curve has to drop what it
        // had cached about them.
        curve.curve.InvalidateCache();
        clip->GetPositionCurves().push_back(curve);
        // Called once the curve is in place, so the clip is prepared with its keys from 0 to 2
        // seconds.
        clip->AfterLoad(0);
        clips.push_back(clip);
    }
    Animation* animation = static_cast<Animation*>(AddComponentByName(&m_Harness->NewGameObject("Actor"), "Animation", nullptr));
    ASSERT_NE(animation, nullptr);
    dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
    for (AnimationClip* clip : clips)
        list.push_back(PPtr<AnimationClip>(clip));
    animation->SetClips(list);
    ScriptingObjectPtr managed = Scripting::GetOrCreateWrapperForObject(animation);
    ASSERT_NE(managed, nullptr);

    // -1 is refused before the states are built; the count is refused after building them.
    EXPECT_EQ(ThrownMessage([&] { stateAt(managed, -1); }), "OndrelException: Animation State out of bounds!");
    // Still no states: the negative index was turned down without building them. The next call,
    // with index 2, builds both and then refuses, because valid indices end at 1.
    EXPECT_EQ(animation->GetStateCount(), 0u);
    EXPECT_EQ(ThrownMessage([&] { stateAt(managed, 2); }), "OndrelException: Animation State out of bounds!");
    EXPECT_EQ(animation->GetStateCount(), 2u);
    EXPECT_EQ(stateCount(managed), 2);

    // The same index gives the same managed object, which reaches its native state.
    ScriptingObjectPtr run = stateAt(managed, 1);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(stateAt(managed, 1), run);
    // Different states must not share a managed object.
    EXPECT_NE(stateAt(managed, 0), run);
    // Written through the managed object and read back through it, which shows that it leads to a
    // native state.
    setNormalizedTime(run, 0.25f);
    EXPECT_FLOAT_EQ(normalizedTime(run), 0.25f);

    // A null component, a null state and a state that is gone.
    EXPECT_EQ(ThrownMessage([&] { stateCount(nullptr); }), "NullReferenceException: ");
    EXPECT_EQ(ThrownMessage([&] { normalizedTime(nullptr); }), "NullReferenceException: GetRef");
    ScriptingObjectHandle keep;
    // The strong handle keeps the managed object alive after its native state has gone with the
    // component. That is the case the last check needs: an object that exists but leads nowhere.
    keep.AcquireStrong(run);
    m_Harness->DestroyAllObjects();
    EXPECT_EQ(ThrownMessage([&] { normalizedTime(keep.Resolve()); }), "NullReferenceException: GetRef");
    // The handle is given up before the class table is released.
    keep.Release();
    AnimationScriptingClasses::Release();
}
} // namespace
} // namespace animator_test
