// Script components through the script harness: the lifecycle order, the lifecycle table of
// special cases, exceptions in each step, and the animation binding of "m_Enabled".
#include "Runtime/Mono/MonoBehaviour.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Interfaces/ICameraImageFilters.h"
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using ScriptHarness::Harness;
using Events = std::vector<std::string>;

namespace
{
// Template argument for ObjectTransferVia. The writing and the reading side of the load test both
// use it, so the bytes are read back under the type name they were written with.
struct MonoBehaviourTypeName
{
    static constexpr const char* kTypeName = "MonoBehaviour";
};

// A script whose instance is cut off from its behaviour, as when a script call destroys it.
void DisconnectInstance(MonoBehaviour& behaviour)
{
    // Only the script side loses its link. The behaviour still holds the instance, so a caller
    // that checks nothing but GetInstance() for null would not notice. The opposite cut, where the
    // behaviour lets go of the instance, is SetScriptingWrapper(nullptr).
    Scripting::SetCachedNativePtr(behaviour.GetInstance(), nullptr);
}

// The frame's events without its fixed steps (how many run depends on the fixed clock).
Events WithoutFixedSteps(Events events)
{
    // Whole strings are compared, so "LifecycleOther.FixedUpdate" would stay. The parameter is a
    // copy, and the remaining events keep their order, which the callers compare.
    std::erase(events, std::string("Lifecycle.FixedUpdate"));
    return events;
}

// The callback receives nothing but the cache, so the class to mark reaches it through this
// global. Set it before registering the callback.
ScriptingClassPtr g_StateMachineClass = nullptr;
void MarkStateMachine(MonoScriptCache* cache)
{
    // The callback hears of whichever script caches are created while it is registered, so it
    // leaves those of other classes as they are.
    if (cache->GetClass() == g_StateMachineClass)
        cache->SetStateMachineFlags(true, false);
}
} // namespace

// The script with order 10 is added first and the one with order -10 second, so adding order and
// execution order disagree and the expected lists show which of the two each step follows.
TEST(MonoBehaviour, LifecycleOrderWithTwoExecutionOrders)
{
    Harness harness;
    MonoScript& late = harness.ScriptFor(mr::ClassOf<ScriptFixture::Lifecycle>());
    // Both orders are set and both bindings rebuilt before any behaviour is added, so the
    // behaviours join the update lists with their final order.
    late.SetExecutionOrder(10);
    late.RebuildBinding();
    MonoScript& early = harness.ScriptFor(mr::ClassOf<ScriptFixture::LifecycleOther>());
    early.SetExecutionOrder(-10);
    early.RebuildBinding();

    GameObject& go = harness.NewGameObject("player");
    MonoBehaviour* first = harness.AddScript<ScriptFixture::Lifecycle>(go);
    harness.AddScript<ScriptFixture::LifecycleOther>(go);
    EXPECT_EQ(first->GetType()->persistentTypeID, 114);
    // Awake and OnEnable run inside AddScript, as a pair for each component. Adding order decides
    // here: Lifecycle comes first although its execution order is the later one.
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake", "Lifecycle.OnEnable", "LifecycleOther.Awake", "LifecycleOther.OnEnable"}));

    harness.Step(0.02f);
    // Start still follows adding order. From FixedUpdate on execution order decides, so
    // LifecycleOther (-10) is called before Lifecycle (10) in each of the three phases.
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Start", "LifecycleOther.Start", "LifecycleOther.FixedUpdate", "Lifecycle.FixedUpdate",
                                        "LifecycleOther.Update", "Lifecycle.Update", "LifecycleOther.LateUpdate", "Lifecycle.LateUpdate"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (Events{"LifecycleOther.FixedUpdate", "Lifecycle.FixedUpdate", "LifecycleOther.Update", "Lifecycle.Update",
                                        "LifecycleOther.LateUpdate", "Lifecycle.LateUpdate"}));
    harness.Destroy(go);
    // Destruction goes over the components twice: each gets OnDisable before the first gets
    // OnDestroy, so a script can still reach an undestroyed sibling in its OnDisable.
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable", "LifecycleOther.OnDisable", "Lifecycle.OnDestroy", "LifecycleOther.OnDestroy"}));
}

