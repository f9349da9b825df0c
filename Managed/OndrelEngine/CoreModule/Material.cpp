// The bindings of OndrelEngine.Shader and OndrelEngine.Material and their descriptions.
#include "Managed/OndrelEngine/CoreModule/Material.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using MaterialRef = mr::Ref<Material>;
using ShaderRef = mr::Ref<Shader>;
using TextureRef = mr::Ref<Texture>;

// Connects shaders and materials to the engine: each binding looks up an internal call by its
// managed signature and passes the object and arguments on. Property access by name first becomes
// an integer identifier through PropertyToID, then goes through the identifier overload to an Impl
// method. Colours and vectors take one more step, a static INTERNAL_CALL method that passes them
// by address. No property value is cached on this side, so every read asks the engine again. The
// descriptions at the end expose the same members to managed code.
int32_t Shader::PropertyToID(mr::String name)
{
    return MR_ICALL("OndrelEngine.Shader::PropertyToID(System.String)", int32_t (*)(mr::String))(name);
}

bool Shader::get_isSupported()
{
    // For an instance method the signature string lists only the declared parameters, while the
    // function type also carries the object as its first argument. Leaving it out of the function
    // type would shift the arguments that follow.
    return MR_ICALL("OndrelEngine.Shader::get_isSupported()", bool (*)(ShaderRef))(ShaderRef(this));
}

void Material::ctor(ShaderRef shader)
{
    // The managed base is constructed before the object is handed to the engine, which receives it
    // as an ordinary reference and fills in the material from the shader.
    Base::ctor();
    Internal_CreateWithShader(MaterialRef(this), shader);
}

// Same order as the shader constructor, but the engine is given an existing material to copy. The
// argument's static type alone decides which constructor runs.
void Material::ctor(MaterialRef source)
{
    Base::ctor();
    Internal_CreateWithMaterial(MaterialRef(this), source);
}

void Material::Internal_CreateWithShader(MaterialRef self, ShaderRef shader)
{
    // This method is static in managed terms, so its signature string names the material
    // explicitly, unlike the instance bindings below.
    MR_ICALL("OndrelEngine.Material::Internal_CreateWithShader(OndrelEngine.Material,OndrelEngine.Shader)", void (*)(MaterialRef, ShaderRef))(
        self, shader);
}

void Material::Internal_CreateWithMaterial(MaterialRef self, MaterialRef source)
{
    MR_ICALL("OndrelEngine.Material::Internal_CreateWithMaterial(OndrelEngine.Material,OndrelEngine.Material)",
        void (*)(MaterialRef, MaterialRef))(self, source);
}

ShaderRef Material::get_shader()
{
    return MR_ICALL("OndrelEngine.Material::get_shader()", ShaderRef (*)(MaterialRef))(MaterialRef(this));
}

bool Material::HasProperty(int32_t nameID)
{
    // The name overload ends here too. A null name arrives as identifier -1, since that is what
    // PropertyToID returns for it.
    return MR_ICALL("OndrelEngine.Material::HasProperty(System.Int32)", bool (*)(MaterialRef, int32_t))(MaterialRef(this), nameID);
}

int32_t Material::get_passCount()
{
    return MR_ICALL("OndrelEngine.Material::get_passCount()", int32_t (*)(MaterialRef))(MaterialRef(this));
}

bool Material::SetPass(int32_t pass)
{
    // The return value matters to immediate-mode callers: after false the requested pass has not
    // been applied, so drawing should not rely on it.
    return MR_ICALL("OndrelEngine.Material::SetPass(System.Int32)", bool (*)(MaterialRef, int32_t))(MaterialRef(this), pass);
}

int32_t Material::get_renderQueue()
{
    return MR_ICALL("OndrelEngine.Material::get_renderQueue()", int32_t (*)(MaterialRef))(MaterialRef(this));
}

void Material::set_renderQueue(int32_t value)
{
    MR_ICALL("OndrelEngine.Material::set_renderQueue(System.Int32)", void (*)(MaterialRef, int32_t))(MaterialRef(this), value);
}

