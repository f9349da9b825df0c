// OndrelEngine.Input (keys, mouse buttons, named axes and buttons, the pointer and scroll delta,
// the frame's touches, the text-composition state and the main gyroscope), Touch with TouchPhase
// and TouchType, Gyroscope, KeyCode and IMECompositionMode. Every query reads the engine's input
// manager or the shell's touch table; nothing is kept here but the main gyroscope. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Key codes as the input manager numbers them: 0 is no key, mouse button b is 323 + b.
enum class KeyCode : int32_t
{
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1 = 49,
    Alpha2 = 50,
    Alpha3 = 51,
    Alpha4 = 52,
    Alpha5 = 53,
    Alpha6 = 54,
    Alpha7 = 55,
    Alpha8 = 56,
    Alpha9 = 57,
    A = 97,
    D = 100,
    E = 101,
    Q = 113,
    S = 115,
    W = 119,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
    Mouse3 = 326,
    Mouse4 = 327,
    Mouse5 = 328,
    Mouse6 = 329,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

// The first 68 bytes of the shell's published touch record, field for field.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerIdentifier() const { return m_FingerId; }
    Vector2 get_screenPosition() const { return m_Position; }
    int32_t get_tapCounter() const { return m_TapCount; }
    TouchPhase get_touchPhase() const { return m_Phase; }
    TouchType get_touchType() const { return m_Type; }
};

class Gyroscope : public mr::Object
{
    MR_CLASS(Gyroscope, mr::Object)
public:
    int32_t m_GyroIndex = 0;

    void ctor(int32_t index)
    {
        Base::ctor();
        m_GyroIndex = index;
    }
    // The index is not used: true starts the motion manager's gyroscope updates, false stops them.
    static void setEnabled_Internal(int32_t index, bool enabled);
    void set_enabled(bool value) { setEnabled_Internal(m_GyroIndex, value); }
};

class Input : public mr::Object
{
    MR_CLASS(Input, mr::Object)

    struct Statics
    {
        mr::Ref<Gyroscope> m_MainGyro;
    };
    MR_STATICS(Statics)

public:
    void ctor() { Base::ctor(); }
    static void cctor() { StaticsStorage().m_MainGyro = nullptr; }

    static int32_t mainGyroIndex_Internal();
    // Codes outside 1..669 throw ArgumentException "Invalid KeyCode enum."; 0 is false.
    static bool GetKeyInt(int32_t key);
    static bool GetKeyDownInt(int32_t key);
    static bool GetKey(KeyCode key) { return GetKeyInt(static_cast<int32_t>(key)); }
    static bool GetKeyDown(KeyCode key) { return GetKeyDownInt(static_cast<int32_t>(key)); }
    // Null, empty and unknown names answer 0 and false.
    static float GetAxisRaw(mr::String axisName);
    static bool GetButtonDown(mr::String buttonName);
    // Buttons outside 0..6 throw ArgumentException "Invalid mouse button index.".
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static void INTERNAL_get_mousePosition(Vector3& value);
    static void INTERNAL_get_mouseScrollDelta(Vector2& value);
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    // An index outside the frame's touches throws ArgumentException "Index out of bounds.".
    static void INTERNAL_CALL_GetTouch(int32_t index, Touch& value);
    static Touch GetTouch(int32_t index);
    static int32_t get_touchCount();
    static bool get_touchSupported();
    static IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(IMECompositionMode value);
    static mr::String get_compositionString();
    static void INTERNAL_get_compositionCursorPos(Vector2& value);
    static void INTERNAL_set_compositionCursorPos(Vector2& value);
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 value);
    // Made on first read and kept.
    static mr::Ref<Gyroscope> get_mainGyroscope();
    // The main gyroscope, or null when the device has none.
    static mr::Ref<Gyroscope> get_gyro() { return mainGyroIndex_Internal() < 0 ? nullptr : get_mainGyroscope(); }
};
} // namespace OndrelEngine
