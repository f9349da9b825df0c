// What the animation side registers with the script caches: the Animator class's state-machine
// message slots with their method finders (checked signatures, unchecked shapes, methods of the
// managed base left out), their use by the behaviour dispatch, and the animation module's
// script-class flags, with and without the module's assembly.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Runtime/Animation/AnimationModuleRegistration.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStateMachineBehaviourHost.h"
#include "Tests/Support/Managed/ModuleClassTablesFixture/ModuleClassTablesFixture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/StateMachineBehaviourSender.h"

using ScriptHarness::Harness;
using Events = std::vector<std::string>;
namespace Fixture = ModuleClassTablesFixture;

namespace
{
const std::vector<std::string> kAnimationAssemblies = {Fixture::kAnimationAssembly, Fixture::kBehavioursAssembly};

// The Animator class registration for one test, and the animation table it fills released after.
class AnimatorSlots
{
public:
    AnimatorSlots() { Animator::InitializeClass(); }
    ~AnimatorSlots()
    {
        Animator::CleanupClass();
        AnimationScriptingClasses::Release();
    }
};

// A freshly built cache of a class (not the registry's), released at the end.
class BuiltCache
{
public:
    explicit BuiltCache(ScriptingClassPtr klass) : m_Cache(BuildScriptCache(klass, nullptr, 0)) {}
    ~BuiltCache() { m_Cache->Release(); }
    MonoScriptCache& operator*() const { return *m_Cache; }
    MonoScriptCache* operator->() const { return m_Cache; }

private:
    MonoScriptCache* m_Cache;
};

constexpr int kEnter = 22, kExit = 23, kUpdate = 24, kMove = 25, kIK = 26, kMachineEnter = 27, kMachineExit = 28;
} // namespace

TEST(AnimatorScriptRegistration, MessageSlotFindersKeepWhatTheDispatchCanCall)
{
    Harness harness(kAnimationAssemblies);
    AnimatorSlots slots;
    struct Case
    {
        ScriptingClassPtr klass;
        std::vector<int> kept;
    };
    const Case cases[] = {
        // Checked four- and three-parameter forms, and a parameterless one taken as it is.
        {mr::ClassOf<Fixture::WellFormedBehaviour>(), {kEnter, kExit, kUpdate, kMachineEnter, kMachineExit}},
        // Wrong types for a checked count, a string or float where the animator arrives: refused;
        // five parameters whose first three take the arguments: kept unchecked.
        {mr::ClassOf<Fixture::MisshapenBehaviour>(), {kMove}},
        // Only the managed base declares OnStateEnter: nothing to call.
        {mr::ClassOf<Fixture::SharedBehaviour>(), {}},
    };
    for (const Case& c : cases)
    {
        harness.Log().Clear();
        BuiltCache cache(c.klass);
        for (int slot = kEnter; slot <= kMachineExit; ++slot)
        {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), slot) != c.kept.end();
            EXPECT_EQ(cache->GetMethod(slot) != nullptr, kept) << Scripting::GetClassName(c.klass) << " slot " << slot;
        }
        EXPECT_EQ(cache->GetMethod(kIK), nullptr);
        if (c.klass == mr::ClassOf<Fixture::MisshapenBehaviour>())
        {
            EXPECT_EQ(harness.Log().Count("The function parameters have to be of type:"), 3u);
            EXPECT_EQ(harness.Log().Count("Animator and AnimatorStateInfo and Int32 and AnimatorControllerPlayable."), 1u) << "OnStateEnter";
            EXPECT_EQ(harness.Log().Count("Script error(MisshapenBehaviour): OnStateExit."), 1u);
            EXPECT_EQ(harness.Log().Count("Script error(MisshapenBehaviour): OnStateMachineExit."), 1u);
        }
        else
            EXPECT_EQ(harness.Log().Count("Script error"), 0u) << Scripting::GetClassName(c.klass);
    }

    // The class cleanup empties the slots: a cache built afterwards has none of them.
    Animator::CleanupClass();
    BuiltCache after(mr::ClassOf<Fixture::WellFormedBehaviour>());
    for (int slot = kEnter; slot <= kMachineExit; ++slot)
        EXPECT_EQ(after->GetMethod(slot), nullptr) << slot;
}

