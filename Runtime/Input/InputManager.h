// InputManager: the project-wide manager that turns raw input into named virtual axes and
// buttons. The platform layer reports key and button edges and joystick axis values, the mouse
// emulation a pointer position and movement; once per frame the axes are evaluated with their
// gravity, sensitivity, dead zone, snap and invert settings, and scripts query keys, mouse
// buttons, axes and buttons by name. Also holds the quit requests and the text-input values.
// Main thread only; the key-name map is built at class initialisation and only read after.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/DynamicBitset.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

/// Key codes 0 to 669; 0 is no key.
constexpr int kKeyCodeCount = 670;
constexpr int kFirstMouseButtonKey = 323;     // "mouse 0"; button b is 323 + b
constexpr int kMouseButtonCount = 7;
constexpr int kFirstAnyJoystickButtonKey = 330; // "joystick button 0"
constexpr int kFirstJoystickButtonKey = 350;    // "joystick 1 button 0"
constexpr int kJoystickButtonsPerJoystick = 20;
constexpr int kJoystickCount = 16;

/// The code of a key name, 0 for the empty name and for names the map does not hold (names are
/// case-sensitive).
int StringToKey(const core::string& name);
int StringToKey(const char* name);
/// The name of a code, empty outside 0..669 and for codes without a name.
core::string KeyToString(int code);
/// The name's characters in static storage (never null).
const char* KeyNameCString(int code);

/// One configured axis. Axes are looked up by name; several may share one.
struct InputAxis
{
    enum Type : int32_t
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    core::string m_Name;
    uint32_t m_NameHash = 0; // FNV-1a of the name, recomputed whenever the name is read
    core::string m_DescriptiveName;
    core::string m_DescriptiveNegativeName;
    int32_t m_PositiveButton = 0;
    int32_t m_NegativeButton = 0;
    int32_t m_AltPositiveButton = 0;
    int32_t m_AltNegativeButton = 0;
    int32_t m_JoystickNumber = 0; // 0 all joysticks combined, 1 to 16 one joystick
    int32_t m_Type = kKeyOrButton;
    float m_Value = 0.0f;         // run-time only
    float m_RawValue = 0.0f;      // run-time only
    int32_t m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;

    // Seven strings, three floats, two bools with their alignment and three ints.
    static constexpr size_t kMinimalStreamedByteSize = 7 * 4 + 3 * 4 + 4 + 3 * 4;
    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetName(const core::string& name);
    /// One frame of the axis with the active delta time `dt`.
    void Update(const class InputManager& input, float dt);
};

/// 32-bit FNV-1a of a name's bytes.
uint32_t HashAxisName(const char* name, size_t length);

class InputManager final : public GlobalGameManager
{
public:
    static constexpr int kJoystickRows = 17; // row 0 is every joystick combined
    static constexpr int kJoystickAxes = 28;

    explicit InputManager(MemLabelId label);
    ~InputManager() override;

    const TypeRecord* GetType() const override;
    /// Loading replaced the axes: the run-time input state starts over.
    void CheckConsistency() override { ResetInputState(); }
    /// Clears the axes and the composition string, then the default axes.
    void Reset() override;

    static void InitializeClass();
    static void CleanupClass();
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    /// A key edge. A press and release inside one frame leaves the code in both edge sets.
    void SetKeyState(int code, bool down);
    /// Out-of-range rows or columns: the set does nothing and the get answers 0.
    void SetJoystickAxis(int row, int column, float value);
    float GetJoystickAxis(int row, int column) const;

    /// The per-frame update: the combined joystick row, then every axis in list order.
    void UpdateAxes();
    /// End of frame: the edge sets and the mouse delta are cleared.
    void ClearFrameState();
    /// Every axis value, key set, joystick value and the mouse delta 0; the mouse position stays.
    void ResetInputState();

    /// Held now or pressed during this frame. Codes outside 1..669 answer false.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    /// Mouse button 0..6; other indices answer false.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    /// Of the axes with this name: the greatest magnitude (raw values of key axes, processed
    /// values of the others; the first wins ties), 0 when none matches.
    float GetAxisRaw(const core::string& name) const { return GetAxisRaw(name.c_str(), name.size()); }
    float GetAxisRaw(const char* name, size_t length) const;
    /// The same with the name's HashAxisName already taken (the binding hashes while it converts).
    float GetAxisRaw(const char* name, size_t length, uint32_t hash) const;
    /// A key axis of this name had one of its buttons go down during this frame.
    bool GetButtonDown(const core::string& name) const { return GetButtonDown(name.c_str(), name.size()); }
    bool GetButtonDown(const char* name, size_t length) const;

    /// Screen pixels, origin at the bottom left.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    /// x, y, scroll x, scroll y of this frame.
    const Vector4f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector4f& delta) { m_MouseDelta = delta; }
    Vector2f GetMouseScrollDelta() const { return Vector2f(m_MouseDelta.z, m_MouseDelta.w); }

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    // The text the input method is composing (empty when none).
    void SetCompositionString(const core::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }

    /// After this frame the player shuts the engine down and stops the frames, or quits (quit is
    /// tested first). Once set they stay set until the engine shuts down.
    bool GetStopRequested() const { return m_StopRequested; }
    bool GetQuitRequested() const { return m_QuitRequested; }
    /// Both flags together (the managed quit and the player).
    void RequestQuit()
    {
        m_StopRequested = true;
        m_QuitRequested = true;
    }

    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    void MakeDefaultAxes();
    /// Appends "Submit", "Submit" and "Cancel" to whatever list exists.
    void AddSubmitAndCancelAxes();

    ONDREL_DECLARE_OBJECT_SERIALIZE(InputManager)

private:
    bool IsHeldOrPressed(int code) const;

    dynamic_array<InputAxis> m_Axes;
    dynamic_bitset m_KeysHeld;
    dynamic_bitset m_KeysPressed;
    dynamic_bitset m_KeysReleased;
    Vector4f m_MouseDelta = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_MousePosition = {0.0f, 0.0f};
    float m_JoystickAxes[kJoystickRows][kJoystickAxes] = {};
    bool m_TextFieldInput = false;
    int32_t m_IMECompositionMode = 0;
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPos = {0.0f, 0.0f};
    bool m_StopRequested = false;
    bool m_QuitRequested = false;

    friend struct InputAxis;
};

/// The manager in slot 1 of the manager table, or null; the IfExists form also checks the class.
InputManager* GetInputManager();
InputManager* GetInputManagerIfExists();
