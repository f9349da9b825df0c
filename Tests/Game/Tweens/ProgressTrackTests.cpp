// The progress track over scripted values at 1/60 s frames: the follow loop's frame timeline and
// its smoothing against a hand-stepped SmoothDamp, the delta, limit and apply tables, the wrap
// and clamp tables, and the two float tweens (a ranged value run to 1, a volume faded to its
// clip's library volume, and the missing audio source).
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gc/gc.h>

#include "Game/Tweens/AudioVolumeTween.h"
#include "Game/Tweens/ProgressTrack.h"
#include "Game/Tweens/SourceValueTween.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Tests/Game/Audio/AudioTestSupport.h"
#include "Tests/Support/Managed/GameFixture/TrackFixture.h"

namespace
{
using Brelloq::ProgressTrack;
using GameFixture::ScriptedValue;
using ValueRef = mr::Ref<ScriptedValue>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ProgressTrackTest : public AudioTestSupport::AudioTest
{
protected:
    // "<frame> <value> <delta>" of every change callback.
    std::vector<std::string> changes;

    void SetUp() override
    {
        AudioTest::SetUp();
        ScriptedValue::heard.clear();
    }
    void TearDown() override
    {
        ScriptedValue::heard.clear();
        AudioTest::TearDown();
    }
    ValueRef Value(const char* name, float value = 0.0f)
    {
        ValueRef made = Add<ScriptedValue>(harness.NewGameObject(name));
        made->value = value;
        return made;
    }
    mr::Ref<ProgressTrack> Track(ValueRef source, std::vector<ValueRef> linked, bool bounded, float smoothTime = 0.1f,
        mr::Ref<ProgressTrack::SpeedCallback> speed = nullptr)
    {
        mr::Ref<ProgressTrack::LinkedList> list = mr::New<ProgressTrack::LinkedList>();
        for (ValueRef value : linked)
            list->Add(mr::Ref<Brelloq::IFloatValue>(value));
        ProgressTrackTest* test = this;
        mr::Ref<ProgressTrack::ChangedCallback> changed = mr::New<ProgressTrack::ChangedCallback>(mr::FromLambda([test](float value, float delta) {
            char text[64];
            std::snprintf(text, sizeof text, "%d %g %g", test->harness.Clock().frameCount, static_cast<double>(value), static_cast<double>(delta));
            test->changes.push_back(text);
        }));
        return mr::New<ProgressTrack>(mr::Ref<Brelloq::IFloatValue>(source), list, changed, speed, bounded, smoothTime);
    }
    static std::vector<std::string> TakeHeard()
    {
        std::vector<std::string> taken;
        taken.swap(ScriptedValue::heard);
        return taken;
    }
};

TEST_F(ProgressTrackTest, TheFollowLoopActsOncePerFrameAndSkipsStillAndNaNDeltas)
{
    ValueRef source = Value("Source", 0.25f);
    ValueRef linked = Value("Linked");
    linked->scale = 2.0f;
    mr::Ref<ProgressTrack> track = Track(source, {linked}, false);
    track->Restart();
    EXPECT_EQ(track->value, 0.25f);
    Frames(2);
    EXPECT_TRUE(changes.empty()) << "the source has not moved";
    source->value = 0.75f;
    Frames(1);
    EXPECT_EQ(changes, (std::vector<std::string>{"3 0.75 0.5"})) << "once, in the frame the source moved";
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"Linked push 1"}));
    source->value = kNaN;
    Frames(2);
    EXPECT_EQ(changes.size(), 1u) << "a delta that is no number";
    EXPECT_TRUE(TakeHeard().empty());
    track->Stop();
    source->value = 0.0f;
    Frames(2);
    EXPECT_EQ(changes.size(), 1u) << "stopped";

    // An idle source is not followed.
    source->idle = true;
    source->value = 0.5f;
    track->Restart();
    source->value = 0.9f;
    Frames(2);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ProgressTrackTest, SmoothingFollowsSmoothDampWithItsTimeAndSpeedLimit)
{
    struct Row
    {
        const char* what;
        float smoothTime;
        float speed; // NaN: the shared default of 50
    } rows[] = {{"the defaults", 0.1f, kNaN}, {"a speed limit of 2", 0.1f, 2.0f}, {"a smoothing time of 0 (the engine's floor)", 0.0f, kNaN},
        {"a smoothing time below 0", -1.0f, kNaN}};
    for (const Row& row : rows)
    {
        ValueRef source = Value("Smoothed");
        source->smoothed = true;
        const float limit = row.speed;
        mr::Ref<ProgressTrack::SpeedCallback> speed =
            std::isnan(limit) ? nullptr : mr::New<ProgressTrack::SpeedCallback>(mr::FromLambda([limit]() { return limit; }));
        mr::Ref<ProgressTrack> track = Track(source, {}, false, row.smoothTime, speed);
        track->Restart();
        source->value = 3.0f;
        float expected = 0.0f, velocity = 0.0f;
        for (int frame = 0; frame < 30; ++frame)
        {
            Frames(1);
            const float next = OndrelEngine::Mathf::SmoothDamp(expected, 3.0f, velocity, row.smoothTime, std::isnan(limit) ? 50.0f : limit, TweenTestSupport::kFrame);
            expected += next - expected;
            ASSERT_EQ(track->value, expected) << row.what << ", frame " << frame;
        }
        EXPECT_EQ(track->velocity, velocity) << row.what;
        track->Stop();
    }

    // A speed limit that answers no number limits nothing, and the track still arrives.
    ValueRef source = Value("Unlimited");
    source->smoothed = true;
    mr::Ref<ProgressTrack> track = Track(source, {}, false, 0.1f, mr::New<ProgressTrack::SpeedCallback>(mr::FromLambda([]() { return kNaN; })));
    track->Restart();
    source->value = 1.0f;
    Frames(120);
    EXPECT_NEAR(track->value, 1.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(track->velocity));

    // A frame of no time that lands on the target leaves no velocity that is no number behind.
    TweenTestSupport::g_DeltaTime = 0.0f;
    source->value = track->value;
    Frames(1);
    EXPECT_TRUE(std::isfinite(track->velocity));
    TweenTestSupport::g_DeltaTime = TweenTestSupport::kFrame;
    source->value = 0.0f;
    Frames(120);
    EXPECT_NEAR(track->value, 0.0f, 1e-4f) << "the track still follows";
    track->Stop();
}

