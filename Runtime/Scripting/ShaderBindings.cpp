// The native of OndrelEngine.Shader's property-name call: names to the run-wide identifiers of
// the engine's property-name table. Any thread the script API runs on.
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace ShaderBindings
{
// -1 for null. The name is looked up or added at once: a temporary name cannot wait in the
// table's start-up queue, so before start-up the answer is -1 as well.
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    const core::string text = Scripting::StringToCoreString(name);
    return GetPropertyNameId(text.c_str());
}
} // namespace ShaderBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Shader_PropertyToID, "OndrelEngine.Shader::PropertyToID", &ShaderBindings::Shader_PropertyToID);
