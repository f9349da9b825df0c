// The natives of OndrelEngine.Random over the engine's global generator. Main thread.
#include "Runtime/Scripting/RandomBindings.h"

#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace RandomBindings
{
float Random_Range(float min, float max)
{
    return RangeFromValue(GetGlobalRand().Get(), min, max);
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return RangeIntFromGenerator(GetGlobalRand(), min, max);
}
} // namespace RandomBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Random_RandomRangeInt, "OndrelEngine.Random::RandomRangeInt", &RandomBindings::Random_RandomRangeInt);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Random_Range, "OndrelEngine.Random::Range", &RandomBindings::Random_Range);
