// What the gesture kit's and the camera rig's tests share: the engine's touches, mouse and keys as
// a test scripts them (fakes of the input bindings), and a scene with the kit's touch manager.
#pragma once

#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Platform/Gestures/InputTouchSource.h"
#include "Platform/Gestures/TouchManager.h"
#include "Platform/Gestures/TransformGesture.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"
#include "Tests/Support/Managed/GameFixture/GestureFixture.h"

namespace InputTestSupport
{
struct ScriptedInput
{
    std::vector<OndrelEngine::Touch> touches;
    bool down = false, held = false, up = false, alt = false;
    OndrelEngine::Vector3 mouse{0, 0, 0};
};
inline ScriptedInput g_Input;

inline OndrelEngine::Touch MakeTouch(int finger, OndrelEngine::TouchPhase phase, float x, float y)
{
    OndrelEngine::Touch touch{};
    touch.m_FingerId = finger;
    touch.m_Phase = phase;
    touch.m_Position = OndrelEngine::Vector2(x, y);
    return touch;
}

class InputTest : public TweenTestSupport::TweenTest
{
public:
    using Fake = ScriptingTestHarness::FakeInternalCall;
    // Under the names the other input tests register theirs with: a name with its parameter list
    // and one without are two registrations, and the first one found answers.
    Fake touchCount{"OndrelEngine.Input::get_touchCount()", +[]() { return static_cast<int32_t>(g_Input.touches.size()); }};
    Fake getTouch{"OndrelEngine.Input::INTERNAL_CALL_GetTouch", +[](int32_t index, OndrelEngine::Touch* out) {
                      *out = g_Input.touches.at(static_cast<size_t>(index));
                  }};
    Fake buttonDown{"OndrelEngine.Input::GetMouseButtonDown(System.Int32)", +[](int32_t button) { return button == 0 && g_Input.down; }};
    Fake button{"OndrelEngine.Input::GetMouseButton(System.Int32)", +[](int32_t button) { return button == 0 && (g_Input.held || g_Input.down); }};
    Fake buttonUp{"OndrelEngine.Input::GetMouseButtonUp(System.Int32)", +[](int32_t button) { return button == 0 && g_Input.up; }};
    Fake mousePosition{"OndrelEngine.Input::INTERNAL_get_mousePosition(OndrelEngine.Vector3&)", +[](OndrelEngine::Vector3* out) { *out = g_Input.mouse; }};
    Fake key{"OndrelEngine.Input::GetKeyInt(System.Int32)", +[](int32_t code) { return (code == 307 || code == 308) && g_Input.alt; }};

    void SetUp() override
    {
        TweenTest::SetUp();
        g_Input = ScriptedInput();
    }
    void TearDown() override
    {
        harness.DestroyAllObjects();
        g_Input = ScriptedInput();
        Gestures::Gesture::StaticsStorage().enabled = nullptr;
        Gestures::TouchManager::StaticsStorage().instance = nullptr;
        TweenTest::TearDown();
    }
    mr::Ref<Gestures::TouchManager> NewManager(const char* name = "touch manager")
    {
        return Add<Gestures::TouchManager>(harness.NewGameObject(name));
    }
    // The frames' records from the given frame on, as "<frames since then> <tag>".
    std::vector<std::string> RecordsSince(int startFrame)
    {
        std::vector<std::string> records;
        for (const std::string& line : TakeFrames())
        {
            const size_t space = line.find(' ');
            records.push_back(std::to_string(std::stoi(line.substr(0, space)) - startFrame) + line.substr(space));
        }
        return records;
    }
    int Frame() { return harness.Clock().frameCount; }
};
} // namespace InputTestSupport
