// The value tween and its runner in the harness at 1/60 s frames: the defaults and settings table,
// the sequence's timing (written once per end of frame), looping, disposal and bad rates, the
// target precedence, the curve runner's quantisation and repeats, and the companion and event
// steps.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Behaviours/EventStep.h"
#include "Game/Tweens/CompanionTween.h"
#include "Game/Tweens/CurveRunner.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Brelloq::EaseType;
using GameFixture::AccessorProbeTween;
using GameFixture::FloatCell;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

class ValueTweenTest : public TweenTestSupport::TweenTest
{
public:
    // A float tween on an awake object, bound to the cell (the binding is the tween's own
    // CreateAccessor, so from and initialValue take the cell's value).
    mr::Ref<AccessorProbeTween> FloatTween(mr::Ref<FloatCell> cell, const char* name = "tween")
    {
        GameObject& gameObject = Sleeping(name);
        mr::Ref<AccessorProbeTween> tween = Add<AccessorProbeTween>(gameObject);
        if (cell)
            tween->created = cell->Accessor();
        Wake(gameObject);
        tween->easing = EaseType::Linear;
        return tween;
    }
    // A vector accessor over a value of its own.
    static mr::Ref<Brelloq::ValueAccessor<OndrelEngine::Vector3>> VectorCell()
    {
        mr::Ref<mr::Object> holder = mr::Box(OndrelEngine::Vector3(0, 0, 0));
        return mr::New<Brelloq::ValueAccessor<OndrelEngine::Vector3>>(
            mr::New<System::Func<OndrelEngine::Vector3>>(mr::FromLambda([holder]() { return mr::Unbox<OndrelEngine::Vector3>(holder); })),
            mr::New<System::Action<OndrelEngine::Vector3>>(mr::FromLambda([](OndrelEngine::Vector3) {})));
    }
    std::vector<std::string> Writes()
    {
        std::vector<std::string> writes;
        for (const std::string& line : TakeFrames())
            if (line.find(" write ") != std::string::npos)
                writes.push_back(line);
        return writes;
    }
};

