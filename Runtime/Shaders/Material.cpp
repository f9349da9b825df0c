#include "Runtime/Shaders/Material.h"

#include <atomic>
#include <string>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Instance id of the default material (0 before it is made); read by workers.
std::atomic<int32_t> g_DefaultMaterialID{0};

const bool kMaterialAttached = AttachClassImplementation(ClassType::Material,
    ClassImplementation{&Material::Produce, static_cast<int32_t>(sizeof(Material)), &Material::InitializeClass, nullptr,
        &Material::CleanupClass});

Material* AsMaterial(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}

Material* ProduceMaterial()
{
    return AsMaterial(Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

SharedMaterialData::SharedMaterialData(MemLabelId label) : ThreadSharedObject(label), properties(label)
{
}

SharedMaterialData::SharedMaterialData(MemLabelId label, const SharedMaterialData& source)
    : ThreadSharedObject(label), shaderInstanceID(source.shaderInstanceID), properties(label, source.properties),
      shadowCasterHash(source.shadowCasterHash), stateHash(source.stateHash), flags(source.flags),
      materialInstanceID(source.materialInstanceID)
{
    for (int i = 0; i < 4; ++i)
        keywords[i] = source.keywords[i];
}

SharedMaterialData::~SharedMaterialData() = default;

Material::Material(MemLabelId label) : NamedObject(label)
{
}

Material::~Material()
{
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->Release();
}

const TypeRecord* Material::GetType() const
{
    return &ClassType::Material;
}

Object* Material::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Material, label)(label);
}

void Material::InitializeClass()
{
}

void Material::CleanupClass()
{
    g_DefaultMaterialID.store(0, std::memory_order_relaxed);
}

void Material::SetShaderInstanceID(int32_t shaderID)
{
    m_Shader = shaderID;
    m_CustomRenderQueue = -1;
    if (m_SharedMaterialData != nullptr)
    {
        UnshareMaterialData();
        m_SharedMaterialData->flags &= static_cast<uint8_t>(~SharedMaterialData::kPropertiesBuilt);
    }
}

void Material::UnshareMaterialData()
{
    if (m_SharedMaterialData == nullptr || m_SharedMaterialData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = ONDREL_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial, *m_SharedMaterialData);
    m_SharedMaterialData->Release();
    m_SharedMaterialData = copy;
}

void Material::BuildProperties()
{
    if (m_SharedMaterialData == nullptr)
        m_SharedMaterialData = ONDREL_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial);
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.shaderInstanceID = m_Shader;
    data.materialInstanceID = GetInstanceID();
    data.flags = static_cast<uint8_t>((data.flags | SharedMaterialData::kPropertiesBuilt) & ~SharedMaterialData::kStateDirty);
}

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt() || m_SharedMaterialData->IsStateDirty())
        BuildProperties();
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

SharedMaterialData* Material::AcquireSharedMaterialDataThreaded() const
{
    SharedMaterialData* data = m_SharedMaterialData;
    if (data == nullptr || !data->IsBuilt() || data->IsStateDirty())
        return nullptr;
    data->AddRef();
    return data;
}

void Material::ReplaceDestroyedShader(Shader* shader)
{
    const int32_t goneID = shader != nullptr ? shader->GetInstanceID() : 0;
    const Shader* error = Shader::PeekErrorShader();
    const int32_t errorID = error != nullptr && error != shader ? error->GetInstanceID() : 0;
    dynamic_array<int32_t> materials(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::Material, materials);
    for (int32_t id : materials)
    {
        Material* material = AsMaterial(Object::IDToPointer(id));
        if (material == nullptr || material->m_SharedMaterialData == nullptr || material->m_SharedMaterialData->shaderInstanceID != goneID)
            continue;
        material->UnshareMaterialData();
        material->m_SharedMaterialData->shaderInstanceID = errorID;
    }
}

Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, bool)
{
    if (material != nullptr && material->m_OwnerRendererID == renderer.GetInstanceID())
        return material;
    Material* source = material != nullptr ? material : GetDefaultMaterial();
    Material* copy = ProduceMaterial();
    if (copy == nullptr)
        return material;
    const std::string name = std::string(source != nullptr ? source->GetName() : "") + " (Instance)";
    copy->SetName(name.c_str());
    if (source != nullptr)
    {
        copy->m_Shader = source->m_Shader;
        copy->m_CustomRenderQueue = source->m_CustomRenderQueue;
    }
    copy->m_OwnerRendererID = renderer.GetInstanceID();
    copy->BuildProperties();
    return copy;
}

Material* Material::CreateMaterial(Shader& shader, uint32_t hideFlags)
{
    Material* material = ProduceMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetName(shader.GetName());
    material->SetHideFlags(hideFlags);
    material->SetShaderInstanceID(shader.GetInstanceID());
    return material;
}

Material* FindDefaultMaterial()
{
    const int32_t id = g_DefaultMaterialID.load(std::memory_order_acquire);
    return id != 0 ? AsMaterial(Object::IDToPointerThreadSafe(id, true)) : nullptr;
}

Material* GetDefaultMaterial()
{
    const int32_t id = g_DefaultMaterialID.load(std::memory_order_acquire);
    if (Material* existing = id != 0 ? AsMaterial(Object::IDToPointer(id)) : nullptr)
        return existing;
    Material* material = ProduceMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetName("Default-Material");
    material->SetHideFlags(kBuiltinMaterialHideFlags);
    material->BuildProperties();
    g_DefaultMaterialID.store(material->GetInstanceID(), std::memory_order_release);
    return material;
}
