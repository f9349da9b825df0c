// OndrelEngine.SystemClock: the current local time of the managed runtime and the Unix epoch.
// Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"

namespace OndrelEngine
{
class SystemClock : public mr::Object
{
    MR_CLASS(SystemClock, mr::Object)
    struct Statics
    {
        System::DateTime s_Epoch; // 1970-01-01 00:00:00 UTC
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    static System::DateTime get_now() { return System::DateTime::get_Now(); }
    static System::DateTime Epoch() { return S().s_Epoch; }
};
} // namespace OndrelEngine
