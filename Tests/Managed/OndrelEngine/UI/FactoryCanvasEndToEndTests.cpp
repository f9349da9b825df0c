// The UI controls end to end, built only through the control factory: a button, a check toggle,
// a slider, a scroll view of 20 factory texts in a column, a text entry field and a drop-down list
// in a column on an overlay canvas of 320 x 480 scaled to the 640 x 960 screen, driven by fingers
// on the shell's touch path (TouchScreenStage), the input manager, the touch-only module and the
// hub, with the engine's own canvases, drawn on Mesa and compared with
// Tests/Golden/UI/factory_canvas.png (every channel within 2, at most 0.5 % beyond); a steady frame
// allocates no managed memory. A tap outside the open drop-down's popup reaches its click shield
// through the raycaster and closes it.
#include <gc/gc.h>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/ControlFactory.h"
#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Managed/OndrelEngine/UI/Layout/CanvasScaleController.h"
#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "PlatformDependent/iPhonePlayer/PlayerEngineEntryPoints.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiMesaFixture.h"
#include "Tests/Support/TouchScreenStage.h"

namespace UiGoldenTests
{
using OndrelEngine::UI::ColumnLayoutGroup;
using OndrelEngine::UI::ControlFactory;
using OndrelEngine::UI::ControlFactorySprites;
using OndrelEngine::UI::DropDownList;

struct FactoryKeyboard
{
    int opened = 0;
    std::string text;
    bool active = false;
    bool done = false;
};
inline FactoryKeyboard g_FactoryKeyboard;
inline float g_FactoryRealTime = 0.0f;

class FactoryCanvas : public UiControlsGoldenMesa, protected TestSupport::TouchScreenStage
{
protected:
    Fake realTime{"OndrelEngine.Time::get_realtimeSinceStartup", +[]() { return g_FactoryRealTime; }};
    Fake playing{"OndrelEngine.Application::get_isPlaying", +[]() { return true; }};
    // The play flag under both spellings other tests fake it by.
    Fake playingCall{"OndrelEngine.Application::get_isPlaying()", +[]() { return true; }};
    Fake platform{"OndrelEngine.Application::get_platform", +[]() { return int32_t(8); }}; // the iOS player
    Fake composition{"OndrelEngine.Input::get_compositionString", +[]() { return mr::String::Empty(); }};
    GameManager* previousInput = nullptr;
    InputManager* input = nullptr;
    std::map<std::string, mr::Ref<ManagedGameObject>> controls;
    int clicks = 0;
    std::vector<std::string> submitted;

