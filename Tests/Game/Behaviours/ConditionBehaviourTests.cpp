// The condition and wait behaviours: the watcher's tick table, the two wait steps, the step-done
// condition, the carrier use query, the carrier event relay; and the small scene behaviours: the
// legacy-animation step and the platform panel.
#include <functional>

#include "Game/Behaviours/BehaviourStepWait.h"
#include "Game/Behaviours/CarrierUseQuery.h"
#include "Game/Behaviours/ConditionWatcher.h"
#include "Game/Behaviours/LegacyAnimationStep.h"
#include "Game/Behaviours/SceneMarkers.h"
#include "Managed/OndrelEngine/AnimationModule/Animation.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::ConditionWatcher;

class ConditionBehaviourTest : public WalkerTest
{
protected:
    // Each behaviour gets a new object of its own, so it has no siblings to find; the name turns
    // up again in logged paths such as /0:FlagWait/.
    template <class T>
    mr::Ref<T> On(const char* name)
    {
        return Add<T>(harness.NewGameObject(name));
    }
    // Drains the recorded frames and drops what stands before the first space in each; the space
    // inside "Probe.IsStepDone null" survives. A record without a space comes back whole, because
    // npos + 1 wraps to 0.
    std::vector<std::string> Records()
    {
        std::vector<std::string> records;
        for (const std::string& frame : TakeFrames())
            records.push_back(frame.substr(frame.find(' ') + 1));
        return records;
    }
    // Frames until the behaviour's step has ended (at most limit).
    int FramesToFinish(mr::Ref<Brelloq::GameBehaviourBase> step, int limit = 100)
    {
        // The running flag is read before each step, so a step that has already ended gives 0. A
        // result equal to limit can also mean it is still running.
        int frames = 0;
        while (step->get_IsRunning() && frames < limit)
        {
            harness.Step(kFrame);
            ++frames;
        }
        return frames;
    }
};

// Update n evaluates when it is the 101st, then every (interval + 1)-th; Changed follows changes
// only (a condition true from the start counts as one).
TEST_F(ConditionBehaviourTest, WatcherTickTable)
{
    // The first evaluation comes at update 101 + interval and the next ones interval + 1 updates
    // apart: interval 0 gives 101, 102, 103 and so on, interval 2 gives 103 and then 106.
    const struct
    {
        int32_t interval;
        std::vector<int> evaluatedAt;
    } rows[] = {{0, {101, 102, 103, 104, 105, 106}}, {2, {103, 106}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.interval);
        mr::Ref<GameFixture::CountingWatcher> watcher = On<GameFixture::CountingWatcher>("Watcher");
        watcher->checkInterval = row.interval;
        std::vector<int> evaluated;
        for (int update = 1; update <= 106; ++update)
        {
            const int32_t before = watcher->evaluations;
            watcher->Tick();
            if (watcher->evaluations != before)
                evaluated.push_back(update);
        }
        EXPECT_EQ(evaluated, row.evaluatedAt);
    }
    mr::Ref<GameFixture::CountingWatcher> watcher = On<GameFixture::CountingWatcher>("Flips");
    int changes = 0;
    watcher->add_Changed(mr::New<System::Action<>>(mr::FromLambda([&changes]() { ++changes; })));
    watcher->value = true;
    for (int update = 1; update <= 101; ++update)
        watcher->Tick();
    EXPECT_EQ(changes, 1) << "true from the start is a change, at the 101st update";
    // The 101st update has just evaluated, so with interval 2 the next evaluation is the third
    // tick from here. The value is false for the first tick only, and that tick does not evaluate.
    watcher->checkInterval = 2;
    watcher->value = false;
    watcher->Tick();
    watcher->value = true;
    watcher->Tick();
    watcher->Tick(); // the next evaluation: true again
    EXPECT_EQ(changes, 1) << "a flip and back between evaluations raises nothing";
    watcher->value = false;
    for (int update = 0; update < 3; ++update)
        watcher->Tick();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(watcher->get_State());
}