// After the loop's first frame, following a moving smoothed source makes no garbage, the first
// change included (the ranged view of the linked values is taken at the restart).
TEST_F(ProgressTrackTest, FramesOfFollowingAllocateNothingAfterTheFirst)
{
    ValueRef source = Value("Moving");
    source->smoothed = true;
    mr::Ref<ProgressTrack> track = Track(source, {}, true);
    source->maximum = 10.0f;
    track->Restart();
    Frames(1);
    const size_t before = GC_get_total_bytes();
    for (int frame = 0; frame < 120; ++frame)
    {
        if (frame % 30 == 0)
            source->value = static_cast<float>(frame / 30 % 3) * 4.0f;
        Frames(1);
    }
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    EXPECT_GT(changes.size(), 60u) << "the track followed";
    track->Stop();
}

TEST_F(ProgressTrackTest, DeltasLimitsAndAppliesGoToTheLinkedValuesInOrder)
{
    ValueRef source = Value("Source", 0.5f);
    source->scale = 2.0f;
    source->minimum = -10.0f;
    source->maximum = 10.0f;
    ValueRef a = Value("A");
    a->scale = 3.0f;
    ValueRef b = Value("B");
    b->scale = kNaN;
    mr::Ref<ProgressTrack> track = Track(source, {a, b}, true);

    // AddDelta: the callback, then delta x each scale; a scale that is no number pushes nothing.
    track->value = 1.0f;
    track->AddDelta(0.5f);
    EXPECT_EQ(changes, (std::vector<std::string>{"0 1.5 0.5"}));
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"A push 1.5"}));
    changes.clear();

    // LimitDelta: the smaller magnitude wins, the linked answer on equal magnitudes.
    b->scale = 1.0f;
    struct Row
    {
        const char* what;
        float shareA, shareB;
        bool normalize;
        float x, expected;
    } rows[] = {
        {"no limit", 1.0f, 1.0f, false, 0.25f, 0.5f},
        {"A takes half", 0.5f, 1.0f, false, 0.25f, 0.25f},
        {"normalised by the source's scale", 0.5f, 1.0f, true, 0.25f, 0.125f},
        {"the linked answer on equal magnitudes", -1.0f, 1.0f, false, 0.25f, -0.5f},
        {"the source's range (bounded at 10)", 1.0f, 1.0f, false, 10.0f, 9.5f},
    };
    for (const Row& row : rows)
    {
        a->share = row.shareA;
        b->share = row.shareB;
        EXPECT_EQ(track->LimitDelta(row.normalize, row.x), row.expected) << row.what;
    }

    // Apply: the linked values, then the source, then the callback with the source's value.
    a->share = 0.5f;
    TakeHeard();
    track->Apply(true, 0.25f);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"A apply 0.25 notify", "B apply 0.25 notify", "Source delta 0.25"}));
    EXPECT_EQ(changes, (std::vector<std::string>{"0 0.75 0.25"}));
    track->Apply(false, 0.25f);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"A apply 0.25", "B apply 0.25", "Source delta 0.25"}));
    EXPECT_EQ(changes.size(), 1u) << "no callback without notify";

    // A source scale of 0: a normalised limit is 0, reported once per track.
    source->scale = 0.0f;
    const int before = Errors();
    EXPECT_EQ(track->LimitDelta(true, 0.25f), 0.0f);
    EXPECT_EQ(track->LimitDelta(true, 0.25f), 0.0f);
    EXPECT_EQ(Errors() - before, 1);
    EXPECT_EQ(Count("ProgressTrack: the source's scale is 0 or no number, a normalised step is 0"), 1);
}

