#include "Runtime/Utilities/TimeSinceStartup.h"

#include <chrono>

double GetTimeSinceStartup()
{
    // Initialised by the first caller (thread-safe); every later reading counts from it.
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
