// EaseType: the names of the game's ease curves; a value indexes the curve list of the ease curve
// set. Here only the straight line that the tweens' transitions run on, until the curve set and
// its full list of names come with the ease curves themselves. Any thread.
#pragma once

#include <cstdint>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
enum class EaseType : int32_t
{
    // The identity: the value at t is t (clamped to 0..1).
    Linear = 17,
};
} // namespace Brelloq