TEST_F(ValueTweenTest, TheTweenTable)
{
    mr::Ref<FloatCell> cell = Cell(0.0f);
    mr::Ref<AccessorProbeTween> fresh = Add<AccessorProbeTween>(harness.NewGameObject("fresh"));
    EXPECT_EQ(static_cast<int>(fresh->easing), 2);
    EXPECT_TRUE(fresh->pingPong);
    EXPECT_FALSE(fresh->loop);
    EXPECT_EQ(fresh->progress, 0.0f);
    EXPECT_FALSE(fresh->completeOnRestart); // a restart stops a running pass
    ASSERT_TRUE(fresh->runner);

    const struct
    {
        float progress, speed, remaining;
    } remaining[] = {{0.25f, 1.0f, 0.75f}, {0.25f, 0.5f, 1.5f}, {0.5f, 0.0f, kInfinity}, {1.0f, 0.0f, 0.0f}, {0.5f, std::nanf(""), kInfinity},
        {0.5f, -1.0f, kInfinity}};
    for (const auto& row : remaining)
    {
        fresh->progress = row.progress;
        fresh->speed = row.speed;
        EXPECT_EQ(fresh->RemainingTime(), row.remaining) << row.progress << " at " << row.speed;
    }
    fresh->speed = 1.0f;

    // Restart: at exactly 1 back to 0 with the ends exchanged; at 0.5 only exchanged.
    const struct
    {
        float progress;
        bool pingPong;
        float after, from, to;
    } restarts[] = {{1.0f, true, 0.0f, 5.0f, 2.0f}, {0.5f, true, 0.5f, 5.0f, 2.0f}, {1.0f, false, 0.0f, 2.0f, 5.0f}};
    for (const auto& row : restarts)
    {
        fresh->progress = row.progress;
        fresh->pingPong = row.pingPong;
        fresh->from = 2.0f;
        fresh->to = 5.0f;
        fresh->Restart();
        EXPECT_EQ(fresh->progress, row.after);
        EXPECT_EQ(fresh->from, row.from);
        EXPECT_EQ(fresh->to, row.to);
    }

    // ApplySettings with the record's defaults: the float tween takes 15 as its end, a vector tween
    // keeps its end.
    mr::Ref<Brelloq::TweenSettings> defaults = mr::New<Brelloq::TweenSettings>();
    fresh->easing = EaseType::Linear;
    fresh->speed = 3.0f;
    fresh->ApplySettings(defaults);
    EXPECT_EQ(fresh->to, 15.0f);
    EXPECT_EQ(fresh->speed, 1.0f);
    EXPECT_EQ(static_cast<int>(fresh->easing), 2);
    mr::Ref<GameFixture::VectorProbeTween> vector = Add<GameFixture::VectorProbeTween>(harness.NewGameObject("vector"));
    vector->to = OndrelEngine::Vector3(1, 2, 3);
    vector->speed = 3.0f;
    vector->ApplySettings(defaults);
    EXPECT_EQ(vector->to.y, 2.0f);
    EXPECT_EQ(vector->speed, 1.0f);

    // CurrentEasing: the override off gives easing; on, the state picks alternate or primary.
    fresh->easing = static_cast<EaseType>(4);
    fresh->easingOverride->primaryEasing = static_cast<EaseType>(5);
    fresh->easingOverride->alternateEasing = static_cast<EaseType>(6);
    const struct
    {
        bool enabled, state;
        int easing;
    } easings[] = {{false, false, 4}, {false, true, 4}, {true, false, 5}, {true, true, 6}};
    for (const auto& row : easings)
    {
        fresh->easingOverride->enabled = row.enabled;
        fresh->state = row.state;
        EXPECT_EQ(static_cast<int>(fresh->CurrentEasing()), row.easing);
    }

    // Toggle while a pass runs, pingPong, linear, at 0.3: 0.7 with the ends exchanged, true.
    mr::Ref<AccessorProbeTween> running = FloatTween(cell, "running");
    running->from = 0.0f;
    running->to = 10.0f;
    running->Activate();
    running->progress = 0.3f;
    EXPECT_TRUE(running->Toggle());
    EXPECT_NEAR(running->progress, 0.7f, 1e-6f);
    EXPECT_EQ(running->from, 10.0f);
    EXPECT_EQ(running->to, 0.0f);

    // Finish writes the value at 1 and leaves progress at 0, the ends exchanged with pingPong.
    for (bool pingPong : {true, false})
    {
        mr::Ref<AccessorProbeTween> finishing = FloatTween(cell, "finishing");
        finishing->pingPong = pingPong;
        finishing->from = 1.0f;
        finishing->to = 4.0f;
        finishing->progress = 0.4f;
        finishing->Finish(nullptr);
        EXPECT_EQ(cell->value, 4.0f);
        EXPECT_EQ(finishing->progress, 0.0f);
        EXPECT_EQ(finishing->from, pingPong ? 4.0f : 1.0f);
    }
    // The fresh and the vector tween, which have nothing to animate, and the toggle's inverse table
    // of the straight line, built on first use because no scene prewarmed it.
    EXPECT_EQ(Errors(), 3);
    EXPECT_EQ(Count("was not prewarmed"), 1);
}

TEST_F(ValueTweenTest, TheSequenceReachesItsEndOnThe30thStepAtSpeed2WritingOncePerEndOfFrame)
{
    mr::Ref<FloatCell> cell = Cell(0.0f);
    cell->record = true;
    mr::Ref<AccessorProbeTween> tween = FloatTween(cell);
    tween->to = 1.0f;
    tween->speed = 2.0f;
    tween->Activate();
    Frames(32);
    const std::vector<std::string> writes = Writes();
    // The task's first step comes a frame after the activation, the transition's first value is
    // written at that frame's end: 1/30 per step, 1 at the 30th.
    ASSERT_EQ(writes.size(), 30u);
    EXPECT_EQ(writes.front(), "1 write 0.03333");
    EXPECT_EQ(writes[14], "15 write 0.5");
    EXPECT_EQ(writes.back(), "30 write 1");
    EXPECT_EQ(cell->writes, 30);
    EXPECT_FALSE(tween->get_IsRunning());
    EXPECT_EQ(tween->progress, 0.0f); // restarted at the end, the ends exchanged
    EXPECT_EQ(tween->from, 1.0f);
}

