// What the object-model script API tests share: a script harness with the object-model fixture
// assembly, wrappers of engine objects, the class and message of a thrown managed exception, log
// searches, and a tear-down that deletes whatever the scripts created beyond the harness's own.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/Managed/ObjectModelFixture/ObjectModelFixture.h"
#include "Tests/Support/Managed/ScriptEventsFixture/ScriptEventsFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace ObjectModelTestSupport
{
// The managed wrapper of an engine object, as type T.
template <class T>
mr::Ref<T> Wrap(Object& object)
{
    return mr::Ref<T>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&object)));
}

// A game object named `name` with a rect transform, awake; the caller destroys it.
inline GameObject& NewRectObject(const char* name)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name);
    Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
    rect->Reset();
    go->AddComponentInternal(static_cast<Component*>(rect));
    go->Activate();
    return *go;
}

template <class R>
Object* NativeOf(R wrapper)
{
    return static_cast<Object*>(Scripting::GetNativePtrFromWrapper(wrapper.ObjectStart()));
}

// "Class: message" of the managed exception `run` throws, or "none".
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

template <class F>
std::string ThrownClass(F run)
{
    const std::string text = ThrownMessage(run);
    return text.substr(0, text.find(':'));
}

// "<game object>.<class>" of a component wrapper (the script class for scripts), or "null".
// "x,y,z" of a managed vector, for failure messages.
inline std::string Text(OndrelEngine::Vector3 v)
{
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

inline std::string Owner(mr::Ref<OndrelEngine::Component> found)
{
    if (found.ObjectStart() == nullptr)
        return "null";
    Component* native = static_cast<Component*>(NativeOf(found));
    return std::string(native->GetGameObject()->GetName()) + "." + found->GetClass()->m_Name;
}

template <class T>
std::string Owners(mr::Array<mr::Ref<T>> found)
{
    std::string text;
    for (int32_t i = 0; i < found.get_Length(); ++i)
    {
        mr::Ref<OndrelEngine::Component> element = mr::Ref<OndrelEngine::Component>::FromObject(found[i].Get().ObjectStart());
        text += (i == 0 ? "" : ",") + (element.ObjectStart() != nullptr ? Owner(element) : std::string());
    }
    return text;
}

class ObjectModelTest : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{ObjectModelFixture::kAssembly, ScriptEventsFixture::kAssembly}};

    template <class T>
    MonoBehaviour* AddScript(GameObject& gameObject, bool enabled = true)
    {
        return harness.AddScript<T>(gameObject, enabled);
    }

    bool LogContains(const std::string& text) { return CountLog(text) > 0; }
    int CountLog(const std::string& text)
    {
        int count = 0;
        for (const auto& entry : harness.Log().Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // Game objects made by scripts (constructors, clones, added components' scripts) are not the
    // harness's: they go here, children first, then the scene manager a test made.
    void TearDown() override
    {
        harness.DestroyAllObjects();
        DestroyRuntimeSceneManager();
    }
};
} // namespace ObjectModelTestSupport
