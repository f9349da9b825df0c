// Script components through the script harness: the lifecycle order, the lifecycle table of
// special cases, exceptions in each step, and the animation binding of "m_Enabled".
#include "Runtime/Mono/MonoBehaviour.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using ScriptHarness::Harness;
using Events = std::vector<std::string>;

namespace
{
// A script whose instance is cut off from its behaviour, as when a script call destroys it.
void DisconnectInstance(MonoBehaviour& behaviour)
{
    Scripting::SetCachedNativePtr(behaviour.GetInstance(), nullptr);
}

ScriptingClassPtr g_StateMachineClass = nullptr;
void MarkStateMachine(MonoScriptCache* cache)
{
    if (cache->GetClass() == g_StateMachineClass)
        cache->SetStateMachineFlags(true, false);
}
} // namespace

TEST(MonoBehaviour, LifecycleOrderWithTwoExecutionOrders)
{
    Harness harness;
    MonoScript& late = harness.ScriptFor(mr::ClassOf<ScriptFixture::Lifecycle>());
    late.SetExecutionOrder(10);
    late.RebuildBinding();
    MonoScript& early = harness.ScriptFor(mr::ClassOf<ScriptFixture::LifecycleOther>());
    early.SetExecutionOrder(-10);
    early.RebuildBinding();

    GameObject& go = harness.NewGameObject("player");
    MonoBehaviour* first = harness.AddScript<ScriptFixture::Lifecycle>(go);
    harness.AddScript<ScriptFixture::LifecycleOther>(go);
    EXPECT_EQ(first->GetType()->persistentTypeID, 114);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake", "Lifecycle.OnEnable", "LifecycleOther.Awake", "LifecycleOther.OnEnable"}));

    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Start", "LifecycleOther.Start", "LifecycleOther.FixedUpdate", "Lifecycle.FixedUpdate",
                                        "LifecycleOther.Update", "Lifecycle.Update", "LifecycleOther.LateUpdate", "Lifecycle.LateUpdate"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (Events{"LifecycleOther.FixedUpdate", "Lifecycle.FixedUpdate", "LifecycleOther.Update", "Lifecycle.Update",
                                        "LifecycleOther.LateUpdate", "Lifecycle.LateUpdate"}));
    harness.Destroy(go);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable", "LifecycleOther.OnDisable", "Lifecycle.OnDestroy", "LifecycleOther.OnDestroy"}));
}

TEST(MonoBehaviour, LifecycleTable)
{
    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        bool activeObject;
        bool enabled;
        // Run when the fixture records this tag (empty: nothing).
        const char* hookTag;
        void (*hook)(MonoBehaviour&);
        Events atAdd;
        Events twoSteps;
    };
    const Case cases[] = {
        {"only Start", mr::ClassOf<ScriptFixture::OnlyStart>(), true, true, "", nullptr, {}, {"OnlyStart.Start"}},
        {"Start as enumerator, Main first", mr::ClassOf<ScriptFixture::EnumeratorStart>(), true, true, "", nullptr, {},
            {"EnumeratorStart.Main", "EnumeratorStart.Start0", "EnumeratorStart.Start1"}},
        {"Awake disabling itself", mr::ClassOf<ScriptFixture::Lifecycle>(), true, true, "Lifecycle.Awake",
            [](MonoBehaviour& b) { b.SetEnabled(false); }, {"Lifecycle.Awake", "Lifecycle.OnDisable"}, {}},
        {"disabled at load: Awake only", mr::ClassOf<ScriptFixture::Lifecycle>(), true, false, "", nullptr, {"Lifecycle.Awake"}, {}},
        {"inactive object: nothing", mr::ClassOf<ScriptFixture::Lifecycle>(), false, true, "", nullptr, {}, {}},
        {"destroyed in Awake", mr::ClassOf<ScriptFixture::Lifecycle>(), true, true, "Lifecycle.Awake", &DisconnectInstance, {"Lifecycle.Awake"},
            {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness harness;
        MonoBehaviour* behaviour = nullptr;
        harness.onRecord = [&](const std::string& tag) {
            if (c.hook != nullptr && tag == c.hookTag && behaviour != nullptr)
                c.hook(*behaviour);
        };
        GameObject& go = harness.NewGameObject("go", c.activeObject);
        // The behaviour is known to the hook before it wakes.
        MonoScript& script = harness.ScriptFor(c.klass);
        behaviour = static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject,
            kCreateObjectDefault));
        behaviour->SetGameObjectInternal(&go);
        behaviour->SetScript(script.GetInstanceID());
        if (!c.enabled)
            behaviour->SetEnabled(false);
        go.AddComponentInternal(behaviour);
        EXPECT_EQ(harness.TakeEvents(), c.atAdd);
        harness.Step(0.02f);
        harness.Step(0.02f);
        Events steps = harness.TakeEvents();
        EXPECT_EQ(steps, c.twoSteps);
    }
}

TEST(MonoBehaviour, DisabledBehaviourWakesWhenEnabledAndNeverDisablesBeforeAwake)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("go", false);
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::Lifecycle>(go);
    behaviour->SetEnabled(false);
    go.Activate();
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake"}));
    behaviour->SetEnabled(true);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnEnable"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents()[0], "Lifecycle.Start");
    behaviour->SetEnabled(false);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable"}));

    // Never woken: no OnDisable.
    GameObject& sleeping = harness.NewGameObject("sleeping", false);
    MonoBehaviour* other = harness.AddScript<ScriptFixture::Lifecycle>(sleeping);
    other->SetEnabled(false);
    harness.Destroy(sleeping);
    EXPECT_EQ(harness.TakeEvents(), Events{});
}

