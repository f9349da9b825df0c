// The game behaviour base and its activation runtime in the harness at 1/60 s, as frame tables of
// what the probe's hooks recorded: defaults, timing, the gates, restarts, skips and forced
// activations, the effects by indicator mode, the nested interaction lock, the runner choice
// across a scene load, a body that throws, and what each step gives back at its end.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Util/PersistentObjects.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::AppFlowManager;
using Brelloq::AudioCueManager;
using Brelloq::GameBehaviourBase;
using GameFixture::IndicatorLamp;
using GameFixture::StepProbe;
using GameTestSupport::Recording;

constexpr float kFrame = 1.0f / 60.0f;

class BehaviourTest : public GameTestSupport::GameTest
{
protected:
    // A probe on a new object (woken at once, so initialised, unless the object starts inactive).
    mr::Ref<StepProbe> Probe(const char* name, bool active = true, GameObject* parent = nullptr)
    {
        GameObject& gameObject = harness.NewGameObject(name, active);
        if (parent)
            gameObject.QueryTransform()->SetParent(parent->QueryTransform());
        return ManagedOf<StepProbe>(harness.AddScript<StepProbe>(gameObject));
    }
    template <class T>
    static mr::Ref<T> ManagedOf(MonoBehaviour* script)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    // The scene's activity indicator with a lamp as its indicator behaviour.
    mr::Ref<IndicatorLamp> Lamp()
    {
        mr::Ref<IndicatorLamp> lamp = ManagedOf<IndicatorLamp>(harness.AddScript<IndicatorLamp>(harness.NewGameObject("Lamp")));
        Brelloq::ActivationIndicator::LockedSingletonInstance()->indicator = lamp;
        return lamp;
    }
    static int32_t LoopUsers() { return AudioCueManager::LockedSingletonInstance()->loopUsers; }
    static int32_t Cues() { return AudioCueManager::S().cueRequests; }
    void RecordChanged(mr::Ref<GameBehaviourBase> behaviour) { behaviour->add_Changed(Recording("Changed")); }
    // Steps `count` frames, calling act(frame) before each (frame: the number stepped so far).
    template <class Act>
    void StepsWith(int count, Act act)
    {
        for (int i = 0; i < count; ++i)
        {
            act(harness.Clock().frameCount);
            harness.Step(kFrame);
        }
    }
};

TEST_F(BehaviourTest, DefaultsAndInitialisation)
{
    mr::Ref<StepProbe> probe = Probe("p");
    EXPECT_TRUE(probe->activationEnabled);
    EXPECT_TRUE(probe->completeOnRestart);
    EXPECT_EQ(probe->speed, 1.0f);
    EXPECT_EQ(probe->activationDelay, 0.0f);
    ASSERT_TRUE(probe->effects);
    EXPECT_EQ(probe->effects->startPulseDuration, 1.0f);
    EXPECT_EQ(probe->effects->endPulseDuration, 0.5f);
    EXPECT_EQ(probe->effects->indicatorMode, 0);
    EXPECT_FALSE(probe->effects->useLoopSound);
    EXPECT_EQ(probe->selector, -1);
    EXPECT_FALSE(probe->get_State());
    EXPECT_FALSE(probe->get_IsRunning());
    EXPECT_FALSE(probe->usePersistentRunner);

    // The awake message initialised it; a second Initialize runs nothing.
    EXPECT_TRUE(probe->initialized);
    probe->Initialize();
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 p.OnInitialized"}));

    // Removing a handler that was never added leaves the event as it was.
    mr::Ref<System::Action<>> kept = Recording("Changed");
    probe->add_Changed(kept);
    mr::Ref<System::Action<>> before = probe->changed.Get();
    probe->remove_Changed(Recording("other"));
    EXPECT_EQ(probe->changed.Get(), before);
    probe->remove_Changed(kept);
    EXPECT_FALSE(probe->changed);
}

