// GUIStyle, GUIStyleState, GUISettings and GUISkin on the engine's style records: the rounded line
// height (halves to even, against std::nearbyint), when the height follows the width, cached state
// views writing the record at once, the lifetimes of views and standalone states, the text
// cursor's blink, the selection record, the settings' flash speed and skin lookups by name.
#include <cfenv>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace GUIStyleTestsDetail
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;
using OE::GUIStyle;
using OE::GUIStyleState;

::GUIStyle& RecordOf(const mr::Ref<GUIStyle>& style)
{
    // The managed style holds only the address of its engine record, so the reference returned
    // here is good for as long as that style is alive and not finalized.
    return *reinterpret_cast<::GUIStyle*>(style->m_OwnedNativePtr.m_Value);
}

// The fakes below are lambdas without captures, turned into plain function pointers by the unary
// plus, so the value a test wants them to answer has to travel through a variable at namespace
// scope.
float g_LineHeight = 0.0f;

TEST(GUIStyleRounding, RoundedLineHeightRoundsHalvesToEven)
{
    GUIWorld world;
    Fake lineHeight{"OndrelEngine.GUIStyle::Internal_GetLineHeight", +[](mr::IntPtr) { return g_LineHeight; }};
    mr::Ref<GUIStyle> style = mr::New<GUIStyle>();
    // Both 12.5 and 13.5 are needed: rounding halves up would pass the second (14) but give 13 for
    // the first. For -0.5 a result of negative zero passes too, since it compares equal to 0.
    const float table[][2] = {{12.5f, 12.0f}, {13.5f, 14.0f}, {12.4f, 12.0f}, {12.6f, 13.0f}, {0.5f, 0.0f}, {-0.5f, 0.0f}, {-1.5f, -2.0f},
        {-2.5f, -2.0f}, {-2.6f, -3.0f}, {0.0f, 0.0f}};
    for (const auto& row : table)
    {
        g_LineHeight = row[0];
        EXPECT_EQ(style->get_roundedLineHeight(), row[1]) << row[0];
    }
    // Random heights against the C library's rounding in the default mode (to nearest, ties to even).
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    // A fixed seed repeats the same heights on each run with the same library, so a failing height
    // can be met again.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int32_t> halves(-4000, 4000);
    std::uniform_real_distribution<float> heights(-300.0f, 300.0f);
    for (int i = 0; i < 1000; ++i)
    {
        // Even rounds take an integer from -4000 to 4000 times 0.5, which a float holds exactly;
        // an odd one is a true tie, such as 25 giving 12.5. Odd rounds take arbitrary heights,
        // which would hardly ever hit a tie by themselves.
        g_LineHeight = (i % 2 == 0) ? static_cast<float>(halves(random)) * 0.5f : heights(random);
        // Widening a float to double is exact, so it neither makes nor loses a tie before
        // nearbyint sees it, and whole numbers up to 2000 fit back into a float unchanged.
        EXPECT_EQ(style->get_roundedLineHeight(), static_cast<float>(std::nearbyint(static_cast<double>(g_LineHeight)))) << g_LineHeight;
    }
}

TEST(GUIStyleRecords, HeightFollowsWidthAndCachedStateViews)
{
    GUIWorld world;
    mr::Ref<GUIStyle> style = mr::New<GUIStyle>();
    ::GUIStyle& record = RecordOf(style);
    struct Row
    {
        bool wordWrap;
        float fixedHeight;
        int32_t imagePosition;
        bool follows;
    };
    // The first row follows the width, and each of the next three changes one thing that stops it:
    // a fixed height of 20, image position 2, no word wrap. The last row shows that image position
    // 3 follows again, so the rule is not a simple threshold on that number.
    const Row rows[] = {{true, 0.0f, 0, true}, {true, 20.0f, 0, false}, {true, 0.0f, 2, false}, {false, 0.0f, 0, false}, {true, 0.0f, 3, true}};
    for (const Row& row : rows)
    {
        record.wordWrap = row.wordWrap;
        record.fixedHeight = row.fixedHeight;
        record.imagePosition = row.imagePosition;
        EXPECT_EQ(style->get_heightFollowsWidth(), row.follows) << row.wordWrap << " " << row.fixedHeight << " " << row.imagePosition;
    }

    // The state and offset views are made once and write the style's own record.
    mr::Ref<GUIStyleState> normal = style->get_normalState();
    // Comparing ObjectStart tests for the same managed object, not for equal contents.
    EXPECT_EQ(style->get_normalState().ObjectStart(), normal.ObjectStart());
    // The view's pointer is the address of an element inside the style's record, so there is no
    // copy to keep in step; the on-normal state is element 4 of the same array.
    EXPECT_EQ(normal->m_OwnedNativePtr.m_Value, reinterpret_cast<intptr_t>(&record.states[0]));
    EXPECT_EQ(style->get_onNormalState()->m_OwnedNativePtr.m_Value, reinterpret_cast<intptr_t>(&record.states[4]));
    EXPECT_EQ(style->get_paddingOffset().ObjectStart(), style->get_paddingOffset().ObjectStart());
    style->get_paddingOffset()->set_left(7);
    EXPECT_EQ(record.padding.left, 7);
    style->get_marginOffset()->set_top(3);
    EXPECT_EQ(record.margin.top, 3);

    ::Texture2D* texture = static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    mr::Ref<OE::Texture2D> managed = mr::Ref<OE::Texture2D>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(texture)));
    normal->set_backgroundTexture(managed);
    // The record stores the texture's instance ID rather than a pointer, and 0 stands for no
    // background. The getter has to turn that ID back into the very wrapper that was set.
    EXPECT_EQ(record.states[0].background, texture->GetInstanceID());
    EXPECT_EQ(normal->get_backgroundTexture().ObjectStart(), managed.ObjectStart());
    normal->set_backgroundTexture(nullptr);
    EXPECT_EQ(record.states[0].background, 0);
    DestroyObjectHighLevel(texture);
}

