// OndrelEngine.Input's and Gyroscope's bindings; the descriptions of Input, Touch, TouchPhase,
// TouchType, Gyroscope, KeyCode and IMECompositionMode.
#include "Managed/OndrelEngine/CoreModule/Input.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// GetTouch passes a Touch by reference for the engine to fill, so its size has to agree with what
// the other side writes. The fourteen fields described below add up as three positions of 8 bytes
// and eleven values of 4: 24 + 44 = 68. A field added or widened stops the build here instead of
// shifting data at run time.
static_assert(sizeof(Touch) == 68, "Touch is the first 68 bytes of the published touch record");

// get_mainGyroscope calls this while it creates the shared Gyroscope, and the index goes straight
// into the constructor. A later change of index would not reach the object already stored.
int32_t Input::mainGyroIndex_Internal()
{
    return MR_ICALL("OndrelEngine.Input::mainGyroIndex_Internal()", int32_t (*)())();
}

// Takes the key as a plain integer and does no range check. It is described as private; GetKey and
// GetKeyDown are the public entries for scripts.
bool Input::GetKeyInt(int32_t key)
{
    return MR_ICALL("OndrelEngine.Input::GetKeyInt(System.Int32)", bool (*)(int32_t))(key);
}

bool Input::GetKeyDownInt(int32_t key)
{
    return MR_ICALL("OndrelEngine.Input::GetKeyDownInt(System.Int32)", bool (*)(int32_t))(key);
}

// The axis name goes to the engine untouched, so a null, empty or unknown name is dealt with
// behind the call and not here.
float Input::GetAxisRaw(mr::String axisName)
{
    return MR_ICALL("OndrelEngine.Input::GetAxisRaw(System.String)", float (*)(mr::String))(axisName);
}

bool Input::GetButtonDown(mr::String buttonName)
{
    return MR_ICALL("OndrelEngine.Input::GetButtonDown(System.String)", bool (*)(mr::String))(buttonName);
}

