// The slider handler inside real GUI passes, one table over its cases: an empty range, the grab
// area of a narrow thumb, the value scale with press and drag, paging both ways, the reversed
// thumb's height, repeats on a driven clock until the thumb reaches the pointer or the pointer
// crosses it, a store entry of another class, and no NaN handed back from a scale of zero.
#include <cmath>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/SliderHandler.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace IMGUISliderTests
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;
using IMGUIModuleTest::ThrownMessage;
using OE::Rect;
using OE::SliderHandler;

// The time the slider reads, in milliseconds. A test moves it by hand, so repeats need no real
// waiting.
int64_t g_Now = 0;
int g_Draws = 0;

// A fixedWidth of 0 means that none is set, and the thumb's width then follows from its share of
// the range. Top and bottom padding are equal, so a padding of 3 takes 6 from the height.
mr::Ref<OE::GUIStyle> Style(float fixedWidth, int32_t paddingTop = 0)
{
    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    ::GUIStyle& record = *reinterpret_cast<::GUIStyle*>(style->m_OwnedNativePtr.m_Value);
    record.fixedWidth = fixedWidth;
    record.padding.top = record.padding.bottom = paddingTop;
    return style;
}

// Runs slider code inside a GUI event. The callback in world calls whatever function is in run and
// keeps its answer in result; Event and Inside both replace run before they send.
class SliderWorld
{
public:
    SliderWorld()
    {
        g_Now = 1000;
        g_Draws = 0;
        OE::SliderRepeatClock::SetForTests(+[] { return g_Now; });
        world.onGUI = [this] { result = run(); };
    }
    // The clock and the hot control live outside this object, so they are put back for later
    // tests. The members are destroyed after this body, so world still exists here.
    ~SliderWorld()
    {
        OE::SliderRepeatClock::SetForTests(nullptr);
        OE::GUIUtility::set_HotControl(0);
    }

    // One event at the pointer x (y 10) through the handler.
    float Event(int32_t type, float x, const SliderHandler& handler)
    {
        // Copies the handler, so run stays valid after the caller's handler has changed or gone.
        run = [handler] { return handler.HandleEvent(); };
        world.Send(GUIWorld::NativeEvent(type, x, 10.0f));
        return result;
    }
    template <class F>
    auto Inside(F f)
    {
        // The answer is created first and assigned inside the event, so the return type must be
        // default-constructible and assignable.
        decltype(f()) answer{};
        run = [&] {
            answer = f();
            return 0.0f;
        };
        world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint, 0.0f, 10.0f));
        return answer;
    }

    GUIWorld world;
    Fake draw{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", +[](mr::IntPtr, Rect*, mr::Ref<OE::GUIContent>, int32_t, bool) { ++g_Draws; }};
    std::function<float()> run;
    float result = 0.0f;
};

