// The natives of OndrelEngine.Time's internal calls: reads of the time manager's active time
// holder (64-bit clocks narrowed to float), its time scale and real time. Without a time
// manager every reading is 0 and the scale setter does nothing. Main thread.
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace TimeBindings
{
float Time_get_time()
{
    TimeManager* manager = GetTimeManagerIfExists();
    return manager != nullptr ? static_cast<float>(manager->GetCurTime()) : 0.0f;
}

float Time_get_deltaTime()
{
    TimeManager* manager = GetTimeManagerIfExists();
    return manager != nullptr ? manager->GetDeltaTime() : 0.0f;
}

float Time_get_unscaledTime()
{
    TimeManager* manager = GetTimeManagerIfExists();
    return manager != nullptr ? static_cast<float>(manager->GetUnscaledTime()) : 0.0f;
}

float Time_get_unscaledDeltaTime()
{
    TimeManager* manager = GetTimeManagerIfExists();
    return manager != nullptr ? manager->GetUnscaledDeltaTime() : 0.0f;
}

float Time_get_timeScale()
{
    TimeManager* manager = GetTimeManagerIfExists();
    return manager != nullptr ? manager->GetTimeScale() : 0.0f;
}

// The manager refuses (and reports) values outside 0..100.
void Time_set_timeScale(float value)
{
    if (TimeManager* manager = GetTimeManagerIfExists())
        manager->SetTimeScale(value);
}

float Time_get_realtimeSinceStartup()
{
    TimeManager* manager = GetTimeManagerIfExists();
    return manager != nullptr ? static_cast<float>(manager->GetRealtimeSinceStartup()) : 0.0f;
}
} // namespace TimeBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Time_get_time, "OndrelEngine.Time::get_time", &TimeBindings::Time_get_time);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Time_get_deltaTime, "OndrelEngine.Time::get_deltaTime", &TimeBindings::Time_get_deltaTime);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Time_get_unscaledTime, "OndrelEngine.Time::get_unscaledTime", &TimeBindings::Time_get_unscaledTime);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Time_get_unscaledDeltaTime, "OndrelEngine.Time::get_unscaledDeltaTime",
    &TimeBindings::Time_get_unscaledDeltaTime);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Time_get_timeScale, "OndrelEngine.Time::get_timeScale", &TimeBindings::Time_get_timeScale);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Time_set_timeScale, "OndrelEngine.Time::set_timeScale", &TimeBindings::Time_set_timeScale);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Time_get_realtimeSinceStartup, "OndrelEngine.Time::get_realtimeSinceStartup",
    &TimeBindings::Time_get_realtimeSinceStartup);