int g_StateFrees = 0;

TEST(GUIStyleRecords, ViewsNeverFreeTheirStyleAndStandaloneStatesFreeOnce)
{
    GUIWorld world;
    using CleanupFn = void (*)(mr::Ref<GUIStyleState>);
    // Fetched before the fake below takes over the name, because the fake forwards to it. It is
    // static so that the lambda can use it without a capture.
    static CleanupFn s_Engine = reinterpret_cast<CleanupFn>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.GUIStyleState::Cleanup"));
    ASSERT_NE(s_Engine, nullptr);
    g_StateFrees = 0;
    Fake cleanup{"OndrelEngine.GUIStyleState::Cleanup", +[](mr::Ref<GUIStyleState> self) {
                     // Counts only calls that arrive with a record still held. The second Finalize
                     // of the standalone state therefore adds nothing, whether or not it gets as
                     // far as this call.
                     if (self->HasOwnedNative())
                         ++g_StateFrees;
                     s_Engine(self);
                 }};

    // A view: finalizing it leaves the record, which its style still reads.
    mr::Ref<GUIStyle> style = mr::New<GUIStyle>();
    RecordOf(style).states[0].background = 0;
    mr::Ref<GUIStyleState> view = style->get_normalState();
    view->Finalize();
    EXPECT_EQ(g_StateFrees, 0);
    EXPECT_TRUE(view->HasOwnedNative());
    EXPECT_EQ(view->m_OwnedNativePtr.m_Value, reinterpret_cast<intptr_t>(&RecordOf(style).states[0]));

    // A standalone state: opaque black text, no background; freed once by finalize and dispose alike.
    mr::Ref<GUIStyleState> standalone = mr::New<GUIStyleState>();
    // This refers into the standalone state's own record, so it may be read only before the
    // Finalize calls that follow.
    const ::GUIStyleState& own = *reinterpret_cast<::GUIStyleState*>(standalone->m_OwnedNativePtr.m_Value);
    EXPECT_EQ(own.background, 0);
    EXPECT_EQ(own.textColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    standalone->Finalize();
    standalone->Finalize();
    EXPECT_EQ(g_StateFrees, 1);
    EXPECT_FALSE(standalone->HasOwnedNative());

    // A view that outlives every other reference to its style keeps the style, and so the record.
    mr::Ref<GUIStyleState> survivor = mr::New<GUIStyle>()->get_onNormalState();
    // With these two references gone, the first style and its view are free to be collected, while
    // the survivor's style is held by nothing but the survivor.
    style = nullptr;
    view = nullptr;
    // Several rounds, because finalizers run after one collection can leave objects that only a
    // later one reclaims.
    for (int i = 0; i < 3; ++i)
    {
        mr::GcHeap::Collect();
        mr::GcHeap::WaitForPendingFinalizers();
    }
    // An assertion that stops the test, since the next line reads through the owner.
    ASSERT_TRUE(survivor->ownerStyle);
    EXPECT_EQ(survivor->m_OwnedNativePtr.m_Value, reinterpret_cast<intptr_t>(&RecordOf(survivor->ownerStyle).states[4]));
    EXPECT_FALSE(survivor->get_backgroundTexture());
}

float g_Realtime = 0.0f;
std::vector<OE::Color> g_CursorColors;
OE::Internal_DrawWithTextSelectionArguments g_Selection{};

// Puts a fresh skin in place as the current one, whose settings supply the cursor's colour and
// flash speed, and replaces the clock, the flash offset and the two native draw calls with fakes
// that answer from or record into the variables above. The world is declared first, so it is built
// before the fakes and the skin reference and destroyed after them.
class GUIStyleCursor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_CursorColors.clear();
        skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
        ASSERT_TRUE(skin);
        OE::GUISkin::set_current(skin);
    }
    // The current skin is cleared here, while the world is still alive, as members are destroyed
    // only after TearDown.
    void TearDown() override { OE::GUISkin::set_current(nullptr); }

    GUIWorld world;
    Fake realtime{"OndrelEngine.Time::get_realtimeSinceStartup", +[] { return g_Realtime; }};
    // With the offset fixed at 10, a clock of 10.9 means 0.9 seconds into the flashing.
    Fake flashOffset{"OndrelEngine.GUIStyle::Internal_GetCursorFlashOffset", +[] { return 10.0f; }};
    Fake drawCursor{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor",
        +[](mr::IntPtr, OE::Rect*, mr::Ref<OE::GUIContent>, int32_t, OE::Color* color) { g_CursorColors.push_back(*color); }};
    Fake drawSelection{"OndrelEngine.GUIStyle::Internal_DrawWithTextSelection",
        +[](mr::Ref<OE::GUIContent>, OE::Internal_DrawWithTextSelectionArguments* arguments) { g_Selection = *arguments; }};
    mr::Ref<OE::GUISkin> skin;
};

