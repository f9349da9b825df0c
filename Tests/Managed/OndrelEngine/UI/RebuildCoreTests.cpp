// The indexed unique list, the transition records and tween runner, the change setter, and the
// canvas rebuild queue with its clip registry and clip rectangle math.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Core/IndexedUniqueList.h"
#include "Managed/OndrelEngine/UI/Core/Tweens.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"
#include "Tests/Support/Managed/UIFixture/RebuildFixture.h"

namespace
{
using namespace UiTestSupport;
using OndrelEngine::Color;
using OndrelEngine::Rect;
using UIFixture::RebuildProbe;

using Strings = std::vector<std::string>;
using ObjectList = IndexedUniqueList<mr::Ref<mr::Object>>;

// Passes a managed string as a plain object reference, which gives the list and setter tests items
// that are readable and can be compared by text.
mr::Ref<mr::Object> Item(const char* text)
{
    return mr::Ref<mr::Object>::FromObject(mr::String::FromUtf8(text).ObjectStart());
}

// Every item's mapped index is its position.
void ExpectIndexed(mr::Ref<ObjectList> list)
{
    // Adds, removals and sorts all have to update the position map together with the list; a
    // missed update shows up here as a wrong index.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        EXPECT_EQ(list->IndexOf(list->get_Item(i)), i);
}

// Because the check depends on a template parameter, a missing begin() makes the concept false
// instead of stopping the build. That lets a static_assert state that range-for is unavailable.
template <class L>
concept RangeForWorks = requires(L& l) { l.begin(); };

using IndexedList = UiTest;

// Takes one list through every operation that moves items, checking after each that lookups by
// item still match the positions.
TEST_F(IndexedList, RemovalMovesTheLastItemSortRewritesIndicesAndRemoveAllEmpties)
{
    mr::Ref<ObjectList> list = mr::New<ObjectList>();
    mr::Ref<mr::Object> a = Item("a"), b = Item("b"), c = Item("c");
    list->Add(a);
    list->Add(b);
    list->Add(c);
    // AddUnique() reports a duplicate by returning false and leaves the list as it was.
    EXPECT_FALSE(list->AddUnique(b));
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->IndexOf(Item("absent")), -1);

    // The last item fills the gap, so [a, b, c] becomes [c, b]: `c` moves from index 2 to 0 and
    // `b` stays at 1. Callers must not expect removal to keep the order.
    EXPECT_TRUE(list->Remove(a));
    EXPECT_FALSE(list->Remove(a));
    EXPECT_TRUE(mr::ReferenceEquals(list->get_Item(0), c));
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_EQ(list->IndexOf(b), 1);

    // The list is [c, b, a] at this point, so the sort has to move items to reach a, b, c.
    list->Add(a);
    list->Sort(mr::New<System::Comparison<mr::Ref<mr::Object>>>(mr::FromLambda([](mr::Ref<mr::Object> x, mr::Ref<mr::Object> y) {
        return mr::String::Compare(mr::String::FromObject(x.ObjectStart()), mr::String::FromObject(y.ObjectStart()));
    })));
    EXPECT_EQ(mr::String::FromObject(list->get_Item(0).ObjectStart()).ToUtf8() + mr::String::FromObject(list->get_Item(2).ObjectStart()).ToUtf8(), "ac");
    ExpectIndexed(list);

    // A comparison that answers at random still leaves every item once, at its mapped index.
    for (int32_t i = 0; i < 40; ++i)
        list->Add(mr::Ref<mr::Object>::FromObject(mr::String::FromUtf8(std::to_string(i).c_str()).ObjectStart()));
    // The arguments are ignored and the answers cycle through 1, 0 and -1, since 7919 leaves
    // remainder 2 when divided by 3. No real order fits that, yet the sort must still finish and
    // lose nothing.
    int32_t calls = 0;
    list->Sort(mr::New<System::Comparison<mr::Ref<mr::Object>>>(
        mr::FromLambda([&calls](mr::Ref<mr::Object>, mr::Ref<mr::Object>) { return (++calls * 7919) % 3 - 1; })));
    // The 3 letters plus the 40 numbers.
    EXPECT_EQ(list->get_Count(), 43);
    ExpectIndexed(list);

