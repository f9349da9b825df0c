// The Input and Gyroscope script API over scripted input-manager states and the shell's touch
// table: key and mouse-button codes, one-frame presses, named axes and buttons, the pointer and
// composition state, touches frame by frame, and the gyroscope's start and stop.
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SimulateMouseWithTouches.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/TouchScreenStage.h"

namespace
{
using ObjectModelTestSupport::ThrownMessage;
using OndrelEngine::Input;
using ManagedTouch = OndrelEngine::Touch;

// The script's touch is the engine record's first 68 bytes, field for field.
static_assert(sizeof(ManagedTouch) == 68 && sizeof(::Touch) == 68);
// The size check alone would still pass if two fields of equal size changed places. The offsets
// catch that at compile time, and TouchesFrameByFrame relies on them when it compares the two
// records as raw bytes.
static_assert(offsetof(ManagedTouch, m_FingerId) == offsetof(::Touch, fingerId) &&
              offsetof(ManagedTouch, m_Position) == offsetof(::Touch, position) &&
              offsetof(ManagedTouch, m_RawPosition) == offsetof(::Touch, rawPosition) &&
              offsetof(ManagedTouch, m_PositionDelta) == offsetof(::Touch, deltaPosition) &&
              offsetof(ManagedTouch, m_TimeDelta) == offsetof(::Touch, deltaTime) &&
              offsetof(ManagedTouch, m_TapCount) == offsetof(::Touch, tapCount) &&
              offsetof(ManagedTouch, m_Phase) == offsetof(::Touch, phase) && offsetof(ManagedTouch, m_Type) == offsetof(::Touch, type) &&
              offsetof(ManagedTouch, m_Pressure) == offsetof(::Touch, pressure) &&
              offsetof(ManagedTouch, m_maximumPossiblePressure) == offsetof(::Touch, maximumPossiblePressure) &&
              offsetof(ManagedTouch, m_Radius) == offsetof(::Touch, radius) &&
              offsetof(ManagedTouch, m_RadiusVariance) == offsetof(::Touch, radiusVariance) &&
              offsetof(ManagedTouch, m_AltitudeAngle) == offsetof(::Touch, altitudeAngle) &&
              offsetof(ManagedTouch, m_AzimuthAngle) == offsetof(::Touch, azimuthAngle));

// These counters sit at namespace scope because the shell hooks installed in SetUp are lambdas
// without captures. SetUp zeroes both, so counts don't carry over from one test to the next.
int g_MotionStarts = 0;
int g_GyroStops = 0;

// A 320 x 480 point root view on a 640 x 960 pixel screen.
class InputApi : public ::testing::Test, protected TestSupport::TouchScreenStage
{
protected:
    // Puts a fresh InputManager into the manager slot for the test. The earlier manager has to be
    // read before SetGameManager replaces it, since TearDown puts that pointer back.
    void SetUp() override
    {
        Install([](ShellInterface& shell) {
            shell.StartMotionSensors = [] { ++g_MotionStarts; };
            shell.StopGyroUpdates = [] { ++g_GyroStops; };
            shell.IsGyroAvailable = [] { return true; };
        });
        m_PreviousInput = GetGameManager(kInputManagerIndex);
        m_Input = static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        m_Input->Reset();
        // Axes left by Reset are dropped, so the name lookups in the tests can match just what
        // AddAxis adds.
        m_Input->GetAxes().clear();
        SetGameManager(kInputManagerIndex, m_Input);
        ResetInput();
        // The counters are zeroed last, so a hook that runs during set-up doesn't count towards a
        // test's expectations.
        g_MotionStarts = 0;
        g_GyroStops = 0;
    }
    // The previous manager returns to the slot before m_Input is deleted. In the other order the
    // slot would for a moment point to a destroyed object.
    void TearDown() override
    {
        Restore();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
    }