TEST(MonoBehaviour, LoadedBehaviourWakesInTheSameOrder)
{
    Harness harness;
    // The source object is created inactive, so the behaviour that is written out never wakes.
    // That matters for the empty list expected before activation, which covers the events of both
    // objects since the harness began.
    GameObject& source = harness.NewGameObject("source", false);
    MonoBehaviour* written = harness.AddScript<ScriptFixture::Lifecycle>(source);
    ObjectTransferVia<MonoBehaviourTypeName> out{written};
    const std::vector<uint8_t> bytes = WriteBytes(out);

    // As loading does: produced, read (which binds the script), added, then woken by activation.
    GameObject& go = harness.NewGameObject("loaded", false);
    MonoBehaviour* loaded =
        static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    ObjectTransferVia<MonoBehaviourTypeName> in{loaded};
    ReadBytes<BinaryReadTransfer>(bytes, in);
    // Neither reading nor adding may wake the script. The object is inactive and this call skips
    // the awake step, so Activate alone triggers Awake and OnEnable.
    go.AddComponentInternalNoAwake(loaded);
    EXPECT_EQ(harness.TakeEvents(), Events{});
    go.Activate();
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake", "Lifecycle.OnEnable"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Start", "Lifecycle.FixedUpdate", "Lifecycle.Update", "Lifecycle.LateUpdate"}));
    harness.Destroy(go);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable", "Lifecycle.OnDestroy"}));
}

// Each row gets its own harness, so no events, scripts or objects carry over from one row to the
// next.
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
        // Called from inside the recording of hookTag, that is, while the script method is still
        // running. This is how a row acts on a behaviour in the middle of its own Awake.
        void (*hook)(MonoBehaviour&);
        // What is recorded up to the end of AddComponentInternal. twoSteps holds what both
        // following frames record together, so a call that is wrongly repeated in the second frame
        // shows up as an extra entry.
        Events atAdd;
        Events twoSteps;
    };
    // In the row that disables itself in Awake, OnDisable is expected although OnEnable never ran,
    // and no Start follows. In the row that is disabled before waking, Awake still runs but
    // neither OnEnable nor OnDisable does. "only Start" lists a single Start for two frames, as it
    // must not be repeated.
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
        // The hook is installed before the behaviour exists and captures the pointer by reference,
        // so it sees the value assigned further down. Until then the null check keeps it from
        // acting.
        harness.onRecord = [&](const std::string& tag) {
            if (c.hook != nullptr && tag == c.hookTag && behaviour != nullptr)
                c.hook(*behaviour);
        };
        GameObject& go = harness.NewGameObject("go", c.activeObject);
        // The behaviour is known to the hook before it wakes.
        MonoScript& script = harness.ScriptFor(c.klass);
        behaviour = static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject,
            kCreateObjectDefault));
        // The game object and the script are set by hand, and before AddComponentInternal, since
        // that call wakes the behaviour. AddScript would not do here: it returns the pointer only
        // after Awake has run, too late for the hook.
        behaviour->SetGameObjectInternal(&go);
        behaviour->SetScript(script.GetInstanceID());
        // This has to come before the behaviour is added. Disabled afterwards, it would already
        // have had its OnEnable, and the row would test an ordinary disable instead.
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
    // The object is inactive, so this only changes the flag. The next check covers all events so
    // far and expects Awake alone, which also shows that this call sent no OnDisable.
    behaviour->SetEnabled(false);
    go.Activate();
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.Awake"}));
    behaviour->SetEnabled(true);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnEnable"}));
    harness.Step(0.02f);
    // Only the first event is checked, since the number of fixed steps behind it may vary.
    // TakeEvents also empties the record, so the next check sees nothing but OnDisable.
    EXPECT_EQ(harness.TakeEvents()[0], "Lifecycle.Start");
    behaviour->SetEnabled(false);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable"}));

    // Never woken: no OnDisable.
    GameObject& sleeping = harness.NewGameObject("sleeping", false);
    MonoBehaviour* other = harness.AddScript<ScriptFixture::Lifecycle>(sleeping);
    // Enabled state and waking are separate: neither this call nor the destruction below may send
    // OnDisable or OnDestroy to a script that never had its Awake.
    other->SetEnabled(false);
    harness.Destroy(sleeping);
    EXPECT_EQ(harness.TakeEvents(), Events{});
}

TEST(MonoBehaviour, ScriptableObjectAndStateMachineScripts)
{
    Harness harness;
    // There is no game object here, so there is no activation to wait for: Awake and OnEnable have
    // run by the time the call returns.
    MonoBehaviour* settings = harness.NewScriptableObject(mr::ClassOf<ScriptFixture::Settings>());
    EXPECT_TRUE(settings->IsScriptableObjectScript());
    EXPECT_EQ(harness.TakeEvents(), (Events{"Settings.Awake", "Settings.OnEnable"}));
    settings->SetName("config");
    EXPECT_STREQ(settings->GetName(), "config");
    harness.DestroyObject(*settings);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Settings.OnDisable", "Settings.OnDestroy"}));

    // A state-machine script gets no per-phase calls and no messages.
    g_StateMachineClass = mr::ClassOf<ScriptFixture::Messages>();
    // The flags are set at the moment the cache for the class is created, so the callback must be
    // registered before AddScript. It is taken out right after, so caches created later are not
    // offered to it.
    EngineCallbackLists::Get().scriptCacheCreated.Register(&MarkStateMachine);
    GameObject& go = harness.NewGameObject("animated");
    MonoBehaviour* machine = harness.AddScript<ScriptFixture::Messages>(go);
    EngineCallbackLists::Get().scriptCacheCreated.Unregister(&MarkStateMachine);
    EXPECT_TRUE(machine->IsStateMachine());
    MessageData data;
    // The quit message goes straight to the static handler, without a detour through the game
    // object. The empty list below covers this message, the waking and a whole frame.
    MonoBehaviour::HandleNotifications(machine, kPlayerQuit.messageID, data);
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), Events{});
}