    // When everything matches, an item moved into a freed slot has to be tested too, or some would
    // survive.
    list->RemoveAll(mr::New<System::Predicate<mr::Ref<mr::Object>>>(mr::FromLambda([](mr::Ref<mr::Object>) { return true; })));
    EXPECT_EQ(list->get_Count(), 0);
    // The list being empty is not enough; the lookup must have forgotten the items as well.
    EXPECT_FALSE(list->Contains(b));
}

// These members exist on the class but throw managed exceptions, and the exception's class name
// tells an unsupported operation from one that is not implemented.
TEST_F(IndexedList, InsertAndEnumerationRefuse)
{
    mr::Ref<ObjectList> list = mr::New<ObjectList>();
    // Returns true only when the action throws a managed exception of the named class. An action
    // that returns normally gives false, and a C++ exception of another type is not caught here.
    auto refuses = [](auto action, const char* exceptionClass) {
        try
        {
            action();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            return e.Object()->GetClass()->m_Name == exceptionClass;
        }
        return false;
    };
    EXPECT_TRUE(refuses([&] { list->Insert(0, Item("a")); }, "NotSupportedException"));
    EXPECT_TRUE(refuses([&] { list->GetEnumerator(); }, "NotImplementedException"));
    EXPECT_TRUE(refuses([&] { list->GetEnumeratorTyped(); }, "NotImplementedException"));
    // No range-for: the C++ class has no begin or end.
    static_assert(!RangeForWorks<ObjectList>);
}

// ---- transition records and tweens ----

float g_Delta = 0.1f;
// Affects the scaled delta alone. At 0 the scaled fake returns 0 while the unscaled one still
// returns g_Delta, which is how the tests tell the two clocks apart.
float g_TimeScale = 1.0f;
// Returns g_Delta times the scale whatever number is passed to harness.Step(), so the expected
// tween values follow from g_Delta.
float FakeDeltaTime()
{
    return g_Delta * g_TimeScale;
}
float FakeUnscaledDeltaTime()
{
    return g_Delta;
}

// Puts both engine clocks under the tests' control and records the values a tween hands to its
// listener.
class Tweens : public UiTest
{
protected:
    ScriptingTestHarness::FakeInternalCall deltaTime{"OndrelEngine.Time::get_deltaTime()", &FakeDeltaTime};
    ScriptingTestHarness::FakeInternalCall unscaledDeltaTime{"OndrelEngine.Time::get_unscaledDeltaTime()", &FakeUnscaledDeltaTime};
    // Values in the order the listeners received them. Tests clear it between tweens, so its size
    // also tells how often a tween applied a value.
    std::vector<float> applied;

    // Both variables live at namespace scope and outlast a fixture. Without the reset, a scale of
    // 0 left by one test would freeze the scaled tweens of the next.
    Tweens()
    {
        g_Delta = 0.1f;
        g_TimeScale = 1.0f;
    }
    // The tween runs from 0 to 10, so each recorded value is ten times the fraction reached. The
    // listener captures this fixture and must not be called after the fixture is gone.
    FloatTween Recording(float duration, bool ignoreTimeScale)
    {
        FloatTween tween{};
        tween.startValue = 0.0f;
        tween.targetValue = 10.0f;
        tween.duration = duration;
        tween.ignoreTimeScale = ignoreTimeScale;
        tween.AddChangeListener(mr::New<System::Action<float>>(mr::FromLambda([this](float value) { applied.push_back(value); })));
        return tween;
    }
    // The runner needs a component as host; HandlerProbe serves as one here. Events caused by
    // adding it are dropped before the test starts.
    mr::Ref<TweenRunner<FloatTween>> RunnerOn(GameObject& owner)
    {
        mr::Ref<TweenRunner<FloatTween>> runner = mr::New<TweenRunner<FloatTween>>();
        runner->AttachTo(mr::Ref<OndrelEngine::MonoBehaviour>(Add<UIFixture::HandlerProbe>(owner)));
        harness.TakeEvents();
        return runner;
    }
};