TEST_F(BehaviourTest, TimingOfADelayZeroStep)
{
    mr::Ref<StepProbe> probe = Probe("p");
    probe->bodyFrames = 2;
    probe->effects->useLoopSound = true;
    RecordChanged(probe);
    probe->add_Finished(Recording("Finished"));
    TakeFrames();

    probe->Activate();
    // Nothing of the step inside Activate: only the gate and Changed.
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 p.CanActivate(off)", "0 Changed"}));
    EXPECT_TRUE(probe->get_State());
    EXPECT_TRUE(probe->get_IsRunning());
    EXPECT_EQ(LoopUsers(), 0);
    harness.Step(kFrame);
    // The start effects and the body's first element one frame later.
    EXPECT_EQ(LoopUsers(), 1);
    EXPECT_TRUE(probe->stepBodyStarted);
    Steps(4, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"1 p.Body 0", "2 p.Body 1", "3 p.Body.Disposed", "3 p.Finished(false)", "3 Finished", "3 Changed"}));
    EXPECT_EQ(LoopUsers(), 0);
    EXPECT_FALSE(probe->get_IsRunning());

    // Finished was emptied: the second step raises Changed only. Its routine is the first's, reused
    // (its task has ended).
    mr::Ref<System::Collections::IEnumerator> firstRoutine = probe->stepTask->state->routine;
    probe->Activate();
    EXPECT_EQ(probe->stepTask->state->routine, firstRoutine);
    Steps(4, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"5 p.CanActivate(on)", "5 Changed", "6 p.Body 0", "7 p.Body 1", "8 p.Body.Disposed",
                                "8 p.Finished(false)", "8 Changed"}));
    EXPECT_FALSE(probe->get_State());
}

TEST_F(BehaviourTest, TheBodyStartsOnceTheDelaysHavePassed)
{
    mr::Ref<StepProbe> probe = Probe("p");
    probe->activationDelay = 0.5f;
    TakeFrames();
    probe->Activate(nullptr, 0.25f);
    std::vector<double> bodyTimes;
    harness.onRecord = [&](const std::string& tag) {
        if (tag == "p.Body 0")
            bodyTimes.push_back(harness.Clock().frameTime);
    };
    Steps(60, kFrame);
    ASSERT_EQ(bodyTimes.size(), 1u);
    // The wait of 0.75 s starts at the task's first step, one frame after the activation: the
    // body comes in the first frame at or after 0.75 s past that step.
    EXPECT_GE(bodyTimes[0] + 1e-9, kFrame + 0.75);
    EXPECT_LT(bodyTimes[0], kFrame + 0.75 + kFrame);
}

struct GateCase
{
    const char* name;
    std::function<void(mr::Ref<StepProbe>)> act;
    std::vector<std::string> records;
    bool state;
    bool running;
};

TEST_F(BehaviourTest, GatesTable)
{
    const GateCase cases[] = {
        {"a plain activation: CanActivate sees the old state", [](mr::Ref<StepProbe> p) { p->Activate(); }, {"p.CanActivate(off)"}, true, true},
        {"the State setter: CanActivate sees the new state, no second flip", [](mr::Ref<StepProbe> p) { p->set_State(true); },
            {"p.CanActivate(on)"}, true, true},
        {"an equal State starts nothing", [](mr::Ref<StepProbe> p) { p->set_State(false); }, {}, false, false},
        {"activation disabled: CanActivate still runs, nothing flips, no task",
            [](mr::Ref<StepProbe> p) {
                p->SetActivationEnabled(false);
                p->Activate();
            },
            {"p.CanActivate(off)"}, false, false},
        {"a refusing CanActivate",
            [](mr::Ref<StepProbe> p) {
                p->canActivate = false;
                p->Activate();
            },
            {"p.CanActivate(off)"}, false, false},
        {"activateOnce: the second call stores its argument, starts nothing",
            [](mr::Ref<StepProbe> p) {
                p->activateOnce = true;
                p->Activate();
                mr::Ref<Brelloq::Task> first = p->stepTask;
                p->Activate(mr::Ref<mr::Object>(u"second"_ms), 0.0f);
                EXPECT_EQ(GameTestSupport::Utf8(mr::String::FromObject(p->stepArgument.ObjectStart())), "second");
                EXPECT_EQ(p->stepTask, first);
            },
            {"p.CanActivate(off)"}, true, true},
    };
    for (const GateCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        mr::Ref<StepProbe> probe = Probe("p");
        harness.TakeEvents();
        row.act(probe);
        EXPECT_EQ(harness.TakeEvents(), row.records);
        EXPECT_EQ(probe->get_State(), row.state);
        EXPECT_EQ(probe->get_IsRunning(), row.running);
        // Destroyed with its step running: the step ends at its next advance, quietly.
        harness.Destroy(*static_cast<GameObject*>(GameTestSupport::NativeOf(probe->get_gameObject())));
        Steps(3, kFrame);
        EXPECT_TRUE(harness.TakeEvents().empty());
    }
    EXPECT_EQ(CountLog("Exception"), 0);
    frames.clear();
}

