// The stored form of a Material: the named object's fields, the shader reference, the keyword
// string, flags and queue, the override tags as words ("stringTagMap"), the disabled passes as
// words, and the saved properties with property names as text. Writing names every shader
// property and stores each map sorted by name, so stored bytes do not depend on the run's id
// numbering; reading keeps the first of duplicate names and reads the older sheet form whose keys
// are "FastPropertyName" records.
#include <map>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/MaterialPropertyBuild.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace MaterialTransferDetail
{
constexpr int kMaterialVersion = 6;
constexpr int kSavedPropertiesVersion = 3;

// Set while the checked reader reads a saved-property sheet of version 2 or older, whose keys
// are records holding the name. Per thread: loading threads read materials too.
thread_local bool t_LegacyPropertyKeys = false;

// The older key: a record of type "FastPropertyName" with the name inside.
struct LegacyPropertyName
{
    core::string name;
    bool read = false;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        read = true;
    }
};

// One stored saved-property entry: the name as text and the value.
template<class TValue>
struct SavedPropertyEntry
{
    core::string name;
    bool named = false; // a checked read found no key
    TValue value{};
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        {
            if (t_LegacyPropertyKeys)
            {
                LegacyPropertyName legacy;
                transfer.Transfer(legacy, "first");
                name = legacy.name;
                named = legacy.read;
            }
            else
            {
                name.assign("\x01", 1); // not a name a file can hold after a read
                transfer.Transfer(name, "first");
                named = !(name.size() == 1 && name[0] == '\x01');
            }
        }
        else
        {
            transfer.Transfer(name, "first");
            named = true;
        }
        transfer.Transfer(value, "second");
    }
};

// A saved map as stored: an array of entries under a "map" node. Reading fills the array; the
// caller turns it into the map.
template<class TValue>
struct StoredSavedMap
{
    std::vector<SavedPropertyEntry<TValue>> entries;
    bool read = false;
    static const char* GetTypeString() { return "map"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(entries);
        read = true;
    }
};

// The texture environment as stored (texture first).
struct StoredTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    static const char* GetTypeString() { return "OndrelTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

OndrelTexEnv FromStored(const StoredTexEnv& stored)
{
    OndrelTexEnv env;
    env.m_Scale = stored.m_Scale;
    env.m_Offset = stored.m_Offset;
    env.m_Texture = stored.m_Texture;
    return env;
}
StoredTexEnv ToStored(const OndrelTexEnv& env)
{
    StoredTexEnv stored;
    stored.m_Texture = env.m_Texture;
    stored.m_Scale = env.m_Scale;
    stored.m_Offset = env.m_Offset;
    return stored;
}
template<class T>
const T& FromStored(const T& value) { return value; }
template<class T>
const T& ToStored(const T& value) { return value; }

template<class TValue, class TStored>
void FillStored(const dynamic_array<std::pair<int32_t, TValue>>& sorted, StoredSavedMap<TStored>& out)
{
    out.entries.resize(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        out.entries[i].name = FastPropertyName(sorted[i].first).GetName();
        out.entries[i].value = ToStored(sorted[i].second);
    }
}

// Empties the map and inserts the read entries, the first of equal names winning.
template<class TValue, class TStored>
void InsertRead(const StoredSavedMap<TStored>& stored, SavedPropertyMap<TValue>& map)
{
    map.clear();
    for (const SavedPropertyEntry<TStored>& entry : stored.entries)
    {
        const int32_t id = entry.named ? MakePropertyNameNow(entry.name.c_str()).index : -1;
        map.emplace(id, FromStored(entry.value));
    }
}

// The saved properties as stored, version 3.
struct StoredSavedProperties
{
    StoredSavedMap<StoredTexEnv> texEnvs;
    StoredSavedMap<float> floats;
    StoredSavedMap<ColorRGBAf> colors;
    bool read = false;
    static const char* GetTypeString() { return "OndrelPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSavedPropertiesVersion);
        const bool legacy = transfer.IsVersionSmallerOrEqual(2);
        const bool previous = t_LegacyPropertyKeys;
        t_LegacyPropertyKeys = legacy;
        transfer.Transfer(texEnvs, "m_TexEnvs");
        transfer.Transfer(floats, "m_Floats");
        transfer.Transfer(colors, "m_Colors");
        t_LegacyPropertyKeys = previous;
        read = true;
    }
};
} // namespace MaterialTransferDetail

