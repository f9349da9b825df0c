// The scripting bridge's state-machine behaviour host: behaviours are script objects found by
// instance identifier, their methods come from the script cache's message slots, the state
// information and layer reach the script by value, the controller playable only when the method
// takes it, disabled behaviours are skipped and a throwing one is logged against itself.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingStateMachineBehaviourHost.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/StateMachineBehaviourSender.h"

using ScriptHarness::Harness;
using Events = std::vector<std::string>;

namespace
{
using BehaviourSender = TestSupport::StateMachineBehaviourSender;

// The Animator class initialisation names slots 22 and 23 with its checkers; the test names them
// for its run with a checker that takes any method.
ScriptingMethodPtr AcceptMethod(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    return method;
}

class StateMessageSlots
{
public:
    StateMessageSlots()
    {
        RegisterScriptMessageSlot(22, &AcceptMethod, "OnStateEnter");
        RegisterScriptMessageSlot(23, &AcceptMethod, "OnStateExit");
        m_Previous = SetStateMachineBehaviourHost(&Scripting::GetScriptingStateMachineBehaviourHost());
    }
    ~StateMessageSlots()
    {
        SetStateMachineBehaviourHost(m_Previous);
        RegisterScriptMessageSlot(22, nullptr, nullptr);
        RegisterScriptMessageSlot(23, nullptr, nullptr);
    }

private:
    IStateMachineBehaviourHost* m_Previous = nullptr;
};
} // namespace

TEST(ScriptingStateMachineBehaviourHost, DeliversStateMessagesToEnabledScriptBehaviours)
{
    StateMessageSlots slots;
    Harness harness;
    GameObject& animator = harness.NewGameObject("animator");
    MonoBehaviour* first = harness.NewScriptableObject(mr::ClassOf<ScriptFixture::StateBehaviour>());
    MonoBehaviour* disabled = harness.NewScriptableObject(mr::ClassOf<ScriptFixture::StateBehaviour>());
    MonoBehaviour* second = harness.NewScriptableObject(mr::ClassOf<ScriptFixture::StateBehaviour>());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(second, nullptr);
    disabled->SetEnabled(false);
    harness.TakeEvents();

    BehaviourSender sender;
    sender.behaviours.push_back(first->GetInstanceID());
    sender.behaviours.push_back(disabled->GetInstanceID());
    sender.behaviours.push_back(second->GetInstanceID());
    sender.behaviours.push_back(0); // a behaviour that is gone
    sender.description.ranges.push_back({5, 1, 0, 4});
    sender.description.indices.push_back(0);
    sender.description.indices.push_back(1);
    sender.description.indices.push_back(2);
    sender.description.indices.push_back(3);

    StateMachineBehaviourPlayer player(&sender);
    HPlayable controller;
    controller.version = 77;
    player.Bind(&animator, controller);

    ScriptFixture::StateInfo info{5, 0.25f};
    EXPECT_TRUE(player.SendStateMessage(&info, 5, 1, kStateEnter));
    EXPECT_TRUE(player.SendStateMessage(&info, 5, 1, kStateExit));
    EXPECT_EQ(harness.TakeEvents(), (Events{"StateBehaviour.OnStateEnter 5 1 77", "StateBehaviour.OnStateEnter 5 1 77",
                                        "StateBehaviour.OnStateExit 5 1", "StateBehaviour.OnStateExit 5 1"}));

    // A method that throws reports against its behaviour and the message is not completed; the
    // next behaviour still runs.
    info.state = 666;
    sender.description.ranges[0].id = 666;
    harness.Log().Clear();
    EXPECT_FALSE(player.SendStateMessage(&info, 666, 1, kStateEnter));
    const auto entries = harness.Log().Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].message.find("state 666"), std::string::npos);
    EXPECT_EQ(entries[0].instanceID, first->GetInstanceID());
    EXPECT_EQ(entries[1].instanceID, second->GetInstanceID());
    EXPECT_TRUE(harness.TakeEvents().empty());
}