    // Appends one axis. Names may repeat, and the order of calls is the order in the list, which
    // decides ties in GetAxisRaw. The value goes into m_RawValue for a key axis and into m_Value
    // for the other kinds, so GetAxisRaw has to pick the field by kind to give the expected
    // answers.
    void AddAxis(const char* name, int32_t type, float value, int32_t positiveButton = 0)
    {
        InputAxis axis;
        axis.SetName(name);
        axis.m_Type = type;
        (type == InputAxis::kKeyOrButton ? axis.m_RawValue : axis.m_Value) = value;
        axis.m_PositiveButton = positiveButton;
        m_Input->GetAxes().push_back(axis);
    }

    // Built with the fixture, so it exists before SetUp runs and lasts until after TearDown.
    ScriptHarness::Harness harness;
    GameManager* m_PreviousInput = nullptr;
    // Owned by the fixture: made in SetUp and deleted in TearDown, even if a test has taken it out
    // of the manager slot meanwhile.
    InputManager* m_Input = nullptr;
};

// Checks the edges of the code ranges first: keys 0 and 669 are accepted while -1 and 670 throw,
// and mouse button 6 is accepted while -1 and 7 throw. After that it follows a key and a mouse
// button over frame boundaries.
TEST_F(InputApi, KeyAndMouseButtonCodes)
{
    const std::string badKey = "ArgumentException: Invalid KeyCode enum.";
    const std::string badButton = "ArgumentException: Invalid mouse button index.";
    struct Case
    {
        const char* what;
        std::function<bool()> call;
        // Holds the exception type and message as ThrownMessage returns them, or "none" when the
        // call is expected to return.
        std::string thrown;
    };
    const Case cases[] = {
        {"key 0", [] { return Input::GetKeyInt(0); }, "none"},
        {"key down 0", [] { return Input::GetKeyDownInt(0); }, "none"},
        {"key 670", [] { return Input::GetKeyInt(670); }, badKey},
        {"key -1", [] { return Input::GetKeyInt(-1); }, badKey},
        {"key down 670", [] { return Input::GetKeyDownInt(670); }, badKey},
        {"key down -1", [] { return Input::GetKeyDownInt(-1); }, badKey},
        {"key 669", [] { return Input::GetKeyInt(669); }, "none"},
        {"button 7", [] { return Input::GetMouseButton(7); }, badButton},
        {"button -1", [] { return Input::GetMouseButton(-1); }, badButton},
        {"button down -1", [] { return Input::GetMouseButtonDown(-1); }, badButton},
        {"button up 7", [] { return Input::GetMouseButtonUp(7); }, badButton},
        {"button 6", [] { return Input::GetMouseButton(6); }, "none"},
    };
    for (const Case& c : cases)
    {
        // Starting from true shows that the false comes from the call itself. A call that throws
        // leaves it true, which is why the result is checked just for the "none" rows.
        bool result = true;
        EXPECT_EQ(ThrownMessage([&] { result = c.call(); }), c.thrown) << c.what;
        if (c.thrown == "none")
        {
            EXPECT_FALSE(result) << c.what;
        }
    }

    // A press and release inside one frame: held-or-pressed and pressed, not held afterwards.
    const int32_t space = static_cast<int32_t>(OndrelEngine::KeyCode::Space);
    // The press is remembered until ClearFrameState even though the release follows at once.
    // Without that, a tap shorter than a frame would go unseen by a script that polls once per
    // frame.
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    EXPECT_TRUE(Input::GetKey(OndrelEngine::KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(OndrelEngine::KeyCode::Space));
    m_Input->ClearFrameState();
    EXPECT_FALSE(Input::GetKey(OndrelEngine::KeyCode::Space));

    // Mouse button b is key 323 + b: held, pressed and released as the key.
    m_Input->SetKeyState(325, true);
    // Key 325 is 323 + 2, so button 2 answers. Button 1 would be key 324, which stays untouched.
    EXPECT_TRUE(Input::GetMouseButton(2));
    EXPECT_TRUE(Input::GetMouseButtonDown(2));
    EXPECT_FALSE(Input::GetMouseButtonUp(2));
    EXPECT_FALSE(Input::GetMouseButton(1));
    m_Input->ClearFrameState();
    // Clearing the frame state ends the press but not the hold, because no release has arrived
    // yet.
    EXPECT_TRUE(Input::GetMouseButton(2));
    EXPECT_FALSE(Input::GetMouseButtonDown(2));
    m_Input->SetKeyState(325, false);
    // Unlike the space key above, this press belongs to an earlier frame, so the release makes the
    // button read as not held at once.
    EXPECT_FALSE(Input::GetMouseButton(2));
    EXPECT_TRUE(Input::GetMouseButtonUp(2));
    EXPECT_TRUE(Input::GetKeyInt(323 + 2) == Input::GetMouseButton(2));
}

TEST_F(InputApi, AxesAndButtonsByName)
{
    // The log has to start empty because the test ends by requiring that no lookup, not even of an
    // unknown name, wrote an entry.
    harness.Log().Clear(); // what start-up logged
    AddAxis("Horizontal", InputAxis::kKeyOrButton, 0.5f);
    AddAxis("Horizontal", InputAxis::kMouseMovement, -0.75f);
    AddAxis("Tie", InputAxis::kKeyOrButton, 0.5f);
    AddAxis("Tie", InputAxis::kJoystickAxis, -0.5f);
    // Key 97 belongs to a mouse-movement entry and key 100 to a key entry of the same name, so the
    // button checks below can tell which of the two is consulted.
    AddAxis("Fire", InputAxis::kMouseMovement, 1.0f, 97);
    AddAxis("Fire", InputAxis::kKeyOrButton, 0.0f, 100);
    AddAxis("Jump", InputAxis::kJoystickAxis, 0.0f, 32);

    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String::FromUtf8("Horizontal")), -0.75f); // larger magnitude
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String::FromUtf8("Tie")), 0.5f);           // first on a tie
    // A name that no axis has reads as 0, with neither an exception nor a log entry.
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String::FromUtf8("Unknown")), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String::FromUtf8("")), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String()), 0.0f);
    // Names past the short ASCII form take the converted one: the same answers.
    const std::string longName(80, 'x');
    // This name leaves the short form by its non-ASCII letter, the next one by its length of 80
    // characters.
    AddAxis("Höhe", InputAxis::kKeyOrButton, 0.25f);
    AddAxis(longName.c_str(), InputAxis::kKeyOrButton, -0.25f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String::FromUtf8("Höhe")), 0.25f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String::FromUtf8(longName.c_str())), -0.25f);
    // The first 64 characters of the long name match no axis. A lookup that compared a cut-off
    // name would return -0.25 here.
    EXPECT_FLOAT_EQ(Input::GetAxisRaw(mr::String::FromUtf8(longName.substr(0, 64).c_str())), 0.0f);

    // Only key-kind axes answer buttons.
    m_Input->SetKeyState(97, true);
    // Keys 97 and 32 are now down, yet they are named by a mouse-movement and a joystick axis, so
    // neither "Fire" nor "Jump" counts as pressed.
    m_Input->SetKeyState(32, true);
    EXPECT_FALSE(Input::GetButtonDown(mr::String::FromUtf8("Fire")));
    EXPECT_FALSE(Input::GetButtonDown(mr::String::FromUtf8("Jump")));
    m_Input->SetKeyState(100, true);
    // The key entry is the second one called "Fire", so the search must go on past a first entry
    // of the same name. The next check shows that case matters.
    EXPECT_TRUE(Input::GetButtonDown(mr::String::FromUtf8("Fire")));
    EXPECT_FALSE(Input::GetButtonDown(mr::String::FromUtf8("fire")));
    EXPECT_FALSE(Input::GetButtonDown(mr::String()));
    EXPECT_FALSE(Input::GetButtonDown(mr::String::FromUtf8("")));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(InputApi, PointerCompositionAndConstants)
{
    m_Input->SetMousePosition(Vector2f(12.5f, 40.0f));
    // The scroll is taken from the third and fourth components, so this value reads back as (-3,
    // 4). Four different numbers make a mixed-up component visible.
    m_Input->SetMouseDelta(Vector4f(1.0f, 2.0f, -3.0f, 4.0f));
    const OndrelEngine::Vector3 position = Input::get_mousePosition();
    EXPECT_EQ(std::vector<float>({position.x, position.y, position.z}), std::vector<float>({12.5f, 40.0f, 0.0f}));
    const OndrelEngine::Vector2 scroll = Input::get_mouseScrollDelta();
    EXPECT_EQ(std::vector<float>({scroll.x, scroll.y}), std::vector<float>({-3.0f, 4.0f}));
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_TRUE(Input::get_touchSupported());

    Input::set_imeCompositionMode(OndrelEngine::IMECompositionMode::On);
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 1);
    EXPECT_EQ(Input::get_imeCompositionMode(), OndrelEngine::IMECompositionMode::On);
    Input::set_compositionCursorPos(OndrelEngine::Vector2(3.0f, 7.0f));
    // One component is read from the engine side and the other through the script API, so the two
    // checks together cover both directions.
    EXPECT_EQ(m_Input->GetCompositionCursorPos().y, 7.0f);
    EXPECT_EQ(Input::get_compositionCursorPos().x, 3.0f);
    mr::String first = Input::get_compositionString();
    EXPECT_EQ(first.ToUtf8(), "");
    // With no composition the script gets an empty string object, not a null reference.
    EXPECT_NE(first.ObjectStart(), nullptr);
}

