// What the analytics behaviours' tests share: a script harness with the game assembly and the
// immediate-mode GUI module (its native side created, so GUI passes run), the game's statics put
// back around each test, and a recording GUI: the button, label, window and texture natives
// record each control with its rectangle, text and window id, and a button answers a click when
// its caption is the one the test names.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Analytics/AnalyticsCallouts.h"
#include "Game/Analytics/AnalyticsManager.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/GuiLineDrawer.h"
#include "Game/Analytics/PerformanceMonitor.h"
#include "Game/Analytics/UsageMilestoneTracker.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/ImmediateGUIManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Support/Managed/IMGUIFixture/IMGUIFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace AnalyticsBehaviourTestSupport
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;

// The game's class-wide reset, reached without a game-test fixture.
struct GameStatics : GameTestSupport::GameTest
{
    using GameTest::ResetGameStatics;
};

struct Control
{
    std::string kind; // "button", "label", "window", "texture"
    OE::Rect rect;
    std::string text; // the caption; "image" for an image button
    int32_t window;   // the id of the window being drawn, -1 outside windows
};

struct GuiRecord
{
    std::vector<Control> controls;
    std::string click; // the caption of the button that reports a click
    int32_t window = -1;
    int32_t windowDepth = 0;
};
inline GuiRecord g_Gui;

inline std::string CaptionOf(const mr::Ref<OE::GUIContent>& content)
{
    if (!content)
        return "(none)";
    // A control without a caption is an image control (its image may be none).
    if (content->get_image() || !content->get_text() || content->get_text().get_Length() == 0)
        return "image";
    return content->get_text().ToUtf8();
}

// The GUI natives, recording; a window draws its function at once, inside the same pass.
struct RecordingGui
{
    RecordingGui() { g_Gui = GuiRecord(); }
    Fake button{"OndrelEngine.GUI::INTERNAL_CALL_DoButton", +[](OE::Rect* r, mr::Ref<OE::GUIContent> content, mr::IntPtr) {
                    const std::string caption = CaptionOf(content);
                    g_Gui.controls.push_back({"button", *r, caption, g_Gui.window});
                    return !g_Gui.click.empty() && caption == g_Gui.click;
                }};
    Fake label{"OndrelEngine.GUI::INTERNAL_CALL_DoLabel", +[](OE::Rect* r, mr::Ref<OE::GUIContent> content, mr::IntPtr) {
                   g_Gui.controls.push_back({"label", *r, CaptionOf(content), g_Gui.window});
               }};
    Fake texture{"OndrelEngine.Graphics::Internal_DrawTexture", +[](OE::Internal_DrawTextureArguments* a) {
                     g_Gui.controls.push_back({"texture", a->screenRect, "", g_Gui.window});
                 }};
    Fake blend{"OndrelEngine.GUI::get_blendMaterial", +[] { return mr::Ref<OE::Material>(); }};
    Fake blit{"OndrelEngine.GUI::get_blitMaterial", +[] { return mr::Ref<OE::Material>(); }};
    Fake window{"OndrelEngine.GUI::INTERNAL_CALL_Internal_DoWindow",
        +[](int32_t id, int32_t, OE::Rect* rect, mr::Ref<OE::GUI::WindowFunction> function, mr::Ref<OE::GUIContent> title, mr::Ref<OE::GUIStyle>,
             mr::Ref<OE::GUISkin>, bool, OE::Rect* result) {
            g_Gui.controls.push_back({"window", *rect, CaptionOf(title), g_Gui.window});
            *result = *rect;
            const int32_t outer = g_Gui.window;
            g_Gui.window = id;
            if (function)
                function->Invoke(id);
            g_Gui.window = outer;
        }};
};

// Typing through hardware key events is the text fields' desktop path: while one of these lives,
// the platform is one without an on-screen keyboard and every style's font has every character.
class HardwareTyping
{
public:
    HardwareTyping() { s_Font = MakeFont(); }
    ~HardwareTyping() { s_Font = nullptr; }
    HardwareTyping(const HardwareTyping&) = delete;
    HardwareTyping& operator=(const HardwareTyping&) = delete;

private:
    static mr::Ref<OE::Font> MakeFont()
    {
        mr::Ref<OE::Font> font = mr::New<OE::Font>();
        font->cachedPtr.m_Value = 1; // counts as alive; only HasCharacter (faked) is asked of it
        return font;
    }
    static inline mr::Ref<OE::Font> s_Font;
    Fake m_Platform{"OndrelEngine.Application::get_platform", +[] { return 7; }};
    Fake m_StyleFont{"OndrelEngine.GUIStyle::GetFontInternal", +[](mr::Ref<OE::GUIStyle>) { return s_Font; }};
    Fake m_HasCharacter{"OndrelEngine.Font::HasCharacter", +[](mr::Ref<OE::Font>, char16_t) { return true; }};
};

class AnalyticsTest : public ::testing::Test
{
protected:
    // The web-request module too: the feedback end to end sends through the real web download.
    ScriptHarness::Harness harness{{"Game.dll", GameFixture::kAssembly, OE::kIMGUIModuleAssembly, IMGUIFixture::kAssembly, "OndrelEngine.OndrelWebRequestModule.dll"}};
    mr::Ref<OE::GUISkin> skin;
    mr::Ref<Brelloq::AnalyticsConfig> config;

