// What the tween, condition and step tests share: the game harness with Time.deltaTime answering
// a fixed frame time (1/60 s unless a test changes it), scripts added to objects that wake at once
// or later, and float cells that record the frame of each write.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Game/Ease/EaseUtil.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Support/Managed/GameFixture/TweenFixture.h"

namespace TweenTestSupport
{
inline constexpr float kFrame = 1.0f / 60.0f;
inline float g_DeltaTime = kFrame;

// Canvas groups and sprite renderers that the engine cannot make here: managed stand-ins (a fake
// native pointer) that a component's GetComponent<T> finds on their game object, with their
// alpha and colour kept by the fakes of their bindings.
struct StandIn
{
    mr::Object* gameObject;
    mr::Object* component;
};
inline std::vector<StandIn> g_StandIns;
inline std::vector<std::pair<mr::Object*, float>> g_Alpha;
inline std::vector<std::pair<mr::Object*, OndrelEngine::Color>> g_Colors;
inline void (*g_RealFastPath)(ScriptingObjectPtr, ScriptingObjectPtr, mr::IntPtr) = nullptr;

template <class V>
V& ValueOf(std::vector<std::pair<mr::Object*, V>>& values, mr::Object* key, V initial)
{
    for (auto& [owner, value] : values)
        if (owner == key)
            return value;
    values.push_back({key, initial});
    return values.back().second;
}

inline void FastPathWithStandIns(ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr slot)
{
    mr::Ref<OndrelEngine::Component> component = mr::Ref<OndrelEngine::Component>::FromObject(static_cast<mr::Object*>(self));
    mr::Object* gameObject = component->get_gameObject().ObjectStart();
    mr::Ref<System::Type> wanted = mr::Ref<System::Type>::FromObject(static_cast<mr::Object*>(type));
    for (const StandIn& standIn : g_StandIns)
        if (standIn.gameObject == gameObject && wanted->IsInstanceOfType(mr::Ref<mr::Object>::FromObject(standIn.component)))
        {
            *reinterpret_cast<mr::Object**>(slot.m_Value) = standIn.component;
            return;
        }
    g_RealFastPath(self, type, slot);
}

class TweenTest : public GameTestSupport::GameTest
{
public:
    static constexpr intptr_t kStandInNative = 0x5EED;
    static void* RealFunction(const char* name) { return ScriptingTestHarness::RegisteredInternalCall(name); }
    static constexpr const char* kFastPath = "OndrelEngine.Component::GetComponentFastPath";
    bool fastPathSaved = (g_RealFastPath = reinterpret_cast<decltype(g_RealFastPath)>(RealFunction(kFastPath))) != nullptr;
    ScriptingTestHarness::FakeInternalCall fastPath{kFastPath, &FastPathWithStandIns};
    ScriptingTestHarness::FakeInternalCall getAlpha{"OndrelEngine.CanvasGroup::get_alpha",
        +[](ScriptingObjectPtr self) { return ValueOf(g_Alpha, static_cast<mr::Object*>(self), 1.0f); }};
    ScriptingTestHarness::FakeInternalCall setAlpha{"OndrelEngine.CanvasGroup::set_alpha",
        +[](ScriptingObjectPtr self, float value) { ValueOf(g_Alpha, static_cast<mr::Object*>(self), 1.0f) = value; }};
    ScriptingTestHarness::FakeInternalCall getColor{"OndrelEngine.SpriteRenderer::INTERNAL_get_color",
        +[](ScriptingObjectPtr self, OndrelEngine::Color* out) { *out = ValueOf(g_Colors, static_cast<mr::Object*>(self), OndrelEngine::Color(1, 1, 1, 1)); }};
    ScriptingTestHarness::FakeInternalCall setColor{"OndrelEngine.SpriteRenderer::INTERNAL_set_color",
        +[](ScriptingObjectPtr self, OndrelEngine::Color* value) { ValueOf(g_Colors, static_cast<mr::Object*>(self), OndrelEngine::Color(1, 1, 1, 1)) = *value; }};

    // A stand-in component of type T on the object.
    template <class T>
    mr::Ref<T> StandInOn(GameObject& gameObject)
    {
        mr::Ref<T> component = mr::New<T>();
        component->cachedPtr.m_Value = kStandInNative;
        g_StandIns.push_back({GameTestSupport::Wrap<OndrelEngine::GameObject>(gameObject).ObjectStart(), component.ObjectStart()});
        m_StandIns.push_back(mr::Ref<OndrelEngine::Object>(component));
        return component;
    }
    std::vector<mr::Ref<OndrelEngine::Object>> m_StandIns;

    ScriptingTestHarness::FakeInternalCall deltaTime{"OndrelEngine.Time::get_deltaTime", +[]() { return g_DeltaTime; }};

    void SetUp() override
    {
        GameTest::SetUp();
        g_DeltaTime = kFrame;
    }
    void TearDown() override
    {
        Brelloq::EaseUtil::StaticsStorage().reportedTypes = nullptr;
        for (mr::Ref<OndrelEngine::Object> standIn : m_StandIns)
            standIn->cachedPtr.m_Value = 0;
        g_StandIns.clear();
        g_Alpha.clear();
        g_Colors.clear();
        GameTest::TearDown();
    }

    template <class T>
    static mr::Ref<T> ManagedOf(MonoBehaviour* script)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    // A script on the object (woken at once when the object is active).
    template <class T>
    mr::Ref<T> Add(GameObject& gameObject)
    {
        return ManagedOf<T>(harness.AddScript<T>(gameObject));
    }
    // An object that wakes its scripts only when Wake activates it.
    GameObject& Sleeping(const char* name) { return harness.NewGameObject(name, false); }
    static void Wake(GameObject& gameObject) { gameObject.Activate(); }

    // A float cell whose writes are recorded as (frame, value).
    mr::Ref<GameFixture::FloatCell> Cell(float value = 0.0f)
    {
        mr::Ref<GameFixture::FloatCell> cell = mr::New<GameFixture::FloatCell>();
        cell->value = value;
        return cell;
    }
    int Errors() { return CountLogOfType(LogType_Error); }
    int Count(const std::string& text) { return CountLog(text); }
    void Frames(int count) { Steps(count, kFrame); }
};
} // namespace TweenTestSupport