TEST(MonoBehaviour, ExceptionsAreLoggedAndTheFrameGoesOn)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("go");
    // Names the step in which Thrower throws. It is a global, so it must be set before the step in
    // question, for "Awake" and "ctor" even before AddScript, and it is emptied at the end of the
    // test.
    ScriptFixture::g_ThrowIn = "Update";
    MonoBehaviour* thrower = harness.AddScript<ScriptFixture::Thrower>(go);
    // A second script on the same object, added after the throwing one. Its LateUpdate shows that
    // the frame went on to a phase after the one with the exception.
    harness.AddScript<ScriptFixture::Lifecycle>(go);
    harness.TakeEvents();
    harness.Log().Clear();
    harness.Step(0.02f);
    Events events = harness.TakeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "Lifecycle.LateUpdate"), events.end());
    int exceptions = 0;
    for (const auto& entry : harness.Log().Entries())
    {
        // The mode is compared as a whole, not bit by bit, so an entry with other or additional
        // bits set is passed over. With one Step there is one Update and therefore exactly one
        // matching entry.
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
    // Awake runs inside AddScript, so the exception has been handled and the behaviour disabled
    // before the pointer is returned.
    EXPECT_FALSE(awake->GetEnabled());
    ScriptFixture::g_ThrowIn = "ctor";
    harness.Log().Clear();
    MonoBehaviour* constructed = harness.AddScript<ScriptFixture::Thrower>(harness.NewGameObject("ctor"));
    // Unlike a throw in Awake, which is answered by disabling the behaviour, this one is checked
    // for two other things: the instance is still there, and the failure is logged once.
    EXPECT_NE(constructed->GetInstance(), nullptr);
    EXPECT_EQ(harness.Log().Count("constructor failed"), 1u);
    ScriptFixture::g_ThrowIn = "";
}

