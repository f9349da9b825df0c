// The native of OndrelEngine.Gyroscope's internal call: the shell's motion manager starts or
// stops its gyroscope updates (the device has one gyroscope, so the index is not used). Main thread.
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace GyroscopeBindings
{
void Gyroscope_setEnabled_Internal(int32_t, bool enabled)
{
    SetGyroEnabled(0, enabled);
}
} // namespace GyroscopeBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gyroscope_setEnabled_Internal, "OndrelEngine.Gyroscope::setEnabled_Internal",
    &GyroscopeBindings::Gyroscope_setEnabled_Internal);