// The text field asks every frame: without a composition it gets the shared empty string, and a
// composition's string is made once per text.
TEST_F(InputApi, CompositionStringIsMadeOnlyWhenItsTextChanges)
{
    // ObjectStart compares object identity, not text. A newly made empty string would have the
    // right text and still fail.
    EXPECT_EQ(Input::get_compositionString().ObjectStart(), mr::String::Empty().ObjectStart());
    EXPECT_EQ(Input::get_compositionString().ObjectStart(), mr::String::Empty().ObjectStart());
    m_Input->SetCompositionString("ka");
    // The handle stays in scope, so both strings exist when their addresses are compared further
    // down, and different addresses do mean different objects.
    mr::String first = Input::get_compositionString();
    EXPECT_EQ(first.ToUtf8(), "ka");
    EXPECT_EQ(Input::get_compositionString().ObjectStart(), first.ObjectStart());
    m_Input->SetCompositionString("kan");
    mr::String second = Input::get_compositionString();
    EXPECT_EQ(second.ToUtf8(), "kan");
    EXPECT_NE(second.ObjectStart(), first.ObjectStart());
    EXPECT_EQ(first.ToUtf8(), "ka") << "a string handed out never changes";
    EXPECT_EQ(Input::get_compositionString().ObjectStart(), second.ObjectStart());
    m_Input->SetCompositionString("");
    EXPECT_EQ(Input::get_compositionString().ObjectStart(), mr::String::Empty().ObjectStart());
    // The text returns after an empty one. Just the text is checked, so whether the earlier object
    // is reused stays open.
    m_Input->SetCompositionString("kan");
    EXPECT_EQ(Input::get_compositionString().ToUtf8(), "kan");
    // Without an input manager there is no composition.
    SetGameManager(kInputManagerIndex, nullptr);
    EXPECT_EQ(Input::get_compositionString().ObjectStart(), mr::String::Empty().ObjectStart());
    SetGameManager(kInputManagerIndex, m_Input);
}

