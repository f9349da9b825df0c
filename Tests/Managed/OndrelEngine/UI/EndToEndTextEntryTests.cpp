// A text entry field of a touch platform over the shell's own on-screen keyboard (the keyboard
// delegate behind ShellInterface, typed into through the UIKit stand-in's system keyboard as the
// event script types): a tap on the shell's touch path (TouchScreenStage, the input manager, the
// touch-only module and the canvas graphic raycaster) selects the field, the keyboard opens at
// the next frame's late update and is shown at the frame's delivery of deferred requests, and its
// text, return, done and cancel reach the field. The tap-type-done run is on the engine's canvas
// with the built-in font (DejaVu Sans) at 18; the keyboard's other paths on a stand-in canvas.
#include <gtest/gtest.h>

#include "Classes/UI/Keyboard.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Platform/UIKit/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiMesaFixture.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/FakeTextGenerator.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"
#include "Tests/Support/TouchScreenStage.h"

namespace EndToEndTextEntryTesting
{
using namespace UiStandIns;
using OndrelEngine::UI::CharacterRule;
using OndrelEngine::UI::TextEntryField;
using OndrelEngine::UI::TextGraphic;
using OndrelEngine::UI::TextInputKind;
using OndrelEngine::UI::TextLineMode;

constexpr float kFrame = 0.05f;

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
    mr::Ref<TextEntryField> field;
    std::vector<std::string> changes;
    std::vector<std::string> submits;

    void SetUp() override
    {
        Install([](ShellInterface& shell) { InstallKeyboardShellEntries(shell); });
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
        field = nullptr;
        StandInTest::TearDown();
        OndrelEngine::UI::InteractiveControl::GetActiveControls()->Clear();
        ResetKeyboardDelegate();
        ResetSystemKeyboard();
        Restore();
        ResetPlayerEngineEntryPointsState();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
    }
    // One display-link tick as the shell runs it: touches, the player loop, then the deferred
    // requests (a keyboard opened in the frame is shown here).
    void Frame()
    {
        UpdateTouchesForFrame();
        harness.Step(kFrame);
        GetPlayerEngineEntryPoints().DeliverDeferredUIRequests();
        g_UnscaledTime += kFrame;
    }
    // A hub with the touch module and a 256 x 64 field on an overlay canvas at pixels (100, 250),
    // its text in an 18-point font; `setUp` adjusts the field before it is enabled.
    template <typename SetUpField>
    void Scene(SetUpField&& setUp)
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
        field = Add<TextEntryField>(node, false);
        field->set_textTarget(text);
        field->onValueChanged->AddListener(
            mr::New<System::Action<mr::String>>(mr::FromLambda([this](mr::String value) { changes.push_back(value.ToUtf8()); })));
        field->onSubmit->AddListener(
            mr::New<System::Action<mr::String>>(mr::FromLambda([this](mr::String value) { submits.push_back(value.ToUtf8()); })));
        setUp(*field);
        NativeOf(field)->SetEnabled(true);
        Frame();
        Frame(); // the module is taken; it processes from the next frame
    }
    // A tap inside the field: the press selects it, the keyboard opens in that frame's late update.
    void Tap()
    {
        NSRef<UITouch> finger = Began({110, 335}); // pixel (220, 290): inside
        Frame();
        Change(finger.Get(), UITouchPhaseEnded, {110, 335});
        Frame();
    }
    static KeyboardDelegate& Keyboard() { return *KeyboardDelegate::Existing(); }
    static std::string KeyboardText() { return KeyboardGetText(); }
    std::string Value() { return field->textValue.ToUtf8(); }
};