// The linked values are resolved once per state of the list: a value put in place of another
// (the count unchanged) or added later is the one limited, applied and pushed from then on.
TEST_F(ProgressTrackTest, AnEditedLinkedListIsFollowedAsItNowIs)
{
    ValueRef source = Value("Source");
    source->minimum = -10.0f;
    source->maximum = 10.0f;
    ValueRef a = Value("A"), b = Value("B"), c = Value("C");
    mr::Ref<ProgressTrack> track = Track(source, {a}, true);
    track->Restart();
    track->AddDelta(0.5f);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"A push 0.5"}));

    track->linked->set_Item(0, mr::Ref<Brelloq::IFloatValue>(b));
    b->share = 0.5f;
    EXPECT_EQ(track->LimitDelta(false, 1.0f), 0.5f) << "B's share, not A's";
    track->AddDelta(0.25f);
    track->Apply(false, 0.5f);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"B push 0.25", "B apply 0.25", "Source delta 0.25"}));

    track->linked->Add(mr::Ref<Brelloq::IFloatValue>(c));
    c->scale = 2.0f;
    track->AddDelta(1.0f);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"B push 1", "C push 2"}));
    track->Stop();
}

TEST_F(ProgressTrackTest, WrapFoldsCyclicRangesAndClampHonoursTheBoundedFlag)
{
    ValueRef source = Value("Source");
    struct Row
    {
        const char* what;
        float minimum, maximum;
        bool cyclic, bounded;
        float x, wrapped, clamped;
        int errors;
    } rows[] = {
        {"cyclic [0, 1], 1.25", 0.0f, 1.0f, true, true, 1.25f, 0.75f, 1.25f, 0},
        {"cyclic [0, 1], 2.25", 0.0f, 1.0f, true, true, 2.25f, 0.25f, 2.25f, 0},
        {"cyclic [0.5, 1.5], 0.6 stays", 0.5f, 1.5f, true, true, 0.6f, 0.6f, 0.6f, 0},
        {"cyclic [0.5, 1.5], 1.7", 0.5f, 1.5f, true, true, 1.7f, 1.3f, 1.7f, 0},
        {"cyclic [-1000, 1000], 1100", -1000.0f, 1000.0f, true, true, 1100.0f, 900.0f, 1100.0f, 0},
        {"cyclic range of no length", 2.0f, 2.0f, true, true, 7.0f, 2.0f, 7.0f, 0},
        {"cyclic on an unbounded track", 0.0f, 1.0f, true, false, 1.25f, 1.25f, 1.25f, 1},
        {"not cyclic, bounded", 0.0f, 1.0f, false, true, 1.25f, 1.0f, 1.0f, 0},
        {"not cyclic, unbounded", 0.0f, 1.0f, false, false, -3.0f, -3.0f, -3.0f, 0},
    };
    for (const Row& row : rows)
    {
        source->minimum = row.minimum;
        source->maximum = row.maximum;
        source->cyclic = row.cyclic;
        mr::Ref<ProgressTrack> track = Track(source, {}, row.bounded);
        const int before = Errors();
        EXPECT_NEAR(track->Wrap(row.x), row.wrapped, 1e-5f) << row.what;
        EXPECT_EQ(track->Clamp(row.x), row.clamped) << row.what;
        EXPECT_EQ(Errors() - before, row.errors) << row.what;
    }
    EXPECT_EQ(Count("ProgressTrack: a cyclic source needs a bounded track"), 1);
}

