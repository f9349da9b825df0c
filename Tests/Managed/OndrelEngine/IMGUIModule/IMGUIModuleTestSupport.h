// The managed GUI module's tests' world: the script harness with the module's assembly and the
// probe scripts of "IMGUIFixture.dll", the native GUI module created on it (its display states,
// the dispatcher), and a probe script whose OnGUI runs what the test gives it for one event.
#pragma once

#include <functional>

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/ImmediateGUIManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Support/Managed/IMGUIFixture/IMGUIFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace IMGUIModuleTest
{
class GUIWorld
{
public:
    GUIWorld() : harness({OndrelEngine::kIMGUIModuleAssembly, IMGUIFixture::kAssembly})
    {
        ReleaseIMGUIScriptingClasses();
        CreateIMGUIModule();
        IMGUIFixture::OnGUIHook() = [this](mr::Object*) {
            if (onGUI)
                onGUI();
        };
    }
    ~GUIWorld()
    {
        IMGUIFixture::OnGUIHook() = {};
        harness.DestroyAllObjects();
        DestroyIMGUIModule();
        ReleaseIMGUIScriptingClasses();
    }
    GUIWorld(const GUIWorld&) = delete;
    GUIWorld& operator=(const GUIWorld&) = delete;

    /// The probe script whose OnGUI runs `onGUI` (made on first use).
    MonoBehaviour& Probe()
    {
        if (m_Probe == nullptr)
        {
            GameObject& go = harness.NewGameObject("Probe");
            m_Probe = harness.AddScript<IMGUIFixture::GUIProbe>(go);
            m_Probe->SetUseGUILayout(false);
        }
        return *m_Probe;
    }
    /// One event through the dispatcher to the probe; answers the type it came back with.
    int32_t Send(GUIInputEvent event)
    {
        Probe();
        GetGUIManager()->DoGUI(event, true);
        return event.m_Type;
    }
    static GUIInputEvent NativeEvent(int32_t type, float x = 0.0f, float y = 0.0f)
    {
        GUIInputEvent event(0);
        event.m_Type = type;
        event.m_MousePosition = Vector2f(x, y);
        return event;
    }
    /// The engine record of a managed event.
    static GUIInputEvent& RecordOf(const mr::Ref<OndrelEngine::Event>& event)
    {
        return *reinterpret_cast<GUIInputEvent*>(event->m_OwnedNativePtr.m_Value);
    }

    ScriptHarness::Harness harness;
    std::function<void()> onGUI;

private:
    MonoBehaviour* m_Probe = nullptr;
};

template <class F>
std::string ThrownMessage(F run)
{
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return std::string(e.Object()->GetClass()->m_Name) + ": " + e.Get()->get_Message().ToUtf8();
    }
    return "none";
}
} // namespace IMGUIModuleTest
