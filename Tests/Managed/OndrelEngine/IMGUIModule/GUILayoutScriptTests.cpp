// A script's OnGUI with automatic layout through the real dispatcher and the engine's button and
// slider natives: three layout buttons of a script-made skin stacked by the layout, a press and
// release on the second one's placed rectangle clicking it once, and a press and drag on a slider
// giving 5 and then 7; a group around them.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace IMGUILayoutScriptTests
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;
using OE::GUI;
using OE::Rect;

mr::Ref<OE::GUIStyle> Padded(int32_t horizontal)
{
    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    style->get_paddingOffset()->set_left(horizontal);
    style->get_paddingOffset()->set_right(horizontal);
    style->set_stretchWidth(false);
    return style;
}

TEST(IMGUILayoutScript, LayoutButtonsClickOnceWhereTheyArePlacedAndTheSliderFollowsTheDrag)
{
    GUIWorld world;
    // Buttons measure 80 × 20 whatever the font.
    Fake measure{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",
        +[](mr::IntPtr, mr::Ref<OE::GUIContent>, OE::Vector2*, OE::Vector2* result) { *result = OE::Vector2(80.0f, 20.0f); }};
    mr::Ref<OE::GUISkin> skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    skin->set_button(Padded(0));
    skin->set_horizontalSlider(Padded(0));
    skin->set_horizontalSliderThumb(Padded(5));
    int clicks[3] = {0, 0, 0};
    float slider = 0.0f;
    std::vector<Rect> placed;
    world.Probe().SetUseGUILayout(true);
    world.onGUI = [&] {
        const int32_t type = OE::Event::get_current()->get_rawType();
        GUI::SetCurrentSkin(skin);
        GUI::OpenGroup(Rect(0.0f, 0.0f, 400.0f, 300.0f));
        for (int i = 0; i < 3; ++i)
            clicks[i] += GUI::LayoutButton(mr::String::FromUtf8(i == 1 ? "second" : "other"), nullptr) ? 1 : 0;
        slider = GUI::ShowHorizontalSlider(Rect(0.0f, 100.0f, 110.0f, 20.0f), slider, 0.0f, 10.0f);
        GUI::CloseGroup();
        if (type == GUIInputEvent::kMouseUp)
        {
            mr::Ref<OE::LayoutGroup> root = OE::GUILayoutUtility::get_currentLayout()->topGroup;
            placed.clear();
            for (int32_t i = 0; i < root->children->get_Count(); ++i)
                placed.push_back(root->children->get_Item(i)->placedRect);
        }
    };
    auto send = [&](int32_t type, float x, float y) {
        world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout, x, y));
        world.Send(GUIWorld::NativeEvent(type, x, y));
    };
    // The second button is placed at y 20: a press and a release there click it, once.
    send(GUIInputEvent::kMouseMove, 40.0f, 30.0f);
    send(GUIInputEvent::kMouseDown, 40.0f, 30.0f);
    send(GUIInputEvent::kMouseUp, 40.0f, 30.0f);
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(clicks[1], 1);
    EXPECT_EQ(clicks[2], 0);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[1].m_YMin, 20.0f);
    EXPECT_EQ(placed[2].m_YMin, 40.0f);
    EXPECT_EQ(placed[1].m_Width, 80.0f);

    // A press on the slider's trough at 55 centres the thumb there (5); a drag by +20 gives 7.
    send(GUIInputEvent::kMouseDown, 55.0f, 110.0f);
    EXPECT_EQ(slider, 5.0f);
    send(GUIInputEvent::kMouseDrag, 75.0f, 110.0f);
    EXPECT_EQ(slider, 7.0f);
    send(GUIInputEvent::kMouseUp, 75.0f, 110.0f);
    EXPECT_EQ(slider, 7.0f);
    EXPECT_EQ(clicks[1], 1);
}
} // namespace IMGUILayoutScriptTests