// The three mouse button queries have the same C++ signature and differ only in the name inside
// the string. A string copied from one to another would still compile and link, but would answer a
// different question.
bool Input::GetMouseButton(int32_t button)
{
    return MR_ICALL("OndrelEngine.Input::GetMouseButton(System.Int32)", bool (*)(int32_t))(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return MR_ICALL("OndrelEngine.Input::GetMouseButtonDown(System.Int32)", bool (*)(int32_t))(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return MR_ICALL("OndrelEngine.Input::GetMouseButtonUp(System.Int32)", bool (*)(int32_t))(button);
}

// The INTERNAL_ functions write their result through a reference, because the engine call returns
// void for vectors. The public getters wrap them and return the vector by value.
void Input::INTERNAL_get_mousePosition(Vector3& value)
{
    MR_ICALL("OndrelEngine.Input::INTERNAL_get_mousePosition(OndrelEngine.Vector3&)", void (*)(Vector3&))(value);
}

void Input::INTERNAL_get_mouseScrollDelta(Vector2& value)
{
    MR_ICALL("OndrelEngine.Input::INTERNAL_get_mouseScrollDelta(OndrelEngine.Vector2&)", void (*)(Vector2&))(value);
}

Vector3 Input::get_mousePosition()
{
    // Starts from zero, so the getter returns (0, 0, 0) and not an indeterminate value should the
    // call leave the vector alone.
    Vector3 value(0.0f, 0.0f, 0.0f);
    INTERNAL_get_mousePosition(value);
    return value;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value(0.0f, 0.0f);
    INTERNAL_get_mouseScrollDelta(value);
    return value;
}

bool Input::get_mousePresent()
{
    return MR_ICALL("OndrelEngine.Input::get_mousePresent()", bool (*)())();
}

void Input::INTERNAL_CALL_GetTouch(int32_t index, Touch& value)
{
    MR_ICALL("OndrelEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,OndrelEngine.Touch&)", void (*)(int32_t, Touch&))(index, value);
}

Touch Input::GetTouch(int32_t index)
{
    // The empty braces initialise the whole record before the engine writes into it, so no field
    // is left indeterminate. The index isn't compared with get_touchCount here; staying within the
    // count is up to the caller and the engine call.
    Touch value{};
    INTERNAL_CALL_GetTouch(index, value);
    return value;
}

int32_t Input::get_touchCount()
{
    return MR_ICALL("OndrelEngine.Input::get_touchCount()", int32_t (*)())();
}

bool Input::get_touchSupported()
{
    return MR_ICALL("OndrelEngine.Input::get_touchSupported()", bool (*)())();
}

// The enum type itself crosses the call in both directions, with no conversion to an integer, so
// its underlying type has to match what the engine side uses.
IMECompositionMode Input::get_imeCompositionMode()
{
    return MR_ICALL("OndrelEngine.Input::get_imeCompositionMode()", IMECompositionMode (*)())();
}

void Input::set_imeCompositionMode(IMECompositionMode value)
{
    MR_ICALL("OndrelEngine.Input::set_imeCompositionMode(OndrelEngine.IMECompositionMode)", void (*)(IMECompositionMode))(value);
}

mr::String Input::get_compositionString()
{
    return MR_ICALL("OndrelEngine.Input::get_compositionString()", mr::String (*)())();
}

void Input::INTERNAL_get_compositionCursorPos(Vector2& value)
{
    MR_ICALL("OndrelEngine.Input::INTERNAL_get_compositionCursorPos(OndrelEngine.Vector2&)", void (*)(Vector2&))(value);
}

// The parameter is a non-const reference to fit the by-reference signature, although the value
// only travels towards the engine.
void Input::INTERNAL_set_compositionCursorPos(Vector2& value)
{
    MR_ICALL("OndrelEngine.Input::INTERNAL_set_compositionCursorPos(OndrelEngine.Vector2&)", void (*)(Vector2&))(value);
}

Vector2 Input::get_compositionCursorPos()
{
    Vector2 value(0.0f, 0.0f);
    INTERNAL_get_compositionCursorPos(value);
    return value;
}

void Input::set_compositionCursorPos(Vector2 value)
{
    // The parameter is already a copy, which gives the reference something to bind to and keeps
    // the caller's vector out of reach of the call.
    INTERNAL_set_compositionCursorPos(value);
}

// Creates the Gyroscope on first use and keeps it in the class's static storage, so later calls
// return the same object and scripts may compare the results by identity. The test and the store
// aren't guarded by a lock, so the first call must not run on two threads at once.
mr::Ref<Gyroscope> Input::get_mainGyroscope()
{
    // Has to be a reference: with a copy of the statics, the new object would be stored in the
    // copy and each call would create another one.
    Statics& statics = S();
    if (statics.m_MainGyro.ObjectStart() == nullptr)
        statics.m_MainGyro = mr::New<Gyroscope>(mainGyroIndex_Internal());
    return statics.m_MainGyro;
}

// Being static, it receives no Gyroscope object; the index alone tells the engine which gyroscope
// to switch.
void Gyroscope::setEnabled_Internal(int32_t index, bool enabled)
{
    MR_ICALL("OndrelEngine.Gyroscope::setEnabled_Internal(System.Int32,System.Boolean)", void (*)(int32_t, bool))(index, enabled);
}
} // namespace OndrelEngine

// Each name is paired by hand with its enumerator, and a mismatched pair still compiles. A key
// added to the enum needs its own entry here to be known by name; of the letters, just A, D, E, Q,
// S and W are listed.
MR_DESCRIBE_ENUM(OndrelEngine::KeyCode, c)
{
    using K = OndrelEngine::KeyCode;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "KeyCode");
    c.Value("None", K::None).Value("Backspace", K::Backspace).Value("Tab", K::Tab).Value("Return", K::Return).Value("Escape", K::Escape);
    c.Value("Space", K::Space).Value("Alpha0", K::Alpha0).Value("Alpha1", K::Alpha1).Value("Alpha2", K::Alpha2).Value("Alpha3", K::Alpha3);
    c.Value("Alpha4", K::Alpha4).Value("Alpha5", K::Alpha5).Value("Alpha6", K::Alpha6).Value("Alpha7", K::Alpha7).Value("Alpha8", K::Alpha8);
    c.Value("Alpha9", K::Alpha9).Value("A", K::A).Value("D", K::D).Value("E", K::E).Value("Q", K::Q).Value("S", K::S).Value("W", K::W);
    c.Value("Delete", K::Delete).Value("UpArrow", K::UpArrow).Value("DownArrow", K::DownArrow).Value("RightArrow", K::RightArrow);
    c.Value("LeftArrow", K::LeftArrow).Value("RightShift", K::RightShift).Value("LeftShift", K::LeftShift);
    c.Value("RightControl", K::RightControl).Value("LeftControl", K::LeftControl);
    c.Value("Mouse0", K::Mouse0).Value("Mouse1", K::Mouse1).Value("Mouse2", K::Mouse2).Value("Mouse3", K::Mouse3);
    c.Value("Mouse4", K::Mouse4).Value("Mouse5", K::Mouse5).Value("Mouse6", K::Mouse6);
}

MR_DESCRIBE_ENUM(OndrelEngine::IMECompositionMode, c)
{
    using M = OndrelEngine::IMECompositionMode;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "IMECompositionMode");
    c.Value("Auto", M::Auto).Value("On", M::On).Value("Off", M::Off);
}

