/*
 * Owns the table that registration writes and the player loop reads.
 */
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
PlayerLoopCallbacks g_PlayerLoopCallbacks;
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return g_PlayerLoopCallbacks;
}
