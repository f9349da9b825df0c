// The natives of OndrelEngine.RenderTexture: size and format, the active target, and temporaries
// from the process-wide pool (the managed descriptor has the native layout, passed by reference).
// Main thread.
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace RenderTextureBindings
{
// Answers size and format queries, sets the active target, and lends out pooled textures. The
// queries raise for a null or destroyed texture, while activation and release pass a null on. A
// temporary comes from GetTemporary_Internal and goes back through ReleaseTemporary, both on the
// same buffer manager.
int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return Scripting::NativeOrRaise<RenderTexture>(texture).GetWidth();
}

int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return Scripting::NativeOrRaise<RenderTexture>(texture).GetHeight();
}

int32_t RenderTexture_get_format(ScriptingObjectPtr self)
{
    // The format leaves as a plain integer, so its numbering has to agree with what the script
    // side expects.
    return Scripting::NativeOrRaise<RenderTexture>(self).GetColorFormat();
}

void RenderTexture_set_active(ScriptingObjectPtr texture)
{
    // Null has to stay allowed: raising here would keep a script from setting the active target to
    // null.
    RenderTexture::SetActive(Scripting::NativeOrNull<RenderTexture>(texture));
}

ScriptingObjectPtr RenderTexture_GetTemporary_Internal(RenderTextureDescriptor* desc)
{
    // Tested before the copy below dereferences it; the script gets null and no buffer is
    // requested.
    if (desc == nullptr)
        return nullptr;
    // The pool normalises the description it is given: the script's own stays as it was.
    RenderTextureDescriptor request = *desc;
    // The script receives a wrapper and not the raw buffer, and gives it back through
    // ReleaseTemporary when done.
    return Scripting::WrapperOrNull(GetRenderBufferManager().GetTempBuffer(request));
}

void RenderTexture_ReleaseTemporary(ScriptingObjectPtr texture)
{
    // A null or already destroyed texture arrives at the pool as null, so ReleaseTempBuffer has to
    // accept one.
    GetRenderBufferManager().ReleaseTempBuffer(Scripting::NativeOrNull<RenderTexture>(texture));
}
} // namespace RenderTextureBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderTexture_Internal_GetWidth, "OndrelEngine.RenderTexture::Internal_GetWidth",
    &RenderTextureBindings::RenderTexture_Internal_GetWidth);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderTexture_Internal_GetHeight, "OndrelEngine.RenderTexture::Internal_GetHeight",
    &RenderTextureBindings::RenderTexture_Internal_GetHeight);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderTexture_get_format, "OndrelEngine.RenderTexture::get_format",
    &RenderTextureBindings::RenderTexture_get_format);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderTexture_set_active, "OndrelEngine.RenderTexture::set_active",
    &RenderTextureBindings::RenderTexture_set_active);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderTexture_INTERNAL_CALL_GetTemporary_Internal,
    "OndrelEngine.RenderTexture::INTERNAL_CALL_GetTemporary_Internal", &RenderTextureBindings::RenderTexture_GetTemporary_Internal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RenderTexture_ReleaseTemporary, "OndrelEngine.RenderTexture::ReleaseTemporary",
    &RenderTextureBindings::RenderTexture_ReleaseTemporary);
