// The natives of OndrelEngine.Mathf's colour-space internal calls. Any thread.
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace MathfBindings
{
// Each native passes its float to the engine's colour-space function of the same name and returns
// the result as it comes; no state is kept, and out-of-range input is left to those functions.
float Mathf_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}
} // namespace MathfBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Mathf_GammaToLinearSpace, "OndrelEngine.Mathf::GammaToLinearSpace", &MathfBindings::Mathf_GammaToLinearSpace);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Mathf_LinearToGammaSpace, "OndrelEngine.Mathf::LinearToGammaSpace", &MathfBindings::Mathf_LinearToGammaSpace);
