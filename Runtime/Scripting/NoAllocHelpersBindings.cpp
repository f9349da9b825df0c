// The native of OndrelEngine.NoAllocHelpers' internal call.
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace NoAllocHelpersBindings
{
// A List<T>'s items array is its first field, right after the object header.
constexpr size_t kListItemsOffset = 16;

// The items array behind a managed List<T>: its first field.
ScriptingObjectPtr NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    return *reinterpret_cast<ScriptingObjectPtr*>(static_cast<char*>(list) + kListItemsOffset);
}
} // namespace NoAllocHelpersBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_NoAllocHelpers_ExtractArrayFromList, "OndrelEngine.NoAllocHelpers::ExtractArrayFromList",
    &NoAllocHelpersBindings::NoAllocHelpers_ExtractArrayFromList);
