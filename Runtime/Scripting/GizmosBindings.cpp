// The natives of OndrelEngine.Gizmos's internal calls: the player draws no gizmos, so every call
// is accepted and does nothing; the getters answer white and the identity matrix. Main thread.
#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace GizmosBindings
{
// Binds ten managed names to natives that keep no state: the setters drop what they are given, so
// the getters answer the same value after any set.
void Gizmos_DrawTwoVectors(Vector3f*, Vector3f*)
{
}

void Gizmos_DrawSphere(Vector3f*, float)
{
}

void Gizmos_DrawIcon(Vector3f*, ScriptingStringPtr, bool)
{
}

void Gizmos_DrawFrustum(Vector3f*, float, float, float, float)
{
}

// The caller's whole colour is overwritten, so it needs no initial value. After a script sets red,
// this still answers (1, 1, 1, 1).
void Gizmos_get_color(ColorRGBAf* value)
{
    *value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gizmos_set_color(ColorRGBAf*)
{
}

void Gizmos_get_matrix(Matrix4x4f* value)
{
    // Copies all bytes of the shared identity constant into the caller's matrix. The cast to void*
    // marks the raw copy over a class object as intended; value must point to a full Matrix4x4f,
    // as it is not tested.
    std::memcpy(static_cast<void*>(value), &MathConstants::Identity4x4(), sizeof(Matrix4x4f));
}

void Gizmos_set_matrix(Matrix4x4f*)
{
}
} // namespace GizmosBindings

// Line, wire cube and cube share one native because each passes two vector pointers. A call whose
// arguments differ needs its own function, as DrawSphere has.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_DrawLine, "OndrelEngine.Gizmos::INTERNAL_CALL_DrawLine", &GizmosBindings::Gizmos_DrawTwoVectors);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_DrawWireCube, "OndrelEngine.Gizmos::INTERNAL_CALL_DrawWireCube", &GizmosBindings::Gizmos_DrawTwoVectors);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_DrawCube, "OndrelEngine.Gizmos::INTERNAL_CALL_DrawCube", &GizmosBindings::Gizmos_DrawTwoVectors);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_DrawSphere, "OndrelEngine.Gizmos::INTERNAL_CALL_DrawSphere", &GizmosBindings::Gizmos_DrawSphere);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_DrawIcon, "OndrelEngine.Gizmos::INTERNAL_CALL_DrawIcon", &GizmosBindings::Gizmos_DrawIcon);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_DrawFrustum, "OndrelEngine.Gizmos::INTERNAL_CALL_DrawFrustum", &GizmosBindings::Gizmos_DrawFrustum);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_get_color, "OndrelEngine.Gizmos::INTERNAL_get_color", &GizmosBindings::Gizmos_get_color);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_set_color, "OndrelEngine.Gizmos::INTERNAL_set_color", &GizmosBindings::Gizmos_set_color);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_get_matrix, "OndrelEngine.Gizmos::INTERNAL_get_matrix", &GizmosBindings::Gizmos_get_matrix);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gizmos_set_matrix, "OndrelEngine.Gizmos::INTERNAL_set_matrix", &GizmosBindings::Gizmos_set_matrix);
