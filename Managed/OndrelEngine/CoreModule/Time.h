// OndrelEngine.Time: the engine's clocks as scripts see them (game time and step, unscaled time
// and step, the time scale, real time since start-up), each a binding to the time manager.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassRecord.h"

namespace OndrelEngine
{
class Time : public mr::Object
{
    MR_CLASS(Time, mr::Object)
public:
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_timeScale();
    // 0 to 100; other values are refused by the time manager with an error.
    static void set_timeScale(float value);
    static float get_realtimeSinceStartup();
};
} // namespace OndrelEngine