MR_DESCRIBE_ENUM(OndrelEngine::TouchPhase, c)
{
    using P = OndrelEngine::TouchPhase;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TouchPhase");
    c.Value("Began", P::Began).Value("Moved", P::Moved).Value("Stationary", P::Stationary).Value("Ended", P::Ended).Value("Canceled", P::Canceled);
}

MR_DESCRIBE_ENUM(OndrelEngine::TouchType, c)
{
    using T = OndrelEngine::TouchType;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TouchType");
    c.Value("Direct", T::Direct).Value("Indirect", T::Indirect).Value("Stylus", T::Stylus);
}

MR_DESCRIBE_VALUE(OndrelEngine::Touch, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Touch");
    // The fields are private to managed code. Scripts read a touch through the five get-only
    // properties at the end, while values such as the pressure and the radius have a field entry
    // but no property.
    MR_FIELD(c, m_FingerId, mr::Private);
    MR_FIELD(c, m_Position, mr::Private);
    MR_FIELD(c, m_RawPosition, mr::Private);
    MR_FIELD(c, m_PositionDelta, mr::Private);
    MR_FIELD(c, m_TimeDelta, mr::Private);
    MR_FIELD(c, m_TapCount, mr::Private);
    MR_FIELD(c, m_Phase, mr::Private);
    MR_FIELD(c, m_Type, mr::Private);
    MR_FIELD(c, m_Pressure, mr::Private);
    MR_FIELD(c, m_maximumPossiblePressure, mr::Private);
    MR_FIELD(c, m_Radius, mr::Private);
    MR_FIELD(c, m_RadiusVariance, mr::Private);
    MR_FIELD(c, m_AltitudeAngle, mr::Private);
    MR_FIELD(c, m_AzimuthAngle, mr::Private);
    MR_PROPERTY_GET(c, fingerIdentifier);
    MR_PROPERTY_GET(c, screenPosition);
    MR_PROPERTY_GET(c, tapCounter);
    MR_PROPERTY_GET(c, touchPhase);
    MR_PROPERTY_GET(c, touchType);
}

MR_DESCRIBE(OndrelEngine::Gyroscope, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Gyroscope");
    MR_FIELD(c, m_GyroIndex, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, setEnabled_Internal, mr::Private);
    // A write-only property: the getter slot is null, and the setter slot takes the entry that
    // MR_METHOD registers for set_enabled in the same expression.
    c.Property("enabled", nullptr, MR_METHOD(c, set_enabled, mr::Public).Info());
}

MR_DESCRIBE(OndrelEngine::Input, c)
{
    using OndrelEngine::Input;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Input").Sealed();
    // The slot that get_mainGyroscope fills on first use; it is empty until then.
    MR_STATIC_FIELD(c, m_MainGyro, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, mainGyroIndex_Internal, mr::Private);
    MR_STATIC_METHOD(c, GetKeyInt, mr::Private);
    MR_STATIC_METHOD(c, GetKeyDownInt, mr::Private);
    MR_STATIC_METHOD(c, GetKey, mr::Public);
    MR_STATIC_METHOD(c, GetKeyDown, mr::Public);
    MR_STATIC_METHOD(c, GetAxisRaw, mr::Public);
    MR_STATIC_METHOD(c, GetButtonDown, mr::Public);
    MR_STATIC_METHOD(c, GetMouseButton, mr::Public);
    MR_STATIC_METHOD(c, GetMouseButtonDown, mr::Public);
    MR_STATIC_METHOD(c, GetMouseButtonUp, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_get_mousePosition, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_get_mouseScrollDelta, mr::Private);
    MR_PROPERTY_GET(c, mousePosition);
    MR_PROPERTY_GET(c, mouseScrollDelta);
    MR_PROPERTY_GET(c, mousePresent);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetTouch, mr::Private);
    MR_STATIC_METHOD(c, GetTouch, mr::Public);
    MR_PROPERTY_GET(c, touchCount);
    MR_PROPERTY_GET(c, touchSupported);
    // Registers a getter and a setter together. Just this property and compositionCursorPos can be
    // written; the other properties of Input use the get-only form.
    MR_PROPERTY(c, imeCompositionMode);
    MR_PROPERTY_GET(c, compositionString);
    MR_STATIC_METHOD(c, INTERNAL_get_compositionCursorPos, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_set_compositionCursorPos, mr::Private);
    MR_PROPERTY(c, compositionCursorPos);
    MR_PROPERTY_GET(c, mainGyroscope);
    MR_PROPERTY_GET(c, gyro);
}