// Follows two touches over three frames. The tap is Began, then Ended, then gone; the resting
// finger is Began, then Stationary, so the counts are 2, 2 and 1.
TEST_F(InputApi, TouchesFrameByFrame)
{
    EXPECT_EQ(Input::get_touchCount(), 0);
    EXPECT_EQ(ThrownMessage([] { Input::GetTouch(0); }), "ArgumentException: Index out of bounds.");

    // Began and ended before the frame: began now, ended in the next frame.
    NSRef<UITouch> tap = Began({80, 120});
    // Both events of the tap arrive before the first UpdateTouchesForFrame. The Ended phase is
    // held back a frame, so a script sees the beginning of even the shortest tap.
    Change(tap.Get(), UITouchPhaseEnded, {80, 120});
    NSRef<UITouch> finger = Began({10, 10});
    UpdateTouchesForFrame();
    ASSERT_EQ(Input::get_touchCount(), 2);
    ManagedTouch first = Input::GetTouch(0);
    ::Touch published{};
    ASSERT_TRUE(GetTouch(0, published));
    // The script's copy must equal the engine's published record in all 68 bytes, not just in the
    // fields read below.
    EXPECT_EQ(std::memcmp(&first, &published, 68), 0);
    EXPECT_EQ(first.get_touchPhase(), OndrelEngine::TouchPhase::Began);
    EXPECT_EQ(first.get_fingerIdentifier(), 0);
    // Points become pixels at a scale of 2, and y turns to count from the bottom: x is 80 * 2 =
    // 160 and y is 960 - 120 * 2 = 720.
    EXPECT_FLOAT_EQ(first.get_screenPosition().x, 160.0f);
    EXPECT_FLOAT_EQ(first.get_screenPosition().y, 720.0f);
    EXPECT_EQ(first.get_tapCounter(), 1);
    EXPECT_EQ(first.get_touchType(), OndrelEngine::TouchType::Direct);
    EXPECT_EQ(Input::GetTouch(1).get_fingerIdentifier(), 1); // slot numbers
    EXPECT_EQ(ThrownMessage([] { Input::GetTouch(2); }), "ArgumentException: Index out of bounds.");
    EXPECT_EQ(ThrownMessage([] { Input::GetTouch(-1); }), "ArgumentException: Index out of bounds.");

    UpdateTouchesForFrame();
    EXPECT_EQ(Input::GetTouch(0).get_touchPhase(), OndrelEngine::TouchPhase::Ended);
    // A touch without events this frame is stationary with no movement.
    const ManagedTouch still = Input::GetTouch(1);
    EXPECT_EQ(still.get_touchPhase(), OndrelEngine::TouchPhase::Stationary);
    EXPECT_EQ(still.m_PositionDelta.x, 0.0f);
    EXPECT_EQ(still.m_PositionDelta.y, 0.0f);
    // The ended tap leaves the table one frame after its last phase was shown, so just the resting
    // finger remains.
    UpdateTouchesForFrame();
    EXPECT_EQ(Input::get_touchCount(), 1);
}

TEST_F(InputApi, MainGyroscopeStartsAndStopsTheMotionManager)
{
    mr::Ref<OndrelEngine::Gyroscope> gyro = Input::get_mainGyroscope();
    EXPECT_EQ(gyro->m_GyroIndex, 0);
    EXPECT_EQ(Input::get_mainGyroscope().ObjectStart(), gyro.ObjectStart()); // made once
    gyro->set_enabled(true);
    // Enabling reaches the StartMotionSensors hook and disabling reaches StopGyroUpdates. The
    // counters show one call for each switch.
    EXPECT_EQ(g_MotionStarts, 1);
    gyro->set_enabled(false);
    EXPECT_EQ(g_GyroStops, 1);
    // Any index reaches the one gyroscope.
    OndrelEngine::Gyroscope::setEnabled_Internal(5, true);
    // The count goes from 1 to 2, so index 5 is neither rejected nor ignored.
    EXPECT_EQ(g_MotionStarts, 2);
}
} // namespace
