// What the UI event tests share: a script harness with the UI assembly and its fixture, game
// objects in a hierarchy, typed script components, a fake unscaled clock and cursor lock, and a
// tear-down that empties the library's static registries.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"
#include "Managed/OndrelEngine/TextRenderingModule/TextRenderingModuleAssembly.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace UiTestSupport
{
using namespace OndrelEngine::UI;
using ManagedGameObject = OndrelEngine::GameObject;

inline float g_UnscaledTime = 0.0f;
inline int32_t g_CursorLock = 0;
inline float FakeUnscaledTime()
{
    return g_UnscaledTime;
}
inline OndrelEngine::CursorLockMode FakeCursorLock()
{
    return static_cast<OndrelEngine::CursorLockMode>(g_CursorLock);
}

class UiTest : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly}};
    ScriptingTestHarness::FakeInternalCall unscaledTime{"OndrelEngine.Time::get_unscaledTime()", &FakeUnscaledTime};
    ScriptingTestHarness::FakeInternalCall cursorLock{"OndrelEngine.Cursor::get_lockState()", &FakeCursorLock};

    UiTest()
    {
        g_UnscaledTime = 0.0f;
        g_CursorLock = 0;
        UIFixture::EventRecorder::g_ThrowOn.clear();
        UIFixture::EventRecorder::g_Hook = nullptr;
        UIFixture::RectRaycaster::g_OnRaycast = nullptr;
    }
    void TearDown() override
    {
        UIFixture::EventRecorder::g_Hook = nullptr;
        UIFixture::RectRaycaster::g_OnRaycast = nullptr;
        harness.DestroyAllObjects();
        ::DestroyRuntimeSceneManager();
        // Destroyed components leave the registries through OnDisable; what a test left behind goes.
        UiEventSystem::S().activeEventSystems->Clear();
        RaycasterRegistry::GetAll()->Clear();
        // The layout task's handler stays on the engine's re-apply event for the program's life;
        // the tests take it off again so that other tests of the event see only their own.
        OndrelEngine::RectTransform::remove_reapplyDrivenProperties(LayoutRebuildTask::S().reapplyHandler);
    }

    GameObject& Make(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject& made = harness.NewGameObject(name, active);
        if (parent != nullptr)
            made.QueryTransform()->SetParent(parent->QueryTransform());
        return made;
    }
    template <class T>
    mr::Ref<T> Add(GameObject& owner, bool enabled = true)
    {
        MonoBehaviour* behaviour = harness.AddScript<T>(owner, enabled);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(behaviour->GetInstance()));
    }
    template <class T>
    static MonoBehaviour* NativeOf(mr::Ref<T> component)
    {
        return static_cast<MonoBehaviour*>(ObjectModelTestSupport::NativeOf(component));
    }
    static mr::Ref<ManagedGameObject> W(GameObject& object) { return ObjectModelTestSupport::Wrap<ManagedGameObject>(object); }
    static std::string Name(mr::Ref<ManagedGameObject> object)
    {
        return IsNull(object) ? std::string("null") : object->get_name().ToUtf8();
    }
    size_t Logged(const std::string& text) { return harness.Log().Count(text); }
};
} // namespace UiTestSupport
