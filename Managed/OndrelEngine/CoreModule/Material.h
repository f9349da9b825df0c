// OndrelEngine.Shader (property names to run-wide identifiers, support query) and
// OndrelEngine.Material (made from a shader or copied from a material; properties read and
// written by name or identifier, keywords, render queue and the immediate-mode pass). Every
// by-name member turns the name into its identifier first. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"

namespace OndrelEngine
{
class Shader : public Object
{
    MR_CLASS(Shader, Object)
public:
    void ctor() { Base::ctor(); }

    // -1 for null; the same name always gives the same identifier.
    static int32_t PropertyToID(mr::String name);
    bool get_isSupported();
};

class Material : public Object
{
    MR_CLASS(Material, Object)
public:
    // The properties `color` and `mainTexture` stand for.
    static constexpr const char* kMainColorName = "_Color";
    static constexpr const char* kMainTextureName = "_MainTex";

    void ctor(mr::Ref<Shader> shader);
    void ctor(mr::Ref<Material> source);

    static void Internal_CreateWithShader(mr::Ref<Material> self, mr::Ref<Shader> shader);
    static void Internal_CreateWithMaterial(mr::Ref<Material> self, mr::Ref<Material> source);

    mr::Ref<Shader> get_shader();
    Color get_color() { return GetColor(MainColorName()); }
    void set_color(Color value) { SetColor(MainColorName(), value); }
    mr::Ref<Texture> get_mainTexture() { return GetTexture(mr::String::FromUtf8(kMainTextureName)); }

    float GetFloat(mr::String name) { return GetFloat(Shader::PropertyToID(name)); }
    float GetFloat(int32_t nameID) { return GetFloatImpl(nameID); }
    Color GetColor(mr::String name) { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(int32_t nameID) { return GetColorImpl(nameID); }
    mr::Ref<Texture> GetTexture(mr::String name) { return GetTexture(Shader::PropertyToID(name)); }
    mr::Ref<Texture> GetTexture(int32_t nameID) { return GetTextureImpl(nameID); }
    bool HasProperty(mr::String name) { return HasProperty(Shader::PropertyToID(name)); }
    bool HasProperty(int32_t nameID);

    void SetFloat(mr::String name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetFloat(int32_t nameID, float value) { SetFloatImpl(nameID, value); }
    void SetInt(mr::String name, int32_t value) { SetInt(Shader::PropertyToID(name), value); }
    void SetInt(int32_t nameID, int32_t value) { SetIntImpl(nameID, value); }
    void SetColor(mr::String name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    void SetColor(int32_t nameID, Color value) { SetColorImpl(nameID, value); }
    void SetVector(mr::String name, Vector4 value) { SetVector(Shader::PropertyToID(name), value); }
    void SetVector(int32_t nameID, Vector4 value) { SetVectorImpl(nameID, value); }
    void SetTexture(mr::String name, mr::Ref<Texture> value) { SetTexture(Shader::PropertyToID(name), value); }
    void SetTexture(int32_t nameID, mr::Ref<Texture> value) { SetTextureImpl(nameID, value); }

    int32_t get_passCount();
    // False (with a logged error for an index out of range) when the pass cannot be applied.
    bool SetPass(int32_t pass);
    int32_t get_renderQueue();
    void set_renderQueue(int32_t value);
    void EnableKeyword(mr::String keyword);
    void DisableKeyword(mr::String keyword);

    void SetFloatImpl(int32_t nameID, float value);
    void SetIntImpl(int32_t nameID, int32_t value);
    void SetColorImpl(int32_t nameID, Color value) { INTERNAL_CALL_SetColorImpl(mr::Ref<Material>(this), nameID, value); }
    void SetVectorImpl(int32_t nameID, Vector4 value) { INTERNAL_CALL_SetVectorImpl(mr::Ref<Material>(this), nameID, value); }
    void SetTextureImpl(int32_t nameID, mr::Ref<Texture> value);
    float GetFloatImpl(int32_t nameID);
    Color GetColorImpl(int32_t nameID);
    mr::Ref<Texture> GetTextureImpl(int32_t nameID);
    static void INTERNAL_CALL_SetColorImpl(mr::Ref<Material> self, int32_t nameID, Color& value);
    static void INTERNAL_CALL_SetVectorImpl(mr::Ref<Material> self, int32_t nameID, Vector4& value);
    static void INTERNAL_CALL_GetColorImpl(mr::Ref<Material> self, int32_t nameID, Color& value);

private:
    static mr::String MainColorName() { return mr::String::FromUtf8(kMainColorName); }
};
} // namespace OndrelEngine
