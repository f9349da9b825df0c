// A text entry field on a stand-in overlay canvas of a touch platform, tapped by a finger on the
// shell's touch path (TouchScreenStage), the input manager, the touch-only module and the canvas
// graphic raycaster: the tap selects it, the keyboard opens at the next frame's late update
// through the shell's keyboard callbacks (a recording keyboard), and its text and its done reach
// the field and its submit event.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/FakeTextGenerator.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"
#include "Tests/Support/TouchScreenStage.h"

namespace EndToEndTextEntryTesting
{
using namespace UiStandIns;
using OndrelEngine::UI::TextEntryField;
using OndrelEngine::UI::TextGraphic;

constexpr float kFrame = 0.05f;

struct Keyboard
{
    std::vector<std::string> opened;
    std::string text;
    bool active = false;
    bool done = false;
};
Keyboard g_Keyboard;

class EndToEndTextEntry : public StandInTest, protected TestSupport::TouchScreenStage
{
protected:
    Fake delta{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return kFrame; }};
    Fake platform{"OndrelEngine.Application::get_platform", +[]() { return int32_t(8); }}; // the iOS player
    Fake glyphs{"OndrelEngine.Font::HasCharacter", +[](mr::Ref<OndrelEngine::Font>, char16_t) { return true; }};
    Fake composition{"OndrelEngine.Input::get_compositionString", +[]() { return mr::String::Empty(); }};
    Fake getColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_GetColor", +[](ScriptingObjectPtr, Color& out) { out = Color(1, 1, 1, 1); }};
    Fake setColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", +[](ScriptingObjectPtr, Color&) {}};
    FakeTextGenerator::Natives generator;
    GameManager* m_PreviousInput = nullptr;
    InputManager* m_Input = nullptr;

    void SetUp() override
    {
        g_Keyboard = Keyboard{};
        Install([](ShellInterface& shell) {
            shell.KeyboardSetParams = [](int type, int autocorrection, int multiline, int secure, int alert, const char* text, const char*) {
                g_Keyboard.opened.push_back(std::to_string(type) + " " + std::to_string(autocorrection) + std::to_string(multiline) +
                                            std::to_string(secure) + std::to_string(alert) + " '" + text + "'");
                g_Keyboard.text = text;
                g_Keyboard.active = true;
            };
            shell.KeyboardShow = [] {};
            shell.KeyboardHide = [] { g_Keyboard.active = false; };
            shell.KeyboardSetText = [](const char* text) { g_Keyboard.text = text; };
            shell.KeyboardGetText = [] { return g_Keyboard.text.c_str(); };
            shell.KeyboardIsActive = [] { return g_Keyboard.active; };
            shell.KeyboardGetStatus = [] { return g_Keyboard.done; };
            shell.KeyboardWasCanceled = [] { return false; };
            shell.KeyboardSetInputHidden = [](bool) {};
            shell.KeyboardCanGetSelection = [] { return false; };
        });
        m_PreviousInput = GetGameManager(kInputManagerIndex);
        m_Input = static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        m_Input->Reset();
        SetGameManager(kInputManagerIndex, m_Input);
        ResetInput();
        g_ScreenWidth = 640;
        g_ScreenHeight = 960;
        FakeTextGenerator::g_Script.layoutFromText = true;
    }
    void TearDown() override
    {
        StandInTest::TearDown();
        OndrelEngine::UI::InteractiveControl::GetActiveControls()->Clear();
        Restore();
        ResetPlayerEngineEntryPointsState();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
    }
    void Frame()
    {
        UpdateTouchesForFrame();
        harness.Step(kFrame);
        g_UnscaledTime += kFrame;
    }
};

TEST_F(EndToEndTextEntry, ATapOpensTheKeyboardAndItsTextIsSubmitted)
{
    GameObject& hubObject = Make("EventHub");
    Add<UiEventSystem>(hubObject);
    Add<OndrelEngine::UI::TouchOnlyInputModule>(hubObject);
    GameObject& root = RectNode("Canvas", nullptr, 640, 960);
    mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(root);
    Add<OndrelEngine::UI::CanvasGraphicRaycaster>(root)->cachedCanvas = canvas;
    GameObject& node = RectNode("Name", &root, 256, 64);
    g_ScreenRects[RectOf(node).ObjectStart()] = Rect(100, 250, 256, 64);
    GraphicCanvasTable::RegisterGraphic(canvas, GraphicOn<UIFixture::TestGraphic>(node, 1));
    mr::Ref<TextGraphic> text = GraphicOn<TextGraphic>(RectNode("Text", &node, 256, 64), 2);
    text->fontSettings->font = generator.LiveFont(harness);
    text->set_FontSize(18);
    mr::Ref<TextEntryField> field = Add<TextEntryField>(node, false);
    field->set_textTarget(text);
    std::vector<std::string> submitted;
    field->onSubmit->AddListener(
        mr::New<System::Action<mr::String>>(mr::FromLambda([&submitted](mr::String value) { submitted.push_back(value.ToUtf8()); })));
    NativeOf(field)->SetEnabled(true);
    Frame();
    Frame(); // the module is taken; it processes from the next frame

    NSRef<UITouch> finger = Began({110, 335}); // pixel (220, 290): inside
    Frame();
    Change(finger.Get(), UITouchPhaseEnded, {110, 335});
    Frame(); // the press selected the field; the keyboard opened in the frame's late update
    ASSERT_EQ(g_Keyboard.opened, (std::vector<std::string>{"0 0000 ''"}));
    EXPECT_TRUE(field->get_editing());

    g_Keyboard.text = "Brelloq 42";
    Frame();
    EXPECT_EQ(field->get_textValue().ToUtf8(), "Brelloq 42");
    g_Keyboard.done = true;
    Frame();
    EXPECT_FALSE(field->get_editing());
    EXPECT_EQ(submitted, (std::vector<std::string>{"Brelloq 42"}));
    EXPECT_FALSE(g_Keyboard.active);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace EndToEndTextEntryTesting