TEST(AnimatorScriptRegistration, DispatchCallsTheFoundMethodsWithTheirArguments)
{
    Harness harness(kAnimationAssemblies);
    AnimatorSlots slots;
    IStateMachineBehaviourHost* previous = SetStateMachineBehaviourHost(&Scripting::GetScriptingStateMachineBehaviourHost());
    GameObject& animator = harness.NewGameObject("animator");
    MonoBehaviour* behaviour = harness.NewScriptableObject(mr::ClassOf<Fixture::WellFormedBehaviour>());
    ASSERT_NE(behaviour, nullptr);
    harness.TakeEvents();

    TestSupport::StateMachineBehaviourSender sender;
    sender.behaviours.push_back(behaviour->GetInstanceID());
    sender.description.ranges.push_back({5, 1, 0, 1}); // state 5 on layer 1
    sender.description.ranges.push_back({9, 1, 0, 1}); // state machine 9 on layer 1
    sender.description.indices.push_back(0);
    StateMachineBehaviourPlayer player(&sender);
    HPlayable controller;
    controller.version = 77;
    player.Bind(&animator, controller);

    Fixture::AnimatorStateInfo info{};
    info.m_Name = 5;
    info.m_NormalizedTime = 0.5f;
    EXPECT_TRUE(player.SendStateMessage(&info, 5, 1, kStateEnter));
    EXPECT_TRUE(player.SendStateMessage(&info, 5, 1, kStateExit));
    EXPECT_TRUE(player.SendStateMessage(&info, 5, 1, kStateUpdate));
    EXPECT_FALSE(player.SendStateMessage(&info, 5, 1, kStateIK)) << "the behaviour has no OnStateIK";
    EXPECT_TRUE(player.SendStateMachineMessage(9, 1, kStateMachineEnter));
    EXPECT_TRUE(player.SendStateMachineMessage(9, 1, kStateMachineExit));
    EXPECT_EQ(harness.TakeEvents(), (Events{"WellFormedBehaviour.OnStateEnter 5 1 77", "WellFormedBehaviour.OnStateExit 5 1",
                                        "WellFormedBehaviour.OnStateUpdate", "WellFormedBehaviour.OnStateMachineEnter 9 77",
                                        "WellFormedBehaviour.OnStateMachineExit 9"}));
    EXPECT_EQ(harness.Log().Count("Script error"), 0u);
    SetStateMachineBehaviourHost(previous);
}

TEST(AnimatorScriptRegistration, ModuleFlagsStateMachineAndSharedScripts)
{
    {
        Harness harness(kAnimationAssemblies);
        InitializeAnimationModule();
        InitializeAnimationModule();
        EXPECT_TRUE(EngineCallbackLists::Get().scriptCacheCreated.IsRegistered(&OnScriptClassInfo));
        struct Case
        {
            ScriptingClassPtr klass;
            bool stateMachine, shared;
        };
        for (const Case& c : {Case{mr::ClassOf<Fixture::WellFormedBehaviour>(), true, false},
                 Case{mr::ClassOf<Fixture::SharedBehaviour>(), true, true}, Case{mr::ClassOf<Fixture::PlainSettings>(), false, false}})
        {
            BuiltCache cache(c.klass);
            EXPECT_EQ(cache->IsStateMachine(), c.stateMachine) << Scripting::GetClassName(c.klass);
            EXPECT_EQ(cache->IsSharedBetweenAnimators(), c.shared) << Scripting::GetClassName(c.klass);
        }
        // Registered once: one clean-up takes it away.
        CleanupAnimationModule();
        EXPECT_FALSE(EngineCallbackLists::Get().scriptCacheCreated.IsRegistered(&OnScriptClassInfo));
        BuiltCache after(mr::ClassOf<Fixture::SharedBehaviour>());
        EXPECT_FALSE(after->IsStateMachine());
        AnimationScriptingClasses::Release();
    }

    // Without the module's assembly nothing is flagged and the missing classes are not reported
    // (the table, which a class-cache refill may have built, is dropped first).
    Harness harness;
    AnimationScriptingClasses::Release();
    harness.Log().Clear();
    InitializeAnimationModule();
    BuiltCache cache(mr::ClassOf<ScriptFixture::StateBehaviour>());
    EXPECT_FALSE(cache->IsStateMachine());
    EXPECT_FALSE(AnimationScriptingClasses::Exists());
    EXPECT_EQ(harness.Log().Count("Unable to find type"), 0u);
    CleanupAnimationModule();
}