TEST_F(ConditionBehaviourTest, WaitSteps)
{
    mr::Ref<Brelloq::BehaviourStepWait> wait = On<Brelloq::BehaviourStepWait>("Wait");
    wait->Activate();
    // Measured instead of written as a number: later checks compare with this count, so they hold
    // whatever the harness needs to end a step that has nothing to wait for.
    const int noTarget = FramesToFinish(wait);
    mr::Ref<GameFixture::DoneProbe> idle = On<GameFixture::DoneProbe>("Idle");
    wait->target = idle;
    wait->Activate();
    EXPECT_EQ(FramesToFinish(wait), noTarget) << "an idle target ends it in its first advance too";
    // A running target: the wait lasts while it runs.
    mr::Ref<Brelloq::BehaviourStepWait> inner = On<Brelloq::BehaviourStepWait>("Inner");
    mr::Ref<Brelloq::FlagSource> flag = On<Brelloq::FlagSource>("Flag");
    mr::Ref<Brelloq::FlagWait> flagWait = On<Brelloq::FlagWait>("FlagWait");
    flagWait->target = flag;
    inner->target = flagWait;
    wait->target = flagWait;
    // The target starts first. Activated the other way round, the wait could find flagWait idle
    // and end at once, as it did with the idle probe.
    flagWait->Activate();
    wait->Activate();
    Steps(10);
    EXPECT_TRUE(flagWait->get_IsRunning());
    EXPECT_TRUE(wait->get_IsRunning());
    flag->set_Done(true);
    Steps(3);
    EXPECT_FALSE(flagWait->get_IsRunning());
    EXPECT_FALSE(wait->get_IsRunning());
    // FlagWait without a target: an error, and the step ends.
    flagWait->target = nullptr;
    harness.Log().Clear();
    flagWait->Activate();
    EXPECT_EQ(FramesToFinish(flagWait), noTarget);
    EXPECT_EQ(CountLog("FlagWait: no flag to wait for on /0:FlagWait/"), 1);
}

TEST_F(ConditionBehaviourTest, StepDoneConditionAndCarrierUse)
{
    mr::Ref<Brelloq::StepDoneCondition> condition = On<Brelloq::StepDoneCondition>("Condition");
    EXPECT_FALSE(condition->IsMet()) << "no target";
    mr::Ref<GameFixture::DoneProbe> probe = On<GameFixture::DoneProbe>("Probe");
    condition->target = probe;
    TakeFrames();
    EXPECT_FALSE(condition->IsMet());
    EXPECT_EQ(Records(), (std::vector<std::string>{"Probe.IsStepDone null"})) << "asked once, with the empty argument";
    probe->answer = true;
    EXPECT_TRUE(condition->IsMet());

    // The use query: each walker's first owned piece is left out.
    MakeLine();
    // The walker owns A, then B, and only A's collider goes under the carrier. Skipping the first
    // piece leaves B, so the carrier is free; without the skip A counts; after Reverse the order
    // is B, A, so A counts even with the skip.
    walker = MakeWalker(a.piece);
    walker->owned->Add(a.piece);
    walker->owned->Add(b.piece);
    flow->items = mr::Array<mr::Ref<Brelloq::WaypointWalker>>::New(2);
    flow->items[0] = mr::Ref<Brelloq::WaypointWalker>(walker);
    mr::Ref<Brelloq::Carrier> carrier = On<Brelloq::Carrier>("Carrier");
    a.collider->SetParent(carrier->get_transform(), true);
    carrier->Initialize();
    mr::Ref<Brelloq::CarrierUseQuery> query = On<Brelloq::CarrierUseQuery>("Query");
    query->carrier = carrier;
    EXPECT_FALSE(query->IsInUse()) << "A is the walker's first piece";
    query->skipFirst = false;
    EXPECT_TRUE(query->IsInUse());
    query->skipFirst = true;
    walker->owned->Reverse();
    EXPECT_TRUE(query->IsInUse());
    // The flow's array still refers to the walker after this, so the query meets a destroyed entry
    // and not an empty slot.
    OndrelEngine::Object::DestroyImmediate(walker->get_gameObject());
    EXPECT_FALSE(query->IsInUse()) << "a destroyed walker is skipped";
}

TEST_F(ConditionBehaviourTest, CarrierEventRelay)
{
    GameObject& lonely = harness.NewGameObject("Lonely");
    mr::Ref<Brelloq::CarrierEventRelay> without = Add<Brelloq::CarrierEventRelay>(lonely);
    EXPECT_EQ(CountLog("CarrierEventRelay: no carrier on /0:Lonely/"), 1);
    EXPECT_EQ(without->carrier, nullptr);
    EXPECT_TRUE(Brelloq::CarrierEventRelay::S().textEncoding);

    GameObject& both = harness.NewGameObject("Both");
    // The carrier has to be on the object before the relay, which looks for it while being added:
    // the lonely relay above logged its error with no activation or frame in between.
    mr::Ref<Brelloq::Carrier> carrier = Add<Brelloq::Carrier>(both);
    mr::Ref<Brelloq::CarrierEventRelay> relay = Add<Brelloq::CarrierEventRelay>(both);
    relay->add_Relayed(GameTestSupport::Recording("Relayed"));
    carrier->RaiseChanged();
    EXPECT_EQ(Records(), (std::vector<std::string>{"Relayed"}));
}

