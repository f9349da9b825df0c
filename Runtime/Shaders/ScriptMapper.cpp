/*
 * Stores the table of shaders and their names and answers lookups by name, both for general
 * callers and for shader builds. Transfer reads or writes the table, and after a read
 * RebuildNameIndex derives from it the index that FindShaderExact searches. FindShader tries the
 * name as given and then its current equivalent from a fixed table of old names.
 * FindDependencyShader looks either in a shader's stored dependency list or through the manager,
 * builds the shader found if that is pending, and in the second case records it in the list.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"

namespace
{
// The constant exists for its initializer, which attaches Produce and the object size to the class
// record during static initialization.
const bool kScriptMapperAttached = AttachClassImplementation(
    ClassType::ScriptMapper, ClassImplementation{&ScriptMapper::Produce, static_cast<int32_t>(sizeof(ScriptMapper)), nullptr, nullptr, nullptr});
} // namespace

namespace ScriptMapperDetail
{
// The slot under which GetScriptMapper asks for this manager.
constexpr int kScriptMapperIndex = 4;
// Hidden built-in shaders carry these flags; such a shader never replaces an earlier match.
constexpr uint32_t kBuiltinHideFlags = 61;

// One renaming. Both pointers refer to string literals, so a name returned from the table stays
// valid for the whole run and is not freed.
struct LegacyShaderName
{
    const char* oldName;
    const char* currentName;
};

// Searched in order; several old names begin with a space, which is part of the name.
const LegacyShaderName kLegacyShaderNames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// Adding or dropping a row stops the compilation until this count is changed with it.
static_assert(sizeof(kLegacyShaderNames) / sizeof(kLegacyShaderNames[0]) == 78, "the legacy table has 78 rows");

// The live shader of a reference (loading it when stored), or null for another class.
Shader* ResolveShader(const PPtr<Shader>& reference)
{
    // The reference is followed as a plain Object so that the class can be checked before the
    // cast; an identifier that leads to an object of another class gives null instead of a wrongly
    // typed pointer.
    Object* object = PPtr<Object>(reference.GetInstanceID()).Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::Shader) ? static_cast<Shader*>(object) : nullptr;
}
} // namespace ScriptMapperDetail

// ---------------------------------------------------------------------------------------------
// The table

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    using Entry = std::pair<PPtr<Shader>, core::string>;
    // This branch is chosen at compile time, so a remapping transfer touches neither the names nor
    // the type string used below.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Only the references; the name index keeps the identifiers it had.
        std::vector<Entry> entries(m_ObjectToName.begin(), m_ObjectToName.end());
        // The references are the keys of m_ObjectToName, so they are changed in a copy and the
        // table is filled again from it, not edited in place.
        for (Entry& entry : entries)
            transfer.Transfer(entry.first, "first");
        // A transfer that only visits the references leaves the table as it was, and the copy is
        // dropped.
        if (transfer.IsWriteBack())
        {
            // Without the clear, the entries under the old references would remain beside the new
            // ones. If two references become equal, the one that came first keeps its name.
            m_ObjectToName.clear();
            for (Entry& entry : entries)
                m_ObjectToName.emplace(entry.first, std::move(entry.second));
        }
    }
    else
    {
        // The pairs travel as a vector that carries the type string of a map. When writing, it
        // holds the table's content; when reading, it receives the stored pairs, which are then
        // moved into the map.
        std::vector<Entry> entries(m_ObjectToName.begin(), m_ObjectToName.end());
        transfer.TransferWithTypeString(entries, "m_ObjectToName", CommonString::k_map);
        if constexpr (TransferFunction::IsReading())
        {
            // A reference stored twice keeps its first name.
            m_ObjectToName.clear();
            for (Entry& entry : entries)
                m_ObjectToName.emplace(entry.first, std::move(entry.second));
            // The index is not transferred itself. Without this call, lookups would go on using
            // the names and references from before the read.
            RebuildNameIndex();
        }
    }
}

// The index is made wholly from m_ObjectToName, so it must be rebuilt after the table's names
// change. Two shaders sharing a name give two index entries, and FindShaderExact sees both in
// table order.
void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    // Insertion after equal names keeps the table's order among them.
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.emplace(entry.second, entry.first);
}

// ---------------------------------------------------------------------------------------------
// The manager

ScriptMapper::ScriptMapper(MemLabelId label) : GlobalGameManager(label)
{
}

ScriptMapper::~ScriptMapper() = default;

const TypeRecord* ScriptMapper::GetType() const
{
    return &ClassType::ScriptMapper;
}

// The label serves twice, for the allocation and for the constructor; the creation mode makes no
// difference.
Object* ScriptMapper::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(ScriptMapper, label)(label);
}

// One function serves every kind of transfer, so the order of the calls is the order of the data:
// base class, table, preload flag. The flag is transferred even when the table is left out.
template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // A transfer that collects shader names leaves the table alone unless shaders are preloaded.
    const bool withTable = (transfer.GetFlags() & kSkipShaderTableFlag) == 0 || m_PreloadShaders;
    if (withTable)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

Shader* ScriptMapper::FindShaderExact(const core::string& name) const
{
    using namespace ScriptMapperDetail;
    // The first live match is taken whatever its flags. A later one replaces it unless it carries
    // all the built-in flags, so with matches in the order ordinary, built-in, ordinary, the third
    // wins.
    Shader* candidate = nullptr;
    const auto range = m_Shaders.m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = ResolveShader(it->second);
        if (shader == nullptr)
            continue;
        // All the bits of 61 must be set: flags of 63 count as built-in, flags of 60 do not.
        if (candidate != nullptr && (shader->GetHideFlags() & kBuiltinHideFlags) == kBuiltinHideFlags)
            continue;
        candidate = shader;
    }
    return candidate;
}

Shader* ScriptMapper::FindShader(const core::string& name) const
{
    // The exact name goes first, so a live shader that really bears an old name is preferred to
    // the one that name translates to.
    if (Shader* shader = FindShaderExact(name))
        return shader;
    // The translation is applied once. "Alpha/Glossy" is looked up again as "Legacy
    // Shaders/Transparent/Specular", and if that is absent too the result is null.
    const char* current = TranslateLegacyShaderName(name.c_str());
    return current != nullptr ? FindShaderExact(core::string(current, kMemTempAlloc)) : nullptr;
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    // Null is replaced first, so that the string is not constructed from a null pointer.
    return FindShader(core::string(name != nullptr ? name : "", kMemTempAlloc));
}

// The result can be null when the manager does not exist, so callers test it, as
// FindDependencyShader does.
ScriptMapper* GetScriptMapper()
{
    return GetGameManagerIfExistsAs<ScriptMapper>(ScriptMapperDetail::kScriptMapperIndex, ClassType::ScriptMapper);
}

// Compares whole names, case and leading spaces included, and returns the first row that fits.
// "Diffuse" and " Diffuse" are separate rows that lead to the same current name. Null means that
// the name has no translation, not that no such shader exists.
const char* TranslateLegacyShaderName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ScriptMapperDetail::LegacyShaderName& row : ScriptMapperDetail::kLegacyShaderNames)
        if (std::strcmp(row.oldName, name) == 0)
            return row.currentName;
    return nullptr;
}

// With `baked` the given list is the only source and is left unchanged. Otherwise the manager is
// asked by name and the list grows by the shader found. Either way null means not found, and the
// caller reports it.
Shader* FindDependencyShader(const core::string& name, ShaderDependencyList& dependencies, bool baked)
{
    using namespace ScriptMapperDetail;
    Shader* result = nullptr;
    if (baked)
    {
        // Translated once before the loop, since the result is the same for each reference.
        const char* translated = TranslateLegacyShaderName(name.c_str());
        for (const PPtr<Shader>& reference : dependencies)
        {
            Shader* shader = ResolveShader(reference);
            if (shader == nullptr)
                continue;
            // The shader name is known once the shader is built.
            if (shader->IsBuildPending())
                shader->BuildIfNeeded();
            // The name or its translation is accepted in a single pass, so list order decides. For
            // "Diffuse", a "Legacy Shaders/Diffuse" listed first is taken even if a plain
            // "Diffuse" follows, whereas FindShader would prefer the exact name.
            const core::string& shaderName = shader->GetShaderName();
            if (shaderName == name || (translated != nullptr && shaderName == translated))
            {
                result = shader;
                break;
            }
        }
    }
    else if (const ScriptMapper* mapper = GetScriptMapper())
        result = mapper->FindShader(name);
    if (result == nullptr)
        return nullptr;
    // Callers may read the run-time form straight away, as RuntimeShader::ApplyFallback does, so a
    // pending build is carried out before returning. A shader from the manager has not been
    // checked for this yet.
    if (result->IsBuildPending())
        result->BuildIfNeeded();
    if (!baked)
    {
        // Identity is the instance id. A shader named both as fallback and as dependency is found
        // twice but listed once.
        bool listed = false;
        for (const PPtr<Shader>& reference : dependencies)
            listed = listed || reference.GetInstanceID() == result->GetInstanceID();
        if (!listed)
            dependencies.push_back(PPtr<Shader>(result));
    }
    return result;
}
