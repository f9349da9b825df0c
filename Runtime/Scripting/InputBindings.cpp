// The natives of OndrelEngine.Input's internal calls: key, mouse-button, axis and button queries
// on the input manager, the pointer and composition state, and the shell's published touches.
// Without an input manager every query answers as if nothing were pressed. Main thread.
#include <cstring>
#include <string>

#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace InputBindings
{
// The bytes of the published touch record that scripts see.
constexpr size_t kScriptTouchSize = 68;

void CheckKeyCode(int32_t key)
{
    if (key < 0 || key >= kKeyCodeCount)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
}

void CheckMouseButton(int32_t button)
{
    if (static_cast<uint32_t>(button) >= static_cast<uint32_t>(kMouseButtonCount))
        Scripting::RaiseArgumentException("Invalid mouse button index.");
}

// -1 when the device has no gyroscope.
int32_t Input_mainGyroIndex_Internal() { return GetMainGyroIndex(); }

bool Input_GetKeyInt(int32_t key)
{
    if (key == 0)
        return false;
    CheckKeyCode(key);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKey(key);
}

bool Input_GetKeyDownInt(int32_t key)
{
    if (key == 0)
        return false;
    CheckKeyCode(key);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKeyDown(key);
}

// A short ASCII name narrowed into the buffer and hashed as the axis names are (FNV-1a of its
// bytes) in the same pass, read from the managed string in place. False for a longer or
// non-ASCII name (the caller converts it whole); a null string is empty text.
template <size_t N>
bool ShortAsciiAxisName(ScriptingObjectPtr name, char (&buffer)[N], size_t& length, uint32_t& hash)
{
    length = 0;
    hash = kFNV1aOffsetBasis;
    if (name == nullptr)
        return true;
    const ScriptingStringPtr string = static_cast<ScriptingStringPtr>(name);
    const int32_t count = string->m_Length;
    if (count < 0 || static_cast<size_t>(count) > N)
        return false;
    const char16_t* chars = string->m_Chars;
    uint32_t h = kFNV1aOffsetBasis;
    for (int32_t i = 0; i < count; ++i)
    {
        const char16_t c = chars[i];
        if (c >= 0x80)
            return false;
        buffer[i] = static_cast<char>(c);
        h = (h ^ static_cast<uint32_t>(c)) * kFNV1aPrime;
    }
    length = static_cast<size_t>(count);
    hash = h;
    return true;
}

float Input_GetAxisRaw(ScriptingObjectPtr name)
{
    const InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return 0.0f;
    char buffer[64];
    size_t length = 0;
    uint32_t hash = 0;
    if (ShortAsciiAxisName(name, buffer, length, hash))
        return input->GetAxisRaw(buffer, length, hash);
    return input->GetAxisRaw(Scripting::StringArgument(name));
}

bool Input_GetButtonDown(ScriptingObjectPtr name)
{
    const InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return false;
    char buffer[64];
    size_t length = 0;
    if (Scripting::ShortAsciiArgument(name, buffer, length))
        return input->GetButtonDown(buffer, length);
    return input->GetButtonDown(Scripting::StringArgument(name));
}

bool Input_GetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKey(kFirstMouseButtonKey + button);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKeyDown(kFirstMouseButtonKey + button);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    CheckMouseButton(button);
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetKeyUp(kFirstMouseButtonKey + button);
}

void Input_get_mousePosition(Vector3f& out)
{
    const InputManager* input = GetInputManagerIfExists();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    out = Vector3f(position.x, position.y, 0.0f);
}

void Input_get_mouseScrollDelta(Vector2f& out)
{
    const InputManager* input = GetInputManagerIfExists();
    out = input != nullptr ? input->GetMouseScrollDelta() : Vector2f(0.0f, 0.0f);
}

bool Input_get_mousePresent() { return false; }
bool Input_get_touchSupported() { return true; }
int32_t Input_get_touchCount() { return static_cast<int32_t>(GetTouchCount()); }

void Input_GetTouch(int32_t index, void* out)
{
    if (index < 0 || static_cast<unsigned>(index) >= GetTouchCount())
        Scripting::RaiseArgumentException("Index out of bounds.");
    Touch touch;
    if (!GetTouch(index, touch))
        Scripting::RaiseOndrelException("Internal error.");
    static_assert(sizeof(Touch) >= kScriptTouchSize, "the script touch is a prefix of the published record");
    std::memcpy(out, &touch, kScriptTouchSize);
}