// Equality of the record mixes two rules: its colours may differ by a rounding error, while the
// fade duration may not.
TEST_F(Tweens, ControlColorsCompareColoursApproximatelyAndDurationsExactly)
{
    ControlColors defaults = ControlColors::get_DefaultColors();
    ControlColors built = defaults;
    // Writing the defaults as byte fractions documents them: 245 of 255 for the highlight, and 200
    // of 255 with alpha 128 for the disabled colour.
    built.highlightedColor = Color(245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1.0f);
    built.disabledColor = Color(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f);
    EXPECT_TRUE(defaults == built);
    // 200 / 255 is about 0.7843.
    EXPECT_NEAR(defaults.pressedColor.r, 0.7843f, 1e-4f);
    EXPECT_FLOAT_EQ(defaults.fadeDuration, 0.1f);

    ControlColors nudged = defaults;
    // One millionth falls within the colour tolerance, whereas the 0.0001 added to the duration
    // below already makes the records unequal.
    nudged.normalColor.g -= 0.000001f;
    EXPECT_TRUE(defaults == nudged);
    ControlColors slower = defaults;
    slower.fadeDuration += 0.0001f;
    EXPECT_FALSE(defaults == slower);
    // An object of another type compares unequal instead of failing, while a boxed record is
    // compared by content.
    EXPECT_FALSE(defaults.Equals(mr::Ref<mr::Object>::FromObject(mr::String::FromUtf8("colours").ObjectStart())));
    EXPECT_TRUE(defaults.Equals(mr::Box(built)));
}

// Halfway between the two colours the full mix is (0.5, 0, 0.5, 0.75). Each mode takes only its
// own channels from that mix and keeps the start colour's value in the others.
TEST_F(Tweens, ColourChannelModesAndNoListener)
{
    struct Row
    {
        ColorTweenChannels channels;
        Color expected;
    };
    // ColourOnly keeps the start alpha of 0.5, and AlphaOnly keeps the start's pure red. All the
    // numbers are exact in binary, so rounding plays no part in the comparison.
    const Row rows[] = {
        {ColorTweenChannels::ColourOnly, Color(0.5f, 0.0f, 0.5f, 0.5f)},
        {ColorTweenChannels::AlphaOnly, Color(1.0f, 0.0f, 0.0f, 0.75f)},
        {ColorTweenChannels::AllChannels, Color(0.5f, 0.0f, 0.5f, 0.75f)},
    };
    for (const Row& row : rows)
    {
        ColorTween tween{};
        tween.startColor = Color(1.0f, 0.0f, 0.0f, 0.5f);
        tween.targetColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
        tween.channels = row.channels;
        tween.ApplyAt(0.5f); // no listener: nothing, and no failure
        EXPECT_FALSE(tween.HasTarget());
        Color got{};
        tween.AddChangeListener(mr::New<System::Action<Color>>(mr::FromLambda([&got](Color value) { got = value; })));
        tween.ApplyAt(0.5f);
        EXPECT_EQ(got, row.expected) << int32_t(row.channels);
        tween.ApplyAt(1.0f);
        const Color atEnd = got;
        tween.ApplyAt(4.0f); // clamped
        EXPECT_EQ(got, atEnd);
    }
}