TEST_F(ValueTweenTest, ALoopingPingPongSequenceGoesThereAndBack)
{
    mr::Ref<FloatCell> cell = Cell(0.0f);
    cell->record = true;
    mr::Ref<AccessorProbeTween> tween = FloatTween(cell);
    tween->to = 1.0f;
    tween->speed = 2.0f;
    tween->loop = true;
    tween->Activate();
    Frames(62);
    const std::vector<std::string> writes = Writes();
    // 0 to 1 over 30 frames; the next pass starts in the following frame's update and goes back.
    ASSERT_GE(writes.size(), 60u);
    EXPECT_EQ(writes[29], "30 write 1");
    EXPECT_EQ(writes[30], "31 write 0.9667");
    EXPECT_EQ(writes[44], "45 write 0.5");
    EXPECT_EQ(writes[59], "60 write 0");
    EXPECT_TRUE(tween->get_IsRunning());
}

TEST_F(ValueTweenTest, DisposingTheSequenceWhileItWaitsDisposesTheTransition)
{
    mr::Ref<FloatCell> cell = Cell(0.0f);
    mr::Ref<AccessorProbeTween> tween = FloatTween(cell);
    tween->to = 1.0f;
    mr::Ref<Brelloq::TweenSequence> sequence = tween->PlaySequence();
    // Its first enumeration is itself; a second one a fresh copy.
    EXPECT_EQ(sequence->GetEnumerator().ObjectStart(), sequence.ObjectStart());
    EXPECT_NE(sequence->GetEnumerator().ObjectStart(), sequence.ObjectStart());
    ASSERT_TRUE(sequence->MoveNext());
    EXPECT_TRUE(mr::Is<OndrelEngine::WaitForEndOfFrame>(sequence->get_Current()));
    mr::Ref<GameFixture::CountingTransition> counting = mr::New<GameFixture::CountingTransition>();
    sequence->transition = counting;
    ASSERT_TRUE(sequence->MoveNext()); // writes the kept value, then waits on the counting transition
    EXPECT_EQ(cell->writes, 1);
    sequence->Dispose();
    EXPECT_EQ(counting->disposals, 1);
    EXPECT_FALSE(sequence->MoveNext());
    EXPECT_EQ(cell->writes, 1);
}

TEST_F(ValueTweenTest, ARateThatIsNotFiniteAndAbove0EndsTheSequenceWithOneErrorAndNoWrite)
{
    const struct
    {
        const char* name;
        float speed, sequenceSpeedUnused;
    } rates[] = {{"zero speed", 0.0f, 1.0f}, {"negative speed", -2.0f, 1.0f}, {"NaN speed", std::nanf(""), 1.0f}, {"infinite speed", kInfinity, 1.0f}};
    for (const auto& row : rates)
    {
        SCOPED_TRACE(row.name);
        harness.Log().Clear();
        mr::Ref<FloatCell> cell = Cell(0.0f);
        mr::Ref<AccessorProbeTween> tween = FloatTween(cell);
        tween->to = 1.0f;
        tween->speed = row.speed;
        tween->Activate();
        Frames(4);
        EXPECT_EQ(cell->writes, 0);
        EXPECT_EQ(Count("the sequence rate"), 1);
        EXPECT_EQ(Errors(), 1);
        EXPECT_FALSE(tween->get_IsRunning());
    }
}

