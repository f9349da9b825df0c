// EaseType: the names of the game's ease curves; a value indexes the curve list of the ease curve
// set (EaseCurveSet), so the set holds one entry for every value, 0 to kEaseTypeCount - 1. The
// shapes are the designers' data, not code: the names say what each curve is meant to be. Any
// thread.
#pragma once

#include <cstdint>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
enum class EaseType : int32_t
{
    Linear = 0,
    InQuad = 1,
    OutQuad = 2,
    InOutQuad = 3,
    InCubic = 4,
    OutCubic = 5,
    InOutCubic = 6,
    InQuart = 7,
    OutQuart = 8,
    InOutQuart = 9,
    InSine = 10,
    OutSine = 11,
    InOutSine = 12,
    InExpo = 13,
    OutExpo = 14,
    InBack = 15,
    OutBack = 16,
    // The soft start and stop of camera moves and of the tweens' transitions.
    Smooth = 17,
};

// How many ease types there are: the length a full curve set has.
inline constexpr int32_t kEaseTypeCount = 18;

// The type's name ("Smooth"), or null for a value outside the enumeration.
const char* EaseTypeName(EaseType type);
} // namespace Brelloq