// Once a behaviour has started, the update lists call its script through their own entries.
// What a script changes during a pass still counts at once: a behaviour withdrawn, deactivated,
// destroyed or cut off from its instance is not called again, and one enrolled again is called
// from the next pass of each list on.
TEST(MonoBehaviour, ChangesDuringAPassReachTheUpdateLists)
{
    // The actions and the update hook are lambdas without captures. They reach the current target,
    // harness and action through these statics, which each case sets anew before its acting frame.
    static MonoBehaviour* s_Target;
    static Harness* s_Harness;
    static void (*s_Act)(MonoBehaviour&);
    struct Case
    {
        const char* name;
        void (*act)(MonoBehaviour& target);
        Events during; // after the first behaviour's Update in the frame it acts (fixed steps left out)
        int nextUpdates;
    };
    // Each row has three behaviours: first acts, target is acted on, last follows. For "disabled"
    // the frame reads Update (first), OnDisable (target), Update (last), then two LateUpdate
    // calls, as the target is missing from both phases. nextUpdates is 2 because it stays away.
    // "re-enabled" has three LateUpdate calls in the same frame and 3 of each in the next.
    const Case cases[] = {
        {"disabled", [](MonoBehaviour& b) { b.SetEnabled(false); }, {"Lifecycle.OnDisable", "Lifecycle.Update", "Lifecycle.LateUpdate", "Lifecycle.LateUpdate"}, 2},
        {"deactivated", [](MonoBehaviour& b) { b.GetGameObject()->SetActive(false); },
            {"Lifecycle.OnDisable", "Lifecycle.Update", "Lifecycle.LateUpdate", "Lifecycle.LateUpdate"}, 2},
        {"destroyed", [](MonoBehaviour& b) { s_Harness->Destroy(*b.GetGameObject()); },
            {"Lifecycle.OnDisable", "Lifecycle.OnDestroy", "Lifecycle.Update", "Lifecycle.LateUpdate", "Lifecycle.LateUpdate"}, 2},
        // Enrolled again: skipped by this Update pass, called by this frame's late pass.
        {"re-enabled",
            [](MonoBehaviour& b) {
                // Off and on again within one call leaves the enabled flag as it was, but the
                // target has left the update list and joined it anew. It therefore loses its turn
                // in the running pass.
                b.SetEnabled(false);
                b.SetEnabled(true);
            },
            {"Lifecycle.OnDisable", "Lifecycle.OnEnable", "Lifecycle.Update", "Lifecycle.LateUpdate", "Lifecycle.LateUpdate", "Lifecycle.LateUpdate"},
            3},
        {"instance released", [](MonoBehaviour& b) { b.SetScriptingWrapper(nullptr); }, {"Lifecycle.Update", "Lifecycle.LateUpdate", "Lifecycle.LateUpdate"}, 2},
        {"instance disconnected", [](MonoBehaviour& b) { DisconnectInstance(b); }, {"Lifecycle.Update", "Lifecycle.LateUpdate", "Lifecycle.LateUpdate"}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness harness;
        harness.AddScript<ScriptFixture::Lifecycle>(harness.NewGameObject("first"));
        // The target sits between the other two, so it has not been called yet when the first
        // behaviour acts. The last one shows that the pass goes on correctly behind the gap.
        s_Target = harness.AddScript<ScriptFixture::Lifecycle>(harness.NewGameObject("target"));
        harness.AddScript<ScriptFixture::Lifecycle>(harness.NewGameObject("last"));
        // These frames get Start out of the way. By the acting frame all three behaviours have
        // started, and Start does not appear in the expected events.
        harness.Step(0.02f);
        harness.Step(0.02f);
        harness.TakeEvents();

        s_Harness = &harness;
        s_Act = c.act;
        ScriptFixture::g_LifecycleUpdateHook = [](mr::Object*) {
            // Clearing the hook before acting makes it run once, from the first behaviour's
            // Update. Otherwise the Update calls that follow in the same pass would repeat the
            // action.
            ScriptFixture::g_LifecycleUpdateHook = nullptr;
            s_Act(*s_Target);
        };
        harness.Step(0.02f);
        // Covers the case that no Update ran at all and the hook is still set. It is a global and
        // would otherwise reach into the next case.
        ScriptFixture::g_LifecycleUpdateHook = nullptr;
        Events expected{"Lifecycle.Update"};
        expected.insert(expected.end(), c.during.begin(), c.during.end());
        EXPECT_EQ(WithoutFixedSteps(harness.TakeEvents()), expected);

        harness.Step(0.02f);
        const Events next = harness.TakeEvents();
        // Calls are counted instead of comparing the list, so the fixed steps, which are not
        // filtered out here, do not matter.
        for (const char* phase : {"Lifecycle.Update", "Lifecycle.LateUpdate"})
            EXPECT_EQ(std::count(next.begin(), next.end(), phase), c.nextUpdates) << phase;
    }
}

// The binding is caught by a fake animation module and then used directly through its interface,
// so no animation system is needed.
TEST(MonoBehaviourPropertyBinding, EnabledCurve)
{
    struct RecordingAnimation final : IAnimation
    {
        bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource*, const uint32_t*, int, int16_t*) override { return false; }
        JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource*) override { return nullptr; }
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
    // The behaviour binding is registered while the harness starts up, so the fake must be in
    // place before that. It is taken out again right after, and the recorded pointer is all that
    // the test needs from it.
    SetIAnimation(&animation);
    Harness harness;
    SetIAnimation(nullptr);
    ASSERT_NE(animation.registered, nullptr);
    EXPECT_EQ(animation.registeredType, &ClassType::MonoBehaviour);
    EXPECT_EQ(animation.registeredKind, 24);
    IAnimationBinding& binding = *animation.registered;

    GenericBinding prepared;
    // A marker that must survive: neither the accepted name nor the two refused requests may write
    // to the attribute.
    prepared.attribute = 1234;
    EXPECT_TRUE(binding.ResolveAttribute("m_Enabled", false, prepared));
    EXPECT_FALSE(binding.ResolveAttribute("m_Enabled", true, prepared));
    EXPECT_FALSE(binding.ResolveAttribute("m_Speed", false, prepared));
    EXPECT_EQ(prepared.attribute, 1234u);

    GameObject& go = harness.NewGameObject("go");
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::Lifecycle>(go);
    BoundProperty bound;
    EXPECT_EQ(binding.BindTarget(behaviour, prepared, bound), &MessageParameterType::Bool);
    // BindTarget reports only the value type and leaves the target empty. Filling it in is up to
    // the caller, as the next line does before reading or writing.
    EXPECT_EQ(bound.targetObject, nullptr);
    bound.targetObject = behaviour;
    EXPECT_EQ(binding.ReadFloat(bound), 1.0f);
    // Not every value other than zero means enabled. 0.0005 switches the behaviour off, -0.001
    // leaves it off, and 0.0015 switches it on, so small deviations around zero still count as
    // off. Reading gives back exactly 0 or 1, not the value written.
    binding.WriteFloat(bound, 0.0005f);
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(binding.ReadFloat(bound), 0.0f);
    binding.WriteFloat(bound, -0.001f);
    EXPECT_FALSE(behaviour->GetEnabled());
    binding.WriteFloat(bound, 0.0015f);
    EXPECT_TRUE(behaviour->GetEnabled());
}

