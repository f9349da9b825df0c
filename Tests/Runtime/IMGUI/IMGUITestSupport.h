// The immediate-mode GUI tests' world: the script harness with the managed GUI module, the
// recorder assembly (whose GUIUtility, Event and GUI methods record their calls, and which the
// GUI class cache is pointed at) and the probe scripts, the IMGUI module created on it, and probe
// scripts whose OnGUI runs a per-script action given by the test.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/ImmediateGUIManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Support/Managed/IMGUIFixture/IMGUIFixture.h"
#include "Tests/Support/Managed/ModuleCachesFixture/ModuleCachesFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace IMGUITest
{
class World
{
public:
    using Action = std::function<void(DisplayGUIState& state)>;

    World() : harness({"OndrelEngine.IMGUIModule.dll", ModuleCachesFixture::kIMGUIRecorderAssembly, IMGUIFixture::kAssembly})
    {
        ReleaseIMGUIScriptingClasses();
        ModuleCachesFixture::RedirectModuleCachesToRecorders();
        harness.Log().Clear(); // the real module's misses, before the redirection
        ModuleCachesFixture::Calls().clear();
        ModuleCachesFixture::Objects().clear();
        CreateIMGUIModule();
        IMGUIFixture::OnGUIHook() = [this](mr::Object* self) {
            MonoBehaviour* script = static_cast<MonoBehaviour*>(Scripting::GetNativePtrFromWrapper(self));
            auto it = names.find(script);
            if (it == names.end())
                return;
            DisplayGUIState& state = GetCurrentGUIState();
            calls.push_back(it->second + ":" + std::to_string(state.Event().m_Type));
            if (actions[it->second])
                actions[it->second](state);
        };
    }
    ~World()
    {
        IMGUIFixture::OnGUIHook() = {};
        ModuleCachesFixture::WindowFunction() = {};
        harness.DestroyAllObjects();
        DestroyIMGUIModule();
        ReleaseIMGUIScriptingClasses();
        ReleaseConnectScriptingClasses();
        ModuleCachesFixture::Calls().clear();
        ModuleCachesFixture::Objects().clear();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// A probe script on its own game object; `layout` false skips the layout call.
    MonoBehaviour* AddProbe(const std::string& name, bool layout = true)
    {
        GameObject& go = harness.NewGameObject(name.c_str());
        MonoBehaviour* script = harness.AddScript<IMGUIFixture::GUIProbe>(go);
        script->SetUseGUILayout(layout);
        names[script] = name;
        gameObjects[name] = &go;
        return script;
    }

    /// One event through the dispatcher; answers the type it came back with.
    int32_t Send(GUIInputEvent event, bool input = true)
    {
        GetGUIManager()->DoGUI(event, input);
        return event.m_Type;
    }
    static GUIInputEvent Event(int32_t type, float x = 0.0f, float y = 0.0f, int display = 0)
    {
        GUIInputEvent event(display);
        event.m_Type = type;
        event.m_MousePosition = Vector2f(x, y);
        return event;
    }
    static GUIInputEvent Key(uint16_t character, int32_t modifiers = 0)
    {
        GUIInputEvent event = Event(GUIInputEvent::kKeyDown);
        event.m_Character = character;
        event.m_Modifiers = modifiers;
        return event;
    }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    ScriptHarness::Harness harness;
    std::map<MonoBehaviour*, std::string> names;
    std::map<std::string, Action> actions;
    std::map<std::string, GameObject*> gameObjects;
    std::vector<std::string> calls;
};
} // namespace IMGUITest
