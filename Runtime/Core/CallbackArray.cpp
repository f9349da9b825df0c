/*
 * Holds the two process-wide sets of lists: the engine's is a function-local static built on first
 * use, the core one is created through its registered static.
 */
#include "Runtime/Core/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace CallbackArrayDetail
{
// Must stay above g_CoreListsRegistration, whose constructor uses it during static initialisation.
RegisteredStatic<CoreCallbackLists> g_CoreLists(kMemManager);

struct CoreListsRegistration
{
    CoreListsRegistration() { g_CoreLists.Init("", "", kRegisteredStaticCreateOnFirstAccess, 0); }
} g_CoreListsRegistration;
} // namespace CallbackArrayDetail

void ReportCallbackArrayFull()
{
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}

EngineCallbackLists& EngineCallbackLists::Get()
{
    static EngineCallbackLists lists;
    return lists;
}

CoreCallbackLists& EngineCallbackLists::GetCore()
{
    return CallbackArrayDetail::g_CoreLists.GetOrCreate();
}