TEST(MonoBehaviour, ScriptableObjectAndStateMachineScripts)
{
    Harness harness;
    MonoBehaviour* settings = harness.NewScriptableObject(mr::ClassOf<ScriptFixture::Settings>());
    EXPECT_TRUE(settings->IsScriptableObjectScript());
    EXPECT_EQ(harness.TakeEvents(), (Events{"Settings.Awake", "Settings.OnEnable"}));
    settings->SetName("config");
    EXPECT_STREQ(settings->GetName(), "config");
    harness.DestroyObject(*settings);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Settings.OnDisable", "Settings.OnDestroy"}));

    // A state-machine script gets no per-phase calls and no messages.
    g_StateMachineClass = mr::ClassOf<ScriptFixture::Messages>();
    EngineCallbackLists::Get().scriptCacheCreated.Register(&MarkStateMachine);
    GameObject& go = harness.NewGameObject("animated");
    MonoBehaviour* machine = harness.AddScript<ScriptFixture::Messages>(go);
    EngineCallbackLists::Get().scriptCacheCreated.Unregister(&MarkStateMachine);
    EXPECT_TRUE(machine->IsStateMachine());
    MessageData data;
    MonoBehaviour::HandleNotifications(machine, kPlayerQuit.messageID, data);
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), Events{});
}

TEST(MonoBehaviour, ExceptionsAreLoggedAndTheFrameGoesOn)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("go");
    ScriptFixture::g_ThrowIn = "Update";
    MonoBehaviour* thrower = harness.AddScript<ScriptFixture::Thrower>(go);
    harness.AddScript<ScriptFixture::Lifecycle>(go);
    harness.TakeEvents();
    harness.Log().Clear();
    harness.Step(0.02f);
    Events events = harness.TakeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "Lifecycle.LateUpdate"), events.end());
    int exceptions = 0;
    for (const auto& entry : harness.Log().Entries())
    {
        if (entry.mode != 0x20100)
            continue;
        ++exceptions;
        EXPECT_EQ(entry.instanceID, thrower->GetInstanceID());
        EXPECT_NE(entry.message.find("InvalidOperationException: update failed"), std::string::npos) << entry.message;
        EXPECT_NE(entry.stackTrace.find("Thrower"), std::string::npos) << entry.stackTrace;
        EXPECT_NE(entry.stackTrace.find("Update"), std::string::npos) << entry.stackTrace;
    }
    EXPECT_EQ(exceptions, 1);

    // A throw in Awake disables the behaviour; one in the constructor keeps the instance.
    ScriptFixture::g_ThrowIn = "Awake";
    MonoBehaviour* awake = harness.AddScript<ScriptFixture::Thrower>(harness.NewGameObject("awake"));
    EXPECT_FALSE(awake->GetEnabled());
    ScriptFixture::g_ThrowIn = "ctor";
    harness.Log().Clear();
    MonoBehaviour* constructed = harness.AddScript<ScriptFixture::Thrower>(harness.NewGameObject("ctor"));
    EXPECT_NE(constructed->GetInstance(), nullptr);
    EXPECT_EQ(harness.Log().Count("constructor failed"), 1u);
    ScriptFixture::g_ThrowIn = "";
}

TEST(MonoBehaviourPropertyBinding, EnabledCurve)
{
    struct RecordingAnimation final : IAnimation
    {
        void RegisterAnimationBinding(const TypeRecord* type, int customType, IAnimationBinding* binding) override
        {
            registeredType = type;
            registeredKind = customType;
            registered = binding;
        }
        const TypeRecord* registeredType = nullptr;
        int registeredKind = -1;
        IAnimationBinding* registered = nullptr;
    } animation;
    SetIAnimation(&animation);
    Harness harness;
    SetIAnimation(nullptr);
    ASSERT_NE(animation.registered, nullptr);
    EXPECT_EQ(animation.registeredType, &ClassType::MonoBehaviour);
    EXPECT_EQ(animation.registeredKind, 24);
    IAnimationBinding& binding = *animation.registered;

    GenericBinding prepared;
    prepared.attribute = 1234;
    EXPECT_TRUE(binding.ResolveAttribute("m_Enabled", false, prepared));
    EXPECT_FALSE(binding.ResolveAttribute("m_Enabled", true, prepared));
    EXPECT_FALSE(binding.ResolveAttribute("m_Speed", false, prepared));
    EXPECT_EQ(prepared.attribute, 1234u);

    GameObject& go = harness.NewGameObject("go");
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::Lifecycle>(go);
    BoundProperty bound;
    EXPECT_EQ(binding.BindTarget(behaviour, prepared, bound), &MessageParameterType::Bool);
    EXPECT_EQ(bound.targetObject, nullptr);
    bound.targetObject = behaviour;
    EXPECT_EQ(binding.ReadFloat(bound), 1.0f);
    binding.WriteFloat(bound, 0.0005f);
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(binding.ReadFloat(bound), 0.0f);
    binding.WriteFloat(bound, -0.001f);
    EXPECT_FALSE(behaviour->GetEnabled());
    binding.WriteFloat(bound, 0.0015f);
    EXPECT_TRUE(behaviour->GetEnabled());
}