TEST(IMGUISlider, PressDragPagingAndRepeatsFollowTheRules)
{
    SliderWorld w;
    const mr::Ref<OE::GUIStyle> trough = Style(0.0f);
    const int32_t id = 4242;
    // The basis that the rows copy and change. The thumb is 10 wide in an area of 110, which
    // leaves 100 px of travel for a range of 10, or 10 px per unit.
    const SliderHandler slider{Rect(0.0f, 0.0f, 110.0f, 20.0f), 0.0f, 0.0f, 0.0f, 10.0f, trough, Style(10.0f), true, id};
    struct Row
    {
        const char* name;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"an empty range paints only the trough and takes nothing",
            [&] {
                SliderHandler empty = slider;
                empty.rangeEnd = empty.rangeStart;
                g_Draws = 0;
                EXPECT_EQ(w.Event(GUIInputEvent::kRepaint, 55.0f, empty), 0.0f);
                // One draw is the trough; a thumb would have made it two.
                EXPECT_EQ(g_Draws, 1);
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseDown, 55.0f, empty), 0.0f);
                EXPECT_EQ(OE::GUIUtility::get_HotControl(), 0);
            }},
        {"a 4-wide thumb is grabbed 6 px from its centre",
            [&] {
                SliderHandler narrow = slider;
                narrow.thumbStyle = Style(4.0f);
                narrow.value = 5.0f;
                // The travel is 110 − 4 = 106, or 10.6 px per unit, so value 5 puts the thumb at
                // 53 with its centre at 55. The press at 60.5 is outside the painted 53 to 57, yet
                // it starts a drag and leaves the value alone.
                EXPECT_EQ(w.Inside([&] { return narrow.ThumbArea().m_XMin; }), 53.0f);
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseDown, 60.5f, narrow), 5.0f);
                EXPECT_EQ(OE::GUIUtility::get_HotControl(), id);
                EXPECT_TRUE(w.Inside([&] { return narrow.DragState()->dragging; }));
                w.Event(GUIInputEvent::kMouseUp, 60.5f, narrow);
                EXPECT_EQ(OE::GUIUtility::get_HotControl(), 0);
            }},
        {"value scale 10: a press at 55 gives 5, a drag of +20 gives 7, results clamped",
            [&] {
                EXPECT_EQ(w.Inside([&] { return slider.ValueScale(); }), 10.0f);
                // The thumb is centred on the pointer: (55 − 5) / 10 = 5.
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseDown, 55.0f, slider), 5.0f);
                SliderHandler held = slider;
                // The handler does not keep the new value, so the caller has to feed the result
                // back for the next event, as real GUI code does each pass.
                held.value = 5.0f;
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseDrag, 75.0f, held), 7.0f);
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseDrag, 900.0f, held), 10.0f);
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseDrag, -900.0f, held), 0.0f);
                w.Event(GUIInputEvent::kMouseUp, 0.0f, held);
            }},
        {"a value outside the range is painted clamped and a release returns it unchanged",
            [&] {
                SliderHandler outside = slider;
                outside.value = 40.0f;
                // 40 is painted as the maximum, 10 × 10 px = 100, while the value itself is left
                // as it was. Without a drag of its own, the slider returns it unchanged.
                EXPECT_EQ(w.Inside([&] { return outside.ThumbArea().m_XMin; }), 100.0f);
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseUp, 5.0f, outside), 40.0f);
            }},
        {"paging adds or takes 0.9 of the thumb by direction; the reversed thumb spans the height",
            [&] {
                const mr::Ref<OE::GUIStyle> padded = Style(0.0f, 3);
                SliderHandler bar{Rect(0.0f, 0.0f, 220.0f, 20.0f), 30.0f, 20.0f, 0.0f, 100.0f, padded, Style(0.0f), true, id};
                // A page is 0.9 × 20 = 18. The thumb covers 66 to 110, so a press at 200 is beyond
                // it and gives 30 + 18 = 48.
                EXPECT_FLOAT_EQ(w.Event(GUIInputEvent::kMouseDown, 200.0f, bar), 48.0f);
                w.Event(GUIInputEvent::kMouseUp, 200.0f, bar);
                EXPECT_EQ(w.Inside([&] { return bar.ThumbArea().m_Height; }), 14.0f);
                bar.rangeStart = 100.0f;
                bar.rangeEnd = 0.0f;
                // With the range running from 100 down to 0, a press towards the far end lowers
                // the value: 30 − 18 = 12.
                EXPECT_FLOAT_EQ(w.Event(GUIInputEvent::kMouseDown, 200.0f, bar), 12.0f);
                w.Event(GUIInputEvent::kMouseUp, 200.0f, bar);
                // The reversed thumb takes the full height of 20 from y 0, where the other
                // direction left out the padding and gave 20 − 6 = 14.
                EXPECT_EQ(w.Inside([&] { return bar.ThumbArea().m_Height; }), 20.0f);
                EXPECT_EQ(w.Inside([&] { return bar.ThumbArea().m_YMin; }), 0.0f);
            }},
        {"held on the trough: pages at the press, at 250 ms, 280 ms and every 30 ms, until the thumb reaches the pointer",
            [&] {
                SliderHandler bar{Rect(0.0f, 0.0f, 440.0f, 20.0f), 0.0f, 20.0f, 0.0f, 100.0f, Style(0.0f), Style(0.0f), true, id};
                std::vector<int64_t> pages;
                bar.value = w.Event(GUIInputEvent::kMouseDown, 400.0f, bar);
                pages.push_back(g_Now - 1000);
                // One repaint for each millisecond, so a page is recorded at the exact time it
                // becomes due. The loop ends when the slider gives up the hot control.
                for (g_Now = 1001; g_Now < 1400 && OE::GUIUtility::get_HotControl() == id; ++g_Now)
                {
                    const float before = bar.value;
                    bar.value = w.Event(GUIInputEvent::kRepaint, 400.0f, bar);
                    if (bar.value != before)
                        pages.push_back(g_Now - 1000);
                }
                // 0 → 18 → 36 → 54 → 72 (the thumb, 88 wide, then covers x 400): released.
                EXPECT_EQ(pages, (std::vector<int64_t>{0, 250, 280, 310}));
                EXPECT_EQ(OE::GUIUtility::get_HotControl(), 0);
            }},
        {"the pointer crossing to the other side of the thumb stops paging",
            [&] {
                SliderHandler bar{Rect(0.0f, 0.0f, 220.0f, 20.0f), 50.0f, 20.0f, 0.0f, 100.0f, Style(0.0f), Style(0.0f), true, id};
                g_Now = 5000;
                bar.value = w.Event(GUIInputEvent::kMouseDown, 200.0f, bar);
                EXPECT_FLOAT_EQ(bar.value, 68.0f);
                // 300 ms after the press a repeat is due, and at 68 the thumb covers 149.6 to
                // 193.6, so a pointer still at 200 would page again. At 10 it is on the other
                // side, and the value stays.
                g_Now = 5300;
                EXPECT_FLOAT_EQ(w.Event(GUIInputEvent::kRepaint, 10.0f, bar), 68.0f);
                w.Event(GUIInputEvent::kMouseUp, 10.0f, bar);
            }},
        {"a store entry of another class raises InvalidCastException",
            [&] {
                const std::string message = w.Inside([&] {
                    // Puts an object of another class in the store under this id first. The id is
                    // the slider's own plus one, so the other rows keep their state.
                    OE::GUIUtility::FetchStateObject<OE::GUIContent>(id + 1);
                    SliderHandler other = slider;
                    other.controlId = id + 1;
                    return ThrownMessage([&] { other.DragState(); });
                });
                EXPECT_EQ(message.rfind("InvalidCastException", 0), 0u) << message;
            }},
        {"a scale of zero or a NaN value never hands back NaN; infinities clamp",
            [&] {
                SliderHandler full = slider;
                // The travel is 10 − 10 = 0, so the scale is 0 and the pointer cannot be turned
                // into a value; ValueAtPointer falls back to the current value, 3.
                full.area.m_Width = 10.0f; // no wider than the thumb
                full.value = 3.0f;
                EXPECT_EQ(w.Inside([&] { return full.ValueScale(); }), 0.0f);
                EXPECT_EQ(w.Inside([&] { return full.ValueAtPointer(); }), 3.0f);
                // NaN is answered with the handler's own value, 0 here and 3 for the handler
                // below.
                EXPECT_EQ(w.Inside([&] { return slider.ClampToRange(std::nanf("")); }), 0.0f);
                SliderHandler nanValue = slider;
                nanValue.value = std::nanf("");
                EXPECT_EQ(w.Inside([&] { return nanValue.ClampedValue(); }), 0.0f);
                SliderHandler three = slider;
                three.value = 3.0f;
                EXPECT_EQ(w.Inside([&] { return three.ClampToRange(std::nanf("")); }), 3.0f);
                EXPECT_EQ(w.Inside([&] { return three.ClampToRange(INFINITY); }), 10.0f);
                EXPECT_EQ(w.Inside([&] { return three.ClampToRange(-INFINITY); }), 0.0f);
                // A range made empty during a drag keeps the value.
                EXPECT_EQ(w.Event(GUIInputEvent::kMouseDown, 55.0f, slider), 5.0f);
                SliderHandler emptied = slider;
                emptied.value = 5.0f;
                // Both ends are now 0, so the drag returns 0, the one value left in the range,
                // instead of dividing by an empty range.
                emptied.rangeEnd = 0.0f;
                const float dragged = w.Event(GUIInputEvent::kMouseDrag, 80.0f, emptied);
                EXPECT_FALSE(std::isnan(dragged));
                EXPECT_EQ(dragged, 0.0f);
                w.Event(GUIInputEvent::kMouseUp, 80.0f, emptied);
            }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.check();
        // Frees the hot control in case a row left it held, since the next row would otherwise
        // start in the middle of a press.
        OE::GUIUtility::set_HotControl(0);
    }
}
} // namespace IMGUISliderTests