// A legacy animation stand-in whose isPlaying answers the scripted values in turn.
struct ScriptedAnimation
{
    // One answer per isPlaying query; the last repeats once the list is used up. It must not be
    // empty when a query arrives with hasDefault set, since size() - 1 would wrap. The state is
    // static because the fakes are captureless lambdas turned into plain function pointers.
    static inline std::vector<bool> playing;
    static inline size_t queries = 0;
    static inline bool hasDefault = true;
    static inline std::vector<float> speeds;
    static inline mr::Object* component = nullptr;
    static inline void (*realFastPath)(mr::Ref<OndrelEngine::Component>, mr::Ref<System::Type>, mr::IntPtr) = nullptr;
    // Must stay above fastPath: members are initialised in declaration order, and a lookup made
    // after the fake is installed could return the fake, which would then call itself without end.
    // The initialiser restarts the query count but leaves playing and hasDefault alone.
    bool saved = [] {
        queries = 0;
        speeds.clear();
        realFastPath = reinterpret_cast<decltype(realFastPath)>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::GetComponentFastPath"));
        return true;
    }();
    // Answers only Animation lookups, and only while component is set, by writing the reference
    // into the caller's slot. Other lookups go to the saved call, so they keep working.
    Fake fastPath{"OndrelEngine.Component::GetComponentFastPath", +[](mr::Ref<OndrelEngine::Component> self, mr::Ref<System::Type> type, mr::IntPtr slot) {
        if (type == mr::TypeOf<OndrelEngine::Animation>() && component)
            *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = mr::Ref<mr::Object>::FromObject(component);
        else
            realFastPath(self, type, slot);
    }};
    // With hasDefault false the list is not touched and queries does not move. For {true, true,
    // true, false} the index runs 0, 1, 2, 3 and then stays at 3.
    Fake isPlaying{"OndrelEngine.Animation::get_isPlaying()", +[](ScriptingObjectPtr) {
        return hasDefault && playing[std::min(queries++, playing.size() - 1)];
    }};
    Fake play{"OndrelEngine.Animation::PlayDefaultAnimation(OndrelEngine.PlayMode)", +[](ScriptingObjectPtr, int32_t) { return hasDefault; }};
    Fake count{"OndrelEngine.Animation::GetStateCount()", +[](ScriptingObjectPtr) { return 0; }};
    ~ScriptedAnimation() { component = nullptr; }
};

TEST_F(ConditionBehaviourTest, LegacyAnimationStepLastsWhileItPlays)
{
    ScriptedAnimation animation;
    mr::Ref<Brelloq::LegacyAnimationStep> step = On<Brelloq::LegacyAnimationStep>("Door");
    // Without an animation component: an error, the step ends.
    step->Activate();
    // The length of a step that ends at once, kept as the base for the counts below.
    const int bare = FramesToFinish(step);
    EXPECT_EQ(CountLog("LegacyAnimationStep: the object has no legacy animation"), 1);
    ScriptedAnimation::component = rays.standIns.Make<OndrelEngine::Animation>().ObjectStart();
    ScriptedAnimation::playing = {true, true, true, false};
    step->Activate();
    EXPECT_EQ(FramesToFinish(step), bare + 3) << "three frames of play";
    // No default clip: nothing plays, the step ends in its first frame.
    ScriptedAnimation::hasDefault = false;
    step->Activate();
    EXPECT_EQ(FramesToFinish(step), bare);
    // Static, so without this a later ScriptedAnimation would begin with no default clip.
    ScriptedAnimation::hasDefault = true;
}

TEST_F(ConditionBehaviourTest, PlatformStatePanel)
{
    static int32_t platform = 0;
    Fake playing{"OndrelEngine.Application::get_isPlaying()", +[]() { return true; }};
    Fake platformCall{"OndrelEngine.Application::get_platform()", +[]() { return platform; }};
    mr::Ref<Brelloq::PlatformStatePanel> panel = On<Brelloq::PlatformStatePanel>("Panel");
    mr::Ref<GameFixture::DoneProbe> target = On<GameFixture::DoneProbe>("Target");
    panel->platformBehaviour = target;
    // The expected state alternates from row to row, so an Apply that left the target as it was
    // would fail by the second row. The state is read straight after Apply, with no frame in
    // between.
    for (auto [value, state] : {std::pair{21, true}, std::pair{8, false}, std::pair{22, true}, std::pair{7, false}})
    {
        platform = value;
        panel->Apply();
        EXPECT_EQ(target->get_State(), state) << value;
    }
    // The constructor-only classes keep their stored shape.
    mr::Ref<Brelloq::SceneObjectList> list = On<Brelloq::SceneObjectList>("List");
    EXPECT_TRUE(list->enabledByDefault);
    EXPECT_EQ(list->entries->get_Count(), 0);
    mr::Ref<mr::Object> argument = mr::Ref<mr::Object>(list);
    EXPECT_EQ(On<Brelloq::PassThroughStep>("Pass")->PassThrough(argument), argument);
    mr::Ref<Brelloq::ObjectNumber> record = mr::New<Brelloq::ObjectNumber>(argument, 7);
    EXPECT_EQ(record->number, 7);
}
} // namespace