void Material::EnableKeyword(mr::String keyword)
{
    MR_ICALL("OndrelEngine.Material::EnableKeyword(System.String)", void (*)(MaterialRef, mr::String))(MaterialRef(this), keyword);
}

void Material::DisableKeyword(mr::String keyword)
{
    MR_ICALL("OndrelEngine.Material::DisableKeyword(System.String)", void (*)(MaterialRef, mr::String))(MaterialRef(this), keyword);
}

void Material::SetFloatImpl(int32_t nameID, float value)
{
    // End of the SetFloat path: SetFloat("x", v) resolves the name, calls SetFloat(id, v) and
    // arrives here with the identifier only. Code that sets a property often can keep the
    // identifier and skip the lookup.
    MR_ICALL("OndrelEngine.Material::SetFloatImpl(System.Int32,System.Single)", void (*)(MaterialRef, int32_t, float))(
        MaterialRef(this), nameID, value);
}

void Material::SetIntImpl(int32_t nameID, int32_t value)
{
    // The value crosses as a 32-bit integer; nothing on this side converts it to float.
    MR_ICALL("OndrelEngine.Material::SetIntImpl(System.Int32,System.Int32)", void (*)(MaterialRef, int32_t, int32_t))(
        MaterialRef(this), nameID, value);
}

void Material::SetTextureImpl(int32_t nameID, TextureRef value)
{
    MR_ICALL("OndrelEngine.Material::SetTextureImpl(System.Int32,OndrelEngine.Texture)", void (*)(MaterialRef, int32_t, TextureRef))(
        MaterialRef(this), nameID, value);
}

float Material::GetFloatImpl(int32_t nameID)
{
    return MR_ICALL("OndrelEngine.Material::GetFloatImpl(System.Int32)", float (*)(MaterialRef, int32_t))(MaterialRef(this), nameID);
}

Color Material::GetColorImpl(int32_t nameID)
{
    Color value;
    // The colour comes back through the reference argument rather than as a return value, so a
    // local is needed to receive it. get_color also arrives here, after "_Color" has been resolved
    // to its identifier.
    INTERNAL_CALL_GetColorImpl(MaterialRef(this), nameID, value);
    return value;
}

TextureRef Material::GetTextureImpl(int32_t nameID)
{
    return MR_ICALL("OndrelEngine.Material::GetTextureImpl(System.Int32)", TextureRef (*)(MaterialRef, int32_t))(MaterialRef(this), nameID);
}

void Material::INTERNAL_CALL_SetColorImpl(MaterialRef self, int32_t nameID, Color& value)
{
    // The by-reference parameter, written Color& in the signature, is passed as a plain pointer.
    // When called from SetColorImpl it points at that method's own parameter copy, so the address
    // is good only until the call returns.
    MR_ICALL("OndrelEngine.Material::INTERNAL_CALL_SetColorImpl(OndrelEngine.Material,System.Int32,OndrelEngine.Color&)",
        void (*)(MaterialRef, int32_t, Color*))(self, nameID, &value);
}

void Material::INTERNAL_CALL_SetVectorImpl(MaterialRef self, int32_t nameID, Vector4& value)
{
    MR_ICALL("OndrelEngine.Material::INTERNAL_CALL_SetVectorImpl(OndrelEngine.Material,System.Int32,OndrelEngine.Vector4&)",
        void (*)(MaterialRef, int32_t, Vector4*))(self, nameID, &value);
}

void Material::INTERNAL_CALL_GetColorImpl(MaterialRef self, int32_t nameID, Color& value)
{
    // Here the pointer is an output: the engine writes the colour into the caller's variable.
    MR_ICALL("OndrelEngine.Material::INTERNAL_CALL_GetColorImpl(OndrelEngine.Material,System.Int32,OndrelEngine.Color&)",
        void (*)(MaterialRef, int32_t, Color*))(self, nameID, &value);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Shader, c)
{
    using OndrelEngine::Shader;
    // Shader is sealed to managed code, while Material below stays open for derivation.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Shader").Sealed();
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, PropertyToID, mr::Public);
    MR_PROPERTY_GET(c, isSupported);
}