TEST_F(ProgressTrackTest, SourceValueTweenRunsARangedValueToOne)
{
    GameObject& holder = Sleeping("Tween");
    ValueRef value = Value("Driven", 0.2f);
    mr::Ref<Brelloq::SourceValueTween> tween = Add<Brelloq::SourceValueTween>(holder);
    tween->sourceObject = mr::Ref<OndrelEngine::Object>(value);
    tween->speed = 2.0f;
    Wake(holder);
    EXPECT_EQ(tween->to, 1.0f);
    EXPECT_EQ(tween->from, 0.2f);
    tween->Activate();
    Frames(40);
    EXPECT_NEAR(value->value, 1.0f, 1e-6f);

    // An object that is not a ranged value: the tween base's one error, nothing animated.
    GameObject& other = Sleeping("Plain");
    mr::Ref<Brelloq::SourceValueTween> plain = Add<Brelloq::SourceValueTween>(other);
    plain->sourceObject = mr::Ref<OndrelEngine::Object>(GameTestSupport::Wrap<OndrelEngine::GameObject>(other));
    const int before = Errors();
    Wake(other);
    EXPECT_EQ(Errors() - before, 1);
    EXPECT_EQ(Count("ValueTween: nothing to animate on Plain"), 1);
    EXPECT_FALSE(plain->get_Target());
}

TEST_F(ProgressTrackTest, AudioVolumeTweenFadesToTheClipsLibraryVolume)
{
    Library({1.0f, 1.0f, 1.0f});
    GameObject& holder = Sleeping("Fader");
    mr::Ref<OndrelEngine::AudioSource> source = Source(holder, "fader");
    State(source).clip = Brelloq::SoundLibrary::GetClip(2).ObjectStart();
    State(source).volume = 0.0f;
    mr::Ref<Brelloq::AudioVolumeTween> tween = Add<Brelloq::AudioVolumeTween>(holder);
    Wake(holder);
    EXPECT_NEAR(tween->to, 0.3f, 1e-6f);
    EXPECT_FALSE(tween->CompleteWhenForced());
    tween->ForceActivate();
    EXPECT_LT(State(source).volume, 0.3f) << "a forced fade still plays";
    Frames(120);
    EXPECT_NEAR(State(source).volume, 0.3f, 1e-6f);

    // No audio source: the tween base's error and nothing else.
    GameObject& bare = Sleeping("Bare");
    Add<Brelloq::AudioVolumeTween>(bare);
    const int before = Errors();
    Wake(bare);
    EXPECT_EQ(Errors() - before, 1);
    EXPECT_EQ(Count("ValueTween: nothing to animate on Bare"), 1);
}
} // namespace
