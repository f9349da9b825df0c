// The natives of OndrelEngine.Shader: the property-name call (names to the run-wide identifiers
// of the engine's property-name table; any thread the script API runs on) and isSupported (main
// thread); and those of OndrelEngine.Material, which forward to the material (main thread).
#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Format.h"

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
    // The length counts UTF-16 units, not bytes, and decides between the stack buffer and the heap
    // string.
    const int32_t length = Scripting::GetStringLength(name);
    if (length < kStackPropertyNameLength)
    {
        // The longest name taken here has 127 units, at most 381 bytes in UTF-8. The buffer holds
        // 385, and the conversion is told 384 so that one byte is left for the terminator.
        char text[kStackPropertyNameLength * 3 + 1];
        size_t written = 0;
        const uint16_t* units = reinterpret_cast<const uint16_t*>(Scripting::GetStringChars(name));
        // An empty name skips the conversion with written still 0, so the table is asked for the
        // empty string. When the conversion fails, nothing is returned here and control falls
        // through to the string below.
        if (length <= 0 || UTF16ToUTF8(units, static_cast<size_t>(length), text, sizeof(text) - 1, &written))
        {
            text[written] = '\0';
            return GetPropertyNameId(text);
        }
    }
    // Reached by names of 128 units or more and by names the stack conversion refused. The string
    // is destroyed on return, so its pointer is good only for the duration of the lookup.
    const core::string text = Scripting::StringToCoreString(name);
    return GetPropertyNameId(text.c_str());
}

// False while the shader runs as the error shader.
bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    // A dead shader raises here, so false describes a live shader and not a missing one.
    return Scripting::NativeOrRaise<Shader>(self).IsSupported();
}

// Material calls that need an existing native go through this. A null or destroyed material raises
// before the forwarded call runs, so callers use the reference without a test of their own.
Material& Self(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Material>(self);
}

// Here self is the managed object still being built and has no native to look up, so it is
// connected to a new material and not passed through Self.
void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    // A null shader draws with the error shader, as an unset shader reference does.
    Material* material = Material::CreateMaterial(Scripting::NativeOrNull<Shader>(shader), 0);
    // With no material made, the wrapper is left unconnected and no exception is raised from here.
    if (material != nullptr && self != nullptr)
        Scripting::ConnectWrapperToNative(self, material);
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* from = Scripting::NativeOrNull<Material>(source);
    // A null or destroyed source is not an error: the result is a material with a null shader, the
    // same as Internal_CreateWithShader makes for a null shader.
    Material* material = from != nullptr ? Material::CreateMaterialCopy(*from, 0) : Material::CreateMaterial(static_cast<Shader*>(nullptr), 0);
    if (material != nullptr && self != nullptr)
        Scripting::ConnectWrapperToNative(self, material);
}

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    // A material without a shader gives a null reference to the script and raises nothing.
    return Scripting::WrapperOrNull(Self(self).GetShader());
}

// The name arrives as an integer identifier, the kind Shader_PropertyToID returns, and is wrapped
// without another text lookup. The property getters and setters below take it the same way.
bool Material_HasProperty(ScriptingObjectPtr self, int32_t name)
{
    return Self(self).HasProperty(FastPropertyName(name));
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return Self(self).GetPassCount();
}

// Applies a pass of subshader 0 with the shared pass context, after checking the index.
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = Self(self);
    const int count = material.GetPassCount();
    // With two passes, 0 and 1 go on, while -1 and 2 are logged and refused. A material with no
    // passes refuses every index.
    if (pass < 0 || pass >= count)
    {
        // The instance ID goes with the message so that the log entry is tied to this material as
        // well as to its name.
        ErrorStringObject(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass, material.GetName(), count),
            material.GetInstanceID());
        return false;
    }
    ShaderPassContext* context = GetSharedPassContext();
    // No context gives false without a log entry, and the record of the last activation keeps its
    // earlier value.
    if (context == nullptr)
        return false;
    // The result stays signed because -1 is the failure value. Any other value is later
    // reinterpreted as the channel bits for immediate drawing.
    const int result = material.SetPass(pass, *context, 0);
    Shader* shader = material.GetShader();
    // Zero stands for no shader in the activation record.
    const int32_t shaderID = shader != nullptr ? shader->GetInstanceID() : 0;
    // This is written after a failed SetPass too, with -1 as its result, whereas the immediate
    // drawing state below changes only on success. Code that reads the record has to test for -1
    // itself.
    GetLastScriptedPassActivation() = ScriptedPassActivation{shaderID, result};
    // GL immediate drawing begins its batches with the channels this pass reads.
    if (result != -1)
        GLImmediate::SetLastScriptPass(shaderID, static_cast<uint32_t>(result));
    return result != -1;
}

int32_t Material_get_renderQueue(ScriptingObjectPtr self)
{
    // Reads the actual queue while the setter writes the custom one, so the number read need not
    // be one that a script has set.
    return Self(self).GetActualRenderQueue();
}

void Material_set_renderQueue(ScriptingObjectPtr self, int32_t queue)
{
    Self(self).SetCustomRenderQueue(queue);
}

// Keywords cross as text on each call, unlike properties, which cross as identifiers.
void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Self(self).EnableKeyword(Scripting::StringArgument(keyword));
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Self(self).DisableKeyword(Scripting::StringArgument(keyword));
}