TEST_F(BehaviourTest, AnActivationBeforeInitializeWarnsWithThePathAndGoesOn)
{
    mr::Ref<StepProbe> probe = Probe("Sleeper", false);
    EXPECT_FALSE(probe->initialized);
    probe->Activate();
    const std::string path = GameTestSupport::Utf8(Brelloq::ObjectUtil::GetObjectPath(probe->get_transform()));
    EXPECT_EQ(CountLog("activated before its initialisation: " + path), 1);
    EXPECT_TRUE(probe->get_IsRunning());
    Steps(3, kFrame);
    EXPECT_EQ(CountLog("Sleeper.Body 0"), 0);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 Sleeper.CanActivate(off)", "1 Sleeper.Body 0", "2 Sleeper.Body.Disposed",
                                "2 Sleeper.Finished(false)"}));
}

TEST_F(BehaviourTest, RestartCompletesOrStopsTheRunningStep)
{
    // completeOnRestart: the running step is skipped and completed with the new argument (stored
    // before the restart); its task still reports its end, a frame later.
    mr::Ref<StepProbe> probe = Probe("p");
    probe->bodyFrames = 5;
    TakeFrames();
    probe->Activate(mr::Ref<mr::Object>(u"first"_ms), 0.0f);
    Steps(2, kFrame);
    probe->Activate(mr::Ref<mr::Object>(u"second"_ms), 0.0f);
    Steps(2, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 p.CanActivate(off)", "1 p.Body 0", "2 p.Body 1", "2 p.CanActivate(on)", "2 p.OnSkipped",
                                "2 p.ApplyCompletion(second)", "3 p.Finished(true)", "3 p.Body 0", "4 p.Body 1"}));

    // Without it the old task is only stopped: its end still runs OnStepTaskFinished, and the new
    // step runs; nothing is completed.
    mr::Ref<StepProbe> plain = Probe("q");
    plain->completeOnRestart = false;
    plain->bodyFrames = 5;
    TakeFrames();
    plain->Activate();
    Steps(2, kFrame);
    plain->Activate();
    Steps(2, kFrame);
    std::vector<std::string> records;
    for (const std::string& line : TakeFrames())
        if (line.find(" q.") != std::string::npos)
            records.push_back(line);
    EXPECT_EQ(records, (std::vector<std::string>{"4 q.CanActivate(off)", "5 q.Body 0", "6 q.Body 1", "6 q.CanActivate(on)", "7 q.Finished(true)",
                           "7 q.Body 0", "8 q.Body 1"}));
}

TEST_F(BehaviourTest, SkipCompleteAndForce)
{
    // Skipped while delaying, a two-element body runs ahead synchronously and the skip succeeds.
    mr::Ref<StepProbe> probe = Probe("p");
    probe->activationDelay = 1.0f;
    probe->bodyFrames = 2;
    probe->Activate();
    harness.TakeEvents();
    EXPECT_TRUE(probe->Skip());
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"p.Body 0", "p.Body 1", "p.OnSkipped"}));
    EXPECT_FALSE(probe->Skip()); // nothing runs any more

    // A one-element body cannot be run ahead (its second advance ends it): the skip refuses and
    // Complete only logs (LogDebug).
    probe->bodyFrames = 1;
    probe->debugLogging = true;
    probe->Activate();
    harness.TakeEvents();
    probe->Complete();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"p.Body 0", "p.Body.Disposed"}));
    EXPECT_EQ(CountLog("nothing to complete [StepProbe p]"), 1);

    // A done step refuses the skip before anything runs ahead.
    probe->stepDone = true;
    probe->Activate();
    harness.TakeEvents();
    EXPECT_FALSE(probe->Skip());
    EXPECT_TRUE(harness.TakeEvents().empty());

    // ForceActivate with activation disabled: it runs, completes, restores the switch and clears
    // hasActivated (so activateOnce still lets a plain activation through).
    mr::Ref<StepProbe> forced = Probe("f");
    forced->bodyFrames = 2;
    forced->SetActivationEnabled(false);
    forced->activateOnce = true;
    harness.TakeEvents();
    forced->ForceActivate();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"f.CanActivate(off)", "f.Body 0", "f.Body 1", "f.OnSkipped", "f.ApplyCompletion(null)"}));
    EXPECT_TRUE(forced->get_State());
    EXPECT_FALSE(forced->activationEnabled);
    EXPECT_FALSE(forced->hasActivated);
    forced->SetActivationEnabled(true);
    forced->Activate();
    EXPECT_TRUE(forced->get_IsRunning());
    EXPECT_FALSE(forced->get_State());
}

