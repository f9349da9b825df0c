// What the game-utility tests share: a fixture hierarchy of managed game objects (an inactive
// branch with active children, two siblings of one name and a deep chain), a screen of a chosen
// size, managed-object helpers and the exception a call raises.
#pragma once

#include <string>
#include <vector>

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Tests/Game/GameTestSupport.h"

namespace UtilTestSupport
{
using OndrelEngine::GameObject;
using OndrelEngine::Transform;
using OndrelEngine::Vector3;
using TransformRef = mr::Ref<Transform>;

// The class name of the managed exception run raises, or "none".
template <class F>
std::string Thrown(F run)
{
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return e.Object()->GetClass()->m_Name;
    }
    return "none";
}

inline std::string Names(mr::Ref<Brelloq::ObjectUtil::TransformSequence> sequence)
{
    std::string names;
    for (TransformRef t : mr::Foreach(sequence))
        names += (names.empty() ? "" : " ") + GameTestSupport::Utf8(t->get_name());
    return names;
}

inline TransformRef MakeObject(const char* name, TransformRef parent = nullptr, bool active = true)
{
    mr::Ref<GameObject> gameObject = mr::New<GameObject>(mr::String::FromUtf8(name));
    if (parent)
        gameObject->get_transform()->SetParent(parent, false);
    gameObject->SetActive(active);
    return gameObject->get_transform();
}

inline bool Near(Vector3 a, Vector3 b, float tolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Script-side engine objects without a native object that still count as live (their natives are
// the test's fakes); made dead again at the end. Their native pointer is a zeroed block, so
// what reads a native field (the instance ID of a log line's context) reads 0.
class StandIns
{
public:
    template <class T>
    mr::Ref<T> Make()
    {
        alignas(16) static uint8_t zeroedNative[512] = {};
        mr::Ref<T> object = mr::New<T>();
        object->cachedPtr.m_Value = reinterpret_cast<intptr_t>(zeroedNative);
        m_Made.push_back(mr::Ref<OndrelEngine::Object>(object));
        return object;
    }
    ~StandIns()
    {
        for (mr::Ref<OndrelEngine::Object>& object : m_Made)
            object.get()->cachedPtr.m_Value = 0;
    }

private:
    std::vector<mr::Ref<OndrelEngine::Object>> m_Made;
};

// A screen of 1024 × 768 pixels (or the size set) while alive.
struct FakeScreen
{
    static inline int32_t width = 1024;
    static inline int32_t height = 768;
    ScriptingTestHarness::FakeInternalCall widthCall{"OndrelEngine.Screen::get_width()", +[]() { return width; }};
    ScriptingTestHarness::FakeInternalCall heightCall{"OndrelEngine.Screen::get_height()", +[]() { return height; }};
    FakeScreen(int32_t w = 1024, int32_t h = 768)
    {
        width = w;
        height = h;
    }
};

// root
//   a (rotated, scaled) / a1
//   b (inactive) / b1, b2
//   twin, twin
//   chain0 / chain1 / chain2 / chain3 / chain4
class HierarchyTest : public GameTestSupport::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        root = MakeObject("root");
        a = MakeObject("a", root);
        a1 = MakeObject("a1", a);
        b = MakeObject("b", root, false);
        MakeObject("b1", b);
        MakeObject("b2", b);
        twin0 = MakeObject("twin", root);
        twin1 = MakeObject("twin", root);
        TransformRef at = root;
        for (int i = 0; i < 5; ++i)
            chain.push_back(at = MakeObject(("chain" + std::to_string(i)).c_str(), at));
    }

    TransformRef root, a, a1, b, twin0, twin1;
    std::vector<TransformRef> chain;
};
} // namespace UtilTestSupport