TEST(MonoBehaviour, GuiAndAudioModules)
{
    struct FakeGUI final : IIMGUI
    {
        bool DoGUI(int32_t display, ScriptGUIState* state, int32_t useLayout, int32_t skin, ScriptingMethodPtr method, int32_t instanceID) override
        {
            // Puts the arguments into one string so that a mix-up shows. The module takes the
            // display first, the behaviour last: DoGUI(1, 2, 3) on the behaviour arrives here as
            // layout 1, skin 2 and display 3, and is recorded as "1,2,3" followed by state, method
            // and instance ID.
            calls.push_back(std::to_string(useLayout) + "," + std::to_string(skin) + "," + std::to_string(display) + (state ? ",state" : ",none") +
                            (method ? ",method" : ",none") + "," + std::to_string(instanceID));
            return true;
        }
        void AddGUIScript(BehaviourListNode& node) override { list.push_back(node); }
        int32_t GetGUITargetDisplayMask(ScriptingClassPtr) override { return 3; }
        std::vector<std::string> calls;
        // The list links the behaviour's own node, not a copy. Disabling the behaviour therefore
        // empties it without any call to this fake.
        List<Behaviour> list;
    } gui;
    struct FakeAudio final : IAudio
    {
        // The filter and its unit are opaque here: only their addresses are compared.
        AudioCustomFilter* Filter() { return reinterpret_cast<AudioCustomFilter*>(&filter); }
        AudioKitDSP* DSP() { return reinterpret_cast<AudioKitDSP*>(&dsp); }
        AudioCustomFilter* CreateCustomFilter(MonoBehaviour&) override { return Filter(); }
        // A filter other than the one handed out gives null, so a behaviour passing on a wrong
        // pointer fails the comparison with DSP().
        AudioKitDSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* f) override { return f == Filter() ? DSP() : nullptr; }
        AudioKitDSP* GetCustomFilterDSP(AudioCustomFilter* f) override { return f == Filter() ? DSP() : nullptr; }
        void DestroyCustomFilter(AudioCustomFilter* f) override { destroyed = f == Filter(); }
        void SetDSPBypass(AudioKitDSP*, bool bypass) override { bypasses.push_back(bypass); }
        int filter = 0, dsp = 0;
        bool destroyed = false;
        std::vector<bool> bypasses;
    } audio;
    {
        Harness harness;
        // Both modules must be set before the script is added: that is when the behaviour joins
        // the GUI list and has its audio filter set up, as the checks right after AddScript
        // expect.
        SetIIMGUI(&gui);
        SetIAudio(&audio);
        GameObject& go = harness.NewGameObject("go");
        MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::GuiAndAudio>(go);
        EXPECT_EQ(behaviour->GetGUITargetDisplays(), 3);
        EXPECT_FALSE(gui.list.empty());
        // The bypass follows the enabled state in reverse: enabling sends false, disabling sends
        // true. After the SetEnabled(false) below the record therefore reads false, true.
        EXPECT_EQ(audio.bypasses, std::vector<bool>{false});
        EXPECT_EQ(behaviour->GetAudioDSP(), audio.DSP());
        EXPECT_EQ(behaviour->DoGUI(1, 2, 3), 1);
        EXPECT_EQ(harness.TakeEvents(), (Events{"GuiAndAudio.Start"})); // OnGUI runs Start first
        ASSERT_EQ(gui.calls.size(), 1u);
        EXPECT_EQ(gui.calls[0], "1,2,3,state,method," + std::to_string(behaviour->GetInstanceID()));
        EXPECT_TRUE(behaviour->GetUseGUILayout());
        behaviour->SetEnabled(false);
        EXPECT_TRUE(gui.list.empty());
        EXPECT_EQ(audio.bypasses, (std::vector<bool>{false, true}));
        // The object goes while the audio fake is still installed, since the destruction of the
        // filter has to reach it.
        harness.Destroy(go);
        EXPECT_TRUE(audio.destroyed);
        SetIIMGUI(nullptr);
        SetIAudio(nullptr);
    }
    // Without the GUI module: a console line, and no GUI list.
    Harness harness;
    // The message is written while the script is being added, so the capture must be running
    // before AddScript.
    ConsoleCapture console;
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::GuiAndAudio>(harness.NewGameObject("go"));
    EXPECT_NE(console.console.find("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped."), std::string::npos);
    EXPECT_EQ(behaviour->DoGUI(0, 0, 0), 0);
    EXPECT_EQ(behaviour->GetOrCreateAudioDSP(), nullptr);
}