struct EffectsCase
{
    int32_t mode;
    std::vector<std::string> lamp; // "<frame> on|off" at each change
    std::vector<int> cueFrames;    // the frames in which PlayCue(11) was asked for
};

TEST_F(BehaviourTest, EffectsByIndicatorMode)
{
    // A step of 90 frames (ends in frame 91), so that the start pulse (1.0 s) is over before the
    // end pulse (0.5 s) begins. Each pulse's switch-off is a delayed call, whose wait starts one
    // frame after the pulse: off 61 frames (1.0 s) and 31 frames (0.5 s) later.
    const EffectsCase cases[] = {
        {0, {}, {}},
        {1, {"1 on", "62 off", "91 on", "122 off"}, {1, 91}},
        {2, {"1 on", "91 off"}, {1, 91}},
        {3, {"1 on", "62 off"}, {1}},
        {4, {"91 on", "122 off"}, {91}},
        {7, {}, {}},
    };
    mr::Ref<IndicatorLamp> lamp = Lamp();
    mr::Ref<OndrelEngine::Object> content(OndrelEngine::ScriptableObject::CreateInstance<Brelloq::DebugSettings>());
    for (const EffectsCase& row : cases)
    {
        SCOPED_TRACE(row.mode);
        mr::Ref<StepProbe> probe = Probe("p");
        probe->bodyFrames = 90;
        probe->effects->indicatorMode = row.mode;
        probe->effects->useLoopSound = true;
        probe->effects->indicatorContent = content;
        lamp->content = nullptr;
        const int start = harness.Clock().frameCount;
        const int cuesBefore = Cues();
        std::vector<std::string> changes;
        std::vector<int> cueFrames;
        bool lampOn = lamp->get_State();
        int cues = Cues();
        std::vector<int32_t> users;
        probe->Activate();
        for (int frame = 1; frame <= 130; ++frame)
        {
            harness.Step(kFrame);
            if (lamp->get_State() != lampOn)
            {
                lampOn = lamp->get_State();
                changes.push_back(std::to_string(frame) + (lampOn ? " on" : " off"));
            }
            for (; cues < Cues(); ++cues)
                cueFrames.push_back(frame);
            if (frame == 1 || frame == 91)
                users.push_back(LoopUsers());
        }
        (void)start;
        (void)cuesBefore;
        EXPECT_EQ(changes, row.lamp);
        EXPECT_EQ(cueFrames, row.cueFrames);
        EXPECT_EQ(users, (std::vector<int32_t>{1, 0}));
        if (row.mode >= 1 && row.mode <= 4)
        {
            EXPECT_EQ(lamp->content, content);
        }
        harness.Destroy(*static_cast<GameObject*>(GameTestSupport::NativeOf(probe->get_gameObject())));
    }
    EXPECT_EQ(CountLog("an indicator mode outside 0 to 4 shows nothing"), 1);
    frames.clear();
}

TEST_F(BehaviourTest, NoEffectsWhileASceneLoads)
{
    mr::Ref<IndicatorLamp> lamp = Lamp();
    mr::Ref<StepProbe> probe = Probe("p");
    probe->effects->indicatorMode = 2;
    probe->effects->useLoopSound = true;
    Brelloq::SceneEntry::set_IsLoading(true);
    probe->Activate();
    Steps(5, kFrame);
    EXPECT_FALSE(lamp->get_State());
    EXPECT_EQ(Cues(), 0);
    EXPECT_EQ(LoopUsers(), 0);
}