TEST_F(ValueTweenTest, TargetPrecedenceAndTheTwoWaysToAimIt)
{
    mr::Ref<FloatCell> preset = Cell(1.0f), created = Cell(2.0f), fallback = Cell(3.0f);
    const struct
    {
        const char* name;
        bool withPreset, withCreated, withFallback;
        mr::Ref<FloatCell> bound;
    } cases[] = {
        {"a set target wins", true, true, true, preset},
        {"then CreateAccessor", false, true, true, created},
        {"then FindDefaultTarget", false, false, true, fallback},
        {"none: one error, Toggle refuses", false, false, false, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        harness.Log().Clear();
        GameObject& gameObject = Sleeping("precedence");
        mr::Ref<AccessorProbeTween> tween = Add<AccessorProbeTween>(gameObject);
        if (row.withPreset)
            tween->target = preset->Accessor();
        if (row.withCreated)
            tween->created = created->Accessor();
        if (row.withFallback)
            tween->fallback = fallback->Accessor();
        Wake(gameObject);
        EXPECT_EQ(Errors(), row.bound ? 0 : 1);
        if (!row.bound)
        {
            EXPECT_FALSE(tween->target);
            EXPECT_FALSE(tween->Toggle());
            tween->Activate();
            EXPECT_FALSE(tween->get_IsRunning());
            continue;
        }
        // Bound by a hook, from and initialValue take the cell's value; a set target leaves them.
        const float captured = row.withPreset ? 0.0f : row.bound->value;
        EXPECT_EQ(tween->from, captured);
        EXPECT_EQ(tween->initialValue, captured);
        tween->easing = EaseType::Linear;
        tween->to = 10.0f;
        tween->SetProgress(1.0f);
        EXPECT_EQ(row.bound->value, 10.0f);
    }

    // SetTarget starts from the target's current value; AnimateTo from the value at initialisation.
    mr::Ref<FloatCell> cell = Cell(2.0f);
    mr::Ref<AccessorProbeTween> tween = FloatTween(cell);
    EXPECT_EQ(tween->initialValue, 2.0f);
    cell->value = 6.0f;
    tween->SetTarget(8.0f);
    EXPECT_EQ(tween->from, 6.0f);
    EXPECT_EQ(tween->to, 8.0f);
    tween->AnimateTo(9.0f);
    EXPECT_EQ(tween->from, 2.0f);
    EXPECT_EQ(tween->to, 9.0f);
}

TEST_F(ValueTweenTest, TheCurveRunnerQuantisesItsCallbacksAndRepeats)
{
    mr::Ref<FloatCell> cell = Cell();
    mr::Ref<AccessorProbeTween> owner = FloatTween(cell);
    std::vector<float> positions;
    mr::Ref<Brelloq::CurveRunner::Callback> callback =
        mr::New<Brelloq::CurveRunner::Callback>(mr::FromLambda([&positions](float position, float) { positions.push_back(position); }));

    // Step time 0.1 at 0.04 per frame: a call once 0.1 has passed since the last, and at 1.
    TweenTestSupport::g_DeltaTime = 0.04f;
    mr::Ref<Brelloq::CurveRunner> runner =
        mr::New<Brelloq::CurveRunner>(mr::Ref<Brelloq::ITweenOwner>(owner), callback, static_cast<int32_t>(EaseType::Linear), 1, 0.1f);
    runner->Start();
    Frames(30);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 1.0f);
    for (size_t i = 1; i + 1 < positions.size(); ++i)
    {
        EXPECT_GE(positions[i] - positions[i - 1], 0.1f - 1e-6f) << i;
    }
    EXPECT_EQ(positions.size(), 9u); // 0.12, 0.24, ... 0.96, then 1
    EXPECT_FALSE(runner->IsRunning());

    // Two repeats: the position runs to 1 twice.
    positions.clear();
    TweenTestSupport::g_DeltaTime = 0.25f;
    mr::Ref<Brelloq::CurveRunner> twice =
        mr::New<Brelloq::CurveRunner>(mr::Ref<Brelloq::ITweenOwner>(owner), callback, Brelloq::CurveRunner::kOwnerCurve, 2, 0.0f);
    twice->Start();
    Frames(12);
    EXPECT_EQ(positions, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f}));

    // A speed of 0, negative or not finite: one error and no callback.
    for (float speed : {0.0f, -1.0f, std::nanf(""), kInfinity})
    {
        positions.clear();
        harness.Log().Clear();
        owner->speed = speed;
        twice->Start();
        Frames(3);
        EXPECT_TRUE(positions.empty()) << speed;
        EXPECT_EQ(Errors(), 1) << speed;
        EXPECT_FALSE(twice->IsRunning());
    }
}

