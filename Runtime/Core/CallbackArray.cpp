#include "Runtime/Core/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"

void ReportCallbackArrayFull()
{
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}

EngineCallbackLists& EngineCallbackLists::Get()
{
    static EngineCallbackLists lists;
    return lists;
}