TEST_F(EndToEndTextEntry, TheShellKeyboardIsClosedAfterTheSelectCallAndOpenAfterTheFrame)
{
    Scene([](TextEntryField&) {});
    UiEventSystem::get_Current()->SelectObject(field->get_gameObject());
    EXPECT_FALSE(KeyboardIsActive()); // never inside the select call
    EXPECT_FALSE(IsSystemKeyboardShown());
    Frame();
    EXPECT_TRUE(field->editing);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(IsSystemKeyboardShown());
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(EndToEndTextEntry, AMaskedFieldOpensASecureKeyboardAndItsTextComesBackFilteredAndCut)
{
    Scene([](TextEntryField& f) {
        f.inputType = TextInputKind::MaskedInput;
        f.validation = CharacterRule::WholeNumberChars;
        f.characterLimit = 5;
        f.keyboardType = 4;
        f.textValue = mr::String::FromUtf8("12");
    });
    Tap();
    ASSERT_TRUE(field->editing);
    const UITextField* input = Keyboard().TextField();
    EXPECT_TRUE(input->secureTextEntry);
    EXPECT_EQ(input->autocorrectionType, 1) << "no autocorrection";
    EXPECT_EQ(input->keyboardType, 4);
    EXPECT_EQ(KeyboardText(), "12");

    ASSERT_TRUE(SystemKeyboardType("a345678", false));
    Frame();
    EXPECT_EQ(Value(), "12345");
    EXPECT_EQ(KeyboardText(), "12345"); // the cut text is written back into the keyboard
    EXPECT_EQ(std::make_pair(field->anchorIndex, field->focusIndex), std::make_pair(5, 5)); // the keyboard's caret

    // The keyboard's selection moves the field's ends.
    Keyboard().InputView()->SetSelectedRange(NSRange{1, 2});
    Frame();
    EXPECT_EQ(std::make_pair(field->anchorIndex, field->focusIndex), std::make_pair(1, 3));

    // A locked field pushes its value back into the keyboard.
    field->locked = true;
    ASSERT_TRUE(SystemKeyboardType("9", false));
    Frame();
    EXPECT_EQ(Value(), "12345");
    EXPECT_EQ(KeyboardText(), "12345");
    field->locked = false;
    ASSERT_TRUE(SystemKeyboardKey("done"));
    Frame();
    EXPECT_EQ(submits, (std::vector<std::string>{"12345"}));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(EndToEndTextEntry, ReturnOnAFieldWhoseReturnEndsDropsTheLineFeed)
{
    Scene([](TextEntryField& f) { f.lineMode = TextLineMode::ManyLinesReturnEnds; });
    Tap();
    ASSERT_TRUE(field->editing);
    EXPECT_EQ(Keyboard().InputView(), Keyboard().TextView()) << "many lines";
    ASSERT_TRUE(SystemKeyboardType("Brelloq", false));
    ASSERT_TRUE(SystemKeyboardKey("return")); // the text view inserts a line feed
    Frame();
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(Value(), "Brelloq");
    EXPECT_EQ(submits, (std::vector<std::string>{"Brelloq"}));
    EXPECT_FALSE(KeyboardIsActive());

    // A field that breaks lines keeps the line feed and goes on editing.
    NativeOf(field)->SetEnabled(false);
    field->lineMode = TextLineMode::ManyLinesReturnBreaks;
    NativeOf(field)->SetEnabled(true);
    field->BeginEditing();
    Frame();
    ASSERT_TRUE(field->editing);
    ASSERT_TRUE(SystemKeyboardKey("return"));
    ASSERT_TRUE(SystemKeyboardType("42", false));
    Frame();
    EXPECT_TRUE(field->editing);
    EXPECT_EQ(Value(), "Brelloq\n42");
}

TEST_F(EndToEndTextEntry, CancelRestoresTheValueFromTheStartOfEditingAndSubmitsIt)
{
    Scene([](TextEntryField& f) { f.textValue = mr::String::FromUtf8("kept"); });
    Tap();
    ASSERT_TRUE(field->editing);
    ASSERT_TRUE(SystemKeyboardType(" and more", false));
    Frame();
    EXPECT_EQ(Value(), "kept and more");
    changes.clear();
    ASSERT_TRUE(SystemKeyboardKey("cancel"));
    Frame();
    EXPECT_FALSE(field->editing);
    EXPECT_EQ(Value(), "kept");
    // The keyboard reports its initial text after a cancel: the value is set to it once, and the
    // restore finds it equal.
    EXPECT_LE(changes.size(), 2u);
    EXPECT_EQ(changes.back(), "kept");
    EXPECT_EQ(submits, (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace EndToEndTextEntryTesting

namespace UiGoldenTests
{
// The field's end to end on the engine's canvas: a 256 x 64 field in the middle of the 640 x 960
// overlay, its text in the built-in font at 18, tapped, typed into and submitted.
class TextEntryCanvas : public UiControlsGoldenMesa, protected TestSupport::TouchScreenStage
{
protected:
    Fake playing{"OndrelEngine.Application::get_isPlaying", +[]() { return true; }};
    Fake playingCall{"OndrelEngine.Application::get_isPlaying()", +[]() { return true; }};
    Fake platform{"OndrelEngine.Application::get_platform", +[]() { return int32_t(8); }}; // the iOS player
    Fake composition{"OndrelEngine.Input::get_compositionString", +[]() { return mr::String::Empty(); }};
    GameManager* previousInput = nullptr;
    InputManager* input = nullptr;

    void SetUp() override
    {
        UiControlsGoldenMesa::SetUp();
        Install([](ShellInterface& shell) { InstallKeyboardShellEntries(shell); });
        screen.width = 640;
        screen.height = 960;
        previousInput = GetGameManager(kInputManagerIndex);
        input = static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        input->Reset();
        SetGameManager(kInputManagerIndex, input);
        ResetInput();
    }
    void TearDown() override
    {
        harness.DestroyAllObjects();
        ResetKeyboardDelegate();
        ResetSystemKeyboard();
        Restore();
        ResetPlayerEngineEntryPointsState();
        SetGameManager(kInputManagerIndex, previousInput);
        DeleteObjectInternal(input);
        UiControlsGoldenMesa::TearDown();
    }
    // One display-link tick as the shell runs it: touches, the player loop and the canvases, then
    // the deferred requests (a keyboard opened in the frame is shown here).
    void Frame()
    {
        UpdateTouchesForFrame();
        Frames(1);
        if (UI::CanvasManager* manager = UI::GetCanvasManager())
            manager->UpdateCanvases();
        GetPlayerEngineEntryPoints().DeliverDeferredUIRequests();
    }
};

TEST_F(TextEntryCanvas, ATapOpensTheKeyboardAndItsTextIsSubmittedOnDone)
{
    if (!TextTest::TextWorld::FontsInstalled())
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    ONDREL_EXPECT_GL_CONTEXT(Start());
    RegisterBuiltinFont();
    RegisterErrorShader();
    GameObject& hubObject = Node("EventHub", nullptr, 0, 0, 1, 1);
    Add<UiEventSystem>(hubObject);
    Add<OndrelEngine::UI::TouchOnlyInputModule>(hubObject);
    GameObject& root = OverlayCanvas();
    Add<OndrelEngine::UI::CanvasGraphicRaycaster>(root);
    GameObject& box = Node("Name", &root, 0, 0, 256, 64);
    Graphic<MaskableUiGraphic>(box, Color(0.95f, 0.95f, 0.9f, 1));
    mr::Ref<TextGraphic> text = Graphic<TextGraphic>(Inset("Text", box, 8, 8), Color(0.1f, 0.1f, 0.15f, 1));
    text->ApplyBuiltinFont();
    ASSERT_FALSE(IsNull(text->get_Font()));
    text->set_FontSize(18);
    mr::Ref<TextEntryField> field = Add<TextEntryField>(box);
    field->set_textTarget(text);
    std::vector<std::string> submits;
    field->onSubmit->AddListener(
        mr::New<System::Action<mr::String>>(mr::FromLambda([&submits](mr::String value) { submits.push_back(value.ToUtf8()); })));
    Frame();
    Frame(); // the module is taken; it processes from the next frame

    // The tap at the field's middle (pixel 320, 480): the keyboard opens in that frame.
    NSRef<UITouch> finger = Began(CGPoint{160, 240});
    Frame();
    Change(finger.Get(), UITouchPhaseEnded, CGPoint{160, 240});
    Frame();
    ASSERT_TRUE(field->get_editing());
    ASSERT_NE(KeyboardDelegate::Existing(), nullptr);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(IsSystemKeyboardShown());

    ASSERT_TRUE(SystemKeyboardType("Brelloq 42", false));
    Frame();
    EXPECT_EQ(field->get_textValue().ToUtf8(), "Brelloq 42");
    ASSERT_TRUE(SystemKeyboardKey("done"));
    Frame();
    EXPECT_FALSE(field->get_editing());
    EXPECT_EQ(submits, (std::vector<std::string>{"Brelloq 42"}));
    EXPECT_FALSE(KeyboardIsActive());
    // The text was laid out by the font's own generator: a character record for each of the ten
    // characters and the end, and a width of DejaVu Sans at 18.
    EXPECT_EQ(text->get_DrawGenerator()->get_characterCount(), 11);
    EXPECT_GT(text->get_PreferredWidth(), 60.0f);
    EXPECT_LT(text->get_PreferredWidth(), 160.0f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace UiGoldenTests
