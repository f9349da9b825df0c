/*
 * Converts strings between the managed UTF-16 form and the engine's UTF-8 form, wraps the
 * runtime's array functions, and drives garbage collection and the liveness walk. The string and
 * array functions stand alone and keep no state. The liveness functions form a sequence: begin,
 * then any number of walks from roots or statics, then end, with the callback that restarts the
 * world held in a global in between.
 */
#include "Runtime/Mono/ScriptingStrings.h"

#include <alloca.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Set by BeginLivenessCalculation and consumed by EndLivenessCalculation. There is room for one
// callback, so walks must not overlap.
Scripting::WorldCallback g_StartWorld = nullptr;
} // namespace

core::string Scripting::StringToCoreString(ScriptingStringPtr string)
{
    if (string == nullptr)
        return core::string(kMemString);
    const int32_t length = mirrak_string_length(string);
    if (length <= 0)
        return core::string(kMemString);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(mirrak_string_chars(string));
    // One UTF-16 unit needs at most 3 bytes and a surrogate pair 4 for its two units, so four
    // bytes per unit always suffice. The product is taken in 64 bits because a length above
    // 536870911 would overflow an int32_t.
    const uint64_t capacity = static_cast<uint64_t>(length) * 4;
    char* buffer = nullptr;
    const bool onStack = length <= kMaxStackConvertedStringLength;
    // At the limit of 499 units this takes 1996 bytes of stack. The memory lasts until this
    // function returns, so the allocation cannot move into a helper.
    if (onStack)
        buffer = static_cast<char*>(alloca(static_cast<size_t>(capacity)));
    else
        buffer = static_cast<char*>(AllocateMemory(static_cast<size_t>(capacity), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
    {
        ErrorString(Format("A managed string of %d characters is too long to convert to an engine string", length));
        return core::string(kMemString);
    }
    size_t written = 0;
    UTF16ToUTF8(units, static_cast<size_t>(length), buffer, static_cast<size_t>(capacity), &written);
    // Built with the explicit byte count and before the buffer is released, as the text is still
    // in the temporary memory.
    core::string result(buffer, written, kMemString);
    if (!onStack)
        FreeMemory(buffer, kMemTempAlloc);
    return result;
}

core::string Scripting::StringToCoreStringCopy(ScriptingStringPtr string)
{
    return StringToCoreString(string);
}

ScriptingStringPtr Scripting::NewString(const char* utf8)
{
    return utf8 != nullptr ? mirrak_string_new(utf8) : nullptr;
}

ScriptingStringPtr Scripting::NewStringWithLength(const char* utf8, size_t byteCount)
{
    if (utf8 == nullptr)
        return nullptr;
    // Keeps the cast below from wrapping: 4294967301 bytes would otherwise become a length of 5
    // and cut the text silently.
    if (byteCount > INT32_MAX)
    {
        ErrorString(Format("A text of %llu bytes is too long for a managed string", static_cast<unsigned long long>(byteCount)));
        return nullptr;
    }
    return mirrak_string_new_len(utf8, static_cast<uint32_t>(byteCount));
}

int32_t Scripting::GetStringLength(ScriptingStringPtr string)
{
    return mirrak_string_length(string);
}

const char16_t* Scripting::GetStringChars(ScriptingStringPtr string)
{
    return mirrak_string_chars(string);
}

ScriptingArrayPtr Scripting::NewArray(ScriptingClassPtr elementClass, int, size_t length)
{
    if (elementClass == nullptr)
        return nullptr;
    return mirrak_array_new(elementClass, length);
}

ScriptingClassPtr Scripting::GetArrayClass(ScriptingClassPtr elementClass, int rank)
{
    // A negative rank is stopped before the cast, which would turn -1 into 4294967295.
    return rank < 0 ? nullptr : mirrak_array_class_get(elementClass, static_cast<uint32_t>(rank));
}

size_t Scripting::GetArrayLength(ScriptingArrayPtr array)
{
    return mirrak_array_length(array);
}

size_t Scripting::GetArrayLengthOrZero(ScriptingArrayPtr array)
{
    return array != nullptr ? mirrak_array_length(array) : 0;
}

size_t Scripting::GetArraySizeOrZero(ScriptingArrayPtr array)
{
    return GetArrayLengthOrZero(array);
}

int Scripting::GetArrayElementSize(ScriptingClassPtr arrayClass)
{
    return mirrak_array_element_size(arrayClass);
}

void Scripting::CollectGarbage()
{
    mirrak_gc_collect(0);
}

mr::LivenessState* Scripting::BeginLivenessCalculation(ScriptingClassPtr filter, int maxCount, LivenessCallback callback, void* userData,
    WorldCallback stopWorld, WorldCallback startWorld)
{
    // The world is stopped before the runtime sets up the walk. Either callback may be null, and
    // is then skipped.
    if (stopWorld != nullptr)
        stopWorld();
    // Kept here because EndLivenessCalculation receives only the state.
    g_StartWorld = startWorld;
    return mirrak_liveness_calculation_begin(filter, maxCount, callback, userData);
}

void Scripting::LivenessFromRoot(ScriptingObjectPtr root, mr::LivenessState* state)
{
    // A null state makes this a no-op, so a caller can go through the whole sequence without
    // testing what the begin call returned.
    if (state != nullptr)
        mirrak_liveness_calculation_from_root(static_cast<MirrakObject*>(root), state);
}

void Scripting::LivenessFromStatics(mr::LivenessState* state)
{
    if (state != nullptr)
        mirrak_liveness_calculation_from_statics(state);
}

void Scripting::EndLivenessCalculation(mr::LivenessState* state)
{
    if (state != nullptr)
        mirrak_liveness_calculation_end(state);
    // Runs even for a null state, since the world was stopped before the state was requested and
    // would otherwise stay stopped.
    if (WorldCallback startWorld = g_StartWorld)
    {
        // Cleared before the call, so a repeated end does not restart the world twice.
        g_StartWorld = nullptr;
        startWorld();
    }
}
