/*
 * Defines the engine's process-wide tunables at their default values and routes its memory, text
 * output and assertion failures to the surrounding runtime and the C library. The tunables are
 * plain globals without locking.
 */
#include "Modules/Physics2D/Engine/b2Settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace physics2d
{
float b2_polygonRadius = b2_defaultPolygonRadius;
float b2_velocityThreshold = b2_defaultVelocityThreshold;
float b2_maxLinearCorrection = b2_defaultMaxLinearCorrection;
float b2_maxAngularCorrection = b2_defaultMaxAngularCorrection;
float b2_maxTranslation = b2_defaultMaxTranslation;
float b2_maxTranslationSquared = b2_defaultMaxTranslation * b2_defaultMaxTranslation;
float b2_maxRotation = b2_defaultMaxRotation;
// The square of the default b2_maxRotation, written out as a number, so a change of that default
// needs this one changed too.
float b2_maxRotationSquared = 24674.012f;
float b2_baumgarte = b2_defaultBaumgarte;
float b2_toiBaumgarte = b2_defaultToiBaumgarte;
float b2_timeToSleep = b2_defaultTimeToSleep;
float b2_linearSleepTolerance = b2_defaultLinearSleepTolerance;
float b2_angularSleepTolerance = b2_defaultAngularSleepTolerance;

void* b2Alloc(size_t size)
{
    return ONDREL_MALLOC_ALIGNED(kMemPhysics2D, size, 16);
}

void b2Free(void* memory)
{
    // Uses the same label as b2Alloc; the two must stay paired.
    ONDREL_FREE(kMemPhysics2D, memory);
}

void b2Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void b2AssertFailed(const char* condition, const char* file, int line)
{
    char message[256];
    // A condition too long for the buffer is cut off, still terminated.
    std::snprintf(message, sizeof(message), "Physics2D assertion failed: %s", condition);
    ReportLogMessage(message, 0, file, line, kLogModeAssert | kLogModeFatal);
    // The log may print to standard output; the reason of a stop also goes to standard error.
    std::fflush(stdout);
    std::fprintf(stderr, "%s (%s:%d)\n", message, file, line);
    // Guarantees that the function does not return, whatever the log call does.
    std::abort();
}
} // namespace physics2d
