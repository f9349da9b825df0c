// The native of OndrelEngine.TextAsset's internal call: the asset's bytes as a string that ends
// at the first zero byte. Main thread.
#include <cstring>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace TextAssetBindings
{
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    const core::string& bytes = Scripting::NativeOrRaise<TextAsset>(self).GetScriptText();
    return Scripting::NewStringWithLength(bytes.c_str(), std::strlen(bytes.c_str()));
}
} // namespace TextAssetBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_TextAsset_get_text, "OndrelEngine.TextAsset::get_text", &TextAssetBindings::TextAsset_get_text);