TEST(MonoBehaviour, RenderObjectListNewestFirstWithStartFirstAndActiveOnly)
{
    RendererScene scene;
    // The setter returns the scene that was active before. It is put back only after the inner
    // block has ended and the harness is gone.
    RendererScene* saved = SetRendererScene(&scene);
    {
        Harness harness;
        GameObject& first = harness.NewGameObject("first");
        GameObject& second = harness.NewGameObject("second");
        MonoBehaviour* a = harness.AddScript<ScriptFixture::RenderHooks>(first);
        MonoBehaviour* b = harness.AddScript<ScriptFixture::RenderHooks>(second);
        MonoBehaviour* lifecycle = harness.AddScript<ScriptFixture::Lifecycle>(second); // no OnRenderObject
        harness.TakeEvents();
        // A reference to the live list: the later checks see each unlinking and linking without
        // fetching it again.
        const List<Behaviour>& list = GetRenderManager().GetRenderObjectBehaviours();
        ASSERT_EQ(list.size_slow(), 2u);
        EXPECT_EQ(list.front()->GetOwner(), b);
        EXPECT_EQ(list.back()->GetOwner(), a);
        EXPECT_NE(lifecycle, nullptr);

        // Start runs before the first OnRenderObject, once.
        GetRenderManager().InvokeOnRenderObject();
        // The calls alternate. Each script gets its Start directly before its own first
        // OnRenderObject, not in a separate round before the pass.
        EXPECT_EQ(harness.TakeEvents(), (Events{"RenderHooks.Start", "RenderHooks.OnRenderObject", "RenderHooks.Start", "RenderHooks.OnRenderObject"}));
        GetRenderManager().InvokeOnRenderObject();
        EXPECT_EQ(harness.TakeEvents(), (Events{"RenderHooks.OnRenderObject", "RenderHooks.OnRenderObject"}));

        // Disabling unlinks; enabling again puts it at the front.
        a->SetEnabled(false);
        EXPECT_EQ(list.size_slow(), 1u);
        a->SetEnabled(true);
        EXPECT_EQ(list.front()->GetOwner(), a);

        // Called directly on an inactive game object: Start has run, OnRenderObject does not.
        second.Deactivate(0);
        // Drops what the deactivation recorded. The Lifecycle script on the same object reports
        // its OnDisable, which would spoil the empty list expected below.
        harness.TakeEvents();
        b->CallRenderObject();
        EXPECT_EQ(harness.TakeEvents(), Events{});

        harness.Destroy(first);
        harness.Destroy(second);
        EXPECT_TRUE(list.empty());
    }
    SetRendererScene(saved);
}

namespace
{
// The hook after OnRenderObject takes no arguments, so the component that leaves, the object that
// is joined and the harness are handed over through these globals. The test sets them before it
// installs the hook.
MonoBehaviour* g_LeavesDuringPass = nullptr;
GameObject* g_JoinsDuringPass = nullptr;
Harness* g_PassHarness = nullptr;

// The first call of a pass takes out a component not yet called and adds a new one.
void EditTheListOnce()
{
    // Cleared first, so the list is edited only after the first call of the pass and not again by
    // the later ones.
    ScriptFixture::g_AfterRenderObject = nullptr;
    g_LeavesDuringPass->SetEnabled(false);
    g_PassHarness->AddScript<ScriptFixture::RenderHooks>(*g_JoinsDuringPass);
}
} // namespace

// With A, B and C added in this order, the first pass calls C. C's hook disables B and adds D,
// then A is called: 2 calls. The second pass finds D, C and A: 3 calls.
TEST(MonoBehaviour, OnRenderObjectPassSkipsLeaversAndCallsJoinersFromTheNextPass)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("hooks");
    harness.AddScript<ScriptFixture::RenderHooks>(go);                    // called last
    g_LeavesDuringPass = harness.AddScript<ScriptFixture::RenderHooks>(go); // called second
    harness.AddScript<ScriptFixture::RenderHooks>(go);                    // called first
    g_JoinsDuringPass = &harness.NewGameObject("joiner");
    g_PassHarness = &harness;
    harness.TakeEvents();
    // Start calls are mixed in with the ones of interest, so only OnRenderObject is counted. Each
    // use empties the record, so each result stands for one pass.
    const auto renders = [&harness] {
        const Events events = harness.TakeEvents();
        return std::count(events.begin(), events.end(), std::string("RenderHooks.OnRenderObject"));
    };
    ScriptFixture::g_AfterRenderObject = &EditTheListOnce;
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(renders(), 2) << "the one that left is not called, the one that joined waits";
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(renders(), 3);
    ScriptFixture::g_AfterRenderObject = nullptr;
    harness.Destroy(go);
    // The joiner lives on an object of its own, so destroying the first object does not remove it
    // from the list.
    harness.Destroy(*g_JoinsDuringPass);
    EXPECT_TRUE(GetRenderManager().GetRenderObjectBehaviours().empty());
}