TEST_F(BehaviourTest, EachStepGivesBackWhatItTook)
{
    // A step started while a scene loaded took no loop user; its end, after the load, lowers no
    // other step's user.
    mr::Ref<StepProbe> early = Probe("early");
    early->bodyFrames = 3;
    early->effects->useLoopSound = true;
    mr::Ref<StepProbe> late = Probe("late");
    late->bodyFrames = 10;
    late->effects->useLoopSound = true;
    Brelloq::SceneEntry::set_IsLoading(true);
    early->Activate();
    Steps(2, kFrame);
    Brelloq::SceneEntry::set_IsLoading(false);
    late->Activate();
    Steps(1, kFrame);
    EXPECT_EQ(LoopUsers(), 1);
    Steps(3, kFrame);
    EXPECT_FALSE(early->get_IsRunning());
    EXPECT_EQ(LoopUsers(), 1);
    Steps(10, kFrame);
    EXPECT_EQ(LoopUsers(), 0);

    // Settings changed during a step: its end returns the lock and the user it took.
    mr::Ref<StepProbe> changing = Probe("changing");
    changing->bodyFrames = 3;
    changing->lockInteraction = true;
    changing->effects->useLoopSound = true;
    changing->Activate();
    Steps(1, kFrame);
    changing->lockInteraction = false;
    changing->effects->useLoopSound = false;
    EXPECT_FALSE(AppFlowManager::IsInteractionEnabled());
    EXPECT_EQ(LoopUsers(), 1);
    Steps(4, kFrame);
    EXPECT_TRUE(AppFlowManager::IsInteractionEnabled());
    EXPECT_EQ(AppFlowManager::S().disabledCount, 0);
    EXPECT_EQ(LoopUsers(), 0);
    // And the reverse: switched on during a step that took nothing, its end gives nothing back.
    changing->Activate();
    Steps(1, kFrame);
    changing->lockInteraction = true;
    changing->effects->useLoopSound = true;
    Steps(4, kFrame);
    EXPECT_EQ(AppFlowManager::S().disabledCount, 0);
    EXPECT_EQ(LoopUsers(), 0);
}

TEST_F(BehaviourTest, LockingStepsNest)
{
    mr::Ref<StepProbe> shorter = Probe("shorter");
    shorter->bodyFrames = 2;
    shorter->lockInteraction = true;
    mr::Ref<StepProbe> longer = Probe("longer");
    longer->bodyFrames = 5;
    longer->lockInteraction = true;
    shorter->Activate();
    longer->Activate();
    EXPECT_FALSE(AppFlowManager::IsInteractionEnabled());
    EXPECT_EQ(AppFlowManager::S().disabledCount, 2);
    Steps(4, kFrame);
    EXPECT_FALSE(shorter->get_IsRunning());
    EXPECT_FALSE(AppFlowManager::IsInteractionEnabled());
    Steps(3, kFrame);
    EXPECT_FALSE(longer->get_IsRunning());
    EXPECT_TRUE(AppFlowManager::IsInteractionEnabled());
    EXPECT_EQ(AppFlowManager::S().disabledCount, 0);
}

TEST_F(BehaviourTest, TheRunnerFollowsThePersistenceOfTheObject)
{
    GameObject& keeper = harness.NewGameObject("Keeper");
    Brelloq::PersistentObjects::Keep(GameTestSupport::Wrap<OndrelEngine::GameObject>(keeper));
    mr::Ref<StepProbe> kept = Probe("kept", true, &keeper);
    kept->bodyFrames = 100;
    mr::Ref<StepProbe> local = Probe("local");
    local->bodyFrames = 100;
    local->lockInteraction = true;
    EXPECT_TRUE(kept->usePersistentRunner);
    EXPECT_FALSE(local->usePersistentRunner);
    kept->Activate();
    local->Activate();
    Steps(2, kFrame);
    TakeFrames();

    harness.UnloadScene();
    Steps(2, kFrame);
    // The kept behaviour's step goes on over the persistent runner; the other went with the scene,
    // and its destruction gave back the interaction lock its cut step held.
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"3 kept.Body 2", "4 kept.Body 3"}));
    EXPECT_EQ(AppFlowManager::S().disabledCount, 0);
}

