// Engine data and managed data: string conversion, array element addressing, and the collector's
// entry points the engine drives. Strings and arrays on attached threads; collection and the
// liveness walk on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace mr
{
class Object;
struct LivenessState;
} // namespace mr

namespace Scripting
{
// Strings of at most this many UTF-16 units convert in a buffer on the stack.
inline constexpr int32_t kMaxStackConvertedStringLength = 499;

// UTF-8 form with the "String" label: surrogate pairs become 4-byte sequences, an unpaired
// surrogate its own 3-byte sequence. Null gives an empty string without allocating; a string too
// long to convert logs an error and gives an empty string.
core::string StringToCoreString(ScriptingStringPtr string);
core::string StringToCoreStringCopy(ScriptingStringPtr string);
// New managed strings from UTF-8 (invalid bytes become U+FFFD); null text gives null.
ScriptingStringPtr NewString(const char* utf8);
ScriptingStringPtr NewStringWithLength(const char* utf8, size_t byteCount);
int32_t GetStringLength(ScriptingStringPtr string);
const char16_t* GetStringChars(ScriptingStringPtr string);

// elementSize is not used: the element class decides it.
ScriptingArrayPtr NewArray(ScriptingClassPtr elementClass, int elementSize, size_t length);
ScriptingClassPtr GetArrayClass(ScriptingClassPtr elementClass, int rank);
size_t GetArrayLength(ScriptingArrayPtr array);
size_t GetArrayLengthOrZero(ScriptingArrayPtr array);
size_t GetArraySizeOrZero(ScriptingArrayPtr array);
int GetArrayElementSize(ScriptingClassPtr arrayClass);
// Plain address arithmetic without bounds checks: callers stay inside the length.
inline void* GetArrayElementAddress(ScriptingArrayPtr array, size_t index, size_t elementSize)
{
    return reinterpret_cast<char*>(array) + 32 + index * elementSize;
}
inline ScriptingObjectPtr* GetArrayElementPtr(ScriptingArrayPtr array, size_t index)
{
    return static_cast<ScriptingObjectPtr*>(GetArrayElementAddress(array, index, sizeof(ScriptingObjectPtr)));
}
inline void SetArrayElement(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr value)
{
    *GetArrayElementPtr(array, index) = value;
}

void CollectGarbage();
// The liveness walk of unused-asset collection: every reachable object of the filter class is
// reported to the callback; stopWorld and startWorld bracket the walk.
using LivenessCallback = void (*)(mr::Object** objects, int count, void* userData);
using WorldCallback = void (*)();
mr::LivenessState* BeginLivenessCalculation(ScriptingClassPtr filter, int maxCount, LivenessCallback callback, void* userData,
    WorldCallback stopWorld, WorldCallback startWorld);
void LivenessFromRoot(ScriptingObjectPtr root, mr::LivenessState* state);
void LivenessFromStatics(mr::LivenessState* state);
void EndLivenessCalculation(mr::LivenessState* state);
} // namespace Scripting

// A held reference to a managed string; length 0 for null.
class ScriptingString
{
public:
    explicit ScriptingString(ScriptingStringPtr string = nullptr) : m_String(string) {}
    int32_t Length() const { return Scripting::GetStringLength(m_String); }
    const char16_t* Chars() const { return Scripting::GetStringChars(m_String); }
    core::string ToCoreString() const { return Scripting::StringToCoreString(m_String); }
    ScriptingStringPtr Get() const { return m_String; }

private:
    ScriptingStringPtr m_String;
};
