// Fixed constants, process-wide solver tunables, memory and text output of the 2D rigid-body
// engine. The tunables are written by the 2D physics settings on the main thread and read by the
// engine at every use; the memory entry points may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace physics2d
{
using int8 = int8_t;
using int16 = int16_t;
using int32 = int32_t;
using uint8 = uint8_t;
using uint16 = uint16_t;
using uint32 = uint32_t;

/// Largest float step around 1; the engine's general tolerance.
constexpr float b2_epsilon = 1.1920929e-7f;
constexpr float b2_pi = 3.1415927f;
constexpr float b2_twoPi = 6.2831855f;
constexpr float b2_invTwoPi = 0.15915494f;

/// Collision and constraint tolerance (metres).
constexpr float b2_linearSlop = 0.005f;
/// Collision and constraint tolerance (radians, 2 degrees).
constexpr float b2_angularSlop = 0.03490659f;
constexpr int32 b2_maxPolygonVertices = 8;
constexpr int32 b2_maxManifoldPoints = 2;
/// Time-of-impact limits of one step.
constexpr int32 b2_maxSubSteps = 8;
constexpr int32 b2_maxTOIContacts = 32;
constexpr int32 b2_maxTOIBodies = 64;
constexpr int32 b2_toiPositionIterations = 20;
/// Broad-phase fat-box margin on every side and predicted-motion multiplier.
constexpr float b2_aabbExtension = 0.1f;
constexpr float b2_aabbMultiplier = 2.0f;

/// Initial values of the tunables below.
constexpr float b2_defaultPolygonRadius = 0.01f;
constexpr float b2_defaultVelocityThreshold = 1.0f;
constexpr float b2_defaultMaxLinearCorrection = 0.2f;
constexpr float b2_defaultMaxAngularCorrection = 0.13962635f;
constexpr float b2_defaultMaxTranslation = 100.0f;
constexpr float b2_defaultMaxRotation = 157.07964f;
constexpr float b2_defaultBaumgarte = 0.2f;
constexpr float b2_defaultToiBaumgarte = 0.75f;
constexpr float b2_defaultTimeToSleep = 0.5f;
constexpr float b2_defaultLinearSleepTolerance = 0.01f;
constexpr float b2_defaultAngularSleepTolerance = 0.034906588f;

/// Solver tunables (process-wide, main thread). The squared values are kept beside their roots
/// by whoever writes them.
extern float b2_polygonRadius;
extern float b2_velocityThreshold;
extern float b2_maxLinearCorrection;
extern float b2_maxAngularCorrection;
extern float b2_maxTranslation;
extern float b2_maxTranslationSquared;
extern float b2_maxRotation;
extern float b2_maxRotationSquared;
extern float b2_baumgarte;
extern float b2_toiBaumgarte;
extern float b2_timeToSleep;
extern float b2_linearSleepTolerance;
extern float b2_angularSleepTolerance;

/// Engine memory of the rigid-body engine: alignment 16, label "Physics2D".
void* b2Alloc(size_t size);
void b2Free(void* memory);

/// Printf-style text output to standard output (the joints' dump routine).
void b2Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Reports a broken engine invariant to the log and stops the process.
[[noreturn]] void b2AssertFailed(const char* condition, const char* file, int line);
} // namespace physics2d

/// An engine invariant: a violation is a programming error that would corrupt memory, so it is
/// logged and the process stops.
#define b2Assert(condition)                                                   \
    do                                                                        \
    {                                                                         \
        if (!(condition))                                                     \
            ::physics2d::b2AssertFailed(#condition, __FILE__, __LINE__);      \
    } while (0)
