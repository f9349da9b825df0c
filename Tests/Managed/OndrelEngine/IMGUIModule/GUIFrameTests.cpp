// The GUI pass's managed entry points: the layout record a pass opens, the end of a pass (layout
// only in the layout event, the owner's record selected again, the exit notice once, also when the
// layout raises) and the end after an exception; the exit-signal and display-mask tables; the
// hooks while unset, the copy buffer; and the engine's class cache finding every entry point.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIFrame.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace IMGUIFrameTests
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;
using IMGUIModuleTest::ThrownMessage;
using OE::GUILayoutUtility;
using OE::GUIUtility;

int g_Exits = 0;

struct ExitCounter
{
    ExitCounter() { g_Exits = 0; }
    Fake exit{"OndrelEngine.GUIUtility::Internal_ExitGUI", +[] { ++g_Exits; }};
};

bool HasRecord(int32_t id)
{
    return GUILayoutUtility::StaticsStorage().storedLayouts && GUILayoutUtility::StaticsStorage().storedLayouts->ContainsKey(id);
}

TEST(IMGUIFrame, BeginAndEndOpenRunAndReselectTheOwnersRecord)
{
    GUIWorld world;
    ExitCounter exits;
    const int32_t owner = 424242;
    mr::Ref<OE::LayoutGroup> firstRoot, secondRoot, currentAfterEnd;
    std::string raised;
    std::function<void()> body;
    world.onGUI = [&] { body(); };

    bool opened = true;
    body = [&] {
        GUIUtility::BeginGUI(0, owner, 0);
        opened = HasRecord(owner);
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    EXPECT_FALSE(opened);

    body = [&] {
        GUIUtility::BeginGUI(0, owner, 1);
        firstRoot = GUILayoutUtility::SelectLayoutRecord(owner, false)->topGroup;
        firstRoot->AddEntry(mr::New<OE::LayoutEntry>(1.0f, 1.0f, 1.0f, 1.0f, OE::GUIStyle::get_emptyStyle()));
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    int32_t childrenAfterRebuild = -1;
    body = [&] {
        GUIUtility::BeginGUI(0, owner, 1);
        secondRoot = GUILayoutUtility::get_currentLayout()->topGroup;
        childrenAfterRebuild = secondRoot->children->get_Count();
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    EXPECT_TRUE(HasRecord(owner));
    EXPECT_NE(firstRoot.ObjectStart(), secondRoot.ObjectStart());
    EXPECT_EQ(childrenAfterRebuild, 0);
    // A tree that stayed empty is set back to new in place: the layout event leaves no garbage.
    mr::Ref<OE::LayoutGroup> thirdRoot;
    body = [&] {
        GUIUtility::BeginGUI(0, owner, 1);
        thirdRoot = GUILayoutUtility::get_currentLayout()->topGroup;
    };
    secondRoot->widthMin = 33.0f;
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    EXPECT_EQ(thirdRoot.ObjectStart(), secondRoot.ObjectStart());

    // A repaint: no layout runs (the root stays unplaced), the owner's record is current again
    // after a window's, the exit notice comes once.
    body = [&] {
        GUIUtility::BeginGUI(0, owner, 1);
        GUILayoutUtility::SelectLayoutRecord(99, true);
        g_Exits = 0;
        GUIUtility::EndGUI(1);
        currentAfterEnd = GUILayoutUtility::get_currentLayout()->topGroup;
    };
    secondRoot->placedRect.m_Width = -3.0f;
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    // The probe's own pass ends after the body, with its own notice.
    EXPECT_GE(g_Exits, 1);
    EXPECT_EQ(currentAfterEnd.ObjectStart(), secondRoot.ObjectStart());
    EXPECT_EQ(secondRoot->placedRect.m_Width, -3.0f);

    // A layout that raises: the notice still comes once and the exception goes on.
    int exitsInside = 0;
    body = [&] {
        GUIUtility::BeginGUI(0, owner, 1);
        GUILayoutUtility::get_currentLayout()->windowsGroup->AddEntry(mr::New<OE::LayoutEntry>(1.0f, 1.0f, 1.0f, 1.0f, OE::GUIStyle::get_emptyStyle()));
        g_Exits = 0;
        raised = ThrownMessage([] { GUIUtility::EndGUI(1); });
        exitsInside = g_Exits;
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    EXPECT_EQ(raised.rfind("InvalidCastException", 0), 0u) << raised;
    EXPECT_EQ(exitsInside, 1);
}

TEST(IMGUIFrame, TheEndAfterAnExceptionReselectsAndEmptiesTheTemporaryContents)
{
    GUIWorld world;
    ExitCounter exits;
    const int32_t owner = 515151;
    mr::Ref<OE::LayoutGroup> ownerRoot, current;
    mr::Ref<OE::GUIContent> temp;
    bool answer = true;
    int exitsInside = 0;
    world.onGUI = [&] {
        GUIUtility::BeginGUI(0, owner, 1);
        ownerRoot = GUILayoutUtility::get_currentLayout()->topGroup;
        GUILayoutUtility::SelectLayoutRecord(77, true);
        temp = OE::GUIContent::TempText(mr::String::FromUtf8("left over"));
        g_Exits = 0;
        answer = GUIUtility::EndGUIFromException(mr::New<System::InvalidOperationException>(mr::String::FromUtf8("script failed")));
        exitsInside = g_Exits;
        current = GUILayoutUtility::get_currentLayout()->topGroup;
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    EXPECT_FALSE(answer);
    EXPECT_EQ(exitsInside, 1);
    EXPECT_EQ(current.ObjectStart(), ownerRoot.ObjectStart());
    EXPECT_FALSE(static_cast<bool>(temp->get_text()));
}

TEST(IMGUIFrame, ExitSignalIsRecognisedByExactClassThroughInvocationWrappers)
{
    GUIWorld world;
    using Wrapper = System::Reflection::TargetInvocationException;
    const mr::String text = mr::String::FromUtf8("wrapped");
    mr::Ref<System::Exception> signal = mr::New<OE::GUIExitSignal>();
    struct Row
    {
        const char* name;
        mr::Ref<System::Exception> exception;
        bool expected;
    };
    const Row rows[] = {
        {"the signal", signal, true},
        {"inside two wrappers", mr::New<Wrapper>(text, mr::Ref<System::Exception>(mr::New<Wrapper>(text, signal))), true},
        {"a wrapper without inner", mr::New<Wrapper>(text), false},
        {"a subclass", mr::New<IMGUIFixture::ExitSignalSubclass>(), false},
        {"another exception", mr::New<System::InvalidOperationException>(text), false},
        {"null", nullptr, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GUIUtility::IsExitSignal(row.exception), row.expected) << row.name;
}

TEST(IMGUIFrame, DisplayMaskFromTheGUITargetAttribute)
{
    GUIWorld world;
    struct Row
    {
        mr::Ref<System::Type> type;
        const char* method;
        int32_t mask;
    };
    const Row rows[] = {
        {mr::TypeOf<IMGUIFixture::TargetedScript>(), "OnGUI", 6},
        {mr::TypeOf<IMGUIFixture::TargetedScript>(), "Draw", 3},
        {mr::TypeOf<IMGUIFixture::TargetedDerived>(), "Draw", 3},
        {mr::TypeOf<IMGUIFixture::TargetedScript>(), "Plain", -1},
        {mr::TypeOf<IMGUIFixture::TargetedScript>(), "Missing", -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(OE::GUITargetAttribute::GetGUITargetAttrValue(row.type, mr::String::FromUtf8(row.method)), row.mask) << row.method;
}

TEST(IMGUIFrame, UnsetHooksDoNothingAndTheCopyBufferRoundTrips)
{
    GUIWorld world;
    bool processed = true;
    world.onGUI = [&] {
        GUIUtility::set_HotControl(5);
        GUIUtility::set_HotControl(0);
        processed = GUIUtility::ProcessEvent(1, mr::IntPtr());
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_FALSE(processed);
    EXPECT_FALSE(GUIUtility::EndContainerGUIFromException(nullptr));
    GUIUtility::set_systemCopyBuffer(mr::String::FromUtf8("abc"));
    EXPECT_EQ(GUIUtility::get_systemCopyBuffer().ToUtf8(), "abc");
}

TEST(IMGUIFrame, TheEnginesClassCacheFindsEveryEntryPoint)
{
    GUIWorld world;
    FillIMGUIScriptingClasses();
    const IMGUIScriptingClasses& classes = *GetIMGUIScriptingClasses();
    EXPECT_NE(classes.beginGUI, nullptr);
    EXPECT_NE(classes.endGUI, nullptr);
    EXPECT_NE(classes.endGUIFromException, nullptr);
    EXPECT_NE(classes.endContainerGUIFromException, nullptr);
    EXPECT_NE(classes.processEvent, nullptr);
    EXPECT_NE(classes.takeCapture, nullptr);
    EXPECT_NE(classes.removeCapture, nullptr);
    EXPECT_NE(classes.callWindowDelegate, nullptr);
    EXPECT_NE(classes.getGUITargetAttributeValue, nullptr);
}
} // namespace IMGUIFrameTests

namespace IMGUIFrameTests
{
// A script with layout whose OnGUI asks for nothing: its passes (layout and repaint, the frame
// lifecycle around them) leave no garbage, so the player's heap does not grow towards a collection.
TEST(IMGUIFrame, PassesOfAScriptThatAsksForNothingAllocateNothing)
{
    GUIWorld world;
    world.Probe().SetUseGUILayout(true);
    world.onGUI = [] {};
    for (int i = 0; i < 3; ++i)
        for (int32_t type : {GUIInputEvent::kLayout, GUIInputEvent::kRepaint})
            world.Send(GUIWorld::NativeEvent(type));
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 200; ++i)
        for (int32_t type : {GUIInputEvent::kLayout, GUIInputEvent::kRepaint})
            world.Send(GUIWorld::NativeEvent(type));
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
}
} // namespace IMGUIFrameTests

namespace IMGUIFrameTests
{
// A desk drawn from contents, styles, a skin and window functions made once: a label, a button and
// two windows with a button each (the second forced to its rectangle, as GUI.Window's are),
// declared by the script and run by the engine's window list. Its
// steady frames, the player's repaint of the display (a layout pass, then the repaint), leave no
// garbage either.
TEST(IMGUIFrame, ASteadyFrameOfALabelAButtonAndTwoWindowsAllocatesNothing)
{
    GUIWorld world;
    world.Probe().SetUseGUILayout(true);
    mr::Ref<OE::GUISkin> skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    mr::Ref<OE::GUIContent> label = mr::New<OE::GUIContent>(mr::String::FromUtf8("desk"));
    mr::Ref<OE::GUIContent> button = mr::New<OE::GUIContent>(mr::String::FromUtf8("bell"));
    mr::Ref<OE::GUIContent> title = mr::New<OE::GUIContent>(mr::String::FromUtf8("window"));
    int windowCalls = 0;
    mr::Ref<OE::GUI::WindowFunction> function = mr::New<OE::GUI::WindowFunction>(mr::FromLambda([&](int32_t) {
        ++windowCalls;
        OE::GUI::ShowButton(OE::Rect(10.0f, 30.0f, 80.0f, 20.0f), button, style);
    }));
    world.onGUI = [&] {
        OE::GUI::SetCurrentSkin(skin);
        OE::GUI::ShowLabel(OE::Rect(0.0f, 0.0f, 100.0f, 20.0f), label, style);
        OE::GUI::ShowButton(OE::Rect(0.0f, 30.0f, 100.0f, 20.0f), button, style);
        OE::GUI::RunWindow(1, OE::Rect(120.0f, 0.0f, 100.0f, 80.0f), function, title, style, skin, false);
        OE::GUI::RunWindow(2, OE::Rect(160.0f, 40.0f, 100.0f, 80.0f), function, title, style, skin, true);
    };
    world.Probe();
    auto frame = [] { GetGUIManager()->RepaintDisplay(0); };
    for (int i = 0; i < 3; ++i)
        frame();
    windowCalls = 0;
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 200; ++i)
        frame();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    EXPECT_EQ(windowCalls, 200 * 2 * 2); // both windows in both passes of every frame: the work was done
}
} // namespace IMGUIFrameTests
