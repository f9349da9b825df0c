// GUIUtility and GUIClip through the real dispatcher: ids stable over passes and renumbered after
// a first-seen hint, no id (and no allocation) in a used event, the capture notices of the hot
// control, focus by name, the in-GUI check of PopClip; and a probe script's OnGUI run headless,
// which reads a key event parsed from "#a" and keeps its control id over two frames.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace IMGUIControlIdTests
{
namespace OE = OndrelEngine;
using IMGUIModuleTest::GUIWorld;
using IMGUIModuleTest::ThrownMessage;
using OE::FocusType;
using OE::GUIUtility;

mr::String Text(const char* text)
{
    return mr::String::FromUtf8(text);
}

TEST(IMGUIControlIds, PassesKeepIdsUntilAFirstSeenHintMovesTheCursorToTheEnd)
{
    GUIWorld world;
    constexpr int32_t A = 11, B = 22, C = 33;
    std::vector<int32_t> hints;
    std::vector<int32_t> ids;
    world.onGUI = [&] {
        for (int32_t hint : hints)
            ids.push_back(GUIUtility::GetControlIdFor(hint, FocusType::Passive));
    };
    auto pass = [&](std::vector<int32_t> asked) {
        hints = std::move(asked);
        ids.clear();
        world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
        return ids;
    };
    const std::vector<int32_t> first = pass({A, B, A});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[0], first[2]);
    EXPECT_EQ(pass({A, B, A}), first);

    // C misses: the read cursor goes to the end of the list, so A, B, A after it are new too.
    const std::vector<int32_t> second = pass({C, A, B, A});
    ASSERT_EQ(second.size(), 4u);
    for (size_t i = 1; i < 4; ++i)
        for (int32_t old : first)
            EXPECT_NE(second[i], old) << i;
}

TEST(IMGUIControlIds, AUsedEventGivesNoIdAndAllocatesNothing)
{
    GUIWorld world;
    std::vector<int32_t> ids;
    size_t allocatedBefore = 0;
    size_t allocatedAfter = 0;
    world.onGUI = [&] {
        GetCurrentGUIState().Event().m_Type = GUIInputEvent::kUsed;
        allocatedBefore = GC_get_total_bytes();
        for (int i = 0; i < 100; ++i)
            ids.push_back(GUIUtility::GetControlIdFor(7, FocusType::Keyboard));
        ids.push_back(GUIUtility::GetControlIdFor(7, FocusType::Keyboard, OE::Rect(0.0f, 0.0f, 10.0f, 10.0f)));
        allocatedAfter = GC_get_total_bytes();
    };
    const int32_t nextBefore = GetSharedGUIState().nextControlID;
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseDown));
    ASSERT_EQ(ids.size(), 101u);
    for (int32_t id : ids)
        EXPECT_EQ(id, -1);
    EXPECT_EQ(GetSharedGUIState().nextControlID, nextBefore);
    EXPECT_EQ(allocatedAfter, allocatedBefore);
}

TEST(IMGUIControlIds, HotControlZeroReleasesTheCaptureEvenWhenNothingWasHot)
{
    GUIWorld world;
    std::vector<std::string> notices;
    GUIUtility::set_captureTakenHook(mr::New<System::Action<>>(mr::FromLambda([&notices] { notices.push_back("taken"); })));
    GUIUtility::set_captureReleasedHook(mr::New<System::Action<>>(mr::FromLambda([&notices] { notices.push_back("released"); })));
    GUIUtility::set_HotControl(0);
    EXPECT_EQ(GUIUtility::get_HotControl(), 0);
    GUIUtility::set_HotControl(5);
    EXPECT_EQ(GUIUtility::get_HotControl(), 5);
    GUIUtility::set_HotControl(0);
    EXPECT_EQ(notices, (std::vector<std::string>{"released", "taken", "released"}));

    // Without hooks the notices do nothing.
    GUIUtility::set_captureTakenHook(nullptr);
    GUIUtility::set_captureReleasedHook(nullptr);
    GUIUtility::set_HotControl(3);
    GUIUtility::set_HotControl(0);
    EXPECT_EQ(notices.size(), 3u);
}

TEST(IMGUIControlIds, FocusByNameAndTheInGUICheckOfPopClip)
{
    GUIWorld world;
    int32_t named = 0;
    int32_t focusedNamed = -1;
    int32_t focusedUnknown = -1;
    world.onGUI = [&] {
        GUIUtility::set_KeyboardControl(0);
        OE::GUI::SetNextControlName(Text("field"));
        named = GUIUtility::GetControlIdFor(5, FocusType::Keyboard);
        GUIUtility::GetControlIdFor(6, FocusType::Keyboard);
        OE::GUI::FocusControl(Text("field"));
        focusedNamed = GUIUtility::get_KeyboardControl();
        OE::GUI::FocusControl(Text("never named"));
        focusedUnknown = GUIUtility::get_KeyboardControl();
        // Balanced clips inside the callback: nothing logged.
        OE::GUIClip::PushClip(OE::Rect(0.0f, 0.0f, 50.0f, 50.0f), OE::Vector2(0.0f, 0.0f), OE::Vector2(0.0f, 0.0f), false);
        OE::GUIClip::PopClip();
    };
    // A touch reaches the script as a pointer press.
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseDown, 4.0f, 4.0f));
    EXPECT_GT(named, 0);
    EXPECT_EQ(focusedNamed, named);
    EXPECT_EQ(focusedUnknown, 0);
    EXPECT_EQ(world.harness.Log().Count("GUIClip"), 0u);

    // Outside a GUI callback PopClip raises before it reaches the clip stack.
    const size_t depth = GetDisplayGUIState(0)->clip.GetCount();
    EXPECT_EQ(ThrownMessage([] { OE::GUIClip::PopClip(); }), "ArgumentException: You can only call GUI functions from inside OnGUI.");
    EXPECT_EQ(GetDisplayGUIState(0)->clip.GetCount(), depth);
    EXPECT_EQ(world.harness.Log().Count("Invalid GUIClip stack popping"), 0u);
    EXPECT_EQ(ThrownMessage([] { GUIUtility::CheckInGUI(); }).substr(0, 17), "ArgumentException");
}

TEST(IMGUIControlIds, AScriptReadsAParsedKeyEventAndKeepsItsIdOverTwoFrames)
{
    GUIWorld world;
    struct Seen
    {
        int32_t type, modifiers, keyCode, id;
    };
    std::vector<Seen> seen;
    world.onGUI = [&seen] {
        mr::Ref<OE::Event> current = OE::Event::get_current();
        seen.push_back({current->get_rawType(), current->get_modifiers(), current->get_keyCode(), GUIUtility::GetControlIdFor(42, FocusType::Keyboard)});
    };
    const GUIInputEvent key = GUIWorld::RecordOf(OE::Event::ParseKeyboardEvent(Text("#a")));
    for (int frame = 0; frame < 2; ++frame)
    {
        world.harness.Step(0.02f);
        world.Send(key);
    }
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen)
    {
        EXPECT_EQ(s.type, GUIInputEvent::kKeyDown);
        EXPECT_EQ(s.modifiers, 1);
        EXPECT_EQ(s.keyCode, 'a');
    }
    EXPECT_GT(seen[0].id, 0);
    EXPECT_EQ(seen[1].id, seen[0].id);
}
} // namespace IMGUIControlIdTests
