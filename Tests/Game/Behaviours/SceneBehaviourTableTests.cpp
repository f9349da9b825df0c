// The small scene behaviours, one table per family: the timed activator's order and its empty
// array, the step router's kinds and filter, the state toggle that is already in state, the
// parent relay of a root; the material queue setter, the enabler, the flag forwarder and the
// stepped tween; the gesture relay and trigger with interaction off, the registry condition
// before its set-up, and the small steps' answers.
#include <functional>
#include <map>

#include "Game/Behaviours/GestureStepBehaviours.h"
#include "Game/Behaviours/ObjectStateBehaviours.h"
#include "Game/Behaviours/SmallSceneBehaviours.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/Managed/GameFixture/PieceFixture.h"
#include "Tests/Support/Managed/GameFixture/TweenFixture.h"

namespace
{
using GameFixture::StateRecorder;
using MaterialRef = mr::Ref<OndrelEngine::Material>;

// Two stand-in materials behind one stand-in renderer; only the first has the property. What the
// natives were asked is kept per material.
struct FakeMaterials
{
    // The + in front of the lambdas below turns them into plain function pointers, which cannot
    // capture, so everything they read or write has to be static. Two FakeMaterials alive at once
    // would therefore overwrite each other's state.
    static inline mr::Object* withProperty = nullptr;
    static inline std::map<mr::Object*, int32_t> queues, ints;
    static inline mr::Array<MaterialRef> shared;
    // Declared before the renderer because the renderer's initialiser calls it; members are built
    // in declaration order and destroyed in reverse.
    UtilTestSupport::StandIns standIns;
    // A material without its constructor run (it would make an engine material), marked live.
    static MaterialRef Stand()
    {
        // Both materials point to this one zeroed block. Their native pointers are therefore
        // equal, and the maps and the property test have to tell them apart by managed object
        // instead.
        alignas(16) static uint8_t zeroedNative[512] = {};
        MaterialRef material(mr::AllocateInstance<OndrelEngine::Material>());
        // A non-zero cachedPtr is what marks the material live; the block behind it holds nothing
        // but zeros, so whatever needs real material data has to go through one of the fakes.
        material->cachedPtr.m_Value = reinterpret_cast<intptr_t>(zeroedNative);
        return material;
    }
    MaterialRef a = Stand();
    MaterialRef b = Stand();
    mr::Ref<OndrelEngine::Renderer> renderer = standIns.Make<OndrelEngine::Renderer>();
    // The flag itself is never read; its initialiser is there to run code at this point of the
    // construction. It has to stay below a and b, whose references it stores, and it empties the
    // static maps so that no entry from an earlier instance is counted.
    bool reset = [this] {
        withProperty = a.ObjectStart();
        queues.clear();
        ints.clear();
        shared = mr::Array<MaterialRef>::New(2);
        shared[0] = a;
        shared[1] = b;
        return true;
    }();
    // Any renderer gets the same two materials, so the number of renderers in a test decides how
    // often each material is visited.
    ScriptingTestHarness::FakeInternalCall materials{"OndrelEngine.Renderer::GetSharedMaterialArray()", +[](mr::Ref<OndrelEngine::Renderer>) { return shared; }};
    // Every property name gets the same id, so the fakes below ignore the id they receive. The
    // tests cannot notice a wrong property name here, only through the logged text.
    ScriptingTestHarness::FakeInternalCall id{"OndrelEngine.Shader::PropertyToID(System.String)", +[](mr::String) { return 7; }};
    ScriptingTestHarness::FakeInternalCall has{"OndrelEngine.Material::HasProperty(System.Int32)", +[](MaterialRef m, int32_t) { return m.ObjectStart() == withProperty; }};
    // An entry appears only when the setter is called, so a missing key means that the material
    // was left alone.
    ScriptingTestHarness::FakeInternalCall queue{"OndrelEngine.Material::set_renderQueue(System.Int32)", +[](MaterialRef m, int32_t v) { queues[m.ObjectStart()] = v; }};
    ScriptingTestHarness::FakeInternalCall setInt{"OndrelEngine.Material::SetIntImpl(System.Int32,System.Int32)", +[](MaterialRef m, int32_t, int32_t v) { ints[m.ObjectStart()] = v; }};
    // The static array would otherwise keep the two materials referenced after the test. The
    // pointers go back to zero so that neither material still claims a native object when its
    // reference is released.
    ~FakeMaterials()
    {
        shared = nullptr;
        a->cachedPtr.m_Value = 0;
        b->cachedPtr.m_Value = 0;
    }
};
using GameFixture::StepProbe;

// The harness works with native objects while the behaviours' fields take managed references; the
// two helpers convert from one to the other.
class SceneBehaviourTableTest : public GameTestSupport::GameTest
{
protected:
    template <class T>
    mr::Ref<T> Add(GameObject& gameObject, bool enabled = true)
    {
        // AddScript returns the native script, whose GetInstance gives the managed object; the
        // cast is unchecked, so T has to be the type just added.
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject, enabled)->GetInstance()));
    }
    mr::Ref<OndrelEngine::GameObject> Managed(GameObject& object) { return GameTestSupport::Wrap<OndrelEngine::GameObject>(object); }
};

