/*
 * Keeps a material's render state in a reference-counted record that others can hold while the
 * material goes on changing. Each change first calls UnshareMaterialData, which replaces a record
 * that is also held elsewhere by a private copy. EnsureBuilt fills the record's property sheet
 * from the shader's defaults and the saved values when it is first needed. Setters write into that
 * sheet, and a change that affects the state hashes marks the record dirty. The hashes are
 * computed again when the record is next acquired or a pass is set; the threaded getters return
 * null instead of doing that work.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/BuiltinDefaultMaterials.h"
#include "Runtime/Shaders/MaterialPropertyBuild.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/Utilities/Format.h"

namespace MaterialDetail
{
// Instance ids of the engine's own materials (0 before each is made); the fallback is read by
// render-node workers.
std::atomic<int32_t> g_RendererFallbackID{0};
[[maybe_unused]] const bool g_RendererFallbackIDForgotten = RegisterRunTimeIDCache(&g_RendererFallbackID);
// Materials alive on any thread: a departing shader has nothing to repair while there are none,
// and finding them means walking every object.
std::atomic<int32_t> g_LiveMaterialCount{0};
int32_t g_StandardID = 0;
[[maybe_unused]] const bool g_StandardIDForgotten = RegisterRunTimeIDCache(&g_StandardID);
int32_t g_StencilWriteID = 0;
[[maybe_unused]] const bool g_StencilWriteIDForgotten = RegisterRunTimeIDCache(&g_StencilWriteID);

// The load mode ProduceInitialized passes to AfterLoad for a material made in code.
constexpr int kAfterLoadCreated = 4;
constexpr int32_t kQueueWithoutShader = 2000;

// The initialiser hands the class system the factory, the object size and the two class hooks. The
// bool is there to give that call a place to run.
const bool kMaterialAttached = AttachClassImplementation(ClassType::Material,
    ClassImplementation{&Material::Produce, static_cast<int32_t>(sizeof(Material)), &Material::InitializeClass, nullptr,
        &Material::CleanupClass});

// The type is tested before the cast, so an id that names some other kind of object gives null, as
// a null pointer does.
Material* AsMaterial(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}

Material* FindMaterial(int32_t id)
{
    return id != 0 ? AsMaterial(Object::IDToPointer(id)) : nullptr;
}

// Does not fall back to the error shader, so callers can tell a missing shader from a present one.
// GetShader adds the fallback.
Shader* ResolveShader(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Shader) ? static_cast<Shader*>(object) : nullptr;
}

int32_t RenderTypeTagID()
{
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    return registry != nullptr ? registry->GetID("RenderType") : 0;
}

// The list must be sorted by name id, as SetOverrideTag keeps it. The search may stop at the next
// larger id, hence the equality test: removing 5 from 3 and 8 lands on 8 and leaves it alone.
void RemoveTag(dynamic_array<SharedMaterialData::TagPair>& tags, int32_t nameID)
{
    auto it = std::lower_bound(tags.begin(), tags.end(), nameID, [](const SharedMaterialData::TagPair& p, int32_t id) { return p.first < id; });
    if (it != tags.end() && it->first == nameID)
        tags.erase(it);
}

// Restores a pass context's keywords when a pass application ends, however it ends.
struct PassKeywordScope
{
    // The context's keywords are saved in the initialiser list, before the body adds the
    // material's. The result is the union of both sets, so a material cannot switch off a keyword
    // the context has on.
    PassKeywordScope(ShaderPassContext& context, const ShaderKeywordSet& material) : m_Context(context), m_Saved(context.keywords)
    {
        for (int w = 0; w < 4; ++w)
            context.keywords.m_Bits[w] |= material.m_Bits[w];
    }
    ~PassKeywordScope() { m_Context.keywords = m_Saved; }
    PassKeywordScope(const PassKeywordScope&) = delete;
    PassKeywordScope& operator=(const PassKeywordScope&) = delete;

    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};

// Copies the raw bytes with memcpy because the end of the buffer need not be aligned for the type.
// The type must be plain data without padding for the checksum to depend on values alone.
template<class T>
void AppendBytes(dynamic_array<uint8_t>& buffer, const T& value)
{
    const size_t at = buffer.size();
    buffer.resize_uninitialized(at + sizeof(T));
    std::memcpy(buffer.data() + at, &value, sizeof(T));
}
} // namespace MaterialDetail

SharedMaterialData::SharedMaterialData(MemLabelId label) : ThreadSharedObject(label), properties(label), disabledPasses(label), overrideTags(label)
{
}

// The base is built from the label alone, so the copy starts with a reference count of its own.
// The material's instance id is copied too; a copy meant for another material must set it, as
// GetInstantiatedMaterial does.
SharedMaterialData::SharedMaterialData(MemLabelId label, const SharedMaterialData& source)
    : ThreadSharedObject(label), shaderInstanceID(source.shaderInstanceID), properties(label, source.properties), keywords(source.keywords),
      shadowCasterHash(source.shadowCasterHash), stateHash(source.stateHash), flags(source.flags),
      materialInstanceID(source.materialInstanceID), disabledPasses(label), overrideTags(label)
{
    // Both lists are usually empty; a copy made on every write to a held record skips them then.
    if (!source.disabledPasses.empty())
        disabledPasses.assign(source.disabledPasses.begin(), source.disabledPasses.end());
    if (!source.overrideTags.empty())
        overrideTags.assign(source.overrideTags.begin(), source.overrideTags.end());
}

SharedMaterialData::~SharedMaterialData() = default;

Material::Material(MemLabelId label) : NamedObject(label)
{
    // Relaxed order is enough, since the count publishes no other data.
    MaterialDetail::g_LiveMaterialCount.fetch_add(1, std::memory_order_relaxed);
}

Material::~Material()
{
    MaterialDetail::g_LiveMaterialCount.fetch_sub(1, std::memory_order_relaxed);
    // Drops this material's reference; a render node that still holds the record keeps it alive.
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

// Returns null when the object cannot be made. Otherwise AfterLoad has ensured a record, which is
// why CreateMaterial can write to it without a null test.
Material* Material::ProduceInitialized()
{
    Material* material = MaterialDetail::AsMaterial(Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AfterLoad(MaterialDetail::kAfterLoadCreated);
    return material;
}

void Material::CleanupOnMainThread()
{
    // The record lives on while render nodes hold it; the material only lets go of its own.
    if (m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->Release();
        // Cleared so that the destructor does not release the same reference a second time.
        m_SharedMaterialData = nullptr;
    }
    Super::CleanupOnMainThread();
}

// Counts the property sheet alone, and reports 0 until that sheet has been built.
size_t Material::GetRuntimeMemorySize() const
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        return 0;
    return m_SharedMaterialData->properties.GetSerializedSize() + sizeof(ShaderPropertySheet);
}

// ---- record life --------------------------------------------------------------------------------

void Material::EnsureRecord()
{
    if (m_SharedMaterialData != nullptr)
        return;
    // The new record is not built yet; EnsureBuilt or BuildProperties fills it.
    m_SharedMaterialData = ONDREL_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial);
    ++m_PropertyWriteCount;
}

// A count of 1 means that this material is the sole holder and may write in place. Otherwise it
// moves to a copy: with two render nodes holding the record the count is 3, and afterwards the old
// record has 2 and the copy 1. References into the record must be taken after this call, since it
// may replace the record.
void Material::UnshareMaterialData()
{
    // Every change of the record goes through here just before it is made.
    ++m_PropertyWriteCount;
    if (m_SharedMaterialData == nullptr || m_SharedMaterialData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = ONDREL_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial, *m_SharedMaterialData);
    m_SharedMaterialData->Release();
    m_SharedMaterialData = copy;
}

// Guarantees a record but not a built one: when the shader has no runtime form, BuildProperties
// returns early and the next call tries again.
void Material::EnsureBuilt()
{
    EnsureRecord();
    // A record built without any shader (none could be had) stays as it is until one can.
    if (!m_SharedMaterialData->IsBuilt() || (m_SharedMaterialData->shaderInstanceID == 0 && GetShader() != nullptr))
        BuildProperties();
}

// The result can still be null, when the material's own shader does not resolve and there is no
// error shader either.
Shader* Material::GetShader() const
{
    if (Shader* shader = MaterialDetail::ResolveShader(m_Shader.GetInstanceID()))
        return shader;
    return Shader::GetErrorShader();
}

// Builds the sheet in layers: the shader's defaults first, then the saved values over them. What a
// setter stored in the sheet alone is lost here.
void Material::BuildProperties()
{
    Shader* shader = GetShader();
    EnsureRecord();
    if (shader == nullptr)
    {
        // No shader can be had at all (a process without the built-in shaders): an empty record
        // that draws nothing, so that render nodes still have a defined state.
        UnshareMaterialData();
        SharedMaterialData& data = *m_SharedMaterialData;
        data.properties.Clear(true);
        data.shaderInstanceID = 0;
        data.materialInstanceID = GetInstanceID();
        data.flags = static_cast<uint8_t>(data.flags | SharedMaterialData::kPropertiesBuilt);
        // With shader id 0 this finds no shader, so it leaves both hashes at 0 and clears the
        // dirty flag.
        UpdateStateHashes();
        return;
    }
    RuntimeShader* form = shader->GetRuntimeShader();
    // Leaves the record unbuilt, so that EnsureBuilt comes back here once the shader has a form.
    if (form == nullptr)
        return;
    UnshareMaterialData();
    // Taken after the unshare, which may have replaced the record.
    SharedMaterialData& data = *m_SharedMaterialData;
    if (const ShaderPropertySheet* defaults = form->GetDefaultProperties())
    {
        data.properties.CopyFrom(*defaults);
        AddMissingSavedProperties(m_SavedProperties, *defaults);
    }
    else
        data.properties.Clear(true);
    ApplySavedProperties(m_SavedProperties, data.properties);
    // This is the shader actually used, which is the error shader when the material's own does not
    // resolve.
    data.shaderInstanceID = shader->GetInstanceID();
    data.materialInstanceID = GetInstanceID();
    // Must be set before the hashes are updated, because UpdateStateHashes gives an unbuilt record
    // hashes of 0.
    data.flags = static_cast<uint8_t>(data.flags | SharedMaterialData::kPropertiesBuilt);
    UpdateStateHashes();
}

// The saved values stay, so the next EnsureBuilt can build the sheet again from them and the
// shader's defaults.
void Material::ClearProperties()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->flags = static_cast<uint8_t>(m_SharedMaterialData->flags & ~SharedMaterialData::kPropertiesBuilt);
}

// Works with the shader the record names, not with m_Shader, because the sheet was built from that
// one. Without a runtime form or a built sheet both hashes end as 0.
void Material::UpdateStateHashes()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    // Cleared before the early return as well, so a record that cannot be hashed is not tried
    // again at each acquire.
    data.flags = static_cast<uint8_t>(data.flags & ~SharedMaterialData::kStateDirty);
    data.shadowCasterHash = 0;
    data.stateHash = 0;
    Shader* shader = MaterialDetail::ResolveShader(data.shaderInstanceID);
    RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (form == nullptr || !data.IsBuilt())
        return;
    int passIndex = 0;
    if (ShaderPass* caster = form->FindShadowCasterPass(passIndex))
        data.shadowCasterHash = caster->ComputeVariantValuesHash(data.keywords, data.properties);
    ShaderPassContext* shared = GetSharedPassContext();
    const ShaderPropertySheet* globals = shared != nullptr ? &shared->properties : nullptr;
    data.stateHash = ComputeStatePropertiesHash(form->GetRenderStateProperties(), &data.properties, globals);
    // Gets the same material and global properties that went into the hash, so the prepared state
    // matches its key.
    form->PrepareStateObjects(data.stateHash, &data.properties, globals);
}

// The kept pointer is used if the id is unchanged and no shader has been destroyed since it was
// found. Id 0 is excluded because a kept id of 0 means that nothing is kept.
inline Shader* Material::GetShaderCached()
{
    const int32_t id = m_Shader.GetInstanceID();
    if (id != 0 && id == m_CachedShaderID && Shader::GetDestroyedShaderCount() == m_CachedShaderDestroyedCount)
        return m_CachedShader;
    return FindShaderCached();
}

Shader* Material::FindShaderCached()
{
    const int32_t id = m_Shader.GetInstanceID();
    // Read before the shader is resolved, so a destruction in between makes the kept pointer look
    // out of date instead of current.
    const uint32_t destroyed = Shader::GetDestroyedShaderCount();
    Shader* shader = MaterialDetail::ResolveShader(id);
    // Only a shader the id names is kept: the error shader stands in until that shader exists.
    m_CachedShaderID = shader != nullptr ? id : 0;
    m_CachedShader = shader;
    m_CachedShaderDestroyedCount = destroyed;
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// Writes to the record, so the caller must have unshared it first. The filter can rule a property
// out but not confirm it; whatever it lets through goes to the exact test in the slow path.
inline void Material::MarkStateDirtyIfStateProperty(FastPropertyName name)
{
    // The common case without a call: the kept shader is current and its filter rules the
    // property out.
    SharedMaterialData* data = m_SharedMaterialData;
    if (data == nullptr || !data->IsBuilt())
        return;
    const int32_t id = m_Shader.GetInstanceID();
    if (id != 0 && id == m_CachedShaderID && Shader::GetDestroyedShaderCount() == m_CachedShaderDestroyedCount)
    {
        const RuntimeShader* form = m_CachedShader->GetRuntimeShader();
        if (form != nullptr && !form->MayBeStateHashProperty(name.index))
        {
            // The slow path stores the shader's id as well, so the record names its shader
            // whichever path ran.
            data->shaderInstanceID = id;
            return;
        }
    }
    MarkStateDirtyIfStatePropertySlow(name);
}

void Material::MarkStateDirtyIfStatePropertySlow(FastPropertyName name)
{
    Shader* shader = GetShaderCached();
    RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (form == nullptr)
        return;
    // Every setter has made the record private just before.
    SharedMaterialData& data = *m_SharedMaterialData;
    data.shaderInstanceID = shader->GetInstanceID();
    // Sets a flag instead of hashing at once: ten setters in a row lead to one update, at the next
    // acquire or SetPass.
    if (form->IsStateHashProperty(name.index))
        data.flags = static_cast<uint8_t>(data.flags | SharedMaterialData::kStateDirty);
}

// Returns the record with a reference added, which the caller must release. It may build and hash,
// so threads that must not do that use the threaded variants.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    EnsureBuilt();
    if (m_SharedMaterialData->IsStateDirty())
        UpdateStateHashes();
    // Added after the hashes are updated: with an extra reference already held, UpdateStateHashes
    // would have to copy the record.
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

// Null means that the record still needs building or hashing. The result carries no added
// reference, so it is good only as long as the material keeps this record.
SharedMaterialData* Material::GetReadySharedMaterialDataThreaded() const
{
    SharedMaterialData* data = m_SharedMaterialData;
    if (data == nullptr || !data->IsBuilt() || data->IsStateDirty())
        return nullptr;
    return data;
}

// The same test, but a non-null result carries a reference that the caller must release.
SharedMaterialData* Material::AcquireSharedMaterialDataThreaded() const
{
    SharedMaterialData* data = GetReadySharedMaterialDataThreaded();
    if (data != nullptr)
        data->AddRef();
    return data;
}

// ---- life cycle ---------------------------------------------------------------------------------

void Material::Reset()
{
    Super::Reset();
    // Resolved without the error shader, so that ResetWithShader can see that the material has
    // none of its own.
    ResetWithShader(MaterialDetail::ResolveShader(m_Shader.GetInstanceID()));
}

// Drops the saved values as well as the sheet, so the build that follows starts from the shader's
// defaults.
void Material::ResetWithShader(Shader* shader)
{
    EnsureRecord();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.properties.Clear(false);
    data.flags = static_cast<uint8_t>(data.flags & ~SharedMaterialData::kPropertiesBuilt);
    m_SavedProperties.Clear();
    data.shaderInstanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    // There is nothing to build from, so the record stays empty and the instancing, lighting,
    // queue and keyword settings are left as they were.
    if (shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    OnShaderChanged();
}

void Material::OnShaderChanged()
{
    // Minus one gives the choice of queue back to the new shader; see GetActualRenderQueue.
    m_CustomRenderQueue = -1;
    EnsureRecord();
    UnshareMaterialData();
    // An override of RenderType does not outlive a change of shader; the other override tags do.
    MaterialDetail::RemoveTag(m_SharedMaterialData->overrideTags, MaterialDetail::RenderTypeTagID());
    // The keyword string belongs to the material and is kept across the change; the bit set is
    // made from it again.
    m_SharedMaterialData->keywords.SetFromString(m_ShaderKeywords.c_str());
    BuildProperties();
}

// Brings the record in line with the loaded fields: keywords from their string and the instancing
// flag from its bool. The sheet is cleared and marked unbuilt, even if Reset has just built it.
void Material::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    EnsureRecord();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.keywords.SetFromString(m_ShaderKeywords.c_str());
    data.properties.Clear(true);
    data.flags = static_cast<uint8_t>(data.flags & ~SharedMaterialData::kPropertiesBuilt);
    if (m_EnableInstancingVariants)
        data.flags = static_cast<uint8_t>(data.flags | SharedMaterialData::kInstancingEnabled);
    else
        data.flags = static_cast<uint8_t>(data.flags & ~SharedMaterialData::kInstancingEnabled);
    // A load may integrate this material before the shader it names: built now, the record would
    // keep the error shader for good. It is built at its first use instead.
    const int32_t own = m_Shader.GetInstanceID();
    // Id 0 means that the material names no shader, so there is nothing to wait for and it is
    // built at once, with the error shader standing in.
    if (own == 0 || MaterialDetail::ResolveShader(own) != nullptr)
        BuildProperties();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    OnShaderChanged();
}

// The id is kept even when no shader answers to it; the error shader is then used for the build.
void Material::SetShaderInstanceID(int32_t shaderID)
{
    m_Shader = PPtr<Shader>(shaderID);
    OnShaderChanged();
}

// ---- creation -----------------------------------------------------------------------------------

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = ProduceInitialized();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    // The error shader lends its name and id when none is given, while m_Shader below still
    // records that there was none.
    Shader* named = shader != nullptr ? shader : Shader::GetErrorShader();
    material->SetName(named != nullptr ? named->GetName() : "");
    material->m_Shader = PPtr<Shader>(shader);
    material->UnshareMaterialData();
    // BuildProperties stores the id again when it succeeds. Set here, it also holds when the
    // shader has no runtime form and the build returns early.
    material->m_SharedMaterialData->shaderInstanceID = named != nullptr ? named->GetInstanceID() : 0;
    material->BuildProperties();
    return material;
}

// Builds a new sheet from the shader and the source's saved values, whereas
// GetInstantiatedMaterial copies the source's whole record.
Material* Material::CreateMaterialCopy(const Material& source, uint32_t hideFlags)
{
    Material* material = ProduceInitialized();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // Must come before the build, which applies the saved values to the new sheet.
    MergeMissingSavedProperties(material->m_SavedProperties, source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFromOther(source);
    return material;
}

// Copies keywords, tags, disabled passes and settings, but no property values. A source without a
// record still passes on the settings held in the material itself.
void Material::CopySettingsFromOther(const Material& source)
{
    EnsureBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_LightmapFlags = source.m_LightmapFlags;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    UnshareMaterialData();
    if (const SharedMaterialData* from = source.m_SharedMaterialData)
    {
        SharedMaterialData& data = *m_SharedMaterialData;
        data.keywords = from->keywords;
        data.overrideTags.assign(from->overrideTags.begin(), from->overrideTags.end());
        data.disabledPasses.assign(from->disabledPasses.begin(), from->disabledPasses.end());
        // Takes over the instancing bit alone. The other flags, such as built and dirty, describe
        // this material's own sheet and must stay.
        data.flags = static_cast<uint8_t>((data.flags & ~SharedMaterialData::kInstancingEnabled) | (from->flags & SharedMaterialData::kInstancingEnabled));
    }
}

Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, bool quiet)
{
    Material* source = material != nullptr ? material : GetDefaultOrStandardMaterial();
    if (source == nullptr)
        return nullptr;
    // A material already made for this renderer is returned as it is, so repeated calls do not
    // pile up copies.
    if (source->m_OwnerRendererID == renderer.GetInstanceID())
        return source;
    if (!quiet && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. "
                          "You most likely want to use renderer.sharedMaterial instead.",
            renderer.GetInstanceID());
    // The source's record is copied below, so it must exist and should be filled by then.
    source->EnsureBuilt();
    Material* copy = ProduceInitialized();
    if (copy == nullptr)
        return source;
    const core::string name = core::string(source->GetName()) + " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = source->m_Shader;
    copy->m_OwnerRendererID = renderer.GetInstanceID();
    // ProduceInitialized gave the copy a record of its own, which is released here before the
    // pointer is overwritten.
    if (copy->m_SharedMaterialData != nullptr)
        copy->m_SharedMaterialData->Release();
    // The copy gets a separate record instead of a reference to the source's, and with it the
    // values that live in the source's sheet alone.
    copy->m_SharedMaterialData = ONDREL_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial, *source->m_SharedMaterialData);
    ++copy->m_PropertyWriteCount;
    // The copied record still carries the source's id at this point.
    copy->m_SharedMaterialData->materialInstanceID = copy->GetInstanceID();
    copy->CopySettingsFromOther(*source);
    if (copy != source)
        copy->m_SavedProperties = source->m_SavedProperties;
    return copy;
}

// ---- properties ---------------------------------------------------------------------------------

bool Material::ShouldSuppressPropertyWarnings() const
{
    // Without a supported shader of its own the material may be using the error shader's sheet, so
    // a missing property says nothing about the caller's request.
    Shader* shader = MaterialDetail::ResolveShader(m_Shader.GetInstanceID());
    return shader == nullptr || !shader->IsSupported();
}

// Writes the value in two places. The saved entry is updated only if there is one already, and
// lets the value survive a later build; a name without an entry keeps its value in the sheet until
// then. The other setters with a saved form follow the same order.
void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(name.index);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    // Must come before the write: a build made afterwards would start from the defaults and could
    // lose the value.
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetFloat(name, value, 0);
    MarkStateDirtyIfStateProperty(name);
}

// The sheet stores a colour as a vector with alpha in w; GetColor reads it back the same way.
void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    auto saved = m_SavedProperties.m_Colors.find(name.index);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetVector(name, Vector4f(color.r, color.g, color.b, color.a), 0);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetColorIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(name.index);
    // Treats the colour as four consecutive floats starting at r, so the component number counts
    // from there. The range test above keeps the index within them.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetVectorComponent(name, component, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0, value);
    MarkStateDirtyIfStateProperty(name);
}

// Has no saved entry to update, unlike SetColor, so the next BuildProperties replaces the value
// with what the defaults and saved values give. The matrix and array setters work the same way.
void Material::SetVector(FastPropertyName name, const Vector4f& value)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetVector(name, value, 0);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetMatrix(name, value, 0);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetFloatArray(FastPropertyName name, const float* values, int count)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetArrayProperty(name, kShaderPropFloat, values, count);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetVectorArray(FastPropertyName name, const Vector4f* values, int count)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetArrayProperty(name, kShaderPropVector, values, count);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetArrayProperty(name, kShaderPropMatrix, values, count);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    Shader* shader = MaterialDetail::ResolveShader(m_Shader.GetInstanceID());
    // The saved entry, if there is one, already has the texture, so BuildProperties can apply it
    // once the shader is there. Building now would use the error shader.
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetTexture(FastTexturePropertyName(name), texture);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetTextureScaleOffset(FastTexturePropertyName(name), scale, offset);
    MarkStateDirtyIfStateProperty(name);
}

void Material::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's: component 2 with value
        // 0.5 sets the offset's x to 0.5.
        float* st[4] = {&saved->second.m_Scale.x, &saved->second.m_Scale.y, &saved->second.m_Offset.x, &saved->second.m_Offset.y};
        *st[component] = value;
    }
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedMaterialData->properties.SetTextureScaleOffsetComponent(FastTexturePropertyName(name), component, value);
    MarkStateDirtyIfStateProperty(name);
}

// Not const, because reading may first build the sheet. A missing property reads as 0 and is
// reported unless warnings are suppressed.
float Material::GetFloat(FastPropertyName name)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
    const int index = sheet.FindPropertyIndex(name, kShaderPropFloat);
    if (index < 0)
    {
        if (!ShouldSuppressPropertyWarnings())
            ErrorStringObject(Format("Material doesn't have a float or range property '%s'", name.GetName()), GetInstanceID());
        return 0.0f;
    }
    return sheet.GetFloat(index);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = m_SharedMaterialData->properties;
    const int index = sheet.FindPropertyIndex(name, kShaderPropVector);
    if (index < 0)
    {
        if (!ShouldSuppressPropertyWarnings())
            ErrorStringObject(Format("Material doesn't have a color property '%s'", name.GetName()), GetInstanceID());
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const Vector4f v = sheet.GetVector(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Answers from the saved values rather than the sheet. They are searched after EnsureBuilt,
// because a build also hands them to AddMissingSavedProperties.
Texture* Material::GetTexture(FastPropertyName name)
{
    EnsureBuilt();
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved == m_SavedProperties.m_TexEnvs.end())
    {
        if (!ShouldSuppressPropertyWarnings())
            ErrorStringObject(Format("Material doesn't have a texture property '%s'", name.GetName()), GetInstanceID());
        return nullptr;
    }
    return ResolveSavedTexture(saved->second.m_Texture);
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsureBuilt();
    return m_SharedMaterialData->properties.HasProperty(name);
}

// ---- keywords, queue and tags -------------------------------------------------------------------

void Material::EnableKeyword(const core::string& name)
{
    EnsureRecord();
    const int index = GetShaderKeywordIndex(name.c_str());
    // Returns before the unshare, so enabling a keyword that is already on neither copies a held
    // record nor counts as a write. DisableKeyword does the same for one that is already off.
    if (index < 0 || m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    UnshareMaterialData();
    m_SharedMaterialData->keywords.Enable(index);
    UpdateKeywordString();
}

void Material::DisableKeyword(const core::string& name)
{
    EnsureRecord();
    const int index = GetShaderKeywordIndex(name.c_str());
    if (index < 0 || !m_SharedMaterialData->keywords.IsEnabled(index))
        return;
    UnshareMaterialData();
    m_SharedMaterialData->keywords.Disable(index);
    UpdateKeywordString();
}

bool Material::IsKeywordEnabled(const core::string& name) const
{
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->keywords.IsEnabled(GetShaderKeywordIndex(name.c_str()));
}

// Must follow each change of the keyword bits: AfterLoad and OnShaderChanged set the bits from
// this string, and would bring back the old set if it were out of date.
void Material::UpdateKeywordString()
{
    if (m_SharedMaterialData == nullptr)
        return;
    m_SharedMaterialData->keywords.ToString(m_ShaderKeywords);
    UnshareMaterialData();
    // The shadow caster hash is computed from the keywords, so it has to be computed again.
    m_SharedMaterialData->flags = static_cast<uint8_t>(m_SharedMaterialData->flags | SharedMaterialData::kStateDirty);
}

// Zero counts as a custom queue; a negative value leaves the choice to the shader. Without a
// runtime form the answer is 2000.
int32_t Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return form != nullptr ? form->GetRenderQueue() : MaterialDetail::kQueueWithoutShader;
}

// Keeps the list sorted by name id, which the binary search here and in RemoveTag relies on: with
// tags 3 and 8 present, 5 is inserted before 8. A value of 0 or less removes the tag.
void Material::SetOverrideTag(int32_t nameID, int32_t valueID)
{
    EnsureRecord();
    UnshareMaterialData();
    dynamic_array<SharedMaterialData::TagPair>& tags = m_SharedMaterialData->overrideTags;
    if (valueID <= 0)
    {
        MaterialDetail::RemoveTag(tags, nameID);
        return;
    }
    auto it = std::lower_bound(tags.begin(), tags.end(), nameID, [](const SharedMaterialData::TagPair& p, int32_t id) { return p.first < id; });
    if (it != tags.end() && it->first == nameID)
        it->second = valueID;
    else
        tags.insert(it, SharedMaterialData::TagPair(nameID, valueID));
}

// ---- passes -------------------------------------------------------------------------------------

int Material::GetPassCount() const
{
    // Counts the passes of the active subshader, while SetPass takes the subshader's index from
    // its caller.
    Shader* shader = GetShader();
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    return active != nullptr ? active->GetPassCount() : 0;
}

// Both indices are checked before anything is applied, and a bad one is logged and gives -1.
int Material::SetPass(int passIndex, ShaderPassContext& passContext, int subShaderIndex)
{
    Shader* shader = GetShaderCached();
    RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    SubShader* subShader = form != nullptr && subShaderIndex >= 0 && subShaderIndex < form->GetSubShaderCount() ? form->GetSubShader(subShaderIndex) : nullptr;
    ShaderPass* pass = subShader != nullptr && passIndex >= 0 && passIndex < subShader->GetPassCount() ? subShader->GetPass(passIndex) : nullptr;
    if (pass == nullptr)
    {
        ErrorStringObject(Format("Material '%s': pass %d of subshader %d does not exist", GetName(), passIndex, subShaderIndex), GetInstanceID());
        return -1;
    }
    EnsureBuilt();
    // The pass is applied by the record's state hash, so a dirty hash must be brought up to date
    // first.
    if (m_SharedMaterialData->IsStateDirty())
        UpdateStateHashes();
    return ApplyMaterialPass(*m_SharedMaterialData, passContext, shader, pass, passIndex, nullptr, nullptr);
}

int ApplyMaterialPass(SharedMaterialData& data, ShaderPassContext& passContext, Shader* shader, ShaderPass* pass, int passIndex,
    GrabSheetMap* grabSheets, SubProgram** outPrograms)
{
    if (pass == nullptr)
        return -1;
    // Must live until ApplyPass returns, because the pass reads the merged keywords from the
    // context. Its destructor then restores the caller's set.
    MaterialDetail::PassKeywordScope scope(passContext, data.keywords);
    // Receives the chosen programs when the caller does not ask for them, so that ApplyPass has
    // somewhere to write.
    SubProgram* chosen[ShaderState::kStageCount] = {};
    const uint32_t result =
        pass->ApplyPass(data.stateHash, &data.properties, passContext, shader, passIndex, grabSheets, outPrograms != nullptr ? outPrograms : chosen, nullptr);
    return static_cast<int>(result);
}

// ---- checksum -----------------------------------------------------------------------------------

uint32_t Material::ComputeCRC() const
{
    // The sum covers the shader, the keywords and the saved values, not values that live in the
    // sheet alone. Property ids are handed out in the order names are registered, so sums from
    // different runs should not be compared.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Each texture entry takes 24 bytes (id, four floats, texture id), each float 8 and each
    // colour 20. Two textures, three floats and one colour reserve 36 + 48 + 24 + 20 = 128 bytes.
    bytes.reserve(36 + m_SavedProperties.m_TexEnvs.size() * 24 + m_SavedProperties.m_Floats.size() * 8 + m_SavedProperties.m_Colors.size() * 20);
    MaterialDetail::AppendBytes(bytes, m_Shader.GetInstanceID());
    // A material without a record adds a default keyword set instead, so the layout of the bytes
    // stays the same.
    const ShaderKeywordSet keywords = m_SharedMaterialData != nullptr ? m_SharedMaterialData->keywords : ShaderKeywordSet();
    MaterialDetail::AppendBytes(bytes, keywords.m_Bits);
    for (const auto& [id, env] : m_SavedProperties.m_TexEnvs)
    {
        // The fields are added one by one, so that no padding inside the entry gets into the sum.
        MaterialDetail::AppendBytes(bytes, id);
        MaterialDetail::AppendBytes(bytes, env.m_Scale.x);
        MaterialDetail::AppendBytes(bytes, env.m_Scale.y);
        MaterialDetail::AppendBytes(bytes, env.m_Offset.x);
        MaterialDetail::AppendBytes(bytes, env.m_Offset.y);
        MaterialDetail::AppendBytes(bytes, env.m_Texture.GetInstanceID());
    }
    for (const auto& [id, value] : m_SavedProperties.m_Floats)
    {
        MaterialDetail::AppendBytes(bytes, id);
        MaterialDetail::AppendBytes(bytes, value);
    }
    for (const auto& [id, color] : m_SavedProperties.m_Colors)
    {
        MaterialDetail::AppendBytes(bytes, id);
        MaterialDetail::AppendBytes(bytes, color.r);
        MaterialDetail::AppendBytes(bytes, color.g);
        MaterialDetail::AppendBytes(bytes, color.b);
        MaterialDetail::AppendBytes(bytes, color.a);
    }
    return ComputeCRC32(bytes.data(), bytes.size());
}

// ---- shader destruction -------------------------------------------------------------------------

void Material::ReplaceDestroyedShader(Shader* shader)
{
    // A null shader stands for a general repair: it matches the records that name no shader and,
    // further down, has sheets of unsupported shaders built again.
    const int32_t goneID = shader != nullptr ? shader->GetInstanceID() : 0;
    const Shader* error = Shader::PeekErrorShader();
    // When the error shader is itself the one going away, the records get 0 instead of its id.
    // EnsureBuilt then rebuilds them once a shader can be had.
    const int32_t errorID = error != nullptr && error != shader ? error->GetInstanceID() : 0;
    if (MaterialDetail::g_LiveMaterialCount.load(std::memory_order_relaxed) == 0)
        return;
    dynamic_array<int32_t> materials(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::Material, materials);
    for (int32_t id : materials)
    {
        Material* material = MaterialDetail::FindMaterial(id);
        if (material == nullptr || material->m_SharedMaterialData == nullptr)
            continue;
        // The record's id is compared, not m_Shader, because a record may name the error shader
        // while the material names another.
        const int32_t cached = material->m_SharedMaterialData->shaderInstanceID;
        if (cached == goneID)
        {
            // The record may be held by render nodes, so the new id goes into a private copy and
            // the material's own m_Shader is left alone.
            material->UnshareMaterialData();
            material->m_SharedMaterialData->shaderInstanceID = errorID;
            continue;
        }
        // A repair may have switched the cached shader itself to the error shader's form: the
        // sheet built from its old form must be built again.
        const Shader* cachedShader = shader == nullptr ? MaterialDetail::ResolveShader(cached) : nullptr;
        if (cachedShader != nullptr && !cachedShader->IsSupported() && material->m_SharedMaterialData->IsBuilt())
        {
            material->UnshareMaterialData();
            // Clearing the flag is enough: the next EnsureBuilt builds the sheet from the shader's
            // present form.
            material->m_SharedMaterialData->flags = static_cast<uint8_t>(material->m_SharedMaterialData->flags & ~SharedMaterialData::kPropertiesBuilt);
        }
    }
}

// ---- the engine's own materials -----------------------------------------------------------------

void Material::InitializeClass()
{
    // The fallback material is made by this callback and not here, so it waits until the graphics
    // side is initialised.
    EngineCallbackLists::Get().engineGraphicsInitialized.Register(&Material::CreateRendererFallbackMaterial);
}

void Material::CleanupClass()
{
    EngineCallbackLists::Get().engineGraphicsInitialized.Unregister(&Material::CreateRendererFallbackMaterial);
    // Forgets the ids without destroying the materials, so that a later start finds nothing kept
    // and makes new ones.
    MaterialDetail::g_RendererFallbackID.store(0, std::memory_order_relaxed);
    MaterialDetail::g_StandardID = 0;
    MaterialDetail::g_StencilWriteID = 0;
}

// Can be called repeatedly: it does nothing while the kept id still leads to a material, and makes
// a new one when that material is gone.
void Material::CreateRendererFallbackMaterial()
{
    if (MaterialDetail::FindMaterial(MaterialDetail::g_RendererFallbackID.load(std::memory_order_acquire)) != nullptr)
        return;
    Material* material = ProduceInitialized();
    if (material == nullptr)
        return;
    material->SetName("Default-Material");
    material->SetHideFlags(kBuiltinMaterialHideFlags);
    // Stored last and with release order, so a worker that reads the id with acquire order sees
    // the name and flags already set.
    MaterialDetail::g_RendererFallbackID.store(material->GetInstanceID(), std::memory_order_release);
}

Material* Material::GetRendererFallbackMaterial()
{
    return MaterialDetail::FindMaterial(MaterialDetail::g_RendererFallbackID.load(std::memory_order_acquire));
}

namespace MaterialDetail
{
// An id is kept instead of a pointer, so a material destroyed in the meantime is noticed and made
// again. If creation fails the id becomes 0 and the next call tries once more.
Material* GetOrCreateNamedShaderMaterial(int32_t& keptID, const char* shaderName)
{
    if (Material* kept = MaterialDetail::FindMaterial(keptID))
        return kept;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    keptID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace MaterialDetail

Material* Material::GetStandardMaterial()
{
    return MaterialDetail::GetOrCreateNamedShaderMaterial(MaterialDetail::g_StandardID, "Standard");
}

Material* Material::GetStencilWriteMaterial()
{
    return MaterialDetail::GetOrCreateNamedShaderMaterial(MaterialDetail::g_StencilWriteID, "Hidden/Internal-StencilWrite");
}

// The built-in default material comes first, and Standard is created only when there is none.
Material* Material::GetDefaultOrStandardMaterial()
{
    if (Material* pipelineDefault = GetBuiltinDefaultMaterial(kBuiltinDefaultMaterial))
        return pipelineDefault;
    return GetStandardMaterial();
}

// For threads that must not create objects: it uses the thread-safe lookup and returns null while
// the fallback material has not been made.
Material* FindDefaultMaterial()
{
    const int32_t id = MaterialDetail::g_RendererFallbackID.load(std::memory_order_acquire);
    return id != 0 ? MaterialDetail::AsMaterial(Object::IDToPointerThreadSafe(id, true)) : nullptr;
}

Material* GetDefaultMaterial()
{
    // Before the graphics-initialised callbacks ran (tools and tests) it is made now.
    Material::CreateRendererFallbackMaterial();
    return Material::GetRendererFallbackMaterial();
}