// StartTween() applies the first value itself and each later frame adds one, so two steps on a
// running tween make three values.
TEST_F(Tweens, StepsFollowScaledOrUnscaledTimeAndEndExactlyAtTheTarget)
{
    GameObject& owner = Make("Host");
    mr::Ref<TweenRunner<FloatTween>> runner = RunnerOn(owner);

    // The first value is one frame in; the last, exactly the target, one step after the end.
    runner->StartTween(Recording(0.25f, false));
    // With 0.1 per frame the fractions of 0.25 are 0.4, 0.8 and 1.2, the last clamped to 1. One
    // value comes from the start and three from the first three steps; the fourth step shows that
    // nothing follows the end.
    for (int i = 0; i < 4; ++i)
        harness.Step(0.1f);
    ASSERT_EQ(applied.size(), 4u);
    EXPECT_FLOAT_EQ(applied[0], 4.0f);
    EXPECT_FLOAT_EQ(applied[1], 8.0f);
    EXPECT_FLOAT_EQ(applied[2], 10.0f); // clamped fraction at elapsed 0.3
    EXPECT_FLOAT_EQ(applied[3], 10.0f);

    // Time scale 0: a scaled tween stands still, an unscaled one runs.
    g_TimeScale = 0.0f;
    applied.clear();
    runner->StartTween(Recording(1.0f, false));
    harness.Step(0.1f);
    harness.Step(0.1f);
    // One value from the start and one per step, all 0 because the elapsed time does not grow.
    EXPECT_EQ(applied, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    applied.clear();
    runner->StartTween(Recording(1.0f, true)); // stops the scaled one where it was
    harness.Step(0.1f);
    // Two values, 1.0 from the start and 2.0 from the step. A third would mean the earlier scaled
    // tween was still running next to this one.
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_FLOAT_EQ(applied[1], 2.0f);

    // Duration 0 applies the target in the first step; so does a duration that is not a number.
    for (float duration : {0.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f})
    {
        applied.clear();
        runner->StartTween(Recording(duration, true));
        EXPECT_EQ(applied, (std::vector<float>{10.0f})) << duration;
    }
}

// Covers the starts that cannot animate: an inactive host, no host, and a tween that nobody
// listens to.
TEST_F(Tweens, AnInactiveHostAppliesTheTargetAtOnceAndAMissingHostOnlyWarns)
{
    GameObject& owner = Make("Host");
    mr::Ref<TweenRunner<FloatTween>> runner = RunnerOn(owner);
    // The component is attached but its object is inactive, so the tween jumps to its end value
    // instead of waiting for frames.
    owner.Deactivate(0);
    runner->StartTween(Recording(1.0f, false));
    EXPECT_EQ(applied, (std::vector<float>{10.0f}));
    // A further frame adds nothing, so no animation was left pending on the inactive host.
    harness.Step(0.1f);
    EXPECT_EQ(applied.size(), 1u);

    applied.clear();
    mr::Ref<TweenRunner<FloatTween>> unattached = mr::New<TweenRunner<FloatTween>>();
    // On an attached runner a duration of 0 would apply 10 at once. Here nothing is applied, so
    // the missing host is noticed before the tween's values are.
    unattached->StartTween(Recording(0.0f, false));
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(Logged("no host component"), 1u);
    unattached->StopTween(); // nothing running: nothing to do

    // A tween without a listener applies nothing, not even its end.
    owner.Activate();
    FloatTween silent{};
    silent.duration = 0.1f;
    runner->StartTween(silent);
    harness.Step(0.1f);
    harness.Step(0.1f);
    EXPECT_TRUE(applied.empty());
}

// ---- change setter ----

using ChangeSetterTable = UiTest;

// Each setter returns true when it stored the new value and false when it left the old one, so a
// caller can react to real changes alone. What counts as equal depends on the setter and the type.
TEST_F(ChangeSetterTable, StoresOnlyRealChanges)
{
    mr::Ref<mr::Object> first = Item("first");
    mr::Ref<mr::Object> stored;
    // Null against null is no change, while going from null to an object or back to null is one.
    EXPECT_FALSE(ChangeSetter::SetReferenceIfChanged(stored, mr::Ref<mr::Object>()));
    EXPECT_TRUE(ChangeSetter::SetReferenceIfChanged(stored, first));
    EXPECT_FALSE(ChangeSetter::SetReferenceIfChanged(stored, first));
    // The stored object's own equality decides: an equal string is no change.
    EXPECT_FALSE(ChangeSetter::SetReferenceIfChanged(stored, Item("first")));
    EXPECT_TRUE(ChangeSetter::SetReferenceIfChanged(stored, mr::Ref<mr::Object>()));

    ColorTweenChannels mode = ColorTweenChannels::AlphaOnly;
    EXPECT_FALSE(ChangeSetter::SetValueIfChanged(mode, ColorTweenChannels::AlphaOnly));
    // NaN over NaN counts as unchanged. With a plain != it would count as a change on every call.
    float size = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ChangeSetter::SetValueIfChanged(size, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(ChangeSetter::SetValueIfChanged(size, 2.0f));

    ControlColors colors = ControlColors::get_DefaultColors();
    ControlColors nearly = colors;
    // The record's tolerant equality decides here, so a tiny colour difference is reported as no
    // change and the old value stays.
    nearly.pressedColor.b += 0.000001f;
    EXPECT_FALSE(ChangeSetter::SetValueIfChanged(colors, nearly));
    EXPECT_NE(colors.pressedColor.b, nearly.pressedColor.b); // not stored
    // The longer fade makes the records unequal, and then every field is taken over, the new
    // normal colour included.
    ControlColors slower = colors;
    slower.fadeDuration = 0.2f;
    slower.normalColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(ChangeSetter::SetValueIfChanged(colors, slower));
    EXPECT_EQ(colors.normalColor.r, 0.5f); // the whole record

    Color tint(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_FALSE(ChangeSetter::SetColorIfChanged(tint, Color(0.25f, 0.5f, 0.75f, 1.0f)));
    // SetColorIfChanged() compares exactly: the one-millionth difference in alpha that a
    // ControlColors record would ignore is stored here.
    EXPECT_TRUE(ChangeSetter::SetColorIfChanged(tint, Color(0.25f, 0.5f, 0.75f, 1.0f - 0.000001f)));
}

// ---- canvas rebuild queue ----

class RebuildQueue : public UiTest
{
protected:
    // The probe's settings are static and shared by all tests, so each one starts with no calls,
    // no throwing labels and no hook.
    RebuildQueue()
    {
        RebuildProbe::g_Calls.clear();
        RebuildProbe::g_ThrowIn.clear();
        RebuildProbe::g_OnPhase = nullptr;
    }
    // The queue and the clip registry are single instances that outlive a test, so leftovers would
    // turn up in the next one's frame. The hook goes first because the tests' lambdas capture
    // locals that no longer exist here. The base teardown runs last.
    void TearDown() override
    {
        RebuildProbe::g_OnPhase = nullptr;
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        ClipRegistry::get_Instance()->clippers->Clear();
        UiTest::TearDown();
    }
    // The label doubles as the object's name. Passing a parent gives the probe a depth in the
    // hierarchy, which the layout order depends on.
    mr::Ref<RebuildProbe> Probe(const char* label, GameObject* parent = nullptr)
    {
        mr::Ref<RebuildProbe> probe = Add<RebuildProbe>(Make(label, parent));
        probe->label = mr::String::FromUtf8(label);
        return probe;
    }
    static CanvasRebuildQueue::ElementRef E(mr::Ref<RebuildProbe> probe) { return CanvasRebuildQueue::ElementRef(probe.get()); }
    // One canvas frame: the will-render event makes the queue run, and the result is a copy of
    // just that frame's calls.
    Strings Run()
    {
        RebuildProbe::g_Calls.clear();
        OndrelEngine::Canvas::SendWillRenderCanvases();
        return RebuildProbe::g_Calls;
    }
};

// Phases 0 to 2 belong to layout and 3 and 4 to graphics. The probes are registered child first,
// so the parents-first order has to come from the queue's own sorting.
TEST_F(RebuildQueue, LayoutRunsParentsFirstInEveryPhaseThenClippersThenTheRenderPhases)
{
    mr::Ref<RebuildProbe> grandparent = Probe("g");
    GameObject& g = NativeOf(grandparent)->GetGameObjectRef();
    mr::Ref<RebuildProbe> parent = Probe("p", &g);
    mr::Ref<RebuildProbe> child = Probe("c", &NativeOf(parent)->GetGameObjectRef());
    for (auto probe : {child, parent, grandparent})
        EXPECT_TRUE(CanvasRebuildQueue::TryRegisterForLayoutRebuild(E(probe)));
    // A repeated registration returns false and adds nothing. The two queues are separate, so the
    // child may still enter the graphics queue.
    EXPECT_FALSE(CanvasRebuildQueue::TryRegisterForLayoutRebuild(E(child)));
    EXPECT_TRUE(CanvasRebuildQueue::TryRegisterForGraphicRebuild(E(child)));
    EXPECT_FALSE(CanvasRebuildQueue::TryRegisterForGraphicRebuild(E(child)));
    ClipRegistry::Register(mr::New<UIFixture::ClipperProbe>());
    // Null is tolerated: the run below shows a single clip entry and no failure.
    ClipRegistry::Register(nullptr);

    // All elements finish a phase before any starts the next. Clipping comes after layout is
    // complete, so it works with final sizes, and before the graphics phases.
    EXPECT_EQ(Run(), (Strings{"g:0", "p:0", "c:0", "g:1", "p:1", "c:1", "g:2", "p:2", "c:2", "g:layoutDone", "p:layoutDone",
                         "c:layoutDone", "clip", "c:3", "c:4", "c:graphicDone"}));
    // Clippers stay registered from frame to frame, unlike the elements, which are served once per
    // registration.
    EXPECT_EQ(Run(), (Strings{"clip"})); // both queues emptied
    EXPECT_FALSE(CanvasRebuildQueue::IsRebuildingLayout());
    EXPECT_FALSE(CanvasRebuildQueue::IsRebuildingGraphics());
}

// Whether a registration made during an update is served now or refused depends on which loop is
// running at that moment.
TEST_F(RebuildQueue, RegistrationsFromInsideThePhases)
{
    mr::Ref<RebuildProbe> a = Probe("a");
    mr::Ref<RebuildProbe> late = Probe("late");
    mr::Ref<RebuildProbe> graphic = Probe("graphic");
    // a, in Layout, registers `late` for layout and `graphic` for graphics (served this frame);
    // `graphic` registers itself again from BeforeRender (refused, not kept).
    RebuildProbe::g_OnPhase = [&](RebuildProbe* probe, CanvasRebuildPhase phase) {
        if (probe->label.ToUtf8() == "a" && phase == CanvasRebuildPhase::Layout)
        {
            EXPECT_TRUE(CanvasRebuildQueue::IsRebuildingLayout());
            CanvasRebuildQueue::RegisterForLayoutRebuild(E(late));
            CanvasRebuildQueue::RegisterForGraphicRebuild(E(graphic));
        }
        if (probe->label.ToUtf8() == "graphic" && phase == CanvasRebuildPhase::BeforeRender)
        {
            EXPECT_FALSE(CanvasRebuildQueue::TryRegisterForGraphicRebuild(E(graphic)));
        }
    };
    CanvasRebuildQueue::RegisterForLayoutRebuild(E(a));
    // `late` joins while phase 1 is running, so it gets phases 1 and 2 but no 0. `graphic` arrives
    // before the graphics loop starts and gets both of its phases.
    EXPECT_EQ(Run(), (Strings{"a:0", "a:1", "late:1", "a:2", "late:2", "a:layoutDone", "late:layoutDone", "graphic:3", "graphic:4",
                         "graphic:graphicDone"}));
    EXPECT_EQ(Logged("inside a graphic rebuild loop"), 1u);
    // The next frame is empty, which shows that the refused registration was not put aside for
    // later.
    EXPECT_EQ(Run(), Strings{});
}

// Unregistering has a layout half and a graphics half, and each can be refused separately while
// its own loop is running.
TEST_F(RebuildQueue, UnregisterDuringTheRenderPhasesLeavesOnlyTheLayoutSideDone)
{
    mr::Ref<RebuildProbe> a = Probe("a");
    mr::Ref<RebuildProbe> b = Probe("b");
    RebuildProbe::g_OnPhase = [&](RebuildProbe* probe, CanvasRebuildPhase phase) {
        if (probe->label.ToUtf8() == "a" && phase == CanvasRebuildPhase::BeforeRender)
        {
            CanvasRebuildQueue::RegisterForLayoutRebuild(E(b)); // waits for the next frame
            CanvasRebuildQueue::Unregister(E(b));
        }
    };
    CanvasRebuildQueue::RegisterForGraphicRebuild(E(a));
    CanvasRebuildQueue::RegisterForGraphicRebuild(E(b));
    // b:layoutDone appears in the middle of phase 3, when the layout half is carried out. The
    // graphics half is refused with one logged error, so `b` still gets phases 3 and 4 and its
    // completion.
    EXPECT_EQ(Run(), (Strings{"a:3", "b:layoutDone", "b:3", "a:4", "b:4", "a:graphicDone", "b:graphicDone"}));
    EXPECT_EQ(Logged("from rebuild list"), 1u);
    EXPECT_EQ(CanvasRebuildQueue::get_Instance()->layoutQueue->get_Count(), 0);

    // Outside an update both sides are done, also for an element in neither queue.
    RebuildProbe::g_Calls.clear();
    CanvasRebuildQueue::Unregister(E(a));
    EXPECT_EQ(RebuildProbe::g_Calls, (Strings{"a:layoutDone", "a:graphicDone"}));
}

// One failing or vanished element must not stop the others: all four probes get their completion
// call.
TEST_F(RebuildQueue, AThrowingElementIsLoggedAndDestroyedElementsAreDropped)
{
    mr::Ref<RebuildProbe> bad = Probe("bad");
    mr::Ref<RebuildProbe> good = Probe("good");
    mr::Ref<RebuildProbe> gone = Probe("gone");
    mr::Ref<RebuildProbe> dying = Probe("dying");
    RebuildProbe::g_ThrowIn = {"bad"};
    RebuildProbe::g_OnPhase = [&](RebuildProbe* probe, CanvasRebuildPhase phase) {
        if (probe->label.ToUtf8() == "good" && phase == CanvasRebuildPhase::BeforeRender)
            OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(dying));
    };
    // All four are registered while alive. `gone` is destroyed before the frame starts, `dying`
    // during phase 3 by the hook on `good`, which runs ahead of it in the queue.
    for (auto probe : {bad, good, gone, dying})
        CanvasRebuildQueue::RegisterForGraphicRebuild(E(probe));
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(gone));
    // Cleared so that the count at the end covers this frame alone: two failures, one for each
    // graphics phase in which `bad` throws.
    harness.Log().Clear();
    const Strings calls = Run();
    // `gone` is dropped first with its completion call; `dying` is skipped once destroyed and
    // still completes; `bad` completes although it threw in both phases.
    EXPECT_EQ(calls, (Strings{"gone:graphicDone", "bad:3", "good:3", "bad:4", "good:4", "bad:graphicDone", "good:graphicDone",
                         "dying:graphicDone"}));
    EXPECT_EQ(Logged("rebuild of bad failed"), 2u);
}

// The common area of all masks counts as valid only if it has a positive, finite size. In every
// other case the result is an empty rectangle and the flag is false.
TEST_F(RebuildQueue, ClipRectIsTheCommonAreaOrInvalid)
{
    // Wraps each rectangle in a managed clip source, since the function takes a list of sources
    // and not of rectangles.
    auto masks = [](std::initializer_list<Rect> rects) {
        mr::Ref<ClipRectMath::MaskList> list = mr::New<ClipRectMath::MaskList>();
        for (const Rect& r : rects)
        {
            mr::Ref<UIFixture::FixedClipRect> mask = mr::New<UIFixture::FixedClipRect>();
            mask->rect = r;
            list->Add(mr::Ref<ClipRectSource>(mask.get()));
        }
        return list;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* name;
        mr::Ref<ClipRectMath::MaskList> list;
        bool valid;
        Rect expected;
    };
    // In the overlap row the larger minimum is (50, 25) and the smaller maximum (100, 100), which
    // leaves 50 by 75. The touching pair meets at x = 10 with width 0 and so is invalid, like the
    // disjoint pair.
    const Row rows[] = {
        {"empty", masks({}), false, Rect()},
        {"one", masks({Rect(1, 2, 30, 40)}), true, Rect(1, 2, 30, 40)},
        {"overlap", masks({Rect(0, 0, 100, 100), Rect(50, 25, 100, 100)}), true, Rect(50, 25, 50, 75)},
        {"disjoint", masks({Rect(0, 0, 10, 10), Rect(20, 20, 10, 10)}), false, Rect()},
        {"touching", masks({Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)}), false, Rect()},
        {"not a number", masks({Rect(nan, 0, 10, 10)}), false, Rect()},
        {"infinite", masks({Rect(0, 0, std::numeric_limits<float>::infinity(), 10)}), false, Rect()},
        {"null list", nullptr, false, Rect()},
    };
    for (const Row& row : rows)
    {
        // Starts as the opposite of the expected answer, so a call that forgot to write the flag
        // would fail the check.
        bool valid = !row.valid;
        const Rect got = ClipRectMath::FindClipRect(row.list, valid);
        EXPECT_EQ(valid, row.valid) << row.name;
        EXPECT_EQ(got, row.expected) << row.name;
    }
}
} // namespace
