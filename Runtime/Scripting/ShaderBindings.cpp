// The natives of OndrelEngine.Shader: the property-name call (names to the run-wide identifiers
// of the engine's property-name table; any thread the script API runs on) and isSupported (main
// thread).
#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"

namespace ShaderBindings
{
// Names shorter than this convert in a buffer on the stack (three bytes per unit at most).
constexpr int32_t kStackPropertyNameLength = 128;

// -1 for null. The name is looked up or added at once: a temporary name cannot wait in the
// table's start-up queue, so before start-up the answer is -1 as well.
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    const int32_t length = Scripting::GetStringLength(name);
    if (length < kStackPropertyNameLength)
    {
        char text[kStackPropertyNameLength * 3 + 1];
        size_t written = 0;
        const uint16_t* units = reinterpret_cast<const uint16_t*>(Scripting::GetStringChars(name));
        if (length <= 0 || UTF16ToUTF8(units, static_cast<size_t>(length), text, sizeof(text) - 1, &written))
        {
            text[written] = '\0';
            return GetPropertyNameId(text);
        }
    }
    const core::string text = Scripting::StringToCoreString(name);
    return GetPropertyNameId(text.c_str());
}

// False while the shader runs as the error shader.
bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Shader>(self).IsSupported();
}
} // namespace ShaderBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Shader_PropertyToID, "OndrelEngine.Shader::PropertyToID", &ShaderBindings::Shader_PropertyToID);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Shader_get_isSupported, "OndrelEngine.Shader::get_isSupported", &ShaderBindings::Shader_get_isSupported);
