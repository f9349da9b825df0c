// What the script API's natives share: the engine object behind a managed argument (raising the
// bridge's NullReferenceException when it must be alive), managed strings as engine text, and
// wrappers of engine objects. Main thread (the script API's thread).
#pragma once

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace Scripting
{
// The engine object of a wrapper that must be alive: NullReferenceException (empty message) for
// a null or destroyed one.
template <class T>
T& NativeOrRaise(ScriptingObjectPtr wrapper)
{
    void* native = GetNativePtrFromWrapper(wrapper);
    if (native == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *static_cast<T*>(native);
}

// The engine object of a wrapper that may be null or destroyed.
template <class T>
T* NativeOrNull(ScriptingObjectPtr wrapper)
{
    return static_cast<T*>(GetNativePtrFromWrapper(wrapper));
}

// A null string gives empty text.
inline core::string StringArgument(ScriptingObjectPtr text)
{
    return text != nullptr ? StringToCoreString(static_cast<ScriptingStringPtr>(text)) : core::string();
}

// A short ASCII string argument narrowed into the caller's buffer, without an engine string: the
// queries by name that scripts make every frame. False for a longer or non-ASCII text (the caller
// then takes StringArgument); a null string is empty text.
template <size_t N>
bool ShortAsciiArgument(ScriptingObjectPtr text, char (&buffer)[N], size_t& length)
{
    length = 0;
    if (text == nullptr)
        return true;
    const ScriptingStringPtr string = static_cast<ScriptingStringPtr>(text);
    const int32_t count = GetStringLength(string);
    if (count < 0 || static_cast<size_t>(count) > N)
        return false;
    const char16_t* chars = GetStringChars(string);
    for (int32_t i = 0; i < count; ++i)
    {
        if (chars[i] >= 0x80)
            return false;
        buffer[i] = static_cast<char>(chars[i]);
    }
    length = static_cast<size_t>(count);
    return true;
}

inline ScriptingObjectPtr WrapperOrNull(Object* object)
{
    return GetOrCreateWrapperForObject(object);
}
} // namespace Scripting
