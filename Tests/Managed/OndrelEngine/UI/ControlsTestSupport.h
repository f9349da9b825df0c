// What the control tests share: stand-in renderers whose colours are recorded per renderer, a fake
// unscaled (and scaled) frame time the frames advance by, an event hub, pointer records and
// string logs of value events.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Tests/Managed/OndrelEngine/UI/CanvasFakes.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"

namespace ControlsTestSupport
{
using namespace UiStandIns;
using OndrelEngine::UI::ControlColors;
using OndrelEngine::UI::InteractiveControl;
using OndrelEngine::UI::PointerButton;
using OndrelEngine::UI::PointerEventRecord;

inline std::map<mr::Object*, Color> g_Colours;
inline float g_FrameTime = 1.0f / 60.0f;
inline float g_ScaledFrameTime = 1.0f / 60.0f;

class ControlCase : public StandInTest
{
protected:
    Fake getColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_GetColor", +[](ScriptingObjectPtr self, Color& out) {
                      auto found = g_Colours.find(AsObject(self));
                      out = found != g_Colours.end() ? found->second : Color(1, 1, 1, 1);
                  }};
    Fake setColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", +[](ScriptingObjectPtr self, Color& value) { g_Colours[AsObject(self)] = value; }};
    Fake unscaledDelta{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return g_FrameTime; }};
    Fake scaledDelta{"OndrelEngine.Time::get_deltaTime()", +[]() { return g_ScaledFrameTime; }};
    // Which screen points a rect holds, from its real place (overlay: screen points are world points).
    Fake realContains{"OndrelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
        +[](ScriptingObjectPtr rect, Vector2& p, ScriptingObjectPtr) {
            auto managed = mr::Ref<OndrelEngine::RectTransform>::FromObject(AsObject(rect));
            Vector2 local;
            if (!OndrelEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(managed, p, nullptr, local))
                return false;
            const Rect r = managed->get_rect();
            return local.x >= r.get_xMin() && local.x <= r.get_xMax() && local.y >= r.get_yMin() && local.y <= r.get_yMax();
        }};
    // Graphic rebuilds (a scroll view forces one canvas update) write into a recording mesh.
    UiCanvasFakes::CanvasAndMeshFakes meshFakes;
    Fake setMesh{"OndrelEngine.CanvasRenderer::SetMesh", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake setAlphaTexture{"OndrelEngine.CanvasRenderer::SetAlphaTexture", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake workMesh{"OndrelEngine.Mesh::Internal_Create",
        +[](ScriptingObjectPtr self) { static_cast<OndrelEngine::Object*>(static_cast<mr::Object*>(self))->cachedPtr.m_Value = kDetachedNative; }};
    Fake setName{"OndrelEngine.Object::set_name", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake setHideFlags{"OndrelEngine.Object::set_hideFlags", +[](ScriptingObjectPtr, int32_t) {}};
    mr::Ref<UiEventSystem> hub;

    ControlCase()
    {
        g_Colours.clear();
        g_FrameTime = 1.0f / 60.0f;
        g_ScaledFrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        StandInTest::TearDown();
        InteractiveControl::GetActiveControls()->Clear();
        if (mr::Ref<OndrelEngine::Mesh> mesh = UiGraphic::S().workMesh; mesh.ObjectStart() != nullptr)
            mesh->cachedPtr.m_Value = 0;
        UiGraphic::S().workMesh = nullptr;
    }
    void Hub() { hub = Add<UiEventSystem>(Make("EventHub")); }
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            harness.Step(g_FrameTime);
            g_UnscaledTime += g_FrameTime;
        }
    }
    mr::Ref<PointerEventRecord> Pointer(PointerButton button = PointerButton::Left, Vector2 position = Vector2(0, 0))
    {
        mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(hub);
        record->button = button;
        record->position = position;
        return record;
    }
    // A control of class T on a rect node with a test graphic as its visual target.
    template <class T>
    mr::Ref<T> ControlOn(GameObject& node, bool enable = true)
    {
        GraphicOn<UIFixture::TestGraphic>(node);
        mr::Ref<T> control = Add<T>(node, false);
        if (enable)
            NativeOf(control)->SetEnabled(true);
        return control;
    }
    // A child filling its parent.
    GameObject& Filling(const char* name, GameObject& parent)
    {
        GameObject& node = RectNode(name, &parent, 0, 0);
        RectOf(node)->set_anchorMin(Vector2(0, 0));
        RectOf(node)->set_anchorMax(Vector2(1, 1));
        RectOf(node)->set_anchoredPosition(Vector2(0, 0));
        return node;
    }
    template <class T>
    static Color ColourOf(mr::Ref<T> graphic)
    {
        auto found = g_Colours.find(graphic->get_canvasRenderer().ObjectStart());
        return found != g_Colours.end() ? found->second : Color(1, 1, 1, 1); // as the renderer reads
    }
};

// "name:value" entries, in the order the events came.
struct EventLog
{
    std::vector<std::string> entries;
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(entries);
        return taken;
    }
};
} // namespace ControlsTestSupport