void Material_SetFloatImpl(ScriptingObjectPtr self, int32_t name, float value)
{
    Self(self).SetFloat(FastPropertyName(name), value);
}

void Material_SetIntImpl(ScriptingObjectPtr self, int32_t name, int32_t value)
{
    // There is no separate integer storage on this path: the value becomes a float. Integers up to
    // 16777216 in magnitude survive exactly, but 16777217 is stored as 16777216.
    Self(self).SetFloat(FastPropertyName(name), static_cast<float>(value));
}

float Material_GetFloatImpl(ScriptingObjectPtr self, int32_t name)
{
    return Self(self).GetFloat(FastPropertyName(name));
}

void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr texture)
{
    // Only the material has to be alive. A null or destroyed texture reaches SetTexture as null
    // and raises nothing.
    Self(self).SetTexture(FastPropertyName(name), Scripting::NativeOrNull<Texture>(texture));
}

ScriptingObjectPtr Material_GetTextureImpl(ScriptingObjectPtr self, int32_t name)
{
    // An unset texture comes back as a null reference.
    return Scripting::WrapperOrNull(Self(self).GetTexture(FastPropertyName(name)));
}

void Material_INTERNAL_CALL_SetColorImpl(ScriptingObjectPtr self, int32_t name, ColorRGBAf* color)
{
    // The pointer is tested before the material is looked up, so a null colour returns quietly
    // even when the material is destroyed.
    if (color != nullptr)
        Self(self).SetColor(FastPropertyName(name), *color);
}

void Material_INTERNAL_CALL_SetVectorImpl(ScriptingObjectPtr self, int32_t name, Vector4f* value)
{
    // Same order as for the colour: a null value returns before Self can raise.
    if (value != nullptr)
        Self(self).SetVector(FastPropertyName(name), *value);
}

void Material_INTERNAL_CALL_GetColorImpl(ScriptingObjectPtr self, int32_t name, ColorRGBAf* out)
{
    // The colour is read before out is tested, so a dead material raises even when there is
    // nowhere to store the result. This is the reverse of the setters' order.
    const ColorRGBAf color = Self(self).GetColor(FastPropertyName(name));
    if (out != nullptr)
        *out = color;
}
} // namespace ShaderBindings

// Each entry ties a managed method's full name to the address of its native. The name is plain
// text, so the compiler cannot catch a misspelling or a parameter list that differs from the
// managed declaration. A native added above needs its own entry here.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Shader_PropertyToID, "OndrelEngine.Shader::PropertyToID", &ShaderBindings::Shader_PropertyToID);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Shader_get_isSupported, "OndrelEngine.Shader::get_isSupported", &ShaderBindings::Shader_get_isSupported);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_Internal_CreateWithShader, "OndrelEngine.Material::Internal_CreateWithShader", &ShaderBindings::Material_Internal_CreateWithShader);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_Internal_CreateWithMaterial, "OndrelEngine.Material::Internal_CreateWithMaterial", &ShaderBindings::Material_Internal_CreateWithMaterial);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_get_shader, "OndrelEngine.Material::get_shader", &ShaderBindings::Material_get_shader);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_HasProperty, "OndrelEngine.Material::HasProperty", &ShaderBindings::Material_HasProperty);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_get_passCount, "OndrelEngine.Material::get_passCount", &ShaderBindings::Material_get_passCount);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_SetPass, "OndrelEngine.Material::SetPass", &ShaderBindings::Material_SetPass);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_get_renderQueue, "OndrelEngine.Material::get_renderQueue", &ShaderBindings::Material_get_renderQueue);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_set_renderQueue, "OndrelEngine.Material::set_renderQueue", &ShaderBindings::Material_set_renderQueue);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_EnableKeyword, "OndrelEngine.Material::EnableKeyword", &ShaderBindings::Material_EnableKeyword);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_DisableKeyword, "OndrelEngine.Material::DisableKeyword", &ShaderBindings::Material_DisableKeyword);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_SetFloatImpl, "OndrelEngine.Material::SetFloatImpl", &ShaderBindings::Material_SetFloatImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_SetIntImpl, "OndrelEngine.Material::SetIntImpl", &ShaderBindings::Material_SetIntImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_GetFloatImpl, "OndrelEngine.Material::GetFloatImpl", &ShaderBindings::Material_GetFloatImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_SetTextureImpl, "OndrelEngine.Material::SetTextureImpl", &ShaderBindings::Material_SetTextureImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_GetTextureImpl, "OndrelEngine.Material::GetTextureImpl", &ShaderBindings::Material_GetTextureImpl);
// The natives that take a colour or vector by address are registered with the INTERNAL_CALL_
// prefix as part of the managed name, so the prefix has to stay.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_INTERNAL_CALL_SetColorImpl, "OndrelEngine.Material::INTERNAL_CALL_SetColorImpl", &ShaderBindings::Material_INTERNAL_CALL_SetColorImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_INTERNAL_CALL_SetVectorImpl, "OndrelEngine.Material::INTERNAL_CALL_SetVectorImpl", &ShaderBindings::Material_INTERNAL_CALL_SetVectorImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Material_INTERNAL_CALL_GetColorImpl, "OndrelEngine.Material::INTERNAL_CALL_GetColorImpl", &ShaderBindings::Material_INTERNAL_CALL_GetColorImpl);
