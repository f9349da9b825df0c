/*
 * Exercises the input manager from key names up to stored data: keys, mouse and joystick values go
 * in through setters, an update turns them into axis values, and the queries are compared with
 * worked numbers. The fixture creates a fresh manager with the default axes for each test that
 * uses it and deletes whatever the test produced. Within a frame the order is input, update,
 * query, then ClearFrameState, which ends the press and release marks. The storage tests write
 * either a real manager or a hand-built image with free button texts, then read it into other
 * managers. The last test covers the cursor record, which is static state and so is released after
 * each fixture test.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Input/Cursor.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
// Passed as a template argument, so that StoredInputManager can wrap an InputManager pointer and
// go through Store, WriteBytes, ReadBytes and CheckedRead like a plain struct.
struct InputManagerTypeName
{
    static constexpr const char* kTypeName = "InputManager";
};
using StoredInputManager = ObjectTransferVia<InputManagerTypeName>;

// An axis as another writer stores it: the buttons as any text.
struct StoredAxis
{
    std::string name;
    std::string buttons[4]; // negative, positive, alt negative, alt positive
    int32_t type = 0;
    static const char* GetTypeString() { return "InputAxis"; }
    // Sets no version, whereas the element written by a real manager is expected to carry version
    // 3. The field order is the one the round-trip test checks.
    template<class T>
    void Transfer(T& transfer)
    {
        // One empty string serves both descriptive fields, which works because this struct is only
        // ever written, so nothing is read back into it.
        std::string empty;
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(empty, "descriptiveName");
        transfer.Transfer(empty, "descriptiveNegativeName");
        // The order matches the indices of buttons: index 0 is the negative button and index 1 the
        // positive one, the reverse of the column order in the default-axes table.
        static const char* const kButtons[] = {"negativeButton", "positiveButton", "altNegativeButton", "altPositiveButton"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(buttons[i], kButtons[i]);
        float gravity = 3.0f, dead = 0.001f, sensitivity = 3.0f;
        bool snap = false, invert = false;
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        // Two one-byte flags come just before, so padding is needed to bring the following ints
        // back to an aligned position.
        transfer.Align();
        int32_t axis = 0, joystick = 0;
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joystick, "joyNum");
    }
};

struct StoredAxes
{
    // A member and not a constant, so that the same struct can write an image of version 1 or of
    // version 2.
    int version = 2;
    std::vector<StoredAxis> axes;
    static const char* GetTypeString() { return "InputManager"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        TransferAlignedArray(transfer, axes, "m_Axes");
    }
};

// Each test gets its own manager, entered in the game manager table. Everything that Make
// produces, and anything a test adds to m_Made, is deleted in TearDown.
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but TearDown still runs, so TearDown has to
        // cope with an empty m_Made.
        ASSERT_TRUE(m_Classes.IsIndexed());
        m_Input = Make();
        ASSERT_NE(m_Input, nullptr);
        SetGameManager(kInputManagerIndex, m_Input);
    }
    void TearDown() override
    {
        // The table is emptied before the objects are deleted, so that it never holds a pointer to
        // a deleted manager.
        ClearGameManagerTable();
        for (Object* made : m_Made)
            DeleteObjectInternal(made);
        // The record is static and would outlive the test. The cursor test begins by expecting no
        // record, so it depends on this release whatever the order of the tests.
        Cursor::ReleaseCursorRecord();
    }
    // Returns a manager holding the 18 default axes, or null if none could be produced. The
    // fixture keeps ownership, so callers must not delete the result.
    InputManager* Make()
    {
        InputManager* input = RegisteredClassesScope::Produce<InputManager>(ClassType::InputManager);
        if (input != nullptr)
        {
            input->Reset();
            m_Made.push_back(input);
        }
        return input;
    }
    // An unknown name becomes code 0, which SetKeyState is expected to ignore, so a misspelt key
    // here has no effect and gives no error.
    void Hold(const char* key, bool down) { m_Input->SetKeyState(StringToKey(key), down); }
    // One frame of every axis with this delta time, then the end of the frame.
    void Frame(float dt)
    {
        // Calls Update on the axes directly, so the test chooses the delta time. UpdateAxes would
        // take it from the time manager instead.
        for (InputAxis& axis : m_Input->GetAxes())
            axis.Update(*m_Input, dt);
        // Must come after the updates, because it drops the presses and releases of the frame that
        // has just been evaluated.
        m_Input->ClearFrameState();
    }
    // Rows count from 1, as in the trace of the default-axes test: Axis(1) is the keyboard
    // "Horizontal" and Axis(10) the joystick one. The row must lie between 1 and the number of
    // axes, as row 0 would turn into a huge index.
    InputAxis& Axis(int row) { return m_Input->GetAxes()[static_cast<size_t>(row - 1)]; }

    // Declared first, so it is built before the other members and destroyed after them. It still
    // exists while TearDown deletes the objects.
    RegisteredClassesScope m_Classes;
    InputManager* m_Input = nullptr;
    std::vector<Object*> m_Made;
};
} // namespace

TEST(InputKeyNames, FixedNamesAndTheirCodes)
{
    struct Case
    {
        int code;
        const char* name;
    };
    // The table takes the ends of the ranges and codes in the gaps, which have an empty name.
    // Joystick n, button b has code 350 + 20 * (n - 1) + b: joystick 3 button 7 is 350 + 40 + 7 =
    // 397, and joystick 16 button 19 is 350 + 300 + 19 = 669, the last named code.
    const Case kCases[] = {{0, ""}, {8, "backspace"}, {9, "tab"}, {13, "return"}, {27, "escape"}, {32, "space"}, {33, "!"}, {37, ""},
        {48, "0"}, {57, "9"}, {63, "?"}, {64, "@"}, {65, ""}, {90, ""}, {91, "["}, {96, "`"}, {97, "a"}, {122, "z"}, {123, ""},
        {127, "delete"}, {160, "world 0"}, {255, "world 95"}, {256, "[0]"}, {265, "[9]"}, {266, "[.]"}, {270, "[+]"}, {271, "enter"},
        {272, "equals"}, {273, "up"}, {281, "page down"}, {282, "f1"}, {296, "f15"}, {297, ""}, {300, "numlock"}, {304, "left shift"},
        {322, "undo"}, {323, "mouse 0"}, {329, "mouse 6"}, {330, "joystick button 0"}, {349, "joystick button 19"},
        {350, "joystick 1 button 0"}, {350 + 20 * 2 + 7, "joystick 3 button 7"}, {669, "joystick 16 button 19"}, {670, ""}, {-1, ""}};
    for (const Case& c : kCases)
    {
        EXPECT_EQ(std::string(KeyToString(c.code).c_str()), c.name) << c.code;
        // Codes without a name share the empty string, which reads back as 0, so only named codes
        // can be checked in the other direction.
        if (c.name[0] != 0)
        {
            EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
        }
    }
    // Every name maps back to its own code; names are case-sensitive and unknown ones give 0.
    std::set<std::string> names;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string name = KeyNameCString(code);
        if (name.empty())
            continue;
        // insert reports false for a name already seen. Names must be unique because axes are
        // stored by key name: two codes with one name could not both survive a round trip.
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(StringToKey(name.c_str()), code) << name;
    }
    for (const char* unknown : {"", "Space", "joystick 17 button 0", "joystick button 20", "mouse 7", "world 96"})
        EXPECT_EQ(StringToKey(unknown), 0) << unknown;
    // The length of 7 keeps the NUL and the "x" in the string. A comparison that stopped at the
    // NUL would see "space" and return 32.
    EXPECT_EQ(StringToKey(core::string("space\0x", 7)), 0) << "a name with a NUL byte";
}

TEST_F(InputManagerTest, TheEighteenDefaultAxes)
{
    struct Row
    {
        const char* name;
        int type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        int axis;
        float gravity, dead, sensitivity;
        bool snap, invert;
    };
    // Names repeat on purpose: "Horizontal" is both row 1 (keys) and row 10 (joystick), so a
    // look-up by name has to consider several rows. Type 0 is a key axis, 1 a mouse axis and 2 a
    // joystick axis.
    const Row kRows[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 0, 3, 0.001f, 3, true, false},
        {"Vertical", 0, "up", "down", "w", "s", 0, 3, 0.001f, 3, true, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 0, 1000, 0.001f, 1000, false, false},
        {"Jump", 0, "space", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0, 0.1f, false, false},
        {"Mouse Y", 1, "", "", "", "", 1, 0, 0, 0.1f, false, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0, 0, 0.1f, false, false},
        {"Horizontal", 2, "", "", "", "", 0, 0, 0.19f, 1, false, false},
        {"Vertical", 2, "", "", "", "", 1, 0, 0.19f, 1, false, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Jump", 0, "joystick button 3", "", "", "", 0, 1000, 0.001f, 1000, false, false},
        {"Submit", 0, "return", "", "joystick button 0", "", 0, 1000, 0.001f, 1000, false, false},
        {"Submit", 0, "enter", "", "space", "", 0, 1000, 0.001f, 1000, false, false},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 0, 1000, 0.001f, 1000, false, false},
    };
    // A fresh manager and one after Reset hold the same list.
    const dynamic_array<InputAxis>& axes = m_Input->GetAxes();
    // Fatal, because the loop indexes 18 axes and would read past the end of a shorter list.
    ASSERT_EQ(axes.size(), 18u);
    for (size_t i = 0; i < 18; ++i)
    {
        const Row& row = kRows[i];
        const InputAxis& axis = axes[i];
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(axis.m_Name.c_str(), row.name);
        EXPECT_EQ(axis.m_NameHash, HashAxisName(row.name, std::strlen(row.name)));
        EXPECT_EQ(axis.m_Type, row.type);
        EXPECT_EQ(axis.m_PositiveButton, StringToKey(row.positive));
        EXPECT_EQ(axis.m_NegativeButton, StringToKey(row.negative));
        EXPECT_EQ(axis.m_AltPositiveButton, StringToKey(row.altPositive));
        EXPECT_EQ(axis.m_AltNegativeButton, StringToKey(row.altNegative));
        EXPECT_EQ(axis.m_Axis, row.axis);
        EXPECT_EQ(axis.m_JoystickNumber, 0);
        EXPECT_EQ(axis.m_Gravity, row.gravity);
        EXPECT_EQ(axis.m_Dead, row.dead);
        EXPECT_EQ(axis.m_Sensitivity, row.sensitivity);
        EXPECT_EQ(axis.m_Snap, row.snap);
        EXPECT_EQ(axis.m_Invert, row.invert);
        EXPECT_TRUE(axis.m_DescriptiveName.empty());
    }
    // The row checks use HashAxisName on both sides and would not notice a changed hash. This
    // fixed value does: (0x811C9DC5 ^ 0x61) * 0x01000193, cut to 32 bits, is 0xE40C292C.
    EXPECT_EQ(HashAxisName("a", 1), 0xE40C292Cu) << "FNV-1a of \"a\"";
}

TEST_F(InputManagerTest, KeyAxisRisesSnapsAndFallsBackWithGravity)
{
    struct Step
    {
        bool right, left;
        float value, raw;
    };
    // "Horizontal": sensitivity 3, gravity 3, snap; frames of 0.1 s.
    const Step kSteps[] = {
        {true, false, 0.3f, 1}, {true, false, 0.6f, 1}, {true, false, 0.9f, 1}, {true, false, 1.0f, 1}, {true, false, 1.0f, 1},
        {false, true, 0.0f, -1},  // snap: positive value and the opposite key
        {false, true, -0.3f, -1}, {false, true, -0.6f, -1},
        {true, true, -0.6f, 0},   // both: kept, raw 0
        {false, false, -0.3f, 0}, {false, false, 0.0f, 0}, {false, false, 0.0f, 0},
    };
    // Each frame moves the value by 3 * 0.1 = 0.3, so the fourth would reach 1.2 and is clamped to
    // 1. The snap uses up its whole frame: the value goes from 1 to 0 and only the next frame
    // reaches -0.3. Gravity takes -0.6 to -0.3 and then to 0, where it stays.
    for (const Step& step : kSteps)
    {
        Hold("right", step.right);
        Hold("left", step.left);
        Frame(0.1f);
        EXPECT_NEAR(Axis(1).m_Value, step.value, 1e-5f) << step.right << step.left;
        EXPECT_EQ(Axis(1).m_RawValue, step.raw);
    }
    // The alternative keys drive the same axis.
    Hold("d", true);
    Frame(0.1f);
    EXPECT_NEAR(Axis(1).m_Value, 0.3f, 1e-5f);

    // UpdateAxes takes the time manager's active delta time (0 without one).
    m_Input->ResetInputState();
    Hold("d", true);
    // No time manager is in the table yet, so the delta time is 0 and the value does not move even
    // though the key is held.
    m_Input->UpdateAxes();
    EXPECT_EQ(Axis(1).m_Value, 0.0f);
    TimeManager* time = RegisteredClassesScope::Produce<TimeManager>(ClassType::TimeManager);
    ASSERT_NE(time, nullptr);
    // Handed to the fixture, which deletes it after clearing the table.
    m_Made.push_back(time);
    time->ResetTime(true);
    SetGameManager(kTimeManagerIndex, time);
    // With a delta time of 0 the last check would compare 0 with 0 and prove nothing.
    ASSERT_GT(time->GetDeltaTime(), 0.0f);
    m_Input->UpdateAxes();
    EXPECT_FLOAT_EQ(Axis(1).m_Value, time->GetDeltaTime() * 3.0f);
}

TEST_F(InputManagerTest, JoystickAxesDeadZoneClampInvertAndTheCombinedRow)
{
    struct Case
    {
        float input, horizontal;
    };
    // The part beyond the dead zone is stretched to the full range: 0.595 gives (0.595 - 0.19) /
    // (1 - 0.19) = 0.405 / 0.81 = 0.5. An input of exactly 0.19 still gives 0, and 1.2 is clamped
    // to 1.
    const Case kCases[] = {{0.1f, 0.0f}, {0.19f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {1.2f, 1.0f}, {-3.0f, -1.0f}};
    for (const Case& c : kCases)
    {
        m_Input->SetJoystickAxis(4, 0, c.input); // joystick 4, through the combined row
        m_Input->SetJoystickAxis(4, 1, c.input);
        // Has to refresh the combined row 0 before the axes are computed, since the default
        // joystick axes have joystick number 0 and read that row.
        m_Input->UpdateAxes();
        EXPECT_NEAR(Axis(10).m_Value, c.horizontal, 1e-5f) << c.input;
        // The raw value skips the dead zone and the clamp, so an input of 0.1 gives value 0 but
        // raw 0.1. Inversion applies to both, as row 11 shows.
        EXPECT_EQ(Axis(10).m_RawValue, c.input);
        EXPECT_NEAR(Axis(11).m_Value, -c.horizontal, 1e-5f) << "inverted";
        EXPECT_EQ(Axis(11).m_RawValue, -c.input);
    }
    // Row 0 holds the strongest deflection of any joystick; a tie keeps the earlier row.
    m_Input->ResetInputState();
    m_Input->SetJoystickAxis(2, 3, 0.4f);
    m_Input->SetJoystickAxis(5, 3, -0.7f);
    m_Input->SetJoystickAxis(1, 6, 0.5f);
    m_Input->SetJoystickAxis(2, 6, -0.5f);
    m_Input->SetJoystickAxis(0, 9, 0.8f); // overwritten by the combination
    m_Input->UpdateAxes();
    // The magnitude decides but the sign is kept: -0.7 from joystick 5 beats 0.4 from joystick 2.
    // For axis 6, 0.5 and -0.5 tie, and joystick 1 wins as the earlier row.
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 3), -0.7f);
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 6), 0.5f);
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 9), 0.0f);
    // Out-of-range rows and columns: ignored on write, 0 on read.
    const std::pair<int, int> kOutside[] = {{17, 0}, {-1, 0}, {0, 28}, {3, -1}};
    // Valid rows are 0 to 16 and valid columns 0 to 27, so 17 and 28 are the first values beyond
    // the range.
    for (auto [row, column] : kOutside)
    {
        m_Input->SetJoystickAxis(row, column, 1.0f);
        EXPECT_EQ(m_Input->GetJoystickAxis(row, column), 0.0f);
    }
    // A dead zone of 1 or more leaves nothing to scale: 0 unless beyond the clamp.
    InputAxis& wide = Axis(10);
    // Stretching would divide by 1 - 1 = 0 for the first dead zone and by 1 - 2.5 = -1.5 for the
    // second, which would turn the sign round. An input of 1.5 still gives 1 with a dead zone of
    // 2.5, so the clamp takes precedence over the dead zone.
    for (float dead : {1.0f, 2.5f})
    {
        wide.m_Dead = dead;
        const std::pair<float, float> kWide[] = {{0.99f, 0.0f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {-1.5f, -1.0f}};
        for (auto [input, expected] : kWide)
        {
            // The reset above also cleared joystick 4, whose last input of -3 would otherwise win
            // the combined row over these smaller values.
            m_Input->SetJoystickAxis(1, 0, input);
            m_Input->UpdateAxes();
            EXPECT_EQ(wide.m_Value, expected) << dead << " " << input;
        }
    }
}

TEST_F(InputManagerTest, RawAxesButtonsKeysAndTheEndOfTheFrame)
{
    // The greater magnitude of the keyboard's raw value and the joystick's processed value.
    m_Input->SetJoystickAxis(1, 0, 0.595f);
    m_Input->UpdateAxes();
    // The joystick row contributes its processed 0.5, not its raw 0.595, while the keyboard row is
    // still 0.
    EXPECT_NEAR(m_Input->GetAxisRaw("Horizontal"), 0.5f, 1e-5f);
    Hold("left", true);
    m_Input->UpdateAxes();
    // The delta time is 0 here, so the smoothed key value has not moved, but the raw value is -1
    // at once and outweighs 0.5.
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("No such axis"), 0.0f);
    m_Input->SetMouseDelta(Vector4f(5.0f, -2.0f, 0.0f, 3.0f));
    // With a sensitivity of 0.1 the delta gives 0.5, -0.2 and 0.3. The wheel has axis number 2 but
    // takes the fourth component. The delta time is 0 and the values still arrive, so mouse axes
    // are not scaled by time.
    m_Input->UpdateAxes();
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse Y"), -0.2f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse ScrollWheel"), 0.3f);
    m_Input->ResetInputState();

    // "Fire1" goes down in the frame of any of its buttons' presses, not while held after.
    for (const char* button : {"mouse 0", "left ctrl", "joystick button 0"})
    {
        // The first two buttons belong to row 3 and the joystick button to row 12, so rows sharing
        // a name must all be consulted. No UpdateAxes is needed: the answer comes from the key
        // state.
        EXPECT_FALSE(m_Input->GetButtonDown("Fire1")) << button;
        Hold(button, true);
        EXPECT_TRUE(m_Input->GetButtonDown("Fire1")) << button;
        m_Input->ClearFrameState();
        EXPECT_FALSE(m_Input->GetButtonDown("Fire1")) << button;
        EXPECT_TRUE(m_Input->GetKey(StringToKey(button)));
        Hold(button, false);
        // Ends the frame of the release, so that the next button starts with nothing pressed.
        m_Input->ClearFrameState();
    }
    EXPECT_FALSE(m_Input->GetButtonDown("Mouse X")) << "only key axes have buttons";

    // A press and a release inside one frame: held and pressed for that frame, then nothing.
    const int space = StringToKey("space");
    Hold("space", true);
    Hold("space", false);
    // The key still counts as held although its release has arrived, so a tap shorter than a frame
    // is not lost. The end of the frame then clears all three states together.
    EXPECT_TRUE(m_Input->GetKey(space));
    EXPECT_TRUE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    m_Input->ClearFrameState();
    EXPECT_FALSE(m_Input->GetKey(space));
    EXPECT_FALSE(m_Input->GetKeyDown(space));
    EXPECT_FALSE(m_Input->GetKeyUp(space));
    // Code 0 means no key, and 670 is the first code after the last named one.
    for (int code : {0, -1, 670})
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code)) << code;
    }
    Hold("mouse 2", true);
    EXPECT_TRUE(m_Input->GetMouseButton(2));
    EXPECT_TRUE(m_Input->GetMouseButtonDown(2));
    // Mouse buttons run from 0 to 6, starting at code 323. Numbers outside must be turned away,
    // since 323 + 7 = 330 is the code of joystick button 0 and 323 - 1 = 322 that of "undo".
    EXPECT_FALSE(m_Input->GetMouseButton(7));
    EXPECT_FALSE(m_Input->GetMouseButton(-1));

    // The reset clears values, keys, joysticks and the delta, and keeps the pointer.
    m_Input->SetMousePosition(Vector2f(10.0f, 20.0f));
    m_Input->SetMouseDelta(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    m_Input->SetJoystickAxis(3, 3, 0.5f);
    Hold("right", true);
    // Gives some axes non-zero raw values first, so that the loop at the end really shows the
    // reset clearing them.
    m_Input->UpdateAxes();
    m_Input->ResetInputState();
    EXPECT_FALSE(m_Input->GetMouseButton(2));
    EXPECT_FALSE(m_Input->GetKey(StringToKey("right")));
    EXPECT_EQ(m_Input->GetJoystickAxis(3, 3), 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector4f());
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(10.0f, 20.0f));
    for (const InputAxis& axis : m_Input->GetAxes())
        EXPECT_TRUE(axis.m_Value == 0.0f && axis.m_RawValue == 0.0f);
}

// The look-up compares the stored hashes four axes at a time: a name whose axes sit in a full
// group, across two groups or in the tail after the last group, in lists of every length up to
// nine, with a hash that matches but a different name.
TEST_F(InputManagerTest, AxesOfOneNameAreFoundInEveryGroupAndInTheTail)
{
    // Lengths 1 to 3 have only a tail, 4 and 8 only full groups, and the others both. The inner
    // loops put the wanted axes at every pair of positions, including second equal to first for a
    // single match.
    for (size_t count = 1; count <= 9; ++count)
    {
        for (size_t first = 0; first < count; ++first)
        {
            for (size_t second = first; second < count; ++second)
            {
                m_Input->GetAxes().clear();
                for (size_t i = 0; i < count; ++i)
                {
                    InputAxis axis;
                    // SetName is used and not a plain write to m_Name, because the look-up goes by
                    // the stored hash, which has to agree with the name.
                    axis.SetName(i == first || i == second ? "Wanted" : "Other");
                    axis.m_RawValue = 0.1f;
                    m_Input->GetAxes().push_back(axis);
                }
                // Equal magnitudes: the first wins; a greater one later replaces it.
                m_Input->GetAxes()[first].m_RawValue = -0.5f;
                // When second equals first, both lines write the same element, so the sign must
                // stay negative to keep the expected result.
                m_Input->GetAxes()[second].m_RawValue = second == first ? -0.5f : 0.5f;
                EXPECT_EQ(m_Input->GetAxisRaw("Wanted"), -0.5f) << count << " " << first << " " << second;
                m_Input->GetAxes()[second].m_RawValue = second == first ? -0.75f : 0.75f;
                EXPECT_EQ(m_Input->GetAxisRaw("Wanted"), second == first ? -0.75f : 0.75f) << count << " " << first << " " << second;
                // Same stored hash, other text: never taken.
                m_Input->GetAxes()[count - 1].m_NameHash = HashAxisName("Impostor", 8);
                if (count - 1 != first && count - 1 != second)
                {
                    // Here the last axis is an "Other" one with raw value 0.1. Taking it on the
                    // hash alone would return 0.1, while the comparison of the text leaves 0.
                    EXPECT_EQ(m_Input->GetAxisRaw("Impostor"), 0.0f) << count;
                }
            }
        }
    }
}

TEST_F(InputManagerTest, StoredAxesRoundTripWithKeyNames)
{
    InputAxis custom;
    custom.SetName("Warp");
    custom.m_DescriptiveName = "Engage";
    custom.m_DescriptiveNegativeName = "Disengage";
    custom.m_PositiveButton = StringToKey("joystick 16 button 19");
    custom.m_NegativeButton = StringToKey("[+]");
    custom.m_AltPositiveButton = StringToKey("f15");
    // Type, axis 27 and joystick 16 are values the default list does not use. The alternative
    // negative button stays unset, so the round trip also covers code 0, which is stored as an
    // empty name.
    custom.m_Type = 2;
    custom.m_Axis = 27;
    custom.m_JoystickNumber = 16;
    custom.m_Gravity = 7.5f;
    custom.m_Dead = 0.25f;
    custom.m_Sensitivity = 2.0f;
    custom.m_Invert = true;
    m_Input->GetAxes().push_back(custom);

    // The stored form: the axes' fields in order, buttons as key names.
    StoredInputManager out{m_Input};
    StoredObject stored = Store(out);
    const TypeTreeCursor axes = stored.tree.Root().FindChild("m_Axes");
    ASSERT_FALSE(axes.IsNull());
    EXPECT_STREQ(axes.Type(), "vector");
    // The path goes down from the vector to its array node and past that node's first child to the
    // description of one element.
    const TypeTreeCursor element = axes.Children().Children().Next();
    EXPECT_STREQ(element.Name(), "data");
    EXPECT_STREQ(element.Type(), "InputAxis");
    EXPECT_EQ(element.GetNode().m_Version, 3);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    const char* const kFields[][2] = {{"m_Name", "string"}, {"descriptiveName", "string"}, {"descriptiveNegativeName", "string"},
        {"negativeButton", "string"}, {"positiveButton", "string"}, {"altNegativeButton", "string"}, {"altPositiveButton", "string"},
        {"gravity", "float"}, {"dead", "float"}, {"sensitivity", "float"}, {"snap", "bool"}, {"invert", "bool"}, {"type", "int"},
        {"axis", "int"}, {"joyNum", "int"}};
    // Walks the siblings in step with the table. The order matters as much as the names, because
    // the plain binary read gets only the bytes, with no tree to match fields by name.
    TypeTreeCursor field = element.Children();
    for (const auto& expected : kFields)
    {
        ASSERT_FALSE(field.IsNull()) << expected[0];
        EXPECT_STREQ(field.Name(), expected[0]);
        EXPECT_STREQ(field.Type(), expected[1]);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());

    // A fatal check inside the lambda leaves only the lambda. It keeps the code from indexing
    // element 18 of a shorter list, and the test then carries on.
    auto expectCustom = [&](InputManager* read) {
        ASSERT_EQ(read->GetAxes().size(), 19u);
        const InputAxis& axis = read->GetAxes()[18];
        EXPECT_STREQ(axis.m_Name.c_str(), "Warp");
        EXPECT_EQ(axis.m_NameHash, HashAxisName("Warp", 4));
        EXPECT_STREQ(axis.m_DescriptiveNegativeName.c_str(), "Disengage");
        EXPECT_EQ(axis.m_PositiveButton, 669);
        EXPECT_EQ(axis.m_NegativeButton, 270);
        EXPECT_EQ(axis.m_AltPositiveButton, 296);
        EXPECT_EQ(axis.m_AltNegativeButton, 0);
        EXPECT_EQ(axis.m_Type, 2);
        EXPECT_EQ(axis.m_Axis, 27);
        EXPECT_EQ(axis.m_JoystickNumber, 16);
        EXPECT_EQ(axis.m_Gravity, 7.5f);
        EXPECT_EQ(axis.m_Dead, 0.25f);
        EXPECT_TRUE(axis.m_Invert);
        EXPECT_FALSE(axis.m_Snap);
        EXPECT_EQ(read->GetAxes()[0].m_PositiveButton, StringToKey("right"));
    };
    InputManager* binary = Make();
    // Emptied first, so that every axis found afterwards must come from the bytes.
    binary->GetAxes().clear();
    StoredInputManager binaryIn{binary};
    const std::vector<uint8_t> bytes = WriteBytes(out);
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, binaryIn), bytes.size());
    expectCustom(binary);
    InputManager* checked = Make();
    // This manager keeps its 18 default axes, so the read has to replace the list: appending would
    // give 18 + 19 = 37 axes.
    StoredInputManager checkedIn{checked};
    CheckedRead(stored.tree, stored.bytes, checkedIn);
    expectCustom(checked);

    // A stored count beyond the bytes that remain is refused; the axes stay.
    std::vector<uint8_t> lying = bytes;
    // The first four bytes hold the axis count, lowest byte first, so FF FF FF 0F reads as
    // 0x0FFFFFFF = 268435455 axes, far more than the data can contain.
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    lying[2] = 0xFF;
    lying[3] = 0x0F;
    InputManager* refused = Make();
    StoredInputManager refusedIn{refused};
    ReadBytes<BinaryReadTransfer>(lying, refusedIn);
    // The 18 axes are the defaults from Make. A refused count must neither clear the list nor
    // resize it.
    EXPECT_EQ(refused->GetAxes().size(), 18u);
}

TEST_F(InputManagerTest, VersionOneGainsSubmitAndCancelAndUnknownNamesReadAsNoKey)
{
    // Both versions store the same two axes, so any difference after reading comes from the
    // version number alone.
    for (int version : {1, 2})
    {
        StoredAxes stored;
        stored.version = version;
        stored.axes.resize(2);
        stored.axes[0].name = "Horizontal";
        stored.axes[0].buttons[1] = "right";
        stored.axes[0].buttons[0] = "warp drive"; // no such key
        stored.axes[1].name = "Jump";
        stored.axes[1].buttons[1] = "Space";      // case matters
        StoredObject image = Store(stored);
        InputManager* read = Make();
        StoredInputManager in{read};
        CheckedRead(image.tree, image.bytes, in);
        const dynamic_array<InputAxis>& axes = read->GetAxes();
        // Version 1 gains three axes after the stored ones, 2 + 3 = 5. They are two "Submit" and
        // one "Cancel", in the order of the last three default rows, while version 2 keeps just
        // its two.
        ASSERT_EQ(axes.size(), version == 1 ? 5u : 2u) << version;
        EXPECT_EQ(axes[0].m_PositiveButton, StringToKey("right"));
        EXPECT_EQ(axes[0].m_NegativeButton, 0);
        EXPECT_EQ(axes[1].m_PositiveButton, 0);
        if (version == 1)
        {
            EXPECT_STREQ(axes[2].m_Name.c_str(), "Submit");
            EXPECT_STREQ(axes[3].m_Name.c_str(), "Submit");
            EXPECT_STREQ(axes[4].m_Name.c_str(), "Cancel");
            EXPECT_EQ(axes[3].m_PositiveButton, StringToKey("enter"));
        }
        // Loading ends with a clean run-time state.
        read->SetKeyState(StringToKey("right"), true);
        // Called directly on the loaded manager, with a key held just before so that there is some
        // state for it to clear.
        read->CheckConsistency();
        EXPECT_FALSE(read->GetKey(StringToKey("right")));
    }
}

TEST_F(InputManagerTest, DefaultCursorWritesTheDefaultAndCurrentEntries)
{
    EXPECT_EQ(Cursor::GetCursorRecord(), nullptr);
    Cursor::SetDefaultCursor(nullptr, 1.0f, 2.0f);
    const CursorRecord* record = Cursor::GetCursorRecord();
    ASSERT_NE(record, nullptr) << "null only creates the record";
    EXPECT_EQ(record->defaultCursor.textureInstanceID, 0);
    EXPECT_EQ(record->defaultCursor.hotspotX, 0.0f);
    // The hotspot passed along with a null texture is dropped as well: the entry keeps 0 and the
    // record is not marked as changed.
    EXPECT_FALSE(record->changed);
    EXPECT_TRUE(record->cursors.empty());

    Cursor::SetDefaultCursor(m_Input, 3.0f, 4.0f); // any object stands for the texture
    // The second call must reuse the record and not replace it, since the checks below read
    // through the pointer taken earlier.
    EXPECT_EQ(Cursor::GetCursorRecord(), record);
    EXPECT_EQ(record->defaultCursor.mode, 0);
    EXPECT_EQ(record->defaultCursor.textureInstanceID, m_Input->GetInstanceID());
    EXPECT_EQ(record->defaultCursor.hotspotX, 3.0f);
    EXPECT_EQ(record->defaultCursor.hotspotY, 4.0f);
    // Setting the default also replaces the current entry. Both hold the instance ID of the object
    // and not a pointer to it.
    EXPECT_EQ(record->currentCursor.textureInstanceID, m_Input->GetInstanceID());
    EXPECT_EQ(record->currentCursor.hotspotY, 4.0f);
    EXPECT_TRUE(record->changed);
}
