// What the tween, condition and step tests share: the game harness with Time.deltaTime answering
// a fixed frame time (1/60 s unless a test changes it), scripts added to objects that wake at once
// or later, and float cells that record the frame of each write.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Game/Ease/EaseUtil.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Support/Managed/GameFixture/TweenFixture.h"

namespace TweenTestSupport
{
inline constexpr float kFrame = 1.0f / 60.0f;
inline float g_DeltaTime = kFrame;

class TweenTest : public GameTestSupport::GameTest
{
public:
    ScriptingTestHarness::FakeInternalCall deltaTime{"OndrelEngine.Time::get_deltaTime()", +[]() { return g_DeltaTime; }};

    void SetUp() override
    {
        GameTest::SetUp();
        g_DeltaTime = kFrame;
    }
    void TearDown() override
    {
        Brelloq::EaseUtil::StaticsStorage().reportedTypes = nullptr;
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