    void SetUp() override
    {
        UiControlsGoldenMesa::SetUp();
        BatchDelete::Initialize();
        g_FactoryKeyboard = FactoryKeyboard{};
        g_FactoryRealTime = 0.0f;
        Install([](ShellInterface& shell) {
            shell.KeyboardSetParams = [](int, int, int, int, int, const char* text, const char*) {
                ++g_FactoryKeyboard.opened;
                g_FactoryKeyboard.text = text;
                g_FactoryKeyboard.active = true;
            };
            shell.KeyboardShow = [] {};
            shell.KeyboardHide = [] { g_FactoryKeyboard.active = false; };
            shell.KeyboardSetText = [](const char* text) { g_FactoryKeyboard.text = text; };
            shell.KeyboardGetText = [] { return g_FactoryKeyboard.text.c_str(); };
            shell.KeyboardIsActive = [] { return g_FactoryKeyboard.active; };
            shell.KeyboardGetStatus = [] { return g_FactoryKeyboard.done; };
            shell.KeyboardWasCanceled = [] { return false; };
            shell.KeyboardSetInputHidden = [](bool) {};
            shell.KeyboardCanGetSelection = [] { return false; };
        });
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
        BatchDelete::Cleanup();
        Restore();
        ResetPlayerEngineEntryPointsState();
        SetGameManager(kInputManagerIndex, previousInput);
        DeleteObjectInternal(input);
        UiControlsGoldenMesa::TearDown();
    }
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            UpdateTouchesForFrame();
            g_FactoryRealTime += 1.0f / 60.0f;
            Frames(1);
            // The canvases batched as before drawing: their renderers' depths are what hits sort by.
            if (UI::CanvasManager* manager = UI::GetCanvasManager())
                manager->UpdateCanvases();
        }
    }
    static mr::Ref<ManagedRect> RectOf(mr::Ref<ManagedGameObject> object) { return mr::Cast<ManagedRect>(object->get_transform()); }
    // A point of a control's rectangle (fractions of it) in stage points: the overlay's world
    // space is the screen's pixels, y up; the stage's points are half of them, y down.
    CGPoint PointIn(mr::Ref<ManagedGameObject> object, float fx, float fy)
    {
        mr::Array<OndrelEngine::Vector3> corners = mr::Array<OndrelEngine::Vector3>::New(4);
        RectOf(object)->GetWorldCorners(corners);
        const float x = corners[0].x + (corners[2].x - corners[0].x) * fx;
        const float y = corners[0].y + (corners[2].y - corners[0].y) * fy;
        return CGPoint{x / 2.0f, (960.0f - y) / 2.0f};
    }
    void Tap(CGPoint at)
    {
        NSRef<UITouch> finger = Began(at);
        Frame();
        Change(finger.Get(), UITouchPhaseEnded, at);
        Frame(2);
    }
    void Drag(CGPoint from, CGPoint to, int steps)
    {
        NSRef<UITouch> finger = Began(from);
        Frame();
        for (int i = 1; i <= steps; ++i)
        {
            const double f = double(i) / steps;
            Change(finger.Get(), UITouchPhaseMoved, CGPoint{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
            Frame();
        }
        Change(finger.Get(), UITouchPhaseEnded, to);
        Frame();
    }

    void Build()
    {
        GameObject& hubObject = Node("EventHub", nullptr, 0, 0, 1, 1);
        Add<UiEventSystem>(hubObject);
        Add<OndrelEngine::UI::TouchOnlyInputModule>(hubObject);
        GameObject& canvasRoot = OverlayCanvas();
        mr::Ref<OndrelEngine::UI::CanvasScaleController> scaler = Add<OndrelEngine::UI::CanvasScaleController>(canvasRoot);
        scaler->set_scaleMode(OndrelEngine::UI::CanvasScaleMode::FollowScreenSize);
        scaler->referenceResolution = Vector2(320, 480);
        Add<OndrelEngine::UI::CanvasGraphicRaycaster>(canvasRoot);

        // One picture for every sprite role: a light panel with a darker 4-pixel frame.
        ::Texture2D* picture = MakeTexture(16, 16, [](int x, int y) {
            const bool frame = x < 4 || y < 4 || x >= 12 || y >= 12;
            return frame ? ColorRGBA32(120, 130, 150, 255) : ColorRGBA32(235, 238, 242, 255);
        });
        assets.push_back(PPtr<Object>(picture));
        mr::Ref<OndrelEngine::Sprite> sprite = MakeSprite(*picture, Rectf{0, 0, 16, 16}, Vector4f(4, 4, 4, 4), 100);
        const ControlFactorySprites sprites{sprite, sprite, sprite, sprite, sprite, sprite, sprite};

        GameObject& column = Node("Column", &canvasRoot, 0, 0, 0, 0);
        Rect(column)->set_anchorMin(Vector2(0, 0));
        Rect(column)->set_anchorMax(Vector2(1, 1));
        mr::Ref<ColumnLayoutGroup> group = Add<ColumnLayoutGroup>(column);
        group->spacing = 12;
        group->controlChildWidth = group->controlChildHeight = false;
        group->expandChildWidth = group->expandChildHeight = false;
        group->childAlignment = OndrelEngine::TextAnchor::UpperCenter;
        group->get_padding()->set_top(16);
        mr::Ref<ManagedGameObject> columnObject = ObjectModelTestSupport::Wrap<ManagedGameObject>(column);
        using Builder = mr::Ref<ManagedGameObject> (*)(ControlFactorySprites);
        const std::pair<const char*, Builder> order[] = {{"button", &ControlFactory::BuildButton}, {"toggle", &ControlFactory::BuildToggle},
            {"slider", &ControlFactory::BuildSlider}, {"scroll", &ControlFactory::BuildScrollView}, {"field", &ControlFactory::BuildTextEntryField},
            {"dropdown", &ControlFactory::BuildDropDownList}};
        for (const auto& [name, build] : order)
        {
            mr::Ref<ManagedGameObject> made = build(sprites);
            ControlFactory::AttachToParent(made, columnObject);
            controls[name] = made;
        }
        // The scroll view's content: 20 factory texts in a column.
        mr::Ref<ManagedGameObject> content = controls["scroll"]->get_transform()->GetChild(0)->GetChild(0)->get_gameObject();
        mr::Ref<ColumnLayoutGroup> rows = mr::Cast<ColumnLayoutGroup>(mr::Ref<mr::Object>::FromObject(content->AddComponent(mr::TypeOf<ColumnLayoutGroup>()).ObjectStart()));
        rows->controlChildWidth = rows->controlChildHeight = false;
        rows->expandChildWidth = rows->expandChildHeight = false;
        for (int i = 0; i < 20; ++i)
        {
            mr::Ref<ManagedGameObject> text = ControlFactory::BuildText(sprites);
            text->GetComponent<TextGraphic>()->set_Text(mr::String::FromUtf8(("Row " + std::to_string(i)).c_str()));
            RectOf(text)->set_sizeDelta(Vector2(160, 15));
            ControlFactory::AttachToParent(text, content);
        }
        controls["button"]->GetComponent<PushButton>()->get_onClick()->AddListener(
            mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([this] { ++clicks; })));
        controls["field"]->GetComponent<TextEntryField>()->onSubmit->AddListener(
            mr::New<System::Action<mr::String>>(mr::FromLambda([this](mr::String value) { submitted.push_back(value.ToUtf8()); })));
        Frame(3); // the module is taken, the layout runs
    }
};