TEST(MonoBehaviour, CameraPassesCallOnRenderObjectOncePerRenderedCamera)
{
    RendererScene scene;
    RendererScene* saved = SetRendererScene(&scene);
    {
        Harness harness;
        harness.AddScript<ScriptFixture::RenderHooks>(harness.NewGameObject("hooks"));
        GameObject& holder = harness.NewGameObject("camera");
        Camera* camera = static_cast<Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        holder.AddComponentInternal(camera);
        harness.TakeEvents();
        RenderManager& cameras = GetRenderManager();

        // The rows share one camera and one script and depend on their order. Start is expected in
        // the first row only, and the second repeats the same pass to show that it does not come
        // back.
        const struct
        {
            bool enabled;
            int display;
            bool offscreenPass;
            Events events;
        } cases[] = {
            {true, 0, false, {"RenderHooks.Start", "RenderHooks.OnRenderObject"}},
            {true, 0, false, {"RenderHooks.OnRenderObject"}},
            {true, 1, false, {}},  // display 1 is never active
            {true, 0, true, {}},   // a screen camera is not drawn by the render-texture pass
            {false, 0, false, {}}, // a disabled camera left the lists
        };
        for (const auto& c : cases)
        {
            camera->SetEnabled(c.enabled);
            if (c.offscreenPass)
                cameras.RenderOffscreenCameras();
            else
                cameras.RenderCameras(c.display);
            EXPECT_EQ(harness.TakeEvents(), c.events) << c.display << c.enabled;
            // Also checked after the passes that draw nothing: they too must leave the manager
            // outside rendering.
            EXPECT_FALSE(cameras.IsRendering());
        }
        // The last row left the camera disabled, and a disabled camera would not be drawn.
        camera->SetEnabled(true);
        cameras.RenderCameras(0);
        EXPECT_EQ(cameras.GetCurrentCamera(), camera);
        harness.Destroy(holder);
        // The camera remains the current one after its pass and has just been destroyed with its
        // object, so the manager must not go on pointing to it.
        cameras.SetCurrentCamera(nullptr);
    }
    SetRendererScene(saved);
}

