// The native of OndrelEngine.PropertyNameUtils' internal call: a text's property-name identifier,
// read straight from the managed string's characters. Any attached thread.
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Utilities/PropertyName.h"

namespace PropertyNameUtilsBindings
{
// Stores the identifier (0 for null or "") through `result` and returns it.
int32_t PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* result)
{
    ManagedStringSpan span;
    if (name != nullptr)
    {
        span.chars = reinterpret_cast<const uint16_t*>(Scripting::GetStringChars(name));
        span.length = static_cast<size_t>(Scripting::GetStringLength(name));
    }
    const int32_t id = static_cast<int32_t>(PropertyNameFromString(span));
    if (result != nullptr)
        *result = id;
    return id;
}
} // namespace PropertyNameUtilsBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_PropertyNameUtils_PropertyNameFromString_Injected,
    "OndrelEngine.PropertyNameUtils::PropertyNameFromString_Injected", &PropertyNameUtilsBindings::PropertyNameUtils_PropertyNameFromString_Injected);
