// OndrelEngine.Time's bindings and description.
#include "Managed/OndrelEngine/CoreModule/Time.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
float Time::get_time()
{
    return MR_ICALL("OndrelEngine.Time::get_time()", float (*)())();
}

float Time::get_deltaTime()
{
    return MR_ICALL("OndrelEngine.Time::get_deltaTime()", float (*)())();
}

float Time::get_unscaledTime()
{
    return MR_ICALL("OndrelEngine.Time::get_unscaledTime()", float (*)())();
}

float Time::get_unscaledDeltaTime()
{
    return MR_ICALL("OndrelEngine.Time::get_unscaledDeltaTime()", float (*)())();
}

float Time::get_timeScale()
{
    return MR_ICALL("OndrelEngine.Time::get_timeScale()", float (*)())();
}

void Time::set_timeScale(float value)
{
    MR_ICALL("OndrelEngine.Time::set_timeScale(System.Single)", void (*)(float))(value);
}

float Time::get_realtimeSinceStartup()
{
    return MR_ICALL("OndrelEngine.Time::get_realtimeSinceStartup()", float (*)())();
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Time, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Time");
    MR_PROPERTY_GET(c, time);
    MR_PROPERTY_GET(c, deltaTime);
    MR_PROPERTY_GET(c, unscaledTime);
    MR_PROPERTY_GET(c, unscaledDeltaTime);
    MR_PROPERTY(c, timeScale);
    MR_PROPERTY_GET(c, realtimeSinceStartup);
}