TEST_F(BehaviourTest, AThrowingBodyEndsItsStepNormally)
{
    mr::Ref<StepProbe> probe = Probe("p");
    probe->bodyFrames = 5;
    probe->throwAt = 1;
    probe->lockInteraction = true;
    probe->effects->useLoopSound = true;
    probe->add_Finished(Recording("Finished"));
    TakeFrames();
    probe->Activate();
    Steps(4, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 p.CanActivate(off)", "1 p.Body 0", "2 p.Body.Disposed", "2 p.Finished(false)", "2 Finished"}));
    EXPECT_EQ(CountLog("the probe's body fails"), 1);
    EXPECT_TRUE(AppFlowManager::IsInteractionEnabled());
    EXPECT_EQ(LoopUsers(), 0);
    // The exception names the behaviour as its context.
    int withContext = 0;
    for (const auto& entry : harness.Log().Entries())
        if (entry.message.find("the probe's body fails") != std::string::npos)
            withContext += entry.instanceID == GameTestSupport::NativeOf(probe)->GetInstanceID() ? 1 : 0;
    EXPECT_EQ(withContext, 1);
}

TEST_F(BehaviourTest, SceneReadyAndDescribedHandlers)
{
    // listenToAppFlow, set before the awake message: the scene-ready event activates it.
    GameObject& listenerObject = harness.NewGameObject("listener", false);
    mr::Ref<StepProbe> listener = ManagedOf<StepProbe>(harness.AddScript<StepProbe>(listenerObject));
    listener->listenToAppFlow = true;
    listenerObject.Activate();
    harness.TakeEvents();
    AppFlowManager::LockedSingletonInstance()->sceneReady.Invoke();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"listener.CanActivate(off)"}));
    EXPECT_TRUE(listener->get_State());

    // The Changed handlers' targets, in order; none: one information line, an empty sequence.
    mr::Ref<StepProbe> other = Probe("other");
    constexpr void (GameBehaviourBase::*activate)() = &GameBehaviourBase::Activate;
    listener->add_Changed(mr::New<System::Action<>>(mr::Bind<activate>(other)));
    listener->add_Changed(mr::New<System::Action<>>(mr::Bind<&StepProbe::OnSkipped>(listener)));
    mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>> targets = listener->DescribeChangedHandlers();
    ASSERT_EQ(targets->get_Count(), 2);
    EXPECT_EQ(targets->get_Item(0).ObjectStart(), other.ObjectStart());
    EXPECT_EQ(targets->get_Item(1).ObjectStart(), listener.ObjectStart());
    EXPECT_EQ(other->DescribeChangedHandlers()->get_Count(), 0);
    EXPECT_EQ(CountLog("nothing listens to Changed"), 1);
}

TEST_F(BehaviourTest, BadStoredSettingsAreReportedOncePerObject)
{
    mr::Ref<IndicatorLamp> lamp = Lamp();
    (void)lamp;
    mr::Ref<StepProbe> probe = Probe("p");
    probe->effects = nullptr;
    probe->activationDelay = std::numeric_limits<float>::quiet_NaN();
    for (int run = 0; run < 2; ++run)
    {
        probe->Activate(nullptr, run == 0 ? 0.0f : -3.0f);
        // A delay that is not a usable number starts the body in the next frame.
        Steps(1, kFrame);
        EXPECT_TRUE(probe->stepBodyStarted);
        Steps(2, kFrame);
    }
    probe->activationDelay = std::numeric_limits<float>::infinity();
    probe->Activate();
    Steps(1, kFrame);
    EXPECT_TRUE(probe->stepBodyStarted);
    EXPECT_EQ(CountLog("a delay that is negative or not finite starts the step at once"), 1);
    EXPECT_EQ(CountLog("no effect settings stored, the defaults are used"), 1);
    ASSERT_TRUE(probe->effects);
    EXPECT_EQ(probe->effects->startPulseDuration, 1.0f);

    // An indicator without its behaviour: reported once, nothing shown.
    Brelloq::ActivationIndicator::LockedSingletonInstance()->indicator = nullptr;
    probe->effects->indicatorMode = 1;
    probe->activationDelay = 0.0f;
    for (int run = 0; run < 2; ++run)
    {
        probe->Activate();
        Steps(3, kFrame);
    }
    EXPECT_EQ(CountLog("the activity indicator has no indicator behaviour"), 1);
    EXPECT_EQ(Cues(), 0);
}
} // namespace