TEST_F(GUIStyleCursor, TheCursorShowsInTheFirstHalfOfEachPeriod)
{
    const OE::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    const OE::Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    skin->get_settings()->cursorFlashSetting = 2.0f;
    struct Row
    {
        float sinceOffset;
        OE::Color expected;
    };
    // The period is 2, so the cursor shows for the first second: 0.9 is on, 1.2 is off, and 2.5
    // wraps to 0.5 and is on. A clock behind the offset also shows it: -0.5 wrapped into 0 to 2
    // would be 1.5 and hidden, so the remainder has to keep its sign.
    for (const Row& row : {Row{0.9f, white}, Row{1.2f, clear}, Row{2.5f, white}, Row{-0.5f, white}, Row{-1.5f, white}})
    {
        g_Realtime = 10.0f + row.sinceOffset;
        const OE::Color color = GUIStyle::CursorColorNow();
        EXPECT_TRUE(color.r == row.expected.r && color.a == row.expected.a) << row.sinceOffset;
    }
    // A flash speed of 0 means a steady cursor: 11.2 and 11.7 would both fall in the hidden half
    // of a 2 second period.
    skin->get_settings()->cursorFlashSetting = 0.0f;
    for (float t : {10.9f, 11.2f, 11.7f})
    {
        g_Realtime = t;
        EXPECT_EQ(GUIStyle::CursorColorNow().a, 1.0f) << t;
    }

    // Drawn only in a repaint event, and then also while blinked off (transparent).
    mr::Ref<GUIStyle> style = mr::New<GUIStyle>();
    mr::Ref<OE::GUIContent> content = mr::New<OE::GUIContent>(mr::String::FromUtf8("text"));
    skin->get_settings()->cursorFlashSetting = 2.0f;
    g_Realtime = 11.2f;
    world.onGUI = [&] { style->DrawCursorMark(OE::Rect(0.0f, 0.0f, 50.0f, 20.0f), content, 1, 2); };
    for (int32_t type : {GUIInputEvent::kMouseDown, GUIInputEvent::kLayout, GUIInputEvent::kRepaint})
        world.Send(GUIWorld::NativeEvent(type));
    // Three events were sent and one colour arrived, so the mouse-down and layout events drew
    // nothing. Its alpha is 0 because 11.2 lies 1.2 seconds past the offset.
    ASSERT_EQ(g_CursorColors.size(), 1u);
    EXPECT_EQ(g_CursorColors[0].a, 0.0f);
}