TEST_F(FactoryCanvas, FingersDriveEveryFactoryControlAndTheSettledFrameMatchesItsGolden)
{
    if (!TextTest::TextWorld::FontsInstalled())
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    ONDREL_EXPECT_GL_CONTEXT(Start());
    RegisterBuiltinFont();
    RegisterErrorShader();
    Build();

    Tap(PointIn(controls["button"], 0.5f, 0.5f));
    EXPECT_EQ(clicks, 1);
    mr::Ref<CheckToggle> toggle = controls["toggle"]->GetComponent<CheckToggle>();
    Tap(PointIn(controls["toggle"], 0.1f, 0.5f));
    EXPECT_FALSE(toggle->get_isChecked());

    // The slider's handle slides over its area: from 10 % to 70 % of it.
    mr::Ref<ManagedGameObject> handleArea = controls["slider"]->get_transform()->GetChild(2)->get_gameObject();
    Drag(PointIn(handleArea, 0.1f, 0.5f), PointIn(handleArea, 0.7f, 0.5f), 6);
    EXPECT_NEAR(controls["slider"]->GetComponent<SliderControl>()->get_Value(), 0.7f, 0.01f);

    // A 200-pixel flick up the scroll view (100 points) settles inside its limits.
    mr::Ref<ScrollPanel> panel = controls["scroll"]->GetComponent<ScrollPanel>();
    const CGPoint from = PointIn(controls["scroll"], 0.5f, 0.3f);
    Drag(from, CGPoint{from.x, from.y - 100}, 4);
    Frame(240);
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 0));
    const float fraction = panel->get_verticalFraction();
    EXPECT_GE(fraction, 0.0f);
    EXPECT_LE(fraction, 1.0f);
    EXPECT_LT(fraction, 1.0f) << "it moved";
    EXPECT_NEAR(panel->verticalBar->get_steppedValue(), fraction, 1e-4f);

    // The field: the keyboard opens at the next frame; its text and done submit it.
    Tap(PointIn(controls["field"], 0.5f, 0.5f));
    EXPECT_EQ(g_FactoryKeyboard.opened, 1);
    g_FactoryKeyboard.text = "Ondrel";
    Frame();
    g_FactoryKeyboard.done = true;
    Frame();
    EXPECT_EQ(submitted, (std::vector<std::string>{"Ondrel"}));

    // The drop-down opens on a tap; a tap on its third item selects it.
    mr::Ref<DropDownList> dropDown = controls["dropdown"]->GetComponent<DropDownList>();
    Tap(PointIn(controls["dropdown"], 0.5f, 0.5f));
    ASSERT_FALSE(IsNull(dropDown->listInstance));
    ASSERT_EQ(dropDown->openItems->get_Count(), 3);
    Tap(PointIn(dropDown->openItems->get_Item(2)->get_gameObject(), 0.5f, 0.5f));
    EXPECT_EQ(dropDown->get_SelectedIndex(), 2);
    Frame(30);
    EXPECT_TRUE(IsNull(dropDown->listInstance));
    // Open again, a tap outside the popup (over the button) lands on the click shield, which
    // closes the popup; the button below it is not clicked.
    Tap(PointIn(controls["dropdown"], 0.5f, 0.5f));
    ASSERT_FALSE(IsNull(dropDown->clickShield));
    Tap(PointIn(controls["button"], 0.5f, 0.5f));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(IsNull(dropDown->clickShield));
    EXPECT_EQ(dropDown->get_SelectedIndex(), 2);
    Frame(30);
    EXPECT_TRUE(IsNull(dropDown->listInstance));

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/UI"), "factory_canvas", screen.width,
        screen.height, pixels.data(), GoldenImage::Tolerance{2, 255, 5});
    EXPECT_TRUE(golden.matches) << golden.message;

    // A steady frame, after warm-up, allocates no managed memory.
    Frame(10);
    const size_t before = GC_get_total_bytes();
    Frame(5);
    EXPECT_EQ(GC_get_total_bytes(), before);
}
} // namespace UiGoldenTests