    void SetUp() override
    {
        ReleaseIMGUIScriptingClasses();
        CreateIMGUIModule();
        GameStatics::ResetGameStatics();
        ResetAnalyticsStatics();
    }

    void TearDown() override
    {
        IMGUIFixture::OnGUIHook() = {};
        ResetAnalyticsStatics();
        GameStatics::ResetGameStatics();
        Brelloq::AppServiceRoot::set_Instance(nullptr);
        if (config)
            OE::Object::DestroyImmediate(config);
        harness.DestroyAllObjects();
        DestroyRuntimeSceneManager();
        DestroyIMGUIModule();
        ReleaseIMGUIScriptingClasses();
    }

    // A loaded analytics configuration, as the resources would give it.
    mr::Ref<Brelloq::AnalyticsConfig> UseConfig()
    {
        config = OE::ScriptableObject::CreateInstance<Brelloq::AnalyticsConfig>();
        Brelloq::AppServiceRoot::set_Instance(config);
        return config;
    }

    // A skin whose styles all exist, as the default skin of the passes.
    mr::Ref<OE::GUISkin> MakeSkin()
    {
        skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
        skin->m_label = mr::New<OE::GUIStyle>();
        skin->m_button = mr::New<OE::GUIStyle>();
        skin->m_window = mr::New<OE::GUIStyle>();
        skin->m_textField = mr::New<OE::GUIStyle>();
        skin->m_textArea = mr::New<OE::GUIStyle>();
        return skin;
    }

    // One event through the GUI dispatcher to every script with a GUI message.
    int32_t Send(int32_t type, float x = 0.0f, float y = 0.0f, char16_t character = 0, int32_t keyCode = 0)
    {
        GUIInputEvent event(0);
        event.m_Type = type;
        event.m_MousePosition = Vector2f(x, y);
        event.m_Character = character;
        event.m_KeyCode = static_cast<uint16_t>(keyCode);
        GetGUIManager()->DoGUI(event, true);
        return event.m_Type;
    }
    // A layout pass and a repaint pass, as a frame draws.
    void DrawFrame()
    {
        Send(GUIInputEvent::kLayout);
        Send(GUIInputEvent::kRepaint);
    }
    // Key presses as the input makes them (Backspace carries the function-key flag).
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
        {
            // Backspace is a key without a character.
            GUIInputEvent event = c == u'\b' ? GUIInputEvent::KeyEvent(0, GUIInputEvent::kKeyDown, 8, 0, 0)
                                             : GUIInputEvent::KeyEvent(0, GUIInputEvent::kKeyDown, 0, c, 0);
            GetGUIManager()->DoGUI(event, true);
        }
    }

    static void ResetAnalyticsStatics()
    {
        Brelloq::EventQueue::Reset();
        Brelloq::AnalyticsCallouts::StaticsStorage().milestoneNotify = nullptr;
        Brelloq::AnalyticsCallouts::StaticsStorage().frameRateReport = nullptr;
        Brelloq::AnalyticsManager::StaticsStorage().instance = nullptr;
        Brelloq::UsageMilestoneTracker::StaticsStorage().instance = nullptr;
        Brelloq::UsageMilestoneTracker::StaticsStorage().launchCounted = false;
        Brelloq::PerformanceMonitor::StaticsStorage().frameCount = 0;
        Brelloq::PerformanceMonitor::StaticsStorage().lastRateReport = 0.0f;
        Brelloq::GuiLineDrawer::Statics& lines = Brelloq::GuiLineDrawer::StaticsStorage();
        lines.clippingEnabled = false;
        lines.clippingBounds = OE::Rect();
        lines.lineMaterial = nullptr;
        lines.reportedNoShader = false;
    }

    // The queued events (all three lists), one line each: the kind, then for a Design event its id
    // and "=value" when it has one, for a Message event its level and text.
    static std::vector<std::string> Queued()
    {
        std::vector<std::string> lines;
        Brelloq::EventQueue::Statics& queue = Brelloq::EventQueue::StaticsStorage();
        for (const mr::Ref<Brelloq::EventQueue::EventList>& list : {queue.sending, queue.incoming, queue.retry})
            for (int32_t i = 0; list && i < list->get_Count(); ++i)
                lines.push_back(Describe(list->get_Item(i)));
        return lines;
    }
    static std::string Describe(const Brelloq::QueuedEvent& event)
    {
        const std::u16string_view kindName = Brelloq::EventKindName(event.kind);
        std::string line = mr::String::FromUtf16(kindName.data(), kindName.size()).ToUtf8();
        auto value = [&](int32_t index) -> std::string {
            mr::Ref<mr::Object> held;
            if (!event.data->TryGetValue(Brelloq::EventKeys::Key(index), held) || !held)
                return "";
            return held->ToString().ToUtf8();
        };
        if (event.kind == Brelloq::EventKind::Design)
        {
            line += " " + value(5);
            const std::string number = value(6);
            if (!number.empty())
                line += "=" + number;
        }
        else if (event.kind == Brelloq::EventKind::Message)
        {
            line += " " + value(36) + " " + value(12);
        }
        return line;
    }

    int CountLog(const std::string& text) { return static_cast<int>(harness.Log().Count(text)); }
};
} // namespace AnalyticsBehaviourTestSupport