void Material::AddShaderDefaultsToSavedProperties()
{
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->IsBuilt())
        return;
    Shader* shader = GetShader();
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (form != nullptr && form->GetDefaultProperties() != nullptr)
        AddMissingSavedProperties(m_SavedProperties, *form->GetDefaultProperties());
}

template<class TransferFunction>
void Material::TransferTagsAndPasses(TransferFunction& transfer)
{
    std::map<core::string, core::string> tags;
    std::vector<core::string> disabled;
    if constexpr (TransferFunction::IsWriting())
    {
        if (m_SharedMaterialData != nullptr)
        {
            for (const SharedMaterialData::TagPair& tag : m_SharedMaterialData->overrideTags)
                tags[GetShaderTagName(tag.first)] = GetShaderTagName(tag.second);
            for (int32_t id : m_SharedMaterialData->disabledPasses)
                disabled.push_back(GetShaderTagName(id));
        }
    }
    transfer.Transfer(tags, "stringTagMap");
    transfer.Transfer(disabled, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        EnsureRecord();
        UnshareMaterialData();
        SharedMaterialData& data = *m_SharedMaterialData;
        data.overrideTags.clear();
        for (const auto& [name, value] : tags)
        {
            const int32_t nameID = GetShaderTagID(name);
            const int32_t valueID = GetShaderTagID(value);
            auto it = std::lower_bound(data.overrideTags.begin(), data.overrideTags.end(), nameID,
                [](const SharedMaterialData::TagPair& p, int32_t id) { return p.first < id; });
            if (it != data.overrideTags.end() && it->first == nameID)
                it->second = valueID;
            else
                data.overrideTags.insert(it, SharedMaterialData::TagPair(nameID, valueID));
        }
        data.disabledPasses.clear();
        for (const core::string& name : disabled)
            data.disabledPasses.push_back(GetShaderTagID(name));
    }
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    using namespace MaterialTransferDetail;
    transfer.SetVersion(kMaterialVersion);
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_Shader, "m_Shader");
        for (auto entry : m_SavedProperties.m_TexEnvs) // (id, texture environment) references
            transfer.Transfer(entry.second.m_Texture, "data");
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsWriting())
            AddShaderDefaultsToSavedProperties();
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
        transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
        transfer.Align();
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        TransferTagsAndPasses(transfer);

        StoredSavedProperties stored;
        if constexpr (TransferFunction::IsWriting())
        {
            dynamic_array<std::pair<int32_t, OndrelTexEnv>> texEnvs(kMemTempAlloc);
            dynamic_array<std::pair<int32_t, float>> floats(kMemTempAlloc);
            dynamic_array<std::pair<int32_t, ColorRGBAf>> colors(kMemTempAlloc);
            GetSortedTexEnvs(m_SavedProperties, texEnvs);
            GetSortedFloats(m_SavedProperties, floats);
            GetSortedColors(m_SavedProperties, colors);
            FillStored(texEnvs, stored.texEnvs);
            FillStored(floats, stored.floats);
            FillStored(colors, stored.colors);
        }
        transfer.Transfer(stored, "m_SavedProperties");
        if constexpr (TransferFunction::IsReading())
        {
            // Each map present in the data replaces the material's; a missing one is kept.
            if (stored.texEnvs.read)
                InsertRead(stored.texEnvs, m_SavedProperties.m_TexEnvs);
            if (stored.floats.read)
                InsertRead(stored.floats, m_SavedProperties.m_Floats);
            if (stored.colors.read)
                InsertRead(stored.colors, m_SavedProperties.m_Colors);
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Material)
