// The native of OndrelEngine.Matrix4x4's TRS internal call. The managed matrix is only 4-byte
// aligned, so the engine's 16-byte aligned matrix is built on the stack and its 64 bytes copied
// out. Any thread.
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace Matrix4x4Bindings
{
void Matrix4x4_TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale, float* out)
{
    Matrix4x4f m;
    m.SetTRS(position, rotation, scale);
    std::memcpy(out, m.GetPtr(), sizeof(float) * 16);
}
} // namespace Matrix4x4Bindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Matrix4x4_INTERNAL_CALL_TRS, "OndrelEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4Bindings::Matrix4x4_TRS);