TEST_F(SceneBehaviourTableTest, SmallSceneBehaviours)
{
    harness.UseTimeManager();
    struct Row
    {
        const char* what;
        std::function<void()> run;
    };
    // The rows run in table order in one harness, and nothing is destroyed or cleared between
    // them. A row therefore has to count a message that no other row logs, or take the count
    // beforehand and compare the difference.
    const Row rows[] = {
        {"TimedActivator shows its objects in the order 1, 2, 0, 1",
            [&] {
                GameObject* shown[3] = {&harness.NewGameObject("A"), &harness.NewGameObject("B"), &harness.NewGameObject("C")};
                mr::Ref<Brelloq::TimedActivator> cycler = Add<Brelloq::TimedActivator>(harness.NewGameObject("Cycler"));
                cycler->sequential = true;
                cycler->interval = 0.1f;
                cycler->objects = mr::Array<mr::Ref<OndrelEngine::GameObject>>::New(3);
                for (int i = 0; i < 3; ++i)
                    cycler->objects[i] = Managed(*shown[i]);
                std::string order;
                std::string last;
                // At an interval of 0.1 s a switch comes about every 6 frames, so four switches
                // need some 24 of the 60 allowed. The limit only ends the loop when the switching
                // stalls, and the comparison then fails on a short string.
                for (int frame = 0; frame < 60 && order.size() < 4; ++frame)
                {
                    harness.Step(1.0f / 60.0f);
                    // Holds the indices of the active objects, such as "012" while all three are
                    // still on, or "2" when only C is.
                    std::string active;
                    for (int i = 0; i < 3; ++i)
                        active += shown[i]->IsActive() ? std::to_string(i) : "";
                    // A frame counts only when exactly one object is on, it differs from the frame
                    // before, and a timed switch has already happened. The last condition keeps
                    // out whatever is shown before the first switch; since last is updated
                    // regardless, that object is not recorded later either.
                    if (active.size() == 1 && active != last && cycler->lastSwitch > 0.0f)
                        order += active;
                    last = active;
                }
                EXPECT_EQ(order, "1201");
            }},
        {"TimedActivator with no objects switches nothing and raises nothing",
            [&] {
                mr::Ref<Brelloq::TimedActivator> cycler = Add<Brelloq::TimedActivator>(harness.NewGameObject("Empty"));
                cycler->sequential = true;
                cycler->interval = 0.01f;
                cycler->objects = mr::Array<mr::Ref<OndrelEngine::GameObject>>::New(0);
                // Earlier rows write to the same log, so only the increase over these ten frames
                // is tested.
                const int errors = CountLogOfType(LogType_Exception) + CountLogOfType(LogType_Error);
                Steps(10);
                EXPECT_EQ(CountLogOfType(LogType_Exception) + CountLogOfType(LogType_Error), errors);
                EXPECT_EQ(cycler->current, 0);
            }},
        {"StepEventRouter: kind 0 starts its steps, kind 1 needs a watcher, kind 3 does nothing, the filter holds",
            [&] {
                GameObject& routerObject = harness.NewGameObject("Router");
                mr::Ref<Brelloq::StepEventRouter> router = Add<Brelloq::StepEventRouter>(routerObject);
                mr::Ref<StepProbe> zero = Add<StepProbe>(harness.NewGameObject("Zero"));
                mr::Ref<StepProbe> one = Add<StepProbe>(harness.NewGameObject("One"));
                router->kindZeroSteps = mr::Array<mr::Ref<Brelloq::GameBehaviourBase>>::New(1);
                router->kindZeroSteps[0] = zero;
                router->kindOneSteps = mr::Array<mr::Ref<Brelloq::GameBehaviourBase>>::New(1);
                router->kindOneSteps[0] = one;
                // Called on the class rather than on this router, so the watcher state is not the
                // router's own. This row adds no watcher, which is why kind 1 is refused below
                // even though it has a step.
                Brelloq::StepEventRouter::RefreshWatchers();
                // Drops what the two probes recorded when they were initialised, so that the next
                // check sees routing alone.
                harness.TakeEvents();
                router->Route(nullptr, 3, nullptr);
                router->Route(nullptr, 1, nullptr);
                EXPECT_TRUE(harness.TakeEvents().empty()) << "kind 3, and kind 1 with no watcher on";
                router->Route(nullptr, 0, nullptr);
                // CanActivate is recorded inside the activation itself, so no frame has to be
                // stepped; the body would only report a frame later.
                EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Zero.CanActivate(off)"}));
                router->kindZeroFilter = mr::Array<mr::Ref<OndrelEngine::Object>>::New(1);
                router->kindZeroFilter[0] = mr::Ref<OndrelEngine::Object>(one);
                // The filter holds One and the sender is Zero. Zero's step is still running from
                // the call before, but a start that slipped through would still show, as
                // Zero.CanActivate(on).
                router->Route(nullptr, 0, mr::Ref<OndrelEngine::Object>(zero));
                EXPECT_TRUE(harness.TakeEvents().empty()) << "a sender outside the filter";
            }},
        {"StateToggleStep cannot run while the target is already in state",
            [&] {
                mr::Ref<StateRecorder> target = Add<StateRecorder>(harness.NewGameObject("Switch"));
                mr::Ref<StepProbe> follow = Add<StepProbe>(harness.NewGameObject("Follow"));
                mr::Ref<Brelloq::StateToggleStep> toggle = Add<Brelloq::StateToggleStep>(harness.NewGameObject("Toggle"));
                toggle->switchTarget = target;
                toggle->followStep = follow;
                target->state = true;
                harness.TakeEvents();
                // CanActivate is more than a question on this type: when it agrees, it has already
                // switched the target and started the follow step. That is why the row calls it
                // directly, without Activate, and checks both effects.
                EXPECT_FALSE(toggle->CanActivate());
                EXPECT_EQ(target->shown, 0);
                EXPECT_TRUE(harness.TakeEvents().empty()) << "the follow step did not start";
                target->state = false;
                EXPECT_TRUE(toggle->CanActivate());
                EXPECT_EQ(target->shown, 1);
                EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Follow.CanActivate(off)"}));
            }},
        {"AnimatorSpeedRandomizer without an animator logs its error; NamedPair stores its arguments the other way round",
            [&] {
                Add<Brelloq::AnimatorSpeedRandomizer>(harness.NewGameObject("Unanimated"));
                Steps(1);
                EXPECT_EQ(CountLog("AnimatorSpeedRandomizer: the object has no animator"), 1);
                // Two separate objects, so that comparing references shows which argument went
                // into which field.
                mr::Ref<mr::Object> a = mr::New<mr::Object>(), b = mr::New<mr::Object>();
                mr::Ref<Brelloq::NamedPair> pair = mr::New<Brelloq::NamedPair>(a, b);
                EXPECT_EQ(pair->first, b);
                EXPECT_EQ(pair->second, a);
            }},
        {"ParentMessageRelay on a root object only logs the error",
            [&] {
                mr::Ref<Brelloq::ParentMessageRelay> relay = Add<Brelloq::ParentMessageRelay>(harness.NewGameObject("Root"));
                relay->Relay(nullptr);
                EXPECT_EQ(CountLog("ParentMessageRelay: the object has no parent to relay to"), 1);
            }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.run();
    }
}

TEST_F(SceneBehaviourTableTest, ObjectStateBehaviours)
{
    harness.UseTimeManager();
    struct Row
    {
        const char* what;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"ComponentEnabler disables its target, and logs without one",
            [&] {
                mr::Ref<StepProbe> probe = Add<StepProbe>(harness.NewGameObject("Target"));
                mr::Ref<Brelloq::ComponentEnabler> enabler = Add<Brelloq::ComponentEnabler>(harness.NewGameObject("Enabler"));
                enabler->target = probe;
                // The argument is the opposite of the enabled flag: true switches the target off,
                // false switches it on.
                enabler->SetDisabled(true);
                EXPECT_FALSE(probe->get_enabled());
                enabler->SetDisabled(false);
                EXPECT_TRUE(probe->get_enabled());
                enabler->target = nullptr;
                enabler->SetDisabled(true);
                EXPECT_EQ(CountLog("ComponentEnabler: no behaviour to enable"), 1);
            }},
        {"ReferenceSlot forwards the flag to its target's state, and nothing without one",
            [&] {
                mr::Ref<StateRecorder> target = Add<StateRecorder>(harness.NewGameObject("Slotted"));
                mr::Ref<Brelloq::ReferenceSlot> slot = Add<Brelloq::ReferenceSlot>(harness.NewGameObject("Slot"));
                // Made while the slot is still empty. The final count of 1 therefore belongs to
                // the second call alone, and the first flag was not kept for a target set later.
                slot->Forward(true);
                slot->target = target;
                slot->Forward(true);
                EXPECT_EQ(target->shown, 1);
            }},
        {"MaterialQueueSetup with value 3 gives render queue 1997; a material without the property gets one error and no change",
            [&] {
                // Has to live until the end of the row, because set_Value reaches the renderer and
                // its materials through these fakes.
                FakeMaterials fake;
                mr::Ref<Brelloq::MaterialQueueSetup> setup = Add<Brelloq::MaterialQueueSetup>(harness.NewGameObject("Painted"));
                setup->renderers = mr::Array<mr::Ref<OndrelEngine::Renderer>>::New(1);
                setup->renderers[0] = fake.renderer;
                const int errors = CountLog("MaterialQueueSetup: the material has no property _QueueOffset");
                setup->set_Value(3);
                EXPECT_EQ(FakeMaterials::queues[fake.a.ObjectStart()], 1997);
                EXPECT_EQ(FakeMaterials::ints[fake.a.ObjectStart()], 3);
                // Uses count, because reading with [] would insert an entry for b and so create
                // the very key that must be absent.
                EXPECT_EQ(FakeMaterials::queues.count(fake.b.ObjectStart()), 0u);
                EXPECT_EQ(CountLog("MaterialQueueSetup: the material has no property _QueueOffset") - errors, 1);
                // If this call ran through the materials again, b would be reported a second time;
                // the count staying at 1 shows that the setter returned early.
                setup->set_Value(3);
                EXPECT_EQ(CountLog("MaterialQueueSetup: the material has no property _QueueOffset") - errors, 1) << "the same value does nothing";
            }},
        {"MaterialQueueSetup: setting the value it holds does nothing",
            [&] {
                // No renderers are assigned, so this row looks only at the stored value and needs
                // no material fakes.
                mr::Ref<Brelloq::MaterialQueueSetup> setup = Add<Brelloq::MaterialQueueSetup>(harness.NewGameObject("Queue"));
                Steps(1);
                setup->set_Value(0);
                // The field still reads 1 after 0 was passed, so the setter took 0 for the value
                // already held and does not compare with this field. Once a different value is
                // accepted, the getter and the field agree on 3.
                EXPECT_EQ(setup->value, 1) << "value is only written with a different value";
                setup->set_Value(3);
                EXPECT_EQ(setup->get_Value(), 3);
                EXPECT_EQ(setup->value, 3);
            }},
        {"SteppedFloatTween with 4 steps reaches 1.0 after four advances from 0",
            [&] {
                mr::Ref<GameFixture::FloatCell> cell = mr::New<GameFixture::FloatCell>();
                // Created inactive so that the step count and the target are in place before
                // Activate wakes the tween.
                GameObject& object = harness.NewGameObject("Stepper", false);
                mr::Ref<Brelloq::SteppedFloatTween> tween = Add<Brelloq::SteppedFloatTween>(object);
                tween->steps = 4;
                tween->target = cell->Accessor();
                object.Activate();
                Steps(2);
                for (int advance = 0; advance < 4; ++advance)
                {
                    tween->Advance();
                    // At 1/60 s a frame, 90 frames are 1.5 s, so each pass is over before the next
                    // advance. With 4 steps an advance is worth a quarter: 0.25, 0.5, 0.75, 1.0.
                    Steps(90); // a pass lasts 1 s at speed 1
                }
                EXPECT_FLOAT_EQ(cell->value, 1.0f);
            }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.run();
    }
}

TEST_F(SceneBehaviourTableTest, GestureAndStepHookBehaviours)
{
    // One flow manager, added disabled, is there for all the rows. The first row switches
    // interaction off through its class and has to switch it on again, or the later rows would run
    // with it off.
    mr::Ref<Brelloq::AppFlowManager> flow = Add<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
    struct Row
    {
        const char* what;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"GestureRelay and GestureStepTrigger do nothing while interaction is off",
            [&] {
                GameObject& object = harness.NewGameObject("Gestured");
                // The gesture and the probe sit on the trigger's own object, where Bind finds
                // them; the next row leaves out the probe and gets the binding error.
                Add<Gestures::TransformGesture>(object);
                Add<StepProbe>(object);
                mr::Ref<Brelloq::GestureRelay> relay = Add<Brelloq::GestureRelay>(object);
                mr::Ref<Brelloq::GestureStepTrigger> trigger = Add<Brelloq::GestureStepTrigger>(object);
                int relayed = 0;
                relay->onGesture = mr::New<System::Action<float, float>>(mr::FromLambda([&relayed](float, float) { ++relayed; }));
                trigger->Bind();
                Steps(1);
                harness.TakeEvents();
                Brelloq::AppFlowManager::SetInteractionEnabled(false);
                // The handlers are called directly with null arguments, so no input has to be
                // simulated.
                relay->OnRecognised(nullptr, nullptr);
                trigger->OnGesture(nullptr, nullptr);
                EXPECT_EQ(relayed, 0);
                EXPECT_TRUE(harness.TakeEvents().empty());
                Brelloq::AppFlowManager::SetInteractionEnabled(true);
                // The same call with interaction on is the counter-check: it shows that the switch
                // held the relay back before, and not a handler that was never wired up.
                relay->OnRecognised(nullptr, nullptr);
                EXPECT_EQ(relayed, 1);
            }},
        {"GestureStepTrigger without a step logs one error per binding",
            [&] {
                GameObject& object = harness.NewGameObject("Unstepped");
                Add<Gestures::TransformGesture>(object);
                mr::Ref<Brelloq::GestureStepTrigger> trigger = Add<Brelloq::GestureStepTrigger>(object);
                trigger->Bind();
                trigger->Bind();
                // Two calls give two lines: each Bind reports anew, and adding the component
                // contributes none by this point.
                EXPECT_EQ(CountLog("GestureStepTrigger: no step or gesture to bind"), 2);
                // Nothing is expected afterwards; the call only has to return although no step is
                // bound.
                trigger->OnGesture(nullptr, nullptr);
            }},
        {"RegistryMatchCondition is not met before its set-up, even when a holder matches",
            [&] {
                GameObject& item = harness.NewGameObject("Item");
                mr::Ref<Brelloq::PrefabRegistryHolder> holder = Add<Brelloq::PrefabRegistryHolder>(harness.NewGameObject("Holder"));
                // The holder already matches before the condition is first asked, so the first
                // false can only come from the missing Setup.
                holder->set_Current(Managed(item));
                mr::Ref<Brelloq::RegistryMatchCondition> condition = Add<Brelloq::RegistryMatchCondition>(harness.NewGameObject("Condition"));
                condition->requiredItems->Add(Managed(item));
                EXPECT_FALSE(condition->IsMet());
                condition->Setup();
                EXPECT_TRUE(condition->IsMet());
                // IsMet follows the holder after Setup: clearing the current item makes it false
                // again without a second Setup.
                holder->set_Current(nullptr);
                EXPECT_FALSE(condition->IsMet());
            }},
        {"The small steps answer their hooks",
            [&] {
                mr::Ref<Brelloq::IdleStep> idle = Add<Brelloq::IdleStep>(harness.NewGameObject("Idle"));
                EXPECT_FALSE(idle->CompleteWhenForced());
                EXPECT_TRUE(idle->CanActivate());
                idle->OnSkipped();
                EXPECT_EQ(CountLog("IdleStep: an idle step was skipped"), 1);
                // The hooks are asked directly, with no activation. ReadyStep agrees, while
                // SilentStep refuses, and a refusing CanActivate keeps a plain activation from
                // starting a step.
                EXPECT_TRUE(Add<Brelloq::ReadyStep>(harness.NewGameObject("Ready"))->CanActivate());
                EXPECT_FALSE(Add<Brelloq::SilentStep>(harness.NewGameObject("Silent"))->CanActivate());
            }},
    };
    for (const Row& row : rows)
    {
        // Names the row in a failure message; an EXPECT that fails does not stop the loop, so the
        // remaining rows still run.
        SCOPED_TRACE(row.what);
        row.run();
    }
    (void)flow;
}
} // namespace