TEST(MonoBehaviour, ImageEffectsRegisterWithTheirKindAndCallBack)
{
    struct FakeFilters final : ICameraImageFilters
    {
        bool AddImageFilter(GameObject& gameObject, const ImageFilter& filter) override
        {
            // Stands for the check for a camera: only the object named in `camera` is accepted.
            // The test must set that pointer before it adds a script, or the filter is refused.
            if (&gameObject != camera)
                return false;
            filters.push_back(filter);
            return true;
        }
        void RemoveImageFilter(GameObject& gameObject, const ImageFilter& filter) override
        {
            // A filter is found again by its game object, behaviour and callback together. Kind
            // and LDR flag play no part, so removal works whatever kind was registered.
            for (size_t i = 0; i < filters.size(); ++i)
                if (&gameObject == camera && filters[i].behaviour == filter.behaviour && filters[i].renderFunc == filter.renderFunc)
                    filters.erase(filters.begin() + static_cast<std::ptrdiff_t>(i));
            ++removals;
        }
        GameObject* camera = nullptr;
        std::vector<ImageFilter> filters;
        int removals = 0;
    } fake;
    SetICameraImageFilters(&fake);
    {
        Harness harness;
        // The core class cache exists once the harness has started the script manager.
        CoreScriptingClasses& core = GetCoreScriptingClasses();
        // The class cache is shared, so the three entries are saved here and put back at the end
        // of the block, before the harness goes.
        const ScriptingClassPtr savedClasses[] = {core.imageEffectOpaque, core.imageEffectAfterScale, core.imageEffectTransformsToLDR};
        // Without the attribute classes every filter is of the default kind.
        {
            GameObject& cameraObject = harness.NewGameObject("camera");
            fake.camera = &cameraObject;
            // The script used here is the same one that later registers as opaque with the LDR
            // flag. The difference comes only from the attribute classes set in between.
            MonoBehaviour* plain = harness.AddScript<ScriptFixture::OpaqueLDREffect>(cameraObject);
            ASSERT_EQ(fake.filters.size(), 1u);
            EXPECT_EQ(fake.filters[0].kind, ImageFilter::kDefault);
            EXPECT_FALSE(fake.filters[0].transformsToLDR);
            plain->SetEnabled(false);
            EXPECT_TRUE(fake.filters.empty());
            harness.Destroy(cameraObject);
        }

        core.imageEffectOpaque = mr::ClassOf<ScriptFixture::EffectOpaque>();
        core.imageEffectAfterScale = mr::ClassOf<ScriptFixture::EffectAfterScale>();
        core.imageEffectTransformsToLDR = mr::ClassOf<ScriptFixture::EffectTransformsToLDR>();
        struct KindCase
        {
            ScriptingClassPtr klass;
            int32_t kind;
            bool toLDR;
        };
        // The last row carries both attributes and is expected as opaque: when the two compete,
        // opaque wins over after-scale.
        const KindCase cases[] = {
            {mr::ClassOf<ScriptFixture::RenderHooks>(), ImageFilter::kDefault, false},
            {mr::ClassOf<ScriptFixture::OpaqueLDREffect>(), ImageFilter::kOpaque, true},
            {mr::ClassOf<ScriptFixture::AfterScaleEffect>(), ImageFilter::kAfterScale, false},
            {mr::ClassOf<ScriptFixture::OpaqueAndAfterScaleEffect>(), ImageFilter::kOpaque, false},
        };
        for (const KindCase& kindCase : cases)
        {
            SCOPED_TRACE(Scripting::GetClassName(kindCase.klass));
            GameObject& cameraObject = harness.NewGameObject("camera");
            fake.camera = &cameraObject;
            MonoBehaviour* behaviour = harness.AddScript(cameraObject, kindCase.klass);
            ASSERT_EQ(fake.filters.size(), 1u);
            EXPECT_EQ(fake.filters[0].behaviour, behaviour);
            EXPECT_EQ(fake.filters[0].kind, kindCase.kind);
            EXPECT_EQ(fake.filters[0].transformsToLDR, kindCase.toLDR);
            behaviour->SetEnabled(false);
            EXPECT_TRUE(fake.filters.empty());
            harness.Destroy(cameraObject);
        }

        GameObject& cameraObject = harness.NewGameObject("camera");
        fake.camera = &cameraObject;
        // The callback runs Start first, then OnRenderImage; a game object without a camera
        // registers nothing.
        MonoBehaviour* hooks = harness.AddScript<ScriptFixture::RenderHooks>(cameraObject);
        harness.TakeEvents();
        ASSERT_EQ(fake.filters.size(), 1u);
        fake.filters[0].renderFunc(fake.filters[0].behaviour, nullptr, nullptr);
        EXPECT_EQ(harness.TakeEvents(), (Events{"RenderHooks.Start", "RenderHooks.OnRenderImage(null)"}));
        // The same callback called directly. Start has already run through the registered pointer
        // above, so only OnRenderImage is recorded.
        MonoBehaviour::RenderImageFilter(hooks, nullptr, nullptr);
        EXPECT_EQ(harness.TakeEvents(), Events{"RenderHooks.OnRenderImage(null)"});
        harness.AddScript<ScriptFixture::RenderHooks>(harness.NewGameObject("no camera"));
        EXPECT_EQ(fake.filters.size(), 1u);
        harness.Destroy(cameraObject);
        EXPECT_TRUE(fake.filters.empty());
        core.imageEffectOpaque = savedClasses[0];
        core.imageEffectAfterScale = savedClasses[1];
        core.imageEffectTransformsToLDR = savedClasses[2];
    }
    // The module is taken out only after the harness has ended, so filters removed during its
    // shutdown still reach the fake.
    SetICameraImageFilters(nullptr);
}

// The engine's object release: scripts on game objects hear of it as their objects go, scripts
// without one after that, and none twice (the deletion that follows tells nobody again).
TEST(MonoBehaviour, ObjectReleaseGivesScriptsWithoutAGameObjectTheirShutDownOnce)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("player");
    harness.AddScript<ScriptFixture::Lifecycle>(go);
    // There are two of them so that the list below shows each being shut down completely,
    // OnDisable and then OnDestroy, before the next one's turn.
    harness.NewScriptableObject(mr::ClassOf<ScriptFixture::Settings>());
    harness.NewScriptableObject(mr::ClassOf<ScriptFixture::Settings>());
    harness.TakeEvents();

    ReleaseAllObjects();
    // The whole list is compared, so a second notification for any of the three scripts would show
    // up as an extra entry.
    EXPECT_EQ(harness.TakeEvents(), (Events{"Lifecycle.OnDisable", "Lifecycle.OnDestroy", "Settings.OnDisable", "Settings.OnDestroy",
                                        "Settings.OnDisable", "Settings.OnDestroy"}));
}