MR_DESCRIBE(OndrelEngine::Material, c)
{
    using OndrelEngine::Color;
    using OndrelEngine::Material;
    using OndrelEngine::Vector4;
    using TextureRef = mr::Ref<OndrelEngine::Texture>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Material");
    MR_CTOR_SIG(c, ctor, void(mr::Ref<OndrelEngine::Shader>));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Material>));
    // The access stated here is the one managed code sees. The C++ declarations are public, yet
    // these helpers are described as private.
    MR_STATIC_METHOD(c, Internal_CreateWithShader, mr::Private);
    MR_STATIC_METHOD(c, Internal_CreateWithMaterial, mr::Private);
    MR_PROPERTY_GET(c, shader);
    MR_PROPERTY(c, color);
    // Only a getter exists, so the main texture is replaced through SetTexture, whereas color can
    // be assigned directly.
    MR_PROPERTY_GET(c, mainTexture);
    // Each accessor comes as a name and identifier pair under one name, so the signature form is
    // needed to select the overload; single-form members use the shorter macro.
    MR_METHOD_SIG(c, GetFloat, mr::Public, float(mr::String));
    MR_METHOD_SIG(c, GetFloat, mr::Public, float(int32_t));
    MR_METHOD_SIG(c, GetColor, mr::Public, Color(mr::String));
    MR_METHOD_SIG(c, GetColor, mr::Public, Color(int32_t));
    MR_METHOD_SIG(c, GetTexture, mr::Public, TextureRef(mr::String));
    MR_METHOD_SIG(c, GetTexture, mr::Public, TextureRef(int32_t));
    MR_METHOD_SIG(c, HasProperty, mr::Public, bool(mr::String));
    MR_METHOD_SIG(c, HasProperty, mr::Public, bool(int32_t));
    MR_METHOD_SIG(c, SetFloat, mr::Public, void(mr::String, float));
    MR_METHOD_SIG(c, SetFloat, mr::Public, void(int32_t, float));
    MR_METHOD_SIG(c, SetInt, mr::Public, void(mr::String, int32_t));
    MR_METHOD_SIG(c, SetInt, mr::Public, void(int32_t, int32_t));
    MR_METHOD_SIG(c, SetColor, mr::Public, void(mr::String, Color));
    MR_METHOD_SIG(c, SetColor, mr::Public, void(int32_t, Color));
    MR_METHOD_SIG(c, SetVector, mr::Public, void(mr::String, Vector4));
    MR_METHOD_SIG(c, SetVector, mr::Public, void(int32_t, Vector4));
    MR_METHOD_SIG(c, SetTexture, mr::Public, void(mr::String, TextureRef));
    MR_METHOD_SIG(c, SetTexture, mr::Public, void(int32_t, TextureRef));
    MR_PROPERTY_GET(c, passCount);
    MR_METHOD(c, SetPass, mr::Public);
    MR_PROPERTY(c, renderQueue);
    MR_METHOD(c, EnableKeyword, mr::Public);
    MR_METHOD(c, DisableKeyword, mr::Public);
    MR_METHOD(c, SetFloatImpl, mr::Private);
    MR_METHOD(c, SetIntImpl, mr::Private);
    MR_METHOD(c, SetColorImpl, mr::Private);
    MR_METHOD(c, SetVectorImpl, mr::Private);
    MR_METHOD(c, SetTextureImpl, mr::Private);
    MR_METHOD(c, GetFloatImpl, mr::Private);
    MR_METHOD(c, GetColorImpl, mr::Private);
    MR_METHOD(c, GetTextureImpl, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_SetColorImpl, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_SetVectorImpl, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetColorImpl, mr::Private);
}