// A write eases with the tween's own easing while the runner is the one the tween made (or one
// made for the owner's curve, or none), and with the curve of a runner given another.
TEST_F(ValueTweenTest, AWriteEasesWithTheCurveOfTheRunnerItHolds)
{
    mr::Ref<Brelloq::EaseCurveSet> set = mr::New<Brelloq::EaseCurveSet>();
    mr::Array<OndrelEngine::Keyframe> flat = mr::Array<OndrelEngine::Keyframe>::New(2);
    flat[0] = OndrelEngine::Keyframe(0.0f, 0.5f);
    flat[1] = OndrelEngine::Keyframe(1.0f, 0.5f);
    set->entries->get_Item(3)->curve = mr::New<OndrelEngine::AnimationCurve>(flat); // type 3: 0.5 everywhere
    UseCurveSet(set);
    mr::Ref<FloatCell> cell = Cell();
    mr::Ref<AccessorProbeTween> tween = FloatTween(cell);
    tween->from = 0.0f;
    tween->to = 10.0f;
    mr::Ref<Brelloq::CurveRunner> own = tween->runner;
    ASSERT_TRUE(own);
    mr::Ref<Brelloq::CurveRunner::Callback> ignored = mr::New<Brelloq::CurveRunner::Callback>(mr::FromLambda([](float, float) {}));
    const auto runnerFor = [&](int32_t curve) {
        return mr::New<Brelloq::CurveRunner>(mr::Ref<Brelloq::ITweenOwner>(tween), ignored, curve, 1, 0.0f);
    };
    const struct
    {
        const char* runner;
        mr::Ref<Brelloq::CurveRunner> held;
        float written;
    } rows[] = {{"own", own, 2.5f}, {"type 3", runnerFor(3), 5.0f}, {"owner's curve", runnerFor(Brelloq::CurveRunner::kOwnerCurve), 2.5f},
        {"none", nullptr, 2.5f}, {"own again", own, 2.5f}};
    for (const auto& row : rows)
    {
        tween->runner = row.held;
        tween->SetProgress(0.25f);
        EXPECT_FLOAT_EQ(cell->value, row.written) << row.runner;
    }
}

TEST_F(ValueTweenTest, CompanionTweensAndEventSteps)
{
    // Neither companion nor marker: no companion, the tween works and forwards nothing.
    GameObject& alone = Sleeping("alone");
    mr::Ref<GameFixture::VectorProbeTween> lonely = Add<GameFixture::VectorProbeTween>(alone);
    Wake(alone);
    EXPECT_FALSE(lonely->companion);
    EXPECT_TRUE(lonely->initialised);

    // With a companion: it hears the activation gate and the completion.
    GameObject& paired = Sleeping("paired");
    Add<GameFixture::RecordingCompanion>(paired);
    mr::Ref<GameFixture::VectorProbeTween> tween = Add<GameFixture::VectorProbeTween>(paired);
    tween->target = VectorCell();
    Wake(paired);
    TakeFrames();
    tween->Activate();
    tween->Complete();
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 paired.OnTweenReady", "0 paired.OnTweenCompleted"}));

    // The marker alone: one companion is added; a second initialisation logs one error and binds
    // the same one.
    GameObject& marked = Sleeping("marked");
    Add<Brelloq::TweenCompanionMarker>(marked);
    mr::Ref<GameFixture::VectorProbeTween> markedTween = Add<GameFixture::VectorProbeTween>(marked);
    markedTween->target = VectorCell();
    Wake(marked);
    ASSERT_TRUE(markedTween->companion);
    mr::Ref<Brelloq::TweenCompanion> first = markedTween->companion;
    harness.Log().Clear();
    markedTween->Initialise();
    EXPECT_EQ(Count("initialised a second time"), 1);
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(markedTween->companion, first);
    EXPECT_EQ(markedTween->get_gameObject()->GetComponents<Brelloq::TweenCompanion>().get_Length(), 1);

    // An event step whose handler throws: one error with the prefix; the step reports success.
    mr::Ref<Brelloq::ActionEventStep> step = Add<Brelloq::ActionEventStep>(harness.NewGameObject("event"));
    step->onStep->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(
        mr::FromLambda([]() { mr::Throw<System::InvalidOperationException>(u"the handler fails"_ms); })));
    harness.Log().Clear();
    EXPECT_TRUE(step->RunStep());
    EXPECT_EQ(Count("EventStep: an event handler failed: the handler fails"), 1);
    EXPECT_EQ(Errors(), 1);
    // The one with an integer passes its stored value.
    mr::Ref<Brelloq::IntEventStep> counted = Add<Brelloq::IntEventStep>(harness.NewGameObject("counted"));
    int received = 0;
    counted->onStep->AddListener(mr::New<System::Action<int32_t>>(mr::FromLambda([&received](int32_t n) { received = n; })));
    counted->value = 7;
    counted->Activate();
    EXPECT_EQ(received, 7);
}
} // namespace