TEST_F(GUIStyleCursor, TheSelectionRecordAndTheSettingsFlashSpeed)
{
    mr::Ref<GUIStyle> style = mr::New<GUIStyle>();
    mr::Ref<OE::GUIContent> content = mr::New<OE::GUIContent>(mr::String::FromUtf8("selected"));
    // Half a second past the offset, within the shown half of the default 2 second period, which
    // is why the cursor tint below is opaque.
    g_Realtime = 10.5f;
    world.onGUI = [&] {
        // The same number is passed to DrawSelectedText as the control's id, and that match is
        // what sets keyboardFocus.
        OE::GUIUtility::set_KeyboardControl(9);
        style->DrawSelectedText(OE::Rect(0.0f, 0.0f, 50.0f, 20.0f), content, 9, 1, 4, true);
    };
    // Cleared first, so that values left by an earlier test cannot satisfy the checks.
    g_Selection = {};
    // The point (10, 10) lies inside the 50 x 20 rectangle, hence hover is 1. The selection call
    // is reached in a mouse-move event, whereas the cursor mark waits for a repaint.
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseMove, 10.0f, 10.0f));
    EXPECT_EQ(g_Selection.targetStyle.m_Value, style->m_OwnedNativePtr.m_Value);
    EXPECT_EQ(g_Selection.firstSelected, 1);
    EXPECT_EQ(g_Selection.lastSelected, 4);
    EXPECT_EQ(g_Selection.hover, 1);
    EXPECT_EQ(g_Selection.active, 0);
    EXPECT_EQ(g_Selection.on, 0);
    EXPECT_EQ(g_Selection.keyboardFocus, 1);
    EXPECT_EQ(g_Selection.asComposition, 1);
    EXPECT_EQ(g_Selection.cursorTint.a, 1.0f);
    EXPECT_EQ(g_Selection.selectionTint.r, 0.5f);

    // The settings' flash speed: negative asks the engine (2 s), 0 and above are their own.
    mr::Ref<OE::GUISettings> settings = mr::New<OE::GUISettings>();
    EXPECT_EQ(settings->cursorFlashSetting, -1.0f);
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    settings->cursorFlashSetting = 0.0f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.0f);
    EXPECT_TRUE(settings->get_doubleClickSelectsWord() && settings->get_tripleClickSelectsLine());
}

TEST(GUISkinStyles, LookupsByNameWithTheEmptyStyleForAMissingOne)
{
    GUIWorld world;
    mr::Ref<OE::GUISkin> skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    ASSERT_TRUE(skin);
    ASSERT_TRUE(skin->get_customStyles());
    // A new skin starts with one custom slot holding null, so code that walks the custom styles
    // must expect empty entries.
    EXPECT_EQ(skin->get_customStyles().get_Length(), 1);
    EXPECT_FALSE(mr::Ref<GUIStyle>(skin->get_customStyles()[0]));
    auto named = [](const char* name) {
        mr::Ref<GUIStyle> style = mr::New<GUIStyle>();
        RecordOf(style).name = name;
        return style;
    };
    mr::Ref<GUIStyle> label = named("label");
    mr::Ref<GUIStyle> button = named("button");
    mr::Ref<GUIStyle> custom = named("Ticker");
    skin->set_label(label);
    skin->set_button(button);
    // Only the first of the two slots is filled; the lookups below have to get past the null in
    // the second.
    auto customs = mr::Array<mr::Ref<GUIStyle>>::New(2);
    customs[0] = custom;
    skin->set_customStyles(customs);
    EXPECT_EQ(skin->FindStyle(mr::String::FromUtf8("label")).ObjectStart(), label.ObjectStart());
    // Names match without regard to case, for built-in and custom styles alike.
    EXPECT_EQ(skin->FindStyle(mr::String::FromUtf8("BUTTON")).ObjectStart(), button.ObjectStart());
    EXPECT_EQ(skin->GetStyle(mr::String::FromUtf8("ticker")).ObjectStart(), custom.ObjectStart());
    EXPECT_FALSE(skin->FindStyle(mr::String::FromUtf8("nothing")));
    EXPECT_FALSE(skin->FindStyle(mr::String()));
    // FindStyle answers null for a miss without logging, and GetStyle has so far been asked only
    // for a style that exists.
    EXPECT_EQ(world.harness.Log().Count("Unable to find style"), 0u);

    // A missing style is warned about, and the shared empty style stands in.
    EXPECT_EQ(skin->GetStyle(mr::String::FromUtf8("nothing")).ObjectStart(), GUIStyle::get_emptyStyle().ObjectStart());
    EXPECT_EQ(world.harness.Log().Count("Unable to find style 'nothing'"), 1u);
    EXPECT_EQ(GUIStyle::get_emptyStyle().ObjectStart(), GUIStyle::get_emptyStyle().ObjectStart());

    // A replaced style is found under its new name.
    skin->set_label(named("caption"));
    EXPECT_TRUE(skin->FindStyle(mr::String::FromUtf8("caption")));
    EXPECT_FALSE(skin->FindStyle(mr::String::FromUtf8("label")));
    EXPECT_TRUE(GUIStyle::get_drawKeyboardFocus());
}
} // namespace GUIStyleTestsDetail
