// What the script API's natives share: the engine object behind a managed argument (raising the
// bridge's NullReferenceException when it must be alive), managed strings as engine text, and
// wrappers of engine objects. Main thread (the script API's thread).
#pragma once

#include <algorithm>

#include "Platform/ManagedRuntime/ClassRecord.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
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

// A managed List<T>: its items array, element count and version (fields after the header).
constexpr size_t kManagedListItemsOffset = 16;
constexpr size_t kManagedListSizeOffset = 24;
constexpr size_t kManagedListVersionOffset = 28;

inline ScriptingArrayPtr& ManagedListItems(ScriptingObjectPtr list)
{
    return *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + kManagedListItemsOffset);
}
inline int32_t& ManagedListSize(ScriptingObjectPtr list)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + kManagedListSizeOffset);
}
inline int32_t& ManagedListVersion(ScriptingObjectPtr list)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + kManagedListVersionOffset);
}

/// The list's element count, at most its items array's length (0 for a null list).
inline size_t ManagedListCount(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return 0;
    const int32_t size = ManagedListSize(list);
    const size_t length = GetArrayLengthOrZero(ManagedListItems(list));
    return size > 0 ? std::min(static_cast<size_t>(size), length) : 0;
}

/// Element i of the list's items (the caller stays below ManagedListCount).
template <class T>
inline const T& ManagedListElement(ScriptingObjectPtr list, size_t index)
{
    return *static_cast<const T*>(GetArrayElementAddress(ManagedListItems(list), index, sizeof(T)));
}

/// Makes the list hold `count` records made by `make(i)`: a longer items array of the element
/// class when it is too short, the records written in order, the count set and the version
/// advanced. A null list raises ArgumentException "The results list cannot be null".
template <class T, class Make>
void FillManagedListWith(ScriptingObjectPtr list, ScriptingClassPtr elementClass, size_t count, Make make)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    ScriptingArrayPtr& items = ManagedListItems(list);
    if (GetArrayLengthOrZero(items) < count)
    {
        // Without a class of its own the new array takes the element class of the one it replaces.
        if (elementClass == nullptr && items != nullptr)
            elementClass = items->GetClass()->m_ElementClass;
        if (elementClass == nullptr)
            RaiseInvalidOperationException("The list's element class is not loaded");
        items = NewArray(elementClass, static_cast<int>(sizeof(T)), count);
    }
    T* out = count > 0 ? static_cast<T*>(GetArrayElementAddress(items, 0, sizeof(T))) : nullptr;
    for (size_t i = 0; i < count; ++i)
        out[i] = make(i);
    ManagedListSize(list) = static_cast<int32_t>(count);
    ++ManagedListVersion(list);
}

/// Makes the list hold the count records (copied), as FillManagedListWith.
template <class T>
void FillManagedList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const T* records, size_t count)
{
    FillManagedListWith<T>(list, elementClass, count, [records](size_t i) { return records[i]; });
}
} // namespace Scripting
