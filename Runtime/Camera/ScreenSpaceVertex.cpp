/*
 * Supplies the vertex format for screen-space drawing and the materials that built-in effects draw
 * with. The caller holds a material as an instance id; each request looks it up again, then
 * creates it or points it at the shader now named by the graphics settings, and the destroy
 * function resets the id to 0.
 */
#include "Runtime/Camera/ScreenSpaceVertex.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
StaticVertexFormat g_ScreenSpaceFormat(kScreenSpaceVertexChannels);

template <class T>
T* Resolve(int32_t id, const TypeRecord& type, bool load)
{
    Object* object = id == 0 ? nullptr : Object::IDToPointer(id);
    if (object == nullptr && id != 0 && load)
        object = Object::IDToPointerLoad(id);
    // The type check comes before the cast, so an id that names another kind of object yields
    // null.
    return object != nullptr && object->IsDerivedFrom(&type) ? static_cast<T*>(object) : nullptr;
}
} // namespace

MeshVertexFormat* GetScreenSpaceVertexFormat()
{
    return g_ScreenSpaceFormat.GetVertexFormat();
}

Material* GetBuiltinEffectMaterial(int builtinType, int32_t& materialID)
{
    GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    const int32_t shaderID = settings != nullptr ? settings->GetBuiltinShaderSettings(builtinType).m_Shader.instanceID : 0;
    Shader* shader = Resolve<Shader>(shaderID, ClassType::Shader, true);
    // Leaves materialID untouched, so an existing material is picked up again once the shader
    // resolves.
    if (shader == nullptr)
        return nullptr;
    Material* material = Resolve<Material>(materialID, ClassType::Material, false);
    if (material == nullptr)
    {
        material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
        materialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    else if (material->GetShaderInstanceID() != shaderID)
        material->SetShader(shader);
    return material != nullptr && material->GetPassCount() >= 1 ? material : nullptr;
}

void DestroyBuiltinEffectMaterial(int32_t& materialID)
{
    if (Material* material = Resolve<Material>(materialID, ClassType::Material, false))
        DestroyObjectHighLevel(material, true);
    materialID = 0;
}