int32_t Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}

void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetIMECompositionMode(mode);
}

// The composition's string last handed out, with the text it was made from: the text field asks
// every frame, and the text changes only while the user composes. A strong handle keeps the
// string alive between calls (managed strings never change, so sharing it is safe).
struct CompositionStringCache
{
    std::string text;
    uint32_t handle = 0; // 0: none yet (a strong handle is never 0)
};
CompositionStringCache g_CompositionString;

ScriptingStringPtr Input_get_compositionString()
{
    const InputManager* input = GetInputManagerIfExists();
    if (input == nullptr || input->GetCompositionString().empty())
        return mr::String::Empty().get();
    const core::string& text = input->GetCompositionString();
    CompositionStringCache& cache = g_CompositionString;
    mr::GcHandleTable& handles = mr::GcHandleTable::Global();
    if (cache.handle != 0 && cache.text.size() == text.size() && std::memcmp(cache.text.data(), text.data(), text.size()) == 0)
    {
        if (mr::Object* kept = handles.GetTarget(cache.handle))
            return static_cast<ScriptingStringPtr>(kept);
    }
    ScriptingStringPtr made = Scripting::NewStringWithLength(text.data(), text.size());
    if (made == nullptr)
        return mr::String::Empty().get();
    if (cache.handle == 0)
        cache.handle = handles.NewStrong(made, false);
    else
        handles.SetTarget(cache.handle, made);
    cache.text.assign(text.data(), text.size());
    return made;
}

void Input_get_compositionCursorPos(Vector2f& out)
{
    const InputManager* input = GetInputManagerIfExists();
    out = input != nullptr ? input->GetCompositionCursorPos() : Vector2f(0.0f, 0.0f);
}

void Input_set_compositionCursorPos(const Vector2f& value)
{
    const Vector2f position = value;
    if (InputManager* input = GetInputManagerIfExists())
        input->SetCompositionCursorPos(position);
}
} // namespace InputBindings

#define ONDREL_INPUT_ICALL(method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_Input_##method, "OndrelEngine.Input::" #method, &InputBindings::function)
ONDREL_INPUT_ICALL(mainGyroIndex_Internal, Input_mainGyroIndex_Internal);
ONDREL_INPUT_ICALL(GetKeyInt, Input_GetKeyInt);
ONDREL_INPUT_ICALL(GetKeyDownInt, Input_GetKeyDownInt);
ONDREL_INPUT_ICALL(GetAxisRaw, Input_GetAxisRaw);
ONDREL_INPUT_ICALL(GetButtonDown, Input_GetButtonDown);
ONDREL_INPUT_ICALL(GetMouseButton, Input_GetMouseButton);
ONDREL_INPUT_ICALL(GetMouseButtonDown, Input_GetMouseButtonDown);
ONDREL_INPUT_ICALL(GetMouseButtonUp, Input_GetMouseButtonUp);
ONDREL_INPUT_ICALL(INTERNAL_get_mousePosition, Input_get_mousePosition);
ONDREL_INPUT_ICALL(INTERNAL_get_mouseScrollDelta, Input_get_mouseScrollDelta);
ONDREL_INPUT_ICALL(get_mousePresent, Input_get_mousePresent);
ONDREL_INPUT_ICALL(INTERNAL_CALL_GetTouch, Input_GetTouch);
ONDREL_INPUT_ICALL(get_touchCount, Input_get_touchCount);
ONDREL_INPUT_ICALL(get_touchSupported, Input_get_touchSupported);
ONDREL_INPUT_ICALL(get_imeCompositionMode, Input_get_imeCompositionMode);
ONDREL_INPUT_ICALL(set_imeCompositionMode, Input_set_imeCompositionMode);
ONDREL_INPUT_ICALL(get_compositionString, Input_get_compositionString);
ONDREL_INPUT_ICALL(INTERNAL_get_compositionCursorPos, Input_get_compositionCursorPos);
ONDREL_INPUT_ICALL(INTERNAL_set_compositionCursorPos, Input_set_compositionCursorPos);
#undef ONDREL_INPUT_ICALL
